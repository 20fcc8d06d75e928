// The colour settings dialog and SendDeviceColor on both roads: the probe's light through
// SETCOLOR of device1.so, and the serial colour light (the emulator on a pseudo-terminal).

#include "core/SharedTypes.h"
#include "core/UserFolders.h"
#include "device/ColorSettingsForm.h"
#include "device/SerialColorDevice.h"
#include "platform/DynLib.h"
#include "platform/IniFile.h"
#include "sim/colorlight/ColorLightEmulator.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

using q7sim::ColorLightEmulator;
using q7sim::Frame;
using Frames = std::vector<Frame>;
using Calls = std::vector<std::array<uint8_t, 4>>;

namespace {

// This is the status text expected whenever the serial light is not held.
const QString kNotConnected = QStringLiteral("Device ID: Device is not connected");
// Colour frames start with 0x08 followed by the three channels, so kOff is a colour frame with
// every channel at zero.
constexpr Frame kHandshake{0xFF, 0xFF, 0xFF, 0x01};
constexpr Frame kOff{0x08, 0x00, 0x00, 0x00};

class ColourSettings : public ::testing::Test {
protected:
    // The emulator's identifier "VirtualDe" maps to "Virtual Device v1.0". The port lister is
    // replaced so that the device search only ever sees the emulator's pseudo-terminal.
    void SetUp() override
    {
        SetAppFolders(plat::userFolders());
        QDir().mkpath(AppFolders().dataDir);
        QDir().mkpath(AppFolders().makerDir + "/Data");
        ASSERT_TRUE(light.start()) << light.errorText();
        light.setIdentifier("VirtualDe");
        // Quick frames, patient replies (the real timing is tested with the device).
        ColorDevice().setFrameDelay(5);
        ColorDevice().setReplyWait(2000);
        ColorDevice().setPortLister([this] { return QStringList{QString::fromStdString(light.slavePath())}; });
    }
    // ColorDevice() is shared by every test, so its port, lister and frame delay must be put back
    // after each one, or later tests would inherit them.
    void TearDown() override
    {
        ColorDevice().CloseComPort();
        ColorDevice().setPortLister({});
        ColorDevice().setFrameDelay(SerialColorDevice::kFrameDelayMs);
        SetAppFolders({});
    }

    QString optionsPath() const { return AppFolders().dataDir + "/Options.ini"; }
    void setOrder(const QString &order)
    {
        // The dialog reads the order from key Order of section Color in Options.ini.
        plat::IniFile(optionsPath()).writeString(QStringLiteral("Color"), QStringLiteral("Order"), order);
    }

    // makeForm replaces any earlier dialog and points every hook at a fixture field. Tests set
    // those fields to steer the dialog and read them back to see what it did. SetColor records the
    // four bytes and returns setColorResult.
    TColorSettingsForm &makeForm()
    {
        form = std::make_unique<TColorSettingsForm>();
        ColorSettingsHooks &h = form->Hooks;
        h.ComDeviceConnected = &comConnected;
        h.ComDeviceId = &comId;
        h.DllDeviceConnected = &dllConnected;
        h.PageCode = &page;
        h.IsDefaultLibrary = [this] { return defaultLibrary; };
        h.ReleaseDllDevice = [this] { ++dllReleased; };
        h.SetStatusText = [this](const QString &t) { status = t; };
        h.EnableUsbFind = [this] { ++usbFindEnabled; };
        h.SetColor = [this](uint8_t a, uint8_t b, uint8_t c, uint8_t f) {
            setColorCalls.push_back({a, b, c, f});
            return setColorResult;
        };
        return *form;
    }
    // findChild looks a control up by object name and returns null when no child has that name.
    template <class W> W *control(const char *name) const { return form->findChild<W *>(QLatin1String(name)); }
    // Returns the current index of each box in red, green, blue order, which the tests compare
    // against expected permutations.
    std::array<int, 3> boxes() const
    {
        return {control<QComboBox>("RedBox")->currentIndex(), control<QComboBox>("GreenBox")->currentIndex(),
                control<QComboBox>("BlueBox")->currentIndex()};
    }
    // The frames the light received once the ones asked for have come.
    Frames received(std::size_t n)
    {
        // Waits up to 1000 ms for the frames, then returns every frame recorded so far, even if
        // fewer arrived. Whole-list comparisons therefore catch extra or missing frames.
        light.waitForFrames(n, 1000);
        return light.frameBytes();
    }
    // The device search sends a handshake, so the frames are cleared afterwards. That way only the
    // frames the test itself causes are counted.
    void connectSerial()
    {
        ASSERT_TRUE(FindColorDevice());
        comConnected = true;
        light.clearFrames();
    }

