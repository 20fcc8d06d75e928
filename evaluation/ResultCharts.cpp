/*
 * Turns test results into Qt Charts drawings. Free functions build lists of BarPoint (value,
 * label, colour) from the 24 values of a test, and ColoredBars draws such a list as a stacked bar
 * series plus a scatter series that only carries value labels. ResultsChart owns one ColoredBars
 * and fixed line series for the mean, the corridor and the compared tests. Each of its drawings
 * runs between beginDrawing and endDrawing, which defer hiding so that only series left unused go
 * off, and which fit the value axis once at the end. Chart120 and TreatmentChart reuse ColoredBars
 * for the 120-point pair charts and the treatment view, and Build120Pair and DamagedPairValues
 * read DOTn values through a DotsRowReader. Repeated category labels are kept apart by appending
 * zero-width spaces.
 */
#include "evaluation/ResultCharts.h"

#include "core/LanguageTexts.h"
#include "core/SharedTypes.h"
#include "platform/WinColor.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QFontMetrics>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <climits>

namespace eval {

namespace {

// Appended n times to the n-th repeat of a label, so equal labels become distinct strings that
// still look the same on screen.
constexpr QChar kZeroWidthSpace(0x200B);

QColor colorOf(uint32_t ref)
{
    return plat::fromColorRef(ref);
}

// The fill of a bar. Qt Charts draws no 3D view; the shaded look that stands in for it (and
// for cylinders) is a stronger light-to-dark gradient from top to bottom. A gradient across
// each bar would look rounder but costs the raster engine several times more per redraw.
QBrush barBrush(const QColor &c, bool shaded)
{
    QLinearGradient g;
    // Object bounding mode makes 0..1 span each bar's own rectangle, so one brush serves bars of
    // any height.
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setStart(0, 0);
    g.setFinalStop(0, 1);
    if (shaded) {
        g.setColorAt(0.0, c.lighter(175));
        g.setColorAt(0.35, c);
        g.setColorAt(1.0, c.darker(150));
    } else {
        g.setColorAt(0.0, c.lighter(160));
        g.setColorAt(1.0, c);
    }
    return QBrush(g);
}

QPen barPen(const QColor &c)
{
    QColor edge = c.darker(170);
    // A darker shade of a near-white fill would still be faint against the white plot, so such
    // bars get a mid-grey rim instead.
    if (c.lightness() > 230)
        edge = QColor(128, 128, 128);
    return QPen(edge, 1);
}

// The chart owns the series after addSeries, which must come before attachAxis. The line starts
// hidden, so a drawing has to switch it on.
QLineSeries *makeLine(QChart *chart, const QString &name, uint32_t color, QAbstractAxis *x, QAbstractAxis *y)
{
    auto *s = new QLineSeries;
    s->setName(name);
    s->setPen(QPen(colorOf(color), 2));
    s->setPointsVisible(false);
    chart->addSeries(s);
    s->attachAxis(x);
    s->attachAxis(y);
    s->setVisible(false);
    return s;
}

// The dot at each value of a compared test: its line's colour with a dark rim, so that
// the pale colours of the palette stand out on the white chart.
QImage ValueDot(const QColor &c)
{
    // The 7-pixel circle is inset by one pixel, so its antialiased rim is not cut off at the image
    // edge.
    QImage img(9, 9, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(c);
    p.drawEllipse(QRectF(1, 1, 7, 7));
    return img;
}

// n points of one value over the whole width of a category axis of `categories` labels.
QList<QPointF> flatAcross(double value, int points, int categories)
{
    QList<QPointF> out;
    out.reserve(points);
    const double from = -0.5;
    // Category i is centred at x = i, so the axis spans -0.5 to categories-0.5. With 24 categories
    // and 25 points, step is 1 and the points sit at -0.5, 0.5, …, 23.5. A single point has step 0
    // and sits at -0.5.
    const double step = points > 1 ? double(categories) / double(points - 1) : 0.0;
    for (int i = 0; i < points; ++i)
        out.append(QPointF(from + step * i, value));
    return out;
}

QStringList labelsOf(const QList<BarPoint> &points)
{
    QStringList out;
    out.reserve(points.size());
    for (const BarPoint &p : points)
        out.append(p.label);
    return out;
}

// Replaces the points of a line when they changed.
void replacePoints(QLineSeries *s, const QList<QPointF> &points)
{
    // replace makes the series redraw, so a line whose points are unchanged costs nothing.
    if (s->points() != points)
        s->replace(points);
}

// Adds the two axes to the chart before the first series is attached to them.
QChart *withAxes(QChart *chart, QAbstractAxis *x, QAbstractAxis *y)
{
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    return chart;
}

// The value axis from 0 to 200, or higher when a stored value above 200 is shown (the
// bar and its mark stay on the chart), with a tick every `step`.
void fitValueAxis(QValueAxis *axis, int largest, int step)
{
    const int top = ValueAxisTop(largest, step);
    if (axis->max() != top || axis->min() != 0)
        axis->setRange(0, top);
    // top/step+1 ticks puts one at 0 and one at every multiple of step up to top when top is a
    // multiple of step. For example, top 200 with step 50 gives 5 ticks.
    if (axis->tickCount() != top / step + 1)
        axis->setTickCount(top / step + 1);
}

void setupValueAxis(QValueAxis *axis, int step)
{
    axis->setLabelFormat(QStringLiteral("%d"));
    // Largest 0 gives the base range before any data is drawn.
    fitValueAxis(axis, 0, step);
}

int largestOf(const QList<BarPoint> &points)
{
    // Starts from 0, so an empty list or negative values leave the axis at its base range.
    int out = 0;
    for (const BarPoint &p : points)
        out = std::max(out, p.value);
    return out;
}

int largestOf(const TestStats &stats)
{
    // The sum is formed in long long and clamped to INT_MAX, so a large corridor cannot overflow
    // int. The upper corridor line then still fits under the axis top.
    int out = static_cast<int>(std::min<long long>(static_cast<long long>(stats.mean) + stats.corridor, INT_MAX));
    for (int v : stats.values)
        out = std::max(out, v);
    return out;
}

} // namespace

QString MeridianLetter(int layoutPosition)
{
    // Positions 0..23 wrap at 12, so position i and position i+12 (the two sides) share a letter.
    // For example, 13 gives the letter of 1. Out-of-range positions give an empty label.
    if (layoutPosition < 0 || layoutPosition >= 24)
        return {};
    return QString(QLatin1Char(kTestLayoutMeridians[size_t(layoutPosition % 12)]));
}

QList<BarPoint> BarsBySidePoints(const TestStats &stats)
{
    QList<BarPoint> out;
    out.reserve(24);
    // Bars follow the stored order: the twelve values of the first side, then the twelve of the
    // second, each side labelled with the same letters.
    for (int i = 0; i < 24; ++i) {
        const int v = stats.values[size_t(i)];
        out.append({v, MeridianLetter(i), BarColor(v, stats)});
    }
    return out;
}

QList<BarPoint> BarsByMeridianPoints(const TestStats &stats)
{
    QList<BarPoint> out;
    out.reserve(24);
    // Interleaves the sides: bars 0 and 1 are values 0 and 12, bars 2 and 3 are values 1 and 13,
    // and so on. Both bars of a pair carry the meridian letter.
    for (int m = 0; m < 12; ++m) {
        for (int side = 0; side < 2; ++side) {
            const int v = stats.values[size_t(m + 12 * side)];
            out.append({v, MeridianLetter(m), BarColor(v, stats)});
        }
    }
    return out;
}

QList<BarPoint> PairPoints(const TestValueArray &values)
{
    QList<BarPoint> out;
    out.reserve(24);
    // Each meridian gives a blue bar from the first side without a label and a red bar from the
    // second side with the letter. The twelve empty labels become distinct once
    // UniqueCategoryLabels adds 0..11 zero-width spaces.
    for (int m = 0; m < 12; ++m) {
        out.append({values[size_t(m)], QString(), kColorBlue});
        out.append({values[size_t(m + 12)], MeridianLetter(m), kColorRed});
    }
    return out;
}

uint32_t ComparisonColor(int k)
{
    // k is 1-based, so k maps to kComparisonColors[k-1]. Values outside 1..kMaxComparedTests fall
    // back to black.
    if (k < 1 || k > kMaxComparedTests)
        return kColorBlack;
    return kComparisonColors[size_t(k - 1)];
}

QStringList UniqueCategoryLabels(const QStringList &labels)
{
    QStringList out;
    out.reserve(labels.size());
    QHash<QString, int> seen;
    // seen counts the earlier copies of each label. For example, "A", "A", "B" becomes "A",
    // "A"+one zero-width space, "B".
    for (const QString &l : labels) {
        const int n = seen.value(l, 0);
        seen.insert(l, n + 1);
        out.append(l + QString(n, kZeroWidthSpace));
    }
    return out;
}

QString PlainCategoryLabel(QString label)
{
    // Undoes UniqueCategoryLabels, so callers read the labels as they were given.
    label.remove(kZeroWidthSpace);
    return label;
}

// --- ColoredBars -------------------------------------------------------------------------

ColoredBars::ColoredBars(QChart *chart, const QString &name, QAbstractAxis *axisX, QAbstractAxis *axisY)
    : chart_(chart)
{
    // Set 0 of this stacked series is an invisible base, and each further set holds the bars of
    // one colour (see rebuild).
    bars_ = new QStackedBarSeries;
    bars_->setName(name);
    bars_->setBarWidth(0.8);
    bars_->setLabelsVisible(false);
    chart->addSeries(bars_);
    bars_->attachAxis(axisX);
    bars_->attachAxis(axisY);

    marks_ = new QScatterSeries;
    marks_->setName(name + QStringLiteral("Marks"));
    marks_->setMarkerSize(4);
    // Fully transparent, so only the point labels of this series are seen.
    marks_->setColor(QColor(0, 0, 0, 0));
    marks_->setBorderColor(QColor(0, 0, 0, 0));
    // Only the labels of the marks show: their markers are neither drawn nor outlined
    // (an outline costs a stroked path per marker whenever the series makes them anew).
    // The pen keeps its width, which places the labels.
    QPen rim = marks_->pen();
    rim.setStyle(Qt::NoPen);
    marks_->setPen(rim);
    marks_->setPointsVisible(false);
    // Each label prints the point's y, which is the bar's value.
    marks_->setPointLabelsFormat(QStringLiteral("@yPoint"));
    marks_->setPointLabelsVisible(true);
    // Labels above the top of the plot area still show, for example for the tallest bar.
    marks_->setPointLabelsClipping(false);
    marks_->setPointLabelsColor(Qt::black);
    QFont f = marks_->pointLabelsFont();
    f.setPixelSize(10);
    marks_->setPointLabelsFont(f);
    chart->addSeries(marks_);
    marks_->attachAxis(axisX);
    marks_->attachAxis(axisY);
    // The hanging texts are plain graphics items in chart coordinates, so they must be moved
    // whenever the plot area moves. The connection is kept because its context object is the
    // chart, which can outlive this object; the destructor disconnects it so the lambda never
    // reaches a destroyed this.
    placing_ = QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] { placeHangingMarks(); });
}

