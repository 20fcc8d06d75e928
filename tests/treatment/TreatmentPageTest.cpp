// The treatment page in the main window on a fresh working database: how it opens on the
// client's tests or questionnaire treatments, the marks of a test kept in TESTS, COLOR and
// NEEDLE as the practitioner moves between tests and leaves the page, the zones, points and
// needles set by hand and by the "Zone Algorithm", the value tables and charts, the texts.

#include "core/DataModule1.h"
#include "core/LanguageTexts.h"
#include "core/UserFolders.h"
#include "device/DeviceLibrary.h"
#include "device/SerialColorDevice.h"
#include "evaluation/ResultCharts.h"
#include "evaluation/ResultTable.h"
#include "evaluation/TestStatistics.h"
#include "sim/colorlight/ColorLightEmulator.h"
#include "tests/support/AppFixture.h"
#include "tests/treatment/TreatmentTestData.h"
#include "treatment/HandZones.h"
#include "treatment/PointTables.h"
#include "treatment/Shape.h"

#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTableView>
#include <QTextEdit>

using namespace treat;
using namespace treattest;

namespace {

const QDateTime kDay1(QDate(2026, 3, 3), QTime(10, 15, 0, 250));
const QDateTime kDay2(QDate(2026, 3, 10), QTime(9, 5));
const QDateTime kDay3(QDate(2026, 3, 17), QTime(16, 40, 12));

// Whether the cell of a value table whose text starts at (x, y) shows text, written as the
// table writes its texts: the pixels of the cell agree with that text drawn alone on the
// cell's ground (leaving out the two columns beside the left grid line, where a wide number
// of the cell before may end).
bool CellShows(const QImage &table, int x, int y, const QString &text, bool bold)
{
    const int col = (x - 5) / 25 * 25, row = (y - 5) / 20 * 20; // the cell's top left grid line
    QImage alone(table.size(), QImage::Format_RGB32);
    alone.fill(table.pixelColor(col + 3, row + 1));
    QPainter p(&alone);
    p.setFont(eval::ResultTableFont(bold));
    p.setPen(Qt::black);
    p.drawText(QRect(x, y, 60, 16), Qt::AlignLeft | Qt::AlignTop, text);
    p.end();
    for (int py = row + 1; py < std::min(row + 20, table.height()); ++py) {
        for (int px = col + 3; px < col + 25; ++px) {
            if (table.pixelColor(px, py).rgb() != alone.pixelColor(px, py).rgb())
                return false;
        }
    }
    return true;
}

class TreatmentPage : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        createForms();
        showMainWindow();
        ASSERT_TRUE(DataModule1->IBDatabase1->Connected());
    }

    // The first column of a select, as text (empty when there is no row).
    static QString scalar(const QString &text, const QVariantList &params = {})
    {
        plat::db::Query q;
        q.setDatabase(DataModule1->IBDatabase1);
        q.setSql(text);
        q.setParams(params);
        q.Open();
        const QString v = q.IsEmpty() ? QString() : q.Fields(0).asString();
        q.Close();
        return v;
    }
    static int count(const QString &table, const QString &client)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_CLIENT = ?").arg(table), {client}).toInt();
    }
    static void addTreatment(const QString &client, const QDateTime &date, const QString &language)
    {
        sql("INSERT INTO INQUIRER_TREATMENT (ID_CLIENT, DATE_INQUIRER, LANGUAGE) VALUES (?, ?, ?)", {client, date, language});
    }
    static void refreshAndChoose(const QString &client)
    {
        for (plat::db::Table *t : {DataModule1->ClientIBTable, DataModule1->TestsTable, DataModule1->Inquirer_Treatment,
                                   DataModule1->ColorNeedleTable, DataModule1->NeedleTable})
            t->Refresh();
        ASSERT_TRUE(DataModule1->ClientIBTable->Locate(QStringLiteral("CODE_CLIENT"), {client}));
    }
    // Client Q71 with three tests.
    void seedThreeTests(const eval::TestValueArray &first = all(100))
    {
        addClient("Q71");
        addClient("Q72");
        addTest(1, "Q71", kDay1, first);
        addTest(2, "Q71", kDay2);
        addTest(3, "Q71", kDay3);
        addTest(4, "Q72", kDay1);
        refreshAndChoose("Q71");
    }
    // Stored for Q71's first test: point 3 marked green and needled.
    void storeMarksOfPoint3()
    {
        PointDigits d;
        d.fill(pcBlack);
        d[3] = pcGreen;
        sql("INSERT INTO COLOR (ID_CLIENT, \"DATE\", RESULTS_COLOR) VALUES ('Q71', ?, ?)", {kDay1, WritePointMarkList(d, 2)});
        d.fill(0);
        d[3] = 1;
        sql("INSERT INTO NEEDLE (ID_CLIENT, \"DATE\", RESULTS_NEEDLE) VALUES ('Q71', ?, ?)", {kDay1, WritePointMarkList(d, 0)});
    }
    void open()
    {
        Form1->spSkinSpeedButton1Click();
        Form1->spSkinSpeedButton4Click();
    }
    static int currentTest() { return DataModule1->TestsTable->FieldByName("CODE_TEST").asInteger(); }
    // Moves the current test as a click in the zone tab's list of tests does.
    void chooseTest(int row)
    {
        auto *view = ctl<QTableView>("DBGrid4");
        view->setCurrentIndex(view->model()->index(row, 0));
    }
    QStringList items(const char *box)
    {
        QStringList out;
        auto *b = ctl<QComboBox>(box);
        for (int i = 0; i < b->count(); ++i)
            out << b->itemText(i);
        return out;
    }
    TShape *shape(const QString &name) { return Form1->findChild<TShape *>(name); }
    TShape *colorMarker(int entry) { return Form1->ColorPointTable[size_t(entry)].marker; }
    TShape *needleMarker(int entry) { return Form1->NeedlePointTable[size_t(entry)].marker; }
    QList<bool> flags() const
    {
        return {Form1->ZoneByTest,    Form1->ColorPointsByTest,    Form1->NeedlesByTest,
                Form1->ZoneByInquiry, Form1->ColorPointsByInquiry, Form1->NeedlesByInquiry};
    }
    QString stored(const char *table, const char *column, const QString &client, const QDateTime &date)
    {
        return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID_CLIENT = ? AND \"DATE\" = ?").arg(QLatin1String(column), QLatin1String(table)),
                      {client, date});
    }
};

} // namespace

