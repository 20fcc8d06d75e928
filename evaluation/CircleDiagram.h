#pragma once
// The circle diagram of a 24-point test: the twelve values of each side as a polygon around
// a centre, one spoke per meridian, over discs that mark the test's mean and corridor.
// Drawn in the fixed pixel geometry of the 529 x 417 paint box PaintBox1: left centre
// (126, 208), right centre (379, 208), outer ring radius 100.

#include "evaluation/TestStatistics.h"

#include <QImage>
#include <QPoint>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <optional>

class QPainter;

namespace eval {

inline constexpr int kCircleBoxWidth = 529;
inline constexpr int kCircleBoxHeight = 417;
inline constexpr int kCircleLeftX = 126;
inline constexpr int kCircleRightX = 379;
inline constexpr int kCircleY = 208;
inline constexpr int kCircleRadius = 100;

// cos and sin of 30 degrees x i, exact for the twelve angles (0 and +-1/2 exactly), so that
// the points on the axes fall on the centre's vertical and horizontal lines.
double CircleCos(int i);
double CircleSin(int i);
// (trunc(cx + cos x rx), trunc(208 - sin x ry)) for element i.
QPoint CirclePoint(int cx, int i, double rx, double ry);
// The scale of a side: the largest of 0 and its twelve values, plus 5.
int CircleScale(const TestValueArray &values, bool right);

// The labels around both circles: the meridian letters in TestLayout order.
QStringList DefaultCircleLabels();

struct CircleDiagramData {
    TestStats stats;
    QStringList labelsL; // CircleLabelsL
    QStringList labelsR; // CircleLabelsR
};

// What the diagram draws with: the few operations of a window canvas.
class CircleCanvas {
public:
    virtual ~CircleCanvas() = default;
    virtual void setPen(uint32_t color, int width) = 0;
    virtual void setBrush(uint32_t color) = 0;
    virtual void setFontHeight(int pixels) = 0;
    // Text with its top-left corner at (x, y), on the brush colour.
    virtual void textOut(int x, int y, const QString &text) = 0;
    // A filled ellipse with the pen's outline inside the box (x1, y1) - (x2, y2), the right
    // and bottom edge excluded.
    virtual void ellipse(int x1, int y1, int x2, int y2) = 0;
    virtual void moveTo(int x, int y) = 0;
    virtual void lineTo(int x, int y) = 0;
};

// A canvas that paints with a QPainter (anti-aliasing off, so the points are exact pixels).
class PainterCanvas : public CircleCanvas {
public:
    explicit PainterCanvas(QPainter &p) : p_(p) {}
    void setPen(uint32_t color, int width) override;
    void setBrush(uint32_t color) override;
    void setFontHeight(int pixels) override;
    void textOut(int x, int y, const QString &text) override;
    void ellipse(int x1, int y1, int x2, int y2) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;

private:
    QPainter &p_;
    uint32_t brush_ = 0xFFFFFF;
    QPoint at_;
};

// Draws both circles.
void DrawCircleDiagram(CircleCanvas &canvas, const CircleDiagramData &data);
// The diagram on a white 529 x 417 picture.
QImage RenderCircleDiagram(const CircleDiagramData &data);

// The paint box that shows the diagram: it paints the test it was last given, at every
// repaint, and nothing when it has none; it has no background of its own.
class CircleDiagramBox : public QWidget {
    Q_OBJECT
public:
    explicit CircleDiagramBox(QWidget *parent = nullptr);
    void setDiagram(const std::optional<CircleDiagramData> &data);
    const std::optional<CircleDiagramData> &diagram() const { return data_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<CircleDiagramData> data_;
};

} // namespace eval
