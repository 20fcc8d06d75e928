#pragma once
// A small HTTP/1.1 server on the loopback interface (a port picked at run time) for tests of
// the program's requests. It answers the paths it was given (404 otherwise), records every
// request it receives, and can act as an HTTP proxy that asks for credentials. It runs in the
// test's thread: the program's waiting request keeps the event loop turning.
//
// Over TLS it shows a self-signed certificate for 127.0.0.1 (tests/support/tls): a client
// refuses it unless the test trusts it (TrustedTls).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace q7test {

struct SeenRequest {
    QByteArray method;
    QByteArray target;              // as sent: a path, or a whole address when sent to a proxy
    QByteArray path;                // the path alone (no query)
    QByteArray query;               // after '?', without it
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct Answer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain";
    bool announceLength = true; // false: no Content-Length, the end of the connection ends the body
};

class LoopbackHttp : public QObject {
    Q_OBJECT
public:
    enum class Transport { Plain, Tls };
    explicit LoopbackHttp(Transport transport = Transport::Plain);
    ~LoopbackHttp() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>/" + folder ("https://" over TLS).
    QString url(const QString &folder = QString()) const;

    // Answers requests for this path (without query) with answer.
    void route(const QByteArray &path, const Answer &answer);
    // As a proxy: requests without these Basic credentials get 407 and a challenge.
    void requireProxyLogin(const QByteArray &user, const QByteArray &password);

    QList<SeenRequest> requests;
    QList<QByteArray> paths() const;

private:
    void onConnection();
    void onData(QTcpSocket *s);

    QTcpServer *server_;
    bool tls_ = false;
    QHash<QByteArray, Answer> routes_;
    QByteArray proxyAuth_;
    QHash<QTcpSocket *, QByteArray> buffers_;
};

// While it lives, this process's TLS clients trust the loopback certificate.
class TrustedTls {
public:
    TrustedTls();
    ~TrustedTls();

private:
    QSslConfiguration before_;
};

} // namespace q7test
