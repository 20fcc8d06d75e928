/*
 * Draws the two twelve-spoke circle diagrams of a test in fixed pixel geometry through the
 * CircleCanvas interface. DrawCircleDiagram sets pen, brush and font, places the labels, paints
 * the outer discs and then the corridor and mean rings scaled per side, draws the spokes and
 * closes each side's value polygon; later discs paint over earlier ones, so this order sets what
 * shows. PainterCanvas maps the canvas calls onto a QPainter, keeping the brush colour for text
 * backgrounds and the current point for lineTo. RenderCircleDiagram draws onto a white image, and
 * CircleDiagramBox redraws its stored data at each paint event.
 */
#include "evaluation/CircleDiagram.h"

#include "core/SharedTypes.h"
#include "platform/WinColor.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

namespace eval {

namespace {

constexpr double kHalfRoot3 = 0.86602540378443864676;
// Index i is 30 x i degrees counter-clockwise from the positive x axis; sin counts upward because
// CirclePoint subtracts it from kCircleY.
constexpr double kCos[12] = {1, kHalfRoot3, 0.5, 0, -0.5, -kHalfRoot3, -1, -kHalfRoot3, -0.5, 0, 0.5, kHalfRoot3};
constexpr double kSin[12] = {0, 0.5, kHalfRoot3, 1, kHalfRoot3, 0.5, 0, -0.5, -kHalfRoot3, -1, -kHalfRoot3, -0.5};

// A point farther out than this is far off the box; held there, the canvas's own sums with
// it stay small.
constexpr double kFar = 100000;

int truncInt(double v)
{
    // Clamping before truncation keeps any huge coordinate inside int range.
    return TruncToInt(std::clamp(v, -kFar, kFar));
}

// Label radii (x, y) of element i.
void labelRadii(int i, double &rx, double &ry)
{
    // Elements 3 to 6 sit at 120, element 7 at 120 only vertically, the rest at 110.
    if (i >= 3 && i <= 6) {
        rx = ry = 120;
    } else if (i == 7) {
        rx = 110;
        ry = 120;
    } else {
        rx = ry = 110;
    }
}

void disc(CircleCanvas &c, int cx, double r)
{
    // The box spans cx +- r and kCircleY +- r; a negative r inverts it, and the canvas then draws
    // nothing.
    c.ellipse(truncInt(cx - r), truncInt(kCircleY - r), truncInt(cx + r), truncInt(kCircleY + r));
}

} // namespace

double CircleCos(int i)
{
    // The double modulo handles negative i too: i = -1 gives (-1 + 12) % 12 = 11.
    return kCos[((i % 12) + 12) % 12];
}

double CircleSin(int i)
{
    return kSin[((i % 12) + 12) % 12];
}

QPoint CirclePoint(int cx, int i, double rx, double ry)
{
    return QPoint(truncInt(cx + CircleCos(i) * rx), truncInt(kCircleY - CircleSin(i) * ry));
}

int CircleScale(const TestValueArray &values, bool right)
{
    int largest = 0;
    for (int i = 0; i < 12; ++i)
        largest = std::max(largest, values[size_t(i + (right ? 12 : 0))]);
    // Starting at 0 ignores negative values, and the +5 saturates at INT_MAX. Example: a largest
    // value of 95 gives scale 100, so it plots at radius 95.
    return largest > INT_MAX - 5 ? INT_MAX : largest + 5;
}

QStringList DefaultCircleLabels()
{
    QStringList out;
    for (char c : kTestLayoutMeridians)
        out.append(QString(QLatin1Char(c)));
    return out;
}

// --- PainterCanvas -------------------------------------------------------------------------

void PainterCanvas::setPen(uint32_t color, int width)
{
    p_.setPen(QPen(plat::fromColorRef(color), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
}

void PainterCanvas::setBrush(uint32_t color)
{
    // Kept because textOut fills each text's background with the current brush colour.
    brush_ = color;
    p_.setBrush(plat::fromColorRef(color));
}

void PainterCanvas::setFontHeight(int pixels)
{
    QFont f = p_.font();
    f.setPixelSize(pixels);
    p_.setFont(f);
}

void PainterCanvas::textOut(int x, int y, const QString &text)
{
    const QFontMetrics fm(p_.font());
    // The background covers the text's advance by the font height from (x, y); the text goes on
    // the baseline at y plus the ascent, so its top sits at y.
    p_.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), plat::fromColorRef(brush_));
    p_.drawText(QPoint(x, y + fm.ascent()), text);
}

void PainterCanvas::ellipse(int x1, int y1, int x2, int y2)
{
    // Example: (26, 108)-(226, 308) becomes QRect(26, 108, 199, 199), whose outline ends at x 225.
    if (x2 <= x1 || y2 <= y1)
        return; // an empty box draws nothing
    // A 1-pixel outline of QRect(x, y, w, h) covers x .. x + w.
    p_.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void PainterCanvas::moveTo(int x, int y)
{
    at_ = QPoint(x, y);
}

void PainterCanvas::lineTo(int x, int y)
{
    // Draws from the point set by moveTo or the previous lineTo and moves it on, so lines chain.
    const QPoint to(x, y);
    p_.drawLine(at_, to);
    at_ = to;
}

// --- the drawing ---------------------------------------------------------------------------

void DrawCircleDiagram(CircleCanvas &c, const CircleDiagramData &data)
{
    const TestStats &s = data.stats;
    // Each side uses its own largest value, so the two circles may have different scales.
    const int scale[2] = {CircleScale(s.values, false), CircleScale(s.values, true)};
    const int centre[2] = {kCircleLeftX, kCircleRightX};
    const QStringList *labels[2] = {&data.labelsL, &data.labelsR};

    c.setPen(kColorBlack, 1);
    c.setBrush(kColorYellow);
    c.setFontHeight(10);

    // Labels around both circles.
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < 12; ++i) {
            double rx = 0, ry = 0;
            labelRadii(i, rx, ry);
            const QPoint p = CirclePoint(centre[side], i, rx, ry);
            // A missing label prints empty text, so all twelve positions are still visited.
            c.textOut(p.x(), p.y(), i < labels[side]->size() ? labels[side]->at(i) : QString());
        }
    }