// The page is made by its first opening, not at start-up: the point tables wait for their
// markers, the planner's swatch for its colour, and the timers that tick on every page do
// not reach for its controls meanwhile.
TEST_F(TreatmentPage, IsMadeByItsFirstOpeningWithWhatWaitedForIt)
{
    EXPECT_FALSE(Form1->PageMade(TForm1::Page::Treatment));
    EXPECT_FALSE(Form1->findChild<QWidget *>("ChartTreatment"));
    EXPECT_FALSE(Form1->findChild<QWidget *>("spStringGrid1"));
    EXPECT_FALSE(Form1->Timer2->isActive());
    EXPECT_EQ(Form1->ColorPointTable[3].name, "A9");
    EXPECT_EQ(Form1->NeedlePointTable[63].name, "A9");
    EXPECT_FALSE(colorMarker(3));
    // Leaving the page by every route before it exists touches nothing of it, and stores no
    // marks in place of those kept.
    seedThreeTests();
    storeMarksOfPoint3();
    addTreatment("Q71", kDay2, Form1->CurrentLanguage.toUpper());
    refreshAndChoose("Q71");
    DataModule1->TestsTable->First();
    for (int page : {int(pcTreatment), int(pcTreatmentBusy)}) {
        Form1->PageCode = page;
        Form1->ZoneByTest = Form1->ColorPointsByTest = Form1->NeedlesByTest = true;
        Form1->ColorPointsByInquiry = Form1->NeedlesByInquiry = true;
        Form1->ColorPointsDate = Form1->NeedlesDate = kDay1;
        Form1->TimerZone->start();
        Form1->TimerNeedle->start();
        Form1->TimerZoneTimer();
        Form1->TimerNeedleTimer();
        Form1->spSkinSpeedButton1Click();
        EXPECT_EQ(Form1->PageCode, pcClients);
        EXPECT_EQ(count("COLOR", "Q71"), 1);
        EXPECT_EQ(count("NEEDLE", "Q71"), 1);
    }
    Form1->ZoneByTest = Form1->ColorPointsByTest = Form1->NeedlesByTest = false;
    Form1->ColorPointsByInquiry = Form1->NeedlesByInquiry = false;
    Form1->PaintSwatch(0x00FF00);
    Form1->ShowModeDescription();

    refreshAndChoose("Q71");
    open();
    ASSERT_TRUE(Form1->PageMade(TForm1::Page::Treatment));
    EXPECT_EQ(Form1->PageCode, pcTreatment);
    for (int entry : {0, 3, 63, 119}) {
        EXPECT_EQ(colorMarker(entry), shape(QLatin1String(treat::TreatmentPoints()[size_t(entry)].colorMarker))) << entry;
        EXPECT_EQ(needleMarker(entry), shape(QLatin1String(treat::TreatmentPoints()[size_t(entry)].needleMarker))) << entry;
    }
    EXPECT_EQ(colorMarker(3)->brushColor(), QColor(0, 128, 0)) << "the marks kept show";
    EXPECT_EQ(Form1->NeedlePointTable[3].kind, 1);
    EXPECT_EQ(Form1->SwatchColor, 0x00FF00u);
    EXPECT_TRUE(Form1->Timer2->isActive());
    EXPECT_TRUE(ctl<QTextEdit>("spSkinMemo21")->toPlainText().startsWith("Open point:"));
    EXPECT_EQ(ctl<QTableWidget>("spSkinStringGrid2")->rowCount(), 13);
}

TEST_F(TreatmentPage, OpensOnTheFirstTestWithTheSourcesOfTheClient)
{
    const QString current = Form1->CurrentLanguage.toUpper();
    struct Case {
        const char *what;
        QString treatmentLanguage; // empty: none
        QStringList pointBoxes;
    };
    const QList<Case> cases{
        {"tests only", QString(), {"Testing date"}},
        {"a questionnaire treatment in the current language", current, {"Testing date", "Inquirer date"}},
        {"a questionnaire treatment in another language", "DEUTSCH", {"Testing date"}},
    };
    seedThreeTests();
    for (const Case &c : cases) {
        sql("DELETE FROM INQUIRER_TREATMENT");
        if (!c.treatmentLanguage.isEmpty())
            addTreatment("Q71", kDay2, c.treatmentLanguage);
        refreshAndChoose("Q71");
        open();
        EXPECT_EQ(Form1->PageCode, pcTreatment) << c.what;
        EXPECT_TRUE(ctl<QWidget>("TreatmentPanel")->isVisibleTo(Form1)) << c.what;
        EXPECT_EQ(flags(), (QList<bool>{true, true, true, false, false, false})) << c.what;
        EXPECT_EQ(items("DateBox"), QStringList{"Testing date"}) << c.what;
        EXPECT_EQ(items("DateBox2"), c.pointBoxes) << c.what;
        EXPECT_EQ(items("DateBox3"), c.pointBoxes) << c.what;
        EXPECT_EQ(currentTest(), 1) << c.what;
        EXPECT_EQ(DataModule1->LastTestDate, kDay3) << c.what;
        EXPECT_EQ(ctl<QTabWidget>("spSkinPageControl1_L")->currentWidget(), ctl<QWidget>("spSkinTabSheet1"));
        EXPECT_EQ(ctl<QTableView>("DBGrid4")->model()->rowCount(), 3) << "only the client's tests";
        EXPECT_TRUE(ctl<QWidget>("ImageData")->isVisibleTo(Form1));
    }
    // Each tab shows its own information text; the open-point tab's ends in a blank.
    auto *tabs = ctl<QTabWidget>("spSkinPageControl1_L");
    auto *info = ctl<QLabel>("spSkinStdLabel4");
    tabs->setCurrentIndex(3);
    EXPECT_EQ(info->text(), " ");
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(info->text().startsWith("It is recommended to find painful points")) << info->text().toStdString();
}

// At the main window's default size the colour planner stands beside the tabs: the tabs and
// their controls at the right edge (the history's scroll bar, "Clear All") lie clear of it, and
// the information text above it ends above its tab row.
TEST_F(TreatmentPage, AtTheDefaultSizeThePlannerCoversNothingOfThePage)
{
    ASSERT_LE(static_cast<QWidget *>(Form1)->width(), 960);
    ASSERT_LE(static_cast<QWidget *>(Form1)->height(), 640);
    seedThreeTests(); // Q71 with tests, Q72 without
    addTreatment("Q72", kDay2, Form1->CurrentLanguage.toUpper());
    auto rectOf = [this](const char *name) {
        QWidget *w = ctl<QWidget>(name);
        return QRect(w->mapTo(Form1, QPoint()), w->size());
    };
    const struct {
        const char *client;
        int tab;
        std::vector<const char *> atTheEdge;
    } views[] = {{"Q72", 1, {"InquirerBox2", "InquirerScroll", "spSkinSpeedButton29", "DateBox2"}},
                 {"Q71", 0, {"spSkinSpeedButton27", "treatmentZoneScrollBar"}}};
    for (const auto &v : views) {
        refreshAndChoose(v.client);
        open();
        ctl<QTabWidget>("spSkinPageControl1_L")->setCurrentIndex(v.tab);
        QApplication::processEvents();
        const QRect planner = rectOf("ColorPanel").intersected(rectOf("TreatmentPanel"));
        const QRect page = rectOf("spSkinPageControl1_L");
        EXPECT_FALSE(planner.intersects(page)) << v.client;
        for (const char *name : v.atTheEdge) { // where they stand, shown or not
            EXPECT_TRUE(page.contains(rectOf(name))) << name;
            EXPECT_FALSE(planner.intersects(rectOf(name))) << name;
        }
        auto *info = ctl<QLabel>("spSkinStdLabel4");
        EXPECT_GE(info->height(), info->heightForWidth(info->width())) << v.client;
        EXPECT_LE(rectOf("spSkinStdLabel4").bottom(), rectOf("PageControl1").top()) << v.client;
    }
}

