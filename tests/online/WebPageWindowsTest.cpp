// Every window and page that shows a web page, opened through its handler on the web engine
// itself against a loopback server: its page is on screen and draws what the server sent
// (pixels of the page, each window's page in a colour of its own).

#include "online/OnlineForms.h"
#include "online/PageHost.h"
#include "online/WebAccess.h"
#include "platform/IniFile.h"
#include "tests/support/AppFixture.h"
#include "tests/support/LoopbackHttp.h"

#include <QDeadlineTimer>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <functional>

namespace {

// A page of one colour (the engine draws the body's background over the whole view).
q7test::Answer colouredPage(const QColor &colour)
{
    return {200, "<html><body style=\"margin:0;background:" + colour.name().toLatin1() + "\"></body></html>",
            "text/html"};
}

bool near(QRgb a, const QColor &b)
{
    return std::abs(qRed(a) - b.red()) <= 3 && std::abs(qGreen(a) - b.green()) <= 3 &&
           std::abs(qBlue(a) - b.blue()) <= 3;
}

// How much of the grabbed page shows the colour (0 to 1), sampled on a grid of 10 x 10.
double shareInColour(QWidget *page, const QColor &colour)
{
    const QImage shot = page->grab().toImage();
    if (shot.width() < 10 || shot.height() < 10)
        return 0;
    int hits = 0;
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j)
            hits += near(shot.pixel(shot.width() * (2 * i + 1) / 20, shot.height() * (2 * j + 1) / 20), colour);
    }
    return hits / 100.0;
}

struct Seen {
    bool found = false;  // the page widget exists
    bool visible = false;
    double share = 0;    // of the page in the served colour
};

// Turns the event loop (the engine loads and draws on its own) until the page named pageName
// in window() draws mostly in colour, for at most a minute.
Seen waitForPage(const std::function<QWidget *()> &window, const QString &pageName, const QColor &colour)
{
    Seen seen;
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        QWidget *w = window();
        QWidget *page = w ? w->findChild<QWidget *>(pageName) : nullptr;
        if (page) {
            seen.found = true;
            seen.visible = page->isVisible();
            seen.share = shareInColour(page, colour);
            if (seen.visible && seen.share > 0.9)
                break;
        }
        QEventLoop wait;
        QTimer::singleShot(50, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return seen;
}

// Runs opener, which shows a window modally, waits for its page inside that modal run, then
// closes the window.
Seen openModally(const std::function<void()> &opener, const QString &pageName, const QColor &colour)
{
    Seen seen;
    bool waited = false;
    QTimer inside;
    inside.setSingleShot(true);
    inside.setInterval(0);
    QObject::connect(&inside, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            inside.start();
            return;
        }
        waited = true;
        seen = waitForPage([dialog] { return dialog; }, pageName, colour);
        dialog->done(0);
    });
    inside.start();
    opener();
    EXPECT_TRUE(waited) << "no window ran";
    return seen;
}

class WebPageWindowsTest : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        createForms();
        showMainWindow();
        const QString options = profile.dataDir() + QStringLiteral("/Options.ini");
        ASSERT_TRUE(plat::IniFile(options).writeString(QStringLiteral("Online"), QStringLiteral("WebServer"),
                                                       server.url()));
        LoadOnlineConfig(options);
    }
    q7test::LoopbackHttp server;
};

} // namespace

TEST_F(WebPageWindowsTest, EveryWebPageIsShownAndDrawsTheServedPage)
{
    addClientWithTest(); // the online graph sends the current client's test
    const struct {
        const char *what;
        QByteArray path;
        QColor colour;
        std::function<Seen(const QString &, const QColor &)> open;
        const char *pageName;
    } windows[] = {
        {"help", "/help/help.php", QColor(0x1e, 0x90, 0x3c),
         [](const QString &name, const QColor &c) { return openModally([] { Form1->N7Click(); }, name, c); },
         "WebBrowser1"},
        {"manual", "/manual/Q7", QColor(0xc8, 0x32, 0x28),
         [](const QString &name, const QColor &c) { return openModally([] { Form1->Manual1Click(); }, name, c); },
         "WebBrowser1"},
        {"update page", "/update/Q7", QColor(0x28, 0x46, 0xb4),
         [](const QString &name, const QColor &c) { return openModally([] { Form1->U1Click(); }, name, c); },
         "WebBrowser1"},
        {"my page", "/partner/client_autorization.html", QColor(0xe6, 0xaa, 0x14),
         [](const QString &name, const QColor &c) { return openModally([] { Form1->MyPage2Click(); }, name, c); },
         "WebBrowser1"},
        {"online graph", "/online/test.php", QColor(0x8c, 0x28, 0xa0),
         [](const QString &name, const QColor &c) {
             return openModally([] { Form1->Onlinegraphs1Click(); }, name, c);
         },
         "WebBrowser1"},
        {"forum login", "/forum/login.php", QColor(0x14, 0xa0, 0xa0),
         [](const QString &name, const QColor &c) {
             {
                 // The agreement accepted, the message dialog closed.
                 QTimer answer;
                 answer.setInterval(0);
                 QObject::connect(&answer, &QTimer::timeout, [] {
                     if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                         d->done(1);
                 });
                 answer.start();
                 Form1->Internetpanel1Click();
             }
             Form1->Button1Click();
             return waitForPage([] { return static_cast<QWidget *>(Form1); }, name, c);
         },
         "browser"},
    };
    for (const auto &w : windows)
        server.route(w.path, colouredPage(w.colour));
    for (const auto &w : windows) {
        SCOPED_TRACE(w.what);
        const Seen seen = w.open(QLatin1String(w.pageName), w.colour);
        EXPECT_TRUE(seen.found) << "no page was made";
        EXPECT_TRUE(seen.visible) << "the page is not on screen";
        EXPECT_GT(seen.share, 0.9) << "the page does not show what the server sent";
    }
    ASSERT_TRUE(WebPagePluginLoaded());
    const QList<QByteArray> asked = server.paths();
    for (const auto &w : windows)
        EXPECT_TRUE(asked.contains(w.path)) << w.what;
}
