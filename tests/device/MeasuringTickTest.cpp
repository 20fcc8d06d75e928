// The measuring tick driven with the simulated probe: calibration, the CountADC state
// machine with its beeps, auto-next, manual mode on both roads, the lost device and the
// correction of readings.

#include "tests/device/DeviceTestSupport.h"

#include "core/SessionLog.h"
#include "core/SharedTypes.h"
#include "device/Calibration.h"
#include "device/Correction.h"

using namespace q7test;

namespace {

// The smallest raw reading whose calibrated reading is exactly `reading`.
unsigned rawFor(int reading)
{
    // Counts up from 0, so the first match is the smallest raw reading; the curve table below
    // already gives 200 at raw 993, so the bound of 2000 covers the whole curve, but a reading the
    // curve skips is never found.
    for (unsigned raw = 0; raw < 2000; ++raw) {
        if (CalibrationCurve(raw) == reading)
            return raw;
    }
    // On a miss the test goes on after a non-fatal failure, and raw 0 is what lift() sends, so a
    // missing reading behaves as a lift rather than a touch.
    ADD_FAILURE() << "no raw reading calibrates to " << reading;
    return 0;
}

// SetUp installs two probe libraries and loads the default one before the session starts 24-point
// diagnostics and its tick timer; tests pick the other library later with useOtherRoad().
class MeasuringTick : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaultPath = p.install(QStringLiteral("device1.so"));
        otherPath = p.install(QStringLiteral("lite-probe.so"));
        probe = std::make_unique<SimProbe>(defaultPath);
        lite = std::make_unique<SimProbe>(otherPath);
        ASSERT_TRUE(probe->ok() && lite->ok());
        // The default library is bound before DllDeviceName is set and loaded; useOtherRoad()
        // repeats only the name and the load for the second library.
        ASSERT_TRUE(BindDefaultLibrary(p.makerDir()));
        DeviceLink().DllDeviceName = defaultPath;
        ASSERT_TRUE(LoadDeviceLibrary(defaultPath));
        s().TestClient = QStringLiteral("Q75");
        // With AutoNext off, a taken value leaves Point24Index where it is until a test moves it.
        s().AutoNext = false;
        s().StartDiagnostics24();
        rig.testTimer.start();
    }
    MeasuringSession &s() { return *rig.session; }
    void useOtherRoad()
    {
        DeviceLink().DllDeviceName = otherPath;
        ASSERT_TRUE(LoadDeviceLibrary(otherPath));
    }
    // Runs the tick until the probe's queue is empty.
    void drain(SimProbe &pr)
    {
        // The guard stops the loop if the tick stops taking samples, so a page that reads nothing
        // cannot hang the test.
        for (int guard = 0; pr.queued() > 0 && guard < 10000; ++guard)
            s().TestTimerTimer();
    }
    // Queues `times` identical samples of `raw` on the chosen probe (the default one when none is
    // given) and runs the tick until they are used up.
    void touch(int raw, int times, SimProbe *pr = nullptr)
    {
        SimProbe &target = pr ? *pr : *probe;
        target.push(1, 6, unsigned(raw), times);
        drain(target);
    }
    // A lift sends raw 0, which the curve table maps to -1, below any reading that counts as a
    // touch.
    void lift(int times = 1, SimProbe *pr = nullptr) { touch(0, times, pr); }
    QString cell24(int col, int row) { return s().LStringGridCells[size_t(col)][size_t(row)]; }
    // Only the default probe's call log is filtered, so beeps from the second probe never show up
    // here.
    QStringList beeps() const { return probe->calls().filter(QStringLiteral("SETBEEP")); }

    DeviceProfile p;
    DialogAnswers answers;
    SessionRig rig;
    QString defaultPath, otherPath;
    std::unique_ptr<SimProbe> probe, lite;
};

} // namespace

TEST(Calibration, CurveTable)
{
    const std::pair<unsigned, int> cases[] = {{0, -1},    {1, 1},     {10, 16},   {100, 91},  {200, 127},
                                              {500, 174}, {992, 199}, {993, 200}, {1000, 200}, {65535, 200}};
    for (auto [raw, sig] : cases)
        EXPECT_EQ(CalibrationCurve(raw), sig) << raw;
    // Every raw reading from 1 to 992 stays below 200, so 993 is the first raw reading that gives
    // the top of the range.
    for (unsigned raw = 1; raw < 993; ++raw)
        ASSERT_LT(CalibrationCurve(raw), 200) << raw;
}

