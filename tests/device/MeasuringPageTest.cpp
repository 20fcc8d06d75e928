// The measuring page's points: grid layout, navigation, completeness, the 120-point
// quadrants and the rows a finished test stores.

#include "tests/device/DeviceTestSupport.h"

#include "core/SharedTypes.h"

using namespace q7test;

namespace {

// Point records laid out as Dots.INI lays them out: quadrant blocks of 30 (yang right, yin
// right, yang left, yin left), five points per meridian row.
TDotPoints layoutDots()
{
    // The block order matches the shipped file: e = 95 gives block 3 (yin, left), row (95 % 30) /
    // 5 = 1 and column 95 % 5 + 1 = 1; names are P plus the element number, so a test can tell
    // which record was shown.
    TDotPoints dots;
    for (int e = 0; e < kDotCount; ++e) {
        TDotPoint &d = dots[size_t(e)];
        const int block = e / 30;
        d.yin = block % 2 == 1;
        d.left = block >= 2;
        d.row = (e % 30) / 5;
        d.col = e % 5 + 1;
        d.name = QStringLiteral("P%1").arg(e);
    }
    return dots;
}

int column(const char *name)
{
    // Finds a name's column in kTestLayout, giving -1 when the name is not among the 24.
    for (int i = 0; i < 24; ++i) {
        if (QLatin1String(kTestLayout[size_t(i)]) == QLatin1String(name))
            return i;
    }
    return -1;
}

class MeasuringPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test begins with a 24-point test for client Q75 over these records, at position 1.
        s().Dots = layoutDots();
        s().TestClient = QStringLiteral("Q75");
        s().StartDiagnostics24();
    }
    MeasuringSession &s() { return *rig.session; }
    void fill24(const QString &text)
    {
        // The session's grid arrays are indexed column first, then row.
        for (int p = 1; p <= 24; ++p) {
            const GridCell c = Cell24OfPosition(p);
            s().LStringGridCells[size_t(c.col)][size_t(c.row)] = text;
        }
    }
    void set24(int position, const QString &text)
    {
        const GridCell c = Cell24OfPosition(position);
        s().LStringGridCells[size_t(c.col)][size_t(c.row)] = text;
    }
    // The tick's part: the current 120-point cell receives a reading.
    void measure120(int reading)
    {
        // Writes straight into the grid cell of the current 120-point index, as a measuring tick
        // would, without the probe.
        const GridCell c = s().CurrentCell120();
        s().StringGrid120Cells[size_t(c.col)][size_t(c.row)] = QString::number(reading);
    }
    void goTo120(int index)
    {
        // Moves only forward, through NextPoint(false); a target at or below the current index
        // leaves the point unchanged.
        while (s().Point120Index < index)
            s().NextPoint(false);
    }

    SessionRig rig;
};

} // namespace

