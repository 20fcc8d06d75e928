/*
 * Draws the interview page's pictures with QPainter: a simplified body outline for man or woman,
 * cut into halves, plus small degree, tick and counter glyphs. figure builds one path centred on x
 * = 0. DrawBodyHalf shifts that path so only one half falls inside a 70 px wide image.
 * BodyPictureFile names the PNG file that such a half is kept in.
 */
#include "questionnaire/InterviewPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace quest {

namespace {

// One half spans the figure's width from its centre to x = ±70, which the arm edges at ±50 stay
// within.
constexpr int kHalfWidth = 70;
constexpr int kHeight = 260;

// The whole figure, centred on x = 0, from y = 0 (top of the head) to kHeight.
QPainterPath figure(bool man)
{
    QPainterPath p;
    // Head, neck, body and hair are separate subpaths that overlap; winding fill paints their
    // union instead of leaving the overlaps empty.
    p.setFillRule(Qt::WindingFill);
    p.addEllipse(QPointF(0, 24), 19, 22); // head
    p.addRect(QRectF(-7, 44, 14, 10));    // neck
    // Torso with the arms hanging beside it.
    QPainterPath body;
    body.moveTo(-38, 58);
    body.quadTo(0, 50, 38, 58);
    body.lineTo(50, 150); // right arm, outer edge
    body.quadTo(50, 162, 42, 160);
    // The outline climbs the inner arm edge back to the armpit at (33, 96), then runs down to the
    // hip. The woman's hip at 128 is where her skirt starts to widen.
    body.lineTo(33, 96);
    body.lineTo(29, man ? 140 : 128);
    if (man) {
        // Legs apart.
        body.lineTo(27, 250);
        body.quadTo(18, 256, 8, 250);
        body.lineTo(3, 156);
        body.lineTo(-3, 156);
        body.lineTo(-8, 250);
        body.quadTo(-18, 256, -27, 250);
    } else {
        // A skirt, then the legs below it.
        body.lineTo(44, 190);
        body.lineTo(16, 190);
        body.lineTo(15, 250);
        body.quadTo(9, 256, 4, 250);
        body.lineTo(3, 190);
        body.lineTo(-3, 190);
        body.lineTo(-4, 250);
        body.quadTo(-9, 256, -15, 250);
        body.lineTo(-16, 190);
        body.lineTo(-44, 190);
    }
    // The left side mirrors the right in reverse order, so the closed outline runs round the
    // figure once.
    body.lineTo(-29, man ? 140 : 128);
    body.lineTo(-33, 96);
    body.lineTo(-42, 160);
    body.quadTo(-50, 162, -50, 150);
    body.closeSubpath();
    p.addPath(body);
    if (!man) {
        // Hair down to the shoulders.
        QPainterPath hair;
        hair.moveTo(-21, 26);
        hair.cubicTo(-24, -6, 24, -6, 21, 26);
        hair.lineTo(24, 56);
        hair.lineTo(12, 52);
        hair.lineTo(-12, 52);
        hair.lineTo(-24, 56);
        hair.closeSubpath();
        p.addPath(hair);
    }
    // simplified merges the subpaths into one outline, so the pen strokes only the outer edge and
    // not the joins between head, neck and body.
    return p.simplified();
}

} // namespace

// For example, woman, right and not chosen give "icons/new/woman_right_off.png"; the path is
// relative, and the caller resolves it.
QString BodyPictureFile(bool man, bool left, bool chosen)
{
    return QStringLiteral("icons/new/%1_%2_%3.png")
        .arg(man ? QStringLiteral("man") : QStringLiteral("woman"), left ? QStringLiteral("left") : QStringLiteral("right"),
             chosen ? QStringLiteral("on") : QStringLiteral("off"));
}

QImage DrawBodyHalf(bool man, bool left, bool chosen)
{
    QImage img(kHalfWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The left half shows the figure's left part: the figure's centre is the right edge.
    p.translate(left ? kHalfWidth : 0, 2);
    p.setPen(QPen(chosen ? QColor(0x1f, 0x4e, 0x8c) : QColor(0x8a, 0x92, 0x9c), 2));
    p.setBrush(chosen ? QColor(0x4a, 0x78, 0xd5) : QColor(0xdf, 0xe3, 0xe8));
    p.drawPath(figure(man));
    return img;
}

QPixmap DegreeMark(bool chosen)
{
    QPixmap pm(30, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(chosen ? QColor(0x1f, 0x4e, 0x8c) : QColor(0x8a, 0x92, 0x9c), 2));
    p.setBrush(chosen ? QBrush(QColor(0x4a, 0x78, 0xd5)) : QBrush(Qt::white));
    // The 18 px circle at (6, 3) is centred in the 30 × 24 pixmap at (15, 12).
    p.drawEllipse(QRectF(6, 3, 18, 18));
    return pm;
}

QPixmap PowerTick()
{
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A three-point check mark drawn with round caps and joins, on a transparent background so the
    // box shows through.
    p.drawPolyline(QPolygonF({QPointF(3.5, 9), QPointF(7.5, 13.5), QPointF(14.5, 4)}));
    return pm;
}

QPixmap CounterGlyph(bool arrow)
{
    // The arrow needs 22 px for its shaft and head; the slash fits in 14 px.
    QPixmap pm(arrow ? 22 : 14, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x5d, 0x66), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (arrow) {
        p.drawLine(QPointF(3, 9), QPointF(18, 9));
        p.drawPolyline(QPolygonF({QPointF(13, 4), QPointF(18, 9), QPointF(13, 14)}));
    } else {
        p.drawLine(QPointF(10, 2), QPointF(4, 16));
    }
    return pm;
}

} // namespace quest
