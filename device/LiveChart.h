#pragma once
// The live reading chart of the measuring page (Chart1): one line of the samples of the
// current point, bottom axis fixed 0..29 (30 samples, 3 s), left axis 0..200 (raised to
// show a factored reading above 200, up to 255), and a background gradient whose end colour
// shows the band of the last reading.

#include <QObject>
#include <cstdint>

class QCategoryAxis;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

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
    int valueAxisTop() const;

private:
    void applyGradient();
    void fitValueAxis(int largest);
    static constexpr int kTickStep = 50;

    QChart *chart_ = nullptr;
    QLineSeries *series_ = nullptr;
    QCategoryAxis *seconds_ = nullptr;
    QValueAxis *values_ = nullptr;
    int largest_ = 0; // the largest sample shown
    uint32_t start_ = 0xFFFFFF;
    uint32_t end_ = 0xFFFFFF;
};
