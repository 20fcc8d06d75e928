// The simulated probe: its built-in demo runs a whole 24-point test through the measuring
// session, and a script file named in Q7_PROBE_SCRIPT drives it.

#include "tests/device/DeviceTestSupport.h"

#include "core/SharedTypes.h"
#include "device/Calibration.h"

using namespace q7test;

TEST(SimulatedProbe, DemoMeasuresA24PointTest)
{
    DeviceProfile p;
    // Clearing Q7_PROBE_SCRIPT before the library is installed lets the probe run its built-in
    // demo instead of a script left behind by another test.
    qunsetenv("Q7_PROBE_SCRIPT");
    const QString lib = p.install(QStringLiteral("device1.so"));
    // reset=false keeps the demo, which a reset would remove.
    SimProbe probe(lib, /*reset=*/false);
    ASSERT_TRUE(probe.ok());
    ASSERT_TRUE(BindDefaultLibrary(p.makerDir()));
    // The session opens whatever library DllDeviceName names, so pointing it at the installed copy
    // makes this simulated probe the device being measured.
    DeviceLink().DllDeviceName = lib;

    SessionRig rig;
    MeasuringSession &s = *rig.session;
    s.TestClient = QStringLiteral("Q712");
    s.StartDiagnostics24();
    rig.usbFind.start();
    // A single USB_FINDTimer call has to find the probe, start the test timer and report the
    // probe's ID through the host status.
    s.USB_FINDTimer();
    ASSERT_TRUE(rig.testTimer.isActive());
    EXPECT_EQ(rig.host.status, QStringLiteral("Device ID: Q7SIM-0001"));

    // The loop ends as soon as one row is stored, and the 2000-tick cap turns a stalled session
    // into a failed assertion below rather than an endless loop.
    for (int tick = 0; tick < 2000 && rig.host.stored24.empty(); ++tick) {
        s.TestTimerTimer();
        if (rig.autoNext.isActive())
            s.TimerAutoNextTimer(); // a wait of 0: the move comes with the next timer tick
    }
    ASSERT_EQ(rig.host.stored24.size(), 1u);
    // These are the demo's readings in position order, indexed by position - 1.
    const int readings[24] = {62, 71, 55, 84, 48, 66, 59, 77, 92, 51, 68, 73, 80, 45, 63, 58, 88, 70, 54, 97, 61, 49, 75, 67};
    const Test24Row &row = rig.host.stored24[0];
    EXPECT_EQ(row.clientCode, QStringLiteral("Q712"));
    for (int position = 1; position <= 24; ++position) {
        // Each position maps to a grid cell and then to its slot in the stored row. The stored
        // value must lie between the row factor applied to reading - 4 and to reading + 5. For
        // position 1, reading 62, that range is ApplyRowFactor(58, ...) to ApplyRowFactor(67,
        // ...).
        const GridCell c = Cell24OfPosition(position);
        const int layout = TestLayoutPosition(c.col, c.row);
        const int reading = readings[position - 1];
        EXPECT_GE(row.values[size_t(layout)], ApplyRowFactor(reading - 4, c.row, Cell24IsYin(c.col))) << position;
        EXPECT_LE(row.values[size_t(layout)], ApplyRowFactor(reading + 5, c.row, Cell24IsYin(c.col))) << position;
    }
    // The probe must have received SETBEEP 10 10 2 exactly 24 times, as many as there are measured
    // points.
    EXPECT_EQ(probe.calls().count(QStringLiteral("SETBEEP 10 10 2")), 24);
}

