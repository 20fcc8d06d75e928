// The device steps of closing the main window: the measuring device released when the
// measuring tick runs, the colour light switched off when it is connected, on the default
// library's road or through the selected library, with the exact log lines in order and the
// process ended with exit code 0.

#include "tests/device/WindowFixture.h"

#include <QLabel>

using namespace q7test;

namespace {

struct ClosingCase {
    bool tickOn;
    bool defaultLibrary;
    bool colourLight;
    QStringList deviceLines; // between "Saving .../Skin.dat" and the palette
    QStringList probeCalls;  // what the selected library received
};

void PrintTo(const ClosingCase &c, std::ostream *os)
{
    *os << (c.tickOn ? "tick on" : "tick off") << (c.defaultLibrary ? ", device1" : ", lite-probe")
        << (c.colourLight ? ", colour light connected" : "");
}

class DeviceClosing : public WindowFixture, public ::testing::WithParamInterface<ClosingCase> {};

} // namespace

TEST_P(DeviceClosing, WritesTheStepsInOrderAndEndsWithExitCodeZero)
{
    const ClosingCase &c = GetParam();
    start({});
    SimProbe &selected = c.defaultLibrary ? probe() : lite();
    if (!c.defaultLibrary) {
        DeviceLink().DllDeviceName = libraryPath(QStringLiteral("lite-probe.so"));
        ASSERT_TRUE(LoadDeviceLibrary(DeviceLink().DllDeviceName));
    }
    ASSERT_EQ(IsDefaultLibrary(), c.defaultLibrary);
    if (c.tickOn)
        Form1->TestTimer->start();
    Form1->ComDeviceConnected = c.colourLight;
    ctl<QLabel>("spSkinStatusPanel3")->setText("Device ID: COLOUR1");
    selected.clearCalls();

    Form1->close();

    const QStringList lines = logLines();
    const qsizetype from = lines.lastIndexOf("Closing form:");
    ASSERT_GE(from, 0);
    const QStringList expected = QStringList{"Closing form:", "RefreshReminder()", "DataModule1->IBTransaction1->Commit()",
                                             "DataModule1->IBDatabase1->Connected=false",
                                             "Saving " + profile.dataDir() + "/Skin.dat"}
                                 + c.deviceLines
                                 + QStringList{"hwnd_file=_rtl_creat(STRTOCHAR(CFGPAL),0)",
                                               "_rtl_write(hwnd_file,&MAINCOLOR,256*3)", "_rtl_close(hwnd_file)",
                                               "Executing WinCloseQ7.exe", "WinCloseQ7.exe not found: skipped",
                                               "ExitProcess(0)"};
    EXPECT_EQ(lines.mid(from), expected);
    EXPECT_EQ(selected.callsBut(), c.probeCalls);
    EXPECT_FALSE(Form1->TestTimer->isActive());
    EXPECT_FALSE(Form1->ComDeviceConnected);
    // The status panel is reset only by the colour light's step.
    EXPECT_EQ(ctl<QLabel>("spSkinStatusPanel3")->text(), c.colourLight && !c.tickOn
                                                             ? QStringLiteral("Device ID: device is not connected.")
                                                             : QStringLiteral("Device ID: COLOUR1"));
    ASSERT_FALSE(shellRequests.isEmpty());
    EXPECT_EQ(shellRequests.last().kind, plat::ShellRequest::Exit);
    EXPECT_EQ(shellRequests.last().exitCode, 0);
}

// With the tick running, releasing the device clears the colour light's mark, so the light
// is not switched off afterwards.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceClosing,
    ::testing::Values(
        ClosingCase{true, true, false, {"DEV_DEBLOCK(false)", "DEV_CLOSE()"}, {"DEBLOCK 0", "CLOSE"}},
        ClosingCase{true, true, true, {"DEV_DEBLOCK(false)", "DEV_CLOSE()"}, {"DEBLOCK 0", "CLOSE"}},
        ClosingCase{true, false, false, {"DEBLOCK(false)", "CLOSE()"}, {"CLOSE"}},
        ClosingCase{true, false, true, {"DEBLOCK(false)", "CLOSE()"}, {"CLOSE"}},
        ClosingCase{false, true, true, {"DEV_SETCOLOR(0,0,0,0)", "DEV_CLOSE()"}, {"SETCOLOR 0 0 0 0", "CLOSE"}},
        ClosingCase{false, false, true, {"SETCOLOR(0,0,0)", "CLOSE()"}, {"SETCOLOR 0 0 0", "CLOSE"}},
        ClosingCase{false, true, false, {}, {}}, ClosingCase{false, false, false, {}, {}}));
