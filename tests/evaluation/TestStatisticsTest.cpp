/*
 * Checks the evaluation statistics through their results: the mean and corridor of the 24 test
 * values, the colours a value gets against the corridor, loading a stored row column by column in
 * kTestLayout order, and parsing stored value texts. A load is all-or-nothing: a row with a
 * missing or out-of-range value names the failing column and leaves the earlier values, mean and
 * corridor as they were. A last group feeds extreme integers to the statistics, axis, anatomy and
 * circle-diagram helpers and expects saturated results instead of overflow.
 */
#include "core/SharedTypes.h"
#include "evaluation/Anatomy.h"
#include "evaluation/CircleDiagram.h"
#include "evaluation/TestStatistics.h"
#include "tests/evaluation/EvalFixtures.h"

#include <QLocale>
#include <climits>
#include <gtest/gtest.h>

using namespace eval;
using evaltest::allValues;

TEST(TestStatistics, MeanAndCorridorTable)
{
    // Twenty-three values of 100 and one of 99 sum to 2399; 2399 / 24 is 99.96, so the expected
    // mean 99 shows the mean is truncated, not rounded, and its corridor is 11 x 99 / 100 = 10.89,
    // truncated to 10.
    TestValueArray sum2399 = allValues(100);
    sum2399[5] = 99; // 23 x 100 + 99
    struct Case {
        TestValueArray values;
        int mean, corridor;
    };
    // Worked rows: mean 200 gives 2200 / 100 = 22, mean 255 gives 2805 / 100 = 28, and mean 9
    // gives 99 / 100 = 0, so small means have an empty corridor.
    const Case cases[] = {
        {allValues(100), 100, 11}, {sum2399, 99, 10}, {allValues(9), 9, 0},
        {allValues(0), 0, 0},      {allValues(200), 200, 22}, {allValues(255), 255, 28},
    };
    for (const Case &c : cases) {
        const TestStats s = ComputeTestStats(c.values);
        EXPECT_EQ(s.mean, c.mean);
        EXPECT_EQ(s.corridor, c.corridor) << "mean " << c.mean;
    }
    // The corridor computed in floating point equals (11 x mean) div 100 for every mean.
    for (int mean = 0; mean <= 255; ++mean)
        EXPECT_EQ(TestCorridorOf(mean), 11 * mean / 100) << mean;
}

TEST(TestStatistics, ColoursAgainstTheCorridorIncludeTheBounds)
{
    struct Case {
        int v, mean, corridor;
        uint32_t bar, table;
    };
    // Both bounds belong to the corridor: around 100 with corridor 11, the values 89 and 111 are
    // inside and 88 and 112 are not. Inside, the bar is green while the table cell is white;
    // below, both are blue; above, both are red. With corridor 0 only the mean itself is inside.
    const Case cases[] = {
        {89, 100, 11, kColorGreen, kColorWhite}, {111, 100, 11, kColorGreen, kColorWhite},
        {100, 100, 11, kColorGreen, kColorWhite}, {88, 100, 11, kColorBlue, kColorBlue},
        {112, 100, 11, kColorRed, kColorRed},     {9, 9, 0, kColorGreen, kColorWhite},
        {10, 9, 0, kColorRed, kColorRed},         {8, 9, 0, kColorBlue, kColorBlue},
        {0, 0, 0, kColorGreen, kColorWhite},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BarColor(c.v, c.mean, c.corridor), c.bar) << c.v << " around " << c.mean;
        EXPECT_EQ(CorridorColor(c.v, c.mean, c.corridor), c.table) << c.v << " around " << c.mean;
    }
    // Colour references: red in the lowest byte.
    EXPECT_EQ(kColorRed, 0x0000FFu);
    EXPECT_EQ(kColorBlue, 0xFF0000u);
}

