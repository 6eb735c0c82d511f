#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace ruvo::test {

// A small HTTP/1.1 server on 127.0.0.1 at a free port, run by the test's own
// event loop. Each path answers as routed; unknown paths get a 404 page.
class LocalHttpServer : public QObject {
    Q_OBJECT

public:
    enum class Behaviour {
        Respond,     // status, headers and body, then close
        NeverAnswer, // read the request, then say nothing
        EndlessBody, // a 200 without a length whose body never ends
    };

    struct Route {
        int status = 200;
        QByteArray contentType = "application/octet-stream";
        QByteArray body;
        Behaviour behaviour = Behaviour::Respond;
        int delayMs = 0; // before answering
        QByteArray location; // sent as the Location header, for redirects
    };

    explicit LocalHttpServer(QObject *parent = nullptr);
    ~LocalHttpServer() override;

    bool isListening() const;
    void route(const QString &path, const Route &route);
    QUrl url(const QString &path) const;
    int requestCount(const QString &path) const { return m_requests.value(path); }
    // Connections still open: a client that gave up has closed its own.
    int openConnections() const;
    // Bytes of endless bodies sent so far.
    qint64 endlessBytesSent() const { return m_endlessBytes; }

private:
    void onConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Route &route);
    void feedEndless(QTcpSocket *socket);

    QTcpServer *m_server;
    QHash<QString, Route> m_routes;
    QHash<QString, int> m_requests;
    qint64 m_endlessBytes = 0;
};

} // namespace ruvo::test
