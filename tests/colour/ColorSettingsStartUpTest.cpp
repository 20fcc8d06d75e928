// The colour settings in the program: the window is made on first use, while what start-up
// relies on, the LED order and the binding of the probe's light, is made at start-up in the
// window's place.

#include "device/ColorSettingsForm.h"
#include "platform/IniFile.h"
#include "tests/device/WindowFixture.h"

#include <QComboBox>
#include <QDir>

namespace {

class ColourSettingsAtStartUp : public q7test::WindowFixture {
protected:
    void setOrder(const QString &order)
    {
        QDir().mkpath(profile.dataDir());
        plat::IniFile(profile.dataDir() + "/Options.ini").writeString(QStringLiteral("Color"), QStringLiteral("Order"), order);
    }
    int box(const char *name) const { return ColorSettingsForm->findChild<QComboBox *>(QLatin1String(name))->currentIndex(); }
};

TEST_F(ColourSettingsAtStartUp, TheWindowIsMadeOnFirstUseOnTheOrderReadAtStartUp)
{
    setOrder(QStringLiteral("231"));
    start({});
    EXPECT_FALSE(ColorSettingsForm.existing());

    // The planner's road: through the order read at start-up, to the probe's light.
    ASSERT_TRUE(IsDefaultLibrary());
    probe().clearCalls();
    EXPECT_TRUE(SendDeviceColor(10, 20, 30, 5));
    EXPECT_EQ(probe().callsBut(), QStringList{"SETCOLOR 20 30 10 5"});
    EXPECT_FALSE(ColorSettingsForm.existing());

    // Made on first use, owned by the main window, showing the order of start-up (the file is
    // read once, at start-up), lighting the same light.
    setOrder(QStringLiteral("312"));
    ASSERT_NE(ColorSettingsForm.get(), nullptr);
    EXPECT_EQ(ColorSettingsForm->parentWidget(), Form1);
    EXPECT_EQ(ColorSettingsForm->Order, QStringLiteral("231"));
    ColorSettingsForm->FormShow();
    EXPECT_EQ((std::array<int, 3>{box("RedBox"), box("GreenBox"), box("BlueBox")}), (std::array<int, 3>{1, 2, 0}));
    probe().clearCalls();
    ColorSettingsForm->TestRedClick();
    EXPECT_EQ(probe().callsBut(), QStringList{"SETCOLOR 255 0 0 0"});

    // A saved order reaches the planner's road at once.
    ColorSettingsForm->CanselClick();
    ColorSettingsForm->SaveClick();
    probe().clearCalls();
    EXPECT_TRUE(SendDeviceColor(10, 20, 30, 5));
    EXPECT_EQ(probe().callsBut(), QStringList{"SETCOLOR 10 20 30 5"});
}

TEST_F(ColourSettingsAtStartUp, ALibraryThatDoesNotLoadIsStillSaidTwiceAtStartUp)
{
    QDir().mkpath(profile.makerDir() + "/Data");
    q7test::writeFile(profile.makerDir() + "/Data/device1.so", "not a library");
    createForms();
    EXPECT_EQ(dialogs.messages(), (QStringList{"Not found file: device1.so", "Not found file: device1.so"}));
    EXPECT_FALSE(ColorSettingsForm.existing());
    EXPECT_FALSE(SendDeviceColor(10, 20, 30, 5));
}

} // namespace
