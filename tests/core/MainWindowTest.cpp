// The main window's frame: creation and first showing, page switching, closing.

#include "core/DataModule1.h"
#include "core/Form2.h"
#include "device/Form3.h"
#include "core/SmallFiles.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "tests/support/AppFixture.h"
#include "tests/support/DbSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QWidget>

using q7test::readFile;
using q7test::writeFile;

namespace {

// Fixture on top of AppFixture: a test builds the forms with createForms and showMainWindow, may
// call recordFinishers so that page switches and closing leave only the names of the finishing
// routines in calls, and checks the panels through visiblePanels and visiblePanel.
class MainWindow : public q7test::AppFixture {
protected:
    // Replaces the finishing routines with recorders.
    void recordFinishers()
    {
        // Factory handed to RecordFinishers: for each routine name it gives a callable that
        // appends that name to calls. For SaveColorResults it also samples whether TimerZone is
        // running at that moment, so a test can check the order of stopping the blink and saving.
        // The name pointer is kept as is; the callers pass string literals, which live for the
        // whole program.
        auto rec = [this](const char *name) {
            return [this, name] {
                calls.append(QLatin1String(name));
                if (QLatin1String(name) == QLatin1String("SaveColorResults"))
                    zoneTimerRunningAtSave = Form1->TimerZone->isActive();
            };
        };
        // calls is never cleared here: it collects across every switch until a test clears it,
        // which is why each case loop starts with calls.clear().
        q7test::RecordFinishers(Form1->Finishers, rec);
    }
    // isVisibleTo(Form1) judges visibility relative to the main window, not the screen, so the
    // count also holds on the offscreen platform. Every page switch in these tests expects exactly
    // 1.
    int visiblePanels() const
    {
        int n = 0;
        for (QWidget *w : Form1->WorkPanels())
            n += w->isVisibleTo(Form1) ? 1 : 0;
        return n;
    }
    // Gives the first visible panel in WorkPanels order, or nullptr when none is visible. With
    // more than one visible it still returns only the first, so tests pair it with visiblePanels()
    // == 1.
    QWidget *visiblePanel() const
    {
        for (QWidget *w : Form1->WorkPanels())
            if (w->isVisibleTo(Form1))
                return w;
        return nullptr;
    }

    // Names of the recorded finishing routines in the order they ran.
    QStringList calls;
    // Starts true, so a run in which SaveColorResults never runs leaves it true and the final
    // EXPECT_FALSE fails: the check proves both that the save ran and that the timer was stopped
    // first.
    bool zoneTimerRunningAtSave = true;
};

} // namespace

