// The results page in the main window, on tests stored in a fresh working database: what
// the handlers read from TESTS and DOTS and what they draw, the scroll events, the anatomy
// viewer and the symptoms table buttons, and deleting tests.

#include "core/DataModule1.h"
#include "evaluation/Form6.h"
#include "platform/Folders.h"
#include "platform/WinColor.h"
#include "tests/evaluation/EvalFixtures.h"
#include "tests/support/AppFixture.h"
#include "tests/support/DbSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLibrary>
#include <QLineSeries>
#include <QListWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QValueAxis>

using namespace eval;
using evaltest::allValues;

namespace {

// The three tests of client Q71 (keys 1, 2, 3 in this order).
// 1: all 100 but LLU 120, LPC 80, LHT 95, RLU 110, RPC 90, RHT 101, RSI 99: mean 99, corridor 10.
TestValueArray test1()
{
    TestValueArray v = allValues(100);
    v[0] = 120;
    v[1] = 80;
    v[2] = 95;
    v[12] = 110;
    v[13] = 90;
    v[14] = 101;
    v[15] = 99;
    return v;
}
// 2: 60, 65 ... 175: mean 117, corridor 12.
TestValueArray test2()
{
    TestValueArray v;
    for (int i = 0; i < 24; ++i)
        v[size_t(i)] = 60 + 5 * i;
    return v;
}
// 3: all 100 but left A 120 (high) and right I 80 (low): mean 100, corridor 11.
TestValueArray test3()
{
    TestValueArray v = allValues(100);
    v[0] = 120;
    v[13] = 80;
    return v;
}

QList<int> valuesOf(const QList<BarPoint> &points)
{
    QList<int> out;
    for (const BarPoint &p : points)
        out.append(p.value);
    return out;
}

QList<int> listOf(const TestValueArray &v)
{
    return QList<int>(v.begin(), v.end());
}

QList<int> ysOf(const QLineSeries *s)
{
    QList<int> out;
    for (const QPointF &p : s->points())
        out.append(int(p.y()));
    return out;
}

// The simulated viewer beside the program, which records the calls it receives.
struct SimViewer {
    QLibrary lib{q7test::programDir() + QStringLiteral("/anatomy.so")};
    using Control = int (*)(const char *, char *, int);
    Control control = nullptr;
    SimViewer()
    {
        control = reinterpret_cast<Control>(lib.resolve("AnatomyControl"));
        if (control)
            control("reset", nullptr, 0);
    }
    ~SimViewer()
    {
        if (control)
            control("reset", nullptr, 0);
    }
    QStringList calls() const
    {
        QByteArray buf(1 << 16, '\0');
        const int n = control("calls", buf.data(), int(buf.size()));
        const QString text = QString::fromUtf8(buf.constData(), std::min(n, int(buf.size()) - 1));
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
};

class ResultsPage : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        createForms();
        showMainWindow();
        ASSERT_TRUE(DataModule1->IBDatabase1->Connected());
    }

