/*
 * Tests of ResultsView, each run on its own offscreen results page: the bar charts by side and by
 * meridian, the 3D pairs, the comparison of ticked tests with legend marks, the circle diagram,
 * the 120-point pair charts, chart kind switching and the meridian pair box. Most tests draw from
 * fixtureStats(), whose mean 99 and corridor 10 fix which bars are red, blue or green. The view
 * holds state between calls: a later drawing must hide what an earlier one showed. The comparison
 * tests call chooseKind(3) before fillTestDates and tick list entries before drawTestComparison.
 */
#include "evaluation/ResultsView.h"
#include "tests/evaluation/EvalFixtures.h"
#include "ui_ResultsPage.h"

#include "platform/WinColor.h"

#include <QApplication>
#include <QBarSet>
#include <QGraphicsSimpleTextItem>
#include <QChart>
#include <QLineSeries>
#include <QListWidget>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <gtest/gtest.h>
#include <memory>

using namespace eval;
using evaltest::allValues;

namespace {

// The results page on its own panel, shown offscreen.
struct Page {
    // Members are destroyed in reverse order, so the view goes before the generated widgets and
    // the panel that own them.
    QWidget panel;
    Ui::ResultsPage ui;
    std::unique_ptr<ResultsView> view;
    Page()
    {
        ui.setupUi(&panel);
        // Built only after setupUi, because ResultsView is handed the ui whose widgets setupUi has
        // just created.
        view = std::make_unique<ResultsView>(ui);
        // Shown so that isVisible() on child widgets reports their own state; a child of a hidden
        // panel would always read as invisible.
        panel.resize(935, 480);
        panel.show();
    }
    QListWidget *list() const { return ui.CheckListBox1; }
};

// Bar labels in bar order, for comparing against whole expected lists.
QStringList labelsOf(const QList<BarPoint> &points)
{
    QStringList out;
    for (const BarPoint &p : points)
        out.append(p.label);
    return out;
}

QList<int> valuesOf(const QList<BarPoint> &points)
{
    QList<int> out;
    for (const BarPoint &p : points)
        out.append(p.value);
    return out;
}

// Only the y values, so a line's height can be compared without its x positions.
QList<qreal> ysOf(const QLineSeries *s)
{
    QList<qreal> out;
    for (const QPointF &p : s->points())
        out.append(p.y());
    return out;
}

// The twelve letters in chart order, once for the left side (indices 0 to 11) and once for the
// right (12 to 23); bars i and i + 12 share a letter.
const QStringList kSideLetters = {"A", "I", "E", "F", "J", "B", "D", "L", "H", "G", "K", "C",
                                  "A", "I", "E", "F", "J", "B", "D", "L", "H", "G", "K", "C"};

// All 100 except LLU 120, LPC 80, LHT 95 and, to tell the sides apart, RLU 110, RPC 90,
// RHT 101, RSI 99: sum 2395, mean 99, corridor 10.
TestStats fixtureStats()
{
    // 2395 / 24 is about 99.8, yet the first test asserts a mean of 99, so the mean is truncated
    // rather than rounded.
    TestValueArray v = allValues(100);
    v[0] = 120;
    v[1] = 80;
    v[2] = 95;
    v[12] = 110;
    v[13] = 90;
    v[14] = 101;
    v[15] = 99;
    return ComputeTestStats(v);
}

// Counts only visible series, because hidden series stay attached to the chart after switching.
int activeSeries(QChart *chart)
{
    int n = 0;
    for (QAbstractSeries *s : chart->series())
        n += s->isVisible() ? 1 : 0;
    return n;
}

} // namespace

