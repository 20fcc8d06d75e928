#include "core/Application.h"

#include "core/Data.h"
#include "core/DataModule1.h"
#include "core/Form1.h"
#include "core/Form2.h"
#include "core/SessionLog.h"
#include "core/StartupProbe.h"
#include "core/Synchronization.h"
#include "core/Form7.h"
#include "core/WaitForm.h"
#include "device/ColorSettingsForm.h"
#include "device/CorrectForm.h"
#include "device/Form3.h"
#include "device/Form5.h"
#include "evaluation/Form6.h"
#include "localisation/LocalisationForms.h"
#include "online/OnlineForms.h"
#include "platform/Accessibility.h"
#include "platform/Dialogs.h"
#include "platform/FontConfiguration.h"
#include "platform/SessionBus.h"
#include "platform/TerminationSignals.h"
#include "platform/db/EngineWarmUp.h"
#include "reports/ReportForms.h"
#include "treatment/TreatmentForms.h"
#include "zones/ZoneForms.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <exception>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Shows an exception that escapes an event handler in the standard exception box; the
// program goes on.
class Q7Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            const QString text = QString::fromLocal8Bit(e.what());
            WriteLog(QStringLiteral("ERROR ") + text);
            plat::messageBox(text, QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error);
        } catch (...) {
            WriteLog(QStringLiteral("ERROR (unknown exception)"));
            plat::messageBox(QString(), QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error);
        }
        return false;
    }
};

int signalPipe[2] = {-1, -1};
pid_t programPid = 0;

void onTerminationSignal(int sig)
{
    if (::getpid() != programPid) {
        // A child made by fork() that has not yet started its own program: it ends as the
        // signal ends a process, and says nothing to the program.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    const int savedErrno = errno;
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
    errno = savedErrno;
}

// The program's handlers of SIGTERM and SIGINT, in place before any thread starts: a signal
// taken from then on waits in the pipe for the application object (watchTerminationSignals).
// Children do not inherit the pipe.
void installTerminationHandlers()
{
    programPid = ::getpid();
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

bool startingUp = true;      // until the main window has been shown
bool closeAfterStart = false; // a signal came during the start-up

// SIGTERM and SIGINT close the main window through its normal closing path. One that comes
// during the start-up closes every message box open and answers every later one at once, ends
// a wait for the shared client database, and the main window closes as soon as it has been
// shown: before that nothing it would save on closing has been read. Later, the main window's
// closing ends such a wait itself.
void watchTerminationSignals()
{
    if (signalPipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        notifier->setEnabled(false);
        char c;
        [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &c, 1);
        if (startingUp) {
            WriteLog(QStringLiteral("SIGTERM or SIGINT during the start-up: the program closes once started"));
            closeAfterStart = true;
            plat::setDialogsDismissed(true);
            // A wait for the shared client database ends at once.
            EndSharedBaseWait(SharedBaseWaitEnd::ProgramCloses);
        } else if (Form1) {
            Form1->close();
        } else {
            QCoreApplication::quit();
        }
    });
}

// The start-up is over: a signal that came during it closes the main window now.
void endStartup()
{
    startingUp = false;
    plat::setBeforeDialogWait({});
    plat::setDialogsDismissed(false);
    if (closeAfterStart && Form1 && !Form1->TerminateRequested)
        QTimer::singleShot(0, Form1, [] { Form1->close(); });
}

} // namespace



// The windows in their order of creation. Form1, DataModule1, Data and, in the colour
// settings' place, the colour light (device/ColorLight.h) are made here: their creation does
// what the start-up relies on (folders, log, device library, colour order). Every other
// window is made on first use (core/FormOnFirstUse.h).
void CreateApplicationForms()
{
    plat::installAccessibleActions();
    Form1 = new TForm1;
    FormOnFirstUseBase::setOwner(Form1);
    Form1->FormCreate();
    Form2.allow();
    DataModule1 = new TDataModule1(Form1);
    Form1->ConnectClientData();
    Form3.allow();
    FormCTab.allow();
    Form6.allow();
    Form7.allow();
    Form8.allow();
    Form10.allow();
    FormDiag_D1.allow();
    FormDiag_D2.allow();
    FormMain.allow();
    RedactorForm.allow();
    FormSelect.allow();
    Data = new TData(Form1);
    StartColorLight();
    ColorSettingsForm.allow();
    Form1->ConnectColorSettings();
    UpdateForm.allow();
    MyPage.allow();
    HelpForm.allow();
    Form5.allow();
    CorrectForm.allow();
    WaitForm.allow();
    Manual.allow();
    UpdateUn.allow();
    Form9.allow();
    fmAgreement.allow();
    fmSendMessage.allow();
}

void DestroyApplicationForms()
{
    WaitForSharedBaseAgain();
    delete Form1; // owns every other window
    Form1 = nullptr;
    DataModule1 = nullptr;
    Data = nullptr;
    FormOnFirstUseBase::forgetAll();
    EndColorLight();
}

int RunApplication(int argc, char **argv, const std::function<void()> &started)
{
    // SIGTERM and SIGINT wait for the program's handlers: every thread started from here on
    // inherits them blocked (platform/TerminationSignals.h). The main thread takes them again
    // once the windows are made, or before a message box of the start-up waits for the user,
    // or, while the database engine starts on the warm-up's thread with handlers of its own,
    // once it has put the program's back.
    plat::TerminationSignalHold signalHold;
    installTerminationHandlers();
    // Nothing the program asks of a session bus starts one where none runs.
    plat::forbidSessionBusAutolaunch();
    if (::getuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The OpenGL context the web pages share with the windows is made with the first page
    // (online/PageHost.cpp), not here: on a real display it costs as much as the rest of the
    // start-up, and most sessions show no page.
    plat::startFontConfigurationLoad();
    try {
        Q7Application app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Q7"));
        QApplication::setApplicationDisplayName(QStringLiteral("Q7"));
        watchTerminationSignals();
        // A box of the start-up waits for the engine's start (its handlers give way to the
        // program's) and lets the signals through: a logout need not wait for a click.
        plat::setBeforeDialogWait([&signalHold] {
            plat::db::waitForEngineWarmUp();
            signalHold.release();
        });
        plat::db::allowEngineWarmUp();
        CreateApplicationForms();
        signalHold.release();
        InstallStartupProbe(Form1);
        Form1->show();
        endStartup();
        if (started)
            QTimer::singleShot(0, qApp, started);
        return QApplication::exec();
    } catch (const std::exception &e) {
        plat::messageBox(QString::fromLocal8Bit(e.what()), QStringLiteral("Q7"), plat::MsgButtons::Ok,
                         plat::MsgIcon::Error);
    } catch (...) {
        plat::messageBox(QString(), QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error);
    }
    return 0;
}
