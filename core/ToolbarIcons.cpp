/*
 * Draws each toolbar and card button's picture at run time with QPainter onto a transparent 64 by
 * 64 pixmap and returns it as a QIcon. ToolbarIcon looks the button's object name up in a table of
 * drawing functions and runs the one it finds on a fresh antialiased painter. Every drawing works
 * in the same 0 to 64 coordinate space and sets its own pen and brush before it draws. The hand,
 * the client card and the round badge are drawn by helpers that several entries share.
 */
#include "core/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <initializer_list>

namespace {

// Side of the square pixmap in pixels; the drawings use fixed coordinates inside 0 to 64, so a
// different size without scaling the painter would crop or shrink them.
constexpr int kSize = 64;

// Round caps and joins keep stroke ends and corners smooth at this small size; the width defaults
// to 3 pixels.
QPen pen(const QColor &c, qreal w = 3)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void drawClients(QPainter &p)
{
    p.setPen(pen(QColor(40, 70, 120)));
    p.setBrush(QColor(110, 150, 210));
    p.drawEllipse(QRectF(22, 8, 20, 20));
    QPainterPath body;
    body.moveTo(10, 58);
    body.cubicTo(10, 36, 54, 36, 54, 58);
    body.closeSubpath();
    p.drawPath(body);
}

void drawMeasuring(QPainter &p)
{
    p.setPen(pen(QColor(60, 60, 60)));
    p.setBrush(QColor(200, 200, 210));
    QPolygonF probe;
    probe << QPointF(40, 6) << QPointF(54, 20) << QPointF(22, 52) << QPointF(12, 54) << QPointF(10, 50) << QPointF(14, 40);
    p.drawPolygon(probe);
    p.setBrush(QColor(220, 60, 60));
    p.drawEllipse(QRectF(5, 51, 9, 9));
}

void drawResults(QPainter &p)
{
    p.setPen(pen(QColor(50, 50, 50), 2));
    p.drawLine(8, 56, 58, 56);
    p.drawLine(8, 56, 8, 6);
    const QColor colours[] = {QColor(70, 110, 220), QColor(60, 170, 80), QColor(220, 70, 60), QColor(60, 170, 80)};
    const int heights[] = {22, 38, 46, 30};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colours[i]);
        // Bars are 8 wide and 11 apart from x=13, so the last one spans x=46 to 54; heights rise
        // from the axis at y=56, so height 46 tops out at y=10.
        p.drawRect(QRectF(13 + i * 11, 56 - heights[i], 8, heights[i]));
    }
    // Drawn after the bars so the dashed line lies over them.
    p.setPen(QPen(QColor(200, 0, 0), 2, Qt::DashLine));
    p.drawLine(10, 26, 58, 26);
}

void drawAnatomy(QPainter &p)
{
    p.setPen(pen(QColor(120, 60, 40)));
    p.setBrush(QColor(240, 200, 170));
    p.drawEllipse(QRectF(26, 4, 12, 12));
    QPainterPath b;
    b.moveTo(24, 18);
    b.lineTo(40, 18);
    b.lineTo(50, 36);
    b.lineTo(40, 34);
    b.lineTo(40, 60);
    b.lineTo(33, 60);
    b.lineTo(32, 42);
    b.lineTo(31, 60);
    b.lineTo(24, 60);
    b.lineTo(24, 34);
    b.lineTo(14, 36);
    b.closeSubpath();
    p.drawPath(b);
    p.setBrush(QColor(220, 60, 60));
    // No pen, so the dot has no outline.
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(28, 22, 6, 6));
}

// The fill is a parameter so one outline serves both the treatment picture and the
// spSkinSpeedButton2 lambda in a different colour.
void drawHand(QPainter &p, const QColor &fill)
{
    p.setPen(pen(QColor(120, 80, 50), 2.5));
    p.setBrush(fill);
    QPainterPath h;
    h.moveTo(18, 60);
    h.lineTo(14, 34);
    h.lineTo(8, 24);
    h.cubicTo(10, 20, 14, 21, 17, 26);
    h.lineTo(20, 30);
    h.lineTo(18, 10);
    h.cubicTo(19, 6, 24, 6, 24, 10);
    h.lineTo(26, 28);
    h.lineTo(28, 6);
    h.cubicTo(29, 2, 34, 2, 34, 6);
    h.lineTo(34, 28);
    h.lineTo(38, 8);
    h.cubicTo(39, 4, 44, 5, 44, 9);
    h.lineTo(42, 30);
    h.lineTo(48, 14);
    h.cubicTo(50, 10, 55, 12, 54, 16);
    h.lineTo(46, 44);
    h.lineTo(42, 60);
    h.closeSubpath();
    p.drawPath(h);
}

void drawTreatment(QPainter &p)
{
    drawHand(p, QColor(245, 215, 185));
    // The dots come after the hand so they sit on top of it, without outlines.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 40, 40));
    p.drawEllipse(QRectF(24, 38, 8, 8));
    p.setBrush(QColor(40, 170, 60));
    p.drawEllipse(QRectF(34, 32, 7, 7));
    p.setBrush(QColor(240, 200, 0));
    p.drawEllipse(QRectF(20, 26, 6, 6));
}

void drawInterview(QPainter &p)
{
    p.setPen(pen(QColor(50, 90, 50)));
    p.setBrush(QColor(190, 230, 180));
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(6, 6, 52, 40), 10, 10);
    bubble.moveTo(18, 46);
    bubble.lineTo(14, 60);
    bubble.lineTo(30, 46);
    // simplified() merges the rounded rectangle and the tail into one outline, so no seam is
    // stroked where they overlap.
    p.drawPath(bubble.simplified());
    QFont f;
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    // The text uses the pen set for the bubble, so the question mark takes the border colour.
    p.drawText(QRectF(6, 6, 52, 40), Qt::AlignCenter, QStringLiteral("?"));
}

