/*
 * Turns the colour and needle lists of answered questions into marks on the treatment point
 * entries. Each list is split into point/value pairs, and each point name becomes its left-hand
 * and right-hand entry. Colours simply append a mark for both entries, so later marks override
 * earlier ones when applied in order. Needles keep a running copy of the placed kinds, so a point
 * already holding a needle is skipped.
 */
#include "questionnaire/InquiryMarks.h"

#include "questionnaire/QuestionLists.h"

namespace quest {

namespace {

// The left and right entries of a point name; false when the name is no point.
bool entriesOf(const QString &name, int *left, int *right)
{
    *left = treat::FindPointEntry(name, 0);
    *right = treat::FindPointEntry(name, treat::kRightHandFirst);
    // A name counts only when the search from 0 lands in the left-hand range and the search from
    // kRightHandFirst lands below kPointCount; either search can fail alone.
    return *left < treat::kRightHandFirst && *right < treat::kPointCount;
}

} // namespace

QList<PointMark> ColorMarksFromLists(const QStringList &colorLists, QStringList *unknown)
{
    QList<PointMark> marks;
    for (const QString &list : colorLists) {
        for (const PointPair &p : ReadPointPairs(list)) {
            const int code = ColorNameCode(p.value);
            int left = 0, right = 0;
            if (!entriesOf(p.point, &left, &right)) {
                if (unknown)
                    *unknown << QStringLiteral("unknown point \"%1\" in the colour list \"%2\"").arg(p.point, list);
                continue;
            }
            // The point is checked before the colour, so a pair with both an unknown point and an
            // unknown colour reports only the point.
            if (code == 0) {
                if (unknown)
                    *unknown << QStringLiteral("unknown colour \"%1\" in the colour list \"%2\"").arg(p.value, list);
                continue;
            }
            marks << PointMark{left, code} << PointMark{right, code};
        }
    }
    return marks;
}

QList<PointMark> NeedleMarksFromLists(const QStringList &needleLists, const treat::PointDigits &kinds,
                                      QStringList *unknown)
{
    treat::PointDigits placed = kinds;
    QList<PointMark> marks;
    for (const QString &list : needleLists) {
        for (const PointPair &p : ReadPointPairs(list)) {
            int left = 0, right = 0;
            if (!entriesOf(p.point, &left, &right)) {
                if (unknown)
                    *unknown << QStringLiteral("unknown point \"%1\" in the needle list \"%2\"").arg(p.point, list);
                continue;
            }
            // Only the left entry decides: once it holds a needle, from kinds or from an earlier
            // pair, the pair adds no mark for either hand.
            if (placed[size_t(left)] > 0)
                continue; // the first question that names the point decides
            const int kind = NeedleKindFromValue(p.value);
            placed[size_t(left)] = kind;
            marks << PointMark{left, kind};
            // The right entry keeps a needle it already had. A kind of 0 or less from
            // NeedleKindFromValue leaves both entries open for a later pair.
            if (placed[size_t(right)] <= 0) {
                placed[size_t(right)] = kind;
                marks << PointMark{right, kind};
            }
        }
    }
    return marks;
}

} // namespace quest
