/*
 * Serves fixed HTML pages from a small loopback TCP server so that the online windows have
 * something to load, and provides two helpers that drive the event loop. StartDemoWebServer
 * creates the single static DemoServer on its first call. It writes that server's address into
 * Options.ini and passes the file to LoadOnlineConfig. Each connection's bytes collect in a buffer
 * of its own until the head and its announced body have arrived; answer then chooses a page by the
 * request path, and the reply closes the connection.
 */
#include "tools/screenshots/OnlineScenes.h"

#include "online/WebAccess.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Title and body are inserted without escaping, so callers pass ready markup.
QByteArray page(const QByteArray &title, const QByteArray &body)
{
    return "<html><head><meta charset=\"utf-8\"><title>" + title +
           "</title><style>body{font-family:sans-serif;margin:16px;color:#234}h1{font-size:20px}"
           "</style></head><body>" + body + "</body></html>";
}

// The online graph: the 24 values as bars, left hand then right hand.
QByteArray graphPage(const QUrlQuery &query)
{
    QByteArray bars;
    // Value v gives a bar 2v high standing on the line at y 430; bars are 30 px apart, with 20 px
    // more before the right hand, e.g. i = 13 gives x = 20 + 360 + 20 = 400. A missing vN reads as
    // 0.
    for (int i = 1; i <= 24; ++i) {
        const int v = query.queryItemValue(QStringLiteral("v%1").arg(i)).toInt();
        const int h = v * 2;
        const int x = 20 + (i - 1) * 30 + (i > 12 ? 20 : 0);
        bars += "<rect x=\"" + QByteArray::number(x) + "\" y=\"" + QByteArray::number(430 - h) +
                "\" width=\"22\" height=\"" + QByteArray::number(h) + "\" fill=\"" +
                (i > 12 ? "#c0504d" : "#4f81bd") + "\"/><text x=\"" + QByteArray::number(x + 2) +
                "\" y=\"448\" font-size=\"11\">" + QByteArray::number(v) + "</text>";
    }
    return page("Online graph", "<h1>Online graph</h1><svg width=\"780\" height=\"460\">"
                                "<line x1=\"10\" y1=\"430\" x2=\"770\" y2=\"430\" stroke=\"#888\"/>" +
                                    bars + "</svg>");
}

// The user's page: the maker's page for the device whose code the window posted.
QByteArray userPage(const QByteArray &request)
{
    // The body follows the blank line that ends the head; the text after its first '=' is
    // percent-decoded and HTML-escaped, e.g. "code=Q7-2417-0093" shows Q7-2417-0093.
    const QByteArray posted = request.mid(request.indexOf("\r\n\r\n") + 4);
    const QByteArray code = QUrl::fromPercentEncoding(posted.mid(posted.indexOf('=') + 1)).toHtmlEscaped().toUtf8();
    return page("My page",
                "<h1>My page</h1><table cellpadding=\"6\" style=\"border-collapse:collapse;background:#eef3f8\">"
                "<tr><td>Device</td><td><b>" + code + "</b></td></tr>"
                "<tr><td>Registered to</td><td>Practice Berger, Graz</td></tr>"
                "<tr><td>Program</td><td>Q7 2.53, up to date</td></tr>"
                "<tr><td>Service until</td><td>31 December 2027</td></tr></table>"
                "<h2 style=\"font-size:16px\">Downloads</h2><ul><li>Manual (PDF)</li><li>Language files</li>"
                "<li>Point charts for printing</li></ul>");
}

QByteArray answer(const QUrl &url, const QByteArray &request)
{
    // Most paths match by suffix, but the language list matches exactly; an empty result becomes a
    // 404 in the caller.
    const QString path = url.path();
    if (path.endsWith(QLatin1String("online/test.php")))
        return graphPage(QUrlQuery(url));
    if (path.endsWith(QLatin1String("help/help.php")))
        return page("Help", "<h1>Q7 help</h1><p>Choose a client on the client page, then measure the 24 points "
                            "with the probe. The results page shows the test as charts; the treatment page derives "
                            "colour points, needle points and zone colours from it.</p>");
    if (path.endsWith(QLatin1String("partner/client_autorization.html")))
        return userPage(request);
    if (path.endsWith(QLatin1String("forum/login.php")))
        return page("Forum", "<p>Logged in to the forum.</p>");
    if (path == QLatin1String("/doneANSI/Programms/Q7/"))
        return "Deutsch\r\nFrancais\r\nItaliano\r\nPolski\r\nRussian\r\n";
    return {};
}

class DemoServer : public QTcpServer {
public:
    DemoServer()
    {
        // Port 0 lets the system choose a free port, which serverPort later reports.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                // A request is answered once its head and the body it announces are in.
                auto *request = new QByteArray;
                connect(s, &QObject::destroyed, [request] { delete request; });
                connect(s, &QTcpSocket::readyRead, s, [s, request] {
                    *request += s->readAll();
                    const qsizetype headEnd = request->indexOf("\r\n\r\n");
                    if (headEnd < 0)
                        return;
                    // The header name is matched case-insensitively, and a request without it
                    // counts as having no body, e.g. a head ending at 100 with length 14 waits for
                    // 118 bytes.
                    qsizetype length = 0;
                    for (const QByteArray &line : request->left(headEnd).split('\n')) {
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    }
                    if (request->size() < headEnd + 4 + length)
                        return;
                    // The target is the second space-separated word of the request line; prefixing
                    // a host lets QUrl split it into path and query.
                    const QByteArray target = request->split(' ').value(1);
                    const QByteArray body = answer(QUrl(QStringLiteral("http://localhost") + QString::fromLatin1(target)), *request);
                    s->write(QByteArray(body.isEmpty() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
                             "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Disconnecting leads to deleteLater, whose destruction also frees the buffer.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
};

} // namespace

void StartDemoWebServer(const QString &dataDir)
{
    // Being function-local static, the server is built once, and later calls write the same port.
    static DemoServer server;
    const QString options = dataDir + QStringLiteral("/Options.ini");
    plat::IniFile(options).writeString(QStringLiteral("Online"), QStringLiteral("WebServer"),
                                       QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
    LoadOnlineConfig(options);
}

void WaitForPages(int ms)
{
    // Returns after ms milliseconds, having handled events meanwhile.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void AcceptModalDialogs(const std::function<void()> &fn)
{
    // A zero interval fires whenever the loop is idle, including inside a modal dialog's own loop
    // started by fn, so each such dialog ends with result 1; the timer stops when this function
    // returns.
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->done(1);
    });
    timer.start();
    fn();
}
