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
// A short pause keeps the tests quick, a long wait for replies keeps them sure on a busy
// machine; RealTiming checks the real timing.
constexpr int kTestPauseMs = 5;
constexpr int kTestReplyWaitMs = 2000;
constexpr int kPause = SerialColorDevice::kFrameDelayMs;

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
        device.setFrameDelay(kTestPauseMs);
        device.setReplyWait(kTestReplyWaitMs);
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
    device.setReplyWait(300); // what the silent port costs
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
    device.setReplyWait(50);
    for (auto mode : {ColorLightEmulator::Mode::Silent, ColorLightEmulator::Mode::Wrong}) {
        SCOPED_TRACE(int(mode));
        connect();
        light.setMode(mode);
        uint8_t id[9] = {};
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(device.ReadColorDeviceId(id));
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_EQ(light.frameBytes(), Frames(SerialColorDevice::kIdRequestRetries + 1, kId1));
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
    EXPECT_TRUE(device.portHeld());
    // The next search gives the failed port up (its path may belong to another pseudo-
    // terminal by now, so none is listed).
    device.setPortLister([] { return QStringList{}; });
    EXPECT_FALSE(device.FindColorDevice());
    EXPECT_FALSE(device.portHeld());
}

TEST_F(ColourLight, RealTiming)
{
    // The lower bounds are the design's; the upper ones only tell a pause from a wait for a
    // reply (two seconds here), so that a busy machine, which makes every wait longer, never
    // fails them.
    device.setFrameDelay(kPause);
    connect();
    QElapsedTimer timer;
    timer.start();
    qint64 last = 0;
    for (uint8_t c : {10, 20, 30}) {
        EXPECT_TRUE(device.SetColorDeviceColor(c, c, c));
        const qint64 now = timer.elapsed();
        // The frames leave at least a pause apart (the first one a pause after the
        // handshake); no call holds the caller much longer than one pause.
        if (c != 10) {
            EXPECT_GE(now - last, kPause - 25);
        }
        EXPECT_LE(now - last, kPause + 1000);
        last = now;
    }
    EXPECT_TRUE(light.waitForFrames(3, 1000));

    // A silent device costs one pause per request.
    light.setMode(ColorLightEmulator::Mode::Silent);
    timer.restart();
    uint8_t id[9] = {};
    EXPECT_FALSE(device.ReadColorDeviceId(id));
    EXPECT_GE(timer.elapsed(), (SerialColorDevice::kIdRequestRetries + 1) * kPause - 5);
    EXPECT_LE(timer.elapsed(), (SerialColorDevice::kIdRequestRetries + 2) * kPause + 1000);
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
