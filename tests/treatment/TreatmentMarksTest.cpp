// The plain code behind the treatment marks: the point tables, the PointMarkList and
// TYPEZONE texts, the zone and point recipes of the "Zone Algorithm", the needle places.

#include "core/SharedTypes.h"
#include "tests/support/TestSupport.h"
#include "tests/treatment/TreatmentTestData.h"
#include "treatment/HandZones.h"
#include "treatment/PointRecipes.h"
#include "treatment/PointTables.h"

#include <gtest/gtest.h>

using namespace treat;
using namespace treattest;

namespace {

// Builds a PointDigits with the same digit at every entry; the list tests use it for an unmarked
// list and as the expected read-back.
PointDigits digitsAll(int d)
{
    PointDigits a;
    a.fill(d);
    return a;
}

// The entries and marks of a recipe result as "A9:7" texts, in order.
QStringList describe(const QList<EntryMark> &marks)
{
    // Each mark becomes point name, hand letter and mark, e.g. entry 3 with mark 7 gives "A9L:7";
    // entries at or above kRightHandFirst get "R" because names repeat on the right hand.
    QStringList out;
    for (const EntryMark &m : marks)
        out << QStringLiteral("%1%2:%3")
                   .arg(QLatin1String(TreatmentPoints()[size_t(m.entry)].name))
                   .arg(m.entry >= kRightHandFirst ? QStringLiteral("R") : QStringLiteral("L"))
                   .arg(m.mark);
    return out;
}

} // namespace

TEST(PointTables, NamesPositionsAndLookups)
{
    const auto &p = TreatmentPoints();
    struct Case {
        int entry;
        const char *name;
        int left, top;
    };
    // The same name stands on both hands at different places: entry 0 and entry 60 are both A14,
    // at left 22 and 624.
    for (const Case &c : {Case{0, "A14", 22, 295}, Case{3, "A9", 22, 361}, Case{13, "E6", 60, 364}, Case{19, "L9", 119, 397},
                          Case{24, "D9", 99, 387}, Case{29, "H10", 137, 397}, Case{30, "G70", 181, 296},
                          Case{59, "B10", 289, 413}, Case{60, "A14", 624, 295}, Case{68, "I7", 605, 374},
                          Case{73, "E6", 587, 365}, Case{119, "B10", 353, 414}}) {
        EXPECT_STREQ(p[size_t(c.entry)].name, c.name) << c.entry;
        EXPECT_EQ(p[size_t(c.entry)].left, c.left) << c.entry;
        EXPECT_EQ(p[size_t(c.entry)].top, c.top) << c.entry;
    }
    // Every name stands at i and i + 60; every marker belongs to exactly one entry.
    QSet<QString> markers;
    int nameChars = 0;
    // The second argument of FindPointEntry is the entry the search starts from: from 0 a name
    // finds its left entry i, from kRightHandFirst its right entry i + 60.
    for (int i = 0; i < 60; ++i) {
        EXPECT_STREQ(p[size_t(i)].name, p[size_t(i + 60)].name);
        EXPECT_EQ(FindPointEntry(QString::fromLatin1(p[size_t(i)].name), 0), i);
        EXPECT_EQ(FindPointEntry(QString::fromLatin1(p[size_t(i)].name), kRightHandFirst), i + 60);
        nameChars += int(qstrlen(p[size_t(i)].name));
    }
    for (const TreatmentPoint &t : p) {
        markers.insert(QLatin1String(t.colorMarker));
        markers.insert(QLatin1String(t.needleMarker));
    }
    // 240 distinct marker texts means no two entries share a colour marker or a needle marker, and
    // no colour marker equals a needle marker.
    EXPECT_EQ(markers.size(), 240);
    // The 60 distinct names total 145 characters; the list length below follows from this count.
    EXPECT_EQ(nameChars, 145);
    EXPECT_STREQ(p[10].colorMarker, "Shape16_L");
    EXPECT_STREQ(p[13].colorMarker, "Shape26_L");
    EXPECT_EQ(FindPointEntry(u"E6", kRightHandFirst), 73);
    // The lookup compares text exactly, so a lower-case name finds nothing.
    EXPECT_EQ(FindPointEntry(u"e6", 0), kNoEntry); // exact text
    EXPECT_EQ(FindPointEntry(u"Z99", 0), kNoEntry);
}