    static void addClient(const QString &code, const QString &sex = QStringLiteral("2"))
    {
        sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, FOTO, DATECREATE) "
            "VALUES (?, 'N', 'S', DATE '1970-01-01', ?, '0', CURRENT_DATE)", {code, sex});
    }
    static void addTest(int key, const QString &client, const TestValueArray &values, int day = 1)
    {
        insertTest(key, client, QDateTime(QDate(2026, 3, day), QTime(10, 15)), values);
    }
    // A 120-point test whose DOTn holds value(n).
    static void addDots(int key, const QString &client, const std::function<int(int)> &value, int day = 1)
    {
        QString cols, marks;
        QVariantList params{key, client, QDateTime(QDate(2026, 4, day), QTime(9, 40))};
        for (int n = 1; n <= 120; ++n) {
            cols += QStringLiteral(", DOT%1").arg(n);
            marks += QStringLiteral(", ?");
            params.append(QString::number(value(n)));
        }
        sql("INSERT INTO DOTS (CODE_DOT, CODE_CLIENT, TEST_DATE" + cols + ") VALUES (?, ?, ?" + marks + ")", params);
    }
    static void refresh()
    {
        for (plat::db::Table *t : {DataModule1->ClientIBTable, DataModule1->TestsTable, DataModule1->DotsTable})
            t->Refresh();
    }
    static void chooseClient(const QString &code)
    {
        ASSERT_TRUE(DataModule1->ClientIBTable->Locate(QStringLiteral("CODE_CLIENT"), {code}));
    }

    // Client Q71 with its three tests and a 120-point test (DOTn = n); Q710 with tests and a
    // 120-point test of its own; Q72 without tests.
    void seed()
    {
        addClient("Q71");
        addClient("Q710");
        addClient("Q72");
        addTest(1, "Q71", test1(), 3);
        addTest(2, "Q71", test2(), 10);
        addTest(3, "Q71", test3(), 17);
        addTest(4, "Q710", allValues(200), 4);
        addDots(1, "Q71", [](int n) { return n; });
        addDots(2, "Q710", [](int) { return 199; });
        refresh();
        chooseClient("Q71");
    }

    // The results page for the current client, as its toolbar button shows it.
    void showResults()
    {
        Form1->spSkinSpeedButton3Click();
        ASSERT_EQ(Form1->PageCode, pcResults);
    }

    // Moves the current test as a click in the list of tests does.
    void chooseRow(const char *grid, int row)
    {
        auto *view = ctl<QTableView>(grid);
        view->setCurrentIndex(view->model()->index(row, 0));
    }

    ResultsChart &chart() { return Form1->Results->chart(); }
    QList<int> bars() { return valuesOf(chart().Series3().points()); }
    int testRows() { return ctl<QTableView>("DBGrid2")->model()->rowCount(); }

    // Tests of a client as another connection sees them (what was committed).
    int committedTests(const QString &client)
    {
        return q7test::attachedScalar(profile.dataDir() + QStringLiteral("/BASE.fdb"),
                                      QStringLiteral("SELECT COUNT(*) FROM TESTS WHERE CODE_CLIENT = ?"), {client})
            .toInt();
    }
};

} // namespace

TEST_F(ResultsPage, BarsBySideAndByMeridianOfTheClientsCurrentTest)
{
    seed();
    showResults();
    EXPECT_TRUE(ctl<QWidget>("GraphicPanel")->isVisibleTo(Form1));
    EXPECT_TRUE(ctl<QAbstractButton>("spSkinSpeedButton30")->isVisibleTo(Form1));
    EXPECT_EQ(Form1->GraphKind(), 1);
    // Exactly the client's tests: Q710's are not listed.
    EXPECT_EQ(testRows(), 3);
    EXPECT_EQ(ctl<QTableView>("DBGrid3")->model()->rowCount(), 1);
    EXPECT_EQ(ctl<QTableView>("DBGrid2")->model()->headerData(0, Qt::Horizontal).toString(), "Test date time");

    // The first test: its statistics, 24 bars by side from the mean, the three lines.
    EXPECT_EQ(Form1->TestValues, test1());
    EXPECT_EQ(Form1->TestMean, 99);
    EXPECT_EQ(Form1->TestCorridor, 10);
    EXPECT_EQ(chart().Series3().points(), BarsBySidePoints(ComputeTestStats(test1())));
    EXPECT_EQ(chart().Series3().points()[0].color, kColorRed);
    EXPECT_EQ(chart().Series3().points()[1].color, kColorBlue);
    EXPECT_EQ(chart().Series3().points()[2].color, kColorGreen);
    EXPECT_EQ(chart().Series3().origin(), 99);
    EXPECT_EQ(ysOf(chart().Series4()), QList<int>(25, 99));
    EXPECT_EQ(ysOf(chart().Series5()), QList<int>(25, 109));
    EXPECT_EQ(ysOf(chart().Series6()), QList<int>(25, 89));
    EXPECT_TRUE(ctl<QLabel>("Label12")->isVisibleTo(Form1));

    Form1->Graphic2Click();
    EXPECT_EQ(Form1->GraphKind(), 2);
    EXPECT_EQ(chart().Series3().points(), BarsByMeridianPoints(ComputeTestStats(test1())));
    EXPECT_EQ(bars().mid(0, 4), (QList<int>{120, 110, 80, 90}));
    EXPECT_EQ(chart().Series3().points()[1].label, "A");
    EXPECT_FALSE(ctl<QLabel>("Label12")->isVisibleTo(Form1));
}

