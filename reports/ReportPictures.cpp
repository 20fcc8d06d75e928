/*
 * Renders the report's pictures (charts, the circle diagram, the zone hands and the
 * treatment-point hands) as images sized at logical size times scale. Each picture starts as a
 * white RGB32 image. Charts are laid out at the logical size in a temporary graphics scene and
 * rendered straight into the target rectangle. Hand pictures are fitted into the image with
 * fitArea, and their marks are then drawn in the hands' own coordinates. HasColorMarks and
 * HasNeedles use the same rules as RenderColorPoints and RenderNeedles, so a caller can tell
 * whether those pictures would show any marks.
 */
#include "reports/ReportPictures.h"

#include "evaluation/CircleDiagram.h"
#include "treatment/TreatmentPictures.h"

#include <QChart>
#include <QGraphicsScene>
#include <QPainter>

namespace reports {

namespace {

QImage blankPicture(QSize logical, double scale)
{
    // For example, a logical size of 300x200 at scale 2.0 gives a 600x400 image.
    QImage img((QSizeF(logical) * scale).toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Sets the painter so that `area` (in its own logical pixels) is drawn into the picture as
// large as fits with its proportions kept, centred: drawn straight at the picture's
// resolution, never through a second picture scaled down.
void fitArea(QPainter &p, const QImage &picture, const QRect &area)
{
    // Worked example: an area of 200x100 in a 600x600 picture gives s = 600x300. The origin moves
    // down by 150, the scale becomes 3 on both axes, and the area's top-left corner is then moved
    // to the origin.
    const QSizeF s = QSizeF(area.size()).scaled(QSizeF(picture.size()), Qt::KeepAspectRatio);
    p.translate((picture.width() - s.width()) / 2, (picture.height() - s.height()) / 2);
    p.scale(s.width() / area.width(), s.height() / area.height());
    p.translate(-area.topLeft());
}

// Draws the chart (laid out at its logical size) into `target` of the painter's device.
void renderChart(QChart *chart, QPainter &p, const QRectF &target, QSize logical)
{
    // Animation is turned off, so the render shows the chart's final state instead of a frame of
    // an animation.
    chart->setAnimationOptions(QChart::NoAnimation);
    QGraphicsScene scene;
    scene.addItem(chart);
    // The chart lays itself out at the logical size, and scene.render then scales that layout into
    // the target, so text and lines come out sharp at the picture's resolution.
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(logical)));
    p.save();
    p.setClipRect(target);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&p, target, QRectF(QPointF(0, 0), QSizeF(logical)));
    p.restore();
    // The chart is removed before the scene goes out of scope, because a QGraphicsScene deletes
    // the items it still holds; the caller deletes the chart.
    scene.removeItem(chart);
}

// The region of the point tabs that holds the four hand pictures.
QRect pointHandsArea()
{
    QRect r;
    for (bool yin : {true, false})
        for (bool left : {true, false})
            r = r.united(treat::PointHandRect(yin, left));
    // A margin is added around the union of the four hand rectangles, wider at the top.
    return r.adjusted(-4, -16, 4, 4);
}

// The four point hands with the marks drawn by `marks` (in the hands' own logical pixels),
// fitted into a picture of the logical size.
QImage pointHands(QSize logical, double scale, const std::function<void(QPainter &)> &marks)
{
    const QRect area = pointHandsArea();
    QImage img = blankPicture(logical, scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    fitArea(p, img, area);
    for (bool yin : {true, false})
        for (bool left : {true, false})
            p.drawImage(treat::PointHandRect(yin, left), treat::DrawPointHand(yin, left));
    // The marks are drawn with the same transform as the hands, so they use the hands'
    // coordinates.
    marks(p);
    p.end();
    return img;
}

} // namespace

QImage RenderResultsChart(const std::function<void(eval::ResultsChart &)> &draw, QSize logical, double scale)
{
    QImage img = blankPicture(logical, scale);
    auto *chart = new QChart;
    {
        eval::ResultsChart rc(chart);
        draw(rc);
        QPainter p(&img);
        renderChart(chart, p, QRectF(img.rect()), logical);
    }
    delete chart;
    return img;
}

QImage RenderBarsBySide(const eval::TestStats &stats, double scale)
{
    return RenderResultsChart([&](eval::ResultsChart &c) { c.drawBarsBySide(stats); }, kChartPictureSize, scale);
}

QImage RenderBarsByMeridian(const eval::TestStats &stats, double scale)
{
    return RenderResultsChart([&](eval::ResultsChart &c) { c.drawBarsByMeridian(stats); }, kChartPictureSize, scale);
}

QImage RenderPairs3D(const eval::TestValueArray &values, double scale)
{
    return RenderResultsChart(
        [&](eval::ResultsChart &c) {
            c.set3D(true);
            c.drawPairs(values);
        },
        kChartPictureSize, scale);
}

QImage RenderCircle(const eval::CircleDiagramData &data, QSize logical, double scale)
{
    const QSize own(529, 417); // the diagram's own drawing area
    QImage img = blankPicture(logical, scale);
    QPainter p(&img);
    // The diagram is fitted into the logical size, keeping its proportions, then multiplied by
    // scale. For example, logical 400x400 at scale 2 gives fit = 400/529, about 0.756. The drawing
    // is then 800 by about 631 pixels, centred with about 85 pixels above and below.
    const double fit = std::min(double(logical.width()) / own.width(), double(logical.height()) / own.height());
    p.translate((img.width() - own.width() * fit * scale) / 2, (img.height() - own.height() * fit * scale) / 2);
    p.scale(fit * scale, fit * scale);
    eval::PainterCanvas canvas(p);
    eval::DrawCircleDiagram(canvas, data);
    return img;
}

QImage RenderChart120(const eval::Chart120Data &data, QSize logical, double scale)
{
    QImage img = blankPicture(logical, scale);
    auto *chart = new QChart;
    {
        eval::Chart120 c(chart, QStringLiteral("Series120"));
        c.show(data);
        QPainter p(&img);
        renderChart(chart, p, QRectF(img.rect()), logical);
    }
    delete chart;
    return img;
}

QImage RenderPair120(const eval::Pair120Data &pair, double scale)
{
    QImage img = blankPicture(kChartPictureSize, scale);
    // Each quarter chart is rendered at half the logical size, and its pixel size, which includes
    // scale, gives its position: i%2 picks the column and i/2 the row.
    const QSize cell(kChartPictureSize.width() / 2, kChartPictureSize.height() / 2);
    // Row by row, left to right: Chart2 | Chart3 above Chart5 | Chart4.
    const eval::Chart120Data *charts[] = {&pair.chart2, &pair.chart3, &pair.chart5, &pair.chart4};
    QPainter p(&img);
    for (int i = 0; i < 4; ++i) {
        const QImage part = RenderChart120(*charts[i], cell, scale);
        p.drawImage(QPoint((i % 2) * part.width(), (i / 2) * part.height()), part);
    }
    p.end();
    return img;
}

QImage RenderZoneHands(const treat::ZoneCodeArray &codes, QSize logical, double scale)
{
    const QRect left(treat::kZoneHandLeftAt, treat::kZoneHandSize);
    const QRect right(treat::kZoneHandRightAt, treat::kZoneHandSize);
    const QRect area = left.united(right).adjusted(-4, -4, 4, 4);
    QImage img = blankPicture(logical, scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    fitArea(p, img, area);
    p.drawImage(left, treat::DrawZoneHand(true));
    p.drawImage(right, treat::DrawZoneHand(false));
    for (const treat::ZoneShapePlace &z : treat::ZoneShapePlaces()) {
        QString name = z.name;
        // A shape whose name has a part after the first underscore is looked up by the part before
        // it, so several shapes can share one zone position.
        const qsizetype part = name.indexOf(u'_');
        if (part >= 0)
            name.truncate(part);
        const int pos = treat::ZonePosition(name);
        // Shapes whose zone is unknown or coded white are not drawn.
        if (pos < 0 || codes[size_t(pos)] == treat::zcWhite)
            continue;
        QColor c = treat::ZoneCodeColor(codes[size_t(pos)]);
        // The fill is partly transparent, so the hand drawing stays visible under the zones.
        c.setAlpha(200);
        p.setPen(QPen(Qt::black, 0.5));
        p.setBrush(c);
        p.drawRect(z.rect);
    }
    p.end();
    return img;
}

bool HasColorMarks(const treat::PointDigits &codes)
{
    for (int c : codes) {
        bool known = false;
        treat::CodeToColor(c, &known);
        // A mark counts only when its code has a known colour that is not black, which is the same
        // rule RenderColorPoints uses to draw.
        if (known && c != treat::pcBlack)
            return true;
    }
    return false;
}

bool HasNeedles(const treat::PointDigits &kinds)
{
    for (int k : kinds)
        if (treat::IsNeedleKind(k))
            return true;
    return false;
}

QImage RenderColorPoints(const treat::PointDigits &codes, QSize logical, double scale)
{
    return pointHands(logical, scale, [&](QPainter &p) {
        const auto &points = treat::TreatmentPoints();
        for (int i = 0; i < treat::kPointCount; ++i) {
            bool known = false;
            const QColor c = treat::CodeToColor(codes[size_t(i)], &known);
            if (!known || codes[size_t(i)] == treat::pcBlack)
                continue;
            p.setPen(QPen(Qt::black, 0.5));
            p.setBrush(c);
            // Each dot is one pixel larger on every side than the marker at that point.
            p.drawEllipse(QRectF(points[size_t(i)].left - 1, points[size_t(i)].top - 1, treat::kMarkerSize + 2,
                                 treat::kMarkerSize + 2));
        }
    });
}

QImage RenderNeedles(const treat::PointDigits &kinds, QSize logical, double scale)
{
    return pointHands(logical, scale, [&](QPainter &p) {
        const auto &points = treat::TreatmentPoints();
        for (int i = 0; i < treat::kPointCount; ++i) {
            const int kind = kinds[size_t(i)];
            if (!treat::IsNeedleKind(kind))
                continue;
            const QPoint marker(points[size_t(i)].left, points[size_t(i)].top);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawEllipse(QRect(marker, QSize(treat::kMarkerSize, treat::kMarkerSize)));
            QImage needle = treat::DrawNeedle(kind).convertToFormat(QImage::Format_ARGB32);
            // The needle pictures stand on white: white is left out.
            for (int y = 0; y < needle.height(); ++y)
                for (int x = 0; x < needle.width(); ++x)
                    if ((needle.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                        needle.setPixel(x, y, 0);
            // The needle is drawn at the point's marker, moved by an offset that depends on its
            // kind.
            p.drawImage(marker + treat::NeedleOffset(kind), needle);
        }
    });
}

} // namespace reports
