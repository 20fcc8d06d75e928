#include "core/Form1.h"

#include "core/DataModule1.h"
#include "core/FileWrites.h"
#include "core/Form2.h"
#include "core/IdleMemory.h"
#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "core/SmallFiles.h"
#include "core/Synchronization.h"
#include "core/UserFolders.h"
#include "core/WaitForm.h"
#include "device/DeviceLibrary.h"
#include "localisation/LanguageLoader.h"
#include "online/OnlineForms.h"
#include "online/OnlineSettings.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/FontConfiguration.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/db/EngineFiles.h"
#include "platform/db/EngineWarmUp.h"
#include "platform/db/PageCache.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <memory>
#include <utility>

TForm1 *Form1 = nullptr;

namespace {

// The single-instance lock of this user; held until the process ends.
std::unique_ptr<QLockFile> &instanceLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

QTimer *makeTimer(QObject *owner, const char *name, int interval)
{
    auto *t = new QTimer(owner);
    t->setObjectName(QLatin1String(name));
    t->setInterval(interval);
    return t;
}

} // namespace

QString DataFolderWriteError(const QString &dataDir)
{
    QFile probe(dataDir + QStringLiteral("/q7.lock.probe"));
    QString reason;
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
        reason = probe.errorString();
    else if (probe.write("probe\n", 6) != 6 || !probe.flush())
        reason = probe.errorString();
    probe.close();
    probe.remove();
    return reason.isEmpty() ? QStringLiteral("the lock file %1/q7.lock cannot be created").arg(dataDir) : reason;
}

void ReleaseInstanceLock()
{
    instanceLock().reset(); // unlocks: the lock file goes
}

// The pages made on first use start without controls (null pointers).
TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent), Ui::MeasuringPage(), Ui::ResultsPage(), Ui::InquirerPage(), Ui::ReminderPage()
{
    Ui::Form1Frame::setupUi(this);
    plat::waitForFontConfiguration(); // the client page's fields measure the first text
    Ui::ClientPage::setupUi(spSkinPanel1);
    ProgramVersion.Major = kProgramVersionMajor;
    ProgramVersion.Minor = kProgramVersionMinor;

    Timer1 = makeTimer(this, "Timer1", 1000);
    USB_FIND = makeTimer(this, "USB_FIND", 5000);
    TestTimer = makeTimer(this, "TestTimer", 100);
    TimerAutoNext = makeTimer(this, "TimerAutoNext", 1000);
    PointDiagnosticTimer = makeTimer(this, "PointDiagnosticTimer", 1000);
    TestTimer2 = makeTimer(this, "TestTimer2", 100);
    TimerZone = makeTimer(this, "TimerZone", 500);
    TimerNeedle = makeTimer(this, "TimerNeedle", 500);
    TASKT = makeTimer(this, "TASKT", 1000);
    Timer2 = makeTimer(this, "Timer2", 200);
    Timer3 = makeTimer(this, "Timer3", 1000);
    Timer5 = makeTimer(this, "Timer5", 900);
    Timer4 = makeTimer(this, "Timer4", 1000);
    TimerReminder = makeTimer(this, "TimerReminder", 1000);

    pageButtons_ = new QButtonGroup(this);
    pageButtons_->setExclusive(true);
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(spSkinSpeedButton1), static_cast<QAbstractButton *>(spSkinSpeedButton9),
                               static_cast<QAbstractButton *>(spSkinSpeedButton3), static_cast<QAbstractButton *>(spSkinSpeedButton4),
                               static_cast<QAbstractButton *>(spSkinSpeedButton5), static_cast<QAbstractButton *>(spSkinSpeedButton7),
                               static_cast<QAbstractButton *>(spSkinSpeedButton8), static_cast<QAbstractButton *>(spSkinSpeedButton2),
                               static_cast<QAbstractButton *>(spSkinSpeedButton6), static_cast<QAbstractButton *>(spSkinSpeedButton19)})
        pageButtons_->addButton(b);

    Finishers.SaveTestTexts = [this] { SaveTestTexts(); };
    Finishers.SaveZoneCodes = [this] { SaveZoneCodes(); };
    Finishers.SaveColorResults = [this] { SaveColorResults(); };
    Finishers.SaveNeedleResults = [this] { SaveNeedleResults(); };
    Finishers.SavePointColors = [this] { SavePointColors(); };
    Finishers.SaveNeedleStates = [this] { SaveNeedleStates(); };
    Finishers.SaveRemind = [this] { SaveRemind(); };
    Finishers.DeleteBufer = [this] { DeleteBufer(); };
    Finishers.FinishDiagnostics = [this] { FinishDiagnostics(); };

    connectFrame();
    connectClientPage();
    connectMeasuringPage();
    connectTreatmentPage();
    connectColorPlanner();
    connectOpenPoint();
    connectReminders();
    connectZoneTesting();
    connectLocalisation();
    connectOnline();
}

