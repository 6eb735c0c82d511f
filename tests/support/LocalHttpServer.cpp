#include "LocalHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace ruvo::test {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

LocalHttpServer::LocalHttpServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, which url() reads back. A failure shows only in
    // isListening().
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onConnection);
}

LocalHttpServer::~LocalHttpServer() = default;

bool LocalHttpServer::isListening() const
{
    return m_server->isListening();
}

void LocalHttpServer::route(const QString &path, const Route &route)
{
    // Replaces an earlier route for the same path. The lookup uses the request target as sent, so
    // "/a?x=1" and "/a" are different routes.
    m_routes.insert(path, route);
}

QUrl LocalHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path));
}

int LocalHttpServer::openConnections() const
{
    int open = 0;
    // Closed sockets stay children until their deferred deletion runs, so the state is tested and
    // not just the number of children.
    for (const QTcpSocket *socket : m_server->findChildren<QTcpSocket *>())
        open += socket->state() == QAbstractSocket::ConnectedState;
    return open;
}

void LocalHttpServer::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(m_server);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LocalHttpServer::onReadyRead(QTcpSocket *socket)
{
    // A request can arrive in pieces, so what came earlier is kept on the socket and joined with
    // the new bytes.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n") || socket->property("answered").toBool())
        return;
    // Set before any delay, so bytes that arrive while the timer runs cannot start a second
    // answer.
    socket->setProperty("answered", true);

    // "GET /a.png HTTP/1.1" splits into three parts, and the second is the path. A line without a
    // space gives an empty path.
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
    m_requests[path] += 1;
    Route route;
    if (auto found = m_routes.constFind(path); found != m_routes.constEnd()) {
        route = *found;
    } else {
        route.status = 404;
        route.contentType = "text/html";
        route.body = "<html><body><h1>404 Not Found</h1></body></html>";
    }
    if (route.delayMs > 0) {
        // With the socket as context, the timer is dropped if the socket is deleted first. The
        // route is captured by value, so later changes do not affect it.
        QTimer::singleShot(route.delayMs, socket, [this, socket, route] { answer(socket, route); });
        return;
    }
    answer(socket, route);
}

void LocalHttpServer::answer(QTcpSocket *socket, const Route &route)
{
    switch (route.behaviour) {
    case Behaviour::NeverAnswer:
        return;
    case Behaviour::EndlessBody:
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feedEndless(socket); });
        feedEndless(socket);
        return;
    case Behaviour::Respond:
        break;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reasonPhrase(route.status) + "\r\n";
    head += "Content-Type: " + route.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    if (!route.location.isEmpty())
        head += "Location: " + route.location + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + route.body);
    socket->disconnectFromHost();
}

void LocalHttpServer::feedEndless(QTcpSocket *socket)
{
    static const QByteArray chunk(64 * 1024, 'x');
    // Keeps about 256 KiB queued (4 chunks of 64 KiB), so a slow client cannot make memory grow.
    // Bytes are counted when queued, which can be ahead of what the client has received.
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size()) {
        socket->write(chunk);
        m_endlessBytes += chunk.size();
    }
}

} // namespace ruvo::test