// Trace: after a lift and 1 + 28 touching samples CountADC reads 30 with the cell still empty; the
// next sample stores CalibrationCurve(100) = 91 and gives the second beep.
TEST_F(MeasuringTick, ThirtyTouchingSamplesTakeTheValueWithTwoBeeps)
{
    CloseLog();
    StartLog(p.dataDir());
    lift();
    touch(100, 1);
    EXPECT_EQ(beeps(), QStringList{QStringLiteral("SETBEEP 10 10 1")});
    touch(100, 28);
    EXPECT_EQ(s().CountADC, 30);
    EXPECT_TRUE(cell24(1, 1).isEmpty()) << "taken after 29 samples";
    touch(100, 1);
    EXPECT_EQ(cell24(1, 1), QStringLiteral("91"));
    EXPECT_EQ(beeps(), (QStringList{QStringLiteral("SETBEEP 10 10 1"), QStringLiteral("SETBEEP 10 10 2")}));
    // One chart point is added per touching sample, and samples held after the value add none.
    EXPECT_EQ(rig.host.appended, 30);
    EXPECT_EQ(rig.host.gradientEnd, 0x0000FFu); // above 65: red

    // Held on: no more chart points, no second value.
    touch(150, 10);
    EXPECT_EQ(cell24(1, 1), QStringLiteral("91"));
    EXPECT_EQ(beeps().size(), 2);
    EXPECT_EQ(rig.host.appended, 30);
    EXPECT_EQ(s().Point24Index, 1);

    const QString log = QString::fromUtf8(readFile(SessionLogPath()));
    CloseLog();
    EXPECT_EQ(log.count(QStringLiteral("] Конечный 31й замер\r\n")), 1);
    EXPECT_EQ(log.count(QStringLiteral("] Занесено значение(24): 91\r\n")), 1);
    EXPECT_EQ(log.count(QStringLiteral("] SIG_ADC=91\r\n")), 30);
    EXPECT_TRUE(log.contains(QStringLiteral("] Очищен график, кол-во замеров = 1\r\n")));
}

// 15 touching samples, then 3 queued answers with no new sample, leave CountADC at 16; a lift
// after 29 touching samples drops the point and clears the chart, so the next 30 touching samples
// begin again with a first beep.
TEST_F(MeasuringTick, ALiftBeforeTheThirtiethSampleStartsThePointOver)
{
    lift();
    touch(100, 15);
    probe->push(1, 0, 0, 3); // no new sample: nothing changes
    drain(*probe);
    EXPECT_EQ(s().CountADC, 16);
    touch(100, 14);
    lift();
    EXPECT_TRUE(cell24(1, 1).isEmpty());
    EXPECT_EQ(rig.host.events.count(QStringLiteral("chart clear")), 1);
    touch(100, 30);
    EXPECT_EQ(cell24(1, 1), QStringLiteral("91"));
    EXPECT_EQ(beeps(), (QStringList{QStringLiteral("SETBEEP 10 10 1"), QStringLiteral("SETBEEP 10 10 1"),
                                    QStringLiteral("SETBEEP 10 10 2")}));
    EXPECT_EQ(rig.host.events.count(QStringLiteral("chart clear")), 2);
}