TEST(ResultCharts, BarsBySideFromTheMeanWithCorridorLines)
{
    Page page;
    const TestStats s = fixtureStats();
    // Asserted up front: every expected colour and line height below is derived from these two
    // numbers.
    ASSERT_EQ(s.mean, 99);
    ASSERT_EQ(s.corridor, 10);
    page.view->drawBarsBySide(s);
    ResultsChart &chart = page.view->chart();

    const QList<BarPoint> &bars = chart.Series3().points();
    ASSERT_EQ(bars.size(), 24);
    EXPECT_EQ(labelsOf(bars), kSideLetters);
    for (int i = 0; i < 24; ++i) {
        // Each bar keeps its value's index, and its colour matches BarColor for that value.
        EXPECT_EQ(bars[i].value, s.values[size_t(i)]) << i;
        EXPECT_EQ(bars[i].color, BarColor(s.values[size_t(i)], s)) << i;
    }
    // The upper line is 99 + 10 = 109 and the lower line is 99 - 10 = 89.
    EXPECT_EQ(bars[0].color, kColorRed);   // LLU 120 above 109
    EXPECT_EQ(bars[1].color, kColorBlue);  // LPC 80 below 89
    EXPECT_EQ(bars[2].color, kColorGreen); // LHT 95 inside
    EXPECT_EQ(bars[12].color, kColorRed);  // RLU 110
    EXPECT_EQ(bars[13].color, kColorGreen); // RPC 90
    EXPECT_TRUE(chart.Series3().isActive());
    // The origin is the mean, so bar heights are measured from 99 and not from zero.
    EXPECT_TRUE(chart.Series3().usesOrigin());
    EXPECT_EQ(chart.Series3().origin(), 99);

    // On screen: bars above the mean rise from it, bars below hang from it.
    const ColoredBars::Span up = chart.Series3().drawnSpan(0);
    // A bar above the mean spans from the origin up to its value.
    EXPECT_DOUBLE_EQ(up.from, 99);
    EXPECT_DOUBLE_EQ(up.to, 120);
    EXPECT_EQ(up.color, QColor(255, 0, 0));
    const ColoredBars::Span down = chart.Series3().drawnSpan(1);
    // A bar below the mean spans from its value up to the origin.
    EXPECT_DOUBLE_EQ(down.from, 80);
    EXPECT_DOUBLE_EQ(down.to, 99);
    EXPECT_EQ(down.color, QColor(0, 0, 255));
    // Green is drawn as (0, 128, 0), not full green.
    EXPECT_EQ(chart.Series3().drawnSpan(2).color, QColor(0, 128, 0));
    // The value marks stand at the bars' ends and read the values.
    ASSERT_EQ(chart.Series3().marks()->count(), 24);
    // Marks sit at (bar index, value), which is the far end of the bar from the origin.
    EXPECT_EQ(chart.Series3().marks()->at(0), QPointF(0, 120));
    EXPECT_EQ(chart.Series3().marks()->at(1), QPointF(1, 80));
    EXPECT_TRUE(chart.Series3().marks()->pointLabelsVisible());

    // Mean (lime), upper (red) and lower (blue) line: 25 points across the whole axis.
    struct Line {
        QLineSeries *s;
        int value;
        QColor color;
    };
    // The mean line and the lines at mean ± corridor, which are 99, 109 and 89.
    const Line lines[] = {{chart.Series4(), 99, QColor(0, 255, 0)},
                          {chart.Series5(), 109, QColor(255, 0, 0)},
                          {chart.Series6(), 89, QColor(0, 0, 255)}};
    for (const Line &l : lines) {
        EXPECT_TRUE(l.s->isVisible());
        // The 25 points run from x -0.5 to 23.5, so each line reaches the outer edges of bars 0
        // and 23.
        EXPECT_EQ(ysOf(l.s), QList<qreal>(25, l.value));
        EXPECT_EQ(l.s->pen().color(), l.color);
        EXPECT_EQ(l.s->pen().width(), 2);
        EXPECT_DOUBLE_EQ(l.s->at(0).x(), -0.5);
        EXPECT_DOUBLE_EQ(l.s->at(24).x(), 23.5);
    }
    EXPECT_EQ(chart.bottomLabels(), kSideLetters);
    EXPECT_FALSE(chart.is3D());
    // Any series left visible by an earlier drawing would raise this count.
    EXPECT_EQ(activeSeries(chart.chart()), 5); // bars, their marks, three lines
    // Labels 12 and 16 belong to the side view; Shape2 and Shape3 are shown only with the 3D
    // pairs.
    EXPECT_TRUE(page.ui.Label12->isVisible());
    EXPECT_TRUE(page.ui.Label16->isVisible());
    EXPECT_FALSE(page.ui.Shape2->isVisible());
    EXPECT_FALSE(page.ui.Shape3->isVisible());
}

