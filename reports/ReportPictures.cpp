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
    QImage img((QSizeF(logical) * scale).toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Draws `source` (given in its own logical pixels, at `sourceScale`) into the picture,
// as large as fits with its proportions kept, centred.
void drawFitted(QImage &picture, const QImage &source)
{
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize s = source.size().scaled(picture.size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((picture.width() - s.width()) / 2, (picture.height() - s.height()) / 2), s);
    p.drawImage(target, source);
}

void renderChart(QChart *chart, QImage &img, QSize logical)
{
    chart->setAnimationOptions(QChart::NoAnimation);
    QGraphicsScene scene;
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(logical)));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&p, QRectF(QPointF(0, 0), QSizeF(img.size())), QRectF(QPointF(0, 0), QSizeF(logical)));
    p.end();
    scene.removeItem(chart);
}

// The region of the point tabs that holds the four hand pictures.
QRect pointHandsArea()
{
    QRect r;
    for (bool yin : {true, false})
        for (bool left : {true, false})
            r = r.united(treat::PointHandRect(yin, left));
    return r.adjusted(-4, -16, 4, 4);
}

QImage pointHands(double scale, const std::function<void(QPainter &)> &marks)
{
    const QRect area = pointHandsArea();
    QImage img = blankPicture(area.size(), scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    p.translate(-area.topLeft());
    for (bool yin : {true, false})
        for (bool left : {true, false})
            p.drawImage(treat::PointHandRect(yin, left), treat::DrawPointHand(yin, left));
    marks(p);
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
        renderChart(chart, img, logical);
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
    const double fit = std::min(double(logical.width()) / own.width(), double(logical.height()) / own.height());
    p.translate((img.width() - own.width() * fit * scale) / 2, (img.height() - own.height() * fit * scale) / 2);
    p.scale(fit * scale, fit * scale);
    eval::PainterCanvas canvas(p);
    eval::DrawCircleDiagram(canvas, data);
    return img;
}

QImage RenderPair120(const eval::Pair120Data &pair, double scale)
{
    QImage img = blankPicture(kChartPictureSize, scale);
    const QSize cell(kChartPictureSize.width() / 2, kChartPictureSize.height() / 2);
    const eval::Chart120Data *charts[] = {&pair.chart2, &pair.chart3, &pair.chart4, &pair.chart5};
    for (int i = 0; i < 4; ++i) {
        auto *chart = new QChart;
        {
            eval::Chart120 c(chart, QStringLiteral("Series120"));
            c.show(*charts[i]);
            QImage part = blankPicture(cell, scale);
            renderChart(chart, part, cell);
            QPainter p(&img);
            p.drawImage(QPoint(int((i % 2) * cell.width() * scale), int((i / 2) * cell.height() * scale)), part);
        }
        delete chart;
    }
    return img;
}

QImage RenderZoneHands(const treat::ZoneCodeArray &codes, QSize logical, double scale)
{
    const QRect left(treat::kZoneHandLeftAt, treat::kZoneHandSize);
    const QRect right(treat::kZoneHandRightAt, treat::kZoneHandSize);
    const QRect area = left.united(right).adjusted(-4, -4, 4, 4);
    QImage hands = blankPicture(area.size(), scale);
    {
        QPainter p(&hands);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.translate(-area.topLeft());
        p.drawImage(left, treat::DrawZoneHand(true));
        p.drawImage(right, treat::DrawZoneHand(false));
        for (const treat::ZoneShapePlace &z : treat::ZoneShapePlaces()) {
            QString name = z.name;
            const qsizetype part = name.indexOf(u'_');
            if (part >= 0)
                name.truncate(part);
            const int pos = treat::ZonePosition(name);
            if (pos < 0 || codes[size_t(pos)] == treat::zcWhite)
                continue;
            QColor c = treat::ZoneCodeColor(codes[size_t(pos)]);
            c.setAlpha(200);
            p.setPen(QPen(Qt::black, 0.5));
            p.setBrush(c);
            p.drawRect(z.rect);
        }
    }
    QImage img = blankPicture(logical, scale);
    drawFitted(img, hands);
    return img;
}

bool HasColorMarks(const treat::PointDigits &codes)
{
    for (int c : codes) {
        bool known = false;
        treat::CodeToColor(c, &known);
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
    const QImage hands = pointHands(scale, [&](QPainter &p) {
        const auto &points = treat::TreatmentPoints();
        for (int i = 0; i < treat::kPointCount; ++i) {
            bool known = false;
            const QColor c = treat::CodeToColor(codes[size_t(i)], &known);
            if (!known || codes[size_t(i)] == treat::pcBlack)
                continue;
            p.setPen(QPen(Qt::black, 0.5));
            p.setBrush(c);
            p.drawEllipse(QRectF(points[size_t(i)].left - 1, points[size_t(i)].top - 1, treat::kMarkerSize + 2,
                                 treat::kMarkerSize + 2));
        }
    });
    QImage img = blankPicture(logical, scale);
    drawFitted(img, hands);
    return img;
}

QImage RenderNeedles(const treat::PointDigits &kinds, QSize logical, double scale)
{
    const QImage hands = pointHands(scale, [&](QPainter &p) {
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
            p.drawImage(marker + treat::NeedleOffset(kind), needle);
        }
    });
    QImage img = blankPicture(logical, scale);
    drawFitted(img, hands);
    return img;
}

} // namespace reports
