// The measuring page in the main window, driven through the window's handlers with the
// simulated probe: a whole test stored into TESTS or DOTS for the client it was measured
// for, leaving the page by every route (nothing of the page running behind a box a route
// opens), failed stores, the measuring button's question, the device search and the Device
// combo on the window.

#include "tests/device/WindowFixture.h"

#include "core/DataModule1.h"
#include "core/SessionLog.h"
#include "device/Form5.h"
#include "localisation/LanguageLoader.h"
#include "online/OnlineForms.h"
#include "platform/IniFile.h"
#include "tests/online/RecordingPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QShortcut>
#include <QTableWidget>
#include <QValueAxis>
#include <functional>

using namespace q7test;

namespace {

class MeasuringWindow : public WindowFixture {
protected:
    MeasuringSession &m() { return Form1->Measuring; }
    void fill24(const QString &text)
    {
        for (int p = 1; p <= 24; ++p) {
            const GridCell c = Cell24OfPosition(p);
            m().LStringGridCells[size_t(c.col)][size_t(c.row)] = text;
        }
        m().ShowAllCells();
    }
    QString cell24(int col, int row) { return m().LStringGridCells[size_t(col)][size_t(row)]; }
    bool shown(const char *panel) const { return ctl<QWidget>(panel)->isVisibleTo(Form1); }
    // The lines of the session log from the first line equal to `from` on.
    QStringList logFrom(const QString &from) const
    {
        const QStringList lines = logLines();
        const qsizetype i = lines.lastIndexOf(from);
        return i < 0 ? QStringList{} : lines.mid(i);
    }
};

// The element of Dots whose grid cell and quadrant these are.
int dotOf(int col, int row, bool yin, bool left)
{
    return DotOfCell120(Form1->Measuring.Dots, col, row, yin, left);
}

} // namespace

TEST_F(MeasuringWindow, AWhole24PointTestIsStoredForItsClientAndOpensTheResults)
{
    start();
    Form1->USB_FINDTimer();
    ASSERT_TRUE(DeviceLink().DllDeviceConnected);
    EXPECT_EQ(ctl<QLabel>("spSkinStatusPanel3")->text(), "Device ID: Q7SIM-0001");
    EXPECT_EQ(Form5->Label1->text(), "Device ID: Q7SIM-0001");
    EXPECT_TRUE(Form1->TestTimer->isActive());
    EXPECT_FALSE(Form1->USB_FIND->isActive());

    Form1->spSkinSpeedButton9Click();
    ASSERT_EQ(Form1->PageCode, pcMeasuring);
    EXPECT_TRUE(shown("DiagnosticOld"));

    // The live chart follows the samples of the point being measured.
    probe().pushReading(100, 10);
    drain(probe());
    EXPECT_EQ(Form1->LiveChart1.count(), 10);
    EXPECT_EQ(Form1->LiveChart1.gradientEnd(), 0x0000FFu) << "red above 65";
    probe().pushReading(0, 1);
    drain(probe());

    // Every cell 100, except position 11 (right yin, D) 50 and position 20 (right yang, J) 150.
    for (int p = 1; p <= 24; ++p) {
        if (p == 13) // the current client changes while the test runs: the test stays Q71's
            selectClient(QStringLiteral("Q72"));
        measurePoint(p == 11 ? 50 : p == 20 ? 150 : 100);
    }

    EXPECT_TRUE(rowsOf("TESTS", "Q72").isEmpty());
    const QList<QVariantMap> rows = rowsOf("TESTS", "Q71");
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &row = rows[0];
    const std::pair<const char *, int> expected[] = {
        {"LLU", 86},  {"LPC", 93},  {"LHT", 112}, {"LSI", 100}, {"LTH", 127}, {"LLI", 100},
        {"LSP", 81},  {"LLV", 93},  {"LKI", 92},  {"LBL", 114}, {"LGB", 126}, {"LST", 109},
        {"RLU", 86},  {"RPC", 93},  {"RHT", 112}, {"RSI", 100}, {"RTH", 191}, {"RLI", 100},
        {"RSP", 40},  {"RLV", 93},  {"RKI", 92},  {"RBL", 114}, {"RGB", 126}, {"RST", 109},
    };
    for (auto [column, value] : expected)
        EXPECT_EQ(row.value(column).toInt(), value) << column;
    EXPECT_EQ(row.value("CODE_TEST").toInt(), 1) << "the first key of SP_GEN_TESTS_ID";
    EXPECT_EQ(row.value("TEST_DATE").toDateTime(), QDateTime(QDate(2026, 12, 11), QTime(9, 30, 15)));
    EXPECT_TRUE(row.value("TYPEZONE").isNull());

    // The results page follows, TESTS at its first row, a fresh test waits on the page.
    EXPECT_EQ(Form1->PageCode, pcResults);
    EXPECT_TRUE(shown("GraphicPanel"));
    EXPECT_FALSE(shown("DiagnosticOld"));
    EXPECT_TRUE(ctl<QAbstractButton>("spSkinSpeedButton3")->isChecked());
    // The results page shows the current client's tests: Q72, who has none.
    EXPECT_TRUE(DataModule1->TestsTable->IsEmpty());
    EXPECT_EQ(m().Point24Index, 1);
    EXPECT_EQ(cell24(5, 6), "");
    EXPECT_EQ(probe().calls().count("SETBEEP 10 10 2"), 24);

    EXPECT_EQ(logFrom("Сохраняем диагностику 24 точек").mid(0, 5),
              (QStringList{"Сохраняем диагностику 24 точек", "DataModule1->TestsTable->Insert()",
                           "DataModule1->IBStoredProc2->ExecProc()", "DataModule1->TestsTable->Post()",
                           "DataModule1->TestsTable->Transaction->CommitRetaining()"}));
}