TEST_F(MeasuringTick, LiveChartPlotsStoredValuesOfTheCurrentRow)
{
    struct Case {
        int position, reading, plotted;
    };
    // Each expected plot is at or just below reading × factor (100 × 0.82 gives 81, 100 × 1.15
    // gives 114), so the product is truncated, not rounded.
    const Case cases[] = {
        {5, 100, 81},   // D, yin, 0.82
        {14, 200, 255}, // J, yang, 1.28
        {18, 100, 114}, // G, yang, 1.15
        {23, 100, 126}, // K, right yang, 1.27
    };
    for (const Case &c : cases) {
        const GridCell cell = Cell24OfPosition(c.position);
        s().LStringGridClick(cell.col, cell.row);
        lift();
        touch(int(rawFor(c.reading)), 30);
        EXPECT_EQ(rig.host.lastAppended, c.plotted) << c.position;
        EXPECT_EQ(cell24(cell.col, cell.row), QString::number(c.reading));
        lift();
    }
    // The bands split at 36 and 66: readings of 35 and below take 0xFF0000, 36 to 65 take
    // 0x008000, 66 and above take 0x0000FF.
    EXPECT_EQ(LiveChartBandColor(35), 0xFF0000u);
    EXPECT_EQ(LiveChartBandColor(36), 0x008000u);
    EXPECT_EQ(LiveChartBandColor(65), 0x008000u);
    EXPECT_EQ(LiveChartBandColor(66), 0x0000FFu);

    // A 120-point cell: the factor of the grid's row + 1 and the quadrant's yin flag.
    s().StartDiagnostics120();
    s().StringGrid120Click(2, 1); // yin left, row 1: I (0.94)
    lift();
    touch(int(rawFor(50)), 30);
    EXPECT_EQ(rig.host.lastAppended, 46); // trunc(50 x 0.94f)
    EXPECT_EQ(s().StringGrid120Cells[2][1], QStringLiteral("50"));
}

// With a wait of 3 the move timer ticks every 1000 ms and moves on its third tick; with a wait of
// 0 it ticks every 10 ms and moves on its first tick.
TEST_F(MeasuringTick, AutoNextMovesAfterExactlyTheWaitAndATouchCancelsIt)
{
    s().AutoNext = true;
    rig.host.wait = 3;
    lift();
    touch(100, 30);
    lift();
    ASSERT_TRUE(rig.autoNext.isActive());
    EXPECT_EQ(rig.autoNext.interval(), 1000);
    s().TimerAutoNextTimer();
    s().TimerAutoNextTimer();
    EXPECT_EQ(s().Point24Index, 1);
    s().TimerAutoNextTimer();
    EXPECT_EQ(s().Point24Index, 2);
    EXPECT_FALSE(rig.autoNext.isActive());

    // A touch during the wait cancels the move and measures the same point again.
    lift();
    touch(200, 30);
    lift();
    ASSERT_TRUE(rig.autoNext.isActive());
    s().TimerAutoNextTimer();
    touch(200, 1);
    EXPECT_FALSE(rig.autoNext.isActive());
    EXPECT_EQ(s().Point24Index, 2);

    // Wait 0: a 10 ms timer moving on its first tick.
    rig.host.wait = 0;
    touch(200, 29);
    lift();
    EXPECT_EQ(rig.autoNext.interval(), 10);
    s().TimerAutoNextTimer();
    EXPECT_EQ(s().Point24Index, 3);
    EXPECT_FALSE(rig.autoNext.isActive());
}

// On the default library a lift after the value leaves the point in place; after the switch,
// filling position 3 moves at once to position 2, the first position still empty.
TEST_F(MeasuringTick, ManualModeStaysOnTheDefaultRoadAndMovesOnAtOnceOnTheOther)
{
    lift();
    touch(100, 30);
    lift();
    EXPECT_EQ(s().Point24Index, 1);
    EXPECT_EQ(s().CountADC, 0);
    EXPECT_FALSE(rig.autoNext.isActive());
    EXPECT_EQ(cell24(1, 1), QStringLiteral("91")) << "a lift right after the value keeps it";
    EXPECT_EQ(beeps().size(), 2);
    touch(200, 30); // measured again: the cell is overwritten
    EXPECT_EQ(cell24(1, 1), QStringLiteral("127"));

    useOtherRoad();
    s().LStringGridClick(1, 3);
    lift(1, lite.get());
    touch(100, 30, lite.get());
    EXPECT_EQ(cell24(1, 3), QStringLiteral("91"));
    lift(1, lite.get());
    EXPECT_EQ(s().Point24Index, 2) << "the first missing position";
}

