// The colour planner on real parts of the program's device roads: a task list played on the
// serial colour light (the emulator on a pseudo-terminal, as Q7_SIMULATE=1 starts it), and on
// the simulated probe's own light through SETCOLOR of device1.so; the preview on both.

#include "device/DeviceLibrary.h"
#include "device/SerialColorDevice.h"
#include "sim/colorlight/ColorLightEmulator.h"
#include "tests/device/WindowFixture.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimeEdit>

using q7sim::Frame;
using Frames = std::vector<Frame>;

namespace {

class PlannerLight : public q7test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        start({});
        Form1->EnsurePage(TForm1::Page::Treatment);
        Form1->TASKT->stop();
        Form1->Timer3->stop();
        Form1->Timer2->stop();
    }
    void TearDown() override
    {
        ColorDevice().CloseComPort();
        ColorDevice().setPortLister({});
        ColorDevice().setFrameDelay(SerialColorDevice::kFrameDelayMs);
        emulator.stop();
        WindowFixture::TearDown();
    }
    void addTask(uint32_t color, int seconds)
    {
        Form1->PaintSwatch(color);
        ctl<QTimeEdit>("DateTimePicker1")->setTime(QTime(0, seconds / 60, seconds % 60));
        Form1->BitBtn1Click();
    }
    // Plays a red task of 2 s and a green one of 1 s to the end.
    void playTwoTasks()
    {
        addTask(0x0000FF, 2);
        addTask(0x00FF00, 1);
        Form1->BitBtn7Click();
        for (int i = 0; i < 3; ++i)
            Form1->TASKTTimer();
    }

    q7sim::ColorLightEmulator emulator;
    q7test::DialogAnswers answers;
};

TEST_F(PlannerLight, PlaysOnTheSerialColourLight)
{
    ASSERT_TRUE(emulator.start()) << emulator.errorText();
    ColorDevice().setFrameDelay(5);
    ColorDevice().setReplyWait(2000);
    ColorDevice().setPortLister([this] { return QStringList{QString::fromStdString(emulator.slavePath())}; });
    // Another library than device1.so: colours go to the serial light.
    DeviceLink().DllDeviceName = libraryPath(QStringLiteral("lite-probe.so"));
    ASSERT_FALSE(IsDefaultLibrary());
    ASSERT_TRUE(FindColorDevice());
    emulator.clearFrames();

    ctl<QSlider>("trkColorFreq")->setValue(20); // reaches only the probe's light
    playTwoTasks();
    EXPECT_EQ(answers.messages(), QStringList{"Play task list compile."});
    ASSERT_TRUE(emulator.waitForFrames(3, 2000));
    EXPECT_EQ(emulator.frameBytes(), (Frames{{0x08, 0xFF, 0x00, 0x00}, {0x08, 0x00, 0xFF, 0x00}, {0x08, 0, 0, 0}}));
    EXPECT_EQ(emulator.color(), (std::array<uint8_t, 3>{0, 0, 0}));

    // The preview shows the mixed colour and switches the light off at its end.
    emulator.clearFrames();
    ctl<QSlider>("TrackBar1")->setValue(255);
    ctl<QSlider>("TrackBar2")->setValue(155);
    ctl<QSlider>("TrackBar3")->setValue(0);
    Form1->BitBtn9Click();
    for (int i = 0; i < 6; ++i)
        Form1->Timer3Timer();
    ASSERT_TRUE(emulator.waitForFrames(2, 2000));
    EXPECT_EQ(emulator.frameBytes(), (Frames{{0x08, 0, 100, 255}, {0x08, 0, 0, 0}}));
}

// The road of a practice without the hardware: the emulator program started beside the program
// (as Q7_SIMULATE=1 does), found through Q7_SERIAL_PORTS, shows every colour of the list.
TEST_F(PlannerLight, PlaysOnTheEmulatorProgramFoundThroughTheEnvironment)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString portFile = dir.filePath(QStringLiteral("port"));
    QProcess sim;
    sim.setProgram(q7test::programDir() + QStringLiteral("/q7-colorlight-sim"));
    sim.setArguments({QStringLiteral("--port-file"), portFile, QStringLiteral("--no-window")});
    sim.start();
    ASSERT_TRUE(sim.waitForStarted(10000)) << sim.errorString().toStdString();
    QString port;
    for (int i = 0; i < 200 && port.isEmpty(); ++i) {
        sim.waitForReadyRead(50);
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly))
            port = QString::fromLocal8Bit(f.readLine()).trimmed();
    }
    ASSERT_FALSE(port.isEmpty()) << "the emulator did not tell its port";
    const QByteArray before = qgetenv("Q7_SERIAL_PORTS");
    qputenv("Q7_SERIAL_PORTS", port.toLocal8Bit());
    ColorDevice().setFrameDelay(5);
    ColorDevice().setReplyWait(2000);
    DeviceLink().DllDeviceName = libraryPath(QStringLiteral("lite-probe.so"));
    const bool found = FindColorDevice();
    qputenv("Q7_SERIAL_PORTS", before);
    ASSERT_TRUE(found);

    playTwoTasks();
    EXPECT_EQ(answers.messages(), QStringList{"Play task list compile."});
    // The emulator prints each colour it shows.
    QStringList colours;
    for (int i = 0; i < 100 && colours.size() < 3; ++i) {
        sim.waitForReadyRead(50);
        while (sim.canReadLine()) {
            const QString line = QString::fromLocal8Bit(sim.readLine()).trimmed();
            if (line.startsWith(QLatin1String("colour ")))
                colours << line;
        }
    }
    EXPECT_EQ(colours, (QStringList{"colour 255 0 0", "colour 0 255 0", "colour 0 0 0"}));
    ColorDevice().CloseComPort();
    q7test::stopProcess(sim);
}

TEST_F(PlannerLight, WithoutTheSerialLightThePlayerSaysSo)
{
    DeviceLink().DllDeviceName = libraryPath(QStringLiteral("lite-probe.so"));
    addTask(0x0000FF, 2);
    Form1->BitBtn7Click();
    EXPECT_EQ(answers.messages(), QStringList{"Device is not connected. Check a connection to USB."});
    EXPECT_FALSE(Form1->TASKT->isActive());
}

TEST_F(PlannerLight, PlaysOnTheProbesOwnLight)
{
    ASSERT_TRUE(IsDefaultLibrary());
    ASSERT_TRUE(probe().ok());
    probe().clearCalls();
    ctl<QSlider>("trkColorFreq")->setValue(20);
    playTwoTasks();
    EXPECT_EQ(answers.messages(), QStringList{"Play task list compile."});
    // Colours at the chosen frequency; the light goes off with frequency 0.
    EXPECT_EQ(probe().callsBut(), (QStringList{"SETCOLOR 255 0 0 20", "SETCOLOR 0 255 0 20", "SETCOLOR 0 0 0 0"}));
}

TEST_F(PlannerLight, SwitchingOffNeverCallsAnEntryThatIsNotBound)
{
    // device1.so chosen but its SETCOLOR not bound (the library was missing at start-up).
    UnbindDefaultLibrary();
    ASSERT_TRUE(IsDefaultLibrary());
    Form1->BitBtn8Click(); // stop: the light off
    Form1->PreviewCountdown.value = 0;
    Form1->Timer3Timer(); // the end of a preview: the light off
    EXPECT_EQ(Form1->PreviewCountdown.value, 255);
}

} // namespace