TEST_F(MeasuringWindow, TheBuiltInDemoProbeRunsTheWholeRoadWithoutSettings)
{
    qunsetenv("Q7_PROBE_WINDOW");
    start();
    SimProbe demo(libraryPath(QStringLiteral("device1.so")), /*reset=*/false);
    // The first search tick finds the probe; the practitioner opens the measuring page.
    Form1->USB_FINDTimer();
    ASSERT_TRUE(DeviceLink().DllDeviceConnected);
    Form1->spSkinSpeedButton9Click();
    ASSERT_EQ(Form1->PageCode, pcMeasuring);
    ASSERT_TRUE(ctl<QAbstractButton>("spSkinCheckRadioBox2")->isChecked()) << "Auto Next is on by design";

    // The timers as they fire: the 100 ms tick, and the pending move (10 ms with a wait of 0)
    // before the next tick.
    int ticks = 0;
    for (; ticks < 3000 && Form1->PageCode == pcMeasuring; ++ticks) {
        Form1->TestTimerTimer();
        if (Form1->TimerAutoNext->isActive())
            Form1->TimerAutoNextTimer();
    }
    ASSERT_EQ(rowsOf("TESTS", "Q71").size(), 1);
    EXPECT_EQ(Form1->PageCode, pcResults);
    EXPECT_TRUE(shown("GraphicPanel"));
    // About two minutes of measuring (24 points of 3.5 s touch and 1.5 s lift).
    EXPECT_LE(ticks, 24 * 50 + 50);
    EXPECT_EQ(demo.calls().count("SETBEEP 10 10 2"), 24);
}

