// The measuring page of the main window and the main window's device steps at start-up and
// closing. The logic lives in MeasuringSession; the handlers here connect it to the controls.

#include "core/Form1.h"

#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "device/ColorSettingsForm.h"
#include "device/CorrectForm.h"
#include "device/Correction.h"
#include "device/DeviceLibrary.h"
#include "device/DeviceSearch.h"
#include "device/DotPoints.h"
#include "device/Form5.h"
#include "device/MeasuringPageView.h"
#include "device/SerialColorDevice.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

void TForm1::connectMeasuringPage()
{
    Ui::MeasuringPage::setupUi(DiagnosticOld);
    SetupMeasuringPage(*this, LiveChart1);

    Measuring.TestTimer = TestTimer;
    Measuring.TimerAutoNext = TimerAutoNext;
    Measuring.USB_FIND = USB_FIND;
    Measuring.TestTimer2 = TestTimer2;

    connect(USB_FIND, &QTimer::timeout, this, &TForm1::USB_FINDTimer);
    connect(TestTimer, &QTimer::timeout, this, &TForm1::TestTimerTimer);
    connect(TimerAutoNext, &QTimer::timeout, this, &TForm1::TimerAutoNextTimer);
    connect(PointDiagnosticTimer, &QTimer::timeout, this, &TForm1::PointDiagnosticTimerTimer);

    connect(spSkinComboBox5, &QComboBox::activated, this, &TForm1::spSkinComboBox5Change);
    connect(spSkinCheckRadioBox2, &QCheckBox::clicked, this, [this](bool on) { Measuring.AutoNextClick(on); });
    connect(spSkinSpinEdit2, &QSpinBox::valueChanged, this, [this](int v) { Measuring.AutoNextWaitChange(v); });
    connect(spSkinSpeedButton14, &QPushButton::clicked, this, [this] { Measuring.Diagnostics24Click(); });
    connect(spSkinSpeedButton20, &QPushButton::clicked, this, [this] { Measuring.Diagnostics120Click(); });
    connect(spSkinSpeedButton24, &QPushButton::clicked, this, [this] { Measuring.NextButtonClick(); });
    connect(spSkinSpeedButton22, &QPushButton::clicked, this, [this] { Measuring.PreviousButtonClick(); });
    connect(spSkinSpeedButton23, &QPushButton::clicked, this, [this] { Measuring.ClearAllClick(); });
    connect(InDiagButton1, &QPushButton::clicked, this, [this] { Measuring.QuadrantButtonClick(true, true); });
    connect(YangDiagButton1, &QPushButton::clicked, this, [this] { Measuring.QuadrantButtonClick(false, true); });
    connect(InDiagButton2, &QPushButton::clicked, this, [this] { Measuring.QuadrantButtonClick(true, false); });
    connect(YangDiagButton2, &QPushButton::clicked, this, [this] { Measuring.QuadrantButtonClick(false, false); });
    connect(LStringGrid, &QTableWidget::cellClicked, this, [this](int row, int col) { Measuring.LStringGridClick(col, row); });
    connect(StringGrid120, &QTableWidget::cellClicked, this,
            [this](int row, int col) { Measuring.StringGrid120Click(col, row); });
    connect(GoToNewDiag, &QPushButton::clicked, this, &TForm1::GoToNewDiagClick);
    Shape1->installEventFilter(this);
}

void TForm1::DeviceCreateSteps()
{
    // 7. Point definitions.
    LoadDotPoints(Measuring.Dots);
    // 8. The default library.
    BindDefaultLibrary(MakerDir);
    // 9. The device search.
    USB_FIND->start();
    // 10. The installed libraries and the stored choice.
    FillDeviceCombo(*this, FillDeviceList(MakerDir, DataDir + QStringLiteral("/Options.ini")));
    // The saved measurement correction holds from the first reading.
    LoadCorrectionAtStartup();
    PointDiagnosticTimer->start();
    ShowMeasuringHeaders(*this, Lang().value(QStringLiteral("shortleft"), QStringLiteral("L")),
                         Lang().value(QStringLiteral("shortright"), QStringLiteral("R")));
}

void TForm1::DeviceShowSteps()
{
    if (!LoadDeviceLibrary(DeviceLink().DllDeviceName))
        plat::showMessage(LibraryNotInitializedMessage(), this);
}

void TForm1::DeviceCloseSteps()
{
    if (TestTimer->isActive()) {
        TestTimer->stop();
        if (IsDefaultLibrary()) {
            WriteLog(QStringLiteral("DEV_DEBLOCK(false)"));
            DevDeblock(0);
            WriteLog(QStringLiteral("DEV_CLOSE()"));
            DevClose();
        } else {
            WriteLog(QStringLiteral("DEBLOCK(false)"));
            LibDeblock(0);
            WriteLog(QStringLiteral("CLOSE()"));
            LibClose();
        }
        ComDeviceConnected = false;
    }
    if (ComDeviceConnected) {
        if (IsDefaultLibrary()) {
            WriteLog(QStringLiteral("DEV_SETCOLOR(0,0,0,0)"));
            DevSetColor(0, 0, 0, 0);
            WriteLog(QStringLiteral("DEV_CLOSE()"));
            DevClose();
        } else {
            WriteLog(QStringLiteral("SETCOLOR(0,0,0)"));
            LibSetColor(0, 0, 0);
            WriteLog(QStringLiteral("CLOSE()"));
            LibClose();
        }
        spSkinStatusPanel3->setText(QLatin1String(kDeviceNotConnected));
        ComDeviceConnected = false;
    }
}

