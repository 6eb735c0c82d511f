#pragma once

#include "platform/BuildInfo.h"
#include "platform/CommandResponder.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace ruvo {

class AppDelegate;

// The application's own menu commands, last on the responder chain; each acts
// on the delegate's target window. The edit commands are left to the focused
// view.
class AppCommands final : public CommandResponder {
public:
    explicit AppCommands(AppDelegate *delegate);

    bool respondsTo(CommandId command) const override;
    bool canPerform(CommandId command) const override;
    void perform(CommandId command) override;

    void showAbout();
    void openConfig();
    void terminate();
    void newDocument();
    void openFile();
    void openFolderPanel();
    void saveFile();
    void exportNormalPDF();
    void exportMarkdownPDF();
    void toggleSearchBar();
    void toggleMarkdownPreview();
    void toggleLineNumbers();
    void toggleSidebar();
    void openDocument();
    void openCoffee();

    // The support page the build names, if it is a web address that can lead
    // somewhere; none leaves "Buy Me Coffee" disabled.
    static std::optional<QUrl> supportPageURL(const QString &configured = QString::fromUtf8(build::supportUrl));

private:
    AppDelegate *m_delegate;
};

} // namespace ruvo