TEST_F(MeasuringWindow, TheResultsOpenOnTheTestJustMeasuredAndShowValuesAbove200)
{
    start();
    // An older test of the client, first in table order (keys grow with time).
    sql("SET GENERATOR GEN_TESTS_ID TO 10");
    insertTest(5, QStringLiteral("Q71"), QDateTime(QDate(2026, 9, 3), QTime(10, 0)));

    Form1->USB_FINDTimer();
    Form1->spSkinSpeedButton9Click();
    ASSERT_EQ(Form1->PageCode, pcMeasuring);
    for (int p = 1; p <= 24; ++p) {
        if (p != 14) {
            measurePoint(150);
            continue;
        }
        // Left J (factor 1.28): a reading of 200 is 255 on the live chart, which reaches it.
        EXPECT_EQ(Form1->LiveChart1.valueAxisTop(), 200);
        probe().pushReading(200, 20);
        drain(probe());
        EXPECT_EQ(Form1->LiveChart1.valueAxisTop(), 300);
        probe().pushReading(200, 10);
        probe().pushReading(0, 1);
        drain(probe());
        if (Form1->TimerAutoNext->isActive())
            Form1->TimerAutoNextTimer();
    }
    EXPECT_EQ(Form1->LiveChart1.valueAxisTop(), 200) << "the next point starts at 200 again";

    ASSERT_EQ(rowsOf("TESTS", "Q71").size(), 2);
    ASSERT_EQ(Form1->PageCode, pcResults);
    EXPECT_EQ(DataModule1->TestsTable->FieldByName("CODE_TEST").asInteger(), 11) << "the test just measured";
    EXPECT_EQ(Form1->TestValues[4], 255);
    EXPECT_EQ(Form1->TestValues[0], ApplyRowFactor(150, 1, true));
    EXPECT_EQ(Form1->Results->chart().leftAxis()->max(), 260);

    // From the toolbar the page opens on the client's first test.
    Form1->spSkinSpeedButton1Click();
    Form1->spSkinSpeedButton3Click();
    EXPECT_EQ(DataModule1->TestsTable->FieldByName("CODE_TEST").asInteger(), 5);
    EXPECT_EQ(Form1->Results->chart().leftAxis()->max(), 200);
}

TEST_F(MeasuringWindow, A120PointTestStoresOneDotsRowFactoredOnce)
{
    start();
    Form1->spSkinSpeedButton9Click();
    ctl<QAbstractButton>("spSkinSpeedButton20")->click();
    ASSERT_EQ(m().DiagMode, 2);

    // Yin left, A1: 100 (A 0.86); the quadrant is left and shown again twice.
    measurePoint(100);
    EXPECT_EQ(m().Point120Index, 2);
    ctl<QAbstractButton>("YangDiagButton1")->click();
    m().StringGrid120Click(2, 1); // yang left, J2: 200 stores 255 (J 1.28)
    measurePoint(200);
    ctl<QAbstractButton>("InDiagButton1")->click();
    ctl<QAbstractButton>("YangDiagButton2")->click();
    ctl<QAbstractButton>("InDiagButton1")->click();
    EXPECT_EQ(m().StringGrid120Cells[1][0], "100") << "the grid shows the reading";

    m().StringGrid120Click(5, 5); // point 30
    while (m().Point120Index < 120)
        m().NextButtonClick();
    EXPECT_TRUE(rowsOf("DOTS", "Q71").isEmpty());
    m().NextButtonClick();

    const QList<QVariantMap> rows = rowsOf("DOTS", "Q71");
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &row = rows[0];
    const int a1 = DotsElementColumn(dotOf(1, 0, true, true));
    const int j2 = DotsElementColumn(dotOf(2, 1, false, true));
    EXPECT_EQ(a1, 1);
    int zeros = 0;
    for (int i = 1; i <= 120; ++i) {
        const QString v = row.value(QStringLiteral("DOT%1").arg(i)).toString();
        if (i == a1)
            EXPECT_EQ(v, "86");
        else if (i == j2)
            EXPECT_EQ(v, "255");
        else
            zeros += v == "0";
    }
    EXPECT_EQ(zeros, 118);
    EXPECT_EQ(row.value("CODE_DOT").toInt(), 1);
    EXPECT_EQ(row.value("TEST_DATE").toDateTime(), QDateTime(QDate(2026, 12, 11), QTime(9, 30, 15)));

    EXPECT_EQ(Form1->PageCode, pcResults);
    EXPECT_EQ(Form1->Results->GraphKind(), 6);
    EXPECT_TRUE(ctl<QAbstractButton>("spSkinSpeedButton3")->isChecked());
    EXPECT_EQ(DataModule1->DotsTable->RecNo(), 1);
    EXPECT_EQ(m().DiagMode, 2) << "a fresh 120-point test";
    EXPECT_FALSE(m().Any120Measured());
    const QStringList log = logFrom("Сохраняем диагностику 120 точек");
    EXPECT_EQ(log.mid(0, 5), (QStringList{"Сохраняем диагностику 120 точек", "DataModule1->DotsTable->Insert()",
                                          "DataModule1->IBStoredProc3->ExecProc()", "DataModule1->DotsTable->Post()",
                                          "DataModule1->DotsTable->Transaction->CommitRetaining()"}));
}