ColoredBars::~ColoredBars()
{
    QObject::disconnect(placing_);
}

void ColoredBars::placeHangingMarks()
{
    const bool shown = marks_->isVisible();
    for (int j = 0; j < hangingIndex_.size(); ++j) {
        QGraphicsSimpleTextItem *text = hanging_[j];
        const int i = hangingIndex_[j];
        // Maps bar i's value, which is the lower end of a hanging bar, to chart pixels. The text
        // is then centred on it and placed 2 px below. hangingIndex_ and points_ are always
        // refreshed together in rebuild, so i is a valid index.
        const QPointF end = chart_->mapToPosition(QPointF(i, points_[i].value), marks_);
        const QRectF box = text->boundingRect();
        text->setPos(end.x() - box.width() / 2, end.y() + 2);
        // The texts follow the visibility of the marks series, so hiding the marks hides them too.
        text->setVisible(shown);
    }
}

void ColoredBars::setPoints(const QList<BarPoint> &points)
{
    points_ = points;
    rebuild();
}

void ColoredBars::setPoints(const QList<BarPoint> &points, bool useOrigin, int origin)
{
    // Points and origin change together in one rebuild; calling setPoints and then setOrigin would
    // rebuild twice.
    points_ = points;
    useOrigin_ = useOrigin;
    origin_ = origin;
    rebuild();
}