TEST(PointMarkList, WritesAllEntriesAndReadsByPosition)
{
    // Every entry is written as the black code; reading it back gives 2 at every entry, so pcBlack
    // is written as the digit 2.
    const QString unmarked = WritePointMarkList(digitsAll(pcBlack), pcBlack);
    EXPECT_EQ(unmarked.size(), kPointMarkListLength);
    EXPECT_TRUE(unmarked.startsWith("#A14#2&A11#2&A10#2&A9#2&A5#2&I13#2&"));
    EXPECT_TRUE(unmarked.endsWith("B10#2&"));
    EXPECT_EQ(ReadPointMarkList(unmarked), digitsAll(2));

    // Three marked entries with all others 0 must survive a write and read unchanged.
    PointDigits d = digitsAll(0);
    d[0] = 4;
    d[75] = 1;
    d[119] = 3;
    const QString list = WritePointMarkList(d, 0);
    // A list is a leading "#" and then "name#digit&" for each of the 120 entries: 1 + 2 × 145 name
    // characters + 120 × 3 = 651.
    EXPECT_EQ(list.size(), 651);
    EXPECT_EQ(ReadPointMarkList(list), d);
    // A digit outside 0..9 is written as the fallback: the list keeps its form.
    d[5] = 12;
    EXPECT_EQ(WritePointMarkList(d, 2).size(), 651);
    // The out-of-range 12 at entry 5 comes back as the fallback 2 passed to the writer.
    EXPECT_EQ(ReadPointMarkList(WritePointMarkList(d, 2))[5], 2);

    // Names are not examined: a list in another order applies by position.
    QString renamed = list;
    // The first name becomes one character longer, yet entry 0 still reads 4, because digits are
    // taken in order and not matched by name.
    renamed.replace("A14#", "ZZZZZ#");
    EXPECT_EQ(ReadPointMarkList(renamed)[0], 4);
}

