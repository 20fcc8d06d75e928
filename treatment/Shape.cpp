/*
 * Paints a clickable circle, ellipse or rectangle in its brush and pen colours and reports mouse
 * presses. ClickWatcher gives other widgets the same click report through an event filter.
 */
#include "treatment/Shape.h"

#include <QMouseEvent>
#include <QPainter>

TShape::TShape(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TShape::setBrushColor(const QColor &c)
{
    // Cleared even when the colour is unchanged, so assigning a colour always drops a kept digit.
    kept_ = -1;
    if (brush_ == c)
        return;
    brush_ = c;
    update();
}

void TShape::setPenColor(const QColor &c)
{
    pen_ = c;
    update();
}

void TShape::setShapeType(ShapeType t)
{
    type_ = t;
    update();
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(pen_, 1));
    p.setBrush(brush_);
    // Shrinking by one pixel keeps the 1-pixel outline inside the widget.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    switch (type_) {
    case Rectangle:
        p.drawRect(r);
        break;
    case Ellipse:
        p.setRenderHint(QPainter::Antialiasing);
        p.drawEllipse(r);
        break;
    case Circle: {
        p.setRenderHint(QPainter::Antialiasing);
        const int d = std::min(r.width(), r.height());
        // The circle is centred in the larger side. For example, a 40×20 widget gives r 39×18, so
        // d = 18 at x offset 10.
        p.drawEllipse(QRect(r.x() + (r.width() - d) / 2, r.y() + (r.height() - d) / 2, d, d));
        break;
    }
    }
}

void TShape::mousePressEvent(QMouseEvent *e)
{
    // Accepted, so the press does not propagate to the parent widget.
    e->accept();
    emit mouseDown(this);
}

void ClickWatcher::watch(QWidget *w)
{
    w->installEventFilter(this);
}

bool ClickWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (auto *w = qobject_cast<QWidget *>(watched)) {
            emit clicked(w);
            // The press is consumed, so the watched widget itself never receives it.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
