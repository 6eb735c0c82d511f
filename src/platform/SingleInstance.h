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

    // Sends the absolute paths (none means "reopen") to a running instance.
    // False when no instance answers.
    bool handOver(const QStringList &paths, int timeoutMs = 3000);
    // Becomes the running instance; a socket left by a crashed one is replaced.
    bool listen();

    QString serverPath() const { return m_serverPath; }

signals:
    void pathsReceived(const QStringList &paths);
    void reopenRequested();

private:
    void acceptConnection();

    QString m_serverPath;
    QLocalServer *m_server = nullptr;
};

} // namespace ruvo
