#include "core/SharedTypes.h"

#include <gtest/gtest.h>

TEST(SharedHelpers, RoundToIntIsHalfAwayFromZero)
{
    const std::pair<double, int> cases[] = {{0.5, 1}, {1.5, 2}, {2.5, 3}, {-0.5, -1}, {-2.5, -3},
                                            {2.4999, 2}, {-2.4999, -2}, {0.0, 0}, {99.96, 100}};
    for (auto [v, expected] : cases)
        EXPECT_EQ(RoundToInt(v), expected) << v;
    EXPECT_EQ(AbsInt(-7), 7);
    EXPECT_TRUE(IsDigits(""));
    EXPECT_TRUE(IsDigits("0123"));
    EXPECT_FALSE(IsDigits("12a"));
    EXPECT_FALSE(IsDigits(" 1"));
}

TEST(SharedHelpers, StoredValueTable)
{
    struct Case {
        int value, row;
        bool yin;
        int stored;
    };
    const Case cases[] = {
        {100, 5, true, 81},   // D 0.82
        {200, 2, false, 255}, // J 1.28
        {100, 5, false, 126}, // K 1.27
        {100, 6, false, 114}, // G 1.15
        {100, 2, false, 127}, // J 1.28
        {100, 1, true, 86},   // A 0.86
        {100, 3, true, 112},  // E 1.12
        {50, 2, true, 46},    // I 0.94
        {50, 4, true, 46},    // L 0.94
        {0, 1, false, 0},     // B 1.0
        {200, 1, false, 200}, // B 1.0
    };
    for (const Case &c : cases)
        EXPECT_EQ(ApplyRowFactor(c.value, c.row, c.yin), c.stored) << c.value << " row " << c.row << " yin " << c.yin;
}

TEST(SharedHelpers, LayoutsOfTestsAndDots)
{
    // TestLayout: LLU LPC LHT LSI LTH LLI LSP LLV LKI LBL LGB LST, then the right side.
    EXPECT_STREQ(kTestLayout[0], "LLU");
    EXPECT_STREQ(kTestLayout[11], "LST");
    EXPECT_STREQ(kTestLayout[12], "RLU");
    // Grid cells: LLU (1,1) yin; LSI is F, yang row 3 on the left; RST is C, yang row 4 right.
    EXPECT_EQ(TestLayoutCell(0).column, 1);
    EXPECT_EQ(TestLayoutCell(0).row, 1);
    EXPECT_EQ(TestLayoutCell(3).column, 4);
    EXPECT_EQ(TestLayoutCell(3).row, 3);
    EXPECT_FALSE(TestLayoutCell(3).yin);
    EXPECT_EQ(TestLayoutCell(23).column, 5);
    EXPECT_EQ(TestLayoutCell(23).row, 4);
    EXPECT_EQ(TestLayoutPosition(2, 4), 19); // RLV
    for (int p = 0; p < 24; ++p)
        EXPECT_EQ(TestLayoutPosition(TestLayoutCell(p).column, TestLayoutCell(p).row), p);
    EXPECT_EQ(GridMeridianOrder(4, true), 'L');
    EXPECT_EQ(GridMeridianOrder(4, false), 'C');

    EXPECT_EQ(DotsColumnElement(1), 90);
    EXPECT_EQ(DotsColumnElement(30), 119);
    EXPECT_EQ(DotsColumnElement(31), 60);
    EXPECT_EQ(DotsColumnElement(120), 29);
    for (int c = 1; c <= 120; ++c)
        EXPECT_EQ(DotsElementColumn(DotsColumnElement(c)), c);
}