TEST_F(ResultsPage, MovingInTheTestListRedrawsTheChosenChart)
{
    seed();
    showResults();
    chooseRow("DBGrid2", 1);
    EXPECT_EQ(DataModule1->TestsTable->FieldByName("CODE_TEST").asInteger(), 2);
    EXPECT_EQ(bars(), listOf(test2()));
    EXPECT_EQ(Form1->TestMean, 117);
    EXPECT_EQ(ysOf(chart().Series5()), QList<int>(25, 129));

    Form1->Graphic4Click();
    EXPECT_EQ(chart().Series3().points(), PairPoints(test2()));
    chooseRow("DBGrid2", 2);
    EXPECT_EQ(chart().Series3().points(), PairPoints(test3()));
    EXPECT_TRUE(chart().is3D());

    Form1->Graphic5Click();
    auto *box = ctl<CircleDiagramBox>("PaintBox1");
    ASSERT_TRUE(box->diagram().has_value());
    EXPECT_TRUE(box->isVisibleTo(Form1));
    EXPECT_EQ(box->diagram()->stats.values, test3());
    chooseRow("DBGrid2", 0);
    EXPECT_EQ(box->diagram()->stats.values, test1());
    EXPECT_EQ(box->diagram()->labelsL.front(), "A");

    // The last row of the table moved to in code (Last) is still a current test.
    Form1->Graphic1Click();
    DataModule1->TestsTable->Last();
    EXPECT_EQ(bars(), listOf(test3()));

    // On another page the moves draw nothing.
    Form1->spSkinSpeedButton1Click();
    DataModule1->TestsTable->First();
    EXPECT_EQ(Form1->TestMean, 100);
    EXPECT_EQ(bars(), listOf(test3()));
}

TEST_F(ResultsPage, ComparisonOfTickedTestsKeepsTheCurrentTest)
{
    seed();
    showResults();
    chooseRow("DBGrid2", 1);
    Form1->Graphic3Click();
    auto *list = ctl<QListWidget>("CheckListBox1");
    ASSERT_EQ(list->count(), 3);
    EXPECT_TRUE(list->isVisibleTo(Form1));
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(list->item(j)->data(Qt::UserRole).toInt(), j + 1) << j;
        EXPECT_EQ(list->item(j)->checkState(), Qt::Unchecked) << j;
    }
    EXPECT_EQ(list->item(0)->text(), TestDateText(QDateTime(QDate(2026, 3, 3), QTime(10, 15))));
    EXPECT_FALSE(chart().testLine(1)->isVisible());

    // Ticks of the first and the third test: lines 1 and 2 in their colours, marks beside them.
    list->item(0)->setCheckState(Qt::Checked);
    list->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(ysOf(chart().testLine(1)), listOf(test1()));
    EXPECT_EQ(chart().testLine(1)->pen().color(), QColor(255, 128, 128));
    EXPECT_EQ(ysOf(chart().meanLine(1)), QList<int>(24, 99));
    EXPECT_EQ(ysOf(chart().testLine(2)), listOf(test3()));
    EXPECT_EQ(chart().testLine(2)->pen().color(), QColor(255, 255, 128));
    EXPECT_FALSE(chart().testLine(3)->isVisible());
    EXPECT_FALSE(chart().Series3().isActive());
    EXPECT_TRUE(Form1->Results->legendMark(0)->isVisible());
    EXPECT_FALSE(Form1->Results->legendMark(1)->isVisible());
    EXPECT_EQ(Form1->Results->legendMark(2)->color(), ComparisonColor(2));
    // The current test is still the second one; the statistics are the last drawn test's.
    EXPECT_EQ(DataModule1->TestsTable->FieldByName("CODE_TEST").asInteger(), 2);
    EXPECT_EQ(ctl<QTableView>("DBGrid2")->currentIndex().row(), 1);
    EXPECT_EQ(Form1->TestMean, 100);

    // Moving in the tests does not redraw the comparison.
    DataModule1->TestsTable->First();
    EXPECT_TRUE(chart().testLine(2)->isVisible());

    // Choosing the comparison again starts from nothing.
    Form1->Graphic1Click();
    EXPECT_FALSE(list->isVisibleTo(Form1));
    Form1->Graphic3Click();
    for (int k = 1; k <= 20; ++k)
        EXPECT_FALSE(chart().testLine(k)->isVisible()) << k;
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(list->item(j)->checkState(), Qt::Unchecked) << j;
        EXPECT_FALSE(Form1->Results->legendMark(j)->isVisible()) << j;
    }
}

