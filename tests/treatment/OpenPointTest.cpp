// The open point: pillars and points computed from date and time, the calendar tables, and
// the marks drawn on the hand pictures.

#include "treatment/OpenPoint.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace treat;

namespace {

struct PillarCase {
    QDate date;
    QTime time;
    int mode;
    const char *year, *month, *day, *hour;
    int dayMod60, dayMod5;
    const char *point;
    QPoint pos;
    const char *second;
    QPoint secondPos;
};

// Each case runs ComputePillars for one date, time and mode, then compares the four pillar texts
// in result[0..3], two residues of the day number, the first point with its picture position, and
// the second point, whose position is compared only when the result has two points.
TEST(OpenPointPillars, DatesAndTimesGiveTheirPillarsAndPoints)
{
    const PillarCase cases[] = {
        {{2000, 1, 1}, {12, 0}, OpOpenPoint, "Bc", "El", "Ce", "Ce", 55, 0, "E9", {110, 415}, "", {}},
        {{2000, 1, 1}, {12, 0}, OpMetal, "Bc", "El", "Ce", "Ce", 55, 0, "C44", {138, 455}, ", J1", {170, 426}},
        {{2024, 6, 15}, {3, 0}, OpOpenPoint, "Kc", "Be", "Bi", "Ca", 47, 2, "A10", {74, 417}, "", {}},
        // The first day of the sixty-day cycle.
        {{1949, 10, 1}, {0, 0}, OpOpenPoint, "Dl", "Ki", "Kk", "Kk", 1, 1, "K33", {125, 443}, "", {}},
        // 23 h is period 0 with the same day's stem group.
        {{2023, 12, 31}, {23, 0}, OpOpenPoint, "Hb", "Kk", "Hj", "Gk", 0, 0, "K34", {124, 448}, "", {}},
        {{2024, 1, 1}, {0, 0}, OpOpenPoint, "Kc", "Ll", "Kk", "Kk", 1, 1, "K33", {125, 443}, "", {}},
        {{2024, 2, 29}, {22, 0}, OpEarth, "Kc", "Fa", "Hj", "Hj", 0, 0, "H4", {156, 429}, ", I9", {91, 415}},
    };
    for (const PillarCase &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + " mode " + std::to_string(c.mode));
        const OpenPointResult r = ComputePillars(c.date, c.time, c.mode);
        EXPECT_EQ(r.result[0], c.year);
        EXPECT_EQ(r.result[1], c.month);
        EXPECT_EQ(r.result[2], c.day);
        EXPECT_EQ(r.result[3], c.hour);
        // The day number may be negative and C++ % keeps the sign of its left side, so adding 60
        // before the second % keeps this residue within 0..59.
        EXPECT_EQ(((r.dayNumber % 60) + 60) % 60, c.dayMod60);
        EXPECT_EQ(r.dayNumber % 5, c.dayMod5);
        EXPECT_EQ(r.result[4], c.point);
        EXPECT_EQ(r.pos, c.pos);
        EXPECT_EQ(r.result[7], c.second);
        // For the three modes in this table, every mode other than OpOpenPoint is expected to give
        // a second point; the Magnet case in the next test gives none.
        EXPECT_EQ(r.twoPoint, c.mode != OpOpenPoint);
        if (r.twoPoint) {
            EXPECT_EQ(r.secondPos, c.secondPos);
        }
    }
}

TEST(OpenPointPillars, TheMeridianOfTheResult)
{
    // 1 Jan 2000 12:00 in mode OpenPoint: heart (E), yin, red.
    OpenPointResult r = ComputePillars({2000, 1, 1}, {12, 0}, OpOpenPoint);
    // result[5] and result[6] are compared as text, and the colour as a number; the same 0x0000FF
    // draws Qt::red pixels in the drawing test below, so a colour keeps red in its low byte.
    EXPECT_EQ(r.result[5], "1");
    EXPECT_EQ(r.result[6], "8");
    EXPECT_EQ(r.color, 0x0000FFu);
    // Metal: stomach (C), yang.
    r = ComputePillars({2000, 1, 1}, {12, 0}, OpMetal);
    EXPECT_EQ(r.result[5], "0");
    EXPECT_EQ(r.result[6], "2");
    // Magnet and Colour: the meridian chosen by hand, no point.
    r = ComputePillars({2000, 1, 1}, {12, 0}, OpMagnet, u'G');
    EXPECT_EQ(r.result[6], "0");
    // A hand-chosen meridian leaves both point texts empty and twoPoint false, whatever the date
    // and time.
    EXPECT_TRUE(r.result[4].isEmpty());
    EXPECT_TRUE(r.result[7].isEmpty());
    EXPECT_FALSE(r.twoPoint);
    r = ComputePillars({2000, 1, 1}, {12, 0}, OpColour, u'h');
    EXPECT_EQ(r.result[6], "11");
}