TForm1::~TForm1()
{
    EndRowsCheck();
    instanceLock().reset();
}

void TForm1::FormCreate()
{
    // 1. Per-user folders and first-run files.
    plat::UserFolders folders;
    const bool haveDataDir = PrepareUserFolders(folders, &FailedFirstRunCopies);
    DataDir = folders.dataDir;
    MakerDir = folders.makerDir;
    SharedBaseDir = folders.sharedBaseDir;
    if (!haveDataDir) {
        const QString text = QStringLiteral("The data folder %1 cannot be created. The program cannot start.").arg(DataDir);
        qWarning("Q7: %s", qPrintable(text));
        plat::messageBox(text, QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error);
        plat::exitProcess(1);
        return;
    }

    // 2. One copy per user: a second start ends at once, silently. A lock that cannot be
    // made at all (a read-only folder, a full disk) is no other copy: it is said.
    instanceLock() = std::make_unique<QLockFile>(DataDir + QStringLiteral("/q7.lock"));
    instanceLock()->setStaleLockTime(0);
    if (!instanceLock()->tryLock(0)) {
        const bool otherCopy = instanceLock()->error() == QLockFile::LockFailedError;
        instanceLock().reset();
        if (!otherCopy) {
            const QString text =
                QStringLiteral("The data folder %1 cannot be written: %2\n\nQ7 keeps its database, options and logs "
                               "there. Free some disk space or make the folder writable, then start Q7 again.")
                    .arg(DataDir, DataFolderWriteError(DataDir));
            qWarning("Q7: %s", qPrintable(text));
            plat::messageBox(text, QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error);
        }
        plat::exitProcess(otherCopy ? 0 : 1);
        return;
    }

    // The page caches of the working and the shared client database as the warm-up opens them:
    // their pages stay resident while the file is open (platform/db/PageCache.h), and the
    // start-up's check of the client rows reads every page of the client table and of the card
    // records in both, more than the engine's default cache holds. A small one keeps that scan
    // from filling megabytes: the working database's for the whole run, the shared one's while
    // the check runs on into the first minutes. A page not in it is read again from the
    // system's file cache, which holds the file anyway. Not for a start that gives the cards
    // their records (a database of an older version, whose first synchronisation writes a
    // record for every card: cardstore::versionsPrepared answers no): that one keeps the
    // engine's default, as does a shared database the start copies or starts anew.
    for (const QString &file : {DataDir + QStringLiteral("/BASE.fdb"), SharedBaseDir + QStringLiteral("/Commora.fdb")})
        plat::db::setPageCache(file, plat::db::kSmallPageCache,
                               QByteArrayLiteral("SELECT COUNT(*) FROM REPLICA WHERE PREPARED = 1"));

    // The working and the shared client database are attached on a thread of its own while
    // the windows are built (on the embedded road): the start-up's connections take them over.
    {
        const plat::IniFile options(DataDir + QStringLiteral("/Options.ini"));
        if (ReadConnectionPrefix(options).isEmpty())
            plat::db::startEngineWarmUp(
                {DataDir + QStringLiteral("/BASE.fdb"), SharedBaseDir + QStringLiteral("/Commora.fdb")},
                ReadDatabaseUser(options));
    }

    // 3. Session log.
    if (!StartLog(DataDir))
        qWarning("Q7: the session log cannot be created in %s/logs", qPrintable(DataDir));
    for (auto it = FailedFirstRunCopies.cbegin(); it != FailedFirstRunCopies.cend(); ++it)
        WriteLog(QStringLiteral("ERROR the first-run copy of %1 failed: %2").arg(it.key(), it.value()));

    // 4. Letters of the circle diagram.
    static const char *letters[12] = {"A", "I", "E", "F", "J", "B", "D", "L", "H", "G", "K", "C"};
    for (int i = 0; i < 12; ++i) {
        CircleLabelsL[size_t(i)] = QLatin1String(letters[i]);
        CircleLabelsR[size_t(i)] = QLatin1String(letters[i]);
    }

    // 5. English presets of the language texts read before the language is applied.
    static const char *presets[][2] = {
        {"spSkinLabel4", "ID"},
        {"male", "Male"},
        {"female", "Female"},
        {"spSkinLabel21", "WEB"},
        {"spSkinLabel20", "E-Mail"},
        {"msgnotname", "You have not entered a name"},
        {"msgnotsurname", "You have not entered a surname"},
        {"msgnotbirthday", "You have not named date of the birth"},
        {"msgnotsex", "You have not specified the sex"},
        {"point", "Point"},
        {"meridian", "Meridian"},
        {"energy", "Energy"},
        {"shortleft", "L"},
        {"shortright", "R"},
    };
    for (const auto &p : presets)
        Lang().set(QLatin1String(p[0]), QString::fromUtf8(p[1]));

    // 6. Measuring defaults.
    Measuring.DiagMode = 1;
    Measuring.AutoNextWait = 0;
    Measuring.AutoNext = true;
    ZoneAutoNext = true;

    // 7-10. Point definitions, the default device library, the device search, the device list.
    DeviceCreateSteps();

    // 11. The twenty legend marks of the comparison are made with the results page's view.

    // 12-13. Colour grids and swatch frames (drawn when the treatment page is made).
    InitColorGrids();

    // 14. No colour device yet.
    ComDeviceConnected = false;
    spSkinStatusPanel3->setText(DeviceNotConnectedStatus());
    // The device state in the language shown: a text of the last language is exchanged for
    // the same text in this one.
    FollowLanguage(spSkinStatusPanel3, [this, last = std::make_shared<QStringList>()] {
        const QStringList now{DeviceNotConnectedStatus(), ColorDeviceNotConnectedStatus(), DeviceIdStatus(QString())};
        const QString shown = spSkinStatusPanel3->text();
        if (!last->isEmpty()) {
            if (shown == last->at(0) || shown == last->at(1))
                spSkinStatusPanel3->setText(now[last->indexOf(shown)]);
            else if (shown.startsWith(last->at(2)))
                spSkinStatusPanel3->setText(now[2] + shown.mid(last->at(2).size()));
        }
        *last = now;
    });

    // 16-17. Palette.
    PaletteUnreadable = LoadPalette(DataDir + QStringLiteral("/palette.cfg"), MAINCOLOR) == PaletteLoad::Unreadable;
    PaintPaletteImage();

    // 18. Open point (its tab shows it when the treatment page is made).
    InitOpenPointTab();

    Timer1->start();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    created_ = true;
}

