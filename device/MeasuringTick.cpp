// The timer handlers of the measuring page: the device search, the measuring tick with its
// CountADC state machine, auto-next and the marker blink; and the Device combo.

#include "device/MeasuringSession.h"

#include "core/FileWrites.h"
#include "core/SessionLog.h"
#include "core/SharedTypes.h"
#include "core/UserFolders.h"
#include "device/Calibration.h"
#include "device/Correction.h"
#include "device/DeviceLibrary.h"
#include "device/DeviceSearch.h"
#include "platform/Dialogs.h"

#include <QTimer>
#include <cmath>

namespace {

// The reading that finishes a point: the 30th touching sample in a row.
constexpr int kValueTakenCount = 31;

QString num(int v)
{
    return QString::number(v);
}

// The beeps of the probe.
constexpr uint8_t kBeepA = 10, kBeepB = 10, kBeepFirstContact = 1, kBeepValueTaken = 2;

} // namespace

// Only binds the host. The timers stay null until the main window assigns them, and startTimer and
// stopTimer skip a null timer.
MeasuringSession::MeasuringSession(MeasuringHost &host) : host_(host) {}

void MeasuringSession::startTimer(QTimer *t, int interval)
{
    if (!t)
        return;
    // Like a window timer: enabling a running timer leaves it running; a new interval
    // starts it over.
    if (interval >= 0 && t->interval() != interval)
        t->setInterval(interval);
    if (!t->isActive())
        t->start();
}

void MeasuringSession::stopTimer(QTimer *t)
{
    if (t)
        t->stop();
}

// Runs on each USB_FIND tick until a probe opens; the search then stops and the reading tick that
// fits the page starts.
void MeasuringSession::USB_FINDTimer()
{
    WriteLog(QStringLiteral("Подключаем устройство (USB_FINDTimer)"));
    // Only the default library is searched here; with any other library the tick only logs.
    if (!IsDefaultLibrary())
        return;
    if (host_.ComDeviceHeld()) {
        // The serial colour light held the link: release the probe; the next tick searches.
        DevClose();
        host_.ClearComDeviceConnected();
        return;
    }
    // DevOpen answering 0 means no probe was found; USB_FIND keeps running and tries again on its
    // next tick.
    if (DevOpen() == 0)
        return;

    DeviceLinkState &link = DeviceLink();
    WriteLog(QStringLiteral("Устройство найдено (") + link.DllDeviceName + u')');
    link.DllDeviceConnected = true;
    host_.LiveChartClear();
    host_.LiveChartGradient(kChartWhite, kChartWhite);
    stopTimer(USB_FIND);

    uint8_t buffer[kDeviceIdBufferSize] = {};
    DevGetHid(buffer);
    // The raw identifier is only logged. It is then replaced by its text form, which the status
    // panel and the notice show.
    StrDeviceID = RawDeviceIdentifier(buffer, kDeviceIdBufferSize);
    WriteLog(QStringLiteral("StrDeviceID=") + StrDeviceID);
    StrDeviceID = DeviceIdentifierText(buffer, kDeviceIdBufferSize, DeviceIdSource::ProbeHid);
    host_.ShowDeviceStatus(DeviceIdStatus(StrDeviceID));
    DevDeblock(1);
    WriteLog(QStringLiteral("Найден прибор: ") + StrDeviceID + u'(' + link.DllDeviceName + u')');
    host_.ShowDeviceNotice(DeviceIdStatus(StrDeviceID));

    // Only one reading timer runs: TestTimer2 on the zone-testing page, TestTimer on every other
    // page.
    if (host_.CurrentPageCode() == pcZoneTesting) {
        stopTimer(TestTimer);
        startTimer(TestTimer2);
    } else {
        stopTimer(TestTimer2);
        startTimer(TestTimer);
    }
}