TEST_F(MainWindow, StartsOnTheClientPageWithItsTexts)
{
    writeFile(profile.dataDir() + "/Options.ini", "[About]\nPhone1=123\nProgram=Q7 Practice\n");
    // A fixed clock makes the status text predictable: 11 December 2026, 06:12:41 shows as
    // "11.12.2026 06:12:41" (day.month.year) once Timer1Timer has run.
    plat::Clock::set(QDateTime(QDate(2026, 12, 11), QTime(6, 12, 41)));
    createForms();
    Form1->USB_FIND->stop(); // a slow first showing must not let the device search run first
    showMainWindow();
    EXPECT_EQ(Form1->PageCode, pcClients);
    EXPECT_EQ(visiblePanel(), ctl<QWidget>("spSkinPanel1"));
    EXPECT_EQ(visiblePanels(), 1);
    EXPECT_TRUE(ctl<QAbstractButton>("spSkinSpeedButton1")->isChecked());
    EXPECT_FALSE(ctl<QAbstractButton>("spSkinSpeedButton30")->isVisibleTo(Form1));
    EXPECT_EQ(ctl<QLabel>("spSkinStatusPanel3")->text(), "Device ID: device is not connected.");
    EXPECT_EQ(Form1->windowTitle(), "Q7 Practice");
    EXPECT_EQ(ctl<QLabel>("spSkinStatusPanel2")->text(), "Q7 Practice");
    // The phone label is Phone1 followed by the fixed separators "   ,  ", so 123 gives "123   ,
    // "; with an empty About section only the separators remain (see EmptyAboutSection...).
    EXPECT_EQ(Form2->findChild<QLabel *>("spSkinStdLabel14")->text(), "123   ,  ");
    EXPECT_EQ(Form1->ConnectionPrefix, ""); // Options.ini without the key: the embedded road
    EXPECT_EQ(Form1->Measuring.DiagMode, 1);
    EXPECT_TRUE(Form1->Measuring.AutoNext);
    EXPECT_EQ(Form1->CircleLabelsL[3], "F");
    EXPECT_EQ(Form1->CircleLabelsR[11], "C");
    EXPECT_TRUE(logLines().contains("ConnectionPrefix="));
    // value(2) is the third log line; if the log is shorter it yields an empty string, so the
    // check fails instead of reading out of range.
    EXPECT_EQ(logLines().value(2), "Program version: 2.53");

    // The timer slot is called directly, so the clock text is checked without waiting for a real
    // tick.
    Form1->Timer1Timer();
    EXPECT_EQ(ctl<QLabel>("spSkinStatusPanel4")->text(), "11.12.2026 06:12:41");

    // The sixteen tables are open; PASSWORD waits for the questionnaire administration.
    int open = 0;
    // Counts every Table under DataModule1 that is Active; sixteen must be open and PasswordTable
    // must not be among them.
    for (plat::db::Table *t : DataModule1->findChildren<plat::db::Table *>())
        open += t->Active() ? 1 : 0;
    EXPECT_EQ(open, 16);
    EXPECT_FALSE(DataModule1->PasswordTable->Active());
    EXPECT_FALSE(Form1->TerminateRequested);
}

TEST_F(MainWindow, UnusableWorkingDatabaseIsReportedAndEndsTheProgram)
{
    QDir().mkpath(profile.dataDir());
    // A file with non-database contents sits where the working database is expected.
    writeFile(profile.dataDir() + "/BASE.fdb", "this is not a database");
    createForms();
    showMainWindow();
    EXPECT_TRUE(Form1->TerminateRequested);
    const QStringList messages = dialogs.messages();
    // The failure is reported in exactly one message, naming the file's path.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(profile.dataDir() + "/BASE.fdb"));
    EXPECT_TRUE(messages[0].contains("cannot be opened"));
    bool errorLogged = false;
    for (const QString &l : logLines())
        errorLogged = errorLogged || l.startsWith("ERROR ");
    EXPECT_TRUE(errorLogged);
    // The start that fails leaves the damaged file byte for byte as it was.
    EXPECT_EQ(readFile(profile.dataDir() + "/BASE.fdb"), "this is not a database");
}

TEST_F(MainWindow, ASettingsFileTooLargeToBeReadIsSaidAtStartAndEveryRefusedChangeSaysWhy)
{
    // Options.ini damaged by a long line: its settings cannot be read, which the start says
    // (with the file's size) instead of falling back to the defaults without a word.
    const QString options = profile.dataDir() + "/Options.ini";
    // The padding follows ';', so it is a comment line; only the size of more than kMaxFileBytes
    // makes the file unreadable, not its syntax.
    const QByteArray damaged =
        "[About]\nProgram=Q7 Practice\n;" + QByteArray(plat::IniFile::kMaxFileBytes, 'x') + "\n[settings]\n";
    QDir().mkpath(profile.dataDir());
    ASSERT_TRUE(writeFile(options, damaged));
    createForms();
    showMainWindow();
    EXPECT_FALSE(Form1->TerminateRequested);
    // Program= is not read, so the title stays empty instead of taking the file's value.
    EXPECT_EQ(Form1->windowTitle(), "");
    QStringList said = dialogs.messages();
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said[0].contains(options)) << said[0].toStdString();
    // The size is rounded up to whole KB: a file of 1025 bytes gives (1025 + 1023) / 1024 = 2, so
    // "2 KB".
    EXPECT_TRUE(said[0].contains(QString("%1 KB").arg((damaged.size() + 1023) / 1024))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains("not read")) << said[0].toStdString();
    // The path appears in exactly one log line, so the unread file is logged once.
    EXPECT_TRUE(logLines().filter(options).size() == 1) << logLines().join(u'\n').toStdString();

    // A change of a setting is refused with its reason, and the file stays as it was.
    Form1->rbLocalProtocolClick();
    said = dialogs.messages();
    // One message from the start and one from the refused change; no other dialog appears in
    // between.
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[1].contains(options + " could not be written: " + plat::IniFile::refusalReason(plat::IniFile::Refusal::TooLarge) + "."))
        << said[1].toStdString();
    EXPECT_TRUE(plat::IniFile::refusalReason(plat::IniFile::Refusal::TooLarge).contains("1024 KB"));
    // The refused write leaves the damaged file unchanged.
    EXPECT_EQ(readFile(options), damaged);
}