TEST(MeasuringLayout, PositionsIndexesAndCells)
{
    // Positions run down each column, six per column: 1 to 6 in column 1, 7 to 12 in column 2;
    // column 3 is skipped, so position 13 starts column 4.
    EXPECT_EQ(Cell24OfPosition(1), (GridCell{1, 1}));
    EXPECT_EQ(Cell24OfPosition(6), (GridCell{1, 6}));
    EXPECT_EQ(Cell24OfPosition(7), (GridCell{2, 1}));
    EXPECT_EQ(Cell24OfPosition(13), (GridCell{4, 1}));
    EXPECT_EQ(Cell24OfPosition(24), (GridCell{5, 6}));
    for (int p = 1; p <= 24; ++p)
        EXPECT_EQ(Position24OfCell(Cell24OfPosition(p).col, Cell24OfPosition(p).row), p);
    // Cells outside the 24 positions, such as the covered column 3, column 0 or row 0, map to
    // position 0.
    EXPECT_EQ(Position24OfCell(3, 2), 0);
    EXPECT_EQ(Position24OfCell(0, 2), 0);
    EXPECT_EQ(Position24OfCell(1, 0), 0);

    // Within a quadrant, offset k = index - 1 - 30 x quadrant gives row k / 5 and column k % 5 +
    // 1: index 30 is k = 29, cell (5, 5), and 31 starts the next quadrant at (1, 0).
    EXPECT_EQ(Cell120OfIndex(30), (GridCell{5, 5}));
    EXPECT_EQ(Cell120OfIndex(31), (GridCell{1, 0}));
    EXPECT_EQ(QuadrantOfIndex(30), 0);
    EXPECT_EQ(QuadrantOfIndex(31), 1);
    EXPECT_EQ(QuadrantOfIndex(61), 2);
    EXPECT_EQ(QuadrantOfIndex(120), 3);
    // Quadrant 3 is yang right; cell (3, 2) is offset 2 x 5 + 3 - 1 = 12, so index 90 + 12 + 1 =
    // 103.
    EXPECT_EQ(Index120OfCell(3, 2, false, false), 103);
    for (int i = 1; i <= 120; ++i) {
        const int q = QuadrantOfIndex(i);
        EXPECT_EQ(Index120OfCell(Cell120OfIndex(i).col, Cell120OfIndex(i).row, QuadrantIsYin(q), QuadrantIsLeft(q)), i);
    }

    // The 24-point records lie on their own meridian rows and sides.
    const TDotPoints dots = layoutDots();
    // Each 24-point record must share its grid column's side and yin or yang, and lie on the
    // cell's row.
    for (int p = 1; p <= 24; ++p) {
        const TDotPoint &d = dots[size_t(kPoint24Dots[size_t(p - 1)])];
        const GridCell c = Cell24OfPosition(p);
        EXPECT_EQ(d.yin, Cell24IsYin(c.col)) << p;
        EXPECT_EQ(d.left, Cell24IsLeft(c.col)) << p;
        EXPECT_EQ(d.row + 1, c.row) << p;
    }
}

TEST(MeasuringLayout, MeasuredCellsAndMarkers)
{
    // A cell counts as measured only when it holds a whole number from 1 to 200, surrounding
    // spaces allowed; empty, zero, 201, negative, fractional, non-numeric and too-large text all
    // count as unmeasured.
    for (const char *missing : {"", "0", "201", " 7a", "-5", "12.5", "99999999999"})
        EXPECT_FALSE(CellMeasured(QString::fromLatin1(missing))) << missing;
    for (const char *measured : {"1", " 12 ", "200"})
        EXPECT_TRUE(CellMeasured(QString::fromLatin1(measured))) << measured;

    // On the left yin picture the offsets add to the origin: 300 + 40 = 340 and 20 + 100 = 120.
    EXPECT_EQ(PlaceMarker(HandPicture::InL, 300, 20, 1.0, 40, 100).left, 340);
    EXPECT_EQ(PlaceMarker(HandPicture::InL, 300, 20, 1.0, 40, 100).top, 120);
    EXPECT_EQ(PlaceMarker(HandPicture::InR, 0, 0, 1.0, 40, 100).left, 236);
    EXPECT_EQ(PlaceMarker(HandPicture::YanR, 0, 0, 1.0, 40, 100).left, 230);
    // Right-hand pictures are mirrored at every scale.
    EXPECT_EQ(PlaceMarker(HandPicture::InR, 0, 0, 0.5, 40, 100).left, 118);
    // Here 10 + 20.5 rounds to 31.
    EXPECT_EQ(PlaceMarker(HandPicture::YanL, 10, 0, 0.5, 41, 101).left, 31); // 20.5 rounds away from zero
    EXPECT_DOUBLE_EQ(HandScale(510, 470), 1.0);
    EXPECT_DOUBLE_EQ(HandScale(255, 470), 0.5);
    EXPECT_DOUBLE_EQ(HandScale(2000, 927), 2.0); // the height limits
    // A zero-sized area gives scale 0.
    EXPECT_EQ(HandScale(0, 0), 0.0);

    // Each call switches the marker colour to the other of the two values.
    EXPECT_EQ(NextMarkerColor(0xFFFFFF), 0x0000FFu);
    EXPECT_EQ(NextMarkerColor(0x0000FF), 0xFFFFFFu);
}

