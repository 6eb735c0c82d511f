#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class QWidget;

namespace ruvo {

enum class AlertStyle { Warning, Informational };

struct Alert {
    QString message;
    QString informativeText;
    QStringList buttons{QStringLiteral("OK")};
    AlertStyle style = AlertStyle::Warning;
};

struct SavePanel {
    QString nameFieldValue;
    std::optional<QUrl> directory;
    bool canCreateDirectories = true;
};

struct OpenPanel {
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    QString prompt; // confirm button title; empty for the platform's own
};

// Every modal question the application asks goes through here, so tests can
// answer it from a script instead of blocking on a real dialog.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Returns the index of the chosen button in alert.buttons.
    virtual int runAlert(const Alert &alert, QWidget *parent) = 0;
    virtual std::optional<QUrl> runSavePanel(const SavePanel &panel, QWidget *parent) = 0;
    // Empty when cancelled.
    virtual QList<QUrl> runOpenPanel(const OpenPanel &panel, QWidget *parent) = 0;
    // Hands a web page or file to the desktop (browser, file manager).
    virtual bool openExternally(const QUrl &url) = 0;

    static Dialogs &current();
    // Replaces the implementation in use; returns the previous one.
    static std::unique_ptr<Dialogs> install(std::unique_ptr<Dialogs> dialogs);
};

// The application-modal warning alert with a single "OK" button.
void showAlert(const QString &message, const QString &informativeText, QWidget *parent = nullptr);

} // namespace ruvo