TEST_F(MainWindow, EmptyAboutSectionGivesEmptyCaptionAndBareCommaPhone)
{
    // An empty Options.ini: the About keys are missing, not set to values.
    writeFile(profile.dataDir() + "/Options.ini", "");
    createForms();
    showMainWindow();
    EXPECT_EQ(Form1->windowTitle(), "");
    EXPECT_EQ(Form2->findChild<QLabel *>("spSkinStdLabel13")->text(), "");
    EXPECT_EQ(Form2->findChild<QLabel *>("spSkinStdLabel14")->text(), "   ,  ");
}

TEST_F(MainWindow, LeavingAPageRunsTheFinishingStepsOfTheHandler)
{
    createForms();
    showMainWindow();
    recordFinishers();
    // With every ByTest and ByInquiry flag set, the treatment page's expected list holds all five
    // save routines.
    Form1->ZoneByTest = Form1->ColorPointsByTest = Form1->NeedlesByTest = true;
    Form1->ColorPointsByInquiry = Form1->NeedlesByInquiry = true;
    // The order in which leaving the treatment page must call its save routines.
    const QStringList treatment{"SaveZoneCodes", "SaveColorResults", "SaveNeedleResults", "SavePointColors",
                                "SaveNeedleStates"};
    struct Case {
        const char *handler;
        std::function<void()> run;
        int page;
        QStringList expected;
    };
    // Each case names the handler, the page being left and the routines expected in order. For
    // example, the client button leaving the reminders page stores the reminder rows twice, and
    // leaving the busy treatment page calls nothing.
    const QList<Case> cases{
        {"clients", [] { Form1->spSkinSpeedButton1Click(); }, pcTreatment, treatment},
        {"clients", [] { Form1->spSkinSpeedButton1Click(); }, pcReminders, {"SaveRemind", "SaveRemind"}},
        {"clients", [] { Form1->spSkinSpeedButton1Click(); }, pcInterview, {"DeleteBufer"}},
        {"clients", [] { Form1->spSkinSpeedButton1Click(); }, pcMeasuring, {"FinishDiagnostics"}},
        {"clients", [] { Form1->spSkinSpeedButton1Click(); }, pcTreatmentBusy, {}},
        // Pressed again on the treatment page, the button stores what the page shows first.
        {"treatment", [] { Form1->spSkinSpeedButton4Click(); }, pcTreatment, treatment},
        {"treatment", [] { Form1->spSkinSpeedButton4Click(); }, pcMeasuring, {"FinishDiagnostics"}},
        // On its own page the reminder button keeps the rows typed before it shows them again.
        {"reminders", [] { Form1->spSkinSpeedButton8Click(); }, pcReminders, {"SaveRemind", "FinishDiagnostics"}},
        {"reminders", [] { Form1->spSkinSpeedButton8Click(); }, pcResults, {"FinishDiagnostics"}},
        {"reminders", [] { Form1->spSkinSpeedButton8Click(); }, pcMeasuring, {"FinishDiagnostics"}},
        {"print", [] { Form1->spSkinSpeedButton7Click(); }, pcTreatment, treatment + QStringList{"FinishDiagnostics"}},
        {"print", [] { Form1->spSkinSpeedButton7Click(); }, pcInterview, {"DeleteBufer", "FinishDiagnostics"}},
        {"administration", [] { Form1->Inquireradministration1Click(); }, pcReminders, {"SaveRemind", "FinishDiagnostics"}},
        {"administration", [] { Form1->Inquireradministration1Click(); }, pcTreatmentBusy, {"FinishDiagnostics"}},
    };
    // PageCode is set directly instead of by a real switch, and TimerZone is restarted, so each
    // case starts from the same state whatever the previous case left.
    for (const Case &c : cases) {
        calls.clear();
        Form1->PageCode = c.page;
        Form1->TimerZone->start();
        c.run();
        EXPECT_EQ(calls, c.expected) << c.handler << " leaving page " << c.page;
        EXPECT_EQ(visiblePanels(), 1) << c.handler;
        EXPECT_FALSE(ctl<QAbstractButton>("spSkinSpeedButton30")->isVisibleTo(Form1)) << c.handler;
    }
    // A last switch from the treatment page, so that zoneTimerRunningAtSave is sampled during
    // SaveColorResults.
    Form1->PageCode = pcTreatment;
    Form1->TimerZone->start();
    Form1->spSkinSpeedButton1Click();
    EXPECT_FALSE(zoneTimerRunningAtSave) << "the blink stops before the colour points are saved";
}