TEST_F(MeasuringPage, StoredValuesOfA24PointTest)
{
    // With every cell at 100, each stored value shows its column's factor; the single 50 lands in
    // RSP.
    fill24(QStringLiteral("100"));
    set24(11, QStringLiteral(" 50 ")); // right yin, row 5: D
    const Test24Row row = MakeTest24Row(s().LStringGridCells, QStringLiteral("Q75"));
    const std::pair<const char *, int> expected[] = {
        {"LLU", 86},  {"LPC", 93},  {"LHT", 112}, {"LLV", 93},  {"LSP", 81},  {"LKI", 92},
        {"LLI", 100}, {"LTH", 127}, {"LSI", 100}, {"LST", 109}, {"LGB", 126}, {"LBL", 114},
        {"RLU", 86},  {"RSP", 40},  {"RTH", 127}, {"RGB", 126},
    };
    for (auto [name, value] : expected)
        EXPECT_EQ(row.values[size_t(column(name))], value) << name;
    EXPECT_EQ(row.clientCode, QStringLiteral("Q75"));
}

TEST_F(MeasuringPage, NextAtThe24thPointFillsGapsBeforeStoring)
{
    fill24(QStringLiteral("100"));
    // Clearing position 3 leaves one gap; cell (5, 6) is position 24.
    set24(3, QString());
    s().LStringGridClick(5, 6);
    ASSERT_EQ(s().Point24Index, 24);
    // Next at the last point with a gap moves to the first gap instead of storing.
    s().NextButtonClick();
    EXPECT_EQ(s().Point24Index, 3);
    EXPECT_TRUE(rig.host.stored24.empty());

    // Auto-next (force) from point 10 goes back to the gap as well.
    s().LStringGridClick(2, 4);
    ASSERT_EQ(s().Point24Index, 10);
    s().NextPoint(true);
    EXPECT_EQ(s().Point24Index, 3);

    // Complete: stored once for the test's client, results shown, a fresh test started.
    set24(3, QStringLiteral("120"));
    // With no gap left, the forced move stores, shows the results and starts a fresh test.
    s().NextPoint(true);
    ASSERT_EQ(rig.host.stored24.size(), 1u);
    EXPECT_EQ(rig.host.stored24[0].clientCode, QStringLiteral("Q75"));
    EXPECT_EQ(rig.host.stored24[0].values[2], 134); // LHT: E row 3, 120 x 1.12
    EXPECT_EQ(rig.host.events, (QStringList{QStringLiteral("store24"), QStringLiteral("results24")}));
    EXPECT_EQ(s().Point24Index, 1);
    // 1 means position 1 is missing, because the fresh test emptied every cell.
    EXPECT_EQ(FirstMissing24(s().LStringGridCells), 1);
}

TEST_F(MeasuringPage, AFailedStoreKeepsTheTestAndIsNotRepeated)
{
    rig.host.storeResult = false;
    fill24(QStringLiteral("100"));
    s().LStringGridClick(5, 6);
    // Auto-next with no wait: one timer tick tries the move from position 24, which stores.
    s().AutoNext = true;
    s().AutoNextWait = 0;
    rig.autoNext.start(10);
    s().TimerAutoNextTimer();
    // A failed store stops the timer, so no later tick stores again, and no results are shown.
    EXPECT_FALSE(rig.autoNext.isActive());
    EXPECT_EQ(rig.host.events, QStringList{QStringLiteral("store24")});
    // 0 from FirstMissing24 means no gap: the complete values remain.
    EXPECT_EQ(FirstMissing24(s().LStringGridCells), 0) << "values kept";
    EXPECT_TRUE(s().HasUnsavedTest());
    // FinishDiagnostics reports the failed store with false.
    EXPECT_FALSE(s().FinishDiagnostics());

    // A page left while a move was pending: the move does not happen.
    rig.host.storeResult = true;
    // The page was left before the tick: the tick only stops the timer and stores nothing,
    // although storing would now succeed.
    rig.host.pageCode = pcClients;
    rig.autoNext.start(10);
    s().TimerAutoNextTimer();
    EXPECT_FALSE(rig.autoNext.isActive());
    EXPECT_TRUE(rig.host.stored24.empty());
}