void ColoredBars::setOrigin(bool useOrigin, int origin)
{
    // An unchanged origin costs no rebuild.
    if (useOrigin == useOrigin_ && origin == origin_)
        return;
    useOrigin_ = useOrigin;
    origin_ = origin;
    rebuild();
}

void ColoredBars::setActive(bool on)
{
    bars_->setVisible(on);
    marks_->setVisible(on);
    // Only the texts in use are shown; spare texts stay hidden.
    for (int j = 0; j < hangingIndex_.size(); ++j)
        hanging_[j]->setVisible(on);
}

bool ColoredBars::isActive() const
{
    // The bars' visibility stands for the whole group, since setActive always switches all of them
    // together.
    return bars_->isVisible();
}

void ColoredBars::setShaded(bool shaded)
{
    if (shaded == shaded_)
        return;
    shaded_ = shaded;
    const QList<QBarSet *> sets = bars_->barSets();
    // Starts at 1 because set 0 is the invisible base. Each set's colour comes back from the
    // "q7color" property it was given when created.
    for (int i = 1; i < sets.size(); ++i) {
        const QColor c = sets[i]->property("q7color").value<QColor>();
        sets[i]->setBrush(barBrush(c, shaded_));
    }
}

void ColoredBars::rebuild()
{
    // No points: everything is cleared and the texts are hidden, not deleted, so a later rebuild
    // reuses them.
    if (points_.isEmpty()) {
        bars_->clear();
        barSet_.clear();
        marks_->clear();
        // Cleared only when non-empty, since any change of point settings makes the markers anew.
        if (!marks_->pointsConfiguration().isEmpty())
            marks_->clearPointsConfiguration();
        hangingIndex_.clear();
        for (QGraphicsSimpleTextItem *text : std::as_const(hanging_))
            text->hide();
        return;
    }
    const int n = int(points_.size());

    // The sets stay from one drawing to the next: one per colour drawn so far, each holding
    // its bars' heights and 0 elsewhere, after the base set that lifts each bar to its lower
    // end and is never seen. Only the sets whose values change are touched (building sets
    // anew costs the chart far more).
    QList<QBarSet *> sets = bars_->barSets();
    // Every set must hold exactly n values, so a change in the bar count drops all sets and starts
    // again with a fresh transparent base.
    if (sets.isEmpty() || sets[0]->count() != n) {
        bars_->clear();
        auto *base = new QBarSet(QString());
        base->setBrush(QBrush(QColor(0, 0, 0, 0)));
        base->setPen(QPen(QColor(0, 0, 0, 0), 0));
        base->setLabelColor(QColor(0, 0, 0, 0));
        base->append(QList<qreal>(n, 0.0));
        bars_->append(base);
        sets = {base};
    }
    QHash<uint32_t, int> byColor;
    // "q7ref" holds the colour reference each set was made for, so a colour keeps its set from one
    // drawing to the next.
    for (int s = 1; s < sets.size(); ++s)
        byColor.insert(sets[s]->property("q7ref").toUInt(), s);
    QList<QBarSet *> added;
    // Target values for every set, 0 wherever a bar belongs to another set. Each bar is non-zero
    // in at most one coloured set.
    QList<QList<qreal>> values(sets.size(), QList<qreal>(n, 0.0));
    QList<QPointF> markPoints;
    markPoints.reserve(n);
    barSet_.clear();
    for (int i = 0; i < n; ++i) {
        const BarPoint &p = points_[i];
        int setIndex = byColor.value(p.color, -1);
        // A colour not seen before gets a new set after the existing ones. It joins the series
        // only after the loop, filled with all its values at once.
        if (setIndex < 0) {
            const QColor c = colorOf(p.color);
            auto *set = new QBarSet(c.name());
            set->setProperty("q7color", c);
            set->setProperty("q7ref", uint(p.color));
            set->setBrush(barBrush(c, shaded_));
            set->setPen(barPen(c));
            setIndex = int(sets.size());
            sets.append(set);
            added.append(set);
            values.append(QList<qreal>(n, 0.0));
            byColor.insert(p.color, setIndex);
        }
        const double lo = useOrigin_ ? std::min(p.value, origin_) : 0.0;
        // With an origin, a bar spans from the smaller to the larger of value and origin. For
        // example, with origin 100 and value 70 the base is 70 and the bar 30 high, hanging down
        // from 100; with value 130 the base is 100 and the bar 30 high. Without an origin the base
        // is 0 and the bar is the value itself.
        const double hi = useOrigin_ ? std::max(p.value, origin_) : double(p.value);
        values[0][i] = lo;
        values[setIndex][i] = hi - lo;
        // Records which set holds bar i; drawnSpan reads it back.
        barSet_.append(setIndex);
        // The mark sits at the value: on top of a rising bar, or at the lower end of a hanging
        // one.
        markPoints.append(QPointF(i, p.value));
    }
    for (int s = 0; s < sets.size(); ++s) {
        // New sets are filled in one call; their target list is already complete.
        if (added.contains(sets[s])) {
            sets[s]->append(values[s]);
            continue;
        }
        // Each replaced value lays out every bar of the series again; a set with several
        // changes is emptied and refilled instead, which lays them out twice in all.
        int changed = 0;
        for (int i = 0; i < n; ++i)
            changed += sets[s]->at(i) != values[s][i];
        if (changed > 1) {
            sets[s]->remove(0, n);
            sets[s]->append(values[s]);
            continue;
        }
        for (int i = 0; i < n; ++i) {
            if (sets[s]->at(i) != values[s][i])
                sets[s]->replace(i, values[s][i]);
        }
    }
    // Appended to the series in one call, after they are filled.
    if (!added.isEmpty())
        bars_->append(added);
    if (marks_->points() != markPoints)
        marks_->replace(markPoints);

    // A mark above the lower end of a hanging bar would stand on the bar itself: these
    // marks are texts under the bar instead.
    // The series makes its markers anew on every change of its point settings: they are
    // set at once, and only when they differ from the last drawing's.
    hangingIndex_.clear();
    QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> labelsOff;
    for (int i = 0; i < n; ++i) {
        // Only bars below the origin hang. Their mark label is switched off and drawn as a text
        // under the bar instead.
        if (useOrigin_ && points_[i].value < origin_) {
            labelsOff[i].insert(QXYSeries::PointConfiguration::LabelVisibility, false);
            hangingIndex_.append(i);
        }
    }
    if (marks_->pointsConfiguration() != labelsOff)
        marks_->setPointsConfiguration(labelsOff);
    // Text items are only ever added, never deleted; the chart is their parent and owns them.
    // Spare texts are hidden in the loop below.
    while (hanging_.size() < hangingIndex_.size()) {
        auto *text = new QGraphicsSimpleTextItem(chart_);
        text->setFont(marks_->pointLabelsFont());
        text->setBrush(marks_->pointLabelsColor());
        // Keeps the texts above the bars.
        text->setZValue(100);
        hanging_.append(text);
    }
    for (int j = 0; j < hanging_.size(); ++j) {
        if (j < hangingIndex_.size())
            hanging_[j]->setText(QString::number(points_[hangingIndex_[j]].value));
        else
            hanging_[j]->hide();
    }
    // Places the texts at once, since plotAreaChanged fires only when the plot area itself moves.
    placeHangingMarks();
}

