// The colour light device against the emulator on a pseudo-terminal.

#include "device/SerialColorDevice.h"
#include "platform/SerialPorts.h"
#include "sim/colorlight/ColorLightEmulator.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <termios.h>

using q7sim::ColorLightEmulator;
using q7sim::Frame;
using Frames = std::vector<Frame>;

namespace {

constexpr Frame kHandshake{0xFF, 0xFF, 0xFF, 0x01};
constexpr Frame kId1{0xFF, 0xFF, 0xFF, 0x08};
constexpr Frame kId2{0xFF, 0xFF, 0xFF, 0x09};
constexpr Frame kId3{0xFF, 0xFF, 0xFF, 0x0A};
// A short pause keeps the tests quick; RealTiming checks the real one.
constexpr int kTestDelayMs = 20;

QString path(const ColorLightEmulator &e)
{
    return QString::fromStdString(e.slavePath());
}

class ColourLight : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(light.start()) << light.errorText();
        light.setIdentifier("ABCDEFGHI");
        device.setFrameDelay(kTestDelayMs);
        device.setPortLister([this] { return QStringList{path(light)}; });
    }
    void connect()
    {
        ASSERT_TRUE(device.FindColorDevice());
        light.clearFrames();
    }

    ColorLightEmulator light;
    SerialColorDevice device;
};

} // namespace

TEST_F(ColourLight, HandshakeKeepsTheFirstPortThatAnswers)
{
    ColorLightEmulator wrong, silent;
    ASSERT_TRUE(wrong.start());
    ASSERT_TRUE(silent.start());
    wrong.setMode(ColorLightEmulator::Mode::Wrong); // answers 02 01 01 01
    silent.setMode(ColorLightEmulator::Mode::Silent);
    device.setPortLister([&] {
        return QStringList{QStringLiteral("/dev/q7-no-such-port"), path(wrong), path(silent), path(light)};
    });

    EXPECT_TRUE(device.FindColorDevice());
    EXPECT_TRUE(device.ComLinkOpen());
    EXPECT_EQ(device.portPath(), path(light));
    EXPECT_EQ(wrong.frameBytes(), Frames{kHandshake});
    EXPECT_EQ(silent.frameBytes(), Frames{kHandshake});
    EXPECT_EQ(light.frameBytes(), Frames{kHandshake});

    // The rejected ports were closed: another program can take them.
    SerialColorDevice other;
    other.setPortPath(path(wrong));
    EXPECT_TRUE(other.OpenComPort());

    // Found once, a second search answers at once and sends nothing.
    EXPECT_TRUE(device.FindColorDevice());
    EXPECT_EQ(light.frameBytes().size(), 1u);
}

TEST_F(ColourLight, NoAnsweringPortLeavesNothingOpen)
{
    light.setMode(ColorLightEmulator::Mode::Wrong);
    EXPECT_FALSE(device.FindColorDevice());
    EXPECT_FALSE(device.ComLinkOpen());
    EXPECT_FALSE(device.portHeld());

    device.setPortLister([] { return QStringList{}; });
    EXPECT_FALSE(device.FindColorDevice());
}

TEST_F(ColourLight, PortRunsAt921600Baud8N1)
{
    connect();
    termios t{};
    ASSERT_TRUE(light.lineSettings(t));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B921600));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B921600));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & PARENB, tcflag_t(0));
    EXPECT_EQ(t.c_cflag & CSTOPB, tcflag_t(0));
}

TEST_F(ColourLight, IdentifierComesInThreeParts)
{
    connect();
    uint8_t id[9] = {};
    EXPECT_TRUE(device.ReadColorDeviceId(id));
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(id), 9), QByteArray("ABCDEFGHI"));
    EXPECT_EQ(light.frameBytes(), (Frames{kId1, kId2, kId3}));
}

TEST_F(ColourLight, WrongPartNumberAsksForThePartAgain)
{
    connect();
    light.setWrongIdentifierReplies(1); // the first request gets 04 ...
    uint8_t id[9] = {};
    EXPECT_TRUE(device.ReadColorDeviceId(id));
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(id), 9), QByteArray("ABCDEFGHI"));
    EXPECT_EQ(light.frameBytes(), (Frames{kId1, kId1, kId2, kId3}));
}

TEST_F(ColourLight, SilentOrConfusedDeviceGivesUp)
{
    for (auto mode : {ColorLightEmulator::Mode::Silent, ColorLightEmulator::Mode::Wrong}) {
        SCOPED_TRACE(int(mode));
        connect();
        light.setMode(mode);
        uint8_t id[9] = {};
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(device.ReadColorDeviceId(id));
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_EQ(light.frameBytes(), Frames(SerialColorDevice::kIdRequestTries, kId1));
        light.setMode(ColorLightEmulator::Mode::Normal);
    }
}