TEST_F(MeasuringPage, FinishDiagnosticsStoresOnlyACompleteTest)
{
    fill24(QStringLiteral("100"));
    // A 0 reading counts as unmeasured, so the test is incomplete.
    set24(20, QStringLiteral("0"));
    // An incomplete test is not stored: FinishDiagnostics returns true, moves to the gap at
    // position 20, and nothing counts as unsaved.
    EXPECT_TRUE(s().FinishDiagnostics());
    EXPECT_TRUE(rig.host.stored24.empty());
    EXPECT_EQ(s().Point24Index, 20);
    EXPECT_FALSE(s().HasUnsavedTest());

    // Once complete, the test counts as unsaved until FinishDiagnostics stores it.
    set24(20, QStringLiteral("77"));
    EXPECT_TRUE(s().HasUnsavedTest());
    EXPECT_TRUE(s().FinishDiagnostics());
    EXPECT_EQ(rig.host.stored24.size(), 1u);
    EXPECT_FALSE(s().HasUnsavedTest());
}

TEST_F(MeasuringPage, GridClicksAndClearAll)
{
    s().CountADC = 17;
    // Column 3 holds no positions, so the click neither moves the point nor resets the ADC count.
    s().LStringGridClick(3, 2); // covered column: nothing changes
    EXPECT_EQ(s().Point24Index, 1);
    EXPECT_EQ(s().CountADC, 17);
    // Moving to a new point resets CountADC; position 13 shows record 60, the first of the yang
    // left block.
    s().LStringGridClick(4, 1);
    EXPECT_EQ(s().Point24Index, 13);
    EXPECT_EQ(s().CountADC, 0);
    EXPECT_EQ(rig.host.shownPoint, QStringLiteral("P60"));

    fill24(QStringLiteral("55"));
    // Clear all empties every cell but keeps the current point.
    s().ClearAllClick();
    EXPECT_EQ(FirstMissing24(s().LStringGridCells), 1);
    EXPECT_EQ(s().Point24Index, 13) << "the current point stays";

    s().PreviousButtonClick();
    EXPECT_EQ(s().Point24Index, 12);
}

TEST_F(MeasuringPage, Navigation120CrossesQuadrants)
{
    // The 120-point test starts at index 1 in the yin left quadrant.
    s().StartDiagnostics120();
    EXPECT_EQ(s().DiagMode, 2);
    EXPECT_TRUE(s().QuadrantYin && s().QuadrantLeft);
    goTo120(30);
    EXPECT_EQ(s().CurrentCell120(), (GridCell{5, 5}));
    EXPECT_TRUE(s().QuadrantYin);
    // Crossing from 30 to 31 switches to yang left and starts its grid at (1, 0); record 60 is
    // that quadrant's first point.
    s().NextPoint(false);
    EXPECT_EQ(s().Point120Index, 31);
    EXPECT_EQ(s().CurrentCell120(), (GridCell{1, 0}));
    EXPECT_FALSE(s().QuadrantYin);
    EXPECT_TRUE(s().QuadrantLeft);
    EXPECT_EQ(rig.host.shownPoint, QStringLiteral("P60"));
    goTo120(61);
    EXPECT_TRUE(s().QuadrantYin);
    EXPECT_FALSE(s().QuadrantLeft);

    // In yin right, cell (3, 2) is offset 12, so the index is 60 + 12 + 1 = 73; the quadrant
    // button keeps the cell, giving 90 + 13 = 103.
    s().StringGrid120Click(3, 2);
    EXPECT_EQ(s().Point120Index, 73);
    s().QuadrantButtonClick(false, false); // yang right, same cell
    EXPECT_EQ(s().Point120Index, 103);
    s().StringGrid120Click(0, 2); // the fixed letter column
    EXPECT_EQ(s().Point120Index, 103);
}