TEST_F(TreatmentPage, OpensOnTheQuestionnaireTreatmentsOfAClientWithoutTests)
{
    addClient("Q71");
    addTreatment("Q71", kDay2, Form1->CurrentLanguage.toUpper());
    refreshAndChoose("Q71");
    open();
    EXPECT_EQ(Form1->PageCode, pcTreatment);
    EXPECT_EQ(flags(), (QList<bool>{false, false, false, true, true, true}));
    auto *tabs = ctl<QTabWidget>("spSkinPageControl1_L");
    EXPECT_EQ(tabs->currentWidget(), ctl<QWidget>("spSkinTabSheet2"));
    EXPECT_FALSE(tabs->isTabEnabled(0));
    EXPECT_TRUE(items("DateBox").isEmpty());
    EXPECT_EQ(items("DateBox2"), QStringList{"Inquirer date"});
    EXPECT_EQ(items("DateBox3"), QStringList{"Inquirer date"});
    EXPECT_EQ(Form1->ZoneCodes, ZoneCodeArray{});
    EXPECT_EQ(shape("Zone5")->brushColor(), QColor(Qt::white));
    EXPECT_FALSE(ctl<QWidget>("ImageData")->isVisibleTo(Form1));
    EXPECT_FALSE(ctl<QWidget>("InquirerGrid")->isHidden());
}

TEST_F(TreatmentPage, NothingToTreatKeepsThePreviousPage)
{
    addClient("Q71");
    refreshAndChoose("Q71");
    open();
    EXPECT_EQ(Form1->PageCode, pcNothingToTreat);
    EXPECT_TRUE(ctl<QWidget>("spSkinPanel1")->isVisibleTo(Form1));
    EXPECT_FALSE(ctl<QWidget>("TreatmentPanel")->isVisibleTo(Form1));
    EXPECT_FALSE(ctl<QAbstractButton>("spSkinSpeedButton4")->isChecked());
}

TEST_F(TreatmentPage, MarksOfATestSurviveMovingToAnotherTestAndBack)
{
    seedThreeTests();
    open();
    // Zone 5 red, the left A14 red, a needle of kind 3 on the right L1, a recommendation.
    Form1->Zone1MouseDown(shape("Zone5"));
    Form1->Shape6MouseDown(shape("Shape7"));
    Form1->Shape18_LMouseDown(colorMarker(0));
    Form1->Shape6MouseDown(shape("Shape12"));
    Form1->Shape137_LMouseDown(needleMarker(75));
    Form1->Image31_LClick(ctl<QWidget>("Image33_L"));
    ctl<QTextEdit>("RichEdit")->textCursor().insertText("Warm the hands.");

    chooseTest(1);
    EXPECT_EQ(currentTest(), 2);
    // What the first test showed is stored in its rows.
    const QString zones = scalar("SELECT TYPEZONE FROM TESTS WHERE CODE_TEST = 1");
    EXPECT_EQ(zones, "00002" + QString(47, u'0'));
    const QString colours = stored("COLOR", "RESULTS_COLOR", "Q71", kDay1);
    ASSERT_EQ(colours.size(), kPointMarkListLength);
    PointDigits expected;
    expected.fill(pcBlack);
    expected[0] = pcRed;
    EXPECT_EQ(ReadPointMarkList(colours), expected);
    const QString needles = stored("NEEDLE", "RESULTS_NEEDLE", "Q71", kDay1);
    ASSERT_EQ(needles.size(), kPointMarkListLength);
    expected.fill(kNoNeedle);
    expected[75] = 3;
    EXPECT_EQ(ReadPointMarkList(needles), expected);
    EXPECT_TRUE(scalar("SELECT RECOMENDATION FROM TESTS WHERE CODE_TEST = 1").contains("Warm the hands."));
    // The second test shows nothing of them.
    EXPECT_EQ(shape("Zone5")->brushColor(), QColor(Qt::white));
    EXPECT_EQ(colorMarker(0)->brushColor(), QColor(Qt::black));
    EXPECT_TRUE(Form1->NeedlePointsEmpty());
    EXPECT_TRUE(ctl<QTextEdit>("RichEdit")->toPlainText().isEmpty());
    EXPECT_EQ(count("COLOR", "Q71"), 1) << "a test that never had marks gets no row";

    chooseTest(0);
    EXPECT_EQ(currentTest(), 1);
    EXPECT_EQ(Form1->ZoneCodes[4], zcRed);
    EXPECT_EQ(shape("Zone5")->brushColor(), QColor(255, 0, 0));
    EXPECT_EQ(colorMarker(0)->brushColor(), QColor(255, 0, 0));
    EXPECT_EQ(colorMarker(60)->brushColor(), QColor(Qt::black));
    EXPECT_EQ(Form1->NeedlePointTable[75].kind, 3);
    ASSERT_NE(Form1->NeedleImages[75], nullptr);
    EXPECT_EQ(Form1->NeedleImages[75]->pos(), needleMarker(75)->pos() + QPoint(-13, 3));
    EXPECT_EQ(ctl<QTextEdit>("RichEdit")->toPlainText(), "Warm the hands.");
    // Saving again what is stored rewrites nothing and adds no row.
    chooseTest(2);
    EXPECT_EQ(count("COLOR", "Q71"), 1);
    EXPECT_EQ(count("NEEDLE", "Q71"), 1);
}

