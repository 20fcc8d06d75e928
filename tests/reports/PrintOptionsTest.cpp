// The print options against the stencil queue, and the queue text.

#include "reports/PrintOptions.h"

#include "tests/reports/Ticks.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

const PrintBlocks &english()
{
    static const PrintBlocks b = BlocksOf(PrintCaptions{});
    return b;
}

} // namespace

TEST(PrintOptions, EnglishBlocksHaveNoBlankBeforeTheSuffix)
{
    const PrintBlocks &b = english();
    // Each block is its caption with the suffix joined straight on, so "Zone treatment" and
    // "(test)" give "Zone treatment(test)" with no space between them.
    EXPECT_EQ(b[poName], "Name");
    EXPECT_EQ(b[poCircleDiagram], "Circle diagram");
    EXPECT_EQ(b[poGeneralGraphics], "General graphics");
    EXPECT_EQ(b[poZoneTreatment], "Zone treatment(test)");
    EXPECT_EQ(b[poColorTreatment], "Color treatment(test)");
    EXPECT_EQ(b[poNeedlesByTest], "needle point(test)");
    EXPECT_EQ(b[poColorByInquiry], "color point(inquirer)");
    EXPECT_EQ(b[poNeedlesByInquiry], "needle point(inquirer)");
}

// Every case is checked both ways, ticks to queue and queue back to ticks, so the two conversions
// have to be exact inverses on these inputs.
TEST(PrintOptions, TicksToQueueAndBack)
{
    struct Case {
        const char *what;
        PrintTicks ticks;
        QStringList queue;
    };
    // The second case ticks four options out of order and expects them back in option index order,
    // Name (0) before Histogram before the two needle and colour points. The third case ticks all
    // thirteen indices, 0 to 12.
    const Case cases[] = {
        {"nothing ticked", {}, {}},
        {"option order, whatever the ticking order",
         ticked({poColorByInquiry, poNeedlesByTest, poHistogram, poName}),
         {"Name", "Histogram", "needle point(test)", "color point(inquirer)"}},
        {"every option", ticked({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
         {"Name", "Birthday", "Registration date", "Test date", "Circle diagram", "Histogram", "Point diagram",
          "General graphics", "Zone treatment(test)", "Color treatment(test)", "needle point(test)",
          "color point(inquirer)", "needle point(inquirer)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PrintItemsToQueue(c.ticks, english()), c.queue);
        EXPECT_EQ(QueueToPrintItems(c.queue, english()), c.ticks);
    }
}

TEST(PrintOptions, QueueTicksOnlyTheOptionsItNames)
{
    // Both needle options show "needle point"; only the suffix tells them apart.
    EXPECT_EQ(QueueToPrintItems({"needle point(test)"}, english()), ticked({poNeedlesByTest}));
    // Matching is exact text against the blocks passed in: "Foo" names no block, "name" differs in
    // case, and "Zone treatment (test)" has a space before the suffix, so nothing is ticked.
    EXPECT_EQ(QueueToPrintItems({"Foo", "name", "Zone treatment (test)"}, english()), PrintTicks{});
}

TEST(PrintOptions, MergeAppendsMissingRemovesUntickedKeepsForeignEntries)
{
    // Starting from "Histogram", "Name" with Name, Birthday and Histogram ticked, only Birthday is
    // missing, so it goes at the end while the two present entries keep their places.
    QStringList queue{"Histogram", "Name"};
    const PrintTicks ticks = ticked({poName, poBirthday, poHistogram});
    MergePrintItemsIntoQueue(queue, ticks, english());
    EXPECT_EQ(queue, QStringList({"Histogram", "Name", "Birthday"}));
    // The merge is idempotent: the queue already matches the ticks, so nothing moves or repeats.
    MergePrintItemsIntoQueue(queue, ticks, english());
    EXPECT_EQ(queue, QStringList({"Histogram", "Name", "Birthday"})) << "a second merge changes nothing";

    // "Foo" names no option and is left alone. Name is unticked, so the first "Name" is removed
    // and the later duplicate stays.
    QStringList withForeign{"Foo", "Name", "Histogram", "Name"};
    MergePrintItemsIntoQueue(withForeign, ticked({poHistogram}), english());
    EXPECT_EQ(withForeign, QStringList({"Foo", "Histogram", "Name"})) << "only the first equal entry goes";

    // On an empty queue the ticked blocks are appended in option order, Name before Point diagram,
    // whatever order ticked() was given.
    QStringList empty;
    MergePrintItemsIntoQueue(empty, ticked({poPointDiagram, poName}), english());
    EXPECT_EQ(empty, QStringList({"Name", "Point diagram"}));
}

TEST(PrintOptions, BlocksFollowTheCurrentLanguage)
{
    // Only the name, zone treatment and test captions are set. Every other caption keeps its
    // default, and the suffix is built from test, so zone treatment becomes
    // "Zonenbehandlung(Test)".
    PrintCaptions german;
    german.name = "Name des Klienten";
    german.zoneTreatment = "Zonenbehandlung";
    german.test = "Test";
    const PrintBlocks b = BlocksOf(german);
    EXPECT_EQ(b[poZoneTreatment], "Zonenbehandlung(Test)");
    // Entries are looked up in the blocks given, so English texts that no longer match any block
    // tick nothing.
    EXPECT_EQ(QueueToPrintItems({"Name", "Zone treatment(test)"}, b), PrintTicks{}) << "old-language entries tick nothing";
    EXPECT_EQ(OptionOfEntry("Name des Klienten", b), poName);
    EXPECT_EQ(OptionOfEntry("Name", b), -1);
}

TEST(StencilQueue, TextFormat)
{
    struct Case {
        QString text;
        QStringList entries;
    };
    // A stored queue is the entries, each followed by '#', with a closing '&'. The closing '&' may
    // be missing. A fragment with no '#' after it is dropped ("Name#Hist" gives only Name). An '&'
    // inside an entry is kept ("A&B"), but an entry that starts with '&' ends the reading
    // ("Name#&Hist#"). Empty entries between two '#' are kept as empty strings.
    const Case reads[] = {
        {"Name#Histogram#&", {"Name", "Histogram"}},
        {"Name#Histogram#", {"Name", "Histogram"}},
        {"&", {}},
        {"", {}},
        {"A&B#&", {"A&B"}},
        {"Name#Hist", {"Name"}},
        {"Name#&Hist#", {"Name"}},
        {"##&", {"", ""}},
    };
    for (const Case &c : reads)
        EXPECT_EQ(ReadStencilQueue(c.text), c.entries) << c.text.toStdString();

    // Writing puts '#' after every entry and then '&', so an empty queue becomes "&" alone.
    EXPECT_EQ(WriteStencilQueue({"Name", "Histogram"}), "Name#Histogram#&");
    EXPECT_EQ(WriteStencilQueue({}), "&");
    const QStringList english = PrintItemsToQueue(ticked({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), ::english());
    // The round trip over all thirteen English blocks shows that none of them holds a '#' or
    // starts with '&'.
    EXPECT_EQ(ReadStencilQueue(WriteStencilQueue(english)), english);
}

TEST(StencilQueue, EntriesTheTextCannotHold)
{
    // An '&' is refused only at the start of an entry, so "A&B" and "A&" pass. A '#' is refused
    // anywhere. EntriesQueueCannotHold returns the refused entries in their input order.
    EXPECT_TRUE(QueueCanHold("A&B"));
    EXPECT_TRUE(QueueCanHold("Name"));
    EXPECT_FALSE(QueueCanHold("C#"));
    EXPECT_FALSE(QueueCanHold("&Name"));
    EXPECT_EQ(EntriesQueueCannotHold({"Name", "&Name", "x#y", "A&"}), QStringList({"&Name", "x#y"}));
}
