#pragma once
// The measuring page's logic without widgets: the device search tick, the measuring tick
// with its CountADC state machine, auto-next, point navigation of the 24- and 120-point
// tests, completeness and the values a finished test stores. The main window owns one
// session, gives it its timers, implements MeasuringHost (what the session shows and
// stores), and its handlers call the session's methods of the same names.
//
// The grids live here as texts (LStringGrid, StringGrid120 cells); the host mirrors them
// into its table widgets through ShowGridCell. The current cell of a grid always is the
// cell of the current point index.

#include "device/DotPoints.h"
#include "device/MeasuringLayout.h"

#include <QString>
#include <array>
#include <cstdint>

class QTimer;

enum class MeasuringGrid { LStringGrid, StringGrid120 };

// What the session needs from the main window.
class MeasuringHost {
public:
    virtual ~MeasuringHost() = default;

    // State of the main window.
    virtual int CurrentPageCode() const = 0;
    // The wait spin edit spSkinSpinEdit2 (seconds, 0..5).
    virtual double AutoNextWaitSetting() const = 0;
    // The serial colour light holds the device link (ComDeviceConnected); cleared by the
    // device search.
    virtual bool ComDeviceHeld() const { return false; }
    virtual void ClearComDeviceConnected() {}

    // Grids: a cell's text changed; the grid's current cell moved.
    virtual void ShowGridCell(MeasuringGrid grid, int col, int row, const QString &text) = 0;
    virtual void SelectGridCell(MeasuringGrid /*grid*/, int /*col*/, int /*row*/) {}
    // The test mode changed (1: 24-point grids shown; 2: 120-point grid, "Left"/"Right" and
    // the quadrant buttons shown).
    virtual void ShowDiagMode(int /*diagMode*/) {}
    // The 120-point quadrant shown: its button down, the row letters of column 0.
    virtual void ShowQuadrant(bool /*yin*/, bool /*left*/) {}
    // The current point: the yin or yang hand pictures shown, the marker placed on
    // `picture` at the record's position, the point, meridian and energy labels.
    virtual void ShowPoint(const TDotPoint & /*dot*/, HandPicture /*picture*/) {}
    // The blinking marker's brush (colour reference).
    virtual void ShowMarkerColor(uint32_t /*colorRef*/) {}

    // The live chart Chart1 (colours are colour references).
    virtual void LiveChartClear() {}
    virtual void LiveChartGradientEnd(uint32_t /*colorRef*/) {}
    virtual void LiveChartGradient(uint32_t /*start*/, uint32_t /*end*/) {}
    virtual void LiveChartAppend(int /*value*/) {}

    // The status panel spSkinStatusPanel3 and the device notice (modal, about one second).
    virtual void ShowDeviceStatus(const QString & /*text*/) {}
    virtual void ShowDeviceNotice(const QString & /*text*/) {}

    // Storing a finished test (TESTS / DOTS row); false when it failed, after telling the
    // practitioner why. The session keeps the test when it failed.
    virtual bool StoreTest24(const Test24Row &row) = 0;
    virtual bool StoreTest120(const Dots120Row &row) = 0;
    // After a stored test: 24 points: the results page, TESTS refreshed at its first row.
    // 120 points: DOTS refreshed; fromNavigation (next at point 120) also shows the results
    // page with the 120-point charts.
    virtual void ShowStoredTest24() {}
    virtual void ShowStoredTest120(bool /*fromNavigation*/) {}
};

class MeasuringSession {
public:
    explicit MeasuringSession(MeasuringHost &host);
    MeasuringSession(const MeasuringSession &) = delete;
    MeasuringSession &operator=(const MeasuringSession &) = delete;

    // The main window's timers (any may be null): TestTimer 100 ms, TimerAutoNext, USB_FIND
    // 5000 ms, TestTimer2 (zone testing). The session starts and stops them.
    QTimer *TestTimer = nullptr;
    QTimer *TimerAutoNext = nullptr;
    QTimer *USB_FIND = nullptr;
    QTimer *TestTimer2 = nullptr;

    // ---- page state ----
    int DiagMode = 1;      // 1: 24-point test, 2: 120-point test
    int Point24Index = 1;  // 1..24
    int Point120Index = 1; // 1..120
    bool QuadrantYin = true;
    bool QuadrantLeft = true;
    std::array<int, 24> Point24Dots = kPoint24Dots;
    TDotPoints Dots;       // the 120 point records; value: stored value of a 120-point test
    // The readings of a 120-point test per Dots element, as measured (0 = none). The grid
    // shows readings; Dots values are their row-factored stored values, computed from the
    // readings each time a quadrant is collected, so a quadrant is factored once however
    // often it is revisited.
    std::array<int, kDotCount> Readings120{};
    Grid24Cells LStringGridCells;
    Grid120Cells StringGrid120Cells;
    // The client the test is measured for: the host sets it when it opens the page; the
    // test is stored for this client whatever client is current later.
    QString TestClient;