TEST_F(TreatmentPage, AnEmptyListDeletesItsRowWhenThePageIsLeft)
{
    seedThreeTests();
    storeMarksOfPoint3();
    refreshAndChoose("Q71");
    open();
    EXPECT_EQ(colorMarker(3)->brushColor(), QColor(0, 128, 0));
    EXPECT_EQ(Form1->NeedlePointTable[3].kind, 1);
    Form1->spSkinSpeedButton29Click();  // Clear All colours
    Form1->spSkinSpeedButton32_LClick(); // Clear All needles
    Form1->spSkinSpeedButton1Click();
    EXPECT_EQ(Form1->PageCode, pcClients);
    EXPECT_EQ(count("COLOR", "Q71"), 0);
    EXPECT_EQ(count("NEEDLE", "Q71"), 0);
}

TEST_F(TreatmentPage, StoredListsAreReadWithinTheirTextAndUnknownDigitsStay)
{
    seedThreeTests();
    // A short colour list: entry 0 red, entry 1 an unknown 9, entry 2 a letter, then it ends;
    // a needle list with an unknown 7 at entry 4 and a needle at entry 5.
    sql("INSERT INTO COLOR (ID_CLIENT, \"DATE\", RESULTS_COLOR) VALUES ('Q71', ?, '#A14#4&A11#9&A10#x&A9#')", {kDay1});
    PointDigits n;
    n.fill(0);
    n[4] = 7;
    n[5] = 2;
    sql("INSERT INTO NEEDLE (ID_CLIENT, \"DATE\", RESULTS_NEEDLE) VALUES ('Q71', ?, ?)", {kDay1, WritePointMarkList(n, 0)});
    refreshAndChoose("Q71");
    open();
    EXPECT_EQ(colorMarker(0)->brushColor(), QColor(255, 0, 0));
    for (int i = 1; i < kPointCount; ++i)
        EXPECT_EQ(colorMarker(i)->brushColor(), QColor(Qt::black)) << i;
    EXPECT_EQ(Form1->NeedlePointTable[4].kind, 0);
    EXPECT_EQ(Form1->NeedleImages[4], nullptr);
    EXPECT_EQ(Form1->NeedlePointTable[5].kind, 2);
    // A mark set elsewhere; leaving writes the whole list: the unknown digits as they were.
    Form1->Shape18_LMouseDown(colorMarker(7));
    Form1->Shape6MouseDown(shape("Shape15"));
    Form1->spSkinSpeedButton1Click();
    const PointDigits c = ReadPointMarkList(stored("COLOR", "RESULTS_COLOR", "Q71", kDay1));
    EXPECT_EQ(c[0], pcRed);
    EXPECT_EQ(c[1], 9);
    EXPECT_EQ(c[2], pcBlack);
    EXPECT_EQ(c[7], pcYellow);
    EXPECT_EQ(c[119], pcBlack);
    const PointDigits stays = ReadPointMarkList(stored("NEEDLE", "RESULTS_NEEDLE", "Q71", kDay1));
    EXPECT_EQ(stays, n);
}

TEST_F(TreatmentPage, RowsAreFoundByTheExactDateOfTheTest)
{
    seedThreeTests();
    PointDigits d;
    d.fill(pcBlack);
    d[0] = pcRed;
    // A row one millisecond after the first test belongs to no test.
    sql("INSERT INTO COLOR (ID_CLIENT, \"DATE\", RESULTS_COLOR) VALUES ('Q71', ?, ?)",
        {kDay1.addMSecs(1), WritePointMarkList(d, 2)});
    refreshAndChoose("Q71");
    open();
    EXPECT_EQ(colorMarker(0)->brushColor(), QColor(Qt::black));
    EXPECT_FALSE(Form1->FindColorRow(kDay1, "Q71"));
    EXPECT_TRUE(Form1->FindColorRow(kDay1.addMSecs(1), "Q71"));
    EXPECT_FALSE(Form1->FindColorRow(kDay1.addMSecs(1), "q71")) << "the code is compared exactly";
    Form1->Shape18_LMouseDown(colorMarker(2));
    Form1->Shape6MouseDown(shape("Shape13"));
    Form1->spSkinSpeedButton1Click();
    EXPECT_EQ(count("COLOR", "Q71"), 2);
    EXPECT_EQ(ReadPointMarkList(stored("COLOR", "RESULTS_COLOR", "Q71", kDay1))[2], pcGreen);
    // The first test's date keeps its milliseconds in the row.
    EXPECT_TRUE(Form1->FindColorRow(kDay1, "Q71"));
}

TEST_F(TreatmentPage, ValueTablesAndChartsOfTheCurrentTest)
{
    eval::TestValueArray v = all(100);
    v[at('A', true)] = 111; // on the upper bound: white
    v[at('I', true)] = 112; // above: red
    v[at('E', true)] = 88;  // below: blue
    v[at('F', true)] = 89;  // on the lower bound: white
    v[at('C', true)] = 77;
    v[at('C', false)] = 123;
    seedThreeTests(v);
    open();
    const eval::TestStats stats = eval::ComputeTestStats(v);
    ASSERT_EQ(stats.mean, 100);
    ASSERT_EQ(stats.corridor, 11);
    const QString date = eval::TestDateText(kDay1);
    // The tab shown is drawn at once, each other tab when it is shown.
    auto *tabs = ctl<QTabWidget>("spSkinPageControl1_L");
    EXPECT_EQ(Form1->TreatmentTabStale, (std::array<bool, 3>{false, true, true}));
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(2);
    EXPECT_EQ(Form1->TreatmentTabStale, (std::array<bool, 3>{false, false, false}));
    for (const std::unique_ptr<eval::TreatmentChart> &chart : Form1->TreatmentCharts) {
        const QList<eval::BarPoint> &bars = chart->bars().points();
        ASSERT_EQ(bars.size(), 24);
        QStringList labels;
        for (const eval::BarPoint &b : bars)
            labels << b.label;
        EXPECT_EQ(labels.join(""), "AIEFJBDLHGKCAIEFJBDLHGKC");
        EXPECT_EQ(bars[0].color, eval::kColorWhite);
        EXPECT_EQ(bars[1].color, eval::kColorRed);
        EXPECT_EQ(bars[2].color, eval::kColorBlue);
        EXPECT_EQ(bars[3].color, eval::kColorWhite);
        EXPECT_EQ(bars[11].value, 77);
        EXPECT_EQ(bars[23].value, 123);
        EXPECT_EQ(bars[23].color, eval::kColorRed);
        EXPECT_EQ(chart->upper()->count(), 25);
        EXPECT_EQ(chart->lower()->count(), 25);
        EXPECT_EQ(chart->upper()->at(24).y(), 111);
        EXPECT_EQ(chart->lower()->at(0).y(), 89);
        EXPECT_EQ(chart->barsTitle(), date);
        EXPECT_FALSE(chart->bars().marks()->isVisible());
    }
    EXPECT_EQ(Form1->TreatmentCharts[0]->chart()->title().replace(QChar(0xA0), u' '), "Left" + QString(37, u' ') + "Right");
    // The value tables: the left I value in its column's upper cell.
    for (const char *name : {"ImageData", "Image25_L", "Image30_L"}) {
        const QImage img = ctl<QLabel>(name)->pixmap().toImage();
        EXPECT_EQ(img.size(), ctl<QLabel>(name)->size()) << name << ": the table fills its holder";
        EXPECT_EQ(img.pixelColor(45, 18), QColor(0xEA, 0xEA, 0xEA)) << name << ": the head column";
        EXPECT_EQ(img.pixelColor(50, 18), QColor(Qt::black)) << name << ": a grid line";
        EXPECT_EQ(img.pixelColor(25, 18), QColor(0xEA, 0xEA, 0xEA)) << name << ": no line at x 25";
        EXPECT_EQ(img.pixelColor(60, 18), QColor(Qt::white)) << name << ": a value cell";
    }
    // The value tables: each value in its meridian's column, the left side above the right.
    for (const char *name : {"ImageData", "Image25_L", "Image30_L"}) {
        const QImage img = ctl<QLabel>(name)->pixmap().toImage();
        for (int k = 0; k < 12; ++k) {
            const int x = 55 + 25 * k;
            EXPECT_TRUE(CellShows(img, x, 5, QString::number(v[size_t(k)]), false)) << name << " left " << k;
            EXPECT_TRUE(CellShows(img, x, 25, QString::number(v[size_t(12 + k)]), false)) << name << " right " << k;
            EXPECT_TRUE(CellShows(img, x, 45, QString(QLatin1Char(kTestLayoutMeridians[size_t(k)])), true)) << name << k;
        }
    }
    // Drawing twice gives the same series.
    const QList<eval::BarPoint> before = Form1->TreatmentCharts[1]->bars().points();
    Form1->DrawTreatmentChart();
    EXPECT_EQ(Form1->TreatmentCharts[1]->bars().points(), before);
}

