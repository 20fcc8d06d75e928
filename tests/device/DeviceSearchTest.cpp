// The device search tick, the identifier shown to the user and the device notice.

#include "tests/device/DeviceTestSupport.h"

#include "core/SessionLog.h"
#include "core/SharedTypes.h"
#include "device/DeviceSearch.h"
#include "device/Form5.h"

using namespace q7test;

namespace {

// Each test starts with device1.so bound and current, the search tick running and the clients page
// shown; lite-probe.so is installed for tests that switch to it.
class DeviceSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        p.install(QStringLiteral("device1.so"));
        p.install(QStringLiteral("lite-probe.so"));
        probe = std::make_unique<SimProbe>(p.libraryFolder() + QStringLiteral("/device1.so"));
        ASSERT_TRUE(probe->ok());
        ASSERT_TRUE(BindDefaultLibrary(p.makerDir()));
        DeviceLink().DllDeviceName = DefaultLibraryPath(p.makerDir());
        rig.usbFind.start();
        rig.host.pageCode = pcClients;
    }
    // Ticks until the device is found (at most `limit` ticks); answers the ticks taken.
    int searchUntilFound(int limit)
    {
        // Calls the tick directly. The search counts as finished when it stops its own timer, and
        // -1 means it was still running after limit ticks.
        for (int i = 1; i <= limit; ++i) {
            rig.session->USB_FINDTimer();
            if (!rig.usbFind.isActive())
                return i;
        }
        return -1;
    }

    DeviceProfile p;
    SessionRig rig;
    std::unique_ptr<SimProbe> probe;
};

} // namespace

TEST_F(DeviceSearch, FindsTheDeviceWhenOpenAnswers)
{
    probe->setOpenDelay(3);
    probe->setId("ABC123");
    // OPEN fails for the first three ticks and answers on the fourth. That same tick then reads
    // the identifier with GETHID and sends DEBLOCK 1.
    EXPECT_EQ(searchUntilFound(10), 4);
    EXPECT_EQ(probe->calls(), (QStringList{QStringLiteral("OPEN"), QStringLiteral("OPEN"), QStringLiteral("OPEN"),
                                           QStringLiteral("OPEN"), QStringLiteral("GETHID"), QStringLiteral("DEBLOCK 1")}));
    EXPECT_TRUE(DeviceLink().DllDeviceConnected);
    EXPECT_EQ(StrDeviceID, QStringLiteral("ABC123"));
    EXPECT_EQ(rig.host.status, QStringLiteral("Device ID: ABC123"));
    // Finding the device clears the chart before the notice is shown, turns the gradient white and
    // starts the measuring tick rather than the zone tick.
    EXPECT_EQ(rig.host.events, (QStringList{QStringLiteral("chart clear"), QStringLiteral("notice Device ID: ABC123")}));
    EXPECT_EQ(rig.host.gradientStart, kChartWhite);
    EXPECT_EQ(rig.host.gradientEnd, kChartWhite);
    EXPECT_TRUE(rig.testTimer.isActive());
    EXPECT_FALSE(rig.testTimer2.isActive());
}

TEST_F(DeviceSearch, StartsTheZoneTestingTickOnTheZoneTestingPage)
{
    rig.testTimer.start();
    rig.testTimer2.stop();
    // On the zone testing page the tick started is TestTimer2, and TestTimer is stopped.
    rig.host.pageCode = pcZoneTesting;
    EXPECT_EQ(searchUntilFound(1), 1);
    EXPECT_TRUE(rig.testTimer2.isActive());
    EXPECT_FALSE(rig.testTimer.isActive());
}

