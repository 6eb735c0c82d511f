#pragma once

#include <QObject>

namespace ruvo {

class AppDelegate;

// The application's menu commands; each acts on the delegate's target window.
class AppCommands : public QObject {
    Q_OBJECT

public:
    AppCommands(AppDelegate *delegate, QObject *parent = nullptr);

public slots:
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

private:
    AppDelegate *m_delegate;
};

} // namespace ruvo
