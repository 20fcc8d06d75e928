#pragma once
// The 120 treatment points of the colour-point and needle-point tabs and the text format of
// their marks (PointMarkList). Plain data and functions, no widgets: the treatment page, the
// questionnaire's treatment marks and the reports all read them.
//
// Entry order (the same for colour points and needles): 0-29 yin points of the left hand,
// 30-59 yang points of the left hand, 60-89 yin points of the right hand, 90-119 yang points
// of the right hand. Yin quarters hold the meridians A I E L D H, yang quarters G K C F J B,
// five points each. Entry i + 60 is the point of entry i on the right hand.

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringView>
#include <array>

namespace treat {

inline constexpr int kPointCount = 120;
inline constexpr int kRightHandFirst = 60;
// The answer of the lookups for "no entry".
inline constexpr int kNoEntry = 120;

struct TreatmentPoint {
    const char *name;         // "A14"
    const char *colorMarker;  // the marker's object name on the colour-point tab
    const char *needleMarker; // the marker's object name on the needle-point tab
    int left, top;            // the marker's top-left corner in its tab's scroll box (7 x 7 px)
};

// The 120 entries in entry order.
const std::array<TreatmentPoint, kPointCount> &TreatmentPoints();

// The first entry from `from` (0: the left hand, 60: the right hand) up to entry 119 whose
// name equals name exactly (case-sensitive); kNoEntry when none does.
int FindPointEntry(QStringView name, int from);

// The size of a point marker.
inline constexpr int kMarkerSize = 7;

// ---- PointMarkList ---------------------------------------------------------------------
// "#", then for each entry in entry order: the point name, "#", the mark as one decimal digit,
// "&". With the names above a list has exactly 651 characters.

inline constexpr int kPointMarkListLength = 651;
// What a reader gives an entry for which the text holds no digit (the list ended before it,
// or the character after its "#" is no digit).
inline constexpr int kNoDigit = -1;

using PointDigits = std::array<int, kPointCount>;

// The whole list of the 120 entries. Every digit must be 0 to 9 (anything else is written
// as fallbackDigit).
QString WritePointMarkList(const PointDigits &digits, int fallbackDigit);

// Reads a stored list by position: skips the first character, then for each entry moves to
// the next "#" and takes the character after it, continuing behind that character. Names
// and "&" are not examined; text behind the 120th mark is ignored. Never reads beyond the
// end: entries the text has no mark for, and marks that are no digit, read kNoDigit.
PointDigits ReadPointMarkList(QStringView text);

// ---- colour marks (PointColorCode) -------------------------------------------------------
// 1 yellow, 2 black (no mark), 3 green, 4 red, 5 maroon, 6 gray, 7 white.
enum PointColorCode : int {
    pcYellow = 1,
    pcBlack = 2,
    pcGreen = 3,
    pcRed = 4,
    pcMaroon = 5,
    pcGray = 6,
    pcWhite = 7,
};
inline constexpr int kNoColorMark = pcBlack;

// The colour of code 1 to 7; any other code is no mark (black). *known, when given, tells
// whether the code was one of the seven.
QColor CodeToColor(int code, bool *known = nullptr);
// The code of one of the seven colours; any other colour counts as no mark (2).
int ColorToCode(const QColor &color);

// ---- needles (NeedleKind) ------------------------------------------------------------------
// 0 none, 1 to 3 the needle pictures Image31_L, Image32_L, Image33_L.
inline constexpr int kNoNeedle = 0;
inline bool IsNeedleKind(int digit) { return digit >= 1 && digit <= 3; }

// Where a needle picture of a kind stands relative to the top-left corner of its marker, so
// that the needle's tip touches the marker: kind 1 (+5, -13), kind 2 (-16, 0), kind 3 (-13, +3).
QPoint NeedleOffset(int kind);
// The size of each needle picture: 12 x 14, 16 x 8, 17 x 17.
QSize NeedleSize(int kind);

} // namespace treat
