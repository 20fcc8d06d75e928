#include "HandOutlines.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace {

// A right hand seen from the palm, thumb on the left, in a 300 x 400 box.
QPainterPath rightPalm()
{
    QPainterPath p;
    p.moveTo(95, 395);                      // wrist, thumb side
    p.cubicTo(85, 330, 60, 300, 28, 250);   // ball of the thumb
    p.cubicTo(10, 222, 22, 200, 45, 212);   // thumb tip
    p.cubicTo(62, 222, 80, 250, 92, 262);
    p.lineTo(88, 110);                      // index finger
    p.cubicTo(88, 92, 116, 92, 118, 110);
    p.lineTo(128, 230);
    p.lineTo(136, 70);                      // middle finger
    p.cubicTo(138, 50, 168, 50, 168, 70);
    p.lineTo(172, 232);
    p.lineTo(190, 92);                      // ring finger
    p.cubicTo(194, 74, 222, 78, 220, 96);
    p.lineTo(212, 246);
    p.lineTo(240, 150);                     // little finger
    p.cubicTo(246, 132, 272, 140, 266, 158);
    p.cubicTo(250, 230, 248, 300, 228, 340);
    p.cubicTo(215, 365, 212, 380, 212, 395); // wrist, little-finger side
    p.closeSubpath();
    return p;
}

void drawHand(QPainter &g, const QTransform &t, bool palm)
{
    const QPainterPath hand = t.map(rightPalm());
    g.setPen(QPen(QColor(0x7a, 0x55, 0x3a), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(palm ? QColor(0xf5, 0xd9, 0xc0) : QColor(0xee, 0xcd, 0xb0));
    g.drawPath(hand);
    g.setPen(QPen(QColor(0xb0, 0x85, 0x65), 1.5));
    g.setBrush(Qt::NoBrush);
    if (palm) {
        // The main creases of the palm.
        QPainterPath creases;
        creases.moveTo(100, 285);
        creases.cubicTo(130, 260, 180, 250, 235, 262);
        creases.moveTo(96, 250);
        creases.cubicTo(120, 300, 140, 340, 150, 380);
        creases.moveTo(110, 300);
        creases.cubicTo(150, 290, 190, 300, 225, 310);
        g.drawPath(t.map(creases));
    } else {
        // Nails and knuckles on the back of the hand.
        g.setBrush(QColor(0xf8, 0xe6, 0xd8));
        const QRectF nails[] = {{93, 100, 20, 18}, {142, 60, 20, 18}, {195, 84, 20, 18}, {245, 142, 17, 15},
                                {22, 205, 18, 14}};
        for (const QRectF &n : nails)
            g.drawPath(t.map([&] {
                QPainterPath e;
                e.addRoundedRect(n, 5, 5);
                return e;
            }()));
        g.setBrush(Qt::NoBrush);
        QPainterPath knuckles;
        for (int x : {103, 152, 205, 250})
            knuckles.addEllipse(QRectF(x - 9, x == 250 ? 205 : 195, 18, 8));
        g.drawPath(t.map(knuckles));
    }
}

} // namespace

QImage DrawHandOutlines(bool palms)
{
    QImage img(640, 420, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    // As one sees one's own hands: palms up, the thumbs point outwards; palms down (the
    // backs), the thumbs point to the middle. The left hand is always on the left.
    const QTransform mirror(-1, 0, 0, 1, 0, 0);
    const QTransform thumbLeft = QTransform::fromTranslate(10, 10);
    const QTransform thumbRightLeftBox = mirror * QTransform::fromTranslate(310, 10);
    const QTransform thumbLeftRightBox = QTransform::fromTranslate(330, 10);
    const QTransform thumbRight = mirror * QTransform::fromTranslate(630, 10);
    if (palms) {
        drawHand(g, thumbLeft, true);
        drawHand(g, thumbRight, true);
    } else {
        drawHand(g, thumbRightLeftBox, false);
        drawHand(g, thumbLeftRightBox, false);
    }
    g.end();
    return img;
}
