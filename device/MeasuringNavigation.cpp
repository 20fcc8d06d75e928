// The measuring page's points: starting a test, navigation, completeness, the 120-point
// quadrants and storing a finished test.

#include "device/MeasuringSession.h"

#include "core/SessionLog.h"
#include "core/SharedTypes.h"
#include "platform/Dialogs.h"

#include <QTimer>

void MeasuringSession::setCell24(int col, int row, const QString &text)
{
    // Cells outside the 6 x 7 grid are ignored; the text is kept in the session and mirrored to
    // the host's grid.
    if (col < 0 || col > 5 || row < 0 || row > 6)
        return;
    LStringGridCells[size_t(col)][size_t(row)] = text;
    host_.ShowGridCell(MeasuringGrid::LStringGrid, col, row, text);
}

void MeasuringSession::setCell120(int col, int row, const QString &text)
{
    if (col < 0 || col > 5 || row < 0 || row > 5)
        return;
    StringGrid120Cells[size_t(col)][size_t(row)] = text;
    host_.ShowGridCell(MeasuringGrid::StringGrid120, col, row, text);
}

void MeasuringSession::ShowAllCells()
{
    // Column 0 is fixed and not redrawn; the 24 grid uses rows 1-6 and the 120 grid uses rows 0-5.
    for (int col = 1; col <= 5; ++col) {
        for (int row = 1; row <= 6; ++row)
            host_.ShowGridCell(MeasuringGrid::LStringGrid, col, row, LStringGridCells[size_t(col)][size_t(row)]);
        for (int row = 0; row <= 5; ++row)
            host_.ShowGridCell(MeasuringGrid::StringGrid120, col, row, StringGrid120Cells[size_t(col)][size_t(row)]);
    }
}

void MeasuringSession::ShowCurrentPoint()
{
    if (DiagMode == 1) {
        const GridCell c = CurrentCell24();
        host_.SelectGridCell(MeasuringGrid::LStringGrid, c.col, c.row);
        // Point24Index is 1-based, so position 1 reads Point24Dots[0].
        const int element = Point24Dots[size_t(Point24Index - 1)];
        host_.ShowPoint(Dots[size_t(element)], PictureOf(Cell24IsYin(c.col), Cell24IsLeft(c.col)));
    } else {
        const GridCell c = CurrentCell120();
        host_.SelectGridCell(MeasuringGrid::StringGrid120, c.col, c.row);
        // When no Dots element has this cell in the quadrant, a blank point carrying only the
        // quadrant is shown, so the matching picture still appears.
        const int element = DotOfCell120(Dots, c.col, c.row, QuadrantYin, QuadrantLeft);
        TDotPoint none;
        none.yin = QuadrantYin;
        none.left = QuadrantLeft;
        host_.ShowPoint(element >= 0 ? Dots[size_t(element)] : none, PictureOf(QuadrantYin, QuadrantLeft));
    }
}

void MeasuringSession::setQuadrant(int quadrant)
{
    QuadrantYin = QuadrantIsYin(quadrant);
    QuadrantLeft = QuadrantIsLeft(quadrant);
    host_.ShowQuadrant(QuadrantYin, QuadrantLeft);
}

void MeasuringSession::StartDiagnostics24()
{
    StopAutoNext(); // a move pending for the test before has no point in this one
    DiagMode = 1;
    Point24Index = 1;
    CountADC = 0;
    // Only the value cells are blanked; the Dots values and the 120-point readings are left as
    // they are.
    for (int col = 1; col <= 5; ++col)
        for (int row = 1; row <= 6; ++row)
            setCell24(col, row, QString());
    Point24Dots = kPoint24Dots;
    host_.ShowDiagMode(1);
    ShowCurrentPoint();
}

void MeasuringSession::StartDiagnostics120()
{
    StopAutoNext();
    for (int col = 1; col <= 5; ++col)
        for (int row = 0; row <= 5; ++row)
            setCell120(col, row, QString());
    // Values and readings of all four quadrants are zeroed, not only the quadrant on screen.
    for (TDotPoint &d : Dots)
        d.value = 0;
    Readings120.fill(0);
    DiagMode = 2;
    Point120Index = 1;
    CountADC = 0;
    host_.ShowDiagMode(2);
    // Quadrant 0 is yin left, the quadrant of index 1.
    setQuadrant(0);
    ShowCurrentPoint();
}

void MeasuringSession::Diagnostics24Click()
{
    WriteLog(QStringLiteral("переход на диагностику 24"));
    StartDiagnostics24();
}

void MeasuringSession::Diagnostics120Click()
{
    WriteLog(QStringLiteral("переход на диагностику 120"));
    StartDiagnostics120();
}

// True means a gap was found and made the current point; false means the grid is complete and
// nothing moved.
bool MeasuringSession::FindMissing24()
{
    const int missing = FirstMissing24(LStringGridCells);
    if (missing == 0)
        return false;
    Point24Index = missing;
    ShowCurrentPoint();
    return true;
}

bool MeasuringSession::Any120Measured() const
{
    // Only the stored readings are checked, so callers run Collect120Values first to include the
    // quadrant on screen.
    for (int r : Readings120) {
        if (r >= 1 && r <= 200)
            return true;
    }
    return false;
}