    q7test::TempProfile profile;
    q7test::DialogAnswers answers;
    ColorLightEmulator light;
    std::unique_ptr<TColorSettingsForm> form;

    // This is the state the hooks expose. By default the page is the measuring page and the
    // library is not the default, which selects the serial road.
    bool comConnected = false;
    QString comId;
    bool dllConnected = false;
    int page = pcMeasuring;
    bool defaultLibrary = false;
    int dllReleased = 0;
    QString status;
    int usbFindEnabled = 0;
    Calls setColorCalls;
    uint8_t setColorResult = 1;
};

} // namespace

// With order "231", the default road passes SetColor (20, 30, 10) plus the untouched fourth byte.
// Success follows SetColor's nonzero result.
TEST_F(ColourSettings, SendDeviceColorAppliesTheOrderOnBothRoads)
{
    setOrder(QStringLiteral("231"));
    makeForm();

    defaultLibrary = true;
    EXPECT_TRUE(form->SendDeviceColor(10, 20, 30, 5));
    EXPECT_EQ(setColorCalls, (Calls{{20, 30, 10, 5}}));
    setColorResult = 0;
    EXPECT_FALSE(form->SendDeviceColor(10, 20, 30, 5));

    defaultLibrary = false;
    // With the library not the default, the serial road is used, and it fails while no port is
    // open.
    EXPECT_FALSE(form->SendDeviceColor(10, 20, 30, 5)); // the serial link is closed
    connectSerial();
    EXPECT_TRUE(form->SendDeviceColor(10, 20, 30, 5));
    // The serial frame carries the reordered channels after 0x08. The fourth argument is not sent.
    EXPECT_EQ(received(1), (Frames{{0x08, 20, 30, 10}}));

    // A hand-edited order that is no permutation is the identity.
    form->Order = QStringLiteral("113");
    EXPECT_TRUE(form->SendDeviceColor(10, 20, 30, 5));
    form->Order.clear();
    EXPECT_TRUE(form->SendDeviceColor(10, 20, 30, 5));
    // Frames are cleared only by connectSerial, so the first frame sent earlier is still in the
    // list. "113" and the empty order both send the identity.
    EXPECT_EQ(received(3), (Frames{{0x08, 20, 30, 10}, {0x08, 10, 20, 30}, {0x08, 10, 20, 30}}));

    // A failed write is a failure.
    light.vanish();
    // vanish makes the next write fail, and that write failure must turn into a false result.
    EXPECT_FALSE(form->SendDeviceColor(10, 20, 30, 5));

    // Through the global dialog.
    ColorSettingsForm = nullptr;
    // The free function delegates to the dialog held in ColorSettingsForm, and returns false when
    // there is none.
    EXPECT_FALSE(SendDeviceColor(1, 2, 3, 0));
    ColorSettingsForm = form.get();
    defaultLibrary = true;
    setColorResult = 1;
    EXPECT_TRUE(SendDeviceColor(1, 2, 3, 0));
    ColorSettingsForm = nullptr;
}

