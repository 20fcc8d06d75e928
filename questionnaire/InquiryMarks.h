#pragma once
// The treatment marks that answered questions give: every answered question applies its
// colour list (QuestionColorList) and its needle list (QuestionNeedleList) to the named
// point on both hands. Plain code over the 120 entries of the treatment point tables.
//
// Colours: questions in the order given (the order of their keys); a point named several
// times ends with the colour applied last. Needles: the first question that names a point
// decides its needle; a point whose left-hand entry carries a needle already is left
// alone on both hands. Unknown point names and colour names are skipped and reported.

#include "treatment/PointTables.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quest {

// A mark for one entry of the point tables (0..119): a PointColorCode or a NeedleKind.
struct PointMark {
    int entry = 0;
    int mark = 0;
    bool operator==(const PointMark &) const = default;
};

// The colour marks of the lists, in the order they are applied (left entry, then right).
// unknown (when given) receives a line for each pair that was skipped.
QList<PointMark> ColorMarksFromLists(const QStringList &colorLists, QStringList *unknown = nullptr);

// The needles the lists place on points whose kind in kinds is 0 (kinds are the needle
// kinds already placed; the needles placed here count for later pairs).
QList<PointMark> NeedleMarksFromLists(const QStringList &needleLists, const treat::PointDigits &kinds,
                                      QStringList *unknown = nullptr);

} // namespace quest