TEST_F(MeasuringPage, A120PointTestIsStoredWithItsMeasuredPoints)
{
    s().StartDiagnostics120();
    measure120(40); // yin left, row 0 (A 0.86), column 1: element 90
    // Moving to 120 passes through all four quadrants and ends in yang right; next from there
    // stores the test.
    goTo120(120);
    EXPECT_FALSE(s().QuadrantYin || s().QuadrantLeft);
    s().NextPoint(false);
    ASSERT_EQ(rig.host.stored120.size(), 1u);
    const Dots120Row &row = rig.host.stored120[0];
    EXPECT_EQ(row.dots[0], QStringLiteral("34"));
    // Only the one measured point has a value; the other 119 are stored as 0.
    EXPECT_EQ(std::count(row.dots.begin(), row.dots.end(), QStringLiteral("0")), 119);
    EXPECT_EQ(row.clientCode, QStringLiteral("Q75"));
    EXPECT_EQ(rig.host.events.last(), QStringLiteral("results120"));
    // After storing, a fresh test starts at index 1.
    EXPECT_EQ(s().Point120Index, 1);

    // Nothing measured: next at 120 stays, FinishDiagnostics stores nothing.
    goTo120(120);
    // With nothing measured there is nothing to store, so next at 120 stays put.
    s().NextPoint(false);
    EXPECT_EQ(s().Point120Index, 120);
    EXPECT_TRUE(s().FinishDiagnostics());
    EXPECT_EQ(rig.host.stored120.size(), 1u);

    // DotsLayout: element 0 -> DOT91, 30 -> DOT61, 60 -> DOT31, 90 -> DOT1.
    TDotPoints dots = layoutDots();
    dots[0].value = 1;
    dots[30].value = 2;
    dots[60].value = 3;
    dots[90].value = 4;
    const Dots120Row layout = MakeDots120Row(dots, QStringLiteral("Q7"));
    EXPECT_EQ(layout.dots[90], QStringLiteral("1"));
    EXPECT_EQ(layout.dots[60], QStringLiteral("2"));
    EXPECT_EQ(layout.dots[30], QStringLiteral("3"));
    EXPECT_EQ(layout.dots[0], QStringLiteral("4"));
}

TEST_F(MeasuringPage, ARevisitedQuadrantIsFactoredOnce)
{
    s().StartDiagnostics120();
    s().StringGrid120Click(1, 4); // yin left, row 4: D (0.82)
    measure120(100);
    // Leaving and returning to yin left twice must not apply the factor to the same reading again.
    s().QuadrantButtonClick(false, true);
    s().QuadrantButtonClick(true, true);
    EXPECT_EQ(s().StringGrid120Cells[1][4], QStringLiteral("100")) << "the grid shows the reading";
    s().QuadrantButtonClick(false, false);
    s().QuadrantButtonClick(true, true);

    // Previous across a quadrant boundary collects and shows as well.
    goTo120(31);
    s().PreviousPoint();
    EXPECT_EQ(s().Point120Index, 30);
    EXPECT_EQ(s().StringGrid120Cells[1][4], QStringLiteral("100"));

    ASSERT_TRUE(s().FinishDiagnostics());
    ASSERT_EQ(rig.host.stored120.size(), 1u);
    // dots[20] is DOT21, which holds yin left row 4, column 1 (element 110); the reading 100 is
    // stored as 81, a single factoring.
    EXPECT_EQ(rig.host.stored120[0].dots[20], QStringLiteral("81"));
    // FinishDiagnostics shows the stored test without navigation, hence stored120 rather than
    // results120.
    EXPECT_EQ(rig.host.events.last(), QStringLiteral("stored120"));
}

