#pragma once
// The charts of the results page built on Qt Charts: what each chart kind draws (plain
// lists of points, built from a test's values) and the series that show them.
//
// A bar series here shows bars of their own colours, labels and value marks, optionally
// drawn from an origin other than zero (bars above it grow upward, bars below it hang
// down). Qt Charts colours bars per set, not per bar, so such a series is a stacked bar
// series: an invisible base set lifts each bar to its lower end, and one set per colour
// holds the visible part; the value marks are the point labels of an invisible scatter
// series at the bars' ends.

#include "evaluation/TestStatistics.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QAbstractAxis;
class QBarCategoryAxis;
class QChart;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QScatterSeries;
class QStackedBarSeries;
class QValueAxis;

namespace eval {

struct BarPoint {
    int value = 0;
    QString label;
    uint32_t color = 0; // colour reference 0x00BBGGRR
    bool operator==(const BarPoint &) const = default;
};

// The letters of the TestLayout meridians, A I E F J B D L H G K C.
QString MeridianLetter(int layoutPosition /*0..23*/);

// Bars by side: the 24 values in TestLayout order (left side, then right side), labelled
// with their letters and coloured by BarColor.
QList<BarPoint> BarsBySidePoints(const TestStats &stats);
// Bars by meridian: for each meridian its left and then its right value, both labelled
// with the letter, coloured by BarColor.
QList<BarPoint> BarsByMeridianPoints(const TestStats &stats);
// Pairs: for each meridian the left value (blue, no label) and the right value (red,
// labelled with the letter).
QList<BarPoint> PairPoints(const TestValueArray &values);

// The twenty colours of the compared tests, line 1 first.
inline constexpr std::array<uint32_t, 20> kComparisonColors{
    0x8080FF, 0x80FFFF, 0x80FF80, 0xFFFF80, 0xFF8000, 0xFF80FF, 0x0000FF, 0xC08080, 0xC08000, 0xFF00FF,
    0x404080, 0x4080FF, 0x808000, 0x804000, 0x400080, 0x8000FF, 0x0080FF, 0x008000, 0xA00000, 0x800080};
inline constexpr int kMaxComparedTests = 20;
// The colour of compared line k (1..20); black outside that range.
uint32_t ComparisonColor(int k);

// Makes equal axis labels distinct without changing how they read (a category axis keeps
// only one of equal labels): the n-th repeat of a label gets n zero-width spaces.
QStringList UniqueCategoryLabels(const QStringList &labels);
// The label as it reads, without those marks.
QString PlainCategoryLabel(QString label);

// --- series ---------------------------------------------------------------------------

// A bar series with a colour, label and value mark per bar and an optional origin.
class ColoredBars {
public:
    ColoredBars(QChart *chart, const QString &name, QAbstractAxis *axisX, QAbstractAxis *axisY);
    ~ColoredBars();
    ColoredBars(const ColoredBars &) = delete;
    ColoredBars &operator=(const ColoredBars &) = delete;

    void setPoints(const QList<BarPoint> &points);
    // The points and the origin at once.
    void setPoints(const QList<BarPoint> &points, bool useOrigin, int origin);
    void clear() { setPoints({}); }
    const QList<BarPoint> &points() const { return points_; }

    // Bars grow from origin instead of from zero while useOrigin is set.
    void setOrigin(bool useOrigin, int origin);
    bool usesOrigin() const { return useOrigin_; }
    int origin() const { return origin_; }

    // The series' switch: an inactive series shows nothing.
    void setActive(bool on);
    bool isActive() const;

    // Shaded bars stand in for the 3D view and for cylinders: a gradient across each bar.
    void setShaded(bool shaded);
    bool isShaded() const { return shaded_; }

    // The lower and upper end and the colour of bar i as drawn.
    struct Span {
        double from = 0;
        double to = 0;
        QColor color;
    };
    Span drawnSpan(int i) const;

    QStackedBarSeries *bars() const { return bars_; }
    QScatterSeries *marks() const { return marks_; }
    // The value marks of bars that hang below the origin stand under the bar's lower end
    // (the others above its upper end): one text per such bar, in point order.
    QList<QGraphicsSimpleTextItem *> hangingMarks() const { return hanging_; }

private:
    void rebuild();
    void placeHangingMarks();

