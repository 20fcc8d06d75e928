#pragma once
// A picture control with a canvas: it shows a QImage at its own size and tells of mouse moves
// and of mouse buttons released over it, with the position in picture coordinates. The
// planner's swatches, the palette image and the colour table are such pictures.

#include <QImage>
#include <QWidget>

class TCanvasImage : public QWidget {
    Q_OBJECT
public:
    explicit TCanvasImage(QWidget *parent = nullptr);

    // The canvas. Drawing into it shows on the next paint (update() after drawing).
    QImage &canvas() { return picture_; }
    const QImage &picture() const { return picture_; }
    void setPicture(const QImage &picture);
    // Gives the canvas the control's size (new canvas, filled with fill).
    void resetCanvas(const QColor &fill);

    QSize sizeHint() const override;

signals:
    void mouseMoved(QPoint pos);
    void mouseReleased(Qt::MouseButton button, QPoint pos);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QImage picture_;
};