ColoredBars::Span ColoredBars::drawnSpan(int i) const
{
    Span span;
    const QList<QBarSet *> sets = bars_->barSets();
    // Before the first build, or for an index outside the bars, the default Span is returned.
    if (sets.isEmpty() || i < 0 || i >= barSet_.size() || i >= sets[0]->count())
        return span;
    const QBarSet *set = sets[barSet_[i]];
    span.from = sets[0]->at(i);
    // from is the base height and to adds the coloured height. For example, origin 100 and value
    // 70 give from 70 and to 100.
    span.to = span.from + set->at(i);
    span.color = set->property("q7color").value<QColor>();
    return span;
}

// --- ResultsChart ------------------------------------------------------------------------

ResultsChart::ResultsChart(QChart *chart)
    : chart_(chart), axisX_(new QBarCategoryAxis), axisY_(new QValueAxis),
      series3_(withAxes(chart, axisX_, axisY_), QStringLiteral("Series3"), axisX_, axisY_)
{
    // series3_ was built on the chart after withAxes added both axes. This relies on axisX_ and
    // axisY_ being initialised, and so declared, before series3_.
    setupValueAxis(axisY_, kTickStep);
    chart_->legend()->hide();
    chart_->setTitle(QString());
    QLinearGradient bg;
    bg.setCoordinateMode(QGradient::ObjectBoundingMode);
    bg.setStart(0, 0);
    bg.setFinalStop(0, 1);
    bg.setColorAt(0.0, QColor(255, 255, 255));
    bg.setColorAt(1.0, QColor(214, 222, 232));
    chart_->setBackgroundBrush(QBrush(bg));
    chart_->setPlotAreaBackgroundBrush(QBrush(Qt::white));
    chart_->setPlotAreaBackgroundVisible(true);

    series4_ = makeLine(chart_, QStringLiteral("Series4"), kColorLime, axisX_, axisY_);
    series5_ = makeLine(chart_, QStringLiteral("Series5"), kColorRed, axisX_, axisY_);
    series6_ = makeLine(chart_, QStringLiteral("Series6"), kColorBlue, axisX_, axisY_);
    // For each compared test k there is a solid line with dot markers and a dashed mean line in
    // the same colour, stored at index k-1. Both stay hidden until drawComparisonLine shows them.
    for (int k = 1; k <= kMaxComparedTests; ++k) {
        QLineSeries *test = makeLine(chart_, QStringLiteral("TestLine%1").arg(k), ComparisonColor(k), axisX_, axisY_);
        test->setLightMarker(ValueDot(colorOf(ComparisonColor(k))));
        test->setMarkerSize(8);
        testLines_[size_t(k - 1)] = test;
        // A test's mean line is dashed: it reads apart from the test's own line.
        QLineSeries *mean = makeLine(chart_, QStringLiteral("MeanLine%1").arg(k), ComparisonColor(k), axisX_, axisY_);
        QPen dashed = mean->pen();
        dashed.setStyle(Qt::DashLine);
        mean->setPen(dashed);
        meanLines_[size_t(k - 1)] = mean;
    }
    // The bars stay off until a drawing shows them.
    series3_.setActive(false);

    footer_ = new QGraphicsSimpleTextItem(chart_);
    QFont f = footer_->font();
    f.setPixelSize(11);
    footer_->setFont(f);
    // The footer is a plain item anchored at the bottom centre, so it is moved whenever the chart
    // is resized.
    QObject::connect(chart_, &QChart::geometryChanged, chart_, [this] { placeFooter(); });
    // In the language shown (the pictures of a report are drawn on charts made for them).
    setFooter(Lang().value(QStringLiteral("FootStr1"), DefaultFooterLine1()),
              Lang().value(QStringLiteral("FootStr2"), DefaultFooterLine2()));
    // The labels depend only on bar positions, so empty stats are enough to show the 24 letters
    // before any data.
    setBottomLabels(labelsOf(BarsBySidePoints(TestStats{})));
}

