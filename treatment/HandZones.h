#pragma once
// The 52 hand zones of the "color zone" tab: their codes, the TYPEZONE text that stores
// them in a test's row, their colours and the zone part of the "Zone Algorithm". Plain code,
// no widgets.
//
// Position p holds Zone(p+1) for p = 0..25 and Zone(p-25)a for p = 26..51. Positions 32, 33,
// 36, 50 and 51 (Zone7a, Zone8a, Zone11a, Zone25a, Zone26a) have no shape on the hand
// pictures: their codes are only kept and stored.

#include "evaluation/TestStatistics.h"

#include <QColor>
#include <QString>
#include <QStringView>
#include <array>

namespace treat {

inline constexpr int kZoneCount = 52;
using ZoneCodeArray = std::array<int, kZoneCount>;

// ZoneColorCode: 0 white (no mark), 1 maroon, 2 red, 3 green, 4 black, 5 yellow.
enum ZoneColorCode : int { zcWhite = 0, zcMaroon = 1, zcRed = 2, zcGreen = 3, zcBlack = 4, zcYellow = 5 };

// The colour of a zone code; the codes 6 to 9, which the program never writes, show white
// like no mark.
QColor ZoneCodeColor(int code);
// The code of a swatch colour (one of the five marks or white); -1 for any other colour.
int ZoneColorToCode(const QColor &color);

// "Zone1" ... "Zone26", "Zone1a" ... "Zone26a" for positions 0 to 51.
QString ZoneName(int position);
// The position of a zone name ("Zone22", "Zone22a"; not of the parts "Zone22_3"); -1 when
// the name is no zone.
int ZonePosition(QStringView zoneName);
// Whether a position has a shape on the hand pictures.
bool ZoneHasShape(int position);
// The zones drawn as four shapes (Zone11, Zone22, Zone25, Zone22a).
bool IsFourPartZone(int position);

// TYPEZONE: the decimal digit of each of the 52 codes in position order. An empty or
// all-blank text reads as 52 zeros; otherwise character p gives position p: a digit its
// value, anything else 0. A text shorter than 52 characters reads 0 where it ends.
ZoneCodeArray ReadTypeZone(QStringView text);
// The 52 digits (a code outside 0..9 is written 0).
QString WriteTypeZone(const ZoneCodeArray &codes);

// The zone part of the "Zone Algorithm": with T = (11 x mean) div 100, the yin list (left
// A I E D L H, then right A I E D L H) and the yang list (left F J B G K C, then right) each
// choose at most one position: the running maximum starts at the list's first value and a
// value v with |mean - v| > T and v >= the running maximum becomes the choice (the later of
// equal values wins). The zones of the chosen meridians and sides get code 2 (red); no
// other code changes.
void ComputeZoneCodes(ZoneCodeArray &codes, const eval::TestValueArray &values, int mean);

} // namespace treat