TEST_F(ResultsPage, ComparisonOfMoreThanTwentyTests)
{
    addClient("Q73");
    for (int i = 0; i < 22; ++i) {
        TestValueArray v = allValues(90);
        v[0] = 50 + i;
        addTest(10 + i, "Q73", v, 1 + i);
    }
    refresh();
    chooseClient("Q73");
    showResults();
    Form1->Graphic3Click();
    auto *list = ctl<QListWidget>("CheckListBox1");
    ASSERT_EQ(list->count(), 22);
    for (int j = 0; j < 22; ++j)
        list->item(j)->setCheckState(Qt::Checked);
    for (int k = 1; k <= 20; ++k) {
        ASSERT_TRUE(chart().testLine(k)->isVisible()) << k;
        EXPECT_EQ(int(chart().testLine(k)->at(0).y()), 50 + k - 1) << k; // the first twenty in table order
        EXPECT_EQ(chart().testLine(k)->pen().color(), plat::fromColorRef(kComparisonColors[size_t(k - 1)])) << k;
        EXPECT_EQ(Form1->Results->lineOfEntry(k - 1), k) << k;
    }
    EXPECT_EQ(Form1->Results->lineOfEntry(20), 0);
    EXPECT_EQ(Form1->Results->lineOfEntry(21), 0);
    EXPECT_EQ(list->item(21)->data(Qt::UserRole).toInt(), 31);
}

