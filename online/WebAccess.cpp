/*
 * Keeps the web addresses and the forum login in a single static configuration. It holds the
 * built-in defaults until LoadOnlineConfig reads Options.ini, and every URL builder joins paths
 * onto it. HttpGet builds its own network manager with the given proxy and waits in a local event
 * loop for the answer, keeping at most maxBytes of it. FetchLanguageList combines these: it builds
 * the list's address, fetches it with the proxy in force, and splits the answer into names.
 */
#include "online/WebAccess.h"

#include "core/LanguageTexts.h"
#include "online/ProxyStore.h"
#include "platform/IniFile.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

OnlineConfig &config()
{
    // Built from the defaults on first call; LoadOnlineConfig overwrites the same object.
    static OnlineConfig c{QLatin1String(kDefaultWebServer), QLatin1String(kDefaultUpdateServer),
                          QLatin1String(kDefaultForumUser), QLatin1String(kDefaultForumPassword)};
    return c;
}

QString withSlash(QString base)
{
    base = base.trimmed();
    if (!base.endsWith(u'/'))
        base += u'/';
    return base;
}

} // namespace

QNetworkProxy ToNetworkProxy(const ProxySettings &s)
{
    // A server of only spaces counts as none, and the connection is direct.
    if (!s.use || s.server.trimmed().isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(QNetworkProxy::HttpProxy, s.server.trimmed(), quint16(s.port), s.login, s.password);
}

void ApplyApplicationProxy(const ProxySettings &s)
{
    QNetworkProxy::setApplicationProxy(ToNetworkProxy(s));
}

void LoadOnlineConfig(const QString &optionsPath)
{
    const plat::IniFile ini(optionsPath);
    OnlineConfig &c = config();
    c.webServer = withSlash(ini.readString(QStringLiteral("Online"), QStringLiteral("WebServer"),
                                           QLatin1String(kDefaultWebServer)));
    c.updateServer = withSlash(ini.readString(QStringLiteral("Online"), QStringLiteral("UpdateServer"),
                                              QLatin1String(kDefaultUpdateServer)));
    c.forumUser = ini.readString(QStringLiteral("Forum"), QStringLiteral("User"), QLatin1String(kDefaultForumUser));
    c.forumPassword =
        ini.readString(QStringLiteral("Forum"), QStringLiteral("Password"), QLatin1String(kDefaultForumPassword));
}

const OnlineConfig &Online()
{
    return config();
}

QUrl JoinUrl(const QString &base, const QString &path)
{
    return QUrl(withSlash(base)).resolved(QUrl(path));
}

QUrl WebServerUrl(const QString &path)
{
    return JoinUrl(config().webServer, path);
}

QUrl UpdateServerUrl(const QString &path)
{
    return JoinUrl(config().updateServer, path);
}

QString TooLargeText(qint64 limit, const QString &what)
{
    // The limit is shown in whole KB: 65536 bytes shows as 64.
    return LangText("DownloadTooLarge", "The server sent more than %1 KB for %2: it was refused.")
        .arg(limit / 1024)
        .arg(what);
}

HttpResult HttpGet(const QUrl &url, const ProxySettings &proxy, qint64 maxBytes, int timeoutMs)
{
    HttpResult result;
    // The manager lives on the stack; the reply is deleted at the end, before the manager goes.
    QNetworkAccessManager manager;
    manager.setProxy(ToNetworkProxy(proxy));
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    request.setTransferTimeout(timeoutMs);
    // A redirection never leaves https for http, whatever the default of this Qt.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(request);
    // The body is taken as it arrives, so that no more than the limit (and one piece of the
    // network's) is ever held; the announced length ends a request before its body comes.
    reply->setReadBufferSize(64 * 1024);
    QByteArray body;
    // Marks the answer too large once and aborts; later calls, and sizes within the limit, do
    // nothing.
    auto tooLong = [&](qint64 size) {
        if (size <= maxBytes || result.tooLarge)
            return;
        result.tooLarge = true;
        reply->abort();
    };
    QEventLoop loop;
    // An announced length over the limit ends the request before any of the body is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        if (const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader); length.isValid())
            tooLong(length.toLongLong());
    });
    QObject::connect(reply, &QIODevice::readyRead, &loop, [&] {
        if (result.tooLarge)
            return;
        // At most one byte beyond the limit is read, which is enough to tell "too long". With
        // maxBytes 10 and 8 bytes held, up to 3 more are read; 11 bytes exceed 10 and abort.
        body += reply->read(maxBytes + 1 - body.size());
        tooLong(body.size());
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply already finished would never emit finished again, so the loop is skipped.
    if (!reply->isFinished())
        loop.exec();
    if (!result.tooLarge) {
        // Bytes still buffered after finished are taken under the same limit.
        body += reply->read(maxBytes + 1 - body.size());
        tooLong(body.size());
    }
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The size is checked first: the abort also sets a network error, and the size is the reason
    // to report.
    if (result.tooLarge) {
        result.error = QStringLiteral("the answer is longer than %1 bytes").arg(maxBytes);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
    } else if (result.status >= 400) {
        result.error = QStringLiteral("HTTP status %1").arg(result.status);
    } else {
        // The body is kept only on success; every failure leaves it empty.
        result.body = body;
        result.ok = true;
    }
    delete reply;
    return result;
}

QUrl LanguageListUrl()
{
    return WebServerUrl(QStringLiteral("/doneANSI/Programms/Q7/"));
}

QUrl LanguageFileUrl(const QString &name)
{
    // The name is taken as it stands: "%", "?" and "#" in it are escaped, never read as part
    // of the address.
    QUrl url = LanguageListUrl();
    // The name is appended in decoded mode, so "a#b" gives a path ending in "a%23b.lang" rather
    // than a fragment.
    url.setPath(url.path(QUrl::FullyDecoded) + name + QStringLiteral(".lang"), QUrl::DecodedMode);
    return url;
}

bool FetchLanguageList(QStringList *names, QString *error, bool *tooLarge)
{
    const HttpResult r = HttpGet(LanguageListUrl(), CurrentProxySettings(), kLanguageListLimit);
    // tooLarge is set on success too, then to false.
    if (tooLarge)
        *tooLarge = r.tooLarge;
    if (!r.ok) {
        if (error)
            *error = r.error;
        return false;
    }
    *names = SplitLines(r.body);
    return true;
}