TEST(ResultCharts, MarksOfHangingBarsStandUnderThem)
{
    Page page;
    const TestStats s = fixtureStats(); // mean 99: LPC 80, LHT 95 and RPC 90 hang from it
    page.view->drawBarsBySide(s);
    // Lets pending events run before the positions of the text items are read.
    QApplication::processEvents();
    ColoredBars &bars = page.view->chart().Series3();
    QList<int> below;
    for (int i = 0; i < 24; ++i)
        if (s.values[size_t(i)] < s.mean)
            below.append(i);
    // RSI 99 equals the mean, so it does not hang; only values strictly below 99 do.
    ASSERT_EQ(below, (QList<int>{1, 2, 13}));
    const QList<QGraphicsSimpleTextItem *> texts = bars.hangingMarks();
    // At least as many text items as hanging bars: the j-th item belongs to the j-th hanging bar.
    ASSERT_GE(texts.size(), below.size());
    QChart *chart = page.view->chart().chart();
    for (int j = 0; j < below.size(); ++j) {
        const int i = below[j];
        EXPECT_EQ(texts[j]->text(), QString::number(s.values[size_t(i)])) << i;
        EXPECT_TRUE(texts[j]->isVisible()) << i;
        // Under the bar's lower end, centred on the bar; the series' own label is off.
        const QPointF end = chart->mapToPosition(QPointF(i, s.values[size_t(i)]), bars.marks());
        // Scene y grows downwards, so a larger y puts the text below the bar's lower end.
        EXPECT_GT(texts[j]->pos().y(), end.y()) << i;
        EXPECT_NEAR(texts[j]->sceneBoundingRect().center().x(), chart->mapToScene(end).x(), 1.0) << i;
        // The series' own label is switched off per point through its PointConfiguration, so the
        // value is not drawn twice.
        EXPECT_FALSE(bars.marks()->pointConfiguration(i)
                         .value(QXYSeries::PointConfiguration::LabelVisibility, true)
                         .toBool())
            << i;
    }
    EXPECT_TRUE(bars.marks()->pointConfiguration(0).isEmpty()); // 120 rises: its label is the series'

    // Switched off with the bars; another test without hanging bars shows none.
    page.view->drawPairs3D(s.values);
    for (QGraphicsSimpleTextItem *t : bars.hangingMarks())
        EXPECT_FALSE(t->isVisible());
    // With every value at 100 there is no hanging bar, so texts left over from the fixture must
    // stay hidden.
    page.view->chart().switchAllOff();
    page.view->drawBarsBySide(ComputeTestStats(allValues(100)));
    for (QGraphicsSimpleTextItem *t : bars.hangingMarks())
        EXPECT_FALSE(t->isVisible());
}

TEST(ResultCharts, BarsByMeridianLeftBeforeRight)
{
    Page page;
    const TestStats s = fixtureStats();
    page.view->drawBarsByMeridian(s);
    const QList<BarPoint> &bars = page.view->chart().Series3().points();
    ASSERT_EQ(bars.size(), 24);
    QStringList letters;
    QList<int> expected;
    // Meridian order puts each left value (m) beside its right value (m + 12), under the same
    // letter twice.
    for (int m = 0; m < 12; ++m) {
        letters << kSideLetters[m] << kSideLetters[m];
        expected << s.values[size_t(m)] << s.values[size_t(m + 12)];
    }
    EXPECT_EQ(labelsOf(bars), letters);
    EXPECT_EQ(valuesOf(bars), expected);
    // LLU, RLU, LPC, RPC, LHT, RHT from the fixture.
    EXPECT_EQ(valuesOf(bars).mid(0, 6), (QList<int>{120, 110, 80, 90, 95, 101}));
    EXPECT_EQ(bars[0].color, kColorRed);
    // Bar 2 is LPC 80, below 89; bar 3 is RPC 90, inside.
    EXPECT_EQ(bars[2].color, kColorBlue);
    EXPECT_EQ(bars[3].color, kColorGreen);
    EXPECT_EQ(page.view->chart().Series3().origin(), 99);
    EXPECT_EQ(ysOf(page.view->chart().Series5()), QList<qreal>(25, 109));
    // Unlike the side view, the meridian view hides Label12 and Label16.
    EXPECT_FALSE(page.ui.Label12->isVisible());
    EXPECT_FALSE(page.ui.Label16->isVisible());
    EXPECT_FALSE(page.ui.Shape2->isVisible());
    EXPECT_FALSE(page.ui.Shape3->isVisible());
}

TEST(ResultCharts, PairsInThreeDimensionsFromTheAxis)
{
    Page page;
    const TestStats s = fixtureStats();
    page.view->drawBarsBySide(s);
    // Takes the raw values, not the statistics, and is drawn over a side view so that it must
    // replace that view's origin and lines.
    page.view->drawPairs3D(s.values);
    ResultsChart &chart = page.view->chart();
    const QList<BarPoint> &bars = chart.Series3().points();
    ASSERT_EQ(bars.size(), 24);
    for (int m = 0; m < 12; ++m) {
        // Even bars are left values with no label in blue; odd bars are right values under the
        // letter in red. The colour follows the side, not the value.
        EXPECT_EQ(bars[2 * m], (BarPoint{s.values[size_t(m)], QString(), kColorBlue})) << m;
        EXPECT_EQ(bars[2 * m + 1], (BarPoint{s.values[size_t(m + 12)], kSideLetters[m], kColorRed})) << m;
    }
    // Without an origin the bars start at zero, so bar 0 spans 0 to 120.
    EXPECT_FALSE(chart.Series3().usesOrigin());
    EXPECT_DOUBLE_EQ(chart.Series3().drawnSpan(0).from, 0);
    EXPECT_DOUBLE_EQ(chart.Series3().drawnSpan(0).to, 120);
    EXPECT_TRUE(chart.is3D());
    EXPECT_TRUE(chart.Series3().isShaded());
    EXPECT_FALSE(chart.Series4()->isVisible());
    EXPECT_FALSE(chart.Series5()->isVisible());
    EXPECT_FALSE(chart.Series6()->isVisible());
    // Only the right-hand bar of each pair carries the letter on the axis.
    EXPECT_EQ(chart.bottomLabels()[0], QString());
    EXPECT_EQ(chart.bottomLabels()[1], QStringLiteral("A"));
    EXPECT_TRUE(page.ui.Shape2->isVisible());
    EXPECT_TRUE(page.ui.Shape3->isVisible());
    EXPECT_TRUE(page.ui.Label12->isVisible());

    // Any other drawing leaves 3D again.
    page.view->drawBarsByMeridian(s);
    // Leaving 3D needs no explicit reset; the next drawing of another kind does it.
    EXPECT_FALSE(chart.is3D());
}