// With the SetColor hook null, the dialog binds SETCOLOR from device1.so in the maker's Data
// folder itself. Order "312" turns (10, 20, 30) into 0x1e, 0x0a, 0x14, followed by the fourth byte
// 7. The red test button then sends 0xff, 0, 0, 0 without applying the order.
TEST_F(ColourSettings, OwnBindingOfDevice1)
{
    const QString device1 = AppFolders().makerDir + "/Data/device1.so";
    ASSERT_TRUE(QFile::copy(QStringLiteral(FAKE_DEVICE1), device1));
    setOrder(QStringLiteral("312"));
    makeForm();
    form->Hooks.SetColor = nullptr; // the dialog's own binding
    defaultLibrary = true;
    EXPECT_TRUE(form->SendDeviceColor(10, 20, 30, 7));
    form->TestRedClick();

    plat::DynLib fake;
    ASSERT_TRUE(fake.load(device1));
    auto take = fake.entry<int (*)(uint8_t *, int)>("FAKE_TAKE_CALLS");
    ASSERT_TRUE(take);
    uint8_t calls[4 * 4] = {};
    // The fake library hands back up to four recorded calls of four bytes each and returns how
    // many there were, here two.
    ASSERT_EQ(take(calls, 4), 2);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(calls), 8), QByteArray("\x1e\x0a\x14\x07\xff\x00\x00\x00", 8));
    EXPECT_TRUE(answers.messages().isEmpty());
}

TEST_F(ColourSettings, Device1ThatDoesNotLoad)
{
    // A file that is not a library is reported by a message as soon as the dialog is built, and
    // later sends fail.
    q7test::writeFile(AppFolders().makerDir + "/Data/device1.so", "not a library");
    makeForm();
    defaultLibrary = true;
    form->Hooks.SetColor = nullptr;
    EXPECT_EQ(answers.messages(), QStringList{QStringLiteral("Not found file: device1.so")});
    EXPECT_FALSE(form->SendDeviceColor(10, 20, 30, 7));
}

TEST_F(ColourSettings, BoxesStayAPermutationSaveAndCansel)
{
    makeForm();
    auto *red = control<QComboBox>("RedBox");
    auto *green = control<QComboBox>("GreenBox");
    ASSERT_EQ(boxes(), (std::array<int, 3>{0, 1, 2}));

    // Blue chosen in RedBox: BlueBox takes RedBox's former Red.
    form->RedBoxDropDown(red);
    red->setCurrentIndex(2);
    form->RedBoxCloseUp(red);
    EXPECT_EQ(boxes(), (std::array<int, 3>{2, 1, 0}));

    // A choice by the keys (no list dropped down) swaps the same way.
    green->setCurrentIndex(2);
    // Green takes 2, which red held, so red gets green's former 1, giving {1, 2, 0}. Saving writes
    // each index plus one, which is "231".
    emit green->activated(2);
    EXPECT_EQ(boxes(), (std::array<int, 3>{1, 2, 0}));

    form->SaveClick();
    EXPECT_EQ(form->Order, QStringLiteral("231"));
    EXPECT_EQ(plat::IniFile(optionsPath()).readString("Color", "Order"), QStringLiteral("231"));
    EXPECT_EQ(answers.messages(), QStringList{QStringLiteral("Settings changed")});

    // Cancel puts the boxes back to identity but keeps both Order and the saved file as they were.
    form->CanselClick();
    EXPECT_EQ(boxes(), (std::array<int, 3>{0, 1, 2}));
    EXPECT_EQ(form->Order, QStringLiteral("231"));
    EXPECT_EQ(plat::IniFile(optionsPath()).readString("Color", "Order"), QStringLiteral("231"));

    // A new dialog reads the saved order and shows it.
    makeForm();
    form->FormShow();
    EXPECT_EQ(boxes(), (std::array<int, 3>{1, 2, 0}));
}

TEST_F(ColourSettings, ShowSetsTheBoxesFromTheOrder)
{
    struct Case {
        const char *order;
        std::array<int, 3> boxes;
    };
    // "312" shows as {2, 0, 1} and the invalid "14x" shows as identity. The empty order shows as
    // {2, 1, 0}, even though ApplyColorOrder treats an empty order as identity.
    const Case cases[] = {{"312", {2, 0, 1}}, {"14x", {0, 1, 2}}, {"", {2, 1, 0}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order);
        setOrder(QString::fromLatin1(c.order));
        makeForm();
        control<QComboBox>("RedBox")->setCurrentIndex(2); // left over from an unsaved choice
        control<QComboBox>("BlueBox")->setCurrentIndex(0);
        // On the treatment page the serial light is left alone, so only the boxes change when the
        // dialog is shown.
        page = pcTreatment;
        form->FormShow();
        EXPECT_EQ(boxes(), c.boxes);
    }
}

