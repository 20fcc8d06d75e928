#include "evaluation/CircleDiagram.h"
#include "tests/evaluation/EvalFixtures.h"

#include "platform/WinColor.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

using namespace eval;
using evaltest::allValues;

namespace {

// Records what the diagram draws, one text per operation.
class RecordingCanvas : public CircleCanvas {
public:
    QStringList ops;
    void setPen(uint32_t color, int width) override { ops << QStringLiteral("pen %1 %2").arg(color, 6, 16, QLatin1Char('0')).arg(width); }
    void setBrush(uint32_t color) override { ops << QStringLiteral("brush %1").arg(color, 6, 16, QLatin1Char('0')); }
    void setFontHeight(int pixels) override { ops << QStringLiteral("font %1").arg(pixels); }
    void textOut(int x, int y, const QString &text) override { ops << QStringLiteral("text %1 %2 %3").arg(x).arg(y).arg(text); }
    void ellipse(int x1, int y1, int x2, int y2) override
    {
        ops << QStringLiteral("ellipse %1 %2 %3 %4").arg(x1).arg(y1).arg(x2).arg(y2);
    }
    void moveTo(int x, int y) override { ops << QStringLiteral("move %1 %2").arg(x).arg(y); }
    void lineTo(int x, int y) override { ops << QStringLiteral("line %1 %2").arg(x).arg(y); }

    QStringList starting(const QString &prefix) const
    {
        QStringList out;
        for (const QString &o : ops)
            if (o.startsWith(prefix))
                out << o;
        return out;
    }
};

CircleDiagramData diagram(const TestValueArray &values)
{
    return {ComputeTestStats(values), DefaultCircleLabels(), DefaultCircleLabels()};
}

RecordingCanvas record(const TestValueArray &values)
{
    RecordingCanvas c;
    DrawCircleDiagram(c, diagram(values));
    return c;
}

TestValueArray sides(int left, int right)
{
    TestValueArray v;
    for (int i = 0; i < 24; ++i)
        v[size_t(i)] = i < 12 ? left : right;
    return v;
}

bool isYellow(const QImage &img, int x, int y)
{
    return img.pixelColor(x, y) == QColor(255, 255, 0);
}

} // namespace

TEST(CircleDiagram, TheFixedPointsFallOnThePixel)
{
    for (int cx : {kCircleLeftX, kCircleRightX}) {
        // Labels on the axes.
        EXPECT_EQ(CirclePoint(cx, 0, 110, 110), QPoint(cx + 110, 208));
        EXPECT_EQ(CirclePoint(cx, 3, 120, 120), QPoint(cx, 88));
        EXPECT_EQ(CirclePoint(cx, 6, 120, 120), QPoint(cx - 120, 208));
        EXPECT_EQ(CirclePoint(cx, 9, 110, 110), QPoint(cx, 318));
        // Spoke ends on the axes and at 240 degrees (cos exactly -1/2).
        EXPECT_EQ(CirclePoint(cx, 3, 100, 100), QPoint(cx, 108));
        EXPECT_EQ(CirclePoint(cx, 9, 100, 100), QPoint(cx, 308));
        EXPECT_EQ(CirclePoint(cx, 8, 100, 100), QPoint(cx - 50, 294));
        EXPECT_EQ(CirclePoint(cx, 4, 100, 100), QPoint(cx - 50, 121));
    }
    // Label 7 has the radii 110 across and 120 down.
    EXPECT_EQ(CirclePoint(kCircleLeftX, 7, 110, 120), QPoint(30, 268));

    // Every label, spoke and the twelve exact angles, as drawn.
    const RecordingCanvas c = record(sides(100, 50));
    const QStringList texts = c.starting("text ");
    ASSERT_EQ(texts.size(), 24);
    EXPECT_EQ(texts[0], QStringLiteral("text 236 208 A"));
    EXPECT_EQ(texts[3], QStringLiteral("text 126 88 F"));
    EXPECT_EQ(texts[6], QStringLiteral("text 6 208 D"));
    EXPECT_EQ(texts[9], QStringLiteral("text 126 318 G"));
    EXPECT_EQ(texts[12], QStringLiteral("text 489 208 A"));
    EXPECT_EQ(texts[21], QStringLiteral("text 379 318 G"));
    const QStringList lines = c.starting("line ");
    ASSERT_EQ(lines.size(), 24 + 24); // spokes, then two closed polygons of twelve lines
    EXPECT_EQ(lines[2 * 9], QStringLiteral("line 126 308"));
    EXPECT_EQ(lines[2 * 8], QStringLiteral("line 76 294"));
    EXPECT_EQ(lines[2 * 8 + 1], QStringLiteral("line 329 294"));
    EXPECT_EQ(lines[2 * 6], QStringLiteral("line 26 208"));
}

