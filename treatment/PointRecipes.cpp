/*
 * Turns a test's value array into lists of point-table marks. For each of the four groups,
 * PickDeviationValues takes the value farthest from the mean among the group's six meridians,
 * GroupMeridian maps that value back to a letter, and DeviationSign chooses "-" or "+". The letter
 * and sign select a branch of the colour or needle table, whose four point names FindPointEntry
 * resolves on the group's hand. recipeMarks runs this path for both tabs; the only difference is
 * the lookup function it is given.
 */
#include "treatment/PointRecipes.h"

#include "core/SharedTypes.h"
#include "treatment/PointTables.h"

namespace treat {

namespace {

constexpr std::array<char, 6> kYin{'A', 'I', 'E', 'L', 'D', 'H'};
constexpr std::array<char, 6> kYang{'B', 'J', 'F', 'C', 'K', 'G'};

// The letter's position i among the first 12 layout meridians selects values[i] for the left hand
// or values[12 + i] for the right; a letter missing from the layout reads 0.
int layoutValue(const eval::TestValueArray &values, char letter, bool left)
{
    for (int i = 0; i < 12; ++i) {
        if (kTestLayoutMeridians[size_t(i)] == letter)
            return values[size_t(left ? i : 12 + i)];
    }
    return 0;
}

// A branch: the letters it answers to, its "-" and its "+" recipe.
struct Branch {
    const char *letters;
    Recipe minus, plus;
};

// Short aliases that keep the recipe tables readable.
constexpr int Y = pcYellow, G = pcGreen, R = pcRed, S = pcGray, W = pcWhite;

// Each letter appears in exactly one branch, so the order of the branches does not change which
// one is found.
const Branch kColorBranches[] = {
    {"A", {{{"A9", R}, {"E11", R}, {"L1", G}, {"I7", R}}}, {{{"A9", W}, {"E11", W}, {"L1", W}, {"I7", W}}}},
    {"IE", {{{"A9", W}, {"E11", S}, {"I11", S}, {"H10", S}}}, {{{"A9", R}, {"E11", R}, {"I11", R}, {"H10", R}}}},
    {"D", {{{"D3", G}, {"L1", G}, {"H10", S}, {"I9", G}}}, {{{"D3", Y}, {"L1", W}, {"H10", Y}, {"I9", Y}}}},
    {"L", {{{"L1", W}, {"D3", Y}, {"A9", W}, {"I13", W}}}, {{{"L1", G}, {"D3", G}, {"A9", R}, {"I13", G}}}},
    {"H", {{{"D3", Y}, {"H10", Y}, {"E11", R}, {"I5", Y}}}, {{{"D3", G}, {"H10", S}, {"E11", S}, {"I5", S}}}},
    {"FJ", {{{"B1", W}, {"F5", S}, {"J5", S}, {"G69", S}}}, {{{"B1", R}, {"F5", R}, {"J5", R}, {"G69", Y}}}},
    {"B", {{{"B1", R}, {"J1", R}, {"F5", R}, {"K32", G}}}, {{{"B1", W}, {"J1", W}, {"F5", S}, {"K32", W}}}},
    {"G", {{{"G69", Y}, {"J2", Y}, {"F5", R}, {"C35", Y}}}, {{{"G69", S}, {"J2", S}, {"F5", S}, {"C35", G}}}},
    {"K", {{{"K32", W}, {"C35", Y}, {"J3", W}, {"B1", W}}}, {{{"K32", G}, {"C35", G}, {"J3", G}, {"B1", R}}}},
    {"C", {{{"C35", G}, {"K32", G}, {"G69", S}, {"J11", G}}}, {{{"C35", Y}, {"K32", W}, {"G69", Y}, {"J11", Y}}}},
};

// Marks here are needle kinds, only 1 or 3.
const Branch kNeedleBranches[] = {
    {"A", {{{"A9", 1}, {"E11", 3}, {"D3", 3}, {"I7", 1}}}, {{{"A9", 3}, {"E11", 1}, {"D3", 3}, {"I7", 1}}}},
    {"IE", {{{"A9", 3}, {"E11", 1}, {"I11", 1}, {"H10", 1}}}, {{{"A9", 1}, {"E11", 3}, {"I11", 3}, {"H10", 3}}}},
    {"D", {{{"D3", 3}, {"L1", 1}, {"H10", 1}, {"I9", 1}}}, {{{"D3", 1}, {"L1", 3}, {"H10", 3}, {"I9", 3}}}},
    {"L", {{{"L1", 3}, {"D3", 1}, {"A9", 3}, {"I13", 1}}}, {{{"L1", 1}, {"D3", 3}, {"A9", 1}, {"I13", 3}}}},
    {"H", {{{"D3", 1}, {"H10", 3}, {"E11", 3}, {"I5", 1}}}, {{{"D3", 3}, {"H10", 1}, {"E11", 1}, {"I5", 3}}}},
    {"FJ", {{{"B1", 1}, {"F5", 3}, {"J5", 3}, {"G69", 3}}}, {{{"B1", 3}, {"F5", 1}, {"J5", 1}, {"G69", 1}}}},
    {"B", {{{"B1", 3}, {"J1", 3}, {"F5", 1}, {"K32", 3}}}, {{{"B1", 1}, {"J1", 1}, {"F5", 3}, {"K32", 1}}}},
    {"G", {{{"G69", 3}, {"J2", 3}, {"F5", 1}, {"C35", 3}}}, {{{"G69", 1}, {"J2", 1}, {"F5", 3}, {"C35", 1}}}},
    {"K", {{{"K32", 1}, {"C35", 3}, {"J3", 3}, {"B1", 1}}}, {{{"K32", 1}, {"C35", 3}, {"J3", 3}, {"B1", 1}}}},
    {"C", {{{"C35", 1}, {"K32", 3}, {"G69", 3}, {"J11", 3}}}, {{{"C35", 3}, {"K32", 1}, {"G69", 1}, {"J11", 1}}}},
};

// Only the first character of letter and of sign count. For example, letter "Fx" with sign "+"
// finds the "FJ" branch and returns its plus recipe.
template <size_t N>
const Recipe *findRecipe(const Branch (&branches)[N], QStringView letter, QStringView sign)
{
    if (letter.isEmpty())
        return nullptr;
    // An empty sign, or any sign not starting with '-', gives the plus recipe.
    const bool minus = !sign.isEmpty() && sign.front() == u'-';
    for (const Branch &b : branches) {
        if (QLatin1String(b.letters).contains(letter.front()))
            return minus ? &b.minus : &b.plus;
    }
    return nullptr;
}

// Marks come out group by group (0 to 3), each recipe's items in table order. A group whose letter
// names no branch adds nothing, and so does a point name that is not found.
QList<EntryMark> recipeMarks(const eval::TestValueArray &values, int mean,
                             const Recipe *(*recipeOf)(QStringView, QStringView))
{
    QList<EntryMark> out;
    const std::array<int, kRecipeGroups> picked = PickDeviationValues(values, mean);
    for (int g = 0; g < kRecipeGroups; ++g) {
        const int v = picked[size_t(g)];
        const QString sign = DeviationSign(v, mean);
        const QString letter(QLatin1Char(GroupMeridian(g, v, values)));
        const Recipe *recipe = recipeOf(letter, sign);
        if (!recipe)
            continue;
        for (const RecipeItem &item : *recipe) {
            // Every name occurs once per hand. Searching from 0 finds the left-hand copy first,
            // and searching from kRightHandFirst finds only the right-hand copy.
            const int entry = FindPointEntry(QString::fromLatin1(item.point), GroupIsLeft(g) ? 0 : kRightHandFirst);
            if (entry != kNoEntry)
                out.append({entry, item.mark});
        }
    }
    return out;
}

} // namespace

const std::array<char, 6> &GroupMeridians(int group)
{
    // Even groups (0, 2) are yin and odd groups (1, 3) are yang.
    return group % 2 == 0 ? kYin : kYang;
}

std::array<int, kRecipeGroups> PickDeviationValues(const eval::TestValueArray &values, int mean)
{
    std::array<int, kRecipeGroups> out{};
    for (int g = 0; g < kRecipeGroups; ++g) {
        const std::array<char, 6> &letters = GroupMeridians(g);
        int best = layoutValue(values, letters[0], GroupIsLeft(g));
        for (size_t i = 1; i < letters.size(); ++i) {
            const int v = layoutValue(values, letters[i], GroupIsLeft(g));
            // The strict comparison keeps the earlier letter on ties. With mean 50, A = 40 and I =
            // 60 are both 10 away, so 40 is picked.
            if (AbsDiff(v, mean) > AbsDiff(best, mean))
                best = v;
        }
        out[size_t(g)] = best;
    }
    return out;
}

char GroupMeridian(int group, int value, const eval::TestValueArray &values)
{
    for (char letter : GroupMeridians(group)) {
        // When two meridians hold the same value, the first in group order wins, which matches the
        // tie rule in PickDeviationValues.
        if (layoutValue(values, letter, GroupIsLeft(group)) == value)
            return letter;
    }
    return 0;
}

QString DeviationSign(int value, int mean)
{
    // A value equal to the mean gives "+".
    return value - mean > 0 ? QStringLiteral("-") : QStringLiteral("+");
}

const Recipe *ColorRecipe(QStringView letter, QStringView sign)
{
    return findRecipe(kColorBranches, letter, sign);
}

const Recipe *NeedleRecipe(QStringView letter, QStringView sign)
{
    return findRecipe(kNeedleBranches, letter, sign);
}

QList<EntryMark> ColorRecipeMarks(const eval::TestValueArray &values, int mean)
{
    return recipeMarks(values, mean, &ColorRecipe);
}

QList<EntryMark> NeedleRecipeMarks(const eval::TestValueArray &values, int mean)
{
    return recipeMarks(values, mean, &NeedleRecipe);
}

} // namespace treat
