#pragma once

#include "platform/CommandResponder.h"

#include <QPointer>
#include <QWidget>

namespace ruvo {

// The standard edit commands (Undo, Redo, Cut, Copy, Paste, Select All) of
// Qt's own text widgets (QLineEdit, QTextEdit, QPlainTextEdit), enabled as
// the platform enables them: Undo/Redo only with a step to take, Cut/Copy
// only with a selection, Cut/Paste/Undo/Redo never in a read-only view.
class TextWidgetResponder final : public CommandResponder {
public:
    // Any widget; one that is not a text widget responds to nothing.
    explicit TextWidgetResponder(QWidget *widget);

    static bool isStandardEditCommand(CommandId command);

    bool respondsTo(CommandId command) const override;
    bool canPerform(CommandId command) const override;
    void perform(CommandId command) override;

private:
    QPointer<QWidget> m_widget;
};

} // namespace ruvo
