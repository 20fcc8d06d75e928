/*
 * Small helpers that clamp to int instead of overflowing, plus lookups between meridian letters,
 * grid cells, TESTS positions and DOTS columns, all driven by the tables in SharedTypes.h.
 */
#include "core/SharedTypes.h"

#include <algorithm>
#include <climits>
#include <cmath>

bool IsDigits(const QString &s)
{
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

int AbsInt(int v)
{
    if (v == INT_MIN)
        return INT_MAX;
    return v < 0 ? -v : v;
}

int AbsDiff(int a, int b)
{
    const long long d = static_cast<long long>(a) - b;
    // The difference is taken in long long; for example, AbsDiff(INT_MAX, INT_MIN) is 4294967295
    // and gives INT_MAX.
    return static_cast<int>(std::min<long long>(d < 0 ? -d : d, INT_MAX));
}

int TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    // The range checks come before the cast, because converting an out-of-range double to int is
    // undefined.
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v); // the conversion drops the fraction
}

int RoundToInt(double v)
{
    // Half away from zero: 2.5 becomes floor(3.0) = 3, and -2.5 becomes ceil(-3.0) = -3.
    return TruncToInt(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

char GridMeridianOrder(int row, bool yin)
{
    if (row < 1 || row > 6)
        return '?';
    return yin ? kGridYinOrder[row - 1] : kGridYangOrder[row - 1];
}

TestGridCell TestLayoutCell(int position)
{
    // Positions 12 to 23 are the right side and repeat the letters of 0 to 11. For example,
    // position 15 gives letter 'F', yang row 3, so column 5, row 3.
    const bool right = position >= 12;
    const char letter = kTestLayoutMeridians[position % 12];
    for (int row = 1; row <= 6; ++row) {
        if (kGridYinOrder[row - 1] == letter)
            return {right ? 2 : 1, row, true};
        if (kGridYangOrder[row - 1] == letter)
            return {right ? 5 : 4, row, false};
    }
    // Column 0 is returned when the letter is in neither grid order.
    return {0, 0, true};
}

int TestLayoutPosition(int column, int row)
{
    for (int p = 0; p < 24; ++p) {
        TestGridCell c = TestLayoutCell(p);
        if (c.column == column && c.row == row)
            return p;
    }
    return -1;
}

int DotsColumnElement(int column)
{
    // The blocks of 30 run in reverse: column 1 gives element 90, and column 120 gives element 29.
    const int block = (column - 1) / 30;     // 0..3
    const int within = (column - 1) % 30;
    return (3 - block) * 30 + within;
}

int DotsElementColumn(int element)
{
    const int block = element / 30;
    const int within = element % 30;
    return (3 - block) * 30 + within + 1;
}

float RowFactor(int row, bool yin)
{
    if (row < 1 || row > 6)
        return 1.0f;
    return yin ? kRowFactorsYin[row - 1] : kRowFactorsYang[row - 1];
}

int ApplyRowFactor(int value, int row, bool yin)
{
    return TruncToInt(static_cast<double>(value) * static_cast<double>(RowFactor(row, yin)));
}

int ValueAxisTop(int largest, int step)
{
    largest = std::min(largest, kLargestStoredValue);
    if (largest <= 200 || step <= 0)
        return 200;
    // Rounds up to a multiple of step. With step 25, largest 230 gives 250, and largest 300 is
    // first held at 255, giving 275.
    return static_cast<int>((static_cast<long long>(largest) + step - 1) / step * step);
}