namespace {

// The time a box stays open in front of the measuring page passes: the ticks of the
// measuring page's timers that run (a few measuring ticks, then the pending move's ticks
// until it has moved, as measurePoint fires them).
void timePassesBehindTheBox()
{
    for (int i = 0; i < 10 && Form1->TestTimer->isActive(); ++i)
        Form1->TestTimerTimer();
    for (int i = 0; i <= 5 && Form1->TimerAutoNext->isActive(); ++i)
        Form1->TimerAutoNextTimer();
}

// For its lifetime every box is left open a while (timePassesBehindTheBox) before it is
// answered: a window's own event loop (the forum's agreement with `agreement`, 1 agreeing,
// 2 refusing; every other window accepted) as well as the messages, questions (`question`)
// and font dialogs (accepted as they came) of the dialog seam. Records the windows shown.
class BoxesLeftOpen {
public:
    explicit BoxesLeftOpen(DialogAnswers &dialogs, int agreement = 1, plat::MsgResult question = plat::MsgResult::Yes)
        : dialogs_(dialogs)
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, agreement] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            windows.append(d->objectName());
            timePassesBehindTheBox();
            d->done(d == fmAgreement ? agreement : int(QDialog::Accepted));
        });
        timer_.start();
        dialogs_.setResponder([this, question](const plat::DialogRequest &r) {
            timePassesBehindTheBox();
            plat::DialogAnswer a;
            a.result = r.buttons == plat::MsgButtons::Ok || r.buttons == plat::MsgButtons::OkCancel ? plat::MsgResult::Ok
                                                                                                 : question;
            a.accepted = r.kind == plat::DialogRequest::Font;
            a.font = r.font;
            return a;
        });
    }
    ~BoxesLeftOpen() { dialogs_.setResponder({}); }
    BoxesLeftOpen(const BoxesLeftOpen &) = delete;
    BoxesLeftOpen &operator=(const BoxesLeftOpen &) = delete;

    QStringList windows;

private:
    DialogAnswers &dialogs_;
    QTimer timer_;
};

// Ctrl+Alt+F on the main window: the online graph, then the internet panel.
void pressCtrlAltF()
{
    RecordingPages pages; // the online graph's web page records instead of loading
    for (QShortcut *s : Form1->findChildren<QShortcut *>()) {
        if (s->key() == QKeySequence(QStringLiteral("Ctrl+Alt+F")))
            emit s->activated();
    }
}

struct Route {
    const char *name;
    std::function<void()> leave;
    int page; // the page shown afterwards
};