TEST_F(MeasuringPage, StoredValuesAbove200AreStillATest)
{
    s().StartDiagnostics120();
    s().QuadrantButtonClick(false, true); // yang left
    s().StringGrid120Click(2, 1);         // row 1: J (1.28)
    // 200 x 1.28 = 256, which is stored as 255.
    measure120(200);
    EXPECT_TRUE(s().HasUnsavedTest());
    s().QuadrantButtonClick(true, true);
    EXPECT_TRUE(s().Any120Measured());
    ASSERT_TRUE(s().FinishDiagnostics());
    ASSERT_EQ(rig.host.stored120.size(), 1u);
    // Element 66 is yang left (block 2), row 1, column 2: 60 + 1 x 5 + 2 - 1.
    EXPECT_EQ(rig.host.stored120[0].dots[DotsElementColumn(66) - 1], QStringLiteral("255"));

    // Clear all forgets every point of the 120-point test.
    measure120(50);
    // Clear all forgets the reading just written as well as the points already collected, so
    // nothing is unsaved.
    s().ClearAllClick();
    EXPECT_FALSE(s().HasUnsavedTest());
    // Collecting again from the emptied grid shows that no earlier reading survives.
    s().Collect120Values();
    EXPECT_FALSE(s().Any120Measured());
}

#include "ui_MeasuringPage.h"

#include <QCheckBox>
#include <QFile>
#include <QXmlStreamReader>
#include <QSet>
#include <QSpinBox>
#include <QTableWidget>
#include <QtCharts/QChartView>