TEST_F(ResultsPage, OnePairOfTheHundredTwentyPointTest)
{
    seed();
    addDots(3, "Q71", [](int n) { return 2 * n; }, 9);
    refresh();
    showResults();
    EXPECT_FALSE(ctl<QWidget>("Chart2")->isVisibleTo(Form1));
    Form1->Graphic6Click();
    EXPECT_FALSE(ctl<QWidget>("DBGrid2")->isVisibleTo(Form1));
    EXPECT_TRUE(ctl<QWidget>("DBGrid3")->isVisibleTo(Form1));
    auto *pairs = ctl<QComboBox>("spSkinComboBox3");
    EXPECT_TRUE(pairs->isEnabled());
    for (const char *name : {"Chart2", "Chart3", "Chart4", "Chart5"})
        EXPECT_TRUE(ctl<QWidget>(name)->isVisibleTo(Form1)) << name;
    EXPECT_EQ(valuesOf(Form1->Results->chart120(2).bars().points()), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(valuesOf(Form1->Results->chart120(3).bars().points()), (QList<int>{61, 62, 63, 64, 65}));

    // B-J: DOT31..35 and DOT91..95 for B, DOT36..40 and DOT96..100 for J.
    pairs->setCurrentIndex(3);
    const QList<BarPoint> b = Form1->Results->chart120(2).bars().points();
    EXPECT_EQ(valuesOf(b), (QList<int>{31, 32, 33, 34, 35}));
    EXPECT_EQ(b[0].color, kColorWhite);
    EXPECT_EQ(b[1].color, kColorBlue);
    EXPECT_EQ(b[4].color, kColorYellow);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(b[i].label, Form1->Measuring.Dots[size_t(60 + i)].name) << i;
    EXPECT_EQ(valuesOf(Form1->Results->chart120(3).bars().points()), (QList<int>{91, 92, 93, 94, 95}));
    EXPECT_EQ(valuesOf(Form1->Results->chart120(5).bars().points()), (QList<int>{36, 37, 38, 39, 40}));
    EXPECT_EQ(valuesOf(Form1->Results->chart120(4).bars().points()), (QList<int>{96, 97, 98, 99, 100}));
    EXPECT_EQ(Form1->Results->chart120(2).title(), "B Left");
    EXPECT_EQ(Form1->Results->chart120(4).title(), "J Right");

    // Another 120-point test in its list: the pair is drawn from it.
    chooseRow("DBGrid3", 1);
    EXPECT_EQ(valuesOf(Form1->Results->chart120(2).bars().points()), (QList<int>{62, 64, 66, 68, 70}));

    // Under another chart kind, moves in DOTS leave the small charts hidden.
    Form1->Graphic1Click();
    EXPECT_FALSE(ctl<QWidget>("Chart2")->isVisibleTo(Form1));
    DataModule1->DotsTable->First();
    EXPECT_FALSE(ctl<QWidget>("Chart2")->isVisibleTo(Form1));
}

TEST_F(ResultsPage, AnatomyViewerGetsTheCurrentTestAndThePageKeepsItsFilter)
{
    SimViewer sim;
    ASSERT_NE(sim.control, nullptr) << "anatomy.so is not built beside the program";
    seed();
    showResults();
    chooseRow("DBGrid2", 2);
    const QString filter = DataModule1->TestsTable->filter();
    const QVariantList params = DataModule1->TestsTable->filterParams();

    ctl<QAbstractButton>("spSkinSpeedButton15")->click();
    const QStringList calls = sim.calls();
    ASSERT_EQ(calls.size(), 63);
    const int h = Form1->Anatomy.AnatomyHandle();
    EXPECT_EQ(calls[0], QStringLiteral("ShowMainForm(1,%1)=%2").arg(profile.dataDir()).arg(h));
    const AnatomyBand band = AnatomyBandOf(100);
    EXPECT_EQ(calls[1], QStringLiteral("SetColor(%1,%2,4)").arg(h).arg(ClassifyValue(120, band))); // left A of test 3
    EXPECT_EQ(calls[15], QStringLiteral("SetStatisticsLine(%1,%2)").arg(h).arg(StatisticsLine(120, band)));
    EXPECT_EQ(Form1->TestValues, test3());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // The page's own filter and current test are untouched.
    EXPECT_EQ(Form1->PageCode, pcResults);
    EXPECT_EQ(DataModule1->TestsTable->filter(), filter);
    EXPECT_EQ(DataModule1->TestsTable->filterParams(), params);
    EXPECT_EQ(DataModule1->TestsTable->FieldByName("CODE_TEST").asInteger(), 3);
    EXPECT_EQ(testRows(), 3);
}

TEST_F(ResultsPage, AnatomyViewerSeesOnlyTheClientsOwnTests)
{
    SimViewer sim;
    ASSERT_NE(sim.control, nullptr);
    seed();
    // Q72 has no test; Q720, whose code begins with Q72, has one.
    addClient("Q720", "1");
    addTest(5, "Q720", allValues(150));
    refresh();
    chooseClient("Q72");
    ASSERT_TRUE(ctl<QAbstractButton>("spSkinSpeedButton1")->isChecked());
    ctl<QAbstractButton>("spSkinSpeedButton15")->click();
    EXPECT_TRUE(sim.calls().isEmpty());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Nothing to show: the client button is released, the anatomy button stays pressed.
    EXPECT_FALSE(ctl<QAbstractButton>("spSkinSpeedButton1")->isChecked());
    EXPECT_TRUE(ctl<QAbstractButton>("spSkinSpeedButton15")->isDown());
    EXPECT_EQ(Form1->PageCode, pcClients);

    // Q710 from the client page, while TESTS still shows Q71's tests: Q710's own test goes.
    chooseClient("Q71");
    showResults();
    Form1->spSkinSpeedButton1Click();
    chooseClient("Q710");
    ctl<QAbstractButton>("spSkinSpeedButton15")->click();
    const QStringList calls = sim.calls();
    ASSERT_EQ(calls.size(), 63);
    EXPECT_EQ(Form1->TestMean, 200);
    EXPECT_EQ(Form1->PageCode, pcClients);
}

TEST_F(ResultsPage, AnatomyViewerMissingOrARangeOfZero)
{
    seed();
    showResults();
    QTemporaryDir emptyProgramDir;
    plat::setProgramDir(emptyProgramDir.path());
    ctl<QAbstractButton>("spSkinSpeedButton15")->click();
    plat::setProgramDir(q7test::programDir());
    EXPECT_EQ(dialogs.messages(), QStringList{"File anatomy.so not found!"});
    for (const plat::ShellRequest &r : shellRequests)
        EXPECT_NE(r.kind, plat::ShellRequest::Exit);
    EXPECT_EQ(Form1->PageCode, pcResults);
    EXPECT_EQ(bars(), listOf(test1()));

    // Mean 224: the upper range is 0. Left 255 counts as the whole range, class 0.
    SimViewer sim;
    ASSERT_NE(sim.control, nullptr);
    TestValueArray v;
    for (int i = 0; i < 24; ++i)
        v[size_t(i)] = i < 12 ? 255 : 193;
    addClient("Q74");
    addTest(6, "Q74", v);
    refresh();
    chooseClient("Q74");
    showResults();
    ASSERT_EQ(Form1->TestMean, 224);
    ctl<QAbstractButton>("spSkinSpeedButton15")->click();
    const QStringList calls = sim.calls();
    ASSERT_EQ(calls.size(), 63);
    const int h = Form1->Anatomy.AnatomyHandle();
    EXPECT_EQ(calls[1], QStringLiteral("SetColor(%1,0,4)").arg(h));
    EXPECT_EQ(calls[15], QStringLiteral("SetStatisticsLine(%1,100%)").arg(h));
    EXPECT_EQ(calls[16], QStringLiteral("SetStatisticsLine(%1,4%)").arg(h));
}

TEST_F(ResultsPage, SymptomsTableColoursTheCurrentTest)
{
    seed();
    showResults();
    chooseRow("DBGrid2", 2);
    struct Seen {
        uint32_t aHigh = 0, aLow = 0, iHigh = 0, iLow = 0, eHigh = 0;
    };
    auto showTable = [] {
        Seen seen;
        bool shown = false;
        QTimer::singleShot(0, Form6, [&] {
            shown = Form6->isVisible();
            seen = {Form6->cell(0, scHighFirst)->color(), Form6->cell(0, scLowSecond)->color(),
                    Form6->cell(1, scHighSecond)->color(), Form6->cell(1, scLowFirst)->color(),
                    Form6->cell(2, scHighFirst)->color()};
            Form6->reject();
        });
        Form1->spSkinSpeedButton30Click();
        EXPECT_TRUE(shown);
        return seen;
    };
    // Test 3: left A above the corridor, right I below it.
    Seen s = showTable();
    EXPECT_EQ(s.aHigh, kSymptomHigh);
    EXPECT_EQ(s.aLow, kSymptomNeutral);
    EXPECT_EQ(s.iHigh, kSymptomNeutral);
    EXPECT_EQ(s.iLow, kSymptomLow);
    EXPECT_EQ(s.eHigh, kSymptomNeutral);

    // Test 2 (60 .. 175 around 117, inside 105 .. 129), shown again: recoloured from scratch.
    chooseRow("DBGrid2", 1);
    s = showTable();
    EXPECT_EQ(s.aHigh, kSymptomNeutral); // right A 120 inside, left A 60 below
    EXPECT_EQ(s.aLow, kSymptomLow);
    EXPECT_EQ(s.iLow, kSymptomLow);      // left I 65
    EXPECT_EQ(s.eHigh, kSymptomHigh);    // right E 130
}

TEST_F(ResultsPage, DeletingATestAsksCommitsAndHidesTheSymptomsButton)
{
    seed();
    showResults();
    auto *symptoms = ctl<QAbstractButton>("spSkinSpeedButton30");

    // "No" keeps the test.
    dialogs.setResult(plat::MsgResult::No);
    Form1->DeleteDiagnosticClick();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(TestDateText(QDateTime(QDate(2026, 3, 3), QTime(10, 15)))));
    EXPECT_EQ(testRows(), 3);

    // "Yes" deletes the current test for good; the next test is drawn.
    dialogs.setResult(plat::MsgResult::Yes);
    Form1->DeleteDiagnosticClick();
    EXPECT_EQ(testRows(), 2);
    EXPECT_EQ(committedTests("Q71"), 2);
    EXPECT_EQ(committedTests("Q710"), 1);
    EXPECT_EQ(bars(), listOf(test2()));
    EXPECT_TRUE(symptoms->isVisibleTo(Form1));

    // The 120-point charts delete from DOTS.
    Form1->Graphic6Click();
    Form1->DeleteDiagnosticClick();
    EXPECT_EQ(ctl<QTableView>("DBGrid3")->model()->rowCount(), 0);
    EXPECT_FALSE(ctl<QWidget>("Chart2")->isVisibleTo(Form1));
    EXPECT_EQ(testRows(), 2);

    // The last test gone: an empty chart and no symptoms button; another click asks nothing.
    Form1->Graphic1Click();
    Form1->DeleteDiagnosticClick();
    Form1->DeleteDiagnosticClick();
    EXPECT_EQ(testRows(), 0);
    EXPECT_EQ(committedTests("Q71"), 0);
    EXPECT_FALSE(symptoms->isVisibleTo(Form1));
    EXPECT_FALSE(chart().Series3().isActive());
    EXPECT_FALSE(chart().Series4()->isVisible());
    const int asked = int(dialogs.messages().size());
    Form1->DeleteDiagnosticClick();
    EXPECT_EQ(dialogs.messages().size(), asked);
}

