// The web engine plugin, for real: offscreen, it loads a form post from a loopback server.

#include "online/PageHost.h"
#include "online/WebRequests.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QOpenGLContext>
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
    // The OpenGL context the pages share with the windows is made with the first page, before
    // the engine loads (the engine warns when it finds none), not with the program.
    EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);
    static QStringList warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        warnings << m;
    });
    auto window = std::make_unique<QWidget>();
    window->resize(400, 300);
    WebPage *page = CreateWebPage(window.get());
    qInstallMessageHandler(previous);
    ASSERT_TRUE(WebPagePluginLoaded()) << "the plugin did not load";
    EXPECT_NE(QOpenGLContext::globalShareContext(), nullptr);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    EXPECT_TRUE(warnings.filter(QStringLiteral("initialized from a plugin")).isEmpty()) << warnings.join(u'\n').toStdString();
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
