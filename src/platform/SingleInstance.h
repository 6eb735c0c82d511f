#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

namespace ruvo {

// One running ruvo per user: a second start hands its files to the first
// over a local socket and exits.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The per-user socket path; `name` tells instances apart (tests use their own).
    explicit SingleInstance(const QString &name = QStringLiteral("ruvo"), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Sends the absolute paths (none means "reopen") to a running instance,
    // with this launch's activation token so that it may come to the front.
    // False when no instance answers.
    bool handOver(const QStringList &paths, int timeoutMs = 3000);
    // Becomes the running instance; a socket left by a crashed one is replaced.
    bool listen();

    QString serverPath() const { return m_serverPath; }

signals:
    // `activationToken`: the second launch's XDG_ACTIVATION_TOKEN or
    // DESKTOP_STARTUP_ID, empty when it had none.
    void pathsReceived(const QStringList &paths, const QByteArray &activationToken);
    void reopenRequested(const QByteArray &activationToken);

private:
    void acceptConnection();

    QString m_serverPath;
    QLocalServer *m_server = nullptr;
};

} // namespace ruvo
