#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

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

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_serverPath(socketFolder() + QStringLiteral("/%1-%2.socket").arg(name).arg(getuid()))
{
}

SingleInstance::~SingleInstance() = default;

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
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverPath)) {
        // Nobody answered handOver, so a socket file here is stale.
        QLocalServer::removeServer(m_serverPath);
        if (!m_server->listen(m_serverPath))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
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