void TForm1::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!shown_ && created_) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    startingUp_ = true;
    const auto started = qScopeGuard([this] {
        startingUp_ = false;
        if (std::exchange(closeOnceStarted_, false) && !TerminateRequested)
            QTimer::singleShot(0, this, [this] { close(); });
    });
    // 1-2. The box speaks the practitioner's language from its first paint, while the
    // synchronisation (7) runs: the language's texts are read now, the windows take them at
    // 11-12.
    resize(width(), 600);
    lang::LoadChosenLanguage(DataDir);
    if (WaitForm) {
        lang::ApplyHolderTexts(QStringLiteral("WaitForm"));
        WaitForm->ShowWaiting(this);
    }

    // 3. Skin.
    SkinPath = ReadSkinDat(DataDir + QStringLiteral("/Skin.dat"));
    // A relative path names a skin installed beside the program.
    QString skin = SkinPath.trimmed();
    if (!skin.isEmpty() && QFileInfo(skin).isRelative())
        skin = plat::programDir() + u'/' + skin;
    if (!skin.isEmpty() && QFileInfo(skin).isFile())
        LoadSkin(skin);

    // 4-5. Options: about texts, caption, connection prefix.
    {
        plat::IniFile ini(DataDir + QStringLiteral("/Options.ini"));
        const auto about = [&ini](const char *key) { return ini.readString(QStringLiteral("About"), QLatin1String(key)); };
        TForm2::StoreAboutTexts({about("Name"), about("Phone1"), about("Phone2"), about("Email"), about("WebSite")});
        setWindowTitle(ini.readString(QStringLiteral("About"), QStringLiteral("Program")));
        ConnectionPrefix = ReadConnectionPrefix(ini);
        WriteLog(QStringLiteral("ConnectionPrefix=") + ConnectionPrefix);
        WriteLog(DatabaseRoadText(ConnectionPrefix));
    }

    // 6. Proxy and update settings.
    LoadUpdateSettings(UpdateForm.existing()); // the form, made later, takes them then

    // 7-8. Shared client list, then the working database.
    CheckClientRowsBesideThePull();
    SynchronizeClients();
    QString error;
    const bool opened = OpenWorkingDatabase(&error);
    plat::db::endEngineWarmUp(); // the program's own connection holds the database now
    if (opened && ConnectionPrefix.isEmpty())
        plat::db::removeStaleEngineFiles(); // of runs that were killed: the embedded engine is attached now
    if (!opened) {
        WriteLog(QStringLiteral("ERROR ") + error);
        if (WaitForm)
            WaitForm->close();
        const QString base = DataDir + QStringLiteral("/BASE.fdb");
        const QString text =
            FailedFirstRunCopies.contains(base)
                ? QStringLiteral("The empty working database could not be copied from %1 to %2:\n%3\n\nThe program will close.")
                      .arg(plat::programDir() + QStringLiteral("/Q7/BASE.fdb"), base, FailedFirstRunCopies.value(base))
                : QStringLiteral("The working database %1 cannot be opened:\n%2\n\nThe program will close.").arg(base, error);
        qWarning("Q7: %s", qPrintable(text));
        plat::messageBox(text, QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error);
        TerminateRequested = true;
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        return;
    }

    // 9. The selected device library.
    DeviceShowSteps();

    // 10. Meridian pairs of the 120-point charts.
    FillMeridianPairs();

    // 11-12. Language (shows the client page).
    ApplyLanguage(this);
    // A settings file too large to be read is said in the language in force (the default
    // one then: its choice was not read either).
    SayIfSettingsFileTooLarge(DataDir + QStringLiteral("/Options.ini"), this);

    // 13-14. Point tables (their markers join them with the treatment page). 15: the print
    // options are constant data (reports/PrintOptions.h) and need no building.
    BuildColorPointTable();
    BuildNeedlePointTable();

    // 16-18. Empty the template buffer, fill the template boxes, first client.
    DatabaseShowSteps();

    // 19. Reminders.
    LoadReminders();

    // 20. Nothing here: the language editor, made on first use, selects the current language
    // and loads its grid when it is made.

    // 21.
    if (WaitForm)
        WaitForm->close();
    startedUp_ = true;

    ReleaseStartupMemory(this);
}

