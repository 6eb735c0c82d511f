#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

namespace ruvo {

// One running ruvo per user: a second start hands its files to the first
// over a local socket and exits. A lock file in the same private folder,
// held for the running instance's life, makes "is one running? else listen"
// one step, so two starts at once can never both become the running one.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        Running,    // this process listens now; files come to it
        HandedOver, // another instance has the files; this one may exit
        NoAnswer,   // another instance holds the lock but never listened
    };

    // The per-user socket path; `name` tells instances apart (tests use their own).
    explicit SingleInstance(const QString &name = QStringLiteral("ruvo"), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Hands the paths (none means "reopen") to the running instance, or
    // becomes it. Waits up to `timeoutMs` for an instance that is starting.
    Role start(const QStringList &paths, int timeoutMs = 10000);

    // Sends the absolute paths (none means "reopen") to a running instance,
    // with this launch's activation token so that it may come to the front.
    // False when no instance answers.
    bool handOver(const QStringList &paths, int timeoutMs = 3000);
    // Listens at the socket path. A socket left by a crashed instance is
    // replaced; one that an instance listens on is not, and then this fails.
    // Only under the lock (start()) is nobody else between the two.
    bool listen();

    QString serverPath() const { return m_serverPath; }
    QString lockPath() const;

signals:
    // `activationToken`: the second launch's XDG_ACTIVATION_TOKEN or
    // DESKTOP_STARTUP_ID, empty when it had none.
    void pathsReceived(const QStringList &paths, const QByteArray &activationToken);
    void reopenRequested(const QByteArray &activationToken);

private:
    void acceptConnection();

    QString m_serverPath;
    QLocalServer *m_server = nullptr;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace ruvo
