/*
 * Builds the requests that the page windows and the forum login load: plain GETs for fixed
 * addresses and URL-encoded form posts. FormData encodes the fields and FormPost wraps them with
 * the form content type. deviceCodePost joins the two for the three pages that post a single
 * DEVICECODE field. Every address is resolved through WebServerUrl.
 */
#include "online/WebRequests.h"

#include "online/WebAccess.h"

namespace {

WebRequest deviceCodePost(const char *path, const QString &code)
{
    // An empty code still posts the field, as "DEVICECODE=".
    return FormPost(WebServerUrl(QLatin1String(path)), FormData({{QStringLiteral("DEVICECODE"), code}}));
}

} // namespace

QByteArray FormData(const QList<QPair<QString, QString>> &fields)
{
    QByteArray out;
    for (const auto &[name, value] : fields) {
        // The separator goes only between fields, and an empty list gives an empty body. For
        // example, {{"a","x y"},{"b","&"}} gives "a=x%20y&b=%26".
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

WebRequest FormPost(const QUrl &url, const QByteArray &formData)
{
    WebRequest r;
    r.url = url;
    r.post = true;
    r.body = formData;
    // This assignment replaces any headers rather than adding to them.
    r.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    return r;
}

WebRequest PlainRequest(const QUrl &url)
{
    WebRequest r;
    r.url = url;
    return r;
}

WebRequest HelpPageRequest()
{
    return PlainRequest(WebServerUrl(QStringLiteral("help/help.php")));
}

WebRequest ManualRequest(const QString &deviceCode)
{
    return deviceCodePost("manual/Q7", deviceCode);
}

WebRequest UpdatePageRequest(const QString &deviceCode)
{
    return deviceCodePost("update/Q7", deviceCode);
}

WebRequest UserPageRequest(const QString &deviceId)
{
    return deviceCodePost("partner/client_autorization.html", deviceId);
}

WebRequest ForumLoginRequest(const QString &user, const QString &password)
{
    return FormPost(WebServerUrl(QStringLiteral("/forum/login.php")),
                    FormData({{QStringLiteral("form_sent"), QStringLiteral("1")},
                              {QStringLiteral("req_username"), user},
                              {QStringLiteral("req_password"), password},
                              {QStringLiteral("save_pass"), QStringLiteral("0")},
                              {QStringLiteral("login"), QStringLiteral("Login")}}));
}

WebRequest OnlineGraphRequest(const std::array<QString, 24> &values)
{
    QString query;
    // The index is numbered from one: values[0] becomes v1 and values[23] becomes v24, and a value
    // "a b" in the third place gives "v3=a%20b".
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            query += u'&';
        query += QStringLiteral("v%1=").arg(i + 1) + QString::fromLatin1(QUrl::toPercentEncoding(values[i]));
    }
    // The encoded query becomes part of the path string that is handed to WebServerUrl.
    return PlainRequest(WebServerUrl(QStringLiteral("online/test.php?") + query));
}