void MeasuringSession::TestTimerTimer()
{
    if (tickRunning_)
        return;
    // While the tick runs, a nested event loop, such as a message box opened from deviceGone or
    // NextPoint, could deliver another tick. The flag makes that tick return at once, and Untag
    // clears it on every return path.
    tickRunning_ = true;
    struct Untag {
        bool &flag;
        ~Untag() { flag = false; }
    } untag{tickRunning_};

    // Off the page, or while a route holds it, the tick reads nothing but TestTimer keeps running.
    if (host_.CurrentPageCode() != pcMeasuring || HeldForRoute())
        return;

    // The wait is reread from the spin edit on every tick, dropping the fraction, e.g. 2.7 gives
    // 2.
    AutoNextWait = static_cast<int>(std::trunc(host_.AutoNextWaitSetting()));
    WriteLog(QStringLiteral("DEV_GETDATA(READ_BUFF)"));
    const bool defaultRoad = IsDefaultLibrary();
    // A failed read counts as the probe gone: the tick stops and the search starts again.
    if (RoadGetData(defaultRoad, READ_BUFF) == 0) {
        deviceGone(defaultRoad);
        return;
    }
    WriteLog(QStringLiteral("Чтение данных с прибора (в активном режиме)"));
    // A sample whose status is not active is ignored and leaves CountADC unchanged.
    if (READ_BUFF[0] != kReadStatusActive)
        return;
    WriteLog(QStringLiteral("Активный режим"));
    // Two bytes with the high byte first, e.g. 1 and 44 give 300.
    RawADC = unsigned(READ_BUFF[1]) * 256u + unsigned(READ_BUFF[2]);

    // CountADC 0 means a point was entered, or a touch was lifted before its value was taken. The
    // chart is cleared for a new curve, and the state waits for contact.
    if (CountADC == 0) {
        host_.LiveChartClear();
        host_.LiveChartGradientEnd(kChartWhite);
        CountADC = 1;
        WriteLog(QStringLiteral("Очищен график, кол-во замеров = 1"));
    }

    SIG_ADC = CalibrationCurve(RawADC);
    // A calibrated value below the correction threshold counts as no touch, and the last reading
    // is cleared as well.
    if (SIG_ADC < GetCorrectValue()) {
        SIG_ADC = 0;
        DeviceData = 0;
    }
    WriteLog(QStringLiteral("SIG_ADC=") + num(SIG_ADC));

    const bool touching = SIG_ADC > 0;
    if (touching) {
        DeviceData = ClampReading(CorrectReading(SIG_ADC));
        stopTimer(TimerAutoNext); // a touch cancels a pending move
        if (CountADC == 1)
            RoadSetBeep(defaultRoad, kBeepA, kBeepB, kBeepFirstContact);
        ++CountADC;
    } else if (CountADC < kValueTakenCount) {
        // Lifted before the value was taken: start the point over.
        WriteLog(QStringLiteral("Сброс CountADC на шаге ") + num(CountADC));
        // A lift while waiting for contact keeps state 1. A lift while counting, e.g. at 15, gives
        // 0, so the next tick clears the chart again.
        CountADC = CountADC <= 1 ? 1 : 0;
    }

    // The 30th touching sample in a row takes the value (a lift right after it does not
    // take it a second time).
    if (touching && CountADC == kValueTakenCount) {
        WriteLog(QStringLiteral("Конечный 31й замер"));
        RoadSetBeep(defaultRoad, kBeepA, kBeepB, kBeepValueTaken);
        // The reading goes to the current cell of the active grid; the point does not advance
        // until the probe is lifted.
        if (DiagMode == 1) {
            const GridCell c = CurrentCell24();
            setCell24(c.col, c.row, num(DeviceData));
            WriteLog(QStringLiteral("Занесено значение(24): ") + LStringGridCells[size_t(c.col)][size_t(c.row)]);
        } else {
            const GridCell c = CurrentCell120();
            setCell120(c.col, c.row, num(DeviceData));
            WriteLog(QStringLiteral("Занесено значение(120): ") + StringGrid120Cells[size_t(c.col)][size_t(c.row)]);
        }
    }

    // The chart follows only up to the taken sample; touching samples after the 31st only raise
    // the count.
    if (touching && CountADC <= kValueTakenCount) {
        host_.LiveChartGradientEnd(LiveChartBandColor(DeviceData));
        if (DiagMode == 1) {
            const GridCell c = CurrentCell24();
            // The chart shows the row-factored value while the grid keeps the raw reading. For 24
            // points the cell's column decides yin; for 120 points the quadrant decides, and the
            // row is shifted by one because StringGrid120 has no header row.
            host_.LiveChartAppend(ApplyRowFactor(DeviceData, c.row, Cell24IsYin(c.col)));
        } else {
            host_.LiveChartAppend(ApplyRowFactor(DeviceData, CurrentCell120().row + 1, QuadrantYin));
        }
    }

    // Reached on the first lift after a taken value. In manual mode with the default library the
    // point stays and CountADC 0 restarts it on the next tick; with any other library the move is
    // made at once.
    if (CountADC > kValueTakenCount - 1 && !AutoNext && !touching) {
        if (defaultRoad) {
            WriteLog(QStringLiteral("выполнено условие конечного результата при ручном режиме"));
            CountADC = 0;
        } else {
            WriteLog(QStringLiteral("выполнено условие конечного результата при ручном режиме и нажатии на кнопку перехода"));
            CountADC = 0;
            WriteLog(QStringLiteral("переход на следующую точку после ожидания 500мсек"));
            NextPoint(true);
        }
    }

    WriteLog(QStringLiteral("контрольное значение DeviceData=") + num(DeviceData));

    if (CountADC > kValueTakenCount - 1 && AutoNext && !touching) {
        CountADC = 0;
        AutoNextElapsed = 0;
        WriteLog(QStringLiteral("выполнено условие конечного результата при авто режиме"));
        if (defaultRoad)
            WriteLog(QStringLiteral("включен таймер ожидания повторного измерения"));
        // A wait of 0 uses a 10 ms interval, so the first timer tick moves on. A wait of N ticks
        // every second and moves on at the Nth tick.
        startTimer(TimerAutoNext, AutoNextWait > 0 ? 1000 : 10);
    }

    // Shown only while the probe stays down after the value was taken, because every lift past
    // that point sets CountADC to 0 above.
    if (defaultRoad && CountADC > kValueTakenCount - 1)
        WriteLog(QStringLiteral("CountADC=") + num(CountADC));
}

