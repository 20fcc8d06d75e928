// The web engine plugin, for real: offscreen, it loads a form post from a loopback server.

#include "online/PageHost.h"
#include "online/WebRequests.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

TEST(WebEngine, TheFirstPageLoadsThePluginAndPostsALoopbackForm)
{
    ASSERT_TRUE(QFile::exists(WebPagePluginPath())) << WebPagePluginPath().toStdString();
    q7test::LoopbackHttp server;
    server.route("/manual/Q7", q7test::Answer{200, "<html><title>Manual</title><body>manual</body></html>", "text/html"});

    EXPECT_FALSE(WebPagePluginLoaded());
    auto window = std::make_unique<QWidget>();
    window->resize(400, 300);
    WebPage *page = CreateWebPage(window.get());
    ASSERT_TRUE(WebPagePluginLoaded()) << "the plugin did not load";
    page->widget()->resize(400, 300);
    window->show();
    page->load(FormPost(QUrl(server.url("manual/Q7")), "DEVICECODE=Q7%20A"));

    QElapsedTimer clock;
    clock.start();
    while (server.requests.isEmpty() && clock.elapsed() < 60000) {
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec();
    }
    ASSERT_FALSE(server.requests.isEmpty()) << "the page sent nothing within a minute";
    const q7test::SeenRequest &r = server.requests.first();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/manual/Q7");
    EXPECT_EQ(r.body, "DEVICECODE=Q7%20A");
    EXPECT_EQ(r.headers.value("content-type"), "application/x-www-form-urlencoded");
    window.reset(); // the page goes before the application
}
