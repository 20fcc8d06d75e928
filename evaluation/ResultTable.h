#pragma once
// The value table of a test under the treatment charts (the pictures ImageData, Image25_L and
// Image30_L of the treatment page): a head column "Left", "Right", "Mer" and twelve columns of
// 25 px, one per meridian in TestLayout order, holding the left and the right value and the
// meridian letter, in three rows of 20 px between black grid lines. The picture holds the
// whole grid, its last lines included, and so do the controls that show it.

#include "evaluation/TestStatistics.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

namespace eval {

inline constexpr int kResultTableColumnWidth = 25;
inline constexpr int kResultTableColumns = 14; // the head column is two columns wide
inline constexpr int kResultTableRowHeight = 20;
inline constexpr int kResultTableRows = 3;
// The grid and its last grid lines.
inline constexpr QSize kResultTableSize{kResultTableColumns * kResultTableColumnWidth + 1,
                                        kResultTableRows * kResultTableRowHeight + 1};

// Row 0 (left values), 1 (right values) or 2 (letters) with the grid lines above and below it.
QRect ResultTableRowRect(int row);

// The font of the table's texts: the heads and letters bold, the values regular.
QFont ResultTableFont(bool bold);

// The grid, the heads and the letters; the values only when given.
void DrawResultTable(QPainter &p, const TestValueArray *values, const QString &leftText, const QString &rightText);
QImage ResultTableImage(const TestValueArray *values, const QString &leftText, const QString &rightText);

} // namespace eval