void drawPrint(QPainter &p)
{
    p.setPen(pen(QColor(60, 60, 60), 2.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(18, 6, 28, 20));
    p.setBrush(QColor(150, 150, 160));
    p.drawRoundedRect(QRectF(6, 24, 52, 22), 4, 4);
    p.setBrush(Qt::white);
    // The sheet is drawn after the printer body so it covers the body's lower edge; the two lines
    // after it use the same pen.
    p.drawRect(QRectF(16, 38, 32, 20));
    p.drawLine(22, 46, 42, 46);
    p.drawLine(22, 52, 38, 52);
}

void drawReminders(QPainter &p)
{
    p.setPen(pen(QColor(120, 90, 0)));
    p.setBrush(QColor(250, 210, 60));
    QPainterPath bell;
    bell.moveTo(12, 48);
    bell.cubicTo(18, 40, 14, 12, 32, 10);
    bell.cubicTo(50, 12, 46, 40, 52, 48);
    bell.closeSubpath();
    p.drawPath(bell);
    p.drawEllipse(QRectF(27, 48, 10, 10));
}

void drawSymptoms(QPainter &p)
{
    p.setPen(pen(QColor(60, 60, 60), 2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(12, 6, 40, 52));
    const QColor marks[] = {QColor(220, 60, 60), QColor(60, 170, 80), QColor(70, 110, 220)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(marks[i]);
        // Rows are 14 pixels apart; each line at y=18+i*14 runs through the middle of its 7-pixel
        // box (14+i*14 plus 3.5).
        p.drawRect(QRectF(17, 14 + i * 14, 7, 7));
        p.drawLine(28, 18 + i * 14, 46, 18 + i * 14);
    }
}

// A client card: a sheet with a head and three lines, drawn on the left of the picture.
void drawCard(QPainter &p)
{
    p.setPen(pen(QColor(70, 80, 100), 2.5));
    p.setBrush(QColor(250, 250, 245));
    p.drawRoundedRect(QRectF(6, 8, 40, 48), 4, 4);
    p.setBrush(QColor(110, 150, 210));
    p.drawEllipse(QRectF(13, 15, 11, 11));
    p.setPen(pen(QColor(120, 130, 150), 2.5));
    p.drawLine(QPointF(28, 19), QPointF(39, 19));
    p.drawLine(QPointF(13, 34), QPointF(39, 34));
    p.drawLine(QPointF(13, 44), QPointF(33, 44));
}

// A round badge over the card's lower right corner, with white strokes.
void drawBadge(QPainter &p, const QColor &border, const QColor &fill, std::initializer_list<QLineF> strokes)
{
    p.setPen(pen(border, 2));
    p.setBrush(fill);
    // The badge spans 34 to 60, so its centre is (47,47), where the add and delete strokes cross.
    p.drawEllipse(QRectF(34, 34, 26, 26));
    p.setPen(pen(Qt::white, 4));
    for (const QLineF &stroke : strokes)
        p.drawLine(stroke);
}

void drawAddCard(QPainter &p)
{
    drawCard(p);
    drawBadge(p, QColor(30, 110, 40), QColor(60, 170, 80), {QLineF(47, 40, 47, 54), QLineF(40, 47, 54, 47)});
}

void drawEditCard(QPainter &p)
{
    drawCard(p);
    QPolygonF pencil;
    // A pencil over the card takes the place of the badge.
    pencil << QPointF(54, 22) << QPointF(62, 30) << QPointF(36, 56) << QPointF(26, 60) << QPointF(30, 48);
    p.setPen(pen(QColor(120, 70, 20), 2));
    p.setBrush(QColor(240, 170, 60));
    p.drawPolygon(pencil);
}

void drawDeleteCard(QPainter &p)
{
    drawCard(p);
    drawBadge(p, QColor(150, 20, 20), QColor(220, 60, 50), {QLineF(41, 41, 53, 53), QLineF(53, 41, 41, 53)});
}

} // namespace

QIcon ToolbarIcon(const QString &buttonName)
{
    // Static, so the table is built once and kept for later calls.
    static const struct {
        const char *button;
        void (*draw)(QPainter &);
    } pictures[] = {
        {"spSkinSpeedButton1", drawClients},
        {"spSkinSpeedButton9", drawMeasuring},
        {"spSkinSpeedButton3", drawResults},
        {"spSkinSpeedButton15", drawAnatomy},
        {"spSkinSpeedButton4", drawTreatment},
        {"spSkinSpeedButton5", drawInterview},
        {"spSkinSpeedButton7", drawPrint},
        {"spSkinSpeedButton8", drawReminders},
        {"spSkinSpeedButton2", [](QPainter &p) { drawHand(p, QColor(200, 225, 250)); }},
        {"spSkinSpeedButton30", drawSymptoms},
        {"spSkinSpeedButton11", drawAddCard},
        {"spSkinSpeedButton13", drawEditCard},
        {"spSkinSpeedButton12", drawDeleteCard},
    };
    void (*draw)(QPainter &) = nullptr;
    // There is no break, so if a name appeared twice the last entry would win; names must match
    // exactly, case included.
    for (const auto &picture : pictures) {
        if (buttonName == QLatin1String(picture.button))
            draw = picture.draw;
    }
    // An unknown name returns a null icon before any pixmap is made.
    if (!draw)
        return QIcon();
    QPixmap pm(kSize, kSize);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // Painting is ended before the pixmap is wrapped, so the icon holds the finished picture.
    p.end();
    return QIcon(pm);
}
