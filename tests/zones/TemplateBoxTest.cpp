/*
 * Checks that template names are taken from DIAGNOSTICS once each, in order of first appearance,
 * and that filling a combo box drops its old items, puts "saved projects" first and selects it.
 */
#include "tests/support/DbSupport.h"
#include "tests/support/TestSupport.h"
#include "zones/TemplateBox.h"

#include <QComboBox>
#include <gtest/gtest.h>

TEST(TemplateBoxes, ListEachSavedTemplateOnceInTableOrder)
{
    EXPECT_EQ(TemplateNames({"A", "A", "B", "A", "C", "B"}), (QStringList{"A", "B", "C"}));

    q7test::TempDatabase db;
    const QStringList names{"Hands", "Hands", "Feet", "Hands"};
    for (int i = 0; i < names.size(); ++i)
        db.exec("INSERT INTO DIAGNOSTICS (ID, NAME) VALUES (?, ?)", {i + 1, names[i]});
    auto table = db.table("DIAGNOSTICS");
    table->Open();
    QComboBox box;
    // This old item must be gone after the fill.
    box.addItem("left over");
    FillTemplateBox(&box, table.get());
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(0), "saved projects");
    EXPECT_EQ(box.itemText(1), "Hands");
    EXPECT_EQ(box.itemText(2), "Feet");
    EXPECT_EQ(box.currentIndex(), 0);
}