TEST_F(TreatmentPage, ResultTextsAreHeadedByTheNextTestAndTheLastTestsCannotBeTyped)
{
    seedThreeTests();
    open();
    auto *results = ctl<QTextEdit>("RxRichEdit1");
    auto *recommendation = ctl<QTextEdit>("RichEdit");
    EXPECT_EQ(ctl<QLabel>("spSkinLabel35")->text(), "Recomendations   " + eval::TestDateText(kDay1));
    EXPECT_EQ(ctl<QLabel>("spSkinLabel33")->text(), "Results   " + eval::TestDateText(kDay2));
    EXPECT_FALSE(results->isReadOnly());
    EXPECT_EQ(currentTest(), 1) << "looking at the next test leaves the cursor";
    results->textCursor().insertText("Better sleep.");
    recommendation->textCursor().insertText("Walk daily.");

    chooseTest(2);
    EXPECT_EQ(currentTest(), 3);
    EXPECT_TRUE(results->isReadOnly()) << "the last test has no result text yet";
    EXPECT_TRUE(results->toPlainText().isEmpty());
    EXPECT_TRUE(ctl<QLabel>("spSkinLabel33")->text().startsWith("Results   ("));
    // Test 1's texts were stored as rich text when it was left.
    EXPECT_TRUE(scalar("SELECT RESULT FROM TESTS WHERE CODE_TEST = 1").contains("Better sleep."));
    EXPECT_TRUE(scalar("SELECT RECOMENDATION FROM TESTS WHERE CODE_TEST = 1").startsWith("<!DOCTYPE HTML"));
    // On the last test only the recommendation is stored.
    recommendation->textCursor().insertText("Rest.");
    Form1->spSkinSpeedButton1Click();
    EXPECT_TRUE(scalar("SELECT RECOMENDATION FROM TESTS WHERE CODE_TEST = 3").contains("Rest."));
    EXPECT_TRUE(scalar("SELECT RESULT FROM TESTS WHERE CODE_TEST = 3").isEmpty());

    open();
    EXPECT_EQ(results->toPlainText(), "Better sleep.");
    EXPECT_EQ(recommendation->toPlainText(), "Walk daily.");
}

TEST_F(TreatmentPage, RichTextFormatTextsAreShownAsTheirPlainText)
{
    seedThreeTests();
    sql("UPDATE TESTS SET RECOMENDATION = ? WHERE CODE_TEST = 1",
        {QByteArray("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}"
                    "{\\colortbl ;\\red255\\green0\\blue0;}\\pard\\qc\\f0\\fs20 \\'cf\\'f0\\'e8\\b \\u1074?\\b0\\par "
                    "Second line\\par}")});
    refreshAndChoose("Q71");
    open();
    EXPECT_EQ(ctl<QTextEdit>("RichEdit")->toPlainText(), QString::fromUtf8("Прив\nSecond line"));
    // Shown, not changed: the stored text stays as it was.
    chooseTest(1);
    EXPECT_TRUE(scalar("SELECT RECOMENDATION FROM TESTS WHERE CODE_TEST = 1").startsWith("{\\rtf1"));
}

TEST_F(TreatmentPage, ZonesBlinkAndFourPartZonesActAsOne)
{
    seedThreeTests();
    open();
    TShape *third = shape("Zone22_3");
    Form1->Zone1MouseDown(third);
    EXPECT_EQ(Form1->SelectedShape, shape("Zone22_1"));
    EXPECT_TRUE(ctl<QPushButton>("spSkinSpeedButton26")->isEnabled());
    Form1->Shape6MouseDown(shape("Shape10")); // yellow
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(shape(QStringLiteral("Zone22_%1").arg(k))->brushColor(), QColor(255, 255, 0)) << k;
    EXPECT_EQ(Form1->ZoneCodes[21], zcYellow);
    int marked = 0;
    for (int code : Form1->ZoneCodes)
        marked += code != 0 ? 1 : 0;
    EXPECT_EQ(marked, 1);

    // Nine ticks toggle, the tenth shows the zone and stops.
    QList<bool> hidden;
    for (int t = 0; t < 10; ++t) {
        Form1->TimerZoneTimer();
        hidden << third->isHidden();
    }
    EXPECT_EQ(hidden, (QList<bool>{true, false, true, false, true, false, true, false, true, false}));
    EXPECT_FALSE(Form1->TimerZone->isActive());

    // Cut short by leaving the page mid-blink: shown again.
    Form1->Zone1MouseDown(shape("Zone5"));
    Form1->TimerZoneTimer();
    ASSERT_TRUE(shape("Zone5")->isHidden());
    Form1->spSkinSpeedButton1Click();
    EXPECT_FALSE(shape("Zone5")->isHidden());
    EXPECT_EQ(scalar("SELECT TYPEZONE FROM TESTS WHERE CODE_TEST = 1"), QString(21, u'0') + "5" + QString(30, u'0'));
}