// On the measuring page, off the default library, showing the dialog releases the library device
// and clears dllConnected. It then connects the serial light, sets comId and the status, and sends
// the handshake followed by three more 0xFF-prefixed frames.
TEST_F(ColourSettings, ShowConnectsAndReleasesTheSerialLight)
{
    makeForm();
    dllConnected = true;
    form->FormShow();
    EXPECT_EQ(dllReleased, 1);
    EXPECT_FALSE(dllConnected);
    EXPECT_TRUE(comConnected);
    EXPECT_EQ(comId, QStringLiteral("Virtual Device v1.0"));
    EXPECT_EQ(status, QStringLiteral("Device ID: Virtual Device v1.0"));
    EXPECT_EQ(received(4), (Frames{kHandshake, {0xFF, 0xFF, 0xFF, 0x08}, {0xFF, 0xFF, 0xFF, 0x09},
                                   {0xFF, 0xFF, 0xFF, 0x0A}}));

    // Shown again while connected: the light goes off and the port is released.
    light.clearFrames();
    // Showing the dialog while connected works as a toggle: the light goes off, the port is let
    // go, and the status reads not connected.
    form->FormShow();
    EXPECT_EQ(received(1), Frames{kOff});
    EXPECT_FALSE(comConnected);
    EXPECT_FALSE(ColorDevice().portHeld());
    EXPECT_EQ(status, kNotConnected);
}

TEST_F(ColourSettings, ShowLeavesTheSerialLightAloneOnTheTreatmentPageOrTheDefaultRoad)
{
    makeForm();
    page = pcTreatment;
    form->FormShow();
    page = pcMeasuring;
    defaultLibrary = true;
    form->FormShow();
    // The emulator must receive nothing from either showing, which the 50 ms wait confirms.
    EXPECT_FALSE(light.waitForFrames(1, 50));
    EXPECT_FALSE(comConnected);
    EXPECT_FALSE(ColorDevice().ComLinkOpen());
}

TEST_F(ColourSettings, ShowWithoutAUsableDevice)
{
    makeForm();
    // A device that answers the handshake but never tells its identifier is not taken.
    light.setWrongIdentifierReplies(1000);
    form->FormShow();
    EXPECT_FALSE(comConnected);
    EXPECT_FALSE(ColorDevice().portHeld());
    EXPECT_EQ(status, kNotConnected);

    // No device at all: the dialog opens, the test buttons send nothing.
    ColorDevice().setPortLister([] { return QStringList{}; });
    light.clearFrames();
    form->FormShow();
    EXPECT_FALSE(comConnected);
    form->TestRedClick();
    EXPECT_EQ(control<QPushButton>("TestRed")->text(), QStringLiteral("Stop"));
    form->TestRedClick();
    EXPECT_FALSE(light.waitForFrames(1, 50));
}

// The test buttons put 0xFF on their own channel's fixed position and ignore the "231" order. Tag
// is 1 while lit and 0 while off. Clicking the same button again sends kOff.
TEST_F(ColourSettings, TestButtonsLightOneChannelWithoutTheOrder)
{
    setOrder(QStringLiteral("231"));
    makeForm();
    connectSerial();
    auto *testRed = control<QPushButton>("TestRed");

    form->TestRedClick();
    EXPECT_EQ(testRed->text(), QStringLiteral("Stop"));
    EXPECT_EQ(testRed->property("Tag").toInt(), 1);
    form->TestRedClick();
    EXPECT_EQ(testRed->text(), QStringLiteral("Test"));
    EXPECT_EQ(testRed->property("Tag").toInt(), 0);
    form->GreenTestClick();
    form->BlueTestClick();
    EXPECT_EQ(received(4), (Frames{{0x08, 0xFF, 0, 0}, kOff, {0x08, 0, 0xFF, 0}, {0x08, 0, 0, 0xFF}}));

    defaultLibrary = true;
    // Green is still lit from the serial click, so the first click on the default road switches it
    // off with SetColor zeros. The second click lights it with (0, 255, 0, 0).
    form->GreenTestClick(); // lit: switches off
    form->GreenTestClick();
    EXPECT_EQ(setColorCalls, (Calls{{0, 0, 0, 0}, {0, 255, 0, 0}}));
}

