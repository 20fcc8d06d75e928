#pragma once
// The open point: the four stem-branch pillars of year, month, day and two-hour period for
// a date and a time of day, and the treatment point they give.
//
// Letters: the ten stems in cycle order are K L F E C D B A G H, the twelve branches
// k l a b c d e f g h i j; a branch letter in upper case is the meridian of its two-hour
// period (k 23-1 h, l 1-3 h, a 3-5 h, ...). A pillar is two letters, stem then branch. The
// stem group of a stem is its cycle position mod 5 (K, D 0; L, B 1; F, A 2; E, G 3; C, H 4).
//
// Conventions kept from the traditional tables this follows: the year pillar changes on
// 1 January, a year is a leap year when it divides by 4 (1900 and 2100 too), and 23 h
// belongs to period 0 with the stem group of the same day.
//
// Positions are pixels on the right-hand pictures (264 x 500); the left-hand pictures are
// their mirror images, so a point mark (8 px) at x is drawn at 256 - x and a magnet block
// (10 px) at 254 - x.

#include "treatment/ColorValues.h"

#include <QDate>
#include <QPoint>
#include <QString>
#include <QTime>
#include <array>
#include <cstdint>

class QImage;

namespace treat {

enum OpenPointModeKind : uint8_t { OpOpenPoint, OpMetal, OpWater, OpWood, OpFire, OpEarth, OpMagnet, OpColour };

inline constexpr char kStems[11] = "KLFECDBAGH";
inline constexpr char kBranches[13] = "klabcdefghij";

// The twelve meridians in index order, with the yin flag and the mark colour.
struct OpenPointMeridian {
    char letter;
    bool yin;
    uint32_t color;
};
extern const std::array<OpenPointMeridian, 12> OpenPointMeridians;
// Five point numbers per meridian and their positions on the right-hand picture.
extern const std::array<std::array<int, 5>, 12> OpenPointPoints;
extern const std::array<std::array<QPoint, 5>, 12> PointPositions;
// The point of each element (Metal, Water, Wood, Fire, Earth) per meridian.
extern const std::array<std::array<int, 5>, 12> ElementPoints;
extern const std::array<QPoint, 12> MagnetPositions;
extern const std::array<uint8_t, 12> MagnetPolarity;
// Colour mode: four mark positions and two sets of four colours per meridian (the first
// set with the track bar at 1).
struct ColourModeRow {
    std::array<QPoint, 4> positions;
    std::array<uint32_t, 4> colorsAtOne, colorsOtherwise;
};
extern const std::array<ColourModeRow, 12> ColourModeMarks;

// The meridian index of a letter (upper case), -1 for none.
int MeridianIndex(QChar letter);
int StemGroup(QChar stem);

// The 60-pair cycles (built from the cycle rules).
QString YearPillarCycle(int n);
QString DayPillarCycle(int n);
// Group g (0 to 4), month m (1 to 12) / period p (0 to 11).
QString MonthPillar(int group, int month);
QString HourPillar(int group, int period);
// The two-hour period of an hour 0 to 23: (h + 1) div 2 for 1 to 22, else 0.
int HourPeriod(int hour);
// 365 y + y div 4 + day of the year - (366 in a leap year, else 365), leap years by y mod 4.
int OpenPointDayNumber(const QDate &date);

struct OpenPointResult {
    // 0 year, 1 month, 2 day, 3 hour pillar; 4 the point ("E9"; empty in modes Magnet and
    // Colour); 5 yin flag "1"/"0"; 6 meridian index; 7 the second point (", J1") in modes
    // Metal to Earth, else empty.
    std::array<QString, 8> result;
    int dayNumber = 0;
    int meridian = 0;
    uint32_t color = 0;
    QPoint pos, secondPos;
    bool twoPoint = false;
};

// The pillars and the point for a date, a time of day (24-hour) and a mode; in modes Magnet
// and Colour the meridian is the one chosen by hand (its letter).
OpenPointResult ComputePillars(const QDate &date, const QTime &time, int mode, QChar chosenMeridian = u'A');

// A point mark (8 x 8 ellipse) at a right-hand position, mirrored on the left hand.
void DrawOpenPointMark(QImage &image, QPoint pos, uint32_t color, bool rightHand);
// The magnet of a meridian: two 10 x 30 blocks, yellow and white by its polarity and the
// track bar's value.
void DrawMagnet(QImage &image, int meridian, int trackValue, bool rightHand);

// The hand pictures of the tab (264 x 500): palm (yin meridians) or back (yang), right or
// left hand; the left ones are the mirror images of the right ones.
QImage DrawOpenPointHand(bool rightHand, bool palm);
// The still picture that stands for the film of a mode (film 1 OpenPoint, 2 the element
// modes, 3 Magnet, 4 Colour), drawn beside the program as point1.png to point4.png.
QImage DrawModeFilmPicture(int film);

} // namespace treat
