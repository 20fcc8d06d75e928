#include "tests/support/LoopbackHttp.h"

#include "tests/support/TestSupport.h"

#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace q7test {

namespace {

QSslCertificate loopbackCertificate()
{
    return QSslCertificate(readFile(sourceDir() + QStringLiteral("/tests/support/tls/loopback-cert.pem")));
}

} // namespace

LoopbackHttp::LoopbackHttp(Transport transport) : tls_(transport == Transport::Tls)
{
    if (tls_) {
        auto *tls = new QSslServer(this);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(loopbackCertificate());
        config.setPrivateKey(QSslKey(readFile(sourceDir() + QStringLiteral("/tests/support/tls/loopback-key.pem")),
                                     QSsl::Ec));
        // Clients are not asked for a certificate of their own.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->setSslConfiguration(config);
        server_ = tls;
    } else {
        server_ = new QTcpServer(this);
    }
    // Port 0 lets the system choose a free port, which port() and url() report.
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, &LoopbackHttp::onConnection);
}

LoopbackHttp::~LoopbackHttp() = default;

quint16 LoopbackHttp::port() const
{
    return server_->serverPort();
}

QString LoopbackHttp::url(const QString &folder) const
{
    return QStringLiteral("%1://127.0.0.1:%2/").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port()) +
           folder;
}

void LoopbackHttp::route(const QByteArray &path, const Answer &answer)
{
    routes_.insert(path, answer);
}

void LoopbackHttp::requireProxyLogin(const QByteArray &user, const QByteArray &password)
{
    // Compared with the request's header as is: user "u" and password "p" give "Basic dTpw".
    proxyAuth_ = "Basic " + (user + ':' + password).toBase64();
}

QList<QByteArray> LoopbackHttp::paths() const
{
    QList<QByteArray> out;
    for (const SeenRequest &r : requests)
        out.append(r.path);
    return out;
}

void LoopbackHttp::onConnection()
{
    while (QTcpSocket *s = server_->nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
        // The socket's buffer goes with it, so a later socket at the same address starts empty.
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            buffers_.remove(s);
            s->deleteLater();
        });
    }
}

void LoopbackHttp::onData(QTcpSocket *s)
{
    // Keeps what has arrived across readyRead calls until a request is complete.
    QByteArray &buf = buffers_[s];
    buf += s->readAll();
    for (;;) {
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        SeenRequest r;
        // Lines are split at \n, and trimming drops the \r. Header names are lowercased, so
        // lookups ignore case.
        const QList<QByteArray> lines = buf.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                r.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // A request without Content-Length is taken to have no body.
        const qsizetype length = r.headers.value("content-length", "0").toLongLong();
        // With the head ending at 100 and a length of 10, 114 bytes must have arrived; otherwise
        // wait for more.
        if (buf.size() < end + 4 + length)
            return;
        r.body = buf.mid(end + 4, length);
        // Drops the request from the buffer so the loop can take the next request that came in the
        // same read.
        buf.remove(0, end + 4 + length);

        QByteArray target = r.target;
        if (target.startsWith("http://") || target.startsWith("https://")) {
            const QUrl u = QUrl::fromEncoded(target);
            target = u.path(QUrl::FullyEncoded).toLatin1();
            if (u.hasQuery())
                target += '?' + u.query(QUrl::FullyEncoded).toLatin1();
        }
        const qsizetype q = target.indexOf('?');
        r.path = q < 0 ? target : target.left(q);
        r.query = q < 0 ? QByteArray() : target.mid(q + 1);
        // Recorded before it is answered, so refused (407) and unknown (404) requests are seen
        // too.
        requests.append(r);

        QByteArray head;
        QByteArray body;
        bool announceLength = true;
        // The proxy check comes first: without the expected header, every path gets 407.
        if (!proxyAuth_.isEmpty() && r.headers.value("proxy-authorization") != proxyAuth_) {
            head = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"loopback\"\r\n";
        } else if (auto it = routes_.constFind(r.path); it != routes_.constEnd()) {
            head = "HTTP/1.1 " + QByteArray::number(it->status) + (it->status < 400 ? " OK" : " Error") +
                   "\r\nContent-Type: " + it->contentType + "\r\n";
            body = it->body;
            announceLength = it->announceLength;
        } else {
            head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n";
            body = "not found";
        }
        // Without a length the body ends where the connection closes; whatever else is in the
        // buffer is not answered.
        if (!announceLength) {
            s->write(head + "Connection: close\r\n\r\n" + body);
            s->disconnectFromHost();
            return;
        }
        s->write(head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        s->flush();
    }
}

// Only the default configuration changes, so sockets that take it after this trust the loopback
// certificate; the destructor puts back the saved one.
TrustedTls::TrustedTls() : before_(QSslConfiguration::defaultConfiguration())
{
    QSslConfiguration trusting = before_;
    trusting.addCaCertificate(loopbackCertificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
}

TrustedTls::~TrustedTls()
{
    QSslConfiguration::setDefaultConfiguration(before_);
}

} // namespace q7test
