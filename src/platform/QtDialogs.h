#pragma once

#include "platform/Dialogs.h"

#include <QSize>

namespace ruvo {

// The real dialogs: QMessageBox, QFileDialog and QDesktopServices.
class QtDialogs final : public Dialogs {
public:
    // Open and Save panels open at least this large.
    static constexpr QSize minimumPanelSize{800, 500};

    bool openExternally(const QUrl &url) override;

protected:
    int execAlert(const Alert &alert, QWidget *parent) override;
    std::optional<QUrl> execSavePanel(const SavePanel &panel, QWidget *parent) override;
    QList<QUrl> execOpenPanel(const OpenPanel &panel, QWidget *parent) override;
};

} // namespace ruvo