TEST(MeasuringPageForm, HoldsEveryControlUnderItsName)
{
    QWidget panel;
    Ui::MeasuringPage ui;
    ui.setupUi(&panel);
    // The panel keeps the object name DiagnosticOld, and each listed control must be found under
    // its own object name.
    EXPECT_EQ(panel.objectName(), QStringLiteral("DiagnosticOld"));
    for (const char *name :
         {"spSkinScrollBox3", "spSkinGroupBox4", "spSkinComboBox5", "spSkinGroupBox5", "spSkinSpeedButton14",
          "spSkinSpeedButton20", "spSkinCheckRadioBox2", "Label20", "spSkinSpinEdit2", "GoToNewDiag", "Diagnostic1Panel",
          "Chart1", "Label8", "Label10", "Label11", "Shape1", "InL", "InR", "YanL", "YanR", "SelectPoint", "Label13",
          "Label14", "Label15", "LStringGrid", "RStringGrid", "StringGrid120", "spSkinLabel24", "spSkinLabel25",
          "InDiagButton1", "YangDiagButton1", "InDiagButton2", "YangDiagButton2", "spSkinSpeedButton22",
          "spSkinSpeedButton23", "spSkinSpeedButton24"})
        EXPECT_NE(panel.findChild<QWidget *>(QLatin1String(name)), nullptr) << name;

    EXPECT_NE(qobject_cast<QChartView *>(ui.Chart1), nullptr);
    EXPECT_EQ(ui.LStringGrid->columnCount(), 6);
    EXPECT_EQ(ui.LStringGrid->rowCount(), 7);
    EXPECT_EQ(ui.RStringGrid->columnCount(), 2);
    EXPECT_EQ(ui.StringGrid120->columnCount(), 6);
    EXPECT_EQ(ui.StringGrid120->rowCount(), 6);
    // The grid is read-only, so its cells change only through the session.
    EXPECT_EQ(ui.LStringGrid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(ui.spSkinCheckRadioBox2->isChecked());
    EXPECT_EQ(ui.spSkinSpinEdit2->maximum(), 5);
    EXPECT_TRUE(ui.spSkinSpeedButton14->isChecked());

    // Layouts and spacers carry names of their own: several forms' controls meet in one class.
    QFile file(sourceDir() + QStringLiteral("/device/MeasuringPage.ui"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QSet<QString> names;
    while (!xml.atEnd()) {
        // Every layout and spacer in the form file must have its own name starting with
        // "measuring".
        if (xml.readNext() == QXmlStreamReader::StartElement && (xml.name() == u"layout" || xml.name() == u"spacer")) {
            const QString name = xml.attributes().value(QStringLiteral("name")).toString();
            EXPECT_TRUE(name.startsWith(QStringLiteral("measuring"))) << name.toStdString();
            EXPECT_FALSE(names.contains(name)) << name.toStdString();
            names.insert(name);
        }
    }
    EXPECT_GE(names.size(), 10);
    // Picture-only controls say what they show.
    for (QWidget *w : {static_cast<QWidget *>(ui.InL), static_cast<QWidget *>(ui.YanR), static_cast<QWidget *>(ui.SelectPoint),
                       static_cast<QWidget *>(ui.spSkinSpeedButton22), static_cast<QWidget *>(ui.spSkinSpeedButton24)})
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
}

#include "device/HandPictures.h"
#include "device/MeasuringPageView.h"

namespace {

// A host that shows the session on the page's controls, as the main window does.
class ViewHost : public RecordingHost {
public:
    // Forwards the show calls to the page's view functions; the referenced form must outlive the
    // host.
    explicit ViewHost(Ui::MeasuringPage &ui) : ui_(ui) {}
    void ShowGridCell(MeasuringGrid g, int col, int row, const QString &text) override { ShowMeasuringCell(ui_, g, col, row, text); }
    void SelectGridCell(MeasuringGrid g, int col, int row) override { SelectMeasuringCell(ui_, g, col, row); }
    void ShowDiagMode(int mode) override { ShowMeasuringMode(ui_, mode); }
    void ShowQuadrant(bool yin, bool left) override { ShowMeasuringQuadrant(ui_, yin, left); }
    void ShowPoint(const TDotPoint &dot, HandPicture picture) override
    {
        ShowMeasuringPoint(ui_, dot, picture, QStringLiteral("Point"), QStringLiteral("Meridian"), QStringLiteral("Energy"));
    }

private:
    Ui::MeasuringPage &ui_;
};

} // namespace

TEST(MeasuringPageForm, ShowsTheSessionOnItsControls)
{
    QWidget panel;
    Ui::MeasuringPage ui;
    ui.setupUi(&panel);
    LiveChart chart;
    SetupMeasuringPage(ui, chart);
    panel.resize(1000, 700);
    ui.Shape1->resize(510, 470);
    LayoutHandPictures(ui);
    ASSERT_DOUBLE_EQ(MeasuringHandScale(ui), 1.0);
    // An area of 510 x 470 fits the pair at scale 1, each picture 255 x 457, with the left yin
    // picture in the right half.
    EXPECT_EQ(ui.InL->geometry(), QRect(255, 0, 255, 457));
    EXPECT_FALSE(ui.InL->pixmap().isNull()) << "the drawn pictures lie beside the program";

    // QTableWidget::item takes the row first, so item(5, 0) is row 5 of column 0.
    EXPECT_EQ(ui.LStringGrid->item(5, 0)->text(), QStringLiteral("D"));
    EXPECT_EQ(ui.LStringGrid->item(2, 3)->text(), QStringLiteral("J"));
    EXPECT_EQ(ui.LStringGrid->item(0, 2)->text(), QStringLiteral("R"));
    EXPECT_FALSE(ui.LStringGrid->item(2, 3)->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(ui.LStringGrid->item(2, 4)->flags() & Qt::ItemIsSelectable);

    int changes = 0;
    // Counts index changes: FillDeviceCombo must select the saved entry without emitting one.
    QObject::connect(ui.spSkinComboBox5, &QComboBox::currentIndexChanged, [&] { ++changes; });
    DeviceList list;
    list.items = QStringList{QStringLiteral("device1"), QStringLiteral("lite-probe")};
    list.selected = 1;
    FillDeviceCombo(ui, list);
    EXPECT_EQ(ui.spSkinComboBox5->currentText(), QStringLiteral("lite-probe"));
    EXPECT_EQ(changes, 0);

    ViewHost host(ui);
    MeasuringSession session(host);
    ASSERT_TRUE(ReadDotsIni(programDir() + QStringLiteral("/Dots.INI"), session.Dots).ok());
    session.StartDiagnostics24();
    // The session stores column then row, so cell [2][5] appears as item(5, 2).
    session.LStringGridCells[2][5] = QStringLiteral("64");
    session.ShowAllCells();
    EXPECT_EQ(ui.LStringGrid->item(5, 2)->text(), QStringLiteral("64"));

    // Position 20 (right yang, J5): marker on the right yang picture, centred on its dot.
    session.LStringGridClick(5, 2);
    EXPECT_EQ(ui.LStringGrid->currentColumn(), 5);
    EXPECT_EQ(ui.LStringGrid->currentRow(), 2);
    EXPECT_TRUE(ui.YanR->isVisibleTo(&panel));
    EXPECT_FALSE(ui.InR->isVisibleTo(&panel));
    const QPoint drawn = HandPointOnPicture(false, false, 1, 4) + ui.YanR->pos();
    EXPECT_LE((ui.SelectPoint->geometry().center() - drawn).manhattanLength(), 2);
    // A wider area centres the pair of pictures; the marker stays on its point.
    ui.Shape1->resize(710, 470);
    LayoutHandPictures(ui);
    EXPECT_EQ(ui.YanR->geometry(), QRect(100, 0, 255, 457));
    EXPECT_LE((ui.SelectPoint->geometry().center() - (HandPointOnPicture(false, false, 1, 4) + ui.YanR->pos())).manhattanLength(), 2);
    // The caption passed by ViewHost comes first, then the point's name or meridian.
    EXPECT_EQ(ui.Label13->text(), QStringLiteral("Point   J5"));
    EXPECT_EQ(ui.Label14->text(), QStringLiteral("Meridian   J - Triple heater"));

    // Switching to 120 points swaps the visible grid boxes and checks the mode button.
    session.StartDiagnostics120();
    EXPECT_TRUE(ui.measuringGrid120Box->isVisibleTo(&panel));
    EXPECT_FALSE(ui.measuringGrid24Box->isVisibleTo(&panel));
    EXPECT_TRUE(ui.spSkinSpeedButton20->isChecked());
    session.QuadrantButtonClick(false, false);
    EXPECT_TRUE(ui.YangDiagButton2->isChecked());
    EXPECT_EQ(ui.StringGrid120->item(1, 0)->text(), QStringLiteral("J"));
}

TEST_F(MeasuringPage, AskedBeforeACompleteTestIsReplaced)
{
    // DialogAnswers answers every question with No until setResult changes it.
    DialogAnswers answers(plat::MsgResult::No);
    EXPECT_TRUE(s().ResolveUnsavedTest()) << "nothing to ask about";
    EXPECT_TRUE(answers.messages().isEmpty());

    fill24(QStringLiteral("90"));
    // A complete test asks once; No stores nothing yet keeps the values, as the later Yes still
    // finds a complete test to store.
    EXPECT_TRUE(s().ResolveUnsavedTest());
    EXPECT_EQ(answers.messages().size(), 1);
    EXPECT_TRUE(rig.host.stored24.empty());

    answers.setResult(plat::MsgResult::Yes);
    rig.host.storeResult = false;
    // Yes with a failing store returns false and keeps the values.
    EXPECT_FALSE(s().ResolveUnsavedTest()) << "storing failed: the test stays";
    EXPECT_EQ(FirstMissing24(s().LStringGridCells), 0);
    rig.host.storeResult = true;
    EXPECT_TRUE(s().ResolveUnsavedTest());
    EXPECT_EQ(rig.host.stored24.size(), 1u);
}
