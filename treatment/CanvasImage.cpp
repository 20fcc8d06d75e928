/*
 * Shows a QImage unscaled at the control's top left and reports mouse moves and button releases as
 * signals, so widget positions match picture pixels; callers draw into the canvas, then repaint.
 */
#include "treatment/CanvasImage.h"

#include <QMouseEvent>
#include <QPainter>

TCanvasImage::TCanvasImage(QWidget *parent) : QWidget(parent)
{
    // Without tracking, moves would be reported only while a button is held.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void TCanvasImage::setPicture(const QImage &picture)
{
    picture_ = picture;
    update();
}

void TCanvasImage::resetCanvas(const QColor &fill)
{
    picture_ = QImage(size(), QImage::Format_RGB32);
    picture_.fill(fill);
    update();
}

QSize TCanvasImage::sizeHint() const
{
    return picture_.isNull() ? QWidget::sizeHint() : picture_.size();
}

void TCanvasImage::paintEvent(QPaintEvent *)
{
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

void TCanvasImage::mouseMoveEvent(QMouseEvent *e)
{
    emit mouseMoved(e->position().toPoint());
}

void TCanvasImage::mouseReleaseEvent(QMouseEvent *e)
{
    emit mouseReleased(e->button(), e->position().toPoint());
}