TEST_F(TreatmentPage, AMarkerCutOffMidBlinkIsShownAgain)
{
    seedThreeTests();
    open();
    auto *tabs = ctl<QTabWidget>("spSkinPageControl1_L");
    tabs->setCurrentWidget(ctl<QWidget>("spSkinTabSheet2"));
    Form1->Shape18_LMouseDown(colorMarker(4));
    Form1->TimerZoneTimer();
    ASSERT_TRUE(colorMarker(4)->isHidden());
    tabs->setCurrentWidget(ctl<QWidget>("spSkinTabSheet3")); // the tab change ends the selection
    EXPECT_FALSE(colorMarker(4)->isHidden());
    EXPECT_EQ(Form1->SelectedShape, nullptr);

    // A needle blinking when the test changes.
    Form1->Shape137_LMouseDown(needleMarker(10));
    Form1->Image31_LClick(ctl<QWidget>("Image32_L"));
    Form1->TimerNeedleTimer();
    ASSERT_TRUE(Form1->CurrentNeedleImage->isHidden());
    chooseTest(1);
    chooseTest(0);
    ASSERT_NE(Form1->NeedleImages[10], nullptr);
    EXPECT_FALSE(Form1->NeedleImages[10]->isHidden());
    EXPECT_FALSE(Form1->TimerNeedle->isActive());
}

TEST_F(TreatmentPage, NeedlesByHand)
{
    seedThreeTests();
    open();
    // No marker selected: a needle picture places nothing.
    Form1->Image31_LClick(ctl<QWidget>("Image31_L"));
    EXPECT_TRUE(Form1->NeedlePointsEmpty());
    EXPECT_EQ(Form1->FindNeedleIndex(), kNoEntry);

    TShape *marker = needleMarker(13);
    Form1->Shape137_LMouseDown(marker);
    EXPECT_EQ(Form1->FindNeedleIndex(), 13);
    Form1->Image31_LClick(ctl<QWidget>("Image33_L"));
    Form1->Image31_LClick(ctl<QWidget>("Image31_L"));
    EXPECT_EQ(Form1->NeedlePointTable[13].kind, 1);
    int pictures = 0;
    for (QLabel *l : ctl<QWidget>("treatmentNeedleContents")->findChildren<QLabel *>()) {
        if (l->accessibleName().startsWith("Needle 1 on") || l->accessibleName().startsWith("Needle 3 on"))
            ++pictures;
    }
    EXPECT_EQ(pictures, 1) << "the kind 3 picture was freed";
    EXPECT_EQ(Form1->NeedleImages[13]->pos(), marker->pos() + QPoint(5, -13));
    EXPECT_EQ(Form1->NeedleImages[13]->size(), QSize(12, 14));
    // The needle blinks nine ticks and then stays.
    for (int t = 0; t < 9; ++t)
        Form1->TimerNeedleTimer();
    EXPECT_TRUE(Form1->NeedleImages[13]->isHidden());
    Form1->TimerNeedleTimer();
    EXPECT_FALSE(Form1->NeedleImages[13]->isHidden());
    EXPECT_FALSE(Form1->TimerNeedle->isActive());

    Form1->FindRightNeedlePoint("E6");
    EXPECT_EQ(Form1->FindNeedleIndex(), 73);
    Form1->FindLeftNeedlePoint("Z1");
    EXPECT_EQ(Form1->FindNeedleIndex(), kNoEntry) << "an unknown name selects nothing";

    Form1->Shape137_LMouseDown(marker);
    Form1->spSkinSpeedButton31_LClick(); // Clear
    EXPECT_EQ(Form1->NeedlePointTable[13].kind, 0);
    EXPECT_TRUE(Form1->NeedlePointsEmpty());
}

TEST_F(TreatmentPage, ZoneAlgorithmAddsRedZones)
{
    eval::TestValueArray v = all(100);
    v[at('F', true)] = 70;
    v[at('H', false)] = 130;
    seedThreeTests(v);
    open();
    Form1->Zone1MouseDown(shape("Zone1"));
    Form1->Shape6MouseDown(shape("Shape8")); // green by hand
    Form1->spSkinSpeedButton28Click();
    Form1->spSkinSpeedButton28Click();
    EXPECT_EQ(shape("Zone18a")->brushColor(), QColor(255, 0, 0));
    Form1->spSkinSpeedButton1Click();
    EXPECT_EQ(scalar("SELECT TYPEZONE FROM TESTS WHERE CODE_TEST = 1"), "3000200000000000220000000000002000000000002200000000");
}

TEST_F(TreatmentPage, PointRecipesFromTheTest)
{
    seedThreeTests();
    open();
    Form1->Shape18_LMouseDown(colorMarker(50));
    Form1->Shape6MouseDown(shape("Shape11")); // a hand mark the button replaces
    for (int press = 0; press < 2; ++press) {
        Form1->spSkinSpeedButton25Click();
        QMap<int, QColor> marked;
        for (int i = 0; i < kPointCount; ++i) {
            if (colorMarker(i)->brushColor() != QColor(Qt::black))
                marked.insert(i, colorMarker(i)->brushColor());
        }
        // All values equal: A and B with "+" on both hands.
        const QColor white(255, 255, 255), gray(128, 128, 128);
        QMap<int, QColor> expected;
        for (int hand : {0, 60}) {
            for (const char *p : {"A9", "E11", "L1", "I7", "B1", "J1", "K32"})
                expected.insert(FindPointEntry(QString::fromLatin1(p), hand), white);
            expected.insert(FindPointEntry(u"F5", hand), gray);
        }
        EXPECT_EQ(marked, expected) << "press " << press;
        EXPECT_EQ(Form1->SelectedShape, colorMarker(FindPointEntry(u"K32", 60)));
    }
    Form1->spSkinSpeedButton30_LClick();
    Form1->spSkinSpeedButton30_LClick();
    int needles = 0;
    for (const auto &e : Form1->NeedlePointTable)
        needles += e.kind != 0 ? 1 : 0;
    EXPECT_EQ(needles, 16);
    EXPECT_EQ(Form1->NeedlePointTable[size_t(FindPointEntry(u"A9", 0))].kind, 3);
    EXPECT_EQ(Form1->NeedlePointTable[size_t(FindPointEntry(u"D3", 60))].kind, 3);
    EXPECT_EQ(Form1->NeedlePointTable[size_t(FindPointEntry(u"K32", 60))].kind, 1);
    EXPECT_EQ(Form1->CurrentNeedleImage, Form1->NeedleImages[size_t(FindPointEntry(u"K32", 60))]);
    EXPECT_FALSE(Form1->TimerNeedle->isActive());
}