TEST(OpenPointTables, CyclesFollowTheirRules)
{
    const struct {
        int n;
        const char *year;
    } years[] = {{0, "Bg"}, {4, "Kk"}, {12, "Gg"}, {49, "Dh"}, {59, "Df"}};
    // The samples include both ends of the sixty-place cycle, 0 and 59.
    for (const auto &y : years)
        EXPECT_EQ(YearPillarCycle(y.n), y.year) << y.n;
    // In these two samples the day cycle at n gives the text of the year cycle at n + 3: 9 against
    // 12, and 46 against 49.
    EXPECT_EQ(DayPillarCycle(9), "Gg");
    EXPECT_EQ(DayPillarCycle(46), "Dh");
    // January l, February a, ..., December k.
    EXPECT_EQ(MonthPillar(0, 1).at(1), u'l');
    EXPECT_EQ(MonthPillar(0, 2).at(1), u'a');
    EXPECT_EQ(MonthPillar(0, 12).at(1), u'k');

    // Every element point of a meridian is one of its open points.
    for (std::size_t m = 0; m < 12; ++m) {
        // ElementPoints and OpenPointPoints share the meridian index 0..11; a failure prints the
        // meridian's letter followed by the missing point.
        for (int n : ElementPoints[m])
            EXPECT_NE(std::find(OpenPointPoints[m].begin(), OpenPointPoints[m].end(), n), OpenPointPoints[m].end())
                << OpenPointMeridians[m].letter << n;
    }
}

TEST(OpenPointTables, PeriodsAndTheLeapRule)
{
    // Each period spans two hours and starts at the odd hour, so period = ((hour + 1) / 2) % 12:
    // hour 3 gives 2, hour 12 gives 6, and hour 23 gives 24 / 2 % 12 = 0.
    const int hours[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {12, 6}, {21, 11}, {22, 11}, {23, 0}};
    for (const auto &h : hours)
        EXPECT_EQ(HourPeriod(h[0]), h[1]) << h[0];
    // 1900 counts as a leap year: 29 February 1900 lies between these two days.
    EXPECT_EQ(OpenPointDayNumber({1900, 3, 1}) - OpenPointDayNumber({1900, 2, 28}), 2);
    EXPECT_EQ(OpenPointDayNumber({2000, 3, 1}) - OpenPointDayNumber({2000, 2, 28}), 2);
    // 2001 is not a leap year, so the two days lie next to each other.
    EXPECT_EQ(OpenPointDayNumber({2001, 3, 1}) - OpenPointDayNumber({2001, 2, 28}), 1);
}

QColor pixel(const QImage &img, int x, int y)
{
    return img.pixelColor(x, y);
}

TEST(OpenPointDrawing, MarksOnTheRightHandAndMirroredOnTheLeft)
{
    // The right-hand picture is 264 by 500 pixels, and the marks below are placed in those
    // coordinates.
    QImage right = DrawOpenPointHand(true, true);
    ASSERT_EQ(right.size(), QSize(264, 500));
    // The mark drawn at (110, 415) covers the pixel four to the right of that point and four below
    // it.
    DrawOpenPointMark(right, {110, 415}, 0x0000FF, true);
    EXPECT_EQ(pixel(right, 114, 419), QColor(Qt::red));

    QImage left = DrawOpenPointHand(false, true);
    DrawOpenPointMark(left, {110, 415}, 0x0000FF, false);
    // On the left hand the mark's x becomes 256 - x, so 110 moves to 146 and the probe to 150; the
    // right-hand spot stays unmarked.
    EXPECT_EQ(pixel(left, 256 - 110 + 4, 419), QColor(Qt::red));
    EXPECT_NE(pixel(left, 114, 419), QColor(Qt::red));
    // The left pictures mirror the right ones.
    EXPECT_EQ(DrawOpenPointHand(false, false), DrawOpenPointHand(true, false).mirrored(true, false));
}

TEST(OpenPointDrawing, MagnetBlocksFollowPolarityAndTrackBar)
{
    const QColor yellow(255, 255, 0), white(255, 255, 255);
    // G (112, 360), polarity 1.
    QImage img(264, 500, QImage::Format_RGB32);
    img.fill(Qt::gray);
    // With the second argument 0 the upper half of the block, at y 370, is yellow and the lower
    // half, at y 400, is white; with 1 the two colours swap.
    DrawMagnet(img, 0, 0, true);
    EXPECT_EQ(pixel(img, 117, 370), yellow);
    EXPECT_EQ(pixel(img, 117, 400), white);
    img.fill(Qt::gray);
    DrawMagnet(img, 0, 1, true);
    EXPECT_EQ(pixel(img, 117, 370), white);
    EXPECT_EQ(pixel(img, 117, 400), yellow);
    // Left hand: the block spans x 142 to 151.
    img.fill(Qt::gray);
    DrawMagnet(img, 0, 0, false);
    // The left-hand block has a black edge at x 142 and x 151, and the gray fill just outside it
    // at 141 and 152 shows that nothing is drawn beyond that span.
    EXPECT_EQ(pixel(img, 142, 360), QColor(Qt::black));
    EXPECT_EQ(pixel(img, 147, 370), yellow);
    EXPECT_EQ(pixel(img, 151, 370), QColor(Qt::black));
    EXPECT_EQ(pixel(img, 152, 370), QColor(Qt::gray));
    EXPECT_EQ(pixel(img, 141, 370), QColor(Qt::gray));
}

} // namespace
