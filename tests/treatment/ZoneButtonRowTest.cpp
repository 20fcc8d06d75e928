// The row of a treatment tab's "Zone Algorithm" button laid out for the test view and the
// inquiry view, for captions of every width and font height.

#include "treatment/ZoneButtonRow.h"

#include <gtest/gtest.h>

using treat::ZoneButtonRow;
using treat::ZoneButtonRowNeeds;

namespace {

// The row as the tabs are designed: caption over the button, Clear and Clear All beside it.
const ZoneButtonRow kDesign{QRect(111, 181, 113, 13), QRect(111, 194, 113, 39), QRect(227, 191, 72, 22),
                            QRect(227, 212, 72, 22)};
constexpr int kPicture = 352, kEdge = 660;

} // namespace

namespace treat {
bool operator==(const ZoneButtonRow &a, const ZoneButtonRow &b)
{
    return a.caption == b.caption && a.button == b.button && a.clear == b.clear && a.clearAll == b.clearAll;
}
void PrintTo(const ZoneButtonRow &r, std::ostream *os)
{
    for (const QRect &q : {r.caption, r.button, r.clear, r.clearAll})
        *os << " (" << q.x() << ", " << q.y() << ", " << q.width() << "x" << q.height() << ")";
}
} // namespace treat

TEST(ZoneButtonRow, TheButtonSpansThePictureInTheInquiryViewAndEveryCaptionHasItsRoomWithinTheTab)
{
    struct Case {
        const char *what;
        ZoneButtonRowNeeds needs;
        bool wide;
        ZoneButtonRow expected;
    };
    const Case cases[] = {
        {"short captions, test view", {90, 60, 13}, false,
         {QRect(111, 181, 113, 13), QRect(111, 194, 113, 39), QRect(227, 191, 72, 22), QRect(227, 213, 72, 22)}},
        {"short captions, inquiry view", {90, 60, 13}, true,
         {QRect(111, 181, 465, 13), QRect(111, 194, 465, 39), QRect(579, 191, 72, 22), QRect(579, 213, 72, 22)}},
        {"a taller font: the caption grows, the button keeps its bottom", {90, 60, 16}, false,
         {QRect(111, 181, 113, 16), QRect(111, 197, 113, 36), QRect(227, 191, 72, 22), QRect(227, 213, 72, 22)}},
        {"a long caption, test view: the Clear buttons move aside", {160, 60, 13}, false,
         {QRect(111, 181, 160, 13), QRect(111, 194, 160, 39), QRect(274, 191, 72, 22), QRect(274, 213, 72, 22)}},
        {"a long caption, inquiry view: the Clear buttons end at the tab's edge", {160, 60, 13}, true,
         {QRect(111, 181, 474, 13), QRect(111, 194, 474, 39), QRect(588, 191, 72, 22), QRect(588, 213, 72, 22)}},
        {"wide Clear captions, inquiry view", {90, 90, 13}, true,
         {QRect(111, 181, 456, 13), QRect(111, 194, 456, 39), QRect(570, 191, 90, 22), QRect(570, 213, 90, 22)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(treat::LayOutZoneButtonRow(kDesign, c.needs, c.wide, kPicture, kEdge), c.expected) << c.what;
    // Laid out again for the same view the row stays as it is: the layout reads no measured
    // width, only the design and the captions' needs.
    const ZoneButtonRow wide = treat::LayOutZoneButtonRow(kDesign, {160, 60, 13}, true, kPicture, kEdge);
    EXPECT_EQ(treat::LayOutZoneButtonRow(kDesign, {160, 60, 13}, true, kPicture, kEdge), wide);
    EXPECT_EQ(treat::LayOutZoneButtonRow(kDesign, {160, 60, 13}, false, kPicture, kEdge).button.width(), 160);
}
