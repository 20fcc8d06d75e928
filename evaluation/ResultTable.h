#pragma once
// The value table of a test under the treatment charts (the pictures ImageData, Image25_L and
// Image30_L of the treatment page): a head column "Left", "Right", "Mer" and twelve columns of
// 25 px, one per meridian in TestLayout order, holding the left and the right value and the
// meridian letter. The drawing covers 350 x 60 px; the pictures are 352 x 58, so the lowest
// 2 px fall outside them.

#include "evaluation/TestStatistics.h"

#include <QFont>
#include <QImage>
#include <QString>

class QPainter;

namespace eval {

inline constexpr QSize kResultTableSize{352, 58};

// The font of the table's texts: the heads and letters bold, the values regular.
QFont ResultTableFont(bool bold);

// The grid, the heads and the letters; the values only when given.
void DrawResultTable(QPainter &p, const TestValueArray *values, const QString &leftText, const QString &rightText);
QImage ResultTableImage(const TestValueArray *values, const QString &leftText, const QString &rightText);

} // namespace eval