TEST_F(ColourLight, ColourFrame)
{
    connect();
    EXPECT_TRUE(device.SetColorDeviceColor(255, 0, 0));
    ASSERT_TRUE(light.waitForFrames(1, 1000));
    EXPECT_EQ(light.frameBytes(), (Frames{{0x08, 0xFF, 0x00, 0x00}}));
    EXPECT_EQ(light.color(), (std::array<uint8_t, 3>{255, 0, 0}));
}

TEST_F(ColourLight, ClosedLinkSendsNothing)
{
    EXPECT_FALSE(device.SetColorDeviceColor(1, 2, 3));
    uint8_t id[9] = {};
    EXPECT_FALSE(device.ReadColorDeviceId(id));

    connect();
    device.CloseComPort();
    EXPECT_FALSE(device.ComLinkOpen());
    EXPECT_FALSE(device.portHeld());
    EXPECT_FALSE(device.SetColorDeviceColor(1, 2, 3));
    EXPECT_FALSE(light.waitForFrames(1, 50));
}

TEST_F(ColourLight, VanishedDeviceFailsTheWrite)
{
    connect();
    light.vanish();
    EXPECT_FALSE(device.SetColorDeviceColor(255, 0, 0));
    EXPECT_FALSE(device.ComLinkOpen());
    uint8_t id[9] = {};
    EXPECT_FALSE(device.ReadColorDeviceId(id));
    // The search tries the port anew; it is gone.
    EXPECT_FALSE(device.FindColorDevice());
    EXPECT_FALSE(device.portHeld());
}

TEST_F(ColourLight, RealTiming)
{
    device.setFrameDelay(SerialColorDevice::kFrameDelayMs);
    connect();
    QElapsedTimer timer;
    timer.start();
    // The first frame after the handshake waits for the rest of its pause, no call
    // waits longer than one pause.
    for (uint8_t c : {10, 20, 30}) {
        QElapsedTimer call;
        call.start();
        EXPECT_TRUE(device.SetColorDeviceColor(c, c, c));
        EXPECT_LE(call.elapsed(), SerialColorDevice::kFrameDelayMs + 30);
    }
    ASSERT_TRUE(light.waitForFrames(3, 1000));
    const auto frames = light.frames();
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_GE(frames[i].at - frames[i - 1].at, std::chrono::milliseconds(SerialColorDevice::kFrameDelayMs - 5));

    // A silent device costs one pause per request.
    light.setMode(ColorLightEmulator::Mode::Silent);
    light.clearFrames();
    timer.restart();
    uint8_t id[9] = {};
    EXPECT_FALSE(device.ReadColorDeviceId(id));
    EXPECT_LE(timer.elapsed(), (SerialColorDevice::kIdRequestTries + 1) * SerialColorDevice::kFrameDelayMs + 60);
    EXPECT_GE(timer.elapsed(), SerialColorDevice::kIdRequestTries * SerialColorDevice::kFrameDelayMs - 10);
}

TEST(SerialPorts, UsbPortsAndTheEnvironment)
{
    EXPECT_TRUE(plat::isUsbSerialPortName(QStringLiteral("ttyUSB0")));
    EXPECT_TRUE(plat::isUsbSerialPortName(QStringLiteral("/dev/ttyACM12")));
    EXPECT_FALSE(plat::isUsbSerialPortName(QStringLiteral("ttyS0")));
    EXPECT_FALSE(plat::isUsbSerialPortName(QStringLiteral("ttyUSB")));
    EXPECT_FALSE(plat::isUsbSerialPortName(QStringLiteral("/dev/pts/3")));

    const QByteArray old = qgetenv("Q7_SERIAL_PORTS");
    qputenv("Q7_SERIAL_PORTS", "/dev/pts/7:/dev/pts/9,, /dev/pts/7;/tmp/port");
    EXPECT_EQ(plat::serialPortsFromEnvironment(),
              (QStringList{"/dev/pts/7", "/dev/pts/9", "/dev/pts/7", "/tmp/port"}));
    const QStringList all = plat::serialPortCandidates();
    EXPECT_EQ(all.mid(all.size() - 3), (QStringList{"/dev/pts/7", "/dev/pts/9", "/tmp/port"}));
    for (const QString &p : all.mid(0, all.size() - 3))
        EXPECT_TRUE(plat::isUsbSerialPortName(p)) << p.toStdString();
    qputenv("Q7_SERIAL_PORTS", old);
}