QList<Route> routesAway()
{
    return {
        {"clients", [] { Form1->spSkinSpeedButton1Click(); }, pcClients},
        {"results", [] { Form1->spSkinSpeedButton3Click(); }, pcResults},
        {"treatment", [] { Form1->spSkinSpeedButton4Click(); }, pcTreatment},
        {"interview", [] { Form1->spSkinSpeedButton5Click(); }, pcInterview},
        {"print", [] { Form1->spSkinSpeedButton7Click(); }, pcPrint},
        {"reminders", [] { Form1->spSkinSpeedButton8Click(); }, pcReminders},
        {"zone testing", [] { Form1->spSkinSpeedButton2Click(); }, pcZoneTesting},
        {"zone testing on the page", [] { Form1->GoToNewDiagClick(); }, pcZoneTesting},
        {"questionnaire administration", [] { Form1->Inquireradministration1Click(); }, pcInquirerAdmin},
        {"forum panel", [] { Form1->Internetpanel1Click(); }, pcInternetPanel},
        {"Ctrl+Alt+F", pressCtrlAltF, pcInternetPanel},
        {"change of language", [] { ApplyLanguage(Form1); }, pcClients},
        {"font of the language texts", [] { Form1->Editlanguage1Click(); }, pcClients},
    };
}

} // namespace

TEST_F(MeasuringWindow, LeavingThePageByAnyRouteFinishesTheTestAndStopsAutoNext)
{
    HoldTimers held; // the pending move ticks only where a box of a route lets time pass
    start();
    // Both clients have a test already, so that the results button changes the page.
    for (const char *client : {"Q71", "Q72"})
        sql(QStringLiteral("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE, LLU, LPC, LHT, LSI, LTH, LLI, LSP, "
                           "LLV, LKI, LBL, LGB, LST, RLU, RPC, RHT, RSI, RTH, RLI, RSP, RLV, RKI, RBL, RGB, RST) "
                           "VALUES (GEN_ID(GEN_TESTS_ID, 1), ?, CURRENT_TIMESTAMP, "
                           "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1)"),
            {QLatin1String(client)});
    int stored = 1;
    for (const Route &r : routesAway()) {
        for (bool complete : {true, false}) {
            const QString what = QLatin1String(r.name) + (complete ? "" : " (incomplete test)");
            selectClient("Q71");
            Form1->spSkinSpeedButton9Click();
            ASSERT_EQ(Form1->PageCode, pcMeasuring) << what.toStdString();
            Form1->TestTimer->stop(); // no real tick inside the dialogs of a route
            fill24("100");
            if (!complete)
                m().LStringGridCells[4][3] = QString();
            Form1->TimerAutoNext->start(); // a move pending when the page is left
            // The client list moves on (as a change of language moves it).
            selectClient("Q72");
            {
                BoxesLeftOpen boxes(dialogs);
                r.leave();
            }

            stored += complete ? 1 : 0;
            EXPECT_EQ(rowsOf("TESTS", "Q71").size(), stored) << what.toStdString();
            EXPECT_EQ(rowsOf("TESTS", "Q72").size(), 1) << what.toStdString();
            EXPECT_FALSE(Form1->TimerAutoNext->isActive()) << what.toStdString();
            EXPECT_FALSE(m().HasUnsavedTest()) << what.toStdString();
            EXPECT_EQ(FirstMissing24(m().LStringGridCells), 1) << what.toStdString() << ": the test was let go";
            EXPECT_EQ(Form1->PageCode, r.page) << what.toStdString();
            EXPECT_FALSE(shown("DiagnosticOld")) << what.toStdString();
            if (r.page != pcResults) {
                EXPECT_FALSE(ctl<QAbstractButton>("spSkinSpeedButton3")->isChecked()) << what.toStdString();
            }
        }
    }
}

