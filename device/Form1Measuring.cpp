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
#include "core/DataModule1.h"
#include "platform/Checkpoint.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

// At construction: the session's timers. The page's controls are made on first use
// (makeMeasuringPage).
void TForm1::connectMeasuringPage()
{
    Measuring.TestTimer = TestTimer;
    Measuring.TimerAutoNext = TimerAutoNext;
    Measuring.USB_FIND = USB_FIND;
    Measuring.TestTimer2 = TestTimer2;

    connect(USB_FIND, &QTimer::timeout, this, &TForm1::USB_FINDTimer);
    connect(TestTimer, &QTimer::timeout, this, &TForm1::TestTimerTimer);
    connect(TimerAutoNext, &QTimer::timeout, this, &TForm1::TimerAutoNextTimer);
    connect(PointDiagnosticTimer, &QTimer::timeout, this, &TForm1::PointDiagnosticTimerTimer);
}

// The measuring page's controls, showing what the session and the device list hold.
void TForm1::makeMeasuringPage()
{
    Ui::MeasuringPage::setupUi(DiagnosticOld);
    SetupMeasuringPage(*this, LiveChart1);
    FillDeviceCombo(*this, DeviceComboList);
    FollowLanguage(DiagnosticOld, [this] {
        ShowMeasuringHeaders(*this, Lang().value(QStringLiteral("shortleft"), QStringLiteral("L")),
                             Lang().value(QStringLiteral("shortright"), QStringLiteral("R")));
        ShowSecondsLabels(*this, LiveChart1);
    });
    spSkinCheckRadioBox2->setChecked(Measuring.AutoNext);
    spSkinSpinEdit2->setValue(Measuring.AutoNextWait);
    ShowMeasuringMode(*this, Measuring.DiagMode);
    ShowMeasuringQuadrant(*this, Measuring.QuadrantYin, Measuring.QuadrantLeft);
    Measuring.ShowAllCells();
    Measuring.ShowCurrentPoint();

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
    // 10. The installed libraries and the stored choice (the Device combo shows them once
    // the measuring page is made).
    DeviceComboList = FillDeviceList(MakerDir, DataDir + QStringLiteral("/Options.ini"));
    if (PageMade(Page::Measuring))
        FillDeviceCombo(*this, DeviceComboList);
    // The saved measurement correction holds from the first reading.
    LoadCorrectionAtStartup();
    PointDiagnosticTimer->start();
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
        spSkinStatusPanel3->setText(DeviceNotConnectedStatus());
        ComDeviceConnected = false;
    }
}

void TForm1::ResetMeasuringGrids()
{
    Measuring.Point24Index = 1;
    Measuring.Point120Index = 1;
    measuringStoreFailed_ = false;
}

void TForm1::SetMeasuring24ButtonDown()
{
    EnsurePage(Page::Measuring);
    spSkinSpeedButton14->setChecked(true);
}

void TForm1::StartDiagnostics24()
{
    if (PageMade(Page::Measuring))
        ShowSecondsLabels(*this, LiveChart1); // the language may have changed their texts
    Measuring.StartDiagnostics24();
}

void TForm1::FinishDiagnostics()
{
    // Called by the page switches (and closing): the page chosen follows the store.
    const bool outer = storingOnPageSwitch_;
    storingOnPageSwitch_ = true;
    measuringStoreFailed_ = !Measuring.FinishDiagnostics();
    storingOnPageSwitch_ = outer;
}

void TForm1::LeaveMeasuringPage()
{
    if (leavingMeasuringPage_)
        return;
    leavingMeasuringPage_ = true;
    Measuring.StopAutoNext();
    // Routes that did not finish the page (a change of language shows the client page
    // directly) store the test here, for the client it was measured for.
    if (!measuringStoreFailed_ && Measuring.HasUnsavedTest())
        FinishDiagnostics();
    // An incomplete test is let go (the next visit starts an empty one anyway); a test that
    // could not be stored keeps its values.
    if (!measuringStoreFailed_)
        Measuring.DiscardTest();
    leavingMeasuringPage_ = false;
}

