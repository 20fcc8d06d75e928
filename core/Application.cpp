#include "core/Application.h"

#include "core/Data.h"
#include "core/DataModule1.h"
#include "core/Form1.h"
#include "core/Form2.h"
#include "core/SessionLog.h"
#include "core/Form7.h"
#include "core/WaitForm.h"
#include "device/ColorSettingsForm.h"
#include "device/CorrectForm.h"
#include "device/Form5.h"
#include "evaluation/Form6.h"
#include "localisation/LocalisationForms.h"
#include "online/OnlineForms.h"
#include "platform/Dialogs.h"
#include "reports/ReportForms.h"
#include "treatment/TreatmentForms.h"
#include "zones/ZoneForms.h"

#include <QApplication>
#include <QSocketNotifier>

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

void onTerminationSignal(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

void installTerminationHandlers()
{
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

// SIGTERM and SIGINT close the main window through its normal closing path.
void routeTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        notifier->setEnabled(false);
        char c;
        [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &c, 1);
        if (Form1)
            Form1->close();
        else
            QCoreApplication::quit();
    });
    installTerminationHandlers();
}

} // namespace



void CreateApplicationForms()
{
    Form1 = new TForm1;
    Form1->FormCreate();
    Form2 = new TForm2(Form1);
    DataModule1 = new TDataModule1(Form1);
    Form1->ConnectClientData();
    FormCTab = new TFormCTab(Form1);
    Form6 = new TForm6(Form1);
    Form7 = new TForm7(Form1);
    Form8 = new TForm8(Form1);
    Form10 = new TForm10(Form1);
    FormDiag_D1 = new TFormDiag_D1(Form1);
    FormDiag_D2 = new TFormDiag_D2(Form1);
    FormMain = new TFormMain(Form1);
    RedactorForm = new TRedactorForm(Form1);
    FormSelect = new TFormSelect(Form1);
    Data = new TData(Form1);
    ColorSettingsForm = new TColorSettingsForm(Form1);
    Form1->ConnectColorSettings();
    UpdateForm = new TUpdateForm(Form1);
    MyPage = new TMyPage(Form1);
    HelpForm = new THelpForm(Form1);
    Form5 = new TForm5(Form1);
    CorrectForm = new TCorrectForm(Form1);
    WaitForm = new TWaitForm(Form1);
    Manual = new TManual(Form1);
    UpdateUn = new TUpdateUn(Form1);
    Form9 = new TForm9(Form1);
    fmAgreement = new TfmAgreement(Form1);
    fmSendMessage = new TfmSendMessage(Form1);
}

void DestroyApplicationForms()
{
    delete Form1; // owns every other window
    Form1 = nullptr;
    Form2 = nullptr;
    DataModule1 = nullptr;
    FormCTab = nullptr;
    Form6 = nullptr;
    Form7 = nullptr;
    Form8 = nullptr;
    Form10 = nullptr;
    FormDiag_D1 = nullptr;
    FormDiag_D2 = nullptr;
    FormMain = nullptr;
    RedactorForm = nullptr;
    FormSelect = nullptr;
    Data = nullptr;
    ColorSettingsForm = nullptr;
    UpdateForm = nullptr;
    MyPage = nullptr;
    HelpForm = nullptr;
    Form5 = nullptr;
    CorrectForm = nullptr;
    WaitForm = nullptr;
    Manual = nullptr;
    UpdateUn = nullptr;
    Form9 = nullptr;
    fmAgreement = nullptr;
    fmSendMessage = nullptr;
}

int RunApplication(int argc, char **argv)
{
    if (::getuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web pages' plugin shares OpenGL contexts with the windows; this must be said
    // before the application object exists (it costs nothing until a page opens).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    try {
        Q7Application app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Q7"));
        QApplication::setApplicationDisplayName(QStringLiteral("Q7"));
        routeTerminationSignals();
        CreateApplicationForms();
        Form1->show();
        return QApplication::exec();
    } catch (const std::exception &e) {
        plat::messageBox(QString::fromLocal8Bit(e.what()), QStringLiteral("Q7"), plat::MsgButtons::Ok,
                         plat::MsgIcon::Error);
    } catch (...) {
        plat::messageBox(QString(), QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error);
    }
    return 0;
}