TEST_F(MeasuringWindow, NothingOfThePageRunsBehindABoxThatARouteOpens)
{
    HoldTimers held; // only the ticks the boxes let pass
    start();
    Form1->USB_FINDTimer();
    ASSERT_TRUE(DeviceLink().DllDeviceConnected);
    struct Case {
        const char *name;
        std::function<void()> route;
        int agreement;     // 1 agrees, 2 refuses
        QStringList boxes; // the windows the route opened, in order
        int page;          // the page shown afterwards
    } cases[] = {
        {"forum panel, agreement accepted", [] { Form1->Internetpanel1Click(); }, 1, {"fmAgreement", "fmSendMessage"},
         pcInternetPanel},
        {"forum panel, agreement refused", [] { Form1->Internetpanel1Click(); }, 2, {"fmAgreement"}, pcMeasuring},
        {"Ctrl+Alt+F, agreement accepted", pressCtrlAltF, 1, {"Form9", "fmAgreement", "fmSendMessage"}, pcInternetPanel},
        {"Ctrl+Alt+F, agreement refused", pressCtrlAltF, 2, {"Form9", "fmAgreement"}, pcMeasuring},
        {"language editor closed unsaved", [] { Form1->Loadlanguages1Click(); }, 1, {"FormMain"}, pcMeasuring},
    };
    const GridCell last = Cell24OfPosition(24);
    int stored = 0;
    for (const Case &c : cases) {
        // The measuring page by its button; the last point of a test measured: the test is
        // complete and its move (store, then the results page) pending.
        ctl<QAbstractButton>("spSkinSpeedButton9")->click();
        ASSERT_EQ(Form1->PageCode, pcMeasuring) << c.name;
        fill24("100");
        m().LStringGridCells[size_t(last.col)][size_t(last.row)] = QString();
        m().LStringGridClick(last.col, last.row);
        probe().pushReading(100, 30);
        probe().pushReading(0, 1);
        drain(probe());
        ASSERT_TRUE(Form1->TimerAutoNext->isActive()) << c.name;
        ASSERT_TRUE(m().HasUnsavedTest()) << c.name;

        probe().clearCalls();
        QStringList shownBoxes;
        {
            BoxesLeftOpen boxes(dialogs, c.agreement);
            c.route();
            shownBoxes = boxes.windows;
        }
        const bool left = c.page != pcMeasuring;
        stored += left ? 1 : 0;
        EXPECT_EQ(shownBoxes, c.boxes) << c.name;
        EXPECT_EQ(probe().calls().count("GETDATA"), 0) << c.name << ": the probe is not read behind a box";
        EXPECT_EQ(Form1->PageCode, c.page) << c.name;
        EXPECT_EQ(rowsOf("TESTS", "Q71").size(), stored) << c.name << ": stored by leaving, never behind a box";
        EXPECT_FALSE(Form1->TimerAutoNext->isActive()) << c.name;
        EXPECT_FALSE(ctl<QAbstractButton>("spSkinSpeedButton3")->isChecked()) << c.name;
        EXPECT_EQ(ctl<QAbstractButton>("spSkinSpeedButton9")->isChecked(), !left) << c.name;
        EXPECT_EQ(shown("DiagnosticOld"), !left) << c.name;
        EXPECT_EQ(shown("ForumPanel"), left) << c.name;
        EXPECT_EQ(m().HasUnsavedTest(), !left) << c.name;
        if (left)
            continue;
        // Refused: the page as it was, but for the move: the point and its value stay, and
        // the page works on (a new touch takes the point again and moves on, storing the test).
        EXPECT_EQ(m().Point24Index, 24) << c.name;
        EXPECT_EQ(cell24(last.col, last.row), "100") << c.name;
        EXPECT_TRUE(Form1->TestTimer->isActive()) << c.name;
        measurePoint(120);
        ++stored;
        EXPECT_EQ(rowsOf("TESTS", "Q71").size(), stored) << c.name;
        EXPECT_EQ(Form1->PageCode, pcResults) << c.name;
        EXPECT_TRUE(ctl<QAbstractButton>("spSkinSpeedButton3")->isChecked()) << c.name;
    }
}