TEST_F(MainWindow, EntriesThatNeedAClientRunTheirFinishingSteps)
{
    createForms();
    showMainWindow();
    // These entries need a current client: one row is inserted, the table is refreshed and moved
    // to its first row so that CurrentClientCode gives Q71.
    sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) "
        "VALUES ('Q71', 'Anna', 'Berger', DATE '1971-03-14', CURRENT_DATE)");
    DataModule1->ClientIBTable->Refresh();
    DataModule1->ClientIBTable->First();
    ASSERT_EQ(Form1->CurrentClientCode(), "Q71");
    recordFinishers();
    Form1->ZoneByTest = Form1->ColorPointsByTest = Form1->NeedlesByTest = true;
    Form1->ColorPointsByInquiry = Form1->NeedlesByInquiry = true;
    const QStringList treatment{"SaveZoneCodes", "SaveColorResults", "SaveNeedleResults", "SavePointColors",
                                "SaveNeedleStates"};
    // On the busy treatment page only the point colours and needle states are saved.
    const QStringList busy{"SavePointColors", "SaveNeedleStates"};
    const QString finish = "FinishDiagnostics";
    struct Case {
        const char *handler;
        std::function<void()> run;
        int page;
        QStringList expected;
    };
    const auto measuring = [] { Form1->spSkinSpeedButton9Click(); };
    const auto interview = [] { Form1->spSkinSpeedButton5Click(); };
    const auto zoneToolbar = [] { Form1->spSkinSpeedButton2Click(); };
    const auto zonePage = [] { Form1->GoToNewDiagClick(); };
    // The measuring button restarts the test itself instead of finishing it; showing the
    // measuring or zone-testing panel stores the reminder rows once more (as the client page does).
    const QList<Case> cases{
        {"measuring", measuring, pcTreatment, treatment},
        {"measuring", measuring, pcReminders, {"SaveRemind", "SaveRemind"}},
        {"measuring", measuring, pcInterview, {"DeleteBufer"}},
        {"measuring", measuring, pcMeasuring, {}},
        {"measuring", measuring, pcTreatmentBusy, {}},
        {"interview", interview, pcReminders, {"SaveRemind"}},
        {"interview", interview, pcMeasuring, {finish}},
        {"interview", interview, pcTreatment, treatment},
        {"interview", interview, pcInterview, {}},
        {"interview", interview, pcTreatmentBusy, {}},
        {"zone testing (toolbar)", zoneToolbar, pcTreatment, treatment + QStringList{finish}},
        {"zone testing (toolbar)", zoneToolbar, pcTreatmentBusy, busy + QStringList{finish}},
        {"zone testing (toolbar)", zoneToolbar, pcReminders, {"SaveRemind", finish, "SaveRemind"}},
        {"zone testing (toolbar)", zoneToolbar, pcInterview, {"DeleteBufer", finish}},
        {"zone testing (toolbar)", zoneToolbar, pcMeasuring, {finish}},
        {"zone testing (measuring page)", zonePage, pcTreatment, treatment + QStringList{finish}},
        {"zone testing (measuring page)", zonePage, pcTreatmentBusy, busy + QStringList{finish}},
        {"zone testing (measuring page)", zonePage, pcInterview, {"DeleteBufer", finish}},
        {"zone testing (measuring page)", zonePage, pcResults, {finish}},
    };
    // The page each handler must land on, whatever page it left. A handler missing here would read
    // as 0.
    const QHash<QString, int> pageAfter{{"measuring", pcMeasuring}, {"interview", pcInterview},
                                        {"zone testing (toolbar)", pcZoneTesting},
                                        {"zone testing (measuring page)", pcZoneTesting}};
    for (const Case &c : cases) {
        calls.clear();
        Form1->PageCode = c.page;
        Form1->TimerZone->start();
        // The button is made visible before every case, so the check after it proves that the
        // handler itself hides it.
        ctl<QAbstractButton>("spSkinSpeedButton30")->setVisible(true);
        c.run();
        EXPECT_EQ(calls, c.expected) << c.handler << " leaving page " << c.page;
        EXPECT_EQ(Form1->PageCode, pageAfter.value(c.handler)) << c.handler;
        EXPECT_EQ(visiblePanels(), 1) << c.handler;
        EXPECT_FALSE(ctl<QAbstractButton>("spSkinSpeedButton30")->isVisibleTo(Form1)) << c.handler;
    }
}