void ResultsChart::switchAllOff(bool axesShown)
{
    // An empty drawing: every visible series goes off and the axis returns to its base range,
    // since largest_ stays 0.
    beginDrawing(axesShown);
    endDrawing();
}

void ResultsChart::setAxesVisible(bool on)
{
    if (axisX_->isVisible() != on)
        axisX_->setVisible(on);
    if (axisY_->isVisible() != on)
        axisY_->setVisible(on);
}

bool ResultsChart::axesVisible() const
{
    return axisY_->isVisible();
}

void ResultsChart::beginDrawing(bool axesShown)
{
    setAxesVisible(axesShown);
    // Series are switched off only at the end of a drawing, and only those it did not
    // switch on again: hiding and showing a series costs a relayout of the chart.
    pendingOff_.clear();
    // Drawing steps raise largest_ to their highest value, and endDrawing fits the axis to it.
    largest_ = 0;
    barsPendingOff_ = series3_.isActive();
    for (QLineSeries *s : {series4_, series5_, series6_})
        if (s->isVisible())
            pendingOff_.insert(s);
    for (QLineSeries *s : testLines_)
        if (s->isVisible())
            pendingOff_.insert(s);
    for (QLineSeries *s : meanLines_)
        if (s->isVisible())
            pendingOff_.insert(s);
}

void ResultsChart::switchOn(QLineSeries *s)
{
    // Taken out of the pending set, so endDrawing leaves this series on.
    pendingOff_.remove(s);
    if (!s->isVisible())
        s->setVisible(true);
}

void ResultsChart::endDrawing()
{
    if (barsPendingOff_)
        series3_.setActive(false);
    barsPendingOff_ = false;
    for (QLineSeries *s : std::as_const(pendingOff_))
        s->setVisible(false);
    pendingOff_.clear();
    // The axis is fitted once per drawing, after all its steps have raised largest_.
    fitValueAxis(axisY_, largest_, kTickStep);
}

void ResultsChart::set3D(bool on)
{
    view3D_ = on;
    // view3D_ only records the choice; the shading itself is ColoredBars' gradient.
    series3_.setShaded(on);
}

void ResultsChart::setBottomLabels(const QStringList &labels)
{
    const QStringList unique = UniqueCategoryLabels(labels);
    // The axis is set only when its labels change, since every set redoes the axis layout.
    if (axisX_->categories() != unique)
        axisX_->setCategories(unique);
}

QStringList ResultsChart::bottomLabels() const
{
    QStringList out;
    for (const QString &l : axisX_->categories())
        out.append(PlainCategoryLabel(l));
    return out;
}

void ResultsChart::setFooter(const QString &line1, const QString &line2)
{
    footer_->setText(line1 + QLatin1Char('\n') + line2);
    QMargins m = chart_->margins();
    // Reserves two text lines plus 6 px at the bottom, so the plot area ends above the two footer
    // lines.
    m.setBottom(QFontMetrics(footer_->font()).height() * 2 + 6);
    chart_->setMargins(m);
    placeFooter();
}

QString ResultsChart::footerText() const
{
    return footer_->text();
}

void ResultsChart::placeFooter()
{
    const QRectF box = footer_->boundingRect();
    const QSizeF size = chart_->size();
    // Centred horizontally, held at 0 when wider than the chart, and 4 px above the bottom edge.
    footer_->setPos(std::max(0.0, (size.width() - box.width()) / 2), size.height() - box.height() - 4);
}