void TForm1::ResetMeasuringGrids()
{
    Measuring.Point24Index = 1;
    Measuring.Point120Index = 1;
}

void TForm1::SetMeasuring24ButtonDown()
{
    spSkinSpeedButton14->setChecked(true);
}

void TForm1::StartDiagnostics24()
{
    Measuring.StartDiagnostics24();
}

void TForm1::FinishDiagnostics()
{
    Measuring.FinishDiagnostics();
}

void TForm1::spSkinSpeedButton9Click()
{
    const QString client = CurrentClientCode();
    if (client.isEmpty()) {
        spSkinSpeedButton9->setChecked(false);
        SetPageButtonDown(nullptr);
        return;
    }
    spSkinSpeedButton30->setVisible(false);
    // A complete test still waiting on this page is not thrown away unasked.
    if (PageCode == pcMeasuring && !Measuring.ResolveUnsavedTest())
        return;
    if (PageCode == pcTreatment) {
        if (!IsDefaultLibrary()) {
            if (ComDeviceConnected) {
                SetColorDeviceColor(0, 0, 0);
                CloseComPort();
                spSkinStatusPanel3->setText(QLatin1String(kDeviceNotConnected));
                ComDeviceConnected = false;
            }
            USB_FIND->start();
        }
        TestTimer->start();
        TestTimer2->stop();
    }
    LeaveSteps steps;
    steps.treatment = steps.reminders = steps.interview = true;
    LeavePage(steps);
    if (PageCode == pcZoneTesting) {
        WriteLog(QStringLiteral("переход на вкладку диагностика"));
        TestTimer2->stop();
    }
    TestTimer->start();
    Measuring.TestClient = client;
    ShowDiagnosticOld();
}

void TForm1::spSkinComboBox5Change(int index)
{
    Measuring.DeviceComboChange(index, spSkinComboBox5->itemText(index));
}

void TForm1::Colorsettings1Click()
{
    if (ColorSettingsForm)
        ColorSettingsForm->exec();
}

void TForm1::Correct1Click()
{
    if (CorrectForm)
        CorrectForm->exec();
}

void TForm1::ConnectColorSettings()
{
    ColorSettingsHooks &h = ColorSettingsForm->Hooks;
    h.ComDeviceConnected = &ComDeviceConnected;
    h.ComDeviceId = &ComDeviceId;
    h.DllDeviceConnected = &DeviceLink().DllDeviceConnected;
    h.PageCode = &PageCode;
    h.IsDefaultLibrary = [] { return IsDefaultLibrary(); };
    h.ReleaseDllDevice = [] {
        LibDeblock(0);
        LibClose();
    };
    h.SetStatusText = [this](const QString &text) { spSkinStatusPanel3->setText(text); };
    h.EnableUsbFind = [this] { USB_FIND->start(); };
}

// ---- MeasuringHost -----------------------------------------------------------------------

double TForm1::AutoNextWaitSetting() const
{
    return spSkinSpinEdit2->value();
}

void TForm1::ShowGridCell(MeasuringGrid grid, int col, int row, const QString &text)
{
    ShowMeasuringCell(*this, grid, col, row, text);
}

void TForm1::SelectGridCell(MeasuringGrid grid, int col, int row)
{
    SelectMeasuringCell(*this, grid, col, row);
}

void TForm1::ShowDiagMode(int diagMode)
{
    ShowMeasuringMode(*this, diagMode);
}

void TForm1::ShowQuadrant(bool yin, bool left)
{
    ShowMeasuringQuadrant(*this, yin, left);
}

void TForm1::ShowPoint(const TDotPoint &dot, HandPicture picture)
{
    ShowMeasuringPoint(*this, dot, picture, Lang().value(QStringLiteral("point"), QStringLiteral("Point")),
                       Lang().value(QStringLiteral("meridian"), QStringLiteral("Meridian")),
                       Lang().value(QStringLiteral("energy"), QStringLiteral("Energy")));
}

void TForm1::ShowMarkerColor(uint32_t colorRef)
{
    ::ShowMarkerColor(*this, colorRef);
}

void TForm1::ShowDeviceStatus(const QString &text)
{
    spSkinStatusPanel3->setText(text);
}

void TForm1::ShowDeviceNotice(const QString &text)
{
    if (!Form5)
        return;
    Form5->Label1->setText(text);
    Form5->exec();
}

bool TForm1::StoreTest24(const Test24Row &row)
{
    (void)row;
    plat::showMessage(QStringLiteral("The test cannot be saved: the working database is not open."), this);
    return false;
}

bool TForm1::StoreTest120(const Dots120Row &row)
{
    (void)row;
    plat::showMessage(QStringLiteral("The test cannot be saved: the working database is not open."), this);
    return false;
}

void TForm1::ShowStoredTest24()
{
    ShowResultsPage();
    SetPageButtonDown(spSkinSpeedButton3);
}

void TForm1::ShowStoredTest120(bool fromNavigation)
{
    if (fromNavigation)
        ShowResultsPage();
    SetPageButtonDown(spSkinSpeedButton3);
}
