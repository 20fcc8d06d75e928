// The windows with a web page on a desktop with a window manager, on the web engine itself
// against a loopback server: opened through their menu handlers, the manual and My Page are
// maximised over the work area the window manager leaves (the help and the update page keep
// their size); each window is modal (the main window takes no input while it is on screen),
// and Escape closes it with the keyboard in its web page, on its first showing (when the window
// makes its page and the engine is loaded) as on the next. Then the main window takes input
// again.

#include "online/OnlineForms.h"
#include "online/WebAccess.h"
#include "platform/IniFile.h"
#include "tests/support/AppFixture.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/XDesktop.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <sstream>
#include <string>

namespace {

constexpr QRgb kPageColour = 0xffc83228;

// Turns the event loop (the engine and the window manager work on their own) until done()
// holds, for at most ms; answers done().
bool turnUntil(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return done();
}

// Whether the page draws mostly what the server sent (one colour), sampled on a grid.
bool showsServedPage(QWidget *page)
{
    const QImage shot = page->grab().toImage();
    if (shot.width() < 10 || shot.height() < 10)
        return false;
    int hits = 0;
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            const QRgb p = shot.pixel(shot.width() * (2 * i + 1) / 20, shot.height() * (2 * j + 1) / 20);
            hits += std::abs(qRed(p) - qRed(kPageColour)) <= 3 && std::abs(qGreen(p) - qGreen(kPageColour)) <= 3 &&
                    std::abs(qBlue(p) - qBlue(kPageColour)) <= 3;
        }
    }
    return hits >= 90;
}

// A spot of the main window that counts the mouse presses it receives.
class PressProbe : public QWidget {
public:
    explicit PressProbe(QWidget *parent) : QWidget(parent)
    {
        setGeometry(0, parent->height() / 2, 16, 16);
        show();
        raise();
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// A mouse click on the probe, delivered as the desktop delivers it: to the main window's
// window, which drops it while a modal window blocks it.
void clickThroughWindow(PressProbe &probe)
{
    QWidget *main = probe.window();
    QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, probe.mapTo(main, QPoint(8, 8)));
}

// What one showing of a window looked like, inside its modal run.
struct Showing {
    bool ran = false;
    bool pageDrawn = false;
    Qt::WindowStates state;
    QRect client;     // the window without its frame, as the window manager placed it
    QRect frame;      // with its frame, as far as the desktop has told it
    QRect workArea;   // the screen less what the window manager keeps free
    bool modal = false;        // application-modal, the active modal window
    bool mainBlocked = false;  // a click on the main window did not reach it
    bool focusInPage = false;
    bool closedByEscape = false;

    // The window covers the work area but for its title bar. (The window itself is measured:
    // the size of its frame comes from the window manager later, and for a while may still be
    // that of the frame before the window was maximised.)
    bool fillsWorkArea() const
    {
        return workArea.contains(client) && client.left() == workArea.left() && client.right() == workArea.right() &&
               client.bottom() == workArea.bottom() && client.top() - workArea.top() <= kTitleBarAtMost;
    }
    static constexpr int kTitleBarAtMost = 48;