TEST_F(MeasuringWindow, AFailedStoreKeepsTheValuesSaysWhyAndIsNotRepeated)
{
    DialogAnswers answers(plat::MsgResult::Ok);
    start();
    // A key generator behind the keys in use (as after a careless import): the next two
    // keys it gives are taken, and the database refuses those rows.
    for (int code : {900, 901})
        sql(QStringLiteral("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE, LLU, LPC, LHT, LSI, LTH, LLI, LSP, "
                           "LLV, LKI, LBL, LGB, LST, RLU, RPC, RHT, RSI, RTH, RLI, RSP, RLV, RKI, RBL, RGB, RST) "
                           "VALUES (?, 'Q72', CURRENT_TIMESTAMP, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1)"),
            {code});
    sql("SET GENERATOR GEN_TESTS_ID TO 899");

    Form1->spSkinSpeedButton9Click();
    fill24("100");
    m().LStringGridClick(5, 6);
    bool autoNextOnAtMessage = true;
    answers.setResponder([&](const plat::DialogRequest &) {
        autoNextOnAtMessage = Form1->TimerAutoNext->isActive();
        return plat::DialogAnswer{};
    });
    Form1->TimerAutoNext->start(10);
    Form1->TimerAutoNextTimer();
    answers.setResponder({});
    EXPECT_FALSE(autoNextOnAtMessage) << "off before moving on";
    EXPECT_FALSE(Form1->TimerAutoNext->isActive());
    ASSERT_EQ(answers.messages().size(), 1);
    const QString message = answers.messages()[0];
    EXPECT_TRUE(message.startsWith("The test could not be saved:\n")) << message.toStdString();
    EXPECT_TRUE(message.contains("PRIMARY or UNIQUE KEY")) << "the database's reason: " << message.toStdString();
    EXPECT_EQ(DataModule1->TestsTable->state(), plat::db::DataSet::dsBrowse);
    EXPECT_EQ(Form1->PageCode, pcMeasuring);
    EXPECT_EQ(cell24(1, 1), "100");
    EXPECT_EQ(ctl<QTableWidget>("LStringGrid")->item(1, 1)->text(), "100");
    EXPECT_EQ(logLines().filter(QRegularExpression("^ERROR .*PRIMARY or UNIQUE KEY")).size(), 1);

    // Leaving tries once more (one more message) and the values stay.
    Form1->spSkinSpeedButton1Click();
    EXPECT_EQ(answers.messages().size(), 2);
    EXPECT_TRUE(m().HasUnsavedTest());
    EXPECT_EQ(Form1->PageCode, pcClients);
    EXPECT_TRUE(rowsOf("TESTS", "Q71").isEmpty());

    // The measuring button asks about the kept test: Yes stores it for Q71, although Q72 is
    // the current client now, and a new test for Q72 starts.
    selectClient("Q72");
    answers.setResult(plat::MsgResult::Yes);
    Form1->spSkinSpeedButton9Click();
    EXPECT_EQ(answers.messages().size(), 3);
    const QList<QVariantMap> rows = rowsOf("TESTS", "Q71");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("CODE_TEST").toInt(), 902);
    EXPECT_EQ(rowsOf("TESTS", "Q72").size(), 2);
    EXPECT_EQ(Form1->PageCode, pcMeasuring);
    EXPECT_EQ(m().TestClient, "Q72");
    EXPECT_FALSE(m().HasUnsavedTest());
}

TEST_F(MeasuringWindow, TheMeasuringButtonAsksBeforeACompleteTestIsReplaced)
{
    DialogAnswers answers(plat::MsgResult::No);
    start();
    Form1->spSkinSpeedButton9Click();
    fill24("90");
    Form1->spSkinSpeedButton9Click();
    ASSERT_EQ(answers.messages().size(), 1);
    EXPECT_TRUE(answers.messages()[0].contains("not saved")) << answers.messages()[0].toStdString();
    EXPECT_TRUE(rowsOf("TESTS", "Q71").isEmpty()) << "No lets it go";
    EXPECT_EQ(FirstMissing24(m().LStringGridCells), 1);

    fill24("90");
    answers.setResult(plat::MsgResult::Yes);
    Form1->TimerAutoNext->start(); // a move pending while the question is open
    {
        BoxesLeftOpen boxes(answers, 1, plat::MsgResult::Yes);
        Form1->spSkinSpeedButton9Click();
    }
    EXPECT_EQ(rowsOf("TESTS", "Q71").size(), 1);
    EXPECT_EQ(Form1->PageCode, pcMeasuring) << "a new test, not the results page";
    EXPECT_FALSE(ctl<QAbstractButton>("spSkinSpeedButton3")->isChecked());
    EXPECT_FALSE(Form1->TimerAutoNext->isActive());
    EXPECT_FALSE(m().HasUnsavedTest());

    // An incomplete test is replaced without a question; a method button drops a pending move.
    m().LStringGridCells[1][1] = "50";
    Form1->spSkinSpeedButton9Click();
    EXPECT_EQ(answers.messages().size(), 2);
    Form1->TimerAutoNext->start();
    ctl<QAbstractButton>("spSkinSpeedButton20")->click();
    EXPECT_FALSE(Form1->TimerAutoNext->isActive());
}