namespace {
// Test i has every value 40 + 5i except LLU, which is 60 + i, key 100 + i, and day 1 + i % 28 so
// that 22 tests still fall on valid March days.
QList<StoredTest> clientTests(int n)
{
    QList<StoredTest> tests;
    for (int i = 0; i < n; ++i) {
        TestValueArray v = allValues(40 + 5 * i);
        v[0] = 60 + i;
        tests.append(evaltest::storedTest(100 + i, v, 1 + i % 28));
    }
    return tests;
}

void tick(QListWidget *list, int j)
{
    // Changes the check state directly, as a user click would; the view's click signal follows
    // from this.
    list->item(j)->setCheckState(Qt::Checked);
}
} // namespace

TEST(ResultCharts, ComparisonOfTickedTestsWithTheirColoursAndMarks)
{
    Page page;
    const QList<StoredTest> tests = clientTests(5);
    int clicks = 0;
    // Counts CheckListBox1ClickCheck signals to tell ticks apart from refilling.
    QObject::connect(page.view.get(), &ResultsView::CheckListBox1ClickCheck, [&] { ++clicks; });
    page.view->chooseKind(3);
    // Returns true with no entry ticked, and the chart stays empty.
    ASSERT_TRUE(page.view->drawTestComparison(tests)); // nothing ticked yet: an empty chart
    page.view->fillTestDates(tests);
    EXPECT_EQ(clicks, 0); // filling is no tick
    ASSERT_EQ(page.list()->count(), 5);
    // Entries carry the test key in Qt::UserRole, and this key, not the row, identifies the test.
    EXPECT_EQ(page.list()->item(3)->data(Qt::UserRole).toInt(), 103); // entries keep their test's key
    EXPECT_EQ(page.list()->item(0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(page.list()->isVisible());
    ResultsChart &chart = page.view->chart();
    EXPECT_FALSE(chart.testLine(1)->isVisible());

    tick(page.list(), 1);
    tick(page.list(), 4);
    EXPECT_EQ(clicks, 2);
    TestStats last;
    // The optional out-parameter receives the statistics of the last test drawn.
    ASSERT_TRUE(page.view->drawTestComparison(tests, &last));

    // Test 2 gets colour 1 (255, 128, 128), test 5 colour 2 (255, 255, 128).
    TestStats s2, s5;
    ASSERT_TRUE(LoadTestValues(RowReaderOf(tests[1]), s2));
    ASSERT_TRUE(LoadTestValues(RowReaderOf(tests[4]), s5));
    QList<qreal> values2, values5;
    for (int i = 0; i < 24; ++i) {
        values2.append(s2.values[size_t(i)]);
        values5.append(s5.values[size_t(i)]);
    }
    EXPECT_TRUE(chart.testLine(1)->isVisible());
    EXPECT_EQ(ysOf(chart.testLine(1)), values2);
    EXPECT_EQ(chart.testLine(1)->pen().color(), QColor(255, 128, 128));
    // Each mean line has 24 points, one per value, unlike the 25-point corridor lines.
    EXPECT_EQ(ysOf(chart.meanLine(1)), QList<qreal>(24, s2.mean));
    EXPECT_EQ(chart.meanLine(1)->pen().color(), QColor(255, 128, 128));
    EXPECT_EQ(ysOf(chart.testLine(2)), values5);
    EXPECT_EQ(chart.testLine(2)->pen().color(), QColor(255, 255, 128));
    EXPECT_EQ(ysOf(chart.meanLine(2)), QList<qreal>(24, s5.mean));
    EXPECT_FALSE(chart.testLine(3)->isVisible());
    EXPECT_FALSE(chart.Series3().isActive());
    // Ticked tests are drawn in table order, so test 5 is drawn last and its statistics remain.
    EXPECT_EQ(last.mean, s5.mean); // the statistics of the last test drawn

    // Marks beside entries 2 and 5 in those colours, right of the list; the others hidden.
    for (int j = 0; j < 20; ++j) {
        // There is one legend mark per list entry index, for the first twenty entries.
        LegendMark *m = page.view->legendMark(j);
        if (j == 1 || j == 4) {
            EXPECT_TRUE(m->isVisible()) << j;
            EXPECT_EQ(m->color(), ComparisonColor(j == 1 ? 1 : 2)) << j;
            EXPECT_GT(m->x(), page.list()->geometry().right());
            const QRect item = page.list()->visualItemRect(page.list()->item(j));
            // The item centre is mapped from the list viewport into the list's parent, which holds
            // the marks, and must lie within 2 pixels of the mark's centre.
            const int itemCentre = page.list()->viewport()->mapTo(page.list()->parentWidget(), item.center()).y();
            EXPECT_NEAR(m->geometry().center().y(), itemCentre, 2) << j;
        } else {
            EXPECT_FALSE(m->isVisible()) << j;
        }
    }

    // Unticking everything leaves an empty chart and no marks.
    page.list()->item(1)->setCheckState(Qt::Unchecked);
    page.list()->item(4)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(page.view->drawTestComparison(tests));
    for (int k = 1; k <= 20; ++k)
        EXPECT_FALSE(chart.testLine(k)->isVisible()) << k;
    for (int j = 0; j < 20; ++j)
        EXPECT_FALSE(page.view->legendMark(j)->isVisible()) << j;
}

TEST(ResultCharts, ComparisonDrawsAtMostTwentyTestsAndMarks)
{
    Page page;
    const QList<StoredTest> tests = clientTests(22);
    page.view->chooseKind(3);
    page.view->fillTestDates(tests);
    for (int j = 0; j < 22; ++j)
        tick(page.list(), j);
    ASSERT_TRUE(page.view->drawTestComparison(tests));
    ResultsChart &chart = page.view->chart();
    for (int k = 1; k <= 20; ++k) {
        ASSERT_TRUE(chart.testLine(k)->isVisible()) << k;
        // Line k shows the k-th ticked test, whose LLU is 60 + (k - 1); tests 21 and 22 are not
        // drawn.
        EXPECT_EQ(chart.testLine(k)->at(0).y(), 60 + (k - 1)) << k; // the first twenty in table order
        // Line pens use the entry of kComparisonColors converted through plat::fromColorRef, while
        // legend marks hold the raw value.
        EXPECT_EQ(chart.testLine(k)->pen().color(), plat::fromColorRef(kComparisonColors[size_t(k - 1)])) << k;
        EXPECT_EQ(page.view->lineOfEntry(k - 1), k);
    }
    // Entries without a line map to 0.
    EXPECT_EQ(page.view->lineOfEntry(20), 0);
    EXPECT_EQ(page.view->lineOfEntry(21), 0);
    // ComparisonColor is numbered from 1 to 20, and anything outside that range gives black.
    EXPECT_EQ(ComparisonColor(21), kColorBlack);
    EXPECT_EQ(ComparisonColor(0), kColorBlack);
    for (int j = 0; j < 20; ++j) {
        EXPECT_TRUE(page.view->legendMark(j)->isVisible()) << j;
        EXPECT_EQ(page.view->legendMark(j)->color(), kComparisonColors[size_t(j)]) << j;
    }
    // Both ticks beyond twenty are still reported, although only twenty are drawn.
    EXPECT_EQ(page.view->tickedTestCodes().size(), 22);
}

TEST(ResultCharts, ChoosingTheComparisonClearsAnEarlierOne)
{
    Page page;
    const QList<StoredTest> tests = clientTests(4);
    page.view->chooseKind(3);
    page.view->fillTestDates(tests);
    tick(page.list(), 0);
    tick(page.list(), 2);
    ASSERT_TRUE(page.view->drawTestComparison(tests));
    ASSERT_TRUE(page.view->chart().testLine(2)->isVisible());

    // Switching to another kind hides the list.
    page.view->chooseKind(1);
    page.view->drawBarsBySide(ComputeTestStats(allValues(100)));
    EXPECT_FALSE(page.list()->isVisible());
    page.view->chooseKind(3);
    // Choosing the comparison again drops the earlier ticks.
    EXPECT_TRUE(page.view->tickedTestCodes().isEmpty());
    ASSERT_TRUE(page.view->drawTestComparison(tests));
    // Refilling after the draw gives four unticked entries, and no line or mark survives.
    page.view->fillTestDates(tests);
    for (int k = 1; k <= 20; ++k)
        EXPECT_FALSE(page.view->chart().testLine(k)->isVisible()) << k;
    for (int j = 0; j < 20; ++j)
        EXPECT_FALSE(page.view->legendMark(j)->isVisible()) << j;
    EXPECT_EQ(page.list()->count(), 4);
}

TEST(ResultCharts, ComparisonEntriesFollowTheirTestsNotPositions)
{
    Page page;
    QList<StoredTest> tests = clientTests(3); // keys 100, 101, 102
    page.view->chooseKind(3);
    page.view->fillTestDates(tests);
    tick(page.list(), 2); // the test with key 102
    // The table now holds keys 100, 102 and 103, but the tick must stay with key 102.
    tests.removeAt(1);    // key 101 deleted meanwhile: 102 is now second in the table
    tests.append(evaltest::storedTest(103, allValues(7)));
    ASSERT_TRUE(page.view->drawTestComparison(tests));
    EXPECT_EQ(page.view->tickedTestCodes(), QList<int>{102});
    // Key 102 has LLU 60 + 2 = 62, while the entry now at row 2 (key 103) would give 7.
    EXPECT_EQ(page.view->chart().testLine(1)->at(0).y(), 62); // key 102's LLU, not key 103's
    EXPECT_FALSE(page.view->chart().testLine(2)->isVisible());

    // A ticked test whose value cannot be read stops the drawing and says which column.
    tests[1].values[3] = std::nullopt;
    QString failed;
    EXPECT_FALSE(page.view->drawTestComparison(tests, nullptr, &failed));
    EXPECT_EQ(failed, QStringLiteral("LSI"));
}

TEST(ResultCharts, ChartKindSwitchKeepsOneFrameAndTheRightList)
{
    Page page;
    // A reset page starts at kind 1.
    page.view->resetPage();
    EXPECT_EQ(page.view->GraphKind(), 1);
    QFrame *frames[6] = {page.ui.GraphicBG1, page.ui.GraphicBG2, page.ui.GraphicBG3,
                         page.ui.GraphicBG4, page.ui.GraphicBG5, page.ui.GraphicBG6};
    // The sequence revisits kinds 6 and 3, so leaving each special layout is checked as well as
    // entering it.
    for (int kind : {3, 6, 1, 2, 4, 5, 6, 3}) {
        page.view->chooseKind(kind);
        EXPECT_EQ(page.view->GraphKind(), kind);
        for (int n = 1; n <= 6; ++n)
            EXPECT_EQ(frames[n - 1]->isVisible(), n == kind) << "kind " << kind << " frame " << n;
        // DBGrid2 covers DBGrid3; kind 6 hides it to uncover DBGrid3.
        EXPECT_EQ(page.ui.DBGrid2->isVisible(), kind != 6) << kind;
        EXPECT_TRUE(page.ui.DBGrid3->isVisible()) << kind; // under DBGrid2, uncovered for kind 6
        EXPECT_EQ(page.ui.CheckListBox1->isVisible(), kind == 3) << kind;
        EXPECT_EQ(page.ui.spSkinComboBox3->isEnabled(), kind == 6) << kind;
        if (kind != 6) {
            EXPECT_FALSE(page.ui.Chart2->isVisible()) << kind;
        }
    }
    // A kind outside 1..6 is ignored, and 3, the last valid choice, stays.
    page.view->chooseKind(7); // no such kind: nothing changes
    EXPECT_EQ(page.view->GraphKind(), 3);

    // Every button shows a picture of its chart and carries its hint.
    EXPECT_FALSE(page.ui.Graphic5->icon().isNull());
    EXPECT_EQ(page.ui.Graphic5->accessibleName(), QStringLiteral("Circle diagram"));
}

TEST(ResultCharts, AClientWithoutTestsShowsAnEmptyChart)
{
    Page page;
    // Draws both a chart and the circle diagram, so that clearChart has to hide both.
    page.view->drawBarsBySide(fixtureStats());
    page.view->drawCircleDiagram(fixtureStats(), DefaultCircleLabels(), DefaultCircleLabels());
    ASSERT_TRUE(page.ui.PaintBox1->isVisible());
    page.view->clearChart();
    for (QAbstractSeries *s : page.view->chart().chart()->series())
        EXPECT_FALSE(s->isVisible()) << s->name().toStdString();
    EXPECT_FALSE(page.ui.PaintBox1->isVisible());
    // Clearing drops the diagram data, not only its widget.
    EXPECT_FALSE(page.ui.PaintBox1->diagram().has_value());
    EXPECT_FALSE(page.ui.Label12->isVisible());
}

TEST(ResultCharts, CircleDiagramOnThePaintBox)
{
    Page page;
    page.view->drawPairs3D(fixtureStats().values);
    page.view->drawCircleDiagram(fixtureStats(), DefaultCircleLabels(), DefaultCircleLabels());
    EXPECT_TRUE(page.ui.PaintBox1->isVisible());
    // The paint box takes a size of 529 by 417 for the diagram.
    EXPECT_EQ(page.ui.PaintBox1->size(), QSize(529, 417));
    ASSERT_TRUE(page.ui.PaintBox1->diagram().has_value());
    EXPECT_EQ(page.ui.PaintBox1->diagram()->stats.mean, 99);
    EXPECT_FALSE(page.view->chart().Series3().isActive());
    EXPECT_FALSE(page.view->chart().is3D());
    // The circle diagram hides the axes and leaves 3D, even after the pairs view.
    EXPECT_FALSE(page.view->chart().axesVisible());
    EXPECT_FALSE(page.ui.Shape2->isVisible());
    EXPECT_TRUE(page.ui.Label12->isVisible());
    // The next bar drawing hides it again.
    page.view->drawBarsBySide(fixtureStats());
    EXPECT_FALSE(page.ui.PaintBox1->isVisible());
    // The next bar drawing brings the axes back.
    EXPECT_TRUE(page.view->chart().axesVisible());
}

namespace {
// DOTn holds n; names "P<element>".
DotsRowReader dotsRow()
{
    // DOTn reads as n, so each drawn value names the column it came from.
    return [](int n) -> std::optional<int> { return n; };
}
QStringList dotNames()
{
    // Names P0 to P119 by element index, so a bar's label reveals which index was used.
    QStringList names;
    for (int e = 0; e < 120; ++e)
        names.append(QStringLiteral("P%1").arg(e));
    return names;
}
QList<int> values120(const Chart120 &c)
{
    return valuesOf(c.bars().points());
}
QList<uint32_t> colors120(const Chart120 &c)
{
    QList<uint32_t> out;
    for (const BarPoint &p : c.bars().points())
        out.append(p.color);
    return out;
}
} // namespace

TEST(ResultCharts, OneHundredTwentyPointChartsOfOnePair)
{
    Page page;
    // A circle diagram is drawn first to check that kind 6 hides the paint box.
    page.view->drawCircleDiagram(fixtureStats(), DefaultCircleLabels(), DefaultCircleLabels());
    page.view->chooseKind(6);
    // Pair 3 is B-J, the fourth entry in MeridianPairItems.
    ASSERT_TRUE(page.view->draw120Charts(3, dotsRow(), dotNames(), QStringLiteral("Left"), QStringLiteral("Right")));
    Chart120 &c2 = page.view->chart120(2), &c3 = page.view->chart120(3), &c4 = page.view->chart120(4),
             &c5 = page.view->chart120(5);
    // B-J: DOT31..35 (B left), DOT91..95 (B right), DOT36..40 (J left), DOT96..100 (J right).
    EXPECT_EQ(values120(c2), (QList<int>{31, 32, 33, 34, 35}));
    EXPECT_EQ(values120(c3), (QList<int>{91, 92, 93, 94, 95}));
    EXPECT_EQ(values120(c5), (QList<int>{36, 37, 38, 39, 40}));
    EXPECT_EQ(values120(c4), (QList<int>{96, 97, 98, 99, 100}));
    const QList<uint32_t> yang{kColorWhite, kColorBlue, kColorGreen, kColorRed, kColorYellow};
    for (Chart120 *c : {&c2, &c3, &c4, &c5})
        EXPECT_EQ(colors120(*c), yang);
    EXPECT_EQ(c2.title(), QStringLiteral("B Left"));
    EXPECT_EQ(c3.title(), QStringLiteral("B Right"));
    EXPECT_EQ(c5.title(), QStringLiteral("J Left"));
    EXPECT_EQ(c4.title(), QStringLiteral("J Right"));
    // The end colour follows the meridian, not the side: both B charts end white and both J charts
    // end red.
    EXPECT_EQ(c2.endColor(), kColorWhite);
    EXPECT_EQ(c3.endColor(), kColorWhite);
    EXPECT_EQ(c5.endColor(), kColorRed);
    EXPECT_EQ(c4.endColor(), kColorRed);
    // Labels start at name index 30 + 10p, plus 5 for the second meridian, and are shared by both
    // sides: pair 3 gives P60 and P65, pair 0 gives P30 and P35.
    EXPECT_EQ(labelsOf(c2.bars().points()), (QStringList{"P60", "P61", "P62", "P63", "P64"}));
    EXPECT_EQ(labelsOf(c4.bars().points()), (QStringList{"P65", "P66", "P67", "P68", "P69"}));
    EXPECT_EQ(labelsOf(c3.bars().points()), labelsOf(c2.bars().points()));
    // The bar series is named BarSeries4.
    EXPECT_EQ(c2.bars().bars()->name(), QStringLiteral("BarSeries4"));
    for (QChartView *v : {page.ui.Chart2, page.ui.Chart3, page.ui.Chart4, page.ui.Chart5})
        EXPECT_TRUE(v->isVisible());
    EXPECT_FALSE(page.ui.PaintBox1->isVisible());
    EXPECT_FALSE(page.view->chart().Series3().isActive());

    // No pair chosen draws the first: DOT1..10 and DOT61..70 with the yin colours.
    ASSERT_TRUE(page.view->draw120Charts(-1, dotsRow(), dotNames(), QStringLiteral("Left"), QStringLiteral("Right")));
    EXPECT_EQ(values120(c2), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(values120(c5), (QList<int>{6, 7, 8, 9, 10}));
    EXPECT_EQ(values120(c3), (QList<int>{61, 62, 63, 64, 65}));
    EXPECT_EQ(values120(c4), (QList<int>{66, 67, 68, 69, 70}));
    EXPECT_EQ(colors120(c2), (QList<uint32_t>{kColorGreen, kColorRed, kColorYellow, kColorWhite, kColorBlue}));
    EXPECT_EQ(labelsOf(c2.bars().points())[0], QStringLiteral("P30"));
    EXPECT_EQ(labelsOf(c5.bars().points())[0], QStringLiteral("P35"));
    EXPECT_EQ(c2.title(), QStringLiteral("A Left"));
    EXPECT_EQ(c4.title(), QStringLiteral("I Right"));

    // D-H: kidney ends blue on the left and sky blue on the right.
    ASSERT_TRUE(page.view->draw120Charts(2, dotsRow(), dotNames(), QStringLiteral("Left"), QStringLiteral("Right")));
    EXPECT_EQ(c5.endColor(), kColorBlue);
    EXPECT_EQ(c4.endColor(), 0xF0CAA6u);
    EXPECT_EQ(c2.endColor(), kColorYellow);

    // A point not measured ("0") is a bar of 0 with its label and colour; a column that is
    // no number draws nothing; there is no seventh pair.
    const DotsRowReader unmeasured = DotsRowFromTexts([](const QString &column) {
        // Each column reads as its text with the leading "DOT" cut off, except DOT3, which reads
        // "0".
        return column == QStringLiteral("DOT3") ? QStringLiteral("0") : column.mid(3);
    });
    ASSERT_TRUE(page.view->draw120Charts(0, unmeasured, dotNames(), QStringLiteral("Left"), QStringLiteral("Right")));
    // An unmeasured point is still a bar, with label P32 and the third yin colour.
    EXPECT_EQ(c2.bars().points()[2], (BarPoint{0, QStringLiteral("P32"), kColorYellow}));
    const DotsRowReader broken = DotsRowFromTexts([](const QString &column) {
        return column == QStringLiteral("DOT94") ? QString() : column.mid(3);
    });
    QString failed;
    // DOT94 lies in pair 3's right B range 91..95, so the failing column is reached and reported.
    EXPECT_FALSE(page.view->draw120Charts(3, broken, dotNames(), "Left", "Right", &failed));
    EXPECT_EQ(failed, QStringLiteral("DOT94"));
    // A failed read leaves the charts from the previous successful drawing in place.
    EXPECT_EQ(values120(c2), (QList<int>{1, 2, 0, 4, 5})); // unchanged
    // There are six pairs, 0 to 5, so 6 fails.
    EXPECT_FALSE(page.view->draw120Charts(6, dotsRow(), dotNames(), "Left", "Right"));
    // With no names supplied, Build120Pair still produces points.
    EXPECT_FALSE(Build120Pair(3, dotsRow(), QStringList(), "Left", "Right")->chart2.points.isEmpty());

    // Choosing another kind hides the small charts.
    page.view->chooseKind(1);
    EXPECT_FALSE(page.ui.Chart2->isVisible());
}

TEST(ResultCharts, MeridianPairBox)
{
    Page page;
    // Each item is the prefix, two spaces and the pair, in the order A-I, E-L, D-H, B-J, F-C, K-G.
    EXPECT_EQ(MeridianPairItems(QStringLiteral("Meridian")),
              (QStringList{"Meridian  A-I", "Meridian  E-L", "Meridian  D-H", "Meridian  B-J", "Meridian  F-C",
                           "Meridian  K-G"}));
    int changes = 0;
    QObject::connect(page.ui.spSkinComboBox3, &QComboBox::currentIndexChanged, [&] { ++changes; });
    // The counter is connected before filling, so any currentIndexChanged during the fill would be
    // counted.
    page.view->setMeridianPairs(QStringLiteral("Meridiano"));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(page.ui.spSkinComboBox3->count(), 6);
    EXPECT_EQ(page.ui.spSkinComboBox3->currentIndex(), 0);
    EXPECT_EQ(page.ui.spSkinComboBox3->itemText(3), QStringLiteral("Meridiano  B-J"));
}

TEST(ResultCharts, EqualAxisLabelsStayDistinct)
{
    // Five labels with repeats and blanks must become five distinct strings, and
    // PlainCategoryLabel must map each one back to its original text.
    const QStringList unique = UniqueCategoryLabels({"A", "", "A", "", "A"});
    EXPECT_EQ(QSet<QString>(unique.begin(), unique.end()).size(), 5);
    for (int i = 0; i < unique.size(); ++i)
        EXPECT_EQ(PlainCategoryLabel(unique[i]), (QStringList{"A", "", "A", "", "A"})[i]);
}