void ResultsChart::drawBarsWithCorridor(const QList<BarPoint> &points, const TestStats &stats)
{
    beginDrawing();
    set3D(false);
    // The upper corridor line is counted, so it stays under the axis top even when every bar is
    // lower.
    largest_ = std::max(largestOf(points), stats.mean + stats.corridor);
    // The bars hang from the mean: values below it drop down from the mean line, and values above
    // it rise.
    series3_.setPoints(points, true, stats.mean);
    showBars();
    const int categories = int(points.size());
    // 25 points across the category axis make the mean and corridor lines reach both edges of the
    // plot.
    replacePoints(series4_, flatAcross(stats.mean, 25, categories));
    replacePoints(series5_, flatAcross(stats.mean + stats.corridor, 25, categories));
    replacePoints(series6_, flatAcross(stats.mean - stats.corridor, 25, categories));
    switchOn(series4_);
    switchOn(series5_);
    switchOn(series6_);
    setBottomLabels(labelsOf(points));
    endDrawing();
}

void ResultsChart::showBars()
{
    // Cancels the deferred hiding from beginDrawing.
    barsPendingOff_ = false;
    if (!series3_.isActive())
        series3_.setActive(true);
}

void ResultsChart::drawBarsBySide(const TestStats &stats)
{
    drawBarsWithCorridor(BarsBySidePoints(stats), stats);
}

void ResultsChart::drawBarsByMeridian(const TestStats &stats)
{
    drawBarsWithCorridor(BarsByMeridianPoints(stats), stats);
}

void ResultsChart::drawPairs(const TestValueArray &values)
{
    beginDrawing();
    // Pairs are drawn shaded and from 0, without an origin.
    set3D(true);
    const QList<BarPoint> points = PairPoints(values);
    largest_ = largestOf(points);
    series3_.setPoints(points, false, 0);
    showBars();
    setBottomLabels(labelsOf(points));
    endDrawing();
}

// Opens no drawing of its own: callers call beginDrawing before the compared tests and endDrawing
// after them. Lines of tests not drawn again then go off, and the axis fits the largest of all the
// tests, which largest_ keeps as a running maximum.
void ResultsChart::drawComparisonLine(int k, const TestStats &stats)
{
    if (k < 1 || k > kMaxComparedTests)
        return;
    QList<QPointF> line;
    line.reserve(24);
    QStringList labels;
    for (int i = 0; i < 24; ++i) {
        line.append(QPointF(i, stats.values[size_t(i)]));
        labels.append(MeridianLetter(i));
    }
    largest_ = std::max(largest_, largestOf(stats));
    QLineSeries *test = testLine(k);
    replacePoints(test, line);
    switchOn(test);

    QList<QPointF> mean;
    mean.reserve(24);
    for (int i = 0; i < 24; ++i)
        mean.append(QPointF(i, stats.mean));
    QLineSeries *m = meanLine(k);
    replacePoints(m, mean);
    // The mean line copies the test line's pen in dashed style, so it always follows the test's
    // colour and width.
    QPen pen = test->pen();
    pen.setStyle(Qt::DashLine);
    if (m->pen() != pen)
        m->setPen(pen);
    switchOn(m);
    setBottomLabels(labels);
}

QString DefaultFooterLine1()
{
    return QStringLiteral("A Lung   I Heart constrictor   E Heart   F Small intestine   J Triple heater   B Large intestine");
}

QString DefaultFooterLine2()
{
    return QStringLiteral("D Spleen   L Liver   H Kidney   G Urinary bladder   K Gall bladder   C Stomach");
}

// --- 120-point charts --------------------------------------------------------------------

Pair120Columns PairColumns(int k)
{
    // Starting columns of the four charts of pair k, each reading five consecutive DOTn columns.
    // For example, k = 0 gives 1, 61, 6 and 66. Over k = 0..5 these cover columns 1..120 once
    // each.
    return {10 * k + 1, 10 * k + 61, 10 * k + 6, 10 * k + 66};
}

DotsRowReader DotsRowFromTexts(std::function<QString(const QString &column)> columnText)
{
    return [text = std::move(columnText)](int n) -> std::optional<int> {
        // A missing reader function, or a column outside 1..120, reads as no value.
        if (!text || n < 1 || n > 120)
            return std::nullopt;
        return ParseStoredValue(text(QStringLiteral("DOT%1").arg(n)));
    };
}

QStringList MeridianPairItems(const QString &meridianText)
{
    // Same order as kPairLooks, so item k names pair k.
    static const char *const pairs[] = {"  A-I", "  E-L", "  D-H", "  B-J", "  F-C", "  K-G"};
    QStringList out;
    for (const char *p : pairs)
        out.append(meridianText + QLatin1String(p));
    return out;
}

