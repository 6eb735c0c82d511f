#include "platform/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace ruvo {

namespace {

// A message is the launch's activation token, then the paths as UTF-8, each
// field ended by a NUL byte (NUL cannot occur in a token or a path), then a
// line feed.
QByteArray encode(const QByteArray &token, const QStringList &paths)
{
    QByteArray bytes = token + '\0';
    for (const QString &path : paths)
        bytes += path.toUtf8() + '\0';
    return bytes + '\n';
}

// What the desktop gave this launch to bring a window forward: Wayland's
// activation token, or X11's startup id.
QByteArray launchActivationToken()
{
    const QByteArray wayland = qgetenv("XDG_ACTIVATION_TOKEN");
    return wayland.isEmpty() ? qgetenv("DESKTOP_STARTUP_ID") : wayland;
}

QString socketFolder()
{
    // The runtime folder is private to the user; /tmp needs the owner check below.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

bool ownedByUs(const QString &path)
{
    const QFileInfo info(path);
    return !info.exists() || info.ownerId() == uint(getuid());
}

// Whether a process listens at the socket path. The kernel takes the
// connection even while that process is busy, so this does not wait for it.
bool someoneListens(const QString &path)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    return socket.waitForConnected(1000);
}

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_serverPath(socketFolder() + QStringLiteral("/%1-%2.socket").arg(name).arg(getuid()))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockPath() const
{
    return m_serverPath.chopped(int(qstrlen(".socket"))) + QStringLiteral(".lock");
}

SingleInstance::Role SingleInstance::start(const QStringList &paths, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (handOver(paths, 1000))
            return Role::HandedOver;
        // Holding the lock, nobody else can be between the check above and
        // listening; a lock whose process has died is taken over.
        if (!m_lock) {
            m_lock = std::make_unique<QLockFile>(lockPath());
            m_lock->setStaleLockTime(0);
        }
        if (m_lock->tryLock(0)) {
            if (listen())
                return Role::Running;
            m_lock->unlock(); // an instance listens after all: hand over to it
        }
        if (waited.hasExpired(timeoutMs))
            return Role::NoAnswer;
        QThread::msleep(50);
    }
}

bool SingleInstance::handOver(const QStringList &paths, int timeoutMs)
{
    // Another user's socket in a shared folder is never spoken to.
    if (!ownedByUs(m_serverPath))
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_serverPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(encode(launchActivationToken(), paths));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // Wait for the acknowledgement, so the running instance has the paths.
    socket.waitForReadyRead(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    // Qt moves its new socket into place over whatever is at the path, a
    // live socket included, so look first; start() holds the lock across both.
    if (someoneListens(m_serverPath))
        return false;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    }
    return m_server->listen(m_serverPath);
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (!buffer->endsWith('\n'))
                return;
            buffer->chop(1);
            QList<QByteArray> fields = buffer->split('\0');
            const QByteArray token = fields.takeFirst();
            QStringList paths;
            for (const QByteArray &field : std::as_const(fields))
                if (!field.isEmpty())
                    paths.append(QString::fromUtf8(field));
            buffer->clear();
            socket->write("ok");
            socket->flush();
            if (paths.isEmpty())
                emit reopenRequested(token);
            else
                emit pathsReceived(paths, token);
        });
    }
}

} // namespace ruvo
