// The measuring tick of zone testing (TestTimer2, 100 ms) and the wait before moving on
// (TimerAutoNext2).

#include "zones/ZoneTesting.h"

#include "core/SessionLog.h"
#include "core/SharedTypes.h"
#include "device/Correction.h"
#include "device/DeviceLibrary.h"
#include "platform/Dialogs.h"
#include "zones/ZoneWidgets.h"

#include <QScopedValueRollback>
#include <QSpinBox>
#include <cmath>

namespace zones {

namespace {

constexpr uint8_t kBeepA = 10, kBeepB = 10, kBeepFirstContact = 1, kBeepMoveOn = 2;
constexpr int kMaxCounted = 101;  // samples counted per measurement (the trace's width)
constexpr int kZoneCap = 100;     // the zone reading's top

} // namespace

// Each tick reads one sample through the road's library and builds RawADC from two bytes. It
// calibrates the sample, caps it at 100 and treats anything below GetCorrectValue as no contact.
// Then it counts, shows and traces the sample. When contact ends after enough samples, it arms
// TimerAutoNext2 to move to the next point.
void ZoneTestingPage::TestTimer2Timer()
{
    if (tickRunning_)
        return;
    // A tick that re-enters while one is still in progress returns at once; the rollback clears
    // the flag on every return below.
    const QScopedValueRollback<bool> running(tickRunning_, true);

    // Another page is shown: the tick ends for good and writes nothing.
    if (host_.PageCode && host_.PageCode() != pcZoneTesting) {
        if (TestTimer2)
            TestTimer2->stop();
        return;
    }
    WriteLog(QStringLiteral("старт таймера2"));
    WriteLog(QStringLiteral("DllDeviceName==") + DeviceLink().DllDeviceName);
    const bool defaultRoad = IsDefaultLibrary();
    if (points_.empty())
        return;

    ZoneAutoWait = static_cast<int>(std::trunc(spSkinSpinEditL_D1->value()));
    if (RoadGetData(defaultRoad, READ_BUFF) == 0) {
        failedRead(defaultRoad);
        return;
    }
    if (READ_BUFF[0] != kReadStatusActive)
        return;
    // The two bytes form a high-first 16-bit value: bytes 1 and 44 give 1*256+44 = 300.
    RawADC = unsigned(READ_BUFF[1]) * 256u + unsigned(READ_BUFF[2]);

    if (ZoneSampleCount == 0) {
        // A new measurement: the trace starts over.
        Chart7.clear();
        PaintBoxL_D1->clear();
        // On the default road a measurement counts from 1, otherwise from 0; the first-contact
        // check below compares against that start value.
        if (defaultRoad)
            ZoneSampleCount = 1;
        else if (host_.LiveChartGradientEndWhite)
            host_.LiveChartGradientEndWhite();
    }

    SIG_ADC = std::min(ZoneCalibrationCurve(RawADC), kZoneCap);
    if (SIG_ADC < GetCorrectValue())
        SIG_ADC = 0;

    if (SIG_ADC != 0) {
        ZoneShownValue = ClampReading(CorrectReading(SIG_ADC));
        TimerAutoNext2->stop(); // a touch cancels a pending move
        // The count still at its start value means no sample was counted yet, so this is the first
        // contact of the measurement: beep and forget the last point value.
        if (ZoneSampleCount == (defaultRoad ? 1 : 0)) {
            RoadSetBeep(defaultRoad, kBeepA, kBeepB, kBeepFirstContact);
            ZonePointValue = 0;
        }
    }

    if (ZoneSampleCount <= kMaxCounted && SIG_ADC != 0) {
        ++ZoneSampleCount;
        // The shown value is refreshed on every tenth count; at most the counts up to 102 are
        // taken, and the trace's x runs to 2*101 = 202.
        if (ZoneSampleCount % 10 == 0) {
            ZonePointValue = ZoneShownValue;
            ShowPointValue(ZoneShownValue);
        }
    }

    const bool traced = defaultRoad ? SIG_ADC != 0 : ZoneShownValue != 0;
    if (ZoneSampleCount <= kMaxCounted && traced) {
        Chart7.append(ZoneShownValue);
        PaintBoxL_D1->lineTo(2 * ZoneSampleCount, TraceBox::kHeight - ZoneShownValue);
    }

    const int threshold = defaultRoad ? 10 : 0;
    // Release: contact gone after more than 10 counts (default road) or any count, and the host
    // allows auto-moving. Resetting the count stops this from firing again on the next empty tick.
    if (SIG_ADC == 0 && ZoneSampleCount > threshold && (!host_.AutoNext || host_.AutoNext())) {
        ZoneSampleCount = 0;
        ZoneAutoTicks = 0;
        // With a wait of 0 the first 10 ms tick moves on; with a wait of N the timer ticks each
        // second and moves on the N-th tick.
        TimerAutoNext2->setInterval(ZoneAutoWait == 0 ? 10 : 1000);
        TimerAutoNext2->start();
    }
}

// A failed read stops the tick and closes the library of the road used. It then asks the host to
// search for the device, shows it as not connected and clears the trace.
void ZoneTestingPage::failedRead(bool defaultRoad)
{
    if (TestTimer2)
        TestTimer2->stop();
    if (defaultRoad)
        DevClose();
    else
        LibClose();
    plat::showMessage(CheckConnectionMessage());
    if (host_.StartDeviceSearch)
        host_.StartDeviceSearch();
    if (host_.ShowDeviceStatus)
        host_.ShowDeviceStatus(DeviceNotConnectedStatus());
    Chart7.clear();
    PaintBoxL_D1->clear();
}

void ZoneTestingPage::TimerAutoNext2Timer()
{
    // A move is made only on this page, with its template.
    if ((host_.PageCode && host_.PageCode() != pcZoneTesting) || points_.empty()) {
        TimerAutoNext2->stop();
        return;
    }
    ++ZoneAutoTicks;
    // ZoneAutoTicks is reset only when a wait is armed, so a touch that stops the timer and a
    // later release start the count again from 0. The wait is read from the spin box on every
    // measuring tick.
    if (ZoneAutoTicks < ZoneAutoWait)
        return;
    LibSetBeep(kBeepA, kBeepB, kBeepMoveOn);
    ShowPointValue(ZonePointValue);
    NextZonePoint();
    TimerAutoNext2->stop();
}

} // namespace zones
