#pragma once
// The zone testing page (DiagnosticPanel, PageCode 11): a client is tested point by point
// along a saved photo-point template. The page shows one page picture of the template with
// its markers, a box for every point of the template, the prescription of the current
// point and a bar per point; the measuring tick (TestTimer2) takes a value for the current
// point, and TimerAutoNext2 moves on after the probe is lifted.
//
// The page reads its template from DIAGNOSTICS itself (TemplateStore); it never touches
// the template editor's BUFER1. Values are shown only, never stored. Clicks find their
// point by the control clicked. Moving on or back shows the page of the point made
// current, whatever pages without points lie between; each page's markers are scaled by
// that page's own picture and follow the picture when the area changes size.

#include "ui_ZoneTestingPage.h"
#include "zones/PhotoPoints.h"
#include "zones/TemplateStore.h"

#include "treatment/Shape.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QLabel;

namespace zones {
class ClickLabel;
class PointBox;

// A point of the template under test.
struct ListCompL {
    int Number = 0;   // running number over the whole template, from 1
    int Expanded = 1;
    int PageId = 0;   // ID of the page row the point came from
    TShape *Marker = nullptr;
    PointBox *Box = nullptr;
    QLabel *NumberLabel = nullptr;
    ClickLabel *ValueLabel = nullptr;
    QString Name;
    QString Prescription;
    int RecordTop = 0; // the stored position, before scaling
    int RecordLeft = 0;
};

// One step of the current point's prescription as the page shows it.
struct PrescriptionRow {
    QList<QWidget *> controls;
    bool colorShown = false;
};

// What the page needs of the main window.
struct ZoneTestingHost {
    std::function<int()> PageCode;
    std::function<void()> StartDeviceSearch;                 // USB_FIND on
    std::function<void(const QString &)> ShowDeviceStatus;   // spSkinStatusPanel3
    std::function<void()> LiveChartGradientEndWhite;         // Chart1 of the measuring page
    std::function<bool()> AutoNext;                          // ZoneAutoNext
};

class ZoneTestingPage : public QObject, private Ui::ZoneTestingPage {
    Q_OBJECT
public:
    // Builds the page's controls on panel (DiagnosticPanel). testTimer2: the main window's
    // measuring tick of this page.
    ZoneTestingPage(QWidget *panel, QTimer *testTimer2, const QString &dataDir, ZoneTestingHost host);
    ~ZoneTestingPage() override;

    // The entry's part after the panel is shown and PageCode is 11: the template box is
    // filled from every saved template, the choice runs for item 0, then for item 1.
    void Enter();

    // ---- Handlers ----
    void spSkinComboBoxL_D1Change();      // a template chosen
    void spSkinButtonL_D5Click() { NextZonePoint(); } // "next"
    void spSkinButtonL_D6Click();         // "back"
    void Shape75MouseDown(ListCompL *point);       // a marker clicked
    void spSkinStdLabel19Click(ListCompL *point);  // a value clicked
    void spSkinGroupBoxL_3Resize(ListCompL *point); // a box clicked
    void spSkinPanelL_D1Resize();

    // ---- Routines ----
    void FillTemplateBox();
    void ClearZonePoints();
    void LoadTemplatePoints();
    void HighlightCurrentPoint();
    void ShowPointPrescription();
    void ClearPrescriptionRows();
    void ExpandPointBox();
    void CollapsePointBox();
    void ShowPointValue(int value);
    void NextZonePoint();

    // ---- The measuring tick ----
    void TestTimer2Timer();
    void TimerAutoNext2Timer();
    bool TickRunning() const { return tickRunning_; } // TestTimer2's Tag
    QTimer *TestTimer2 = nullptr;
    QTimer *TimerAutoNext2 = nullptr;
    int ZoneSampleCount = 0;
    int ZoneShownValue = 0;
    int ZonePointValue = 0;
    int ZoneAutoWait = 0;
    int ZoneAutoTicks = 0;
    // The series of the hidden chart Chart7: the values of the trace.
    QList<int> Chart7;

    // ---- State ----
    bool HasPointList() const { return !points_.empty(); }
    const std::vector<std::unique_ptr<ListCompL>> &ZonePointList() const { return points_; }
    ListCompL *Current() const { return current_; }
    int ZonePointCount = 0;
    int ZonePointIndex = 1;
    int ZoneLastPageId = 0;
    int NextZoneBoxTop = 0;
    QWidget *ZoneTailPanel = nullptr;
    int PrescriptionRowCount = 1;
    int PrescriptionStepNumber = 1;
    int NextPrescriptionRowTop = 8;
    const std::vector<PrescriptionRow> &PrescriptionRows() const { return rows_; }
    // The page row shown (its ID; 0 without a template).
    int ShownPageId() const;
    // The pages of the chosen template.
    const QList<TemplatePage> &Pages() const { return pages_; }
    // Where the point's marker stands on the picture (its 8 x 8 position).
    QPoint MarkerPosition(const ListCompL *point) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPage(int index, const QString &logPrefix);
    int pageIndexOf(int pageId) const;
    void hideAllMarkers();
    void showPageMarkers();
    void layoutPictureArea();
    void placePoint(ListCompL *p, bool current);
    void setLook(ListCompL *p, bool current);
    void scrollBoxes(int y);
    void moveLaterBoxes(ListCompL *p, int dy);
    void updateBoxArea();
    int boxAreaWidth() const;
    void failedRead(bool defaultRoad);

    QString dataDir_;
    ZoneTestingHost host_;
    QList<TemplatePage> pages_;
    int shownPage_ = -1;
    float fit_ = 1;
    std::vector<std::unique_ptr<ListCompL>> points_;
    ListCompL *current_ = nullptr;
    std::vector<PrescriptionRow> rows_;
    bool tickRunning_ = false;
};

// The zone set of the calibration curve: trunc((1.1545111 x - 0.10530257 - 0.00083446829 x^2)
// / (0.010185318 x + 1 - 7.9720079e-06 x^2)), x^2 as the unsigned 32-bit product. The
// curve has a pole near x = 1369; the quotient is limited to +-1e6 before truncation.
int ZoneCalibrationCurve(unsigned raw);

} // namespace zones