TEST(PointMarkList, ShortAndDamagedListsStayWithinTheText)
{
    struct Case {
        const char *text;
        QList<int> first; // the first entries read
    };
    // Each case lists the digits expected at the first entries; every later entry must read
    // kNoDigit, so a short or broken list never reads past its end.
    const QList<Case> cases{
        {"", {kNoDigit, kNoDigit}},
        {"#", {kNoDigit}},
        {"#A14#", {kNoDigit, kNoDigit}},                // a mark without its digit
        {"#A14#4&A11#2&A10#3", {4, 2, 3, kNoDigit}},    // ends after the third digit
        {"#A14#x&A11#9&A10#0&", {kNoDigit, 9, 0, kNoDigit}}, // no digit; unknown digits read as they are
        {"##4#5", {4, 5, kNoDigit}},
    };
    // The inner loops split the check: the listed leading entries against their expected digits,
    // then every remaining entry against kNoDigit.
    for (const Case &c : cases) {
        const PointDigits r = ReadPointMarkList(QString::fromLatin1(c.text));
        for (int i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(r[size_t(i)], c.first[i]) << c.text << " entry " << i;
        for (size_t i = size_t(c.first.size()); i < r.size(); ++i)
            EXPECT_EQ(r[i], kNoDigit) << c.text;
    }
}

// Colour codes 1 to 7 map to seven colours and back; code 2 is black, matching the black digit 2
// written for unmarked points.
TEST(PointColors, CodesAndColoursBothWays)
{
    const QList<std::pair<int, QColor>> table{{1, QColor(255, 255, 0)},   {2, QColor(0, 0, 0)},   {3, QColor(0, 128, 0)},
                                              {4, QColor(255, 0, 0)},     {5, QColor(128, 0, 0)}, {6, QColor(128, 128, 128)},
                                              {7, QColor(255, 255, 255)}};
    for (const auto &[code, colour] : table) {
        bool known = false;
        EXPECT_EQ(CodeToColor(code, &known), colour) << code;
        EXPECT_TRUE(known);
        EXPECT_EQ(ColorToCode(colour), code);
    }
    // Codes outside 1..7 give black and clear the known flag, so a caller can tell a black mark
    // from no mark.
    for (int code : {0, 8, 9, -1}) {
        bool known = true;
        EXPECT_EQ(CodeToColor(code, &known), QColor(0, 0, 0)) << "no mark for " << code;
        EXPECT_FALSE(known);
    }
    // A colour outside the table maps back to the black code.
    EXPECT_EQ(ColorToCode(QColor(1, 2, 3)), pcBlack);
}

// Each needle kind has its own offset and size, so the picture's tip lands on the marker: kind 2
// moves 16 pixels left, (100, 200) to (84, 200).
TEST(NeedlePlaces, TheTipTouchesTheMarker)
{
    EXPECT_EQ(QPoint(100, 200) + NeedleOffset(2), QPoint(84, 200));
    EXPECT_EQ(NeedleOffset(1), QPoint(5, -13));
    EXPECT_EQ(NeedleOffset(3), QPoint(-13, 3));
    EXPECT_EQ(NeedleSize(1), QSize(12, 14));
    EXPECT_EQ(NeedleSize(2), QSize(16, 8));
    EXPECT_EQ(NeedleSize(3), QSize(17, 17));
}

// TYPEZONE holds one digit per zone, 52 in all; reading then writing shows how blanks, letters,
// short texts and long texts are treated.
TEST(TypeZone, ReadsAndWritesTheFiftyTwoCodes)
{
    struct Case {
        QString text;
        QString written; // what saving the codes read writes
    };
    // Fifty-two zeros, the text written for a zone array with nothing marked.
    const QString zeros(52, u'0');
    const QList<Case> cases{
        {"", zeros},
        {QString(52, u' '), zeros},
        {"5" + QString(51, u'0'), "5" + QString(51, u'0')},
        {"0000000x00" + QString(42, u'0'), zeros},                       // a letter reads 0
        {"123", "123" + QString(49, u'0')},                              // short: the rest is 0
        {QString(32, u'0') + "97" + QString(18, u'0'), QString(32, u'0') + "97" + QString(18, u'0')}, // kept
        {zeros + "999", zeros},                                          // text behind 52 is ignored
    };
    // Each case reads its text and writes it back, so the comparison shows what reading kept.
    for (const Case &c : cases)
        EXPECT_EQ(WriteTypeZone(ReadTypeZone(c.text)), c.written) << qPrintable(c.text);
    EXPECT_EQ(ReadTypeZone(u"5")[0], 5);
}

// Positions 0..25 name Zone1..Zone26 and positions 26..51 the same names with "a"; ZonePosition
// inverts this and rejects anything else with -1.
TEST(HandZones, NamesPositionsAndShapes)
{
    EXPECT_EQ(ZoneName(0), "Zone1");
    EXPECT_EQ(ZoneName(25), "Zone26");
    EXPECT_EQ(ZoneName(26), "Zone1a");
    EXPECT_EQ(ZoneName(51), "Zone26a");
    for (int p = 0; p < kZoneCount; ++p)
        EXPECT_EQ(ZonePosition(ZoneName(p)), p);
    // Part names such as "Zone22_3", leading zeros, wrong case and numbers outside 1..26 have no
    // position.
    for (const char *bad : {"Zone0", "Zone27", "Zone22_3", "Zone", "zone1", "Zone01"})
        EXPECT_EQ(ZonePosition(QString::fromLatin1(bad)), -1) << bad;
    int shaped = 0;
    for (int p = 0; p < kZoneCount; ++p)
        shaped += ZoneHasShape(p) ? 1 : 0;
    // 47 of the 52 positions have a shape: the five checked below (32, 33, 36, 50, 51) have none.
    EXPECT_EQ(shaped, 47);
    for (int p : {32, 33, 36, 50, 51})
        EXPECT_FALSE(ZoneHasShape(p));
    // Zone codes are not the point codes: zone 2 is red and zone 4 black, while for points 4 is
    // red and 2 black.
    EXPECT_EQ(ZoneCodeColor(2), QColor(255, 0, 0));
    EXPECT_EQ(ZoneCodeColor(4), QColor(0, 0, 0));
    EXPECT_EQ(ZoneCodeColor(7), QColor(255, 255, 255));
    EXPECT_EQ(ZoneColorToCode(QColor(255, 255, 0)), 5);
}

TEST(ZoneAlgorithm, MarksTheChosenMeridiansRed)
{
    struct Case {
        const char *what;
        QList<std::pair<size_t, int>> values; // changed from 100
        QString expected;                    // TYPEZONE after the algorithm on zeros
    };
    const QString none(52, u'0');
    // Puts '2', the red zone code, at each listed zone position, giving the expected TYPEZONE
    // text.
    auto with = [](std::initializer_list<int> positions) {
        QString s(52, u'0');
        for (int p : positions)
            s[p] = u'2';
        return s;
    };
    // With the other values at 100 the mean stays 100: 112 and 88 lie 12 away and mark Zone11
    // (position 10), while 111 and 89, 11 away, mark nothing.
    const QList<Case> cases{
        {"all equal", {}, none},
        {"left F 70, right H 130", {{at('F', true), 70}, {at('H', false), 130}},
         "0000200000000000220000000000002000000000002200000000"},
        {"left F 120, left C 60: C below the first value", {{at('F', true), 120}, {at('C', true), 60}},
         "0000200000000000200000000000002000000000002000000000"},
        {"left A 112, right A 88", {{at('A', true), 112}, {at('A', false), 88}}, with({10})},
        {"left A 111, right A 89: inside the threshold", {{at('A', true), 111}, {at('A', false), 89}}, none},
        {"left I and E equal: the later (E) wins, same zones", {{at('I', true), 120}, {at('E', true), 120}, {at('K', true), 60}, {at('C', true), 60}},
         with({9, 35})},
        {"right A low first: a higher later value wins", {{at('A', true), 88}, {at('H', false), 113}}, with({17, 43})},
        {"left B", {{at('B', true), 140}, {at('G', true), 60}}, with({5, 31, 2, 28})},
        {"right B", {{at('B', false), 140}, {at('G', false), 60}}, with({3, 29, 1, 27})},
        {"right J after a low first value", {{at('F', true), 50}, {at('J', false), 150}}, with({18, 44, 19, 45, 21, 47, 22, 48, 23, 49})},
    };
    for (const Case &c : cases) {
        // Every case starts from all values 100 and changes only the listed meridians.
        eval::TestValueArray v = all(100);
        for (const auto &[pos, value] : c.values)
            v[pos] = value;
        // The codes start at zero, so any '2' in the result comes from the algorithm.
        ZoneCodeArray codes{};
        ComputeZoneCodes(codes, v, eval::TestMeanOf(v));
        EXPECT_EQ(WriteTypeZone(codes), c.expected) << c.what;
        // Running it again changes nothing.
        ComputeZoneCodes(codes, v, eval::TestMeanOf(v));
        EXPECT_EQ(WriteTypeZone(codes), c.expected) << c.what << " (twice)";
    }
    // Codes set by hand survive.
    eval::TestValueArray v = all(100);
    v[at('F', true)] = 70;
    ZoneCodeArray codes{};
    // A yellow code and a code of 9 at a position without a shape are set by hand; the algorithm
    // must leave both.
    codes[0] = zcYellow;
    codes[32] = 9;
    ComputeZoneCodes(codes, v, eval::TestMeanOf(v));
    EXPECT_EQ(codes[0], zcYellow);
    EXPECT_EQ(codes[32], 9);
    // Left F at 70 marks position 4 (Zone5) red beside the hand codes.
    EXPECT_EQ(codes[4], zcRed);
}

TEST(PointRecipes, DeviationsSignsAndLetters)
{
    eval::TestValueArray v = all(100);
    v[at('I', true)] = 140;
    v[at('E', true)] = 60;
    const auto picked = PickDeviationValues(v, 100);
    EXPECT_EQ(picked[0], 140); // I and E both 40 away: the earlier (I) wins
    EXPECT_EQ(GroupMeridian(0, 140, v), 'I');
    // The sign is "-" for a value above the mean and "+" for one at or below it: 101 gives "-",
    // 100 and 99 give "+".
    EXPECT_EQ(DeviationSign(140, 100), "-");
    EXPECT_EQ(DeviationSign(100, 100), "+");
    EXPECT_EQ(DeviationSign(101, 100), "-");
    EXPECT_EQ(DeviationSign(99, 100), "+");
    ASSERT_NE(ColorRecipe(u"E", u"-"), nullptr);
    EXPECT_EQ(ColorRecipe(u"E", u"-"), ColorRecipe(u"I", u"-"));
    EXPECT_EQ(NeedleRecipe(u"F", u"+"), NeedleRecipe(u"J", u"+"));
    EXPECT_EQ(ColorRecipe(u"X", u"-"), nullptr);
    // Branch K gives the same needles for both signs.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((*NeedleRecipe(u"K", u"-"))[size_t(i)].mark, (*NeedleRecipe(u"K", u"+"))[size_t(i)].mark);
}

// Each recipe result has 16 marks in four groups of four: left yin, left yang, right yin, right
// yang.
TEST(PointRecipes, ColourAndNeedleMarksOnBothHands)
{
    // All values equal: A, B, A, B with "+".
    const QStringList equal{"A9L:7", "E11L:7", "L1L:7", "I7L:7", "B1L:7", "J1L:7", "F5L:6", "K32L:7",
                            "A9R:7", "E11R:7", "L1R:7", "I7R:7", "B1R:7", "J1R:7", "F5R:6", "K32R:7"};
    EXPECT_EQ(describe(ColorRecipeMarks(all(100), 100)), equal);
    EXPECT_EQ(describe(NeedleRecipeMarks(all(100), 100)),
              (QStringList{"A9L:3", "E11L:1", "D3L:3", "I7L:1", "B1L:1", "J1L:1", "F5L:3", "K32L:1",
                           "A9R:3", "E11R:1", "D3R:3", "I7R:1", "B1R:1", "J1R:1", "F5R:3", "K32R:1"}));

    // Left yin I 140, E 60: I decides, "-".
    eval::TestValueArray v = all(100);
    v[at('I', true)] = 140;
    v[at('E', true)] = 60;
    EXPECT_EQ(describe(ColorRecipeMarks(v, 100)).mid(0, 4), (QStringList{"A9L:7", "E11L:6", "I11L:6", "H10L:6"}));

    // Each group on its own hand: right yang C high, right yin H low.
    v = all(100);
    v[at('C', false)] = 130;
    v[at('H', false)] = 70;
    const QStringList marks = describe(ColorRecipeMarks(v, 100));
    EXPECT_EQ(marks.mid(8, 4), (QStringList{"D3R:3", "H10R:6", "E11R:6", "I5R:6"}));
    EXPECT_EQ(marks.mid(12, 4), (QStringList{"C35R:3", "K32R:3", "G69R:6", "J11R:3"}));
    EXPECT_EQ(describe(NeedleRecipeMarks(v, 100)).mid(12, 4), (QStringList{"C35R:1", "K32R:3", "G69R:3", "J11R:3"}));
    // Marks 8 on are right-hand entries, the first eight left-hand ones.
    for (const EntryMark &m : ColorRecipeMarks(v, 100).mid(8))
        EXPECT_GE(m.entry, kRightHandFirst);
    for (const EntryMark &m : ColorRecipeMarks(v, 100).mid(0, 8))
        EXPECT_LT(m.entry, kRightHandFirst);
}

// The recipe rows as the practitioner's tables give them: every branch and sign, reached
// from a test whose one deviating meridian stands on either hand (130 lies above the mean,
// "-"; 70 below it, "+").
namespace {

// One recipe row: every letter in letters, with the given sign, must yield items, the four marks
// of its group as "name mark" texts.
struct RecipeRow {
    const char *letters; // the branch's letters: each of them chooses this row
    char sign;
    const char *items;
};

// Colour marks are shown by colour name, needle marks by number; a colour code without a name
// shows as "mark" and its number.
QString markName(int mark, bool colours)
{
    if (!colours)
        return QString::number(mark);
    switch (mark) {
    case pcRed: return QStringLiteral("red");
    case pcGreen: return QStringLiteral("green");
    case pcWhite: return QStringLiteral("white");
    case pcGray: return QStringLiteral("gray");
    case pcYellow: return QStringLiteral("yellow");
    default: return QStringLiteral("mark %1").arg(mark);
    }
}

// For each letter of each row and each hand, only that meridian is moved off 100, the recipe is
// run, and its four-mark group is compared with the row.
void expectRecipeRows(const QList<RecipeRow> &rows, QList<EntryMark> (*marksOf)(const eval::TestValueArray &, int),
                      bool colours)
{
    for (const RecipeRow &row : rows) {
        for (const char *l = row.letters; *l; ++l) {
            // These letters are the yin meridians; the rest count as yang.
            const bool yin = QByteArray("AIELDH").contains(*l);
            for (bool left : {true, false}) {
                eval::TestValueArray v = all(100);
                // 130 lies above the mean and gives the "-" branch; 70 lies below it and gives
                // "+".
                v[at(*l, left)] = row.sign == '-' ? 130 : 70;
                const QList<EntryMark> marks = marksOf(v, eval::TestMeanOf(v));
                // Picks the group from hand and yin or yang: e.g. yang H is impossible, but yin H
                // on the right is group 2, marks 8 to 11.
                const qsizetype group = (left ? 0 : 2) + (yin ? 0 : 1);
                ASSERT_EQ(marks.size(), 16) << *l << row.sign;
                QStringList items;
                // Each mark in the chosen group must also be on the tested hand.
                for (const EntryMark &m : marks.mid(4 * group, 4)) {
                    items << QLatin1String(TreatmentPoints()[size_t(m.entry)].name) + u' ' + markName(m.mark, colours);
                    EXPECT_EQ(m.entry >= kRightHandFirst, !left) << *l << row.sign << " on the wrong hand";
                }
                EXPECT_EQ(items.join(QStringLiteral(", ")), QString::fromLatin1(row.items))
                    << *l << row.sign << (left ? " left" : " right");
            }
        }
    }
}

} // namespace

// Every colour row, checked on both hands.
TEST(PointRecipes, EveryColourRow)
{
    expectRecipeRows({{"A", '-', "A9 red, E11 red, L1 green, I7 red"},
                      {"A", '+', "A9 white, E11 white, L1 white, I7 white"},
                      {"IE", '-', "A9 white, E11 gray, I11 gray, H10 gray"},
                      {"IE", '+', "A9 red, E11 red, I11 red, H10 red"},
                      {"D", '-', "D3 green, L1 green, H10 gray, I9 green"},
                      {"D", '+', "D3 yellow, L1 white, H10 yellow, I9 yellow"},
                      {"L", '-', "L1 white, D3 yellow, A9 white, I13 white"},
                      {"L", '+', "L1 green, D3 green, A9 red, I13 green"},
                      {"H", '-', "D3 yellow, H10 yellow, E11 red, I5 yellow"},
                      {"H", '+', "D3 green, H10 gray, E11 gray, I5 gray"},
                      {"FJ", '-', "B1 white, F5 gray, J5 gray, G69 gray"},
                      {"FJ", '+', "B1 red, F5 red, J5 red, G69 yellow"},
                      {"B", '-', "B1 red, J1 red, F5 red, K32 green"},
                      {"B", '+', "B1 white, J1 white, F5 gray, K32 white"},
                      {"G", '-', "G69 yellow, J2 yellow, F5 red, C35 yellow"},
                      {"G", '+', "G69 gray, J2 gray, F5 gray, C35 green"},
                      {"K", '-', "K32 white, C35 yellow, J3 white, B1 white"},
                      {"K", '+', "K32 green, C35 green, J3 green, B1 red"},
                      {"C", '-', "C35 green, K32 green, G69 gray, J11 green"},
                      {"C", '+', "C35 yellow, K32 white, G69 yellow, J11 yellow"}},
                     ColorRecipeMarks, true);
}

// Every needle row; K gives the same needles for both signs.
TEST(PointRecipes, EveryNeedleRow)
{
    expectRecipeRows({{"A", '-', "A9 1, E11 3, D3 3, I7 1"},
                      {"A", '+', "A9 3, E11 1, D3 3, I7 1"},
                      {"IE", '-', "A9 3, E11 1, I11 1, H10 1"},
                      {"IE", '+', "A9 1, E11 3, I11 3, H10 3"},
                      {"D", '-', "D3 3, L1 1, H10 1, I9 1"},
                      {"D", '+', "D3 1, L1 3, H10 3, I9 3"},
                      {"L", '-', "L1 3, D3 1, A9 3, I13 1"},
                      {"L", '+', "L1 1, D3 3, A9 1, I13 3"},
                      {"H", '-', "D3 1, H10 3, E11 3, I5 1"},
                      {"H", '+', "D3 3, H10 1, E11 1, I5 3"},
                      {"FJ", '-', "B1 1, F5 3, J5 3, G69 3"},
                      {"FJ", '+', "B1 3, F5 1, J5 1, G69 1"},
                      {"B", '-', "B1 3, J1 3, F5 1, K32 3"},
                      {"B", '+', "B1 1, J1 1, F5 3, K32 1"},
                      {"G", '-', "G69 3, J2 3, F5 1, C35 3"},
                      {"G", '+', "G69 1, J2 1, F5 3, C35 1"},
                      {"K", '-', "K32 1, C35 3, J3 3, B1 1"},
                      {"K", '+', "K32 1, C35 3, J3 3, B1 1"},
                      {"C", '-', "C35 1, K32 3, G69 3, J11 3"},
                      {"C", '+', "C35 3, K32 1, G69 1, J11 1"}},
                     NeedleRecipeMarks, false);
}

// Each meridian on each side, the only one far from the mean, and the zones it marks red.
TEST(ZoneAlgorithm, EveryMeridianOnEachSideMarksItsZones)
{
    const struct {
        char letter;
        const char *left, *right; // the zones marked, as their shapes are named
    } cases[] = {
        {'A', "Zone11", "Zone25"},
        {'I', "Zone10 Zone10a", "Zone10 Zone10a"},
        {'E', "Zone10 Zone10a", "Zone10 Zone10a"},
        {'D', "Zone26", "Zone26"},
        {'L', "Zone8", "Zone8"},
        {'H', "Zone21 Zone21a", "Zone18 Zone18a"},
        {'F', "Zone5 Zone5a Zone17 Zone17a", "Zone5 Zone5a Zone17 Zone17a"},
        {'J', "Zone19 Zone19a Zone20 Zone20a Zone22 Zone22a Zone23 Zone23a Zone24 Zone24a",
         "Zone19 Zone19a Zone20 Zone20a Zone22 Zone22a Zone23 Zone23a Zone24 Zone24a"},
        {'B', "Zone6 Zone6a Zone3 Zone3a", "Zone4 Zone4a Zone2 Zone2a"},
        {'G', "Zone1 Zone1a", "Zone1 Zone1a"},
        {'K', "Zone7", "Zone7"},
        {'C', "Zone9 Zone9a Zone17 Zone17a", "Zone9 Zone9a Zone17 Zone17a"},
    };
    // Each meridian alone is set to 130 on one hand and must mark exactly its listed zones, with
    // every other zone 0.
    for (const auto &c : cases) {
        for (bool left : {true, false}) {
            eval::TestValueArray v = all(100);
            v[at(c.letter, left)] = 130;
            // The expected TYPEZONE starts as 52 zeros and gets a '2' at each listed zone's
            // position.
            QString expected(kZoneCount, u'0');
            for (const QString &zone : QString::fromLatin1(left ? c.left : c.right).split(u' ')) {
                // A name without a position would write outside the zones, so the test stops
                // there.
                ASSERT_GE(ZonePosition(zone), 0) << qPrintable(zone);
                expected[ZonePosition(zone)] = u'2';
            }
            ZoneCodeArray codes{};
            ComputeZoneCodes(codes, v, eval::TestMeanOf(v));
            EXPECT_EQ(WriteTypeZone(codes), expected) << c.letter << (left ? " left" : " right");
        }
    }
}