TEST(SimulatedProbe, ScriptFileDrivesTheProbe)
{
    DeviceProfile p;
    const QString script = p.dataDir() + QStringLiteral("/probe.txt");
    // Traced against the samples below: open-delay 2 refuses two opens; idle gives status 0; the
    // raw touch holds 100 for two samples; lift gives status 6 with 0; gone answers 0; touch 150
    // is sent as RawForReading(150).
    writeFile(script, "# two points\nopen-delay 2\nid SCRIPTED\nidle 1\ntouch 2 raw 100\nlift 1\ngone 1\ntouch 1 150\n");
    qputenv("Q7_PROBE_SCRIPT", QFile::encodeName(script));
    const QString lib = p.install(QStringLiteral("device1.so"));
    SimProbe probe(lib, /*reset=*/false);
    ASSERT_TRUE(BindDefaultLibrary(p.makerDir()));
    // The probe has already taken the script when it was bound, so clearing the variable here
    // changes nothing for this test but keeps it away from later ones.
    qunsetenv("Q7_PROBE_SCRIPT");

    // Because of open-delay 2, the first two opens answer 0 and the third answers 1.
    EXPECT_EQ(DevOpen(), 0);
    EXPECT_EQ(DevOpen(), 0);
    EXPECT_EQ(DevOpen(), 1);
    uint8_t id[12] = {};
    DevGetHid(id);
    EXPECT_STREQ(reinterpret_cast<const char *>(id), "SCRIPTED");

    struct Expected {
        uint8_t result, status;
        unsigned raw;
    };
    // The last entry is what follows once the script has run out: result 1, status 0, raw 0.
    const Expected samples[] = {{1, 0, 0}, {1, 6, 100}, {1, 6, 100}, {1, 6, 0}, {0, 0, 0}, {1, 6, RawForReading(150)}, {1, 0, 0}};
    for (const Expected &e : samples) {
        // Prefilling the buffer with 9 shows that every field is written, including the zeroed one
        // in the unplugged case.
        uint8_t buf[4] = {9, 9, 9, 9};
        EXPECT_EQ(DevGetData(buf), e.result);
        EXPECT_EQ(buf[0], e.status);
        // The raw value is carried big-endian in bytes 1 and 2, so 100 arrives as 0 and 100.
        EXPECT_EQ(unsigned(buf[1]) * 256 + buf[2], e.raw);
    }

    // A script that cannot be read is refused and the old one kept; unplugged answers 0.
    auto setScript = reinterpret_cast<int (*)(const char *)>(Device1Handle.resolve("q7probe_set_script"));
    ASSERT_NE(setScript, nullptr);
    // Both of these scripts are refused with -1. An accepted script answers a positive count: 1
    // for the touch followed by repeat, and 8 for the example file.
    EXPECT_EQ(setScript("touch 3 999\n"), -1);
    EXPECT_EQ(setScript("jump 3\n"), -1);
    EXPECT_EQ(setScript("touch 3 50\nrepeat\n"), 1);
    EXPECT_EQ(setScript(readFile(sourceDir() + QStringLiteral("/sim/probe/example-script.txt")).constData()), 8);
    probe.setPlugged(false);
    EXPECT_EQ(DevOpen(), 0);
    EXPECT_EQ(DevGetData(READ_BUFF), 0);
}

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSlider>

TEST(SimulatedProbe, ControlWindowTouchesThePoint)
{
    DeviceProfile p;
    // The variable must be set before the library is installed so the probe opens its control
    // window, which the test finds by object name among the visible top-level widgets.
    qputenv("Q7_PROBE_WINDOW", "1");
    const QString lib = p.install(QStringLiteral("device1.so"));
    SimProbe probe(lib, /*reset=*/false);
    ASSERT_TRUE(BindDefaultLibrary(p.makerDir()));
    EXPECT_EQ(DevOpen(), 1);
    qunsetenv("Q7_PROBE_WINDOW");
    QWidget *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("SimulatedProbe") && w->isVisible())
            window = w;
    }
    ASSERT_NE(window, nullptr);
    auto *touch = window->findChild<QPushButton *>();
    auto *slider = window->findChild<QSlider *>();
    ASSERT_TRUE(touch && slider);

    uint8_t buf[4] = {};
    EXPECT_EQ(DevGetData(buf), 1);
    EXPECT_EQ(buf[0], 6);
    EXPECT_EQ(buf[1] * 256 + buf[2], 0) << "lifted";
    // The slider value is set before the touch button is checked, so the next sample carries a raw
    // value that CalibrationCurve maps back to 120.
    slider->setValue(120);
    touch->setChecked(true);
    DevGetData(buf);
    EXPECT_EQ(CalibrationCurve(unsigned(buf[1]) * 256 + buf[2]), 120);
    // Unchecking the window's checkbox unplugs the probe.
    window->findChild<QCheckBox *>()->setChecked(false);
    EXPECT_EQ(DevGetData(buf), 0) << "unplugged";
    // Closing the window keeps a later search of the visible top-level widgets from finding it.
    window->close();
}