namespace {

struct PairLook {
    char first, second;
    uint32_t firstEnd, secondEndLeft, secondEndRight;
};
constexpr uint32_t kPink = 0xA082FD;
constexpr uint32_t kSkyBlue = 0xF0CAA6;
// Per pair: the two meridian letters, the background end colour of the first meridian's charts,
// and the end colours of the second meridian's left and right charts.
constexpr PairLook kPairLooks[6] = {
    {'A', 'I', kColorWhite, kColorRed, kColorRed},
    {'E', 'L', kPink, kColorGreen, kColorGreen},
    {'D', 'H', kColorYellow, kColorBlue, kSkyBlue},
    {'B', 'J', kColorWhite, kColorRed, kColorRed},
    {'F', 'C', kPink, kColorYellow, kColorYellow},
    {'K', 'G', kColorGreen, kSkyBlue, kSkyBlue},
};
// Bar colours by position within a chart. Build120Pair uses the first list for pairs 0..2 and the
// second for pairs 3..5.
constexpr uint32_t kYinBarColors[5] = {kColorGreen, kColorRed, kColorYellow, kColorWhite, kColorBlue};
constexpr uint32_t kYangBarColors[5] = {kColorWhite, kColorBlue, kColorGreen, kColorRed, kColorYellow};

// One of the four charts of a pair: its first column DOTn, the Dots record of its first bar,
// its meridian, its side and the colour its background turns to.
struct ChartPlan {
    int firstColumn;
    int firstElement;
    char letter;
    bool left;
    uint32_t endColor;
};

// The charts of pair k (0..5) in the order Chart2, Chart3, Chart5, Chart4.
std::array<ChartPlan, 4> chartPlans(int k)
{
    const PairLook &look = kPairLooks[k];
    const Pair120Columns cols = PairColumns(k);
    // Indices into dotNames of each meridian's five point names. For example, k = 1 gives 40..44
    // and 45..49.
    const int firstNames = 30 + 10 * k;
    const int secondNames = 35 + 10 * k;
    return {{{cols.chart2, firstNames, look.first, true, look.firstEnd},
             {cols.chart3, firstNames, look.first, false, look.firstEnd},
             {cols.chart5, secondNames, look.second, true, look.secondEndLeft},
             {cols.chart4, secondNames, look.second, false, look.secondEndRight}}};
}

QString chartTitle(const ChartPlan &plan, const QString &leftText, const QString &rightText)
{
    return QString(QLatin1Char(plan.letter)) + QLatin1Char(' ') + (plan.left ? leftText : rightText);
}

// Whether k names a pair (0..5; -1, no pair chosen, stands for the first), made 0..5.
bool knownPair(int &k)
{
    if (k == -1)
        k = 0;
    // k is changed in place, so callers go on with the value that has already been made 0..5.
    return k >= 0 && k <= 5;
}

QString dotName(const QStringList &dotNames, int element)
{
    // A missing name gives an empty string rather than an out-of-range read.
    return element < dotNames.size() ? dotNames[element] : QString();
}

} // namespace

std::optional<Pair120Data> Build120Pair(int k, const DotsRowReader &row, const QStringList &dotNames,
                                        const QString &leftText, const QString &rightText, QString *failedColumn)
{
    if (!knownPair(k))
        return std::nullopt;
    // Pairs 0..2 take the first colour list and pairs 3..5 the second.
    const uint32_t *colors = k < 3 ? kYinBarColors : kYangBarColors;
    std::array<Chart120Data, 4> charts;
    const std::array<ChartPlan, 4> plans = chartPlans(k);
    for (size_t c = 0; c < plans.size(); ++c) {
        const ChartPlan &plan = plans[c];
        Chart120Data &d = charts[c];
        d.title = chartTitle(plan, leftText, rightText);
        d.endColor = plan.endColor;
        for (int i = 0; i < 5; ++i) {
            const int n = plan.firstColumn + i;
            // Without a reader every value is missing, so the build fails at the first column.
            const std::optional<int> v = row ? row(n) : std::nullopt;
            if (!v) {
                // The first value that cannot be read stops the build. Its column name goes to
                // failedColumn when one is given, and nothing partial is returned.
                if (failedColumn)
                    *failedColumn = QStringLiteral("DOT%1").arg(n);
                return std::nullopt;
            }
            d.points.append({*v, dotName(dotNames, plan.firstElement + i), colors[i]});
        }
    }
    Pair120Data out;
    // Charts come in plan order: Chart2, Chart3, Chart5, Chart4.
    out.chart2 = charts[0];
    out.chart3 = charts[1];
    out.chart5 = charts[2];
    out.chart4 = charts[3];
    return out;
}

QString PairName(int k)
{
    if (!knownPair(k))
        return {};
    return QString(QLatin1Char(kPairLooks[k].first)) + QLatin1Char('-') + QLatin1Char(kPairLooks[k].second);
}

QStringList DamagedPairValues(int k, const DotsRowReader &row, const QStringList &dotNames, const QString &leftText,
                              const QString &rightText)
{
    if (!knownPair(k))
        return {};
    // Unlike Build120Pair, this goes on past a missing value and lists all of them. Each entry
    // reads like "A Left point (DOT3)". An empty list means every value was read.
    QStringList out;
    for (const ChartPlan &plan : chartPlans(k)) {
        for (int i = 0; i < 5; ++i) {
            const int n = plan.firstColumn + i;
            if (row && row(n))
                continue;
            QString name = chartTitle(plan, leftText, rightText);
            const QString point = dotName(dotNames, plan.firstElement + i);
            if (!point.isEmpty())
                name += QLatin1Char(' ') + point;
            out.append(name + QStringLiteral(" (DOT%1)").arg(n));
        }
    }
    return out;
}

Chart120::Chart120(QChart *chart, const QString &seriesName)
    : chart_(chart), axisX_(new QBarCategoryAxis), axisY_(new QValueAxis),
      bars_(withAxes(chart, axisX_, axisY_), seriesName, axisX_, axisY_)
{
    // bars_ was built after withAxes added both axes, so axisX_ and axisY_ must be declared before
    // bars_.
    setupValueAxis(axisY_, kTickStep);
    chart_->legend()->hide();
    chart_->setMargins(QMargins(0, 0, 0, 0));
    chart_->setBackgroundRoundness(0);
    chart_->setPlotAreaBackgroundVisible(false);
    QFont f = chart_->titleFont();
    f.setBold(true);
    f.setPixelSize(12);
    chart_->setTitleFont(f);
    // These charts stay shaded and shown; their bars always rise from 0.
    bars_.setShaded(true);
    bars_.setActive(true);
    setEndColor(kColorWhite);
}

