#include "core/SharedTypes.h"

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
    return v < 0 ? -v : v;
}

int RoundToInt(double v)
{
    return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

char GridMeridianOrder(int row, bool yin)
{
    if (row < 1 || row > 6)
        return '?';
    return yin ? kGridYinOrder[row - 1] : kGridYangOrder[row - 1];
}

TestGridCell TestLayoutCell(int position)
{
    const bool right = position >= 12;
    const char letter = kTestLayoutMeridians[position % 12];
    for (int row = 1; row <= 6; ++row) {
        if (kGridYinOrder[row - 1] == letter)
            return {right ? 2 : 1, row, true};
        if (kGridYangOrder[row - 1] == letter)
            return {right ? 5 : 4, row, false};
    }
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
    return static_cast<int>(std::trunc(static_cast<double>(value) * static_cast<double>(RowFactor(row, yin))));
}

int ValueAxisTop(int largest, int step)
{
    if (largest <= 200 || step <= 0)
        return 200;
    return (largest + step - 1) / step * step;
}