void MeasuringSession::deviceGone(bool defaultRoad)
{
    WriteLog(QStringLiteral("устройство отключили"));
    stopTimer(TestTimer);
    WriteLog(QStringLiteral("Выключен таймер чтения с устройства"));
    // The default library closes through the Dev calls, and any other library through LibClose.
    if (defaultRoad) {
        DevDeblock(0);
        DevClose();
    } else {
        LibClose();
    }
    WriteLog(QStringLiteral("Закрыто устройство"));
    plat::showMessage(CheckConnectionMessage());
    // Restarts the search, then shows the link as lost, with a grey chart.
    startTimer(USB_FIND);
    WriteLog(QStringLiteral("Включен таймер поиска"));
    host_.ShowDeviceStatus(DeviceNotConnectedStatus());
    host_.LiveChartClear();
    host_.LiveChartGradient(kChartGrey, kChartGrey);
}

void MeasuringSession::TimerAutoNextTimer()
{
    if (host_.CurrentPageCode() != pcMeasuring || HeldForRoute()) {
        // The page was left, or a route away from it runs, while a move was pending:
        // nothing to move.
        stopTimer(TimerAutoNext);
        return;
    }
    ++AutoNextElapsed;
    WriteLog(QStringLiteral("прошло времени ") + num(AutoNextElapsed) + QStringLiteral(" из ") + num(AutoNextWait));
    // AutoNextElapsed is raised before this check, so with a wait of 0 the first tick moves on,
    // and with a wait of 2 the second tick does.
    if (AutoNextElapsed < AutoNextWait)
        return;
    WriteLog(QStringLiteral("переход на следующую точку"));
    // Off before moving on: a move that stores the test and fails must not repeat.
    stopTimer(TimerAutoNext);
    NextPoint(true);
    WriteLog(QStringLiteral("таймер ожидания повторного замера отключен"));
}

void MeasuringSession::PointDiagnosticTimerTimer()
{
    // Each blink tick steps the marker's colour and hands it to the host.
    MarkerColor = NextMarkerColor(MarkerColor);
    host_.ShowMarkerColor(MarkerColor);
}

void MeasuringSession::DeviceComboChange(int itemIndex, const QString &itemText)
{
    // Ignored off the measuring page.
    if (host_.CurrentPageCode() != pcMeasuring)
        return;
    WriteLog(QStringLiteral("замена библиотеки прибора и его отключение"));
    DeviceLinkState &link = DeviceLink();
    // The current link is closed first. For the default library this happens only when a probe is
    // connected; for any other library, only when it opens.
    if (IsDefaultLibrary()) {
        if (link.DllDeviceConnected) {
            LibDeblock(0);
            LibClose();
            link.DllDeviceConnected = false;
        }
    } else if (LibOpen() != 0) {
        LibDeblock(0);
        LibClose();
    }
    host_.ShowDeviceStatus(DeviceNotConnectedStatus());
    // A failed write of the device name is reported, but the change goes on.
    if (QString why; !WriteDeviceName(OptionsIniPath(), itemText, &why))
        SayFileNotWritten(OptionsIniPath(), why);
    // An index outside the library list gives an empty library path.
    const QString file = itemIndex >= 0 && itemIndex < link.DeviceLibraryFiles.size() ? link.DeviceLibraryFiles.at(itemIndex)
                                                                                      : QString();
    link.DllDeviceName = file.isEmpty() ? QString() : DeviceLibraryFolder(AppFolders().makerDir) + u'/' + file;
    if (!LoadDeviceLibrary(link.DllDeviceName))
        plat::showMessage(LibraryNotInitializedMessage());
    // A running tick is stopped and its link closed, so the new library starts from a search.
    if (TestTimer && TestTimer->isActive()) {
        TestTimer->stop();
        LibDeblock(0);
        LibClose();
        host_.ShowDeviceStatus(DeviceNotConnectedStatus());
        host_.LiveChartClear();
        host_.LiveChartGradient(kChartGrey, kChartGrey);
    }
    // The search restarts every time, and it starts the reading tick again once a probe opens.
    startTimer(USB_FIND);
}

void MeasuringSession::AutoNextClick(bool checked)
{
    // Checked only on the first lift after a taken value.
    AutoNext = checked;
}

void MeasuringSession::AutoNextWaitChange(int value)
{
    // The next measuring tick overwrites this value from the spin edit's setting.
    AutoNextWait = value;
    WriteLog(QStringLiteral("Изменено время ожидания - ") + num(value));
}