    // Discs, both sides in one colour before the next: beyond the corridor, up to its upper
    // bound, up to the mean, up to its lower bound.
    c.setBrush(kColorRed);
    // Each outer disc fills the full radius-100 box: centre 126 or 379 plus or minus 100, and 208
    // plus or minus 100.
    c.ellipse(26, 108, 226, 308);
    c.ellipse(279, 108, 479, 308);
    // With a non-negative corridor the rings run from largest to smallest, each painting over the
    // middle of the one before; a negative radius draws nothing.
    const double radii[3] = {double(s.mean) + s.corridor, double(s.mean), double(s.mean) - s.corridor};
    const uint32_t colors[3] = {kColorYellow, kColorGreen, kColorBlue};
    for (int ring = 0; ring < 3; ++ring) {
        c.setBrush(colors[ring]);
        for (int side = 0; side < 2; ++side)
            disc(c, centre[side], radii[ring] * 100.0 / scale[side]);
    }

    // Spokes.
    c.setPen(kColorBlack, 1);
    // Drawn after the discs so the spokes stay visible over them.
    for (int i = 0; i < 12; ++i) {
        for (int side = 0; side < 2; ++side) {
            c.moveTo(centre[side], kCircleY);
            const QPoint end = CirclePoint(centre[side], i, kCircleRadius, kCircleRadius);
            c.lineTo(end.x(), end.y());
        }
    }

    // The value polygons.
    c.setPen(kColorBlack, 2);
    for (int side = 0; side < 2; ++side) {
        auto point = [&](int i) {
            // Because of the +5 in CircleScale, the largest positive value plots just inside the
            // radius-100 ring.
            const double d = s.values[size_t(i + 12 * side)] * 100.0 / scale[side];
            return CirclePoint(centre[side], i, d, d);
        };
        const QPoint first = point(0);
        c.moveTo(first.x(), first.y());
        for (int i = 1; i < 12; ++i) {
            const QPoint p = point(i);
            c.lineTo(p.x(), p.y());
        }
        // Returning to element 0 closes the polygon.
        c.lineTo(first.x(), first.y());
    }
}

QImage RenderCircleDiagram(const CircleDiagramData &data)
{
    QImage image(kCircleBoxWidth, kCircleBoxHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PainterCanvas canvas(p);
    DrawCircleDiagram(canvas, data);
    return image;
}

// --- CircleDiagramBox ----------------------------------------------------------------------

CircleDiagramBox::CircleDiagramBox(QWidget *parent) : QWidget(parent)
{
    // Like a paint box it has no background of its own: the chart under it shows through.
    setFixedSize(kCircleBoxWidth, kCircleBoxHeight);
    // Mouse events pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CircleDiagramBox::setDiagram(const std::optional<CircleDiagramData> &data)
{
    data_ = data;
    // update() schedules a repaint; passing nullopt makes the next paint draw nothing.
    update();
}

void CircleDiagramBox::paintEvent(QPaintEvent *)
{
    if (!data_)
        return;
    QPainter p(this);
    PainterCanvas canvas(p);
    DrawCircleDiagram(canvas, *data_);
}

} // namespace eval
