#pragma once
// The point recipes of the "Zone Algorithm" on the colour-point and needle-point tabs: for
// each of four meridian groups the meridian farthest from the test's mean and the direction
// of its deviation choose a fixed list of four points with a colour or a needle kind.
// Plain code, no widgets.

#include "evaluation/TestStatistics.h"

#include <QList>
#include <QString>
#include <array>

namespace treat {

// Groups: 0 left yin, 1 left yang, 2 right yin, 3 right yang. Yin groups take the
// meridians A I E L D H, yang groups B J F C K G, in this order.
inline constexpr int kRecipeGroups = 4;
const std::array<char, 6> &GroupMeridians(int group);
inline bool GroupIsLeft(int group) { return group < 2; }

// For each group the value farthest from the mean (the first of equal distances wins).
std::array<int, kRecipeGroups> PickDeviationValues(const eval::TestValueArray &values, int mean);
// The first meridian of the group, in the group's order, whose value equals value; 0 when
// none does.
char GroupMeridian(int group, int value, const eval::TestValueArray &values);
// "-" when the value lies above the mean, else "+".
QString DeviationSign(int value, int mean);

struct RecipeItem {
    const char *point; // point name ("A9")
    int mark;          // PointColorCode (colour recipes) or NeedleKind 1 or 3 (needle recipes)
};
using Recipe = std::array<RecipeItem, 4>;

// The recipe of a branch, found by the first character of the meridian letter and of the
// sign ("-" or anything else for "+"); nullptr when the letter names no branch.
const Recipe *ColorRecipe(QStringView letter, QStringView sign);
const Recipe *NeedleRecipe(QStringView letter, QStringView sign);

// One mark the algorithm sets: a point-table entry and its mark.
struct EntryMark {
    int entry;
    int mark;
    bool operator==(const EntryMark &) const = default;
};

// The whole derivation from a test, in the order in which the marks are set: groups 1 to 4,
// four items each; the left-hand groups find their points among entries 0-59, the
// right-hand ones among 60-119.
QList<EntryMark> ColorRecipeMarks(const eval::TestValueArray &values, int mean);
QList<EntryMark> NeedleRecipeMarks(const eval::TestValueArray &values, int mean);

} // namespace treat
