#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QWidget;

namespace ruvo {

enum class AlertStyle { Warning, Informational };

struct Alert {
    QString message;
    QString informativeText;
    // In the order shown; a "Cancel" button also answers Escape.
    QStringList buttons{QStringLiteral("OK")};
    AlertStyle style = AlertStyle::Warning;
    // The button Return chooses (an index in buttons). Without a "Cancel"
    // button it also answers Escape, so the default must be the safe choice.
    int defaultButton = 0;
};

struct SavePanel {
    QString nameFieldValue;
    std::optional<QUrl> directory;
    bool canCreateDirectories = true;
    // File name extensions the panel accepts, without the dot; empty: any file.
    QStringList allowedExtensions;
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
    int runAlert(const Alert &alert, QWidget *parent);
    std::optional<QUrl> runSavePanel(const SavePanel &panel, QWidget *parent);
    // Empty when cancelled.
    QList<QUrl> runOpenPanel(const OpenPanel &panel, QWidget *parent);
    // Hands a web page or file to the desktop (browser, file manager).
    virtual bool openExternally(const QUrl &url) = 0;

    static Dialogs &current();
    // Replaces the implementation in use; returns the previous one.
    static std::unique_ptr<Dialogs> install(std::unique_ptr<Dialogs> dialogs);

    // True while an alert or panel waits for its answer (its event loop runs
    // events meanwhile, so work that would ask a question of its own must wait).
    static bool isModalRunning();
    // Runs `work` on a later turn of the event loop at which no alert or panel
    // is running; nothing if `context` is gone by then.
    static void whenNoModal(QObject *context, std::function<void()> work);

protected:
    // The implementation's modal loops; callers go through run…() above,
    // which keep count of the running ones.
    virtual int execAlert(const Alert &alert, QWidget *parent) = 0;
    virtual std::optional<QUrl> execSavePanel(const SavePanel &panel, QWidget *parent) = 0;
    virtual QList<QUrl> execOpenPanel(const OpenPanel &panel, QWidget *parent) = 0;
};

// The application-modal warning alert with a single "OK" button.
void showAlert(const QString &message, const QString &informativeText, QWidget *parent = nullptr);

} // namespace ruvo