void TForm1::spSkinSpeedButton9Click()
{
    const MeasuringRouteHold route(Measuring);
    const QString client = ClientForPage();
    if (client.isEmpty()) {
        spSkinSpeedButton9->setChecked(false);
        SetPageButtonDown(nullptr);
        return;
    }
    spSkinSpeedButton30->setVisible(false);
    // A complete test still waiting (on this page, or kept after its storing failed) is not
    // thrown away unasked; Yes stores it for the client it was measured for.
    {
        const bool outer = storingOnPageSwitch_;
        storingOnPageSwitch_ = true;
        const bool resolved = Measuring.ResolveUnsavedTest();
        storingOnPageSwitch_ = outer;
        if (!resolved) {
            if (PageCode != pcMeasuring)
                SetPageButtonDown(nullptr);
            return;
        }
    }
    Measuring.StopAutoNext();
    if (PageCode == pcTreatment) {
        if (!IsDefaultLibrary()) {
            if (ComDeviceConnected) {
                SetColorDeviceColor(0, 0, 0);
                CloseComPort();
                spSkinStatusPanel3->setText(DeviceNotConnectedStatus());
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
    ColorSettingsHooks &h = TheColorLight()->Hooks;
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

// Until the measuring page is made, what the session shows waits in the session: the page
// shows it when it is made.

double TForm1::AutoNextWaitSetting() const
{
    return PageMade(Page::Measuring) ? spSkinSpinEdit2->value() : Measuring.AutoNextWait;
}

void TForm1::ShowGridCell(MeasuringGrid grid, int col, int row, const QString &text)
{
    if (PageMade(Page::Measuring))
        ShowMeasuringCell(*this, grid, col, row, text);
}

void TForm1::SelectGridCell(MeasuringGrid grid, int col, int row)
{
    if (PageMade(Page::Measuring))
        SelectMeasuringCell(*this, grid, col, row);
}

void TForm1::ShowDiagMode(int diagMode)
{
    if (PageMade(Page::Measuring))
        ShowMeasuringMode(*this, diagMode);
}

void TForm1::ShowQuadrant(bool yin, bool left)
{
    if (PageMade(Page::Measuring))
        ShowMeasuringQuadrant(*this, yin, left);
}

void TForm1::ShowPoint(const TDotPoint &dot, HandPicture picture)
{
    if (!PageMade(Page::Measuring))
        return;
    ShowMeasuringPoint(*this, dot, picture, Lang().value(QStringLiteral("point"), QStringLiteral("Point")),
                       Lang().value(QStringLiteral("meridian"), QStringLiteral("Meridian")),
                       Lang().value(QStringLiteral("energy"), QStringLiteral("Energy")));
}

void TForm1::ShowMarkerColor(uint32_t colorRef)
{
    if (PageMade(Page::Measuring))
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

namespace {

void tellStoreFailed(const QString &reason, QWidget *parent)
{
    // A language text is one line: the reason goes between two texts.
    plat::messageBox(LangText("TestNotSaved", "The test could not be saved:") + u'\n' + reason + QStringLiteral("\n\n") +
                         LangText("TestValuesKept", "The measured values stay on the measuring page."),
                     QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error, parent);
}

// Whether the client is in CLIENTS (a test belongs to a client that exists). The check is
// prepared once and kept with the data module (every save runs it).
bool clientExists(const QString &clientCode)
{
    static QPointer<plat::db::Query> check;
    if (!check || check->parent() != DataModule1) {
        check = new plat::db::Query(DataModule1);
        check->setObjectName(QStringLiteral("TestClientCheck"));
        check->setSql(QStringLiteral("SELECT COUNT(*) FROM CLIENTS WHERE CODE_CLIENT = CAST(? AS VARCHAR(100))"));
    }
    plat::db::Query &q = *check;
    q.setDatabase(DataModule1->IBDatabase1);
    q.setTransaction(DataModule1->IBTransaction1);
    q.setParams({clientCode});
    q.Open();
    const bool found = q.Fields(0).asInteger() > 0;
    q.Close();
    return found;
}

// Whether the working database can take a test; otherwise the practitioner is told why.
bool canStore(plat::db::Table *table, const QString &clientCode, QWidget *parent)
{
    if (!DataModule1 || !table->Active()) {
        tellStoreFailed(QStringLiteral("the working database is not open."), parent);
        return false;
    }
    if (clientCode.isEmpty()) {
        tellStoreFailed(QStringLiteral("no client was chosen for the test."), parent);
        return false;
    }
    try {
        if (!clientExists(clientCode)) {
            tellStoreFailed(QStringLiteral("the client %1 is not in the client list.").arg(clientCode), parent);
            return false;
        }
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR ") + e.message());
        tellStoreFailed(e.message(), parent);
        return false;
    }
    return true;
}

// A failed store: the row being inserted is dropped, the reason logged and shown.
void storeFailed(plat::db::Table *table, const plat::db::Error &e, QWidget *parent)
{
    if (table->state() == plat::db::DataSet::dsInsert)
        table->Cancel();
    WriteLog(QStringLiteral("ERROR ") + e.message());
    tellStoreFailed(e.message(), parent);
}

// Re-reads the table and stands on the row whose key field holds `key` (the test just
// stored), or on the first row when key is 0 or the row is not among the table's rows.
void refreshAt(plat::db::Table *table, const char *keyField = nullptr, int key = 0)
{
    if (!table->Active())
        return;
    try {
        // The first row wanted: nothing is read up to the row left (the table may be all of
        // TESTS, the test just stored anywhere in it).
        if (key == 0) {
            table->RefreshFirst();
        } else {
            table->Refresh();
            if (!table->Locate(QLatin1String(keyField), {key}))
                table->First();
        }
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR ") + e.message());
    }
}

} // namespace

bool TForm1::StoreTest24(const Test24Row &row)
{
    plat::db::Table *tests = DataModule1 ? DataModule1->TestsTable : nullptr;
    if (!tests || !canStore(tests, row.clientCode, this))
        return false;
    try {
        WriteLog(QStringLiteral("DataModule1->TestsTable->Insert()"));
        tests->Insert();
        WriteLog(QStringLiteral("DataModule1->IBStoredProc2->ExecProc()"));
        DataModule1->IBStoredProc2->ExecProc();
        const int key = DataModule1->IBStoredProc2->ParamByName(QStringLiteral("ID")).asInteger();
        tests->FieldByName(QStringLiteral("CODE_TEST")).setAsInteger(key);
        tests->FieldByName(QStringLiteral("TEST_DATE")).setAsDateTime(plat::Clock::now());
        tests->FieldByName(QStringLiteral("CODE_CLIENT")).setAsString(row.clientCode);
        for (size_t i = 0; i < kTestLayout.size(); ++i)
            tests->FieldByName(QLatin1String(kTestLayout[i])).setAsInteger(row.values[i]);
        WriteLog(QStringLiteral("DataModule1->TestsTable->Post()"));
        tests->Post();
        plat::checkpoint("test posted");
        WriteLog(QStringLiteral("DataModule1->TestsTable->Transaction->CommitRetaining()"));
        tests->transaction()->CommitRetaining();
        plat::checkpoint("test stored");
        storedTestKey_ = key;
    } catch (const plat::db::Error &e) {
        storeFailed(tests, e, this);
        return false;
    }
    return true;
}

bool TForm1::StoreTest120(const Dots120Row &row)
{
    plat::db::Table *dots = DataModule1 ? DataModule1->DotsTable : nullptr;
    if (!dots || !canStore(dots, row.clientCode, this))
        return false;
    try {
        WriteLog(QStringLiteral("DataModule1->DotsTable->Insert()"));
        dots->Insert();
        WriteLog(QStringLiteral("DataModule1->IBStoredProc3->ExecProc()"));
        DataModule1->IBStoredProc3->ExecProc();
        const int key = DataModule1->IBStoredProc3->ParamByName(QStringLiteral("ID")).asInteger();
        dots->FieldByName(QStringLiteral("CODE_DOT")).setAsInteger(key);
        dots->FieldByName(QStringLiteral("TEST_DATE")).setAsDateTime(plat::Clock::now());
        dots->FieldByName(QStringLiteral("CODE_CLIENT")).setAsString(row.clientCode);
        for (size_t i = 0; i < row.dots.size(); ++i)
            dots->FieldByName(QStringLiteral("DOT%1").arg(i + 1)).setAsString(row.dots[i]);
        WriteLog(QStringLiteral("DataModule1->DotsTable->Post()"));
        dots->Post();
        WriteLog(QStringLiteral("DataModule1->DotsTable->Transaction->CommitRetaining()"));
        dots->transaction()->CommitRetaining();
        storedDotsKey_ = key;
    } catch (const plat::db::Error &e) {
        storeFailed(dots, e, this);
        return false;
    }
    return true;
}

void TForm1::ShowStoredTest24()
{
    // A test completed on the page opens the results page on that test (the practitioner
    // reads what was just measured); one stored while the practitioner goes to another
    // page leaves that page to follow, TESTS on its first row.
    if (!storingOnPageSwitch_) {
        ShowResultsPage(storedTestKey_); // TESTS read again and on the stored test
        SetPageButtonDown(spSkinSpeedButton3);
    } else if (DataModule1) {
        refreshAt(DataModule1->TestsTable);
    }
}

void TForm1::ShowStoredTest120(bool fromNavigation)
{
    const bool showResults = fromNavigation && !storingOnPageSwitch_;
    if (showResults)
        ShowResultsPage();
    if (DataModule1)
        refreshAt(DataModule1->DotsTable, "CODE_DOT", showResults ? storedDotsKey_ : 0);
    if (showResults) {
        // The 120-point charts, as their chart button chooses and draws them.
        Results->chooseKind(6);
        Graphic6->click();
        SetPageButtonDown(spSkinSpeedButton3);
    }
}