TEST_F(MainWindow, EveryPageSwitchShowsExactlyOnePanel)
{
    createForms();
    showMainWindow();
    recordFinishers();
    // Each switch must leave exactly one panel visible, with the given object name and the page
    // code from codes. The old and the new diagnostic panel both map to pcMeasuring.
    const QList<std::pair<std::function<void()>, const char *>> switches{
        {[] { Form1->spSkinSpeedButton8Click(); }, "ReminderPanel"},
        {[] { Form1->spSkinSpeedButton7Click(); }, "PrintPanel"},
        {[] { Form1->Inquireradministration1Click(); }, "InquirerPanel"},
        {[] { Form1->ShowDiagnosticOld(); }, "DiagnosticOld"},
        {[] { Form1->ShowDiagnosticPanel(); }, "DiagnosticPanel"},
        {[] { Form1->ShowResultsPage(); }, "GraphicPanel"},
        {[] { Form1->spSkinSpeedButton1Click(); }, "spSkinPanel1"},
    };
    const QHash<QString, int> codes{{"TreatmentPanel", pcTreatment}, {"ReminderPanel", pcReminders},
                                    {"PrintPanel", pcPrint},         {"InquirerPanel", pcInquirerAdmin},
                                    {"DiagnosticOld", pcMeasuring},  {"DiagnosticPanel", pcMeasuring},
                                    {"GraphicPanel", pcResults},     {"spSkinPanel1", pcClients}};
    // The switches run one after another, so each one leaves the page the previous switch reached.
    for (const auto &[run, panel] : switches) {
        run();
        EXPECT_EQ(visiblePanels(), 1) << panel;
        ASSERT_NE(visiblePanel(), nullptr);
        EXPECT_EQ(visiblePanel()->objectName(), panel);
        EXPECT_EQ(Form1->PageCode, codes.value(panel)) << panel;
    }
}