TEST(CircleDiagram, ScalesRingsAndPolygonsPerSide)
{
    // Left all 100, right all 50: mean 75, corridor 8; scales 105 and 55.
    const RecordingCanvas c = record(sides(100, 50));
    const QStringList expected = {
        "brush 0000ff",
        "ellipse 26 108 226 308",
        "ellipse 279 108 479 308",
        "brush 00ffff",
        "ellipse 46 128 205 287", // (75 + 8) x 100 / 105 = 79.05 around 126
        "ellipse 228 57 529 358", // 83 x 100 / 55 = 150.9 around 379
        "brush 008000",
        "ellipse 54 136 197 279", // 75 x 100 / 105 = 71.43
        "ellipse 242 71 515 344", // 136.4
        "brush ff0000",
        "ellipse 62 144 189 271", // 67 x 100 / 105 = 63.81
        "ellipse 257 86 500 329", // 121.8
    };
    const int first = int(c.ops.indexOf(expected[0]));
    ASSERT_GE(first, 0);
    EXPECT_EQ(c.ops.mid(first, expected.size()), expected);

    // The left polygon is a regular dodecagon at 95.24, the right at 90.9.
    const int poly = int(c.ops.indexOf("pen 000000 2"));
    ASSERT_GE(poly, 0);
    EXPECT_EQ(c.ops[poly + 1], QStringLiteral("move 221 208"));
    EXPECT_EQ(c.ops[poly + 4], QStringLiteral("line 126 112")); // element 3, straight up
    EXPECT_EQ(c.ops[poly + 13], QStringLiteral("line 221 208")); // closed
    EXPECT_EQ(c.ops[poly + 14], QStringLiteral("move 469 208"));
    EXPECT_EQ(c.ops[poly + 23], QStringLiteral("line 379 298")); // element 21 (right G), straight down

    // A side whose largest value is 95 has the scale 100: values stand at their own pixels.
    TestValueArray v = sides(50, 50);
    v[0] = 60;
    v[5] = 95;
    const RecordingCanvas c95 = record(v);
    const int p95 = int(c95.ops.indexOf("pen 000000 2"));
    EXPECT_EQ(c95.ops[p95 + 1], QStringLiteral("move 186 208"));
}

TEST(CircleDiagram, AllZerosCollapseButTheFrameIsDrawn)
{
    const RecordingCanvas c = record(allValues(0));
    EXPECT_EQ(c.starting("text ").size(), 24);
    EXPECT_EQ(c.starting("ellipse 126 208 126 208").size(), 3);
    EXPECT_EQ(c.starting("ellipse 379 208 379 208").size(), 3);
    EXPECT_TRUE(c.ops.contains("ellipse 26 108 226 308"));
    const int poly = int(c.ops.indexOf("pen 000000 2"));
    for (int i = poly + 2; i < poly + 14; ++i)
        EXPECT_EQ(c.ops[i], QStringLiteral("line 126 208")) << i;
    // Spokes still reach the outer ring.
    EXPECT_EQ(c.starting("line ")[0], QStringLiteral("line 226 208"));
}

TEST(CircleDiagram, PixelsOfTheDrawnDiagram)
{
    // All 100: the discs stay clear of the labels, which are drawn first.
    const QImage labels = RenderCircleDiagram(diagram(allValues(100)));
    ASSERT_EQ(labels.size(), QSize(529, 417));
    // Each label's opaque yellow box starts exactly at its fixed point.
    const QPoint corners[] = {{236, 208}, {126, 88}, {6, 208}, {126, 318}, {489, 208}, {379, 88}, {259, 208}, {379, 318}};
    for (const QPoint &p : corners) {
        EXPECT_TRUE(isYellow(labels, p.x(), p.y())) << p.x() << "," << p.y();
        EXPECT_FALSE(isYellow(labels, p.x() - 1, p.y())) << p.x() << "," << p.y();
        EXPECT_FALSE(isYellow(labels, p.x(), p.y() - 1)) << p.x() << "," << p.y();
    }

    const QImage img = RenderCircleDiagram(diagram(sides(100, 50)));
    // Spokes and polygon corners are black pixels.
    const QColor black(0, 0, 0);
    EXPECT_EQ(img.pixelColor(126, 250), black); // spoke 9
    EXPECT_EQ(img.pixelColor(126, 308), black); // its end
    EXPECT_EQ(img.pixelColor(76, 294), black);  // the end of spoke 8
    EXPECT_EQ(img.pixelColor(221, 208), black); // the polygon's first corner
    // Rings of the left side (mean 75, corridor 8, scale 105) between two spokes.
    auto at = [&](double r) {
        const double a = 15.0 * M_PI / 180.0;
        return img.pixelColor(int(126 + r * std::cos(a)), int(208 - r * std::sin(a)));
    };
    EXPECT_EQ(at(95), QColor(255, 0, 0));   // beyond the upper bound (79)
    EXPECT_EQ(at(76), QColor(255, 255, 0)); // between the mean (71) and the upper bound
    EXPECT_EQ(at(67), QColor(0, 128, 0));   // between the lower bound (64) and the mean
    EXPECT_EQ(at(40), QColor(0, 0, 255));   // below the lower bound
}

TEST(CircleDiagram, ThePaintBoxPaintsTheTestItWasGiven)
{
    CircleDiagramBox box;
    EXPECT_EQ(box.size(), QSize(529, 417));
    const QColor black(0, 0, 0);
    EXPECT_NE(box.grab().toImage().pixelColor(126, 250), black); // nothing to paint yet
    box.setDiagram(diagram(sides(100, 50)));
    const QImage drawn = box.grab().toImage();
    const QImage expected = RenderCircleDiagram(diagram(sides(100, 50)));
    for (const QPoint &p : {QPoint(126, 250), QPoint(126, 208), QPoint(60, 208), QPoint(236, 208), QPoint(379, 100)})
        EXPECT_EQ(drawn.pixelColor(p), expected.pixelColor(p)) << p.x() << "," << p.y();
    box.setDiagram(std::nullopt);
    EXPECT_NE(box.grab().toImage().pixelColor(126, 250), black);
}