    QList<BarPoint> points_;
    QList<int> barSet_; // the set that draws each bar
    bool useOrigin_ = false;
    int origin_ = 0;
    bool shaded_ = false;
    QStackedBarSeries *bars_ = nullptr;
    QScatterSeries *marks_ = nullptr;
    QChart *chart_ = nullptr;
    QList<QGraphicsSimpleTextItem *> hanging_; // children of the chart
    QList<int> hangingIndex_;                  // the point of each
    QMetaObject::Connection placing_;
};

// The results chart DBChart1 and its series: Series3 (the bars of kinds 1, 2 and 4),
// Series4 to Series6 (mean, upper and lower corridor line) and the twenty test lines and
// twenty mean lines of the comparison. Every drawing switches them all off first.
class ResultsChart {
public:
    explicit ResultsChart(QChart *chart);

    QChart *chart() const { return chart_; }
    ColoredBars &Series3() { return series3_; }
    const ColoredBars &Series3() const { return series3_; }
    QLineSeries *Series4() const { return series4_; }
    QLineSeries *Series5() const { return series5_; }
    QLineSeries *Series6() const { return series6_; }
    QLineSeries *testLine(int k /*1..20*/) const { return testLines_[size_t(k - 1)]; }
    QLineSeries *meanLine(int k /*1..20*/) const { return meanLines_[size_t(k - 1)]; }
    QBarCategoryAxis *bottomAxis() const { return axisX_; }
    QValueAxis *leftAxis() const { return axisY_; }

    // Every series off; the axes shown or hidden as asked (each change of their visibility
    // lays the chart out anew, so a drawing without axes never shows them in between).
    void switchAllOff(bool axesShown = true);
    // A drawing made of several steps: beginDrawing, the series it shows, endDrawing, which
    // switches off every series the drawing did not show.
    void beginDrawing(bool axesShown = true);
    void endDrawing();
    // The axes; hidden under the circle diagram, shown again by every other drawing.
    void setAxesVisible(bool on);
    bool axesVisible() const;
    // The chart's 3D view: the shaded look of the bars.
    void set3D(bool on);
    bool is3D() const { return view3D_; }

    // The labels under the bottom axis, one per category.
    void setBottomLabels(const QStringList &labels);
    QStringList bottomLabels() const;

    // The two footer lines under the chart (the meridian names).
    void setFooter(const QString &line1, const QString &line2);
    QString footerText() const;

    // The drawings of the results page on this chart.
    void drawBarsBySide(const TestStats &stats);
    void drawBarsByMeridian(const TestStats &stats);
    void drawPairs(const TestValueArray &values);
    // Test line k (1..20) with its 24 values and mean line k at the test's mean, both in
    // colour k.
    void drawComparisonLine(int k, const TestStats &stats);

private:
    void drawBarsWithCorridor(const QList<BarPoint> &points, const TestStats &stats);
    void placeFooter();
    void switchOn(QLineSeries *s);
    void showBars();