void MeasuringSession::Collect120Values()
{
    for (int e = 0; e < kDotCount; ++e) {
        TDotPoint &d = Dots[size_t(e)];
        // Only dots of the shown quadrant whose cell lies inside the grid are read; all other dots
        // keep their earlier reading and value.
        if (d.yin != QuadrantYin || d.left != QuadrantLeft || d.col < 1 || d.col > 5 || d.row < 0 || d.row > 5)
            continue;
        const int reading = Cell120Reading(StringGrid120Cells[size_t(d.col)][size_t(d.row)]);
        Readings120[size_t(e)] = reading;
        // The raw reading stays in Readings120 for redisplay, while the Dots value gets the row
        // factor, with grid rows 0-5 passed as 1-6.
        d.value = ApplyRowFactor(reading, d.row + 1, QuadrantYin);
    }
}

void MeasuringSession::ShowQuadrantValues()
{
    for (int e = 0; e < kDotCount; ++e) {
        const TDotPoint &d = Dots[size_t(e)];
        if (d.yin != QuadrantYin || d.left != QuadrantLeft)
            continue;
        const int reading = Readings120[size_t(e)];
        // A reading of 0 shows as an empty cell.
        setCell120(d.col, d.row, reading == 0 ? QString() : QString::number(reading));
    }
}

bool MeasuringSession::SaveTest24()
{
    WriteLog(QStringLiteral("Сохраняем диагностику 24 точек"));
    return host_.StoreTest24(MakeTest24Row(LStringGridCells, TestClient));
}

bool MeasuringSession::SaveTest120()
{
    WriteLog(QStringLiteral("Сохраняем диагностику 120 точек"));
    // The shown quadrant's cells reach Dots only through this collect.
    Collect120Values();
    return host_.StoreTest120(MakeDots120Row(Dots, TestClient));
}

bool MeasuringSession::storeAndRestart24()
{
    // If the store fails, the test stays as entered and nothing restarts.
    if (!SaveTest24())
        return false;
    StartDiagnostics24();
    host_.ShowStoredTest24();
    return true;
}

bool MeasuringSession::storeAndRestart120(bool fromNavigation)
{
    if (!SaveTest120())
        return false;
    StartDiagnostics120();
    host_.ShowStoredTest120(fromNavigation);
    return true;
}

void MeasuringSession::NextPoint(bool force)
{
    if (DiagMode == 1) {
        if (Point24Index < 24) {
            // Example: at position 5 with force and position 3 still blank, the step to 6 is
            // followed by a jump back to 3.
            ++Point24Index;
        } else if (!FindMissing24()) {
            storeAndRestart24(); // a fresh test at point 1, or the stored-failed test kept
            return;
        }
        // With force a gap left behind is filled first: the point moves to the first
        // missing cell, and a grid that became complete is stored at once.
        if (force && !FindMissing24()) {
            storeAndRestart24();
            return;
        }
        ShowCurrentPoint();
        return;
    }

    // At the last point the whole test is collected; if nothing was measured, the index stays at
    // 120 and the same point is shown again.
    if (Point120Index >= 120) {
        Collect120Values();
        if (Any120Measured()) {
            storeAndRestart120(true);
            return;
        }
    } else {
        ++Point120Index;
    }
    // This is true only on stepping into index 31, 61 or 91. At that moment the quadrant flags
    // still name the quadrant being left, and Collect120Values needs them before setQuadrant
    // changes them.
    const bool entered = (Point120Index - 1) % 30 == 0 && Point120Index > 1;
    if (entered)
        Collect120Values(); // the quadrant being left
    setQuadrant(QuadrantOfIndex(Point120Index));
    if (entered)
        ShowQuadrantValues();
    ShowCurrentPoint();
}

void MeasuringSession::PreviousPoint()
{
    if (DiagMode == 1) {
        if (Point24Index > 1)
            --Point24Index;
        ShowCurrentPoint();
        return;
    }
    const int before = Point120Index;
    if (Point120Index > 1)
        --Point120Index;
    // This is true on stepping back from 31 to 30, 61 to 60 or 91 to 90; staying at 1 changes
    // nothing.
    const bool left = Point120Index != before && Point120Index % 30 == 0;
    if (left)
        Collect120Values(); // the quadrant above, left backwards
    setQuadrant(QuadrantOfIndex(Point120Index));
    if (left)
        ShowQuadrantValues();
    ShowCurrentPoint();
}

void MeasuringSession::NextButtonClick()
{
    // CountADC is reset before every manual move, as in the other click handlers.
    CountADC = 0;
    NextPoint(false);
    WriteLog(QStringLiteral("переход через навигатор на след точку"));
}

void MeasuringSession::PreviousButtonClick()
{
    CountADC = 0;
    PreviousPoint();
    WriteLog(QStringLiteral("переход через навигатор на прошлую точку"));
}