TEST_F(MainWindow, ResultsWithoutTestsKeepsThePageAndRaisesTheButtons)
{
    createForms();
    showMainWindow();
    // Clicking the results button in a fresh profile with no tests keeps the client page and
    // leaves both buttons unchecked.
    ctl<QAbstractButton>("spSkinSpeedButton3")->click();
    EXPECT_EQ(Form1->PageCode, pcClients);
    EXPECT_EQ(visiblePanel(), ctl<QWidget>("spSkinPanel1"));
    EXPECT_FALSE(ctl<QAbstractButton>("spSkinSpeedButton1")->isChecked());
    EXPECT_FALSE(ctl<QAbstractButton>("spSkinSpeedButton3")->isChecked());
    EXPECT_FALSE(ctl<QAbstractButton>("spSkinSpeedButton30")->isVisibleTo(Form1));
}

TEST_F(MainWindow, ClosingWritesTheStepsAndEndsTheProcess)
{
    createForms();
    showMainWindow();
    recordFinishers();
    // On the reminders page closing must call SaveRemind, which is the only recorded call
    // expected.
    Form1->PageCode = pcReminders;
    // Closing writes this path to Skin.dat.
    Form1->SkinPath = "/skins/a.qss";
    // Without palette.cfg the palette written at closing is the default one, checked by its first
    // bytes.
    QFile::remove(profile.dataDir() + "/palette.cfg");
    Form1->close();
    const QStringList lines = logLines();
    const qsizetype from = lines.indexOf("Closing form:");
    ASSERT_GE(from, 0);
    // From "Closing form:" on, the log must hold exactly these steps in this order: the reminders
    // saved, the transaction committed, the database disconnected, the skin and palette stored,
    // the closing program skipped because it is not found, and the exit with 0.
    EXPECT_EQ(lines.mid(from), (QStringList{"Closing form:", "SaveRemind()", "RefreshReminder()",
                                            "DataModule1->IBTransaction1->Commit()",
                                            "DataModule1->IBDatabase1->Connected=false",
                                            "Saving " + profile.dataDir() + "/Skin.dat",
                                            "hwnd_file=_rtl_creat(STRTOCHAR(CFGPAL),0)",
                                            "_rtl_write(hwnd_file,&MAINCOLOR,256*3)", "_rtl_close(hwnd_file)",
                                            "Executing WinCloseQ7.exe", "WinCloseQ7.exe not found: skipped",
                                            "ExitProcess(0)"}));
    EXPECT_EQ(calls, QStringList{"SaveRemind"});
    EXPECT_EQ(readFile(profile.dataDir() + "/Skin.dat"), "/skins/a.qss");
    const QByteArray pal = readFile(profile.dataDir() + "/palette.cfg");
    // 256 colours of 3 bytes each, 768 bytes, as the logged write says.
    ASSERT_EQ(pal.size(), 768);
    EXPECT_EQ(pal.left(3), QByteArray("\xFF\x00\x00", 3)); // the default palette reaches the file
    // The last shell request must be an exit with code 0.
    ASSERT_FALSE(shellRequests.isEmpty());
    EXPECT_EQ(shellRequests.last().kind, plat::ShellRequest::Exit);
    EXPECT_EQ(shellRequests.last().exitCode, 0);
}

TEST_F(MainWindow, ClosingFinishesTheMeasuringAndTreatmentPages)
{
    createForms();
    showMainWindow();
    recordFinishers();
    Form1->PageCode = pcMeasuring;
    Form1->close();
    EXPECT_EQ(calls, QStringList{"FinishDiagnostics"});
    const QStringList lines = logLines();
    // On the measuring page closing starts with LeavePage() instead of the reminder save;
    // FinishDiagnostics is the only recorded call.
    EXPECT_EQ(lines.mid(lines.indexOf("Closing form:"), 3),
              (QStringList{"Closing form:", "LeavePage()", "RefreshReminder()"}));
}