TEST_F(MeasuringWindow, DeviceSearchAndDeviceComboOnTheWindow)
{
    start();
    // The measuring page is made on first use; its Device combo lists what start-up found.
    EXPECT_FALSE(Form1->PageMade(TForm1::Page::Measuring));
    Form1->EnsurePage(TForm1::Page::Measuring);
    auto *combo = ctl<QComboBox>("spSkinComboBox5");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "device1");
    EXPECT_EQ(combo->itemText(1), "lite-probe");
    EXPECT_TRUE(IsDefaultLibrary());
    const QString options = profile.dataDir() + "/Options.ini";

    // Off the measuring page a change does nothing.
    probe().clearCalls();
    Form1->spSkinComboBox5Change(1);
    EXPECT_TRUE(IsDefaultLibrary());
    EXPECT_TRUE(probe().calls().isEmpty());
    EXPECT_EQ(plat::IniFile(options).readString("Device", "Name"), "");

    // The search finds the probe on the client page: the measuring tick starts.
    Form1->USB_FINDTimer();
    EXPECT_EQ(probe().callsBut(), (QStringList{"OPEN", "GETHID", "DEBLOCK 1"}));
    EXPECT_TRUE(Form1->TestTimer->isActive());
    EXPECT_FALSE(Form1->TestTimer2->isActive());
    EXPECT_EQ(Form1->LiveChart1.gradientStart(), 0xFFFFFFu);

    // On the measuring page: the found probe is released, the new library loaded, the tick
    // stopped and closed on it, the search started again.
    Form1->spSkinSpeedButton9Click();
    probe().clearCalls();
    lite().clearCalls();
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(probe().callsBut(), (QStringList{"DEBLOCK 0", "CLOSE"}));
    EXPECT_EQ(lite().callsBut(), QStringList{"CLOSE"}) << "lite-probe has no DEBLOCK";
    EXPECT_FALSE(IsDefaultLibrary());
    EXPECT_FALSE(DeviceLink().DllDeviceConnected);
    EXPECT_FALSE(Form1->TestTimer->isActive());
    EXPECT_TRUE(Form1->USB_FIND->isActive());
    EXPECT_EQ(ctl<QLabel>("spSkinStatusPanel3")->text(), "Device ID: device is not connected.");
    EXPECT_EQ(Form1->LiveChart1.gradientEnd(), 0xC0C0C0u);
    EXPECT_EQ(plat::IniFile(options).readString("Device", "Name"), "lite-probe");

    // Back to device1: lite-probe answers OPEN and is closed; found again on zone testing,
    // the zone-testing tick runs instead.
    lite().clearCalls();
    Form1->spSkinComboBox5Change(0);
    combo->setCurrentIndex(0);
    EXPECT_EQ(lite().callsBut(), (QStringList{"OPEN", "CLOSE"}));
    EXPECT_TRUE(IsDefaultLibrary());
    Form1->TestTimer->start();
    Form1->PageCode = pcZoneTesting;
    Form1->USB_FINDTimer();
    EXPECT_TRUE(Form1->TestTimer2->isActive());
    EXPECT_FALSE(Form1->TestTimer->isActive());
    EXPECT_EQ(ctl<QLabel>("spSkinStatusPanel3")->text(), "Device ID: Q7SIM-0001");
}