TEST_F(ColourSettings, CloseSwitchesOffAndReleases)
{
    makeForm();
    connectSerial();
    form->TestRedClick();
    // Closing the dialog switches the light off, releases the port, enables the USB search once
    // and resets the button to "Test" with Tag 0.
    form->FormClose();
    EXPECT_EQ(received(2), (Frames{{0x08, 0xFF, 0, 0}, kOff}));
    EXPECT_FALSE(ColorDevice().portHeld());
    EXPECT_EQ(status, kNotConnected);
    EXPECT_EQ(usbFindEnabled, 1);
    EXPECT_FALSE(comConnected);
    EXPECT_EQ(control<QPushButton>("TestRed")->text(), QStringLiteral("Test"));
    EXPECT_EQ(control<QPushButton>("TestRed")->property("Tag").toInt(), 0);

    // On the treatment page the light goes off but stays connected.
    light.clearFrames();
    connectSerial();
    page = pcTreatment;
    // On the treatment page, closing sends kOff but keeps the link and leaves the USB search
    // untouched, so the count stays 1.
    form->FormClose();
    EXPECT_EQ(received(1), Frames{kOff});
    EXPECT_TRUE(ColorDevice().ComLinkOpen());
    EXPECT_TRUE(comConnected);
    EXPECT_EQ(usbFindEnabled, 1);

    // The default road: SETCOLOR off, the serial port is not touched.
    page = pcMeasuring;
    defaultLibrary = true;
    // On the default road, closing sends SetColor zeros and clears comConnected, while the serial
    // link opened earlier stays open.
    form->FormClose();
    EXPECT_EQ(setColorCalls, (Calls{{0, 0, 0, 0}}));
    EXPECT_TRUE(ColorDevice().ComLinkOpen());
    EXPECT_FALSE(comConnected);
    EXPECT_EQ(usbFindEnabled, 1);
}

TEST_F(ColourSettings, ShowingAndClosingTheWindowRunTheHandlers)
{
    makeForm();
    // show() and reject() must run the same handlers as FormShow and FormClose. The five frames
    // are the four sent on connecting plus the final kOff.
    form->show();
    EXPECT_TRUE(comConnected);
    form->reject();
    EXPECT_FALSE(comConnected);
    EXPECT_FALSE(ColorDevice().portHeld());
    EXPECT_EQ(received(5).back(), kOff);
}

TEST_F(ColourSettings, LanguageTexts)
{
    makeForm();
    const QMap<QString, QString> german{{"Red", "Rot"}, {"BlueTest", "Probe"}, {"Stop", "Halt"},
                                       {"SettingsChanged", "Gespeichert"}, {"SettingsCansel", "Abbrechen"}};
    // ApplyLanguage asks the lookup for each key with its English default, and keys missing from
    // the map keep that default. The label and the box items share the key "Red", and the save
    // message uses "SettingsChanged".
    form->ApplyLanguage([&](const QString &key, const QString &def) { return german.value(key, def); });
    EXPECT_EQ(control<QLabel>("Red")->text(), QStringLiteral("Rot"));
    EXPECT_EQ(control<QComboBox>("BlueBox")->itemText(0), QStringLiteral("Rot"));
    EXPECT_EQ(control<QComboBox>("BlueBox")->itemText(1), QStringLiteral("Green"));
    EXPECT_EQ(control<QPushButton>("Cansel")->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(control<QPushButton>("Save")->text(), QStringLiteral("Save"));
    defaultLibrary = true;
    form->BlueTestClick();
    EXPECT_EQ(control<QPushButton>("BlueTest")->text(), QStringLiteral("Halt"));
    form->BlueTestClick();
    EXPECT_EQ(control<QPushButton>("BlueTest")->text(), QStringLiteral("Probe"));
    form->SaveClick();
    EXPECT_EQ(answers.messages(), QStringList{QStringLiteral("Gespeichert")});
}
