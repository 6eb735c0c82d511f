#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace ruvo {

namespace {

// Paths travel as UTF-8, each ended by a NUL byte (NUL cannot occur in a path).
QByteArray encode(const QStringList &paths)
{
    QByteArray bytes;
    for (const QString &path : paths)
        bytes += path.toUtf8() + '\0';
    return bytes;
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
    socket.write(encode(paths.isEmpty() ? QStringList() : paths));
    socket.write("\n"); // end of message, also for an empty (reopen) one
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
            QStringList paths;
            for (const QByteArray &piece : buffer->split('\0'))
                if (!piece.isEmpty())
                    paths.append(QString::fromUtf8(piece));
            buffer->clear();
            socket->write("ok");
            socket->flush();
            if (paths.isEmpty())
                emit reopenRequested();
            else
                emit pathsReceived(paths);
        });
    }
}

} // namespace ruvo
