/*
 * Converts between grid cells, point positions and indexes of the measuring page, checks cell
 * texts, builds the rows a finished test stores, and computes hand picture scale and marker
 * placement. The 24- and 120-point mappings come in inverse pairs, so a cell reached from a
 * position maps back to that same position. One digit parser reads all cell texts; CellMeasured
 * and Cell120Reading use it, and FirstMissing24 and MakeTest24Row depend on them.
 */
#include "device/MeasuringLayout.h"

#include "core/SharedTypes.h"

#include <algorithm>
#include <climits>
#include <cmath>

GridCell Cell24OfPosition(int position)
{
    if (position < 1 || position > 24)
        return {};
    // There are six positions per column and column 3 is skipped: position 8 gives column index 1,
    // which is column 2, and row 7 % 6 + 1 = 2; Position24OfCell(2, 2) gives 8 again.
    static constexpr int columns[4] = {1, 2, 4, 5};
    return {columns[(position - 1) / 6], (position - 1) % 6 + 1};
}

int Position24OfCell(int col, int row)
{
    if (row < 1 || row > 6)
        return 0;
    switch (col) {
    case 1: return row;
    case 2: return 6 + row;
    case 4: return 12 + row;
    case 5: return 18 + row;
    default: return 0;
    }
}

int QuadrantNumber(bool yin, bool left)
{
    // Yin left is 0, yang left 1, yin right 2 and yang right 3, so quadrant * 30 is the start of
    // its 30 indexes.
    return (left ? 0 : 2) + (yin ? 0 : 1);
}

GridCell Cell120OfIndex(int index)
{
    // Example: index 37 gives p 7, row 1, column 2, and Index120OfCell(2, 1, false, true) gives 30
    // + 5 + 2 = 37. A p of 0 is a quadrant's 30th point.
    const int p = index % 30;
    if (p == 0)
        return {5, 5};
    const int row = (p - 1) / 5;
    return {p - row * 5, row};
}

int Index120OfCell(int col, int row, bool yin, bool left)
{
    return QuadrantNumber(yin, left) * 30 + row * 5 + col;
}

int DotOfCell120(const TDotPoints &dots, int col, int row, bool yin, bool left)
{
    // This is a linear search, so if two elements share a cell the first one wins.
    for (int e = 0; e < kDotCount; ++e) {
        const TDotPoint &d = dots[size_t(e)];
        if (d.col == col && d.row == row && d.yin == yin && d.left == left)
            return e;
    }
    return -1;
}

namespace {

// The number of a trimmed all-digit text, or -1; long digit runs count as above 200.
int digitsValue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || !IsDigits(t))
        return -1;
    // Seven or more digits would overflow toInt, so they return a value that both callers treat as
    // above 200.
    if (t.size() > 6)
        return 1000000;
    return t.toInt();
}

} // namespace

bool CellMeasured(const QString &text)
{
    const int v = digitsValue(text);
    // 0 and anything above 200 count as not measured.
    return v >= 1 && v <= 200;
}

int Cell120Reading(const QString &text)
{
    const int v = digitsValue(text);
    if (v < 0)
        return 0;
    // Unlike CellMeasured, a value above 200 is capped here, not rejected.
    return v > 200 ? 200 : v;
}

int FirstMissing24(const Grid24Cells &cells)
{
    for (int p = 1; p <= 24; ++p) {
        const GridCell c = Cell24OfPosition(p);
        if (!CellMeasured(cells[size_t(c.col)][size_t(c.row)]))
            return p;
    }
    return 0;
}

HandPicture PictureOf(bool yin, bool left)
{
    if (yin)
        return left ? HandPicture::InL : HandPicture::InR;
    return left ? HandPicture::YanL : HandPicture::YanR;
}

uint32_t LiveChartBandColor(int deviceData)
{
    if (deviceData <= 35)
        return 0xFF0000;
    // Example: a reading of 50 is above 35 and at most 65, so it gets the middle band.
    if (deviceData <= 65)
        return 0x008000;
    return 0x0000FF;
}

uint32_t NextMarkerColor(uint32_t current)
{
    return current == 0xFFFFFF ? 0x0000FF : 0xFFFFFF;
}

Test24Row MakeTest24Row(const Grid24Cells &cells, const QString &clientCode)
{
    Test24Row row;
    row.clientCode = clientCode;
    for (int p = 0; p < 24; ++p) {
        const TestGridCell c = TestLayoutCell(p);
        // The 24 grid's text also goes through the 120 reader: a blank or non-digit cell is read
        // as 0, and a value above 200 as 200, before the row factor.
        const int reading = Cell120Reading(cells[size_t(c.column)][size_t(c.row)]);
        row.values[size_t(p)] = ApplyRowFactor(reading, c.row, c.yin);
    }
    return row;
}

Dots120Row MakeDots120Row(const TDotPoints &dots, const QString &clientCode)
{
    Dots120Row row;
    row.clientCode = clientCode;
    for (int column = 1; column <= 120; ++column)
        row.dots[size_t(column - 1)] = QString::number(dots[size_t(DotsColumnElement(column))].value);
    return row;
}

MarkerPlace PlaceMarker(HandPicture picture, int pictureLeft, int pictureTop, double scale, int x, int y)
{
    // In double and then clamped, so that no position of Dots.INI can overflow an int.
    auto place = [](int origin, double offset) {
        const double v = std::clamp(double(origin) + offset, double(INT_MIN / 2), double(INT_MAX / 2));
        return RoundToInt(v);
    };
    double dx = 0;
    switch (picture) {
    case HandPicture::InL:
    case HandPicture::YanL:
        dx = double(x);
        break;
    case HandPicture::InR:
        // The right-hand pictures are mirrored: on InR at scale 1, x 100 puts the marker 176
        // pixels from the picture's left.
        dx = 276.0 - x;
        break;
    case HandPicture::YanR:
        dx = 270.0 - x;
        break;
    }
    MarkerPlace m;
    // The offset is rounded before the origin is added; scale 1.5 and x 101 give 151.5, which
    // rounds to 152.
    m.left = place(pictureLeft, std::round(scale * dx));
    m.top = place(pictureTop, std::round(scale * y));
    return m;
}

double HandScale(int areaWidth, int areaHeight)
{
    // 510 is two 255-wide pictures side by side, and 13 pixels of height are held back; an area of
    // 1020 x 927 gives min(2, 914 / 457) = 2.
    const float a = float(areaWidth) / 510.0f;
    const float b = float(areaHeight - 13) / 457.0f;
    const float s = a < b ? a : b;
    // A non-positive scale, as from a tiny or negative area, becomes 0.
    return s > 0.0f ? double(s) : 0.0;
}