    std::string describe() const
    {
        std::ostringstream s;
        auto rect = [](const QRect &r) {
            return std::to_string(r.x()) + ',' + std::to_string(r.y()) + ' ' + std::to_string(r.width()) + 'x' +
                   std::to_string(r.height());
        };
        s << "page drawn " << pageDrawn << ", maximised " << state.testFlag(Qt::WindowMaximized) << ", window "
          << rect(client) << ", frame " << rect(frame) << ", work area " << rect(workArea) << ", modal "
          << modal << ", main window blocked " << mainBlocked << ", focus in page " << focusInPage
          << ", closed by Escape " << closedByEscape;
        return s.str();
    }
};

class WebPageWindowsOnDesktopTest : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        Q7_ON_DESKTOP_ONLY();
        AppFixture::SetUp();
        createForms();
        showMainWindow();
        Form1->USB_FIND->stop(); // no device search, and no notice of a device not found
        ASSERT_TRUE(turnUntil([] { return Form1->windowHandle() && Form1->windowHandle()->isExposed(); }, 20000));
        const QString options = profile.dataDir() + QStringLiteral("/Options.ini");
        ASSERT_TRUE(plat::IniFile(options).writeString(QStringLiteral("Online"), QStringLiteral("WebServer"), server.url()));
        LoadOnlineConfig(options);
        const QByteArray page = "<html><body style=\"margin:0;background:" + QColor(kPageColour).name().toLatin1() +
                                "\"><input autofocus></body></html>";
        for (const char *path : {"/manual/Q7", "/partner/client_autorization.html", "/help/help.php", "/update/Q7"})
            server.route(path, {200, page, "text/html"});
    }

    // Opens the window through opener (which shows it modally) and, inside its modal run,
    // waits for its page and for the window manager, looks, then presses Escape in the page.
    Showing show(const std::function<void()> &opener, const std::function<QDialog *()> &window, bool maximised,
                 PressProbe &probe)
    {
        Showing seen;
        QTimer inside;
        inside.setSingleShot(true);
        inside.setInterval(0);
        QObject::connect(&inside, &QTimer::timeout, [&] {
            QDialog *dialog = window();
            if (!dialog || !dialog->isVisible()) {
                inside.start();
                return;
            }
            seen.ran = true;
            const QRect workArea = dialog->screen()->availableGeometry();
            QWidget *page = dialog->findChild<QWidget *>(QStringLiteral("WebBrowser1"));
            // Loaded and drawn, then placed by the window manager.
            turnUntil([&] { return page && page->isVisible() && showsServedPage(page) && dialog->isActiveWindow(); }, 60000);
            turnUntil([&] {
                seen.client = dialog->geometry();
                seen.workArea = workArea;
                return !maximised || seen.fillsWorkArea();
            }, 10000);
            seen.pageDrawn = page && showsServedPage(page);
            seen.state = dialog->windowState();
            seen.client = dialog->geometry();
            seen.frame = dialog->frameGeometry();
            seen.modal = dialog->windowModality() == Qt::ApplicationModal && QApplication::activeModalWidget() == dialog;
            const int before = probe.presses;
            clickThroughWindow(probe);
            seen.mainBlocked = probe.presses == before;
            if (page) {
                page->setFocus(Qt::MouseFocusReason);
                turnUntil([&] { return QApplication::focusWidget() && page->isAncestorOf(QApplication::focusWidget()); }, 5000);
                seen.focusInPage = QApplication::focusWidget() &&
                                   (QApplication::focusWidget() == page || page->isAncestorOf(QApplication::focusWidget()));
            }
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
            seen.closedByEscape = turnUntil([&] { return !dialog->isVisible(); }, 5000);
            if (!seen.closedByEscape)
                dialog->done(0); // ends the run all the same
        });
        inside.start();
        opener();
        return seen;
    }

    void checkWindow(const std::function<void()> &opener, const std::function<QDialog *()> &window, bool maximised)
    {
        PressProbe probe(Form1);
        for (const char *showing : {"first showing", "second showing"}) {
            SCOPED_TRACE(showing);
            const Showing seen = show(opener, window, maximised, probe);
            ASSERT_TRUE(seen.ran) << "no window was shown";
            EXPECT_TRUE(seen.pageDrawn) << seen.describe();
            EXPECT_EQ(seen.state.testFlag(Qt::WindowMaximized), maximised) << seen.describe();
            EXPECT_EQ(seen.fillsWorkArea(), maximised) << seen.describe();
            EXPECT_TRUE(seen.modal) << seen.describe();
            EXPECT_TRUE(seen.mainBlocked) << seen.describe();
            EXPECT_TRUE(seen.focusInPage) << seen.describe();
            EXPECT_TRUE(seen.closedByEscape) << seen.describe();
            // Closed, the window is off the screen and the main window takes clicks again.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            const int before = probe.presses;
            clickThroughWindow(probe);
            EXPECT_EQ(probe.presses, before + 1) << "the main window takes no input after the window closed";
        }
    }

    q7test::LoopbackHttp server;
};

} // namespace

// Each window in a run of its own on a desktop of its own: its first showing is the web
// engine's first. ctest runs the four side by side (tests/online/CMakeLists.txt).
class WebPageWindowsOnADesktop : public ::testing::TestWithParam<const char *> {};

TEST_P(WebPageWindowsOnADesktop, ManualAndMyPageOpenMaximisedEveryWindowModalAndClosedByEscape)
{
    q7test::XDesktop desktop;
    ASSERT_TRUE(desktop.running()) << desktop.error().toStdString();
    desktop.runTests(QStringLiteral("WebPageWindowsOnDesktopTest.") + QLatin1String(GetParam()), 120000);
}

INSTANTIATE_TEST_SUITE_P(Window, WebPageWindowsOnADesktop, ::testing::Values("Manual", "MyPage", "Help", "UpdatePage"),
                         [](const ::testing::TestParamInfo<const char *> &window) { return std::string(window.param); });

TEST_F(WebPageWindowsOnDesktopTest, Manual)
{
    checkWindow([] { Form1->Manual1Click(); }, [] { return Manual.existing(); }, true);
}

TEST_F(WebPageWindowsOnDesktopTest, MyPage)
{
    checkWindow([] { Form1->MyPage2Click(); }, [] { return MyPage.existing(); }, true);
}

TEST_F(WebPageWindowsOnDesktopTest, Help)
{
    checkWindow([] { Form1->N7Click(); }, [] { return HelpForm.existing(); }, false);
}

TEST_F(WebPageWindowsOnDesktopTest, UpdatePage)
{
    checkWindow([] { Form1->U1Click(); }, [] { return UpdateUn.existing(); }, false);
}