TEST(TestStatistics, LoadReadsTheColumnsInTestLayoutOrder)
{
    QStringList asked;
    // The reader answers with the number of columns asked so far, so the i-th column read gets the
    // value i + 1 and each value shows the position at which it was requested.
    const TestRowReader row = [&](const char *column) -> std::optional<int> {
        asked.append(QString::fromLatin1(column));
        return int(asked.size()); // 1 .. 24
    };
    TestStats s;
    ASSERT_TRUE(LoadTestValues(row, s));
    ASSERT_EQ(asked.size(), 24);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(asked[i], QString::fromLatin1(kTestLayout[size_t(i)]));
        EXPECT_EQ(s.values[size_t(i)], i + 1);
    }
    // The values 1 to 24 sum to 300; 300 / 24 = 12.5 truncates to 12, and 11 x 12 / 100 = 1.32
    // gives corridor 1.
    EXPECT_EQ(s.mean, 300 / 24);
    EXPECT_EQ(s.corridor, 1);
}

TEST(TestStatistics, AFailedLoadLeavesValuesMeanAndCorridorTogether)
{
    TestStats s;
    ASSERT_TRUE(LoadTestValues(RowReaderOf(evaltest::storedTest(1, allValues(100))), s));
    // The snapshot holds values of 100, mean 100 and corridor 11, against which the failed load
    // below is compared.
    const TestStats before = s;

    StoredTest broken = evaltest::storedTest(2, allValues(50));
    // Index 12 is the thirteenth column in layout order; the failure must name it as "RLU".
    broken.values[12] = std::nullopt; // RLU is NULL
    QString failed;
    // The fourth argument receives the name of the column that could not be read.
    EXPECT_FALSE(LoadTestValues(RowReaderOf(broken), s, kCorridorPercent, &failed));
    EXPECT_EQ(failed, QStringLiteral("RLU"));
    EXPECT_EQ(s.values, before.values); // not the 12 columns read before RLU
    EXPECT_EQ(s.mean, 100);
    EXPECT_EQ(s.corridor, 11);

    // No row at all reads nothing.
    EXPECT_FALSE(LoadTestValues(TestRowReader(), s));
    EXPECT_EQ(s.values, before.values);
}

TEST(TestStatistics, StoredValueTexts)
{
    // Surrounding whitespace is accepted; empty text, trailing letters and a decimal point are
    // refused.
    EXPECT_EQ(ParseStoredValue(QStringLiteral("120")), 120);
    EXPECT_EQ(ParseStoredValue(QStringLiteral(" 7 ")), 7);
    EXPECT_EQ(ParseStoredValue(QStringLiteral("0")), 0);
    EXPECT_FALSE(ParseStoredValue(QString()));
    EXPECT_FALSE(ParseStoredValue(QStringLiteral("12a")));
    EXPECT_FALSE(ParseStoredValue(QStringLiteral("1.5")));
    // Column names are matched without regard to case.
    EXPECT_EQ(RowReaderOf(evaltest::storedTest(1, allValues(42)))("rst"), 42);
}

TEST(TestStatistics, AValueNoReadingGivesIsDamaged)
{
    // A reading is 0 to 200; times the largest row factor it is stored as at most 255.
    struct Case {
        size_t position;
        int value;
        bool read;
    };
    // The first two cases are the bounds that still load; the others lie just outside them or at
    // the int extremes, placed at the first, a middle and the last column.
    const Case cases[] = {{4, 255, true},      {4, 0, true},           {4, 256, false},     {4, -1, false},
                          {0, 2000000000, false}, {23, INT_MIN, false}, {13, INT_MAX, false}};
    for (const Case &c : cases) {
        TestValueArray values = allValues(100);
        values[c.position] = c.value;
        QString failed;
        // The stats start from all-7 values, so a refused row can be seen to leave them unchanged.
        TestStats s = ComputeTestStats(allValues(7));
        EXPECT_EQ(LoadTestValues(RowReaderOf(evaltest::storedTest(1, values)), s, kCorridorPercent, &failed), c.read)
            << c.value;
        // ReadTestRowValues must accept and refuse exactly the rows LoadTestValues does.
        EXPECT_EQ(ReadTestRowValues(RowReaderOf(evaltest::storedTest(1, values))).has_value(), c.read) << c.value;
        if (!c.read) {
            EXPECT_EQ(failed, QString::fromLatin1(kTestLayout[c.position])) << c.value;
            EXPECT_EQ(s.values, allValues(7)) << c.value;
        }
        // The same value stored as text (DOTS).
        EXPECT_EQ(ParseStoredValue(QString::number(c.value)).has_value(), c.read) << c.value;
    }
    // Text beyond the int range is refused rather than wrapped.
    EXPECT_FALSE(ParseStoredValue(QStringLiteral("99999999999")));
}

