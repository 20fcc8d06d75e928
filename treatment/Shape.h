#pragma once
// A shape control: a circle, ellipse or rectangle filled with a brush colour and outlined by
// a pen, with a mouse-down signal. The zones, point markers and colour swatches of the
// treatment page are shapes; what they mean is their brush colour and their visibility.

#include <QColor>
#include <QWidget>

class TShape : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor brushColor READ brushColor WRITE setBrushColor)
    Q_PROPERTY(QColor penColor READ penColor WRITE setPenColor)
    Q_PROPERTY(ShapeType shapeType READ shapeType WRITE setShapeType)

public:
    enum ShapeType { Circle, Ellipse, Rectangle };
    Q_ENUM(ShapeType)

    explicit TShape(QWidget *parent = nullptr);

    QColor brushColor() const { return brush_; }
    // Gives the shape a colour; a digit kept from a stored list is let go (the shape now
    // shows what it holds).
    void setBrushColor(const QColor &c);
    QColor penColor() const { return pen_; }
    void setPenColor(const QColor &c);
    ShapeType shapeType() const { return type_; }
    void setShapeType(ShapeType t);

    // A stored digit this shape shows as "no mark" because it is none of the known ones; it
    // is written back unchanged until the shape is given a colour. -1: none.
    int keptDigit() const { return kept_; }
    void setKeptDigit(int digit) { kept_ = digit; }

signals:
    // A mouse button went down on the shape.
    void mouseDown(TShape *sender);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    QColor brush_ = Qt::white;
    QColor pen_ = Qt::black;
    ShapeType type_ = Circle;
    int kept_ = -1;
};

// Tells of a click (mouse button pressed) on any widget it is installed on: the needle
// pictures, which are plain picture labels.
class ClickWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void watch(QWidget *w);

signals:
    void clicked(QWidget *sender);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