// The needle tab's "Zone Algorithm" pressed while a needle marker blinks in its hidden
// phase, with the needles from the test and from a questionnaire treatment's answers.
TEST_F(TreatmentPage, TheNeedleAlgorithmOverABlinkingMarkerLeavesItShown)
{
    seedThreeTests();
    addTreatment("Q71", kDay2, Form1->CurrentLanguage.toUpper());
    sql("INSERT INTO INQUIRER1 (ID, LANGUAGE, TEXT, COLOR, NEEDLE) VALUES (900, ?, 'q', '', 'A14#1&')",
        {Form1->CurrentLanguage.toUpper()});
    sql("INSERT INTO INQUIRER_CLIENT (ID, ID_CLIENT, ID_INQUIRER, DATE_INQUIRER, LANGUAGE, DEGREE, POWER, SIDE) "
        "VALUES (1, 'Q71', 900, ?, ?, '60', 'O ', 'L ')",
        {kDay2, Form1->CurrentLanguage.toUpper()});
    refreshAndChoose("Q71");
    open();
    ctl<QTabWidget>("spSkinPageControl1_L")->setCurrentWidget(ctl<QWidget>("spSkinTabSheet3"));
    for (int source : {0, 1}) {
        auto *box = ctl<QComboBox>("DateBox3");
        box->setCurrentIndex(source);
        emit box->activated(source);
        TShape *blinking = needleMarker(10); // E13, in no recipe and no answer
        Form1->Shape137_LMouseDown(blinking);
        Form1->TimerZoneTimer();
        ASSERT_TRUE(blinking->isHidden()) << source;
        Form1->spSkinSpeedButton30_LClick();
        EXPECT_FALSE(blinking->isHidden()) << source;
        EXPECT_FALSE(Form1->NeedlePointsEmpty()) << source << ": the button placed needles";
        EXPECT_NE(Form1->SelectedShape, blinking) << source;
        for (int t = 0; t < 10; ++t)
            Form1->TimerZoneTimer();
        EXPECT_FALSE(blinking->isHidden()) << source;
    }
}

TEST_F(TreatmentPage, MarksShowTheirColoursOnScreen)
{
    seedThreeTests();
    open();
    auto *tabs = ctl<QTabWidget>("spSkinPageControl1_L");
    Form1->Zone1MouseDown(shape("Zone10"));
    Form1->Shape6MouseDown(shape("Shape7"));
    Form1->StopZoneBlink();
    QImage zones = ctl<QWidget>("treatmentZoneContents")->grab().toImage();
    EXPECT_EQ(zones.pixelColor(shape("Zone10")->geometry().center()), QColor(255, 0, 0));
    EXPECT_EQ(zones.pixelColor(shape("Zone9")->geometry().center()), QColor(255, 255, 255));

    tabs->setCurrentWidget(ctl<QWidget>("spSkinTabSheet2"));
    Form1->Shape18_LMouseDown(colorMarker(30));
    Form1->Shape6MouseDown(shape("Shape13"));
    Form1->StopZoneBlink();
    const QImage points = ctl<QWidget>("treatmentColorContents")->grab().toImage();
    EXPECT_EQ(points.pixelColor(colorMarker(30)->geometry().center()), QColor(0, 128, 0));
    EXPECT_EQ(points.pixelColor(colorMarker(31)->geometry().center()), QColor(0, 0, 0));
}

TEST_F(TreatmentPage, OutsideTextReachesTheFiltersOnlyAsValues)
{
    addClient("Q71");
    addTest(1, "Q71", kDay1);
    addTreatment("Q71", kDay2, "ENG'LISH");
    addTreatment("Q71", kDay3, "ENG%");
    refreshAndChoose("Q71");
    Form1->CurrentLanguage = "Eng'lish";
    open();
    EXPECT_EQ(Form1->PageCode, pcTreatment);
    EXPECT_EQ(DataModule1->Inquirer_Treatment->RecordCount(), 1);
    EXPECT_EQ(items("DateBox2"), (QStringList{"Testing date", "Inquirer date"}));
    Form1->CurrentLanguage = "E%";
    open();
    EXPECT_EQ(DataModule1->Inquirer_Treatment->RecordCount(), 0) << "no pattern: the language is compared as it stands";
}

TEST_F(TreatmentPage, SwitchingTheSourceOfPointsStoresTheMarksBeingLeft)
{
    seedThreeTests();
    addTreatment("Q71", kDay2, Form1->CurrentLanguage.toUpper());
    refreshAndChoose("Q71");
    open();
    ASSERT_EQ(items("DateBox2"), (QStringList{"Testing date", "Inquirer date"}));
    auto choose = [this](const char *box, int index) {
        auto *b = ctl<QComboBox>(box);
        b->setCurrentIndex(index);
        emit b->activated(index);
    };
    auto hidden = [this](const char *name) { return ctl<QWidget>(name)->isHidden(); };
    // The "Zone Algorithm" button spans the value picture's place in the inquiry view.
    auto algorithmWidth = [this] { return ctl<QWidget>("spSkinSpeedButton25")->width(); };
    const int narrow = algorithmWidth(), wide = narrow + ctl<QWidget>("Image30_L")->width();

    // The left A14 red; choosing the source shown already stores nothing.
    Form1->Shape18_LMouseDown(colorMarker(0));
    Form1->Shape6MouseDown(shape("Shape12"));
    choose("DateBox2", 0);
    EXPECT_EQ(count("COLOR", "Q71"), 0);
    EXPECT_EQ(colorMarker(0)->brushColor(), QColor(255, 0, 0));

    // To the questionnaire treatment: the test's points are stored first.
    choose("DateBox2", 1);
    EXPECT_EQ(ReadPointMarkList(stored("COLOR", "RESULTS_COLOR", "Q71", kDay1))[0], pcRed);
    EXPECT_EQ(flags(), (QList<bool>{true, false, true, false, true, false}));
    EXPECT_EQ(colorMarker(0)->brushColor(), QColor(Qt::black));
    EXPECT_FALSE(hidden("InquirerGrid2"));
    EXPECT_TRUE(hidden("DBGrid5"));
    EXPECT_TRUE(hidden("Chart6_L"));
    EXPECT_TRUE(hidden("Image30_L"));
    EXPECT_TRUE(ctl<QWidget>("spSkinSpeedButton25")->isEnabled());
    EXPECT_EQ(algorithmWidth(), wide);
    // Moving to another test now stores and loads no colour points.
    chooseTest(1);
    chooseTest(0);
    EXPECT_EQ(count("COLOR", "Q71"), 1);
    EXPECT_EQ(colorMarker(0)->brushColor(), QColor(Qt::black));

    // Back to the test: its points come back with its own controls.
    choose("DateBox2", 0);
    EXPECT_EQ(flags(), (QList<bool>{true, true, true, false, false, false}));
    EXPECT_EQ(colorMarker(0)->brushColor(), QColor(255, 0, 0));
    EXPECT_TRUE(hidden("InquirerGrid2"));
    EXPECT_FALSE(hidden("DBGrid5"));
    EXPECT_FALSE(hidden("Image30_L"));
    EXPECT_EQ(algorithmWidth(), narrow);

    // Needles the same way: a kind 2 needle on the left I13 goes with the test.
    Form1->Shape137_LMouseDown(needleMarker(5));
    Form1->Image31_LClick(ctl<QWidget>("Image32_L"));
    choose("DateBox3", 1);
    EXPECT_EQ(ReadPointMarkList(stored("NEEDLE", "RESULTS_NEEDLE", "Q71", kDay1))[5], 2);
    EXPECT_EQ(flags(), (QList<bool>{true, true, false, false, false, true}));
    EXPECT_TRUE(Form1->NeedlePointsEmpty());
    EXPECT_FALSE(Form1->TimerNeedle->isActive());
    EXPECT_FALSE(hidden("InquirerGrid3"));
    EXPECT_TRUE(hidden("DBGrid6_L"));
    choose("DateBox3", 0);
    EXPECT_EQ(Form1->NeedlePointTable[5].kind, 2);
    EXPECT_FALSE(hidden("DBGrid6_L"));
    EXPECT_TRUE(hidden("InquirerGrid3"));
}

