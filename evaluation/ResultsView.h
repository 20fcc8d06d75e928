#pragma once
// The controls of the results page (Ui::ResultsPage, laid on the panel GraphicPanel) and the
// drawing of every chart kind on them. The main window's handlers read the database and
// call in here with plain values; everything that is shown or hidden, coloured or filled
// on the page happens here.
//
// GraphKind: 1 bars by side, 2 bars by meridian, 3 comparison of tests, 4 pairs in 3D,
// 5 circle diagram, 6 120-point charts; 0 until the page is first shown.

#include "evaluation/CircleDiagram.h"
#include "evaluation/ResultCharts.h"
#include "evaluation/TestStatistics.h"

#include <QObject>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <memory>

namespace Ui {
class ResultsPage;
}

namespace eval {

// One of the twenty small coloured ellipses beside the ticked tests of the comparison.
class LegendMark : public QWidget {
    Q_OBJECT
public:
    explicit LegendMark(QWidget *parent = nullptr);
    void setColor(uint32_t colorRef);
    uint32_t color() const { return color_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    uint32_t color_ = 0xFFFFFF;
};

// The picture of chart button `kind` (1..6).
QPixmap ChartThumbnail(int kind, const QSize &size = QSize(111, 63));

class ResultsView : public QObject {
    Q_OBJECT
public:
    explicit ResultsView(Ui::ResultsPage &ui, QObject *parent = nullptr);
    ~ResultsView() override;

    int GraphKind() const { return graphKind_; }
    ResultsChart &chart() { return *chart_; }
    Chart120 &chart120(int n /*2..5*/);

    // The page as ShowResultsPage leaves it before drawing: kind 1, the test list shown, the
    // pair box disabled, the first frame the only one, the comparison list hidden.
    void resetPage();
    void hide120Charts();

    // The chart button of `kind` (1..6) without its drawing: GraphKind, the list in the left
    // column (the comparison list emptied for kind 3), the pair box, the frames, and the
    // small charts hidden for kinds 1 to 5. The caller then draws when there is a test.
    void chooseKind(int kind);

    // A chart with nothing on it (a client without tests, or without 120-point tests).
    void clearChart();

    // The drawings. Each hides what the other kinds left on the page first.
    void drawBarsBySide(const TestStats &stats);
    void drawBarsByMeridian(const TestStats &stats);
    void drawPairs3D(const TestValueArray &values);
    // Shows PaintBox1 with the diagram and paints it before returning.
    void drawCircleDiagram(const TestStats &stats, const QStringList &labelsL, const QStringList &labelsR);
    // Draws the tests of the ticked entries (at most twenty, in list order, each found by
    // its key in clientTests) and shows their marks. Answers false when a ticked test has a
    // value that cannot be read (named in *failedColumn): the lines drawn before it stay.
    // *lastLoaded receives the statistics of the last test drawn.
    bool drawTestComparison(const QList<StoredTest> &clientTests, TestStats *lastLoaded = nullptr,
                            QString *failedColumn = nullptr);
    // Draws pair k (-1 = 0) of a 120-point test and shows the four small charts. Answers
    // false, drawing nothing, when a column cannot be read or k is no pair.
    bool draw120Charts(int k, const DotsRowReader &row, const QStringList &dotNames, const QString &leftText,
                       const QString &rightText, QString *failedColumn = nullptr);

    // The comparison list: one unticked entry per test, holding the test's key.
    void fillTestDates(const QList<StoredTest> &clientTests);
    QList<int> tickedTestCodes() const;
    // Takes the entry of a deleted test out of the list (its tick with it); no change
    // signal. The caller redraws the comparison.
    void removeTestEntry(int codeTest);
    void showLegendMarks();
    void hideLegendMarks();
    LegendMark *legendMark(int j /*0..19*/) const { return marks_[size_t(j)]; }
    // The compared line (1..20) whose colour entry j carries; 0 for none.
    int lineOfEntry(int j) const;

    // The items of the meridian pair box from the language text `meridian`; the first
    // is selected. Filling emits no change of the box.
    void setMeridianPairs(const QString &meridianText);

signals:
    // The practitioner ticked or unticked an entry of the comparison list (not emitted
    // while the list is filled or emptied): the main window redraws the comparison.
    void CheckListBox1ClickCheck();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeLegendMarks();
    void setLegend(bool shapes, bool labels);
    void leaveOverlays(); // hides the circle diagram and the small charts

    Ui::ResultsPage &ui_;
    int graphKind_ = 0;
    std::unique_ptr<ResultsChart> chart_;
    std::array<std::unique_ptr<Chart120>, 4> charts120_; // Chart2, Chart3, Chart4, Chart5
    std::array<LegendMark *, 20> marks_{};
    QList<int> entryLine_; // per list entry: its compared line, 0 for none
    bool marksShown_ = false;
    bool filling_ = false;
};

} // namespace eval
