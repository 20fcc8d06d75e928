#pragma once
// The layout of the measuring page's grids and the values a finished test stores: pure
// functions, no widgets.
//
// 24-point grid LStringGrid (columns 0-5, rows 0-6; row 0 and column 0 fixed): column 1 left
// yin (positions 1-6), 2 right yin (7-12), 4 left yang (13-18), 5 right yang (19-24); rows
// 1-6 are the meridians in grid order. Column 3 is covered by RStringGrid (yang letters).
// 120-point grid StringGrid120 (columns 0-5, rows 0-5; column 0 fixed): the five points of
// the meridian of each row, for one quadrant: yin left (index 1-30), yang left (31-60),
// yin right (61-90), yang right (91-120).

#include "device/DotPoints.h"

#include <QString>
#include <array>
#include <cstdint>

// The Dots element (0-based) of each 24-point position 1..24.
inline constexpr std::array<int, 24> kPoint24Dots{93, 96, 101, 105, 112, 119, 33, 36, 41, 45, 52, 59,
                                                  60, 68, 73, 79, 82, 86, 0,  8,  13, 19, 22, 26};

// Cell texts of the grids, [column][row].
using Grid24Cells = std::array<std::array<QString, 7>, 6>;
using Grid120Cells = std::array<std::array<QString, 6>, 6>;

struct GridCell {
    int col = 0;
    int row = 0;
    bool operator==(const GridCell &) const = default;
};

// 24-point positions and cells: 1 -> (1,1), 6 -> (1,6), 7 -> (2,1), 13 -> (4,1), 24 -> (5,6).
GridCell Cell24OfPosition(int position);
// The position of a value cell, 0 for any other cell (fixed cells, column 3, outside).
int Position24OfCell(int col, int row);
inline bool Cell24IsYin(int col) { return col < 3; }
inline bool Cell24IsLeft(int col) { return col == 1 || col == 4; }

// 120-point quadrants: 0 yin left, 1 yang left, 2 yin right, 3 yang right.
inline int QuadrantOfIndex(int index) { return (index - 1) / 30; }
inline bool QuadrantIsYin(int quadrant) { return quadrant % 2 == 0; }
inline bool QuadrantIsLeft(int quadrant) { return quadrant < 2; }
int QuadrantNumber(bool yin, bool left);
// Index 1..120 -> cell of its quadrant: p = index mod 30; p 0 -> row 5 column 5, otherwise
// row (p-1) div 5, column p - 5 row.
GridCell Cell120OfIndex(int index);
int Index120OfCell(int col, int row, bool yin, bool left);
// The Dots element whose cell and quadrant these are, or -1.
int DotOfCell120(const TDotPoints &dots, int col, int row, bool yin, bool left);

// A grid cell counts as measured with a number 1..200 (blanks around it ignored).
bool CellMeasured(const QString &text);
// The reading of a 120-point cell: 0 for empty or not all digits, at most 200.
int Cell120Reading(const QString &text);
// The first 24-point position whose cell is not measured, in position order, or 0.
int FirstMissing24(const Grid24Cells &cells);

// The hand picture a point is shown on.
enum class HandPicture { InL, InR, YanL, YanR };
HandPicture PictureOf(bool yin, bool left);
inline bool PictureIsYin(HandPicture p) { return p == HandPicture::InL || p == HandPicture::InR; }

// The live chart's background band for the last corrected reading (colour references):
// blue 0xFF0000 up to 35, green 0x008000 for 36 to 65, red 0x0000FF above 65.
uint32_t LiveChartBandColor(int deviceData);
inline constexpr uint32_t kChartWhite = 0xFFFFFF;
inline constexpr uint32_t kChartGrey = 0xC0C0C0;
// The blinking marker: red when it was white, otherwise white.
uint32_t NextMarkerColor(uint32_t current);

// A finished 24-point test: the client it was measured for and its 24 stored values in
// TestLayout order (kTestLayout column names), each cell value times its row factor.
struct Test24Row {
    QString clientCode;
    std::array<int, 24> values{};
};
Test24Row MakeTest24Row(const Grid24Cells &cells, const QString &clientCode);

// A finished 120-point test: DOT1..DOT120 as decimal texts of the Dots values in
// DotsLayout order ("0" for an unmeasured point).
struct Dots120Row {
    QString clientCode;
    std::array<QString, 120> dots;
};
Dots120Row MakeDots120Row(const TDotPoints &dots, const QString &clientCode);

// The marker on a hand picture. scale: see HandScale; x, y: the record's marker position.
// Left-hand pictures: picture left + R(s x); right-hand pictures are mirror images,
// R(s (276 - x)) on InR and R(s (270 - x)) on YanR; top: picture top + R(s y).
struct MarkerPlace {
    int left = 0;
    int top = 0;
};
MarkerPlace PlaceMarker(HandPicture picture, int pictureLeft, int pictureTop, double scale, int x, int y);

// The scale of the hand pictures (255 x 457 at scale 1, two side by side) in an area:
// min(width / 510, (height - 13) / 457), in single precision.
double HandScale(int areaWidth, int areaHeight);
inline constexpr int kHandPictureWidth = 255;
inline constexpr int kHandPictureHeight = 457;
