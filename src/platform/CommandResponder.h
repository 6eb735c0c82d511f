#pragma once

#include <QString>

namespace ruvo {

// Every command of the main menu. The menu item carries only this id; who
// performs it is found at the moment it is validated or chosen.
enum class CommandId {
    ShowAbout,
    OpenConfig,
    Terminate,
    NewDocument,
    OpenFile,
    OpenFolderPanel,
    SaveFile,
    ExportNormalPDF,
    ExportMarkdownPDF,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    ToggleSearchBar,
    ShiftRight,
    ShiftLeft,
    ToggleMarkdownPreview,
    ToggleLineNumbers,
    ToggleSidebar,
    OpenDocument,
    OpenCoffee,
};

// Something that can take menu commands: a widget on the focus chain or the
// application's own command handler. The first responder on the chain that
// respondsTo() a command receives it; when none does, the item is disabled.
class CommandResponder {
public:
    // Whether this responder takes the command at all; if not, the next one
    // on the chain is asked.
    virtual bool respondsTo(CommandId command) const = 0;
    // Whether the command can be done now (the item's enabled state).
    virtual bool canPerform(CommandId command) const { return respondsTo(command); }
    virtual void perform(CommandId command) = 0;
    // The item's title while this responder takes the command, given the
    // title the menu was built with ("Undo" → "Undo Shift Right").
    virtual QString title(CommandId command, const QString &menuTitle) const { return menuTitle; }

protected:
    ~CommandResponder() = default;
};

} // namespace ruvo