TEST_F(MainWindow, UnreadablePaletteIsNotOverwrittenAtClosing)
{
    // A folder in place of palette.cfg, so reading it at start fails.
    QDir().mkpath(profile.dataDir() + "/palette.cfg"); // a folder: cannot be read as a file
    createForms();
    showMainWindow();
    EXPECT_TRUE(Form1->PaletteUnreadable);
    Form1->close();
    // Closing must neither replace the folder nor log the palette write.
    EXPECT_TRUE(QFileInfo(profile.dataDir() + "/palette.cfg").isDir());
    EXPECT_FALSE(logLines().contains("_rtl_write(hwnd_file,&MAINCOLOR,256*3)"));
}

TEST_F(MainWindow, SkinsLoadFromSkinDatAndTheMenu)
{
    const QString skin = profile.path() + "/blue.qss";
    writeFile(skin, "QWidget { color: #123456; }");
    QDir().mkpath(profile.dataDir());
    // Trailing spaces and a CRLF after the path: the skin still loads, so the path read from
    // Skin.dat is trimmed.
    writeFile(profile.dataDir() + "/Skin.dat", (skin + "  \r\n").toUtf8());
    createForms();
    showMainWindow();
    EXPECT_EQ(qApp->styleSheet(), "QWidget { color: #123456; }");

    const QString other = profile.path() + "/green.qss";
    writeFile(other, "QWidget { color: green; }");
    // dialogs.setPath sets the path the file dialog gives back for N5Click.
    dialogs.setPath(other);
    Form1->N5Click();
    EXPECT_EQ(plat::askedDialogs().last().filter, "Skin Files|*.qss");
    EXPECT_EQ(Form1->SkinPath, other);
    // Skin.dat is rewritten with the bare path, without the trailing whitespace the first file
    // had.
    EXPECT_EQ(readFile(profile.dataDir() + "/Skin.dat"), other.toUtf8());
    EXPECT_EQ(qApp->styleSheet(), "QWidget { color: green; }");

    // A path to a file that does not exist leaves SkinPath as it was.
    dialogs.setPath(profile.path() + "/missing.qss"); // unreadable: nothing changes
    Form1->N5Click();
    EXPECT_EQ(Form1->SkinPath, other);
}

TEST_F(MainWindow, MissingSkinFileIsSkipped)
{
    QDir().mkpath(profile.dataDir());
    writeFile(profile.dataDir() + "/Skin.dat", "/nonexistent/skin.qss");
    createForms();
    showMainWindow();
    // A missing skin file leaves the style sheet empty, and the start still reaches the client
    // page.
    EXPECT_EQ(qApp->styleSheet(), "");
    EXPECT_EQ(Form1->PageCode, pcClients);
}

TEST_F(MainWindow, GroupBoxesOfTheClientPageStack)
{
    createForms();
    auto *fast = ctl<QGroupBox>("spSkinGroupBox1");
    auto *card = ctl<QGroupBox>("spSkinGroupBox2");
    auto *client = ctl<QGroupBox>("spSkinGroupBox3");
    // The first group box grows to 220. After the resize handler the card box sits 10 below it and
    // the client box 10 below the card: with the first box at y = Y, the card is at Y + 230.
    fast->resize(fast->width(), 220);
    Form1->spSkinGroupBox1Resize();
    EXPECT_EQ(card->y(), fast->y() + 220 + 10);
    EXPECT_EQ(client->y(), card->y() + card->height() + 10);
    // The first box's bottom is recorded, so the second resize can be shown to move only the boxes
    // below the card.
    const int fastBottom = fast->y() + fast->height();
    card->resize(card->width(), 60);
    Form1->spSkinGroupBox2Resize();
    EXPECT_EQ(fast->y() + fast->height(), fastBottom);
    EXPECT_EQ(client->y(), card->y() + 60 + 10);
}