void Chart120::setEndColor(uint32_t color)
{
    endColor_ = color;
    QLinearGradient bg;
    bg.setCoordinateMode(QGradient::ObjectBoundingMode);
    bg.setStart(0, 0);
    bg.setFinalStop(0, 1);
    bg.setColorAt(0.0, Qt::white);
    // Toward the meridian's colour, half-way from white: the axis texts and the bars of the
    // same colour still read on it.
    const QColor c = colorOf(color);
    // Each channel is averaged with 255 using integer division. For example, (255, 0, 0) gives
    // (255, 127, 127).
    bg.setColorAt(1.0, QColor((255 + c.red()) / 2, (255 + c.green()) / 2, (255 + c.blue()) / 2));
    chart_->setBackgroundBrush(QBrush(bg));
}

void Chart120::show(const Chart120Data &data)
{
    chart_->setTitle(data.title);
    setEndColor(data.endColor);
    bars_.setPoints(data.points);
    // Each chart fits its own axis to its five values.
    fitValueAxis(axisY_, largestOf(data.points), kTickStep);
    const QStringList unique = UniqueCategoryLabels(labelsOf(data.points));
    if (axisX_->categories() != unique)
        axisX_->setCategories(unique);
}

QString Chart120::title() const
{
    return chart_->title();
}

// --- treatment charts --------------------------------------------------------------------

QList<BarPoint> TreatmentBarPoints(const TestStats &stats)
{
    QList<BarPoint> out;
    out.reserve(24);
    // Same order and labels as BarsBySidePoints; only the colour comes from CorridorColor.
    for (int i = 0; i < 24; ++i) {
        const int v = stats.values[size_t(i)];
        out.append({v, MeridianLetter(i), CorridorColor(v, stats)});
    }
    return out;
}

TreatmentChart::TreatmentChart(QChart *chart, const QString &barsName, const QString &upperName, const QString &lowerName)
    : chart_(chart), axisX_(new QBarCategoryAxis), axisY_(new QValueAxis),
      bars_(withAxes(chart, axisX_, axisY_), barsName, axisX_, axisY_)
{
    // Ticks every 50 rather than kTickStep.
    setupValueAxis(axisY_, 50);
    chart_->legend()->hide();
    chart_->setMargins(QMargins(0, 5, 5, 0));
    QLinearGradient bg;
    bg.setCoordinateMode(QGradient::ObjectBoundingMode);
    bg.setStart(0, 0);
    bg.setFinalStop(0, 1);
    bg.setColorAt(0.0, QColor(255, 255, 255));
    bg.setColorAt(1.0, colorOf(0xB7FFFF));
    chart_->setBackgroundBrush(QBrush(bg));
    chart_->setPlotAreaBackgroundBrush(QBrush(Qt::white));
    chart_->setPlotAreaBackgroundVisible(true);
    QFont title = chart_->titleFont();
    title.setPixelSize(11);
    title.setBold(true);
    chart_->setTitleFont(title);
    upper_ = makeLine(chart_, upperName, kColorLime, axisX_, axisY_);
    lower_ = makeLine(chart_, lowerName, kColorLime, axisX_, axisY_);
    // The labels depend only on bar positions, so empty stats are enough.
    const QStringList labels = labelsOf(TreatmentBarPoints(TestStats{}));
    axisX_->setCategories(UniqueCategoryLabels(labels));
    QFont small = axisX_->labelsFont();
    small.setPixelSize(9);
    axisX_->setLabelsFont(small);
    axisY_->setLabelsFont(small);
    setSides(QStringLiteral("Left"), QStringLiteral("Right"));
}

QString TreatmentChart::barsTitle() const
{
    // The bars' series name holds the date text that draw sets.
    return bars_.bars()->name();
}

void TreatmentChart::setSides(const QString &leftText, const QString &rightText)
{
    // 37 blanks that the title keeps (it would fold ordinary blanks into one).
    const QString title = leftText + QString(37, QChar(0x00A0)) + rightText;
    if (chart_->title() != title)
        chart_->setTitle(title);
}

void TreatmentChart::draw(const QList<BarPoint> &points, const TestStats &stats, const QString &dateText)
{
    // Every point is replaced (the lines' only where they changed); the series are on.
    for (QLineSeries *s : {upper_, lower_}) {
        if (!s->isVisible())
            s->setVisible(true);
    }
    if (!bars_.isActive())
        bars_.setActive(true);
    QList<QPointF> up, down;
    // 25 points at x = 0..24 for the upper and lower corridor lines.
    for (int x = 0; x <= 24; ++x) {
        up.append(QPointF(x, stats.mean + stats.corridor));
        down.append(QPointF(x, stats.mean - stats.corridor));
    }
    replacePoints(upper_, up);
    replacePoints(lower_, down);
    bars_.bars()->setName(dateText);
    // The axis is fitted to the bars alone, with ticks every 50.
    fitValueAxis(axisY_, largestOf(points), 50);
    bars_.setPoints(points);
    // This chart shows no value labels on its bars.
    if (bars_.marks()->isVisible())
        bars_.marks()->setVisible(false);
}

} // namespace eval