TEST_F(ResultsPage, DeletingAComparedTestTakesItsEntryAway)
{
    seed();
    showResults();
    Form1->Graphic3Click();
    auto *list = ctl<QListWidget>("CheckListBox1");
    list->item(0)->setCheckState(Qt::Checked);
    list->item(2)->setCheckState(Qt::Checked);
    dialogs.setResult(plat::MsgResult::Yes);
    Form1->DeleteDiagnosticClick(); // the current test, the first one
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toInt(), 2);
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(ysOf(chart().testLine(1)), listOf(test3()));
    EXPECT_FALSE(chart().testLine(2)->isVisible());
    EXPECT_EQ(Form1->Results->lineOfEntry(1), 1);
}

TEST_F(ResultsPage, AClientWithoutTestsShowsAnEmptyChart)
{
    seed();
    showResults();
    Form1->Graphic5Click();
    ASSERT_TRUE(ctl<QWidget>("PaintBox1")->isVisibleTo(Form1));

    // Q72 has no test: the page (as the measuring page shows it) and every chart button
    // show nothing of Q71's.
    chooseClient("Q72");
    Form1->ShowResultsPage();
    EXPECT_EQ(testRows(), 0);
    EXPECT_FALSE(ctl<QWidget>("PaintBox1")->isVisibleTo(Form1));
    EXPECT_FALSE(chart().Series3().isActive());
    for (auto click : {&TForm1::Graphic1Click, &TForm1::Graphic2Click, &TForm1::Graphic3Click, &TForm1::Graphic4Click,
                       &TForm1::Graphic5Click, &TForm1::Graphic6Click}) {
        (Form1->*click)();
        EXPECT_FALSE(chart().Series3().isActive()) << Form1->GraphKind();
        EXPECT_FALSE(chart().Series4()->isVisible()) << Form1->GraphKind();
        EXPECT_FALSE(ctl<QWidget>("PaintBox1")->isVisibleTo(Form1)) << Form1->GraphKind();
        EXPECT_FALSE(ctl<QWidget>("Chart2")->isVisibleTo(Form1)) << Form1->GraphKind();
    }
}

