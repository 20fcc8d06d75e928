// The web engine's pages take the proxy in force at their request: set after a page has been
// shown (as closing the proxy settings does), the new proxy, or its new port, carries the
// very next page; a page going straight out would first look its host name up and fail.

#include "online/PageHost.h"
#include "online/ProxyStore.h"
#include "online/WebRequests.h"
#include "tests/support/LoopbackHttp.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using q7test::Answer;
using q7test::LoopbackHttp;

namespace {

// What closing the proxy settings does with the settings shown.
void closeProxySettings(const ProxySettings &s)
{
    StoredProxySettings().settings = s;
    StoredProxySettings().passwordLoaded = true;
    ApplyApplicationProxy(s);
}

// The web engine runs in processes of its own: its requests arrive when they arrive.
bool waitForRequests(const LoopbackHttp &server, qsizetype count)
{
    QElapsedTimer clock;
    clock.start();
    while (server.requests.size() < count && clock.elapsed() < 30000) {
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return server.requests.size() >= count;
}

} // namespace

TEST(WebEngineProxy, TheFirstPageAfterAProxyChangeGoesThroughTheNewProxy)
{
    LoopbackHttp site, proxy, otherPort;
    site.route("/shown", Answer{200, "<html><body>shown</body></html>", "text/html"});
    for (LoopbackHttp *p : {&proxy, &otherPort})
        p->route("/graph", Answer{200, "<html><body>graph</body></html>", "text/html"});

    closeProxySettings(ProxySettings{});
    auto window = std::make_unique<QWidget>();
    window->resize(400, 300);
    WebPage *page = CreateWebPage(window.get());
    ASSERT_TRUE(WebPagePluginLoaded());
    page->widget()->resize(400, 300);
    window->show();
    page->load(WebRequest{QUrl(site.url("shown"))});
    ASSERT_TRUE(waitForRequests(site, 1)) << "the first page was not requested";

    struct Step {
        const char *what;
        LoopbackHttp *through;
    } steps[] = {{"the proxy set", &proxy}, {"its port changed", &otherPort}};
    for (const Step &step : steps) {
        closeProxySettings(ProxySettings{true, QStringLiteral("127.0.0.1"), step.through->port(), {}, {}});
        page->load(FormPost(QUrl(QStringLiteral("http://graph.q7.invalid/graph")), "V1=17"));
        ASSERT_TRUE(waitForRequests(*step.through, 1)) << step.what << ": the page did not go through the proxy";
        EXPECT_EQ(step.through->requests.first().target, "http://graph.q7.invalid/graph") << step.what;
        EXPECT_EQ(step.through->requests.first().body, "V1=17") << step.what;
    }
    EXPECT_EQ(proxy.requests.size(), 1); // nothing more after the port changed
    EXPECT_EQ(site.requests.size(), 1);
    window.reset(); // the page goes before the application
    closeProxySettings(ProxySettings{});
}