// The page button pressed again while a questionnaire treatment's points or needles are
// shown: they are stored as shown, and the test's marks that the page then loads never reach
// that treatment.
TEST_F(TreatmentPage, PressingThePageButtonAgainKeepsTheQuestionnaireTreatmentsOwnMarks)
{
    struct Case {
        const char *box, *column;
        int testDigit, ownDigit, blank;
    };
    const Case cases[] = {{"DateBox2", "POINT", pcGreen, pcRed, pcBlack}, {"DateBox3", "NEED", 1, 3, kNoNeedle}};
    for (const Case &c : cases) {
        sql("DELETE FROM TESTS");
        sql("DELETE FROM COLOR");
        sql("DELETE FROM NEEDLE");
        sql("DELETE FROM INQUIRER_TREATMENT");
        sql("DELETE FROM CLIENTS");
        seedThreeTests();
        storeMarksOfPoint3(); // the first test: point 3 green and needled (kind 1)
        PointDigits own;
        own.fill(c.blank);
        own[0] = c.ownDigit;
        sql(QStringLiteral("INSERT INTO INQUIRER_TREATMENT (ID_CLIENT, DATE_INQUIRER, LANGUAGE, ZONE, %1) "
                           "VALUES ('Q71', ?, ?, '', ?)").arg(QLatin1String(c.column)),
            {kDay2, Form1->CurrentLanguage.toUpper(), WritePointMarkList(own, c.blank)});
        refreshAndChoose("Q71");
        open();
        auto *box = ctl<QComboBox>(c.box);
        ASSERT_EQ(box->count(), 2) << c.box;
        box->setCurrentIndex(1);
        emit box->activated(1);

        Form1->spSkinSpeedButton4Click();
        EXPECT_EQ(Form1->PageCode, pcTreatment) << c.box;
        const PointDigits kept =
            ReadPointMarkList(scalar(QStringLiteral("SELECT %1 FROM INQUIRER_TREATMENT").arg(QLatin1String(c.column))));
        EXPECT_EQ(kept[0], c.ownDigit) << c.box;
        EXPECT_EQ(kept[3], c.blank) << c.box << ": the test's mark was stored into the treatment";
        // The page shows the first test again, with its own marks.
        EXPECT_EQ(flags(), (QList<bool>{true, true, true, false, false, false})) << c.box;
        EXPECT_EQ(colorMarker(3)->brushColor(), QColor(0, 128, 0)) << c.box;
        EXPECT_EQ(Form1->NeedlePointTable[3].kind, 1) << c.box;
    }
}

TEST_F(TreatmentPage, EachPressOfThePageButtonLinksOrUnlinksTheSerialColourLight)
{
    q7sim::ColorLightEmulator light;
    ASSERT_TRUE(light.start()) << light.errorText();
    light.setIdentifier("VirtualDe");
    struct Restore {
        ~Restore()
        {
            ColorDevice().CloseComPort();
            ColorDevice().setPortLister({});
            ColorDevice().setFrameDelay(SerialColorDevice::kFrameDelayMs);
            DeviceLink().DllDeviceName.clear();
        }
    } restore;
    ColorDevice().setFrameDelay(5);
    ColorDevice().setReplyWait(2000);
    ColorDevice().setPortLister([&light] { return QStringList{QString::fromStdString(light.slavePath())}; });
    DeviceLink().DllDeviceName = AppFolders().makerDir + "/Data/lite-probe.so";
    seedThreeTests();
    auto status = [this] { return ctl<QLabel>("spSkinStatusPanel3")->text(); };

    open();
    EXPECT_TRUE(Form1->ComDeviceConnected);
    EXPECT_EQ(Form1->ComDeviceId, "Virtual Device v1.0");
    EXPECT_EQ(status(), "Device ID: Virtual Device v1.0");
    EXPECT_EQ(Form1->PageCode, pcTreatment);

    light.clearFrames();
    open();
    EXPECT_FALSE(Form1->ComDeviceConnected);
    EXPECT_EQ(status(), "Device ID: Device is not connected");
    light.waitForFrames(1, 1000);
    EXPECT_EQ(light.frameBytes(), (std::vector<q7sim::Frame>{{0x08, 0x00, 0x00, 0x00}})) << "the light goes off";
    EXPECT_FALSE(ColorDevice().portHeld());
    EXPECT_EQ(Form1->PageCode, pcTreatment);

    // With the probe's own library the light is the probe's: the serial port is never used.
    DeviceLink().DllDeviceName = DefaultLibraryPath(AppFolders().makerDir);
    light.clearFrames();
    open();
    open();
    EXPECT_FALSE(Form1->ComDeviceConnected);
    EXPECT_TRUE(light.frameBytes().empty());
}

TEST(PageCodeHold, TheCodeAfterIsSetHoweverTheHandlerEnds)
{
    int code = pcTreatment;
    try {
        PageCodeHold hold(code, pcTreatmentBusy, pcTreatment);
        EXPECT_EQ(code, pcTreatmentBusy);
        throw std::runtime_error("a step failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(code, pcTreatment);
}