    QChart *chart_;
    QBarCategoryAxis *axisX_;
    QValueAxis *axisY_;
    ColoredBars series3_;
    QLineSeries *series4_;
    QLineSeries *series5_;
    QLineSeries *series6_;
    std::array<QLineSeries *, 20> testLines_{};
    std::array<QLineSeries *, 20> meanLines_{};
    QGraphicsSimpleTextItem *footer_ = nullptr;
    bool view3D_ = false;
    QSet<QLineSeries *> pendingOff_;
    bool barsPendingOff_ = false;
    int largest_ = 0; // the largest value of the drawing: the value axis reaches it
    static constexpr int kTickStep = 20;
};

// The English meridian names under the results chart, two lines.
QString DefaultFooterLine1();
QString DefaultFooterLine2();

// --- 120-point charts ------------------------------------------------------------------

// The columns DOTn of pair k (0..5) in the four charts: Chart2 first meridian left,
// Chart3 first meridian right, Chart5 second meridian left, Chart4 second meridian right.
struct Pair120Columns {
    int chart2, chart3, chart5, chart4; // the first column n of each chart's five
};
Pair120Columns PairColumns(int k);

// The items of the meridian pair box: the language text `meridian` followed by the pair.
QStringList MeridianPairItems(const QString &meridianText);

struct Chart120Data {
    QString title;
    uint32_t endColor = kColorWhite;
    QList<BarPoint> points;
};
struct Pair120Data {
    Chart120Data chart2, chart3, chart4, chart5;
};

// Reads DOTn (1..120) of the current DOTS row; no value when the text is no integer.
using DotsRowReader = std::function<std::optional<int>(int n)>;
// A reader over the row's column texts, given by column name ("DOT1" ... "DOT120"); each
// text is read as a stored value (ParseStoredValue).
DotsRowReader DotsRowFromTexts(std::function<QString(const QString &column)> columnText);

// The four charts of pair k (-1 means 0). dotNames are the names of the 120 Dots records
// (element 0 first); leftText and rightText the language texts `left` and `right`. When a
// column has no value, answers nothing and names it in *failedColumn.
std::optional<Pair120Data> Build120Pair(int k, const DotsRowReader &row, const QStringList &dotNames,
                                        const QString &leftText, const QString &rightText,
                                        QString *failedColumn = nullptr);
// The name of pair k (-1 means 0) without the language text, "A-I"; empty for no pair.
QString PairName(int k);
// The values of pair k (-1 means 0) that hold no number, in chart order, each named as the
// charts show it and by its column: "A Left P32 (DOT3)".
QStringList DamagedPairValues(int k, const DotsRowReader &row, const QStringList &dotNames, const QString &leftText,
                              const QString &rightText);

// One of the four small charts of a 120-point pair.
class Chart120 {
public:
    Chart120(QChart *chart, const QString &seriesName);
    QChart *chart() const { return chart_; }
    ColoredBars &bars() { return bars_; }
    const ColoredBars &bars() const { return bars_; }
    void show(const Chart120Data &data);
    void setEndColor(uint32_t color);
    uint32_t endColor() const { return endColor_; }
    QString title() const;
    QValueAxis *leftAxis() const { return axisY_; }

private:
    QChart *chart_;
    QBarCategoryAxis *axisX_;
    QValueAxis *axisY_;
    ColoredBars bars_;
    uint32_t endColor_ = kColorWhite;
    static constexpr int kTickStep = 50;
};


// --- treatment charts --------------------------------------------------------------------

// The bars of the treatment charts: the 24 values in TestLayout order (left side, then
// right side) labelled with their letters and coloured by CorridorColor (white inside the
// corridor, red above, blue below).
QList<BarPoint> TreatmentBarPoints(const TestStats &stats);

// One of the three charts of the treatment page (ChartTreatment, Chart6_L, Chart7_L): the
// bars of the current test (series 0, no value marks) between the two corridor lines
// TestMean + TestCorridor (series 1) and TestMean - TestCorridor (series 2), each of 25
// points, one beyond the bars; the left axis from 0 to 200 (higher when a stored value is
// above 200, so that no bar is cut), no mean line.
class TreatmentChart {
public:
    TreatmentChart(QChart *chart, const QString &barsName, const QString &upperName, const QString &lowerName);

    QChart *chart() const { return chart_; }
    ColoredBars &bars() { return bars_; }
    const ColoredBars &bars() const { return bars_; }
    QLineSeries *upper() const { return upper_; }
    QLineSeries *lower() const { return lower_; }
    QString barsTitle() const;

    // Replaces every point: the bars of points (the stored values of the row, coloured by
    // the statistics of the same row), the corridor lines of stats; the bar series takes the
    // test's date as its title.
    void draw(const QList<BarPoint> &points, const TestStats &stats, const QString &dateText);
    // The title over the chart: left text, 37 (no-break) blanks, right text.
    void setSides(const QString &leftText, const QString &rightText);

private:
    QChart *chart_;
    QBarCategoryAxis *axisX_;
    QValueAxis *axisY_;
    ColoredBars bars_;
    QLineSeries *upper_;
    QLineSeries *lower_;
};

} // namespace eval
