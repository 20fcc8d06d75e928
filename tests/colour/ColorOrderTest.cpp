// The LED channel order and the identifier text.

#include "device/ColorOrder.h"

#include <gtest/gtest.h>

// Each order string gives, for each output position, the number of the input channel that goes
// there. So "231" yields green 20, blue 30, red 10. Any string that is not exactly a permutation
// of the digits 1, 2 and 3 leaves the channels unchanged.
TEST(ColourOrder, ChannelsFollowTheOrder)
{
    struct Case {
        const char *order;
        LedChannels channels; // for red 10, green 20, blue 30
    };
    const Case cases[] = {
        {"231", {20, 30, 10}},
        {"312", {30, 10, 20}},
        {"321", {30, 20, 10}},
        {"123", {10, 20, 30}},
        {"", {10, 20, 30}},
        // Not a permutation of 1, 2, 3: the identity.
        {"12", {10, 20, 30}},
        {"14x", {10, 20, 30}},
        {"111", {10, 20, 30}},
        {"1234", {10, 20, 30}},
        {"2 31", {10, 20, 30}},
    };
    for (const Case &c : cases) {
        // The order string labels any failure, so a failing case can be told apart from the others
        // in the loop.
        SCOPED_TRACE(c.order);
        EXPECT_EQ(ApplyColorOrder(QString::fromLatin1(c.order), 10, 20, 30), c.channels);
    }
}

TEST(ColourOrder, BoxesAndOrderText)
{
    // Each box index is the order digit minus one, so "231" gives {1, 2, 0}. A string that is not
    // a permutation, such as "330", shows as identity.
    EXPECT_EQ(ColorOrderBoxIndices(QStringLiteral("231")), (std::array<int, 3>{1, 2, 0}));
    EXPECT_EQ(ColorOrderBoxIndices(QStringLiteral("330")), (std::array<int, 3>{0, 1, 2}));
    // This is the inverse mapping: each box index plus one, written as a digit in red, green, blue
    // order.
    EXPECT_EQ(ColorOrderFromBoxes(2, 1, 0), QStringLiteral("321"));
}

TEST(ColourOrder, IdentifierText)
{
    // The identifier is nine raw bytes. Known identifiers map to names, nine 0xFF bytes give
    // "Default ID", any other text is shown as it is, and the text stops at the first zero byte.
    auto text = [](const QByteArray &bytes) { return ColorDeviceIdText(reinterpret_cast<const uint8_t *>(bytes.constData())); };
    EXPECT_EQ(text("VirtualDe"), QStringLiteral("Virtual Device v1.0"));
    EXPECT_EQ(text("ProbeDevi"), QStringLiteral("VendrikaProbe v1.0"));
    EXPECT_EQ(text(QByteArray(9, char(0xFF))), QStringLiteral("Default ID"));
    EXPECT_EQ(text("Other1234"), QStringLiteral("Other1234"));
    EXPECT_EQ(text(QByteArray("AB\0CDEFGH", 9)), QStringLiteral("AB"));
    EXPECT_EQ(text(QByteArray("Virtual\0\0", 9)), QStringLiteral("Virtual"));
}