void TForm1::closeEvent(QCloseEvent *e)
{
    // Asked while the first showing's steps or a synchronisation run (a wait for the shared
    // client database runs the event loop inside them): the wait ends, and the window closes
    // once that work is over.
    if (!closing_ && (startingUp_ || SynchronisationRunning())) {
        e->ignore();
        EndSharedBaseWait(SharedBaseWaitEnd::ProgramCloses);
        if (startingUp_)
            closeOnceStarted_ = true;
        else
            AfterSynchronisation([this] { close(); });
        return;
    }
    if (!closing_ && !ZonesQueryClose()) {
        e->ignore();
        return;
    }
    if (!closing_) {
        closing_ = true;
        FormClose();
    }
    e->accept();
}

void TForm1::FormClose()
{
    WriteLog(QStringLiteral("Closing form:"));

    // What the page in use holds is finished first, so that closing loses nothing.
    if (PageCode == pcTreatment || PageCode == pcMeasuring) {
        WriteLog(QStringLiteral("LeavePage()"));
        LeaveSteps steps;
        steps.treatment = true;
        steps.measuring = true;
        LeavePage(steps);
    }
    if (PageCode == pcInterview || PageCode == pcTreatmentBusy) {
        WriteLog(QStringLiteral("DeleteBufer()"));
        Finishers.DeleteBufer();
    }
    if (PageCode == pcReminders) {
        WriteLog(QStringLiteral("SaveRemind()"));
        Finishers.SaveRemind();
    }
    WriteLog(QStringLiteral("RefreshReminder()"));
    RefreshReminder();

    DatabaseCloseSteps();

    const QString skinDat = DataDir + QStringLiteral("/Skin.dat");
    WriteLog(QStringLiteral("Saving ") + skinDat);
    QString why;
    if (!WriteSkinDat(skinDat, SkinPath, &why)) // the process ends below: said in the log
        WriteLog(QStringLiteral("ERROR %1 could not be written: %2").arg(skinDat, why));

    DeviceCloseSteps();

    WriteLog(QStringLiteral("hwnd_file=_rtl_creat(STRTOCHAR(CFGPAL),0)"));
    if (PaletteUnreadable) {
        WriteLog(QStringLiteral("palette.cfg could not be read at start: kept as it is"));
    } else {
        WriteLog(QStringLiteral("_rtl_write(hwnd_file,&MAINCOLOR,256*3)"));
        if (!SavePalette(DataDir + QStringLiteral("/palette.cfg"), MAINCOLOR, &why))
            WriteLog(QStringLiteral("ERROR %1/palette.cfg could not be written: %2").arg(DataDir, why));
        WriteLog(QStringLiteral("_rtl_close(hwnd_file)"));
    }

    WriteLog(QStringLiteral("Executing WinCloseQ7.exe"));
    QString closer;
    for (const char *name : {"WinCloseQ7", "WinCloseQ7.exe"}) {
        const QString candidate = plat::programDir() + u'/' + QLatin1String(name);
        if (QFileInfo(candidate).isExecutable()) {
            closer = candidate;
            break;
        }
    }
    if (closer.isEmpty())
        WriteLog(QStringLiteral("WinCloseQ7.exe not found: skipped"));
    else
        plat::startProgram(closer, {QFileInfo(QCoreApplication::applicationFilePath()).fileName()}, QStringLiteral("."));

    WriteLog(QStringLiteral("ExitProcess(0)"));
    ReleaseInstanceLock(); // the end of the process runs no destructor
    plat::exitProcess(0);
}

void TForm1::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    FormResize();
}

void TForm1::FormResize()
{
    // The work panels lie in a layout that follows the window's edges: nothing to adjust.
}