TEST_F(DeviceSearch, IdentifierReplacements)
{
    struct Case {
        QByteArray bytes;
        QString probe;      // StrDeviceID
        QString colorLight; // the colour light's identifier
    };
    // A replacement needs all the bytes to match. Nine 0xFF bytes become Default ID for both
    // sources, while eight stay as eight U+00FF characters. Longer names that start like a
    // replaced one pass unchanged.
    const Case cases[] = {
        {QByteArray(9, '\xFF'), QStringLiteral("Default ID"), QStringLiteral("Default ID")},
        {"Vendrika*", QStringLiteral("VD"), QStringLiteral("Vendrika*")},
        {"Vendrika*1", QStringLiteral("Vendrika*1"), QStringLiteral("Vendrika*1")},
        {"VirtualDe", QStringLiteral("VirtualDe"), QStringLiteral("Virtual Device v1.0")},
        {"ProbeDevi", QStringLiteral("ProbeDevi"), QStringLiteral("VendrikaProbe v1.0")},
        {"ProbeDevice", QStringLiteral("ProbeDevice"), QStringLiteral("ProbeDevice")},
        {QByteArray(8, '\xFF'), QString(8, QChar(0xFF)), QString(8, QChar(0xFF))},
        {"ABCDEFGHIJKL", QStringLiteral("ABCDEFGHIJKL"), QStringLiteral("ABCDEFGHIJKL")}, // no terminator
    };
    for (const Case &c : cases) {
        const auto *bytes = reinterpret_cast<const uint8_t *>(c.bytes.constData());
        // The sources differ: one nine-byte name is shortened only for ProbeHid, and two others
        // are expanded only for ColorLight.
        EXPECT_EQ(DeviceIdentifierText(bytes, int(c.bytes.size()), DeviceIdSource::ProbeHid), c.probe) << c.bytes.toStdString();
        EXPECT_EQ(DeviceIdentifierText(bytes, int(c.bytes.size()), DeviceIdSource::ColorLight), c.colorLight)
            << c.bytes.toStdString();
    }

    // Through the search: twelve bytes without a terminator are read no further.
    probe->setId("ABCDEFGHIJKL");
    searchUntilFound(1);
    EXPECT_EQ(rig.host.status, QStringLiteral("Device ID: ABCDEFGHIJKL"));
    rig.usbFind.start();
    probe->setId(QByteArray(9, '\xFF'));
    // The search is restarted by hand because finding the device stopped it.
    searchUntilFound(1);
    EXPECT_EQ(rig.host.status, QStringLiteral("Device ID: Default ID"));
}

TEST_F(DeviceSearch, AnotherLibraryOnlyWritesTheLogLine)
{
    CloseLog(); // drop lines kept from before
    StartLog(p.dataDir());
    DeviceLink().DllDeviceName = p.libraryFolder() + QStringLiteral("/lite-probe.so");
    // Another library is never called or found: each of the three ticks only logs the connect
    // line, and the found line is never written.
    for (int i = 0; i < 3; ++i)
        rig.session->USB_FINDTimer();
    EXPECT_TRUE(probe->calls().isEmpty());
    EXPECT_TRUE(rig.usbFind.isActive());
    const QString log = QString::fromUtf8(readFile(SessionLogPath()));
    CloseLog();
    EXPECT_EQ(log.count(QStringLiteral("] Подключаем устройство (USB_FINDTimer)\r\n")), 3);
    EXPECT_FALSE(log.contains(QStringLiteral("Устройство найдено")));
}

TEST_F(DeviceSearch, ReleasesTheProbeWhileTheColourLightHoldsTheLink)
{
    rig.host.comConnected = true;
    // While the colour light holds the link, a tick only sends CLOSE to the probe and clears that
    // mark; the next tick finds the device.
    rig.session->USB_FINDTimer();
    EXPECT_EQ(probe->calls(), QStringList{QStringLiteral("CLOSE")});
    EXPECT_FALSE(rig.host.comConnected);
    EXPECT_TRUE(rig.usbFind.isActive());
    rig.session->USB_FINDTimer();
    EXPECT_FALSE(rig.usbFind.isActive());
}

TEST_F(DeviceSearch, AnUnboundDefaultLibraryIsNeverFound)
{
    UnbindDefaultLibrary();
    // After UnbindDefaultLibrary no tick calls the probe, so the search does not end within three
    // ticks.
    EXPECT_EQ(searchUntilFound(3), -1);
    EXPECT_TRUE(probe->calls().isEmpty());
    EXPECT_FALSE(DeviceLink().DllDeviceConnected);
}

TEST(DeviceNotice, ClosesItselfAfterOneTick)
{
    TForm5 notice;
    notice.Label1->setText(QStringLiteral("Device ID: ABC123"));
    notice.show();
    // Showing the notice starts a one-second timer with a countdown of 1, so a single tick hides
    // the notice and stops the timer.
    EXPECT_TRUE(notice.Timer1->isActive());
    EXPECT_EQ(notice.Timer1->interval(), 1000);
    EXPECT_EQ(notice.Countdown(), 1);
    EXPECT_EQ(notice.size(), QSize(301, 91));
    EXPECT_TRUE(notice.windowTitle().isEmpty());
    notice.Timer1Timer();
    EXPECT_FALSE(notice.isVisible());
    EXPECT_FALSE(notice.Timer1->isActive());
}