TEST_F(ResultsPage, StoredValuesAbove200StayOnTheCharts)
{
    seed();
    // Q72: left J stored as 255 (a reading of 200 on the row of factor 1.28), the rest 100.
    TestValueArray high = allValues(100);
    high[4] = 255;
    addTest(5, "Q72", high);
    addDots(3, "Q72", [](int n) { return n == 2 ? 255 : 100; });
    refresh();

    struct Case {
        const char *what;
        std::function<void()> show;
        std::function<QValueAxis *()> axis;
        int top, ticks;
    };
    auto results = [this] { return chart().leftAxis(); };
    auto chart2 = [] { return Form1->Results->chart120(2).leftAxis(); };
    const QList<Case> cases{
        {"Q71 bars by side", [this] { chooseClient("Q71"); showResults(); }, results, 200, 11},
        {"Q72 bars by side", [this] { chooseClient("Q72"); showResults(); }, results, 260, 14},
        {"Q72 bars by meridian", [] { Form1->Graphic2Click(); }, results, 260, 14},
        {"Q72 pairs", [] { Form1->Graphic4Click(); }, results, 260, 14},
        {"Q72 120-point pair", [] { Form1->Graphic6Click(); }, chart2, 300, 7},
        {"Q71 120-point pair", [this] { chooseClient("Q71"); showResults(); Form1->Graphic6Click(); }, chart2, 200, 5},
        {"Q71 bars again", [] { Form1->Graphic1Click(); }, results, 200, 11},
    };
    for (const Case &c : cases) {
        c.show();
        EXPECT_EQ(c.axis()->min(), 0) << c.what;
        EXPECT_EQ(c.axis()->max(), c.top) << c.what;
        EXPECT_EQ(c.axis()->tickCount(), c.ticks) << c.what;
    }
    chooseClient("Q72");
    showResults();
    EXPECT_TRUE(bars().contains(255));

    // The comparison reaches the largest value of the ticked tests.
    Form1->Graphic3Click();
    auto *list = ctl<QListWidget>("CheckListBox1");
    ASSERT_EQ(list->count(), 1);
    list->item(0)->setCheckState(Qt::Checked); // redraws the comparison
    EXPECT_EQ(chart().leftAxis()->max(), 260);
}

