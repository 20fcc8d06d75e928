#pragma once
// The live reading chart of the measuring page (Chart1): one line of the samples of the
// current point, bottom axis fixed 0..29 (30 samples, 3 s), left axis fixed 0..200, and a
// background gradient whose end colour shows the band of the last reading.

#include <QObject>
#include <cstdint>

class QCategoryAxis;
class QChart;
class QChartView;
class QLineSeries;

class LiveChart {
public:
    // Builds the chart into view (which takes ownership of it).
    void attach(QChartView *view);
    bool attached() const { return chart_ != nullptr; }

    void clear();              // empties series 0
    void append(int value);    // the next sample, at x = number of samples so far
    void setGradientEnd(uint32_t colorRef);
    // The captions of 1, 2 and 3 seconds under the chart, on the grid lines at samples 10,
    // 20 and 29.
    void setSecondsLabels(const QString &one, const QString &two, const QString &three);
    void setGradient(uint32_t startRef, uint32_t endRef);

    int count() const;
    uint32_t gradientStart() const { return start_; }
    uint32_t gradientEnd() const { return end_; }
    QLineSeries *series() const { return series_; }

private:
    void applyGradient();

    QChart *chart_ = nullptr;
    QLineSeries *series_ = nullptr;
    QCategoryAxis *seconds_ = nullptr;
    uint32_t start_ = 0xFFFFFF;
    uint32_t end_ = 0xFFFFFF;
};