void MeasuringSession::ClearAllClick()
{
    if (DiagMode == 2) {
        // All quadrants are cleared, not only the one on screen.
        for (TDotPoint &d : Dots)
            d.value = 0;
        Readings120.fill(0);
        for (int col = 1; col <= 5; ++col)
            for (int row = 0; row <= 5; ++row)
                setCell120(col, row, QString());
    } else {
        for (int col = 1; col <= 5; ++col)
            for (int row = 1; row <= 6; ++row)
                setCell24(col, row, QString());
    }
    WriteLog(QStringLiteral("ручное очищение всех позиций"));
}

void MeasuringSession::LStringGridClick(int col, int row)
{
    const int position = Position24OfCell(col, row);
    // Example: cell (4, 2) gives position 14.
    if (position == 0) {
        ShowCurrentPoint(); // fixed cells and column 3 cannot be selected
        return;
    }
    CountADC = 0;
    Point24Index = position;
    ShowCurrentPoint();
    WriteLog(QStringLiteral("24 - Ручной переход на ") + QString::number(col) + u'-' + QString::number(row));
}

void MeasuringSession::StringGrid120Click(int col, int row)
{
    if (col < 1 || col > 5 || row < 0 || row > 5) {
        ShowCurrentPoint();
        return;
    }
    CountADC = 0;
    // The index stays in the shown quadrant: yang left, column 3, row 2 gives 30 + 10 + 3 = 43.
    Point120Index = Index120OfCell(col, row, QuadrantYin, QuadrantLeft);
    ShowCurrentPoint();
    WriteLog(QStringLiteral("120 - Ручной переход на ") + QString::number(col) + u'-' + QString::number(row));
}

void MeasuringSession::QuadrantButtonClick(bool yin, bool left)
{
    CountADC = 0;
    if (yin)
        WriteLog(left ? QStringLiteral("переход на инь левую сторону") : QStringLiteral("переход на инь правую сторону"));
    else
        WriteLog(left ? QStringLiteral("переход на янь левую сторону") : QStringLiteral("переход на янь правую сторону"));
    // The log line is written in both modes, but only the 120-point test changes quadrant.
    if (DiagMode != 2)
        return;
    // The cells of the quadrant being left are collected, and the current cell is read, before
    // setQuadrant changes the flags, so the same cell is kept: from index 37, yin right gives 60 +
    // 5 + 2 = 67.
    Collect120Values();
    const GridCell c = CurrentCell120();
    setQuadrant(QuadrantNumber(yin, left));
    Point120Index = Index120OfCell(c.col, c.row, yin, left);
    ShowQuadrantValues();
    ShowCurrentPoint();
}

bool MeasuringSession::FinishDiagnostics()
{
    StopAutoNext();
    if (DiagMode == 1) {
        // If there is a gap, the point moves there and true is returned without storing.
        if (FindMissing24())
            return true;
        return storeAndRestart24();
    }
    Collect120Values();
    // An empty 120-point test is not stored but still reports success; false comes only from a
    // failed store.
    if (!Any120Measured())
        return true;
    return storeAndRestart120(false);
}

bool MeasuringSession::HasUnsavedTest() const
{
    if (DiagMode == 1)
        return FirstMissing24(LStringGridCells) == 0;
    for (int e = 0; e < kDotCount; ++e) {
        const TDotPoint &d = Dots[size_t(e)];
        const bool shown = d.yin == QuadrantYin && d.left == QuadrantLeft && d.col >= 1 && d.col <= 5 && d.row >= 0
                           && d.row <= 5;
        // The shown quadrant's cells are read as typed, since they may not be collected yet; other
        // quadrants use Readings120.
        const int reading = shown ? Cell120Reading(StringGrid120Cells[size_t(d.col)][size_t(d.row)]) : Readings120[size_t(e)];
        if (reading >= 1)
            return true;
    }
    return false;
}

bool MeasuringSession::ResolveUnsavedTest()
{
    if (!HasUnsavedTest())
        return true;
    const QString question = DiagMode == 1
                                 ? QStringLiteral("The 24-point test is complete but not saved yet.\nSave it before a new test starts?")
                                 : QStringLiteral("The 120-point test is not saved yet.\nSave it before a new test starts?");
    // A No answer also returns true and leaves the test unsaved; false comes only from a failed
    // store.
    if (!plat::askYesNo(question))
        return true;
    StopAutoNext();
    if (DiagMode == 1)
        return storeAndRestart24();
    return storeAndRestart120(false);
}

void MeasuringSession::DiscardTest()
{
    StopAutoNext();
    // The test in progress is dropped, and a new one in the same mode starts.
    if (DiagMode == 2)
        StartDiagnostics120();
    else
        StartDiagnostics24();
}

void MeasuringSession::StopAutoNext()
{
    // The timer may not exist, and then there is nothing to stop.
    if (TimerAutoNext)
        TimerAutoNext->stop();
}

void MeasuringSession::HoldForRoute()
{
    // Holds nest, so each HoldForRoute needs a ReleaseRoute, and a release does not restart the
    // auto-next timer.
    ++routeHolds_;
    StopAutoNext();
}

void MeasuringSession::ReleaseRoute()
{
    // Extra releases never take the count below zero.
    if (routeHolds_ > 0)
        --routeHolds_;
}