TEST_F(MainWindow, TheSaveConfirmationIsCreatedInItsPlaceAndCountsDown)
{
    createForms();
    showMainWindow();
    // Named in the entry routine's order (made on first use), owned by the main window.
    ASSERT_NE(Form3.get(), nullptr);
    EXPECT_EQ(Form3->objectName(), "Form3");
    EXPECT_EQ(Form3->parentWidget(), Form1);
    EXPECT_FALSE(Form3->isVisible()) << "nothing shows it";

    // Shown, it stops the measuring tick and the auto-next wait and counts five seconds.
    Form1->TestTimer->start();
    Form1->TimerAutoNext->start();
    Form1->SaveAnswer = true;
    Form3->show();
    EXPECT_FALSE(Form1->TestTimer->isActive());
    EXPECT_FALSE(Form1->TimerAutoNext->isActive());
    EXPECT_FALSE(Form1->SaveAnswer);
    EXPECT_EQ(Form3->Label1->text(), "If data not true to press the button to return. If data true data will be kept "
                                     "through 5 sec., or on pressing the button to keep");
    // Four ticks count from 5 down to 1; the dialog is still visible at 1 sec.
    for (int i = 0; i < 4; ++i)
        Form3->Timer1Timer();
    EXPECT_TRUE(Form3->Label1->text().contains(" 1 sec."));
    EXPECT_TRUE(Form3->isVisible());
    Form3->Timer1Timer(); // at 0 it answers yes and closes, and the tick runs again
    EXPECT_TRUE(Form1->SaveAnswer);
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_FALSE(Form3->Timer1->isActive());
    EXPECT_TRUE(Form1->TestTimer->isActive());

    // The return button answers no and the save button answers yes; after the save the measuring
    // tick is running again.
    Form3->show();
    Form3->ReturnButton->click();
    EXPECT_FALSE(Form1->SaveAnswer);
    EXPECT_FALSE(Form3->isVisible());
    Form3->show();
    Form3->SaveButton->click();
    EXPECT_TRUE(Form1->SaveAnswer);
    EXPECT_TRUE(Form1->TestTimer->isActive());
}

namespace {

// The same closing test, run once for each page code given below.
class ClosingOnAPage : public MainWindow, public ::testing::WithParamInterface<int> {};

// Rows in the answer buffer as another connection sees them once the window has closed.
int bufferRowsAfterClosing(const QString &base)
{
    // The count comes from q7test::attachedScalar, reading the database file given as base.
    return q7test::attachedScalar(base, QStringLiteral("SELECT COUNT(*) FROM INQUIRER_BUFER")).toInt();
}

} // namespace

TEST_P(ClosingOnAPage, EmptiesTheAnswerBufferOnlyOnTheInterviewAndBusyTreatmentPages)
{
    const int page = GetParam();
    // Only the interview and busy treatment pages empty the buffer at closing.
    const bool empties = page == pcInterview || page == pcTreatmentBusy;
    createForms();
    showMainWindow();
    // Two buffered answers for client Q71, so that an emptied buffer (0) and an untouched one (2)
    // can be told apart.
    for (int id : {1, 2})
        sql("INSERT INTO INQUIRER_BUFER (ID_INQUIRER, ID_CLIENT) VALUES (?, 'Q71')", {id});
    // Bufer is refreshed so the form's table holds the inserted rows before closing.
    DataModule1->Bufer->Refresh();
    Form1->PageCode = page;
    Form1->close();
    const QStringList lines = logLines();
    const qsizetype from = lines.indexOf("Closing form:");
    ASSERT_GE(from, 0);
    // DeleteBufer() must appear among the first three closing steps exactly on the pages that
    // empty the buffer.
    EXPECT_EQ(lines.mid(from, 3).contains("DeleteBufer()"), empties) << page;
    if (empties) {
        EXPECT_EQ(lines.mid(from, 3), (QStringList{"Closing form:", "DeleteBufer()", "RefreshReminder()"}));
    }
    // Read after closing, the count shows whether the deletion was committed to the file: 0 on the
    // emptying pages, 2 otherwise.
    EXPECT_EQ(bufferRowsAfterClosing(profile.dataDir() + "/BASE.fdb"), empties ? 0 : 2) << page;
}

// Two pages that empty the buffer and the client page as one that keeps it.
INSTANTIATE_TEST_SUITE_P(Pages, ClosingOnAPage, ::testing::Values(int(pcInterview), int(pcTreatmentBusy), int(pcClients)));
