/*
 * Builds and drives a Qt Charts line chart of live samples. attach creates the chart with one
 * series, a seconds axis and a value axis, and hands the chart to the view. append places each
 * sample at the next x and raises the value axis when a sample exceeds the largest so far; clear
 * empties the series and shrinks the axis back. The background is a vertical gradient between two
 * stored colour references. Setters called before attach only update the stored fields, and attach
 * applies them.
 */
#include "device/LiveChart.h"

#include "core/SharedTypes.h"
#include "platform/WinColor.h"

#include <QLinearGradient>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

void LiveChart::attach(QChartView *view)
{
    chart_ = new QChart();
    chart_->legend()->hide();
    chart_->setMargins(QMargins(2, 2, 14, 0)); // room for the caption on the last grid line
    chart_->setBackgroundRoundness(0);
    series_ = new QLineSeries(chart_);
    QPen pen(QColor(0x20, 0x20, 0x80));
    pen.setWidth(2);
    series_->setPen(pen);
    chart_->addSeries(series_);
    // 30 samples of 100 ms: the grid lines and captions mark the seconds.
    seconds_ = new QCategoryAxis(chart_);
    seconds_->setRange(0, 29);
    // With the range 0..29 each sample gets one x unit, 30 in all, and labels on value put each
    // caption at the end value of its category.
    seconds_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    setSecondsLabels(QStringLiteral("1S"), QStringLiteral("2S"), QStringLiteral("3S"));
    auto *x = seconds_;
    auto *y = new QValueAxis(chart_);
    values_ = y;
    y->setLabelFormat(QStringLiteral("%d"));
    fitValueAxis(0);
    chart_->addAxis(x, Qt::AlignBottom);
    chart_->addAxis(y, Qt::AlignLeft);
    series_->attachAxis(x);
    series_->attachAxis(y);
    applyGradient();
    if (view) {
        view->setChart(chart_);
        view->setRenderHint(QPainter::Antialiasing);
    }
}

void LiveChart::setSecondsLabels(const QString &one, const QString &two, const QString &three)
{
    if (!seconds_)
        return;
    // categoriesLabels returns a list by value, so removing while iterating is allowed; the old
    // captions are dropped, so a second call replaces them instead of adding more.
    for (const QString &label : seconds_->categoriesLabels())
        seconds_->remove(label);
    seconds_->append(one, 10);
    seconds_->append(two, 20);
    seconds_->append(three, 29);
}

void LiveChart::clear()
{
    if (series_)
        series_->clear();
    fitValueAxis(0);
}

void LiveChart::append(int value)
{
    if (!series_)
        return;
    // x is the count before appending, so the first sample lands at 0 and the 30th at 29.
    series_->append(series_->count(), value);
    if (value > largest_)
        fitValueAxis(value);
}

void LiveChart::fitValueAxis(int largest)
{
    largest_ = largest;
    const int top = ValueAxisTop(largest, kTickStep);
    // The range is reset only when the top changes, with one grid line per kTickStep; a top of 200
    // gives 5 ticks: 0, 50, 100, 150 and 200.
    if (values_ && values_->max() != top) {
        values_->setRange(0, top);
        values_->setTickCount(top / kTickStep + 1);
    }
}

int LiveChart::valueAxisTop() const
{
    // Before attach this reports 200.
    return values_ ? int(values_->max()) : 200;
}

int LiveChart::count() const
{
    return series_ ? int(series_->count()) : 0;
}

void LiveChart::setGradientEnd(uint32_t colorRef)
{
    if (end_ == colorRef)
        return;
    end_ = colorRef;
    applyGradient();
}

void LiveChart::setGradient(uint32_t startRef, uint32_t endRef)
{
    start_ = startRef;
    end_ = endRef;
    applyGradient();
}

void LiveChart::applyGradient()
{
    if (!chart_)
        return;
    // In ObjectBoundingMode, (0,0)-(0,1) spans the chart from top to bottom at any size, with the
    // start colour at the top.
    QLinearGradient g(0, 0, 0, 1);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, plat::fromColorRef(start_));
    g.setColorAt(1, plat::fromColorRef(end_));
    chart_->setBackgroundBrush(g);
}