TEST_F(MeasuringTick, ALostDeviceStopsTheTickAndRestartsTheSearch)
{
    lift();
    touch(100, 30);
    probe->clearCalls();
    int reentered = 0;
    // The responder runs while the message box is open, so calling the tick from inside it checks
    // that a tick that fires then does nothing.
    answers.setResponder([&](const plat::DialogRequest &) {
        // A tick fired while the message box is open does nothing.
        s().TestTimerTimer();
        ++reentered;
        return plat::DialogAnswer{};
    });
    // The answer queued here is one the tick takes as a lost device, as the calls and the message
    // below show.
    probe->push(0, 0, 0);
    s().TestTimerTimer();
    EXPECT_EQ(reentered, 1);
    EXPECT_EQ(probe->calls(), (QStringList{QStringLiteral("GETDATA"), QStringLiteral("DEBLOCK 0"), QStringLiteral("CLOSE")}));
    EXPECT_EQ(answers.messages(), QStringList{QStringLiteral("Check a connection to USB.")});
    EXPECT_FALSE(rig.testTimer.isActive());
    EXPECT_TRUE(rig.usbFind.isActive());
    EXPECT_EQ(rig.host.status, QLatin1String(kDeviceNotConnected));
    EXPECT_EQ(rig.host.gradientStart, kChartGrey);
    EXPECT_EQ(rig.host.gradientEnd, kChartGrey);
    EXPECT_EQ(cell24(1, 1), QStringLiteral("91"));

    // The other road closes only.
    useOtherRoad();
    lite->clearCalls();
    lite->push(0, 0, 0);
    s().TestTimerTimer();
    // The second library gets only GETDATA and CLOSE, with no DEBLOCK.
    EXPECT_EQ(lite->calls(), (QStringList{QStringLiteral("GETDATA"), QStringLiteral("CLOSE")}));

    // Before the device was ever found the default library answers 0 as well.
    UnbindDefaultLibrary();
    DeviceLink().DllDeviceName = defaultPath;
    s().TestTimerTimer();
    EXPECT_EQ(answers.messages().size(), 3);
}

TEST_F(MeasuringTick, OtherPagesReadNothing)
{
    rig.host.pageCode = pcResults;
    // drain() is not used here because on the results page the queue never empties; the five ticks
    // leave all five samples queued and the timer running.
    probe->push(1, 6, 100, 5);
    for (int i = 0; i < 5; ++i)
        s().TestTimerTimer();
    EXPECT_EQ(probe->queued(), 5);
    EXPECT_TRUE(rig.testTimer.isActive());
}

TEST_F(MeasuringTick, ThresholdAndCalibrationApplyToEveryReading)
{
    // Threshold 10, calibration off: a calibrated 10 touches and gives 0; 8 does not touch.
    CurrentCorrection().threshold = 10;
    lift();
    touch(int(rawFor(8)), 5);
    EXPECT_TRUE(beeps().isEmpty());
    touch(int(rawFor(10)), 30);
    EXPECT_EQ(beeps().size(), 2);
    EXPECT_EQ(cell24(1, 1), QStringLiteral("0"));
    EXPECT_EQ(s().DeviceData, 0);

    // Percent mode +20 %: 60 -> 50 + 10.
    CurrentCorrection().calibrationOn = true;
    CurrentCorrection().percentMode = true;
    CurrentCorrection().percent = 20;
    s().LStringGridClick(1, 2);
    lift();
    // Trace: 60 − 10 = 50, and 20 % of 50 adds 10, giving 60.
    touch(int(rawFor(60)), 30);
    EXPECT_EQ(cell24(1, 2), QStringLiteral("60"));

    // A calibration that would leave the range is limited to 0..200.
    CurrentCorrection().percentMode = false;
    // Addends this large check that the result is held to 0..200 (200 here, 0 below) instead of
    // wrapping.
    CurrentCorrection().addend = 2000000000;
    s().LStringGridClick(1, 3);
    lift();
    touch(int(rawFor(60)), 30);
    EXPECT_EQ(cell24(1, 3), QStringLiteral("200"));
    CurrentCorrection().addend = -2000000000;
    s().LStringGridClick(1, 4);
    lift();
    touch(int(rawFor(60)), 30);
    EXPECT_EQ(cell24(1, 4), QStringLiteral("0"));

    // The largest raw reading a device can send is a reading of 200.
    CurrentCorrection() = CorrectionSettings{};
    s().LStringGridClick(1, 5);
    lift();
    touch(0xFFFF, 30);
    EXPECT_EQ(cell24(1, 5), QStringLiteral("200"));
}