TEST_F(ResultsPage, ADamagedStoredValueIsReportedAndNotDrawn)
{
    seed();
    // Q72's only test holds 2,000,000,000 in LTH (an older database brought in by the
    // maintenance import), its 120-point test the same in DOT2.
    TestValueArray damaged = allValues(100);
    damaged[4] = 2000000000;
    addTest(5, "Q72", damaged);
    addDots(3, "Q72", [](int n) { return n == 2 ? 2000000000 : 100; });
    refresh();
    chooseClient("Q72");

    const QString lth = QStringLiteral("The value LTH of this test is not a number.");
    struct Case {
        const char *what;
        std::function<void()> show;
        QString message;
    };
    const QList<Case> cases{
        {"bars by side", [this] { showResults(); }, lth},
        {"bars by meridian", [] { Form1->Graphic2Click(); }, lth},
        {"pairs", [] { Form1->Graphic4Click(); }, lth},
        {"circle diagram", [] { Form1->Graphic5Click(); }, lth},
        {"120-point pair", [] { Form1->Graphic6Click(); }, QStringLiteral("The value DOT2 of this test is not a number.")},
    };
    for (const Case &c : cases) {
        const qsizetype before = dialogs.messages().size();
        c.show();
        EXPECT_EQ(dialogs.messages().mid(before), QStringList{c.message}) << c.what;
        EXPECT_LE(chart().leftAxis()->max(), 300) << c.what;
        EXPECT_LE(Form1->Results->chart120(2).leftAxis()->max(), 300) << c.what;
        EXPECT_FALSE(bars().contains(2000000000)) << c.what;
    }
}
