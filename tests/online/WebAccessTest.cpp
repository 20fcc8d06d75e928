// The program's web requests: addresses, the blocking GET, the lines of an answer, the proxy
// every request goes through, the language list of the maker's server.

#include "online/ProxyStore.h"
#include "online/WebAccess.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/TestSupport.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using q7test::Answer;
using q7test::LoopbackHttp;

TEST(WebAccess, JoinsPathsToTheServersBaseAsWebAddressesDo)
{
    struct Case {
        const char *base, *path, *expected;
    } cases[] = {
        {"https://www.vantrel.example/", "help/help.php", "https://www.vantrel.example/help/help.php"},
        {"https://www.vantrel.example", "manual/Q7", "https://www.vantrel.example/manual/Q7"},
        {"https://host/q7/", "online/test.php?v1=5&v2=", "https://host/q7/online/test.php?v1=5&v2="},
        {"https://host/q7/", "/forum/login.php", "https://host/forum/login.php"},
        {"https://update.host/programs/halvani_pro/", "update/update.ini",
         "https://update.host/programs/halvani_pro/update/update.ini"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JoinUrl(QLatin1String(c.base), QLatin1String(c.path)).toString(), QLatin1String(c.expected)) << c.path;
}

// CR LF, LF and a lone CR each end a line. A final line end adds no empty line, but a blank line
// in the middle stays: "Russian\r\n\r\nGerman\r\n" gives three items. A lone "\n" gives one empty
// line, and an empty body gives none.
TEST(WebAccess, SplitsAnswersAtEveryKindOfLineEnd)
{
    struct Case {
        QByteArray body;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"Russian", {"Russian"}},
        {"Russian\r\nGerman\nFrench\rItalian", {"Russian", "German", "French", "Italian"}},
        {"Russian\r\n\r\nGerman\r\n", {"Russian", "", "German"}},
        {"\n", {""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitLines(c.body), c.lines) << c.body.constData();
}

TEST(WebAccess, GetsAWholeAnswerAndReportsFailures)
{
    LoopbackHttp server;
    server.route("/a/ok.txt", Answer{200, "first\r\nsecond"});
    server.route("/a/gone.txt", Answer{500, "broken"});

    const HttpResult ok = HttpGet(QUrl(server.url("a/ok.txt")), ProxySettings{});
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "first\r\nsecond");
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].method, "GET");
    // The test pins the exact Accept and User-Agent values the blocking GET sends.
    EXPECT_EQ(server.requests[0].headers.value("accept"), "text/html, */*");
    EXPECT_EQ(server.requests[0].headers.value("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");

    // A path with no route and a 500 answer both fail the same way: the body is dropped and an
    // error text is set.
    for (const char *path : {"a/missing.txt", "a/gone.txt"}) {
        const HttpResult bad = HttpGet(QUrl(server.url(QLatin1String(path))), ProxySettings{});
        EXPECT_FALSE(bad.ok) << path;
        EXPECT_TRUE(bad.body.isEmpty()) << path;
        EXPECT_FALSE(bad.error.isEmpty()) << path;
    }

    // Nobody listens on a port just released.
    quint16 closedPort = 0;
    {
        // Port 0 lets the system pick a free port. The probe is destroyed at the end of the block,
        // which releases the port before it is used.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    const HttpResult refused = HttpGet(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort)), ProxySettings{});
    EXPECT_FALSE(refused.ok);
    // Status 0 here means no HTTP answer arrived at all.
    EXPECT_EQ(refused.status, 0);
}

TEST(WebAccess, AnAnswerLongerThanItsLimitIsRefusedWithoutBeingKept)
{
    LoopbackHttp server;
    // The limit is inclusive. Exactly 65536 bytes pass and 65537 fail, whichever way c.announced
    // is set, and a 32 × limit answer fails as well.
    const qint64 limit = 64 * 1024;
    struct Case {
        const char *path;
        qint64 size;
        bool announced;
        bool ok;
    } cases[] = {
        {"/fits", limit, true, true},
        {"/fits-unannounced", limit, false, true},
        {"/over", limit + 1, true, false},
        {"/over-unannounced", limit + 1, false, false},
        {"/endless", 32 * limit, false, false},
    };
    for (const Case &c : cases) {
        server.route(c.path, Answer{200, QByteArray(c.size, 'x'), "text/plain", c.announced});
        // c.path + 1 skips the leading '/', since server.url takes the path relative to the
        // server's root.
        const HttpResult r = HttpGet(QUrl(server.url(QLatin1String(c.path + 1))), ProxySettings{}, limit);
        EXPECT_EQ(r.ok, c.ok) << c.path;
        // A refused answer keeps none of its bytes: tooLarge is set, the body is empty and an
        // error is given. An accepted one holds all c.size bytes.
        EXPECT_EQ(r.tooLarge, !c.ok) << c.path;
        EXPECT_EQ(r.body.size(), c.ok ? c.size : 0) << c.path;
        EXPECT_EQ(r.error.isEmpty(), c.ok) << c.path;
    }
}

TEST(WebAccess, RequestsGoThroughTheProxyWithItsLogin)
{
    LoopbackHttp proxy;
    // The login contains a space and the password contains colons. The credentials must pass
    // through unchanged, not escaped.
    proxy.requireProxyLogin("al ice", "pa:ss w0rd");
    proxy.route("/doneANSI/Programms/Q7/", Answer{200, "Russian\r\nGerman\r\n\r\nFrench"});

    ProxySettings s;
    s.use = true;
    s.server = QStringLiteral("127.0.0.1");
    s.port = proxy.port();
    s.login = QStringLiteral("al ice");
    s.password = QStringLiteral("pa:ss w0rd");
    // The host does not exist: only the proxy can answer.
    const HttpResult r = HttpGet(QUrl(QStringLiteral("http://languages.invalid/doneANSI/Programms/Q7/")), s);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(SplitLines(r.body), QStringList({"Russian", "German", "", "French"}));
    ASSERT_FALSE(proxy.requests.isEmpty());
    // Through the proxy, the request line carries the full address rather than just the path.
    EXPECT_EQ(proxy.requests.last().target, "http://languages.invalid/doneANSI/Programms/Q7/");
    // Basic credentials are the base64 of login, a colon, then the password, with the password's
    // own colons kept.
    EXPECT_EQ(proxy.requests.last().headers.value("proxy-authorization"),
              "Basic " + QByteArray("al ice:pa:ss w0rd").toBase64());

    // A wrong password is refused by the proxy: a failure, not an answer.
    s.password = QStringLiteral("wrong");
    EXPECT_FALSE(HttpGet(QUrl(QStringLiteral("http://languages.invalid/doneANSI/Programms/Q7/")), s).ok);

    // Unticked, or without a server, the same settings mean a direct connection.
    s.use = false;
    EXPECT_EQ(ToNetworkProxy(s).type(), QNetworkProxy::NoProxy);
    s.use = true;
    s.server.clear();
    EXPECT_EQ(ToNetworkProxy(s).type(), QNetworkProxy::NoProxy);
}

TEST(WebAccess, FetchesTheLanguageListFromTheConfiguredServer)
{
    LoopbackHttp server;
    server.route("/doneANSI/Programms/Q7/", Answer{200, "Russian\nDeutsch\n"});
    QTemporaryDir dir;
    const QString options = dir.path() + QStringLiteral("/Options.ini");
    // The main server lies below a folder; the language folder starts at the server's root.
    ASSERT_TRUE(q7test::writeFile(options, "[Online]\nWebServer=" + server.url("q7").toUtf8() + "\n"));
    // Only WebServer is written, so the other [Online] values come from the loaded file's absence
    // of them.
    LoadOnlineConfig(options);
    EXPECT_EQ(LanguageFileUrl(QStringLiteral("Russian")).toString(),
              server.url("doneANSI/Programms/Q7/Russian.lang"));

    // A name is taken as it stands: what would read as escapes, query or fragment is escaped.
    struct Case {
        const char *name, *file;
    } cases[] = {
        {"pt.BR", "pt.BR.lang"}, {"Fran\xc3\xa7" "ais", "Fran%C3%A7ais.lang"}, {"a b", "a%20b.lang"},
        {"x%2e%2e", "x%252e%252e.lang"}, {"a?b#c", "a%3Fb%23c.lang"},
    };
    // '%' becomes %25, so x%2e%2e stays a literal name and is not read as already escaped. '?' and
    // '#' become %3F and %23, so they stay part of the file name. A UTF-8 'ç' becomes %C3%A7.
    for (const Case &c : cases)
        EXPECT_EQ(LanguageFileUrl(QString::fromUtf8(c.name)).toString(QUrl::FullyEncoded),
                  server.url("doneANSI/Programms/Q7/") + QLatin1String(c.file)) << c.name;

    QStringList names;
    QString error;
    // The body "Russian\nDeutsch\n" ends in a line end, which adds no empty name.
    EXPECT_TRUE(FetchLanguageList(&names, &error)) << error.toStdString();
    EXPECT_EQ(names, QStringList({"Russian", "Deutsch"}));

    // Routing the same path again replaces its answer. names was cleared first, so the check shows
    // that a failure adds nothing.
    server.route("/doneANSI/Programms/Q7/", Answer{404, ""});
    names.clear();
    EXPECT_FALSE(FetchLanguageList(&names, &error));
    EXPECT_TRUE(names.isEmpty());

    // Without [Online] the maker's own addresses hold.
    ASSERT_TRUE(q7test::writeFile(options, "[About]\n"));
    // Loading a file again replaces the server loaded before, rather than keeping it.
    LoadOnlineConfig(options);
    EXPECT_EQ(Online().webServer, QLatin1String(kDefaultWebServer));
    EXPECT_EQ(Online().updateServer, QLatin1String(kDefaultUpdateServer));
    EXPECT_EQ(Online().forumUser, QLatin1String(kDefaultForumUser));
}