TEST(TestStatistics, ArithmeticOfAnyIntegerStaysInRange)
{
    // Whatever reaches them, statistics, axes, anatomy and circle diagram compute without
    // overflow (the sanitizer build of the fuzz drivers checks the same).
    EXPECT_EQ(TestMeanOf(allValues(INT_MAX)), INT_MAX);
    EXPECT_EQ(TestMeanOf(allValues(INT_MIN)), INT_MIN);
    // 2000000000 x 11 / 100 = 220000000; the product 22000000000 does not fit in int, so the
    // corridor is computed wider.
    EXPECT_EQ(ComputeTestStats(allValues(2000000000)).corridor, 220000000);
    // The distance between the two extremes exceeds int, yet each comparison still gives a
    // definite place.
    EXPECT_EQ(PlaceInCorridor(INT_MIN, INT_MAX, 0), CorridorPlace::Below);
    EXPECT_EQ(PlaceInCorridor(INT_MAX, INT_MIN, 0), CorridorPlace::Above);
    // -INT_MIN is not representable, so AbsInt saturates to INT_MAX.
    EXPECT_EQ(AbsInt(INT_MIN), INT_MAX);
    // Doubles outside the int range saturate to the nearest int bound.
    EXPECT_EQ(RoundToInt(1e20), INT_MAX);
    EXPECT_EQ(RoundToInt(-1e20), INT_MIN);
    // The value axis never goes past the largest stored value.
    EXPECT_EQ(ValueAxisTop(2000000000, 20), 260);
    EXPECT_EQ(ValueAxisTop(INT_MAX, 100), 300);

    // A band made from one extreme and a value at the other extreme land in the end classes, 0 and
    // 6.
    const AnatomyBand band = AnatomyBandOf(INT_MIN);
    EXPECT_EQ(ClassifyValue(INT_MAX, band), 0);
    EXPECT_EQ(ClassifyValue(INT_MIN, AnatomyBandOf(INT_MAX)), 6);
    EXPECT_EQ(AnatomyOrganValues(allValues(INT_MIN), INT_MAX)[0].value, INT_MIN);

    EXPECT_EQ(CircleScale(allValues(INT_MAX), false), INT_MAX);
    // A huge radius puts the point past the box on the x axis while y stays at kCircleY.
    const QPoint far = CirclePoint(kCircleLeftX, 0, 1e12, 1e12);
    EXPECT_GT(far.x(), kCircleBoxWidth);
    EXPECT_EQ(far.y(), kCircleY);
}

TEST(TestStatistics, DateTextLeavesOutMidnight)
{
    // A fixed UK English default locale makes the dd/MM/yyyy text predictable; the system locale
    // is restored afterwards so later tests see the usual default.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // A midnight time is left out of the text; any other time is appended with its seconds.
    EXPECT_EQ(TestDateText(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), QStringLiteral("05/03/2024"));
    EXPECT_EQ(TestDateText(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), QStringLiteral("05/03/2024 14:07:09"));
    QLocale::setDefault(QLocale::system());
}