    // ---- measuring tick state ----
    int CountADC = 0;        // 0 point entered, 1 waiting for contact, 2..30 counting, 31 taken
    int DeviceData = 0;      // corrected reading of the last touching sample, 0..200
    bool AutoNext = true;    // "Auto Next" spSkinCheckRadioBox2
    int AutoNextWait = 0;    // seconds
    int AutoNextElapsed = 0; // seconds counted by TimerAutoNext
    uint32_t MarkerColor = 0xFFFFFF;

    // ---- timer handlers ----
    void USB_FINDTimer();
    void TestTimerTimer();
    void TimerAutoNextTimer();
    void PointDiagnosticTimerTimer();
    bool TickRunning() const { return tickRunning_; } // TestTimer's Tag

    // ---- control handlers ----
    // spSkinComboBox5Change: the Device combo chose item itemIndex (text = its name).
    void DeviceComboChange(int itemIndex, const QString &itemText);
    void AutoNextClick(bool checked);  // spSkinCheckRadioBox2Click
    void AutoNextWaitChange(int value); // spSkinSpinEdit2Change
    void Diagnostics24Click();          // spSkinSpeedButton14Click
    void Diagnostics120Click();         // spSkinSpeedButton20Click
    void NextButtonClick();             // spSkinSpeedButton24Click
    void PreviousButtonClick();         // spSkinSpeedButton22Click
    void ClearAllClick();               // spSkinSpeedButton23Click
    void LStringGridClick(int col, int row);
    void StringGrid120Click(int col, int row);
    // The quadrant buttons InDiagButton1 (yin left), YangDiagButton1 (yang left),
    // InDiagButton2 (yin right), YangDiagButton2 (yang right).
    void QuadrantButtonClick(bool yin, bool left);

    // ---- page routines ----
    void StartDiagnostics24();
    void StartDiagnostics120();
    void NextPoint(bool force);
    void PreviousPoint();
    bool FindMissing24();
    bool Any120Measured() const;
    void Collect120Values();
    void ShowQuadrantValues();
    // Store the test (the log line, then the host's StoreTest); false when storing failed.
    bool SaveTest24();
    bool SaveTest120();
    // Completes a running test: a complete 24-point test, or a 120-point test with any
    // point measured, is stored and a fresh test of its kind started. Answers false only
    // when a store failed (the test is then kept).
    bool FinishDiagnostics();
    // A complete 24-point test, or a 120-point test with a measured point, is waiting to be
    // stored (no side effects).
    bool HasUnsavedTest() const;
    // Before a new test replaces one that waits to be stored: asks whether to store it
    // (Yes stores it, No lets it go). Answers whether the new test may start (false when
    // storing failed).
    bool ResolveUnsavedTest();
    // Leaving the page without storing: no pending move, the test emptied.
    void DiscardTest();
    void StopAutoNext();
    // A route from the page to another page runs (from its first step to its last): the
    // pending move is dropped and, while any route holds the page, neither the measuring
    // tick nor a move runs, so nothing of the page happens behind a box the route opens
    // before the page changes. A route that ends on the page (a refused agreement) leaves
    // it as it was, without the move: Next or a new touch moves on.
    void HoldForRoute();
    void ReleaseRoute();
    bool HeldForRoute() const { return routeHolds_ > 0; }

    // The current cells and the point shown.
    GridCell CurrentCell24() const { return Cell24OfPosition(Point24Index); }
    GridCell CurrentCell120() const { return Cell120OfIndex(Point120Index); }
    // Shows the current point of the current mode again (marker, labels, selection).
    void ShowCurrentPoint();
    // Writes every value cell of both grids to the host.
    void ShowAllCells();

private:
    void deviceGone(bool defaultRoad);
    void setCell24(int col, int row, const QString &text);
    void setCell120(int col, int row, const QString &text);
    void setQuadrant(int quadrant);
    bool storeAndRestart24();
    bool storeAndRestart120(bool fromNavigation);
    void startTimer(QTimer *t, int interval = -1);
    void stopTimer(QTimer *t);

    MeasuringHost &host_;
    bool tickRunning_ = false;
    int routeHolds_ = 0;
};

// Holds the measuring page for a route to another page, for its lifetime (the route
// handler's first line).
class MeasuringRouteHold {
public:
    explicit MeasuringRouteHold(MeasuringSession &session) : session_(session) { session_.HoldForRoute(); }
    ~MeasuringRouteHold() { session_.ReleaseRoute(); }
    MeasuringRouteHold(const MeasuringRouteHold &) = delete;
    MeasuringRouteHold &operator=(const MeasuringRouteHold &) = delete;

private:
    MeasuringSession &session_;
};
