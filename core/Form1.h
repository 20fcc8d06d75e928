#pragma once
// The main window. One class shared by every subsystem: each owns the controls, handlers and
// members of its own work pages. The class is declared here; the handlers are defined in the
// folder of the subsystem that owns the page (core/Form1*.cpp, device/Form1*.cpp ...).

#include "core/ClientCard.h"
#include "core/LanguageTexts.h"
#include "core/SharedTypes.h"
#include "device/DeviceLibrary.h"
#include "device/LiveChart.h"
#include "device/MeasuringSession.h"
#include "evaluation/Anatomy.h"
#include "evaluation/ResultsView.h"
#include "reports/ReportComposer.h"
#include "treatment/DeviceLight.h"
#include "treatment/OpenPoint.h"
#include "treatment/Palette.h"
#include "treatment/Reminders.h"
#include "treatment/TaskList.h"

#include "ui_ClientPage.h"
#include "ui_ColorPlanner.h"
#include "ui_Form1.h"
#include "ui_InquirerPage.h"
#include "ui_MeasuringPage.h"
#include "ui_OpenPointTab.h"
#include "ui_PrintPage.h"
#include "ui_ReminderPage.h"
#include "ui_ResultsPage.h"
#include "ui_TreatmentPage.h"

#include <QDateTime>
#include <QFont>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <vector>
#include <memory>

class QButtonGroup;
class ForumPage;
class QLabel;
class QTextEdit;
class TShape;
namespace zones {
class TemplateEditor;
class ZoneTestingPage;
} // namespace zones
namespace plat::db {
class DataSet;
class Table;
class TableModel;
} // namespace plat::db
class QCloseEvent;
class QResizeEvent;
class QShowEvent;

// Which finishing steps a page switch runs for the page it leaves (each step runs only when
// PageCode names its page).
struct LeaveSteps {
    bool treatment = false;      // 5
    bool treatmentBusy = false;  // 51
    bool reminders = false;      // 7
    bool interview = false;      // 4
    bool measuring = false;      // 2
    bool finishAlways = false;   // FinishDiagnostics whatever the page
};

// The routines that finish a page. They call the owning subsystems' routines; tests replace
// them to see which ones a switch runs.
struct PageFinishers {
    std::function<void()> SaveTestTexts, SaveZoneCodes, SaveColorResults, SaveNeedleResults, SavePointColors,
        SaveNeedleStates, SaveRemind, DeleteBufer, FinishDiagnostics;
};

class TForm1 : public QMainWindow,
               public MeasuringHost,
               private Ui::Form1Frame,
               private Ui::ClientPage,
               private Ui::MeasuringPage,
               private Ui::ResultsPage,
               private Ui::TreatmentPage,
               private Ui::ColorPlanner,
               private Ui::OpenPointTab,
               private Ui::InquirerPage,
               private Ui::ReminderPage,
               private Ui::PrintPage {
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // ---- Application core: start-up, shutdown, frame ------------------------------------
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormResize();
    bool Created() const { return created_; }

    // Menu entries of the frame.
    void N3Click();  // Program > Exit
    void N5Click();  // Settings > Load Skin
    void N7Click();  // Help > Help
    void N8Click();  // Help > About
    void N2Click() {}
    void Timer1Timer();

    // Skin: a Qt style sheet named by Skin.dat.
    bool LoadSkin(const QString &path);

    QString SkinPath;
    QString DataDir, MakerDir, SharedBaseDir;
    QString ConnectionPrefix;
    struct {
        int Major = 0, Minor = 0;
    } ProgramVersion;
    int PageCode = pcNone;
    QString CurrentLanguage;
    QFont LanguageFont, EditFont;
    bool PaletteUnreadable = false; // palette.cfg existed but could not be read: not overwritten
    bool TerminateRequested = false; // the working database failed: the program is ending
    // The status bar's caption panel (spSkinStatusPanel2): the window's caption, or a notice
    // that the shared client database cannot be reached (its reason in the tool tip), both in
    // the language in force.
    void ShowSharedBaseStatus(const LanguageText &problem);
    // A notice of the synchronisation (a client given a new code): its caption in the same
    // panel, the notice in its tool tip, while there is no problem, until the next notice.
    void ShowSharedBaseNotice(const LanguageText &caption, const LanguageText &notice);
    void RefreshCaptionPanel();
    LanguageText SharedBaseProblem;
    LanguageText SharedBaseNoticeCaption;
    LanguageText SharedBaseNotice;
    QMap<QString, QString> FailedFirstRunCopies; // target -> why its first-run copy failed

    // ---- Work pages and page switching ---------------------------------------------------
    // Pages made on first use (docs/developing.md): the client page is made with the
    // window; every other heavy page is made (its .ui set up on its panel, its signals
    // connected, what it shows filled from the state that waits for it) the first time
    // EnsurePage asks for it. Whatever reaches a page's controls from outside the page's
    // own handlers calls EnsurePage first; pageMade is emitted once the page exists.
    enum class Page { Measuring, Results, ZoneTesting, TemplateEditor, Forum, Print, Treatment, Questionnaire, Reminders };
    void EnsurePage(Page page);
    bool PageMade(Page page) const { return (pagesMade_ & (1u << unsigned(page))) != 0; }
    void LeavePage(const LeaveSteps &steps);
    void LeaveTreatmentPage();
    void ShowClientPage();
    void ShowDiagnosticPanel();
    void ShowDiagnosticOld();
    void spSkinSpeedButton1Click();
    void spSkinSpeedButton3Click();
    // Shows exactly this one of the nine work panels.
    void ShowOnlyPanel(QWidget *panel);
    QList<QWidget *> WorkPanels() const;
    // Sets a toolbar button of the page group down (or every one up with nullptr).
    void SetPageButtonDown(QAbstractButton *button);

    PageFinishers Finishers;
    bool ZoneByTest = false, ColorPointsByTest = false, NeedlesByTest = false;
    bool ZoneByInquiry = false, ColorPointsByInquiry = false, NeedlesByInquiry = false;

    // ---- Working database ------------------------------------------------------------------
    bool OpenWorkingDatabase(QString *error);
    void SynchronizeClients();
    // At start-up the pull's check for client rows no journal saw (a scan of both client
    // tables) runs beside it, and the list is shown without waiting for it.
    void CheckClientRowsBesideThePull();
    // Takes that check's answer: where it found such rows, pulls again under the wait box
    // (both lists compared in full) and reads the client list anew. While a box is open or a
    // card is being edited, it comes back later.
    void FinishStartupRowsCheck();
    // Calls done once the start-up's check is over: its answer taken and the second pull it
    // asked for made (at once when it is over already).
    void WhenStartupRowsCheckOver(std::function<void()> done);
    // Reads the client list anew after a synchronisation brought clients in (not under a card
    // being edited), on current when given and still there. Errors are logged.
    void ReadClientListAnew(const QString &current = {});
    void DatabaseShowSteps();
    void DatabaseCloseSteps();
    // The current client's code (the current row of CLIENTS), empty without one.
    QString CurrentClientCode() const;
    // What every page entry that needs a current client reads: an open card edit is ended
    // first (CancelClientEdit; a card being added is no client yet), then the current
    // client's code, empty when the list holds none.
    QString ClientForPage();
    // Filters TESTS to the client's tests (exactly that code); answers their number.
    int FilterTestsByClient(const QString &code);
    bool TestsAtEnd() const;
    void SetInquiryViewActive(int value);

    // ---- Database maintenance (tab spSkinTabSheet7 of the questionnaire administration) --
    void btnRefineGensClick();
    void btnImportDataClick();
    void btnSelectBaseClick();
    void btnDelBaseClick();
    // Starts a new shared client database in place of one that is gone for good, after
    // asking (StartNewSharedBase); the client list then shows the merged clients.
    void btnNewSharedBaseClick();
    void rbLocalProtocolClick();
    void rbNetProtocolClick();
    void spSkinTabSheet7Show();
    // A key typed on rbNormGens toggles its check mark; the key becomes a blank.
    void rbNormGensKeyPress(QChar &Key);

    // ---- Client page -----------------------------------------------------------------------
    // Ties the page to the data module once it exists (the entry routine calls it right
    // after creating DataModule1): the client list DBGrid1 and the card on CLIENTS' scroll.
    void ConnectClientData();
    // Titles of the client list's columns from the current captions (after a language change).
    void RefreshClientGridTitles();
    void CancelClientEdit();
    void spSkinGroupBox1Resize();
    void spSkinGroupBox2Resize();
    // Quick search: the text box's change and the clicks of the radio boxes (birth date aside).
    void spSkinEdit1Change();
    void findBirthdayClick();
    void spSkinDateEdit2DateChange();
    // Key filter of the search box: Key becomes character 17 when it must not be entered.
    void spSkinEdit1KeyPress(QChar &Key);
    // The card of the current CLIENTS row (the rows are read from ClientIBTable whichever
    // table fired the event).
    void ClientIBTableAfterScroll(plat::db::DataSet &DataSet);
    void AddClientCard();
    void EditClientCard();
    void AcceptClientCard();
    // A new card whose code is already in CLIENTS takes the next free code.
    void TakeFreeClientCode();
    // After a push: when the synchronisation gave the card another code (another client of
    // the shared database has code), the client list shows it under its new code.
    void FollowCodeGiven(const QString &code);
    void DeleteClientCard();
    void Image3Click();
    void spSkinSpeedButton18Click(); // "Clear"
    void CreatePanelResize();
    // The mode of the checked search radio box.
    ClientSearchMode CheckedSearchMode() const;
    // The card of the current client (what the scroll event shows); an empty list empties it.
    void ShowClientCard();
    void ClearClientCard();
    // The accessible names of the Client box's values: caption and value.
    void NameClientBox();
    // The editor's fields from the current row; Image3 from FOTO bytes (empty for none).
    void FillClientEditor();
    void ShowEditorPhoto(const QByteArray &foto);
    plat::db::TableModel *ClientGridModel = nullptr; // the model of DBGrid1

    QString PhotoFileName;       // the picture file chosen since the editor was opened
    QByteArray PhotoFileBytes;   // its bytes, as they are stored in FOTO
    bool PhotoCleared = false;   // "Clear" was pressed since the editor was opened
    // Pushes an accepted or deleted client to the shared database: SynchronizeTable (tests
    // may record the calls instead).
    std::function<void(const QString &localPath, const QString &tableName, const QString &clientCode)>
        SynchronizeClientTable;

    // ---- Device link and measuring -------------------------------------------------------
    // The measuring page's state and logic; its handlers below call it.
    MeasuringSession Measuring{*this};
    LiveChart LiveChart1;

    void spSkinSpeedButton9Click();
    void spSkinComboBox5Change(int index);
    void USB_FINDTimer() { Measuring.USB_FINDTimer(); }
    void TestTimerTimer() { Measuring.TestTimerTimer(); }
    void TimerAutoNextTimer() { Measuring.TimerAutoNextTimer(); }
    void PointDiagnosticTimerTimer() { Measuring.PointDiagnosticTimerTimer(); }
    void Colorsettings1Click();
    // Gives the colour light (the colour settings' state) this window's device state.
    void ConnectColorSettings();
    void Correct1Click();
    void FinishDiagnostics();
    void StartDiagnostics24();
    void DeviceCreateSteps();
    void DeviceShowSteps();
    void DeviceCloseSteps();
    void ResetMeasuringGrids();
    void SetMeasuring24ButtonDown();
    // The measuring page is being left by any route (every page switch passes here, also
    // the language change that shows the client page without finishing the page left):
    // no pending move; a test still waiting to be stored is stored for its client, what
    // is left of an incomplete test is let go, and a test whose storing failed stays.
    void LeaveMeasuringPage();

    bool ZoneAutoNext = false;
    bool ComDeviceConnected = false;
    bool SaveAnswer = false; // the answer of the save confirmation Form3 (nothing reads it yet)
    DeviceList DeviceComboList; // the libraries the Device combo lists
    QString ComDeviceId;

    // MeasuringHost: what the measuring session shows and stores.
    int CurrentPageCode() const override { return PageCode; }
    double AutoNextWaitSetting() const override;
    bool ComDeviceHeld() const override { return ComDeviceConnected; }
    void ClearComDeviceConnected() override { ComDeviceConnected = false; }
    void ShowGridCell(MeasuringGrid grid, int col, int row, const QString &text) override;
    void SelectGridCell(MeasuringGrid grid, int col, int row) override;
    void ShowDiagMode(int diagMode) override;
    void ShowQuadrant(bool yin, bool left) override;
    void ShowPoint(const TDotPoint &dot, HandPicture picture) override;
    void ShowMarkerColor(uint32_t colorRef) override;
    void LiveChartClear() override { LiveChart1.clear(); }
    void LiveChartGradientEnd(uint32_t colorRef) override { LiveChart1.setGradientEnd(colorRef); }
    void LiveChartGradient(uint32_t start, uint32_t end) override { LiveChart1.setGradient(start, end); }
    void LiveChartAppend(int value) override { LiveChart1.append(value); }
    void ShowDeviceStatus(const QString &text) override;
    void ShowDeviceNotice(const QString &text) override;
    bool StoreTest24(const Test24Row &row) override;
    bool StoreTest120(const Dots120Row &row) override;
    void ShowStoredTest24() override;
    void ShowStoredTest120(bool fromNavigation) override;

    QTimer *USB_FIND = nullptr;
    QTimer *TestTimer = nullptr;
    QTimer *TimerAutoNext = nullptr;
    QTimer *PointDiagnosticTimer = nullptr;

private:
    // Storing while the practitioner goes to another page (FinishDiagnostics, the question
    // of the measuring button): the tables are refreshed, the page chosen follows without
    // the results page in between.
    bool storingOnPageSwitch_ = false;
    // The last FinishDiagnostics could not store the test: its values stay.
    bool measuringStoreFailed_ = false;
    bool leavingMeasuringPage_ = false;
    // The keys of the last tests stored (CODE_TEST, CODE_DOT): the results page opens on them.
    int storedTestKey_ = 0;
    int storedDotsKey_ = 0;

public:

    // ---- Test evaluation -------------------------------------------------------------------
    // The results page's drawing; its handlers below read the tests and call it.
    std::unique_ptr<eval::ResultsView> Results;
    // The anatomy viewer behind the toolbar button spSkinSpeedButton15.
    eval::AnatomyLink Anatomy;

    // Copies of the current TESTS row: its 24 values in TestLayout order, their mean and
    // corridor. Every reader calls LoadTestValues first.
    eval::TestValueArray TestValues{};
    int TestMean = 0;
    int TestCorridor = 0;
    // Reads the current TESTS row. Without a current row, or with a value that is no number
    // (then named in a message), answers false and leaves the three members as they were.
    bool LoadTestValues(double percent = eval::kCorridorPercent);
    eval::TestStats CurrentTestStats() const { return {TestValues, TestMean, TestCorridor}; }

    // The chart shown on the results page (0 until the page is first shown).
    int GraphKind() const { return Results ? Results->GraphKind() : 0; }
    // Shows the page on the current client's tests, TESTS on its first row, or (testKey)
    // read again and on that test (one just stored) when the client has it.
    void ShowResultsPage(int testKey = 0);
    void DrawBarsBySide();
    void DrawBarsByMeridian();
    void DrawPairs3D();
    void DrawCircleDiagram();
    void DrawTestComparison();
    void FillTestDates();
    void Draw120Charts(int k);
    void Graphic1Click();
    void Graphic2Click();
    void Graphic3Click();
    void Graphic4Click();
    void Graphic5Click();
    void Graphic6Click();
    void DeleteDiagnosticClick();
    void CheckListBox1ClickCheck();
    void spSkinComboBox3Change(int index);
    // The results page's part of the data module's scroll events of TESTS and DOTS; they
    // act only while the results page is shown.
    void ResultsTestsAfterScroll();
    void DotsTableAfterScroll();
    // The tests of the current client as TESTS holds them (filtered), in table order.
    QList<eval::StoredTest> ClientTests() const;
    void spSkinSpeedButton15Click();
    void spSkinSpeedButton30Click();
    // Gives the symptoms table the current test (the first step of spSkinSpeedButton30Click).
    void ConnectSymptomsTable();
    void FillMeridianPairs();
    // The value tables (ImageData, Image25_L, Image30_L) and the charts (ChartTreatment,
    // Chart6_L, Chart7_L) of the current test on the treatment page.
    void DrawResultTables();
    void DrawTreatmentChart();
    // ChartTreatment, Chart6_L, Chart7_L.
    std::array<std::unique_ptr<eval::TreatmentChart>, 3> TreatmentCharts;
    // The value table and the chart of one of the three tabs (0 zones, 1 colour points, 2
    // needles) for the current test. Refreshing the test view draws the tab shown and leaves
    // the other two marked in TreatmentTabStale until their tab is shown; whoever pictures a
    // tab that is not shown calls DrawResultTables and DrawTreatmentChart first.
    void DrawTreatmentTab(int tab);
    std::array<bool, 3> TreatmentTabStale{};

    std::array<QString, 12> CircleLabelsL, CircleLabelsR;

    // ---- Treatment planning ----------------------------------------------------------------
    void spSkinSpeedButton4Click();
    void spSkinSpeedButton8Click();
    void SaveTestTexts();
    void SaveZoneCodes();
    void SaveColorResults();
    void SaveNeedleResults();
    void LeaveTreatmentBusy();
    void SaveRemind();
    void LoadReminders();
    void RefreshReminder();
    void BuildColorPointTable();
    void BuildNeedlePointTable();
    void InitColorGrids();
    void PaintPaletteImage();
    void InitOpenPointTab();

    QTimer *TimerZone = nullptr;
    QTimer *TimerNeedle = nullptr;
    QDateTime ColorPointsDate, NeedlesDate;

    // The treatment page (Ui::TreatmentPage on TreatmentPanel): the colour planner sets itself
    // up into the empty ColorPanel and the open point into the empty tab spSkinTabSheet4. The
    // answers of the inquiry history go into InquirerBox->widget() (and the boxes 2 and 3);
    // each box scrolls with the scroll bar beside it (InquirerScrollBar, InquirerScroll,
    // InquirerScroll2).
    void RefreshTreatmentView();
    void TreatmentPanelHook() {}
    // The treatment page's part of the data module's scroll events of TESTS.
    void TreatmentTestsBeforeScroll();
    void TreatmentTestsAfterScroll();
    void spSkinPageControl1_LChange(int index);
    void DateBox2Change();
    void DateBox3Change();
    // Stop the blink of a zone or colour-point marker (TimerZone) or of the needle placed last
    // (TimerNeedle); what blinked is shown.
    void StopZoneBlink();
    void StopNeedleBlink();
    // The client of the marks shown: CODE_CLIENT of the current TESTS row, where the colour
    // and needle rows are found and written.
    QString TreatmentClientCode() const;
    // The TESTS data set when it stands on a row, else none.
    static plat::db::Table *TreatmentTests();

    // The shape selected last (a zone, a colour-point or a needle-point marker) and the ticks
    // of its blink (TimerZone) or of the needle's blink (TimerNeedle).
    TShape *SelectedShape = nullptr;
    int BlinkCount = 0;

    // Hand zones.
    std::array<int, 52> ZoneCodes{};
    void Zone1MouseDown(TShape *Sender);
    void TimerZoneTimer();
    // The swatches Shape6..Shape10 and Shape11..Shape15.
    void Shape6MouseDown(TShape *Sender);
    void spSkinSpeedButton26Click(); // "Clear"
    void spSkinSpeedButton27Click(); // "Clear All"
    void spSkinSpeedButton28Click(); // "Zone Algorithm"
    void SetZoneCode(TShape *shape, int code);
    void LoadZoneCodes();
    void ComputeZoneCodes();
    void PaintZones();
    // The shape that stands for the zone at a position (its first part); none for the five
    // positions without a shape.
    TShape *ZoneShape(int position) const;

    // Treatment point tables: entries 0-59 the left hand, 60-119 the right hand.
    struct ColorPointEntry {
        QString name;
        TShape *marker = nullptr;
    };
    struct NeedlePointEntry {
        QString name;
        TShape *marker = nullptr;
        int kind = 0;       // NeedleKind of the needle placed, 0 none
        int keptDigit = -1; // a stored digit that is no needle kind, written back unchanged
    };
    std::array<ColorPointEntry, 120> ColorPointTable;
    std::array<NeedlePointEntry, 120> NeedlePointTable;

    // Colour points.
    void Shape18_LMouseDown(TShape *Sender);
    void spSkinSpeedButton21Click(); // "Clear"
    void spSkinSpeedButton29Click(); // "Clear All"
    void LoadColorResults(const QDateTime &testDate, const QString &clientCode);
    void ClearColorPoints();
    bool ColorPointsEmpty() const;
    bool FindColorRow(const QDateTime &testDate, const QString &clientCode);
    // The PointMarkList of the colour-point markers (the digit kept from a stored list where
    // a marker shows it as no mark).
    QString ColorPointMarkList() const;
    // Gives the colour-point markers the marks of a stored list.
    void ApplyColorPointMarkList(const QString &list);

    // Needle points.
    std::array<QLabel *, 120> NeedleImages{};
    QLabel *CurrentNeedleImage = nullptr;
    QLabel *NeedleTemplate = nullptr;
    void Shape137_LMouseDown(TShape *Sender);
    void Image31_LClick(QWidget *Sender);
    void TimerNeedleTimer();
    void spSkinSpeedButton31_LClick(); // "Clear"
    void spSkinSpeedButton32_LClick(); // "Clear All"
    int FindNeedleIndex() const;
    void FindLeftNeedlePoint(const QString &name);
    void FindRightNeedlePoint(const QString &name);
    void PlaceNeedleImage(int entry);
    void ReplaceNeedleImage(int entry);
    int TemplateNeedleKind() const;
    void ClearNeedles();
    bool NeedlePointsEmpty() const;
    void LoadNeedleResults(const QDateTime &testDate, const QString &clientCode);
    bool FindNeedleRow(const QDateTime &testDate, const QString &clientCode);
    QString NeedleMarkList() const;
    void ApplyNeedleMarkList(const QString &list);

    // Point recipes of the "Zone Algorithm".
    std::array<int, 4> DeviationValues{};
    void spSkinSpeedButton25Click();
    void spSkinSpeedButton30_LClick();
    void PickDeviationValues();
    void ApplyColorRecipeLeft(const QString &letter, const QString &sign);
    void ApplyColorRecipeRight(const QString &letter, const QString &sign);
    void ApplyNeedleRecipeLeft(const QString &letter, const QString &sign);
    void ApplyNeedleRecipeRight(const QString &letter, const QString &sign);

    // Result and recommendation texts.
    void LoadTestTexts();

    // ---- Treatment planning: colour planner and palette (Ui::ColorPlanner in ColorPanel) --
    void ShowColorPanel();
    void FillTaskGrid();       // the grid's rows from the task list, then the totals
    void ShowProgramTotals();
    void BitBtn1Click();       // add task
    void BitBtn2Click();       // edit task
    void BitBtn3Click();       // delete task
    void BitBtn4Click();       // delete all
    void BitBtn5Click();       // open task list
    void BitBtn6Click();       // save task list
    void BitBtn7Click();       // play or pause
    void BitBtn8Click();       // stop
    void TASKTTimer();
    void trkColorFreqChange();
    // The swatch Image6 (Image8 passes its clicks on): right button a colour dialog, left
    // button the colour table FormCTab.
    void Image6MouseUp(Qt::MouseButton Button);
    void PaintSwatch(uint32_t color);
    void Image12MouseMove(QPoint pos);
    void Image12Click();
    void Timer2Timer();        // mixer refresh
    void BitBtn9Click();       // preview
    void Timer3Timer();        // preview countdown
    void BitBtn10Click();      // add color
    // The task list (TaskList, TaskCount, TaskTotalSeconds) and the play state.
    treat::TaskPlanner Tasks;
    // The colour of the next task (clBtnFace: none chosen).
    uint32_t SwatchColor = treat::clBtnFace;
    // The light of the player and the preview: the colour light of the device choice (tests
    // put a fake in its place).
    treat::ColorLight *PlannerLight = nullptr;
    treat::PreviewCountdown PreviewCountdown;
    QPoint PaletteMousePos;
    QTimer *TASKT = nullptr;
    QTimer *Timer2 = nullptr;
    QTimer *Timer3 = nullptr;

    // ---- Treatment planning: open point (Ui::OpenPointTab in spSkinTabSheet4) ------------
    void ResetOpenPoint();
    void ShowOpenPoint();      // View
    void BlinkOpenPoint();     // Timer5
    void SetOpenPointMode(int k);
    void ResetModeMenu();
    void ShowModeFilm();
    // The description of the current mode from its memo (t1 to t4) into spSkinMemo21; the
    // built-in English text when the language leaves the memo empty.
    void ShowModeDescription();
    // The language text of a meridian letter ("a" -> "Lung"); empty for anything else.
    QString MeridianName(const QString &text) const;
    int OpenPointMode = treat::OpOpenPoint;
    treat::OpenPointResult OpenPointResult;
    bool HandRightFlag = true;  // right-hand pictures
    bool YangSideFlag = false;  // back of the hand
    bool BlinkPhase = false;
    std::array<uint32_t, 4> ColourModeColors{}; // the colour mode's marks, chosen at View
    mutable QImage pic1, pic2, pic3, pic4; // right palm, left palm, right back, left back (drawn on first use)
    QTimer *Timer5 = nullptr;

    // ---- Treatment planning: reminders (page 7, ReminderPanel) ---------------------------
    void ShowReminders();
    void LoadReminderControls();
    bool ValidateReminders();
    // The armed box of a row was clicked or set; a minutes edit changed.
    void CheckBox1Click(QCheckBox *Sender);
    void Edit12Change(QLineEdit *Sender);
    void Timer4Timer();
    void TimerReminderTimer();
    treat::ReminderArray Reminders{};
    bool ReminderRowsLoading = false;
    QTimer *Timer4 = nullptr;
    QTimer *TimerReminder = nullptr;

    // ---- Zone diagnostics ------------------------------------------------------------------
    void spSkinSpeedButton2Click();
    void GoToNewDiagClick();
    void TestTimer2Timer();
    QTimer *TestTimer2 = nullptr;
    // The zone testing page (on DiagnosticPanel, Page::ZoneTesting) and the template editor's
    // tab (on the page control of the questionnaire administration, Page::TemplateEditor).
    zones::ZoneTestingPage &ZoneTestingPage();
    zones::TemplateEditor &TemplateEditor();
    // Before closing: false when the practitioner keeps unsaved template work open.
    bool ZonesQueryClose();

private:
    void makeZoneTestingPage();
    QWidget *makeTemplateEditorTab();
    // The administration's page control makes the template editor's tab when first shown.
    void watchAdministrationPages();
    zones::ZoneTestingPage *zoneTesting_ = nullptr;
    zones::TemplateEditor *templateEditor_ = nullptr;

public:

    // ---- Questionnaire ---------------------------------------------------------------------
    // The interview (PageCode 4): questions of CurrentLanguage, answers in INQUIRER_BUFER.
    void spSkinSpeedButton5Click();
    void StartInquirer();
    void spSkinButton4_LClick(); // previous
    void spSkinButton5_LClick(); // next
    void spSkinButton6_LClick(); // accept
    // Degree scale: Image5_L..Image9_L choose 100..20, Image10_L..Image14_L clear it.
    void Image5_LClick(); void Image6_LClick(); void Image7_LClick(); void Image8_LClick(); void Image9_LClick();
    void Image10_LClick(); void Image11_LClick(); void Image12_LClick(); void Image13_LClick(); void Image14_LClick();
    void spSkinStdLabel18_LClick(); // acute
    void spSkinStdLabel27_LClick(); // chronic
    void Image17_LClick(); void Image19_LClick(); // left half: choose, clear
    void Image18_LClick(); void Image20_LClick(); // right half: choose, clear
    // Empties the answer buffer (every row, of whatever client) and commits.
    void DeleteBufer();
    int AnswerCount = 0;    // answers of the running interview in INQUIRER_BUFER
    int QuestionNumber = 1; // position of the question shown among the language's questions

    // The administration (PageCode 12) behind its password.
    void Inquireradministration1Click();
    void spSkinButton7_LClick();       // "Ok" of the password entry (or of the first setting)
    void spSkinXFormButton1_LClick();  // "Ok" of the password change
    void spSkinComboBox4_LCloseUp();   // a language chosen in the box
    void FillInquirerLanguages();
    bool ValidateQuestion();
    void spSkinButton1_LClick(); // insert
    void spSkinButton2_LClick(); // change
    void spSkinButton3_LClick(); // delete
    void Inquirer1TableBeforeScroll();
    void Inquirer1TableAfterScroll();
    // The questions of a language (exactly that language): INQUIRER1 filtered to them,
    // imported from Inquirer.ini beside the program when the language has none.
    void EnsureQuestions(const QString &language);

    // Services of the treatment page: the inquiry view of its three tabs, the history of
    // the answers of the shown questionnaire treatment, its marks (POINT and NEED of the
    // current INQUIRER_TREATMENT row) and the marks derived from the answers.
    void ShowInquiryTreatmentView();
    void ShowTestTreatmentView();
    // The rows of the three tabs' "Zone Algorithm" buttons laid out for a view: '+' the
    // inquiry view's wide buttons, any other the test view's.
    void ResizeZoneButtons(QChar mode);
    // The row of one tab (0 zones, 1 colour points, 2 needles) laid out for a view.
    void SetZoneButtonsWide(int tab, bool wide);
    // The three rows laid out again for their views, in the font and language shown: the
    // captions take the room they need (treatment/ZoneButtonRow.h).
    void LayOutZoneButtons();
    void BuildInquiryHistory();
    void FreeInquiryHistory();
    void SavePointColors();
    void SaveNeedleStates();
    void LoadPointColors();
    void LoadNeedleStates();
    void ApplyInquirerColors();
    void ApplyInquirerNeedles();
    // SelectedShape := the colour-point shape of that name on the left (entries 0..59) or
    // right (60..119) hand; false, and SelectedShape unchanged, when no entry has the name.
    bool FindLeftHandPoint(const QString &name);
    bool FindRightHandPoint(const QString &name);
    // The scroll events of INQUIRER_TREATMENT (they act on the treatment page only).
    void Inquirer_TreatmentBeforeScroll();
    void Inquirer_TreatmentAfterScroll();

private:
    friend struct InquirerSteps; // the questionnaire's page steps (questionnaire/InquirerSteps.h)
    int questionCount_ = 0;            // questions of the running interview
    QString interviewLanguage_;        // CurrentLanguage when the interview started
    bool questionnaireDataConnected_ = false;
    bool questionGridConnected_ = false; // the question list on the administration's grid
    bool inquiryEventsQuiet_ = false;  // the questionnaire moves INQUIRER_TREATMENT itself
    std::array<bool, 3> zoneButtonsWide_{}; // the tabs' "Zone Algorithm" rows in the inquiry view's layout
    bool adminShownBefore_ = false;
public:

    // ---- Reports ---------------------------------------------------------------------------
    // The print page (reports/PrintPage.ui on PrintPanel, Page::Print): the print options,
    // the stencil box and the print button. The ticks live in the check boxes; the report
    // blocks are made from the page's current captions.
    void spSkinSpeedButton7Click();
    void ShowPrintPanel();
    void ListStencils();
    void spSkinSpeedButton33_LClick(); // print
    void spSkinSpeedButton31Click();   // the stencil editor
    void spSkinComboBox4CloseUp();     // a choice of the stencil box
    QComboBox *StencilBox();
    QCheckBox *PrintCheckBox(int option);
    reports::PrintCaptions CurrentPrintCaptions();
    // Names each option box to assistive technology as the report names its block: the
    // caption beside it, a treatment's with whose it is (test or questionnaire).
    void NamePrintOptions();
    reports::PrintBlocks CurrentPrintBlocks() { return reports::BlocksOf(CurrentPrintCaptions()); }
    reports::PrintTicks PrintTicks();
    void SetPrintTicks(const reports::PrintTicks &ticks);
    // The options against the stencil editor's queue list.
    void PrintItemsToQueue();
    void QueueToPrintItems();
    void ClearPrintItems();
    void MergePrintItemsIntoQueue();
    // Sets the client filter on TESTS and INQUIRER_TREATMENT for the current client and keeps
    // the test the practitioner selected current; false (after the Sorry message) when the
    // client has neither a test nor an inquiry treatment.
    bool PrepareReportTables();
    // Shows the report window modally and places it for the next showing.
    void ShowReportWindow();
    // What a report of the current client is made of: the texts of the current language and
    // the client's values (the selected test, the point measurement, the inquiry treatment).
    reports::ReportTexts CurrentReportTexts();
    reports::ReportData CurrentReportData();
private:
    // The captions the print page shows now.
    reports::PrintCaptions shownPrintCaptions();
public:

    // ---- Localisation ----------------------------------------------------------------------
    void Loadlanguages1Click();
    void Editlanguage1Click();
    // Character sets (Windows numbers) of the language font and the edit font; reports convert
    // captions and client data with their code pages.
    int LanguageFontCharset = 1;
    int EditFontCharset = 1;

    // ---- Online services -------------------------------------------------------------------
    // The code posted by the manual and the update page; nothing sets it.
    QString DeviceCode;
    void U1Click();
    void MyPage2Click();
    void Update1Click();
    void Proxysettings1Click();
    void Manual1Click();
    void Onlinegraphs1Click();
    void SendMessage1Click();
    void Internetpanel1Click();
    void FillForumPage();
    void Button1Click(); // "Test login" of the internet panel
    // The internet panel's controls (EnsurePage(Page::Forum) makes them).
    ForumPage *Forum = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectFrame();
    void connectClientPage();
    void connectMeasuringPage();
    void makeMeasuringPage();
    void makeResultsPage();
    void makeForumPage();
    void connectResultsData();
    void chooseResultsChart(int kind);
    void connectTreatmentPage();
    void makeTreatmentPage();
    void connectTreatmentData();
    void layOutTreatmentPictures();
    void buildTreatmentShapes();
    void connectTestTexts();
    void openTreatmentByInquiry();
    void openTreatmentByTest();
    void EnsureTreatmentPictures();
    bool treatmentPicturesRead_ = false;
    void switchColorLight();
    void showShape(TShape *shape, bool visible);
    // Gives a shape a brush colour, and every part of its zone when it stands for a zone.
    void paintShape(TShape *shape, const QColor &colour);
    std::array<std::array<TShape *, 4>, 52> zoneParts_{}; // the shapes of each zone, first part first
    // The marks of the point recipes of a hand (entries from `from`) for a letter and a sign.
    void applyColorRecipe(const QString &letter, const QString &sign, int from);
    void applyNeedleRecipe(const QString &letter, const QString &sign, int from);
    // Runs the point recipes of the four groups of deviating values of the current test.
    template <class Apply> void applyRecipeGroups(Apply apply);
    void connectColorPlanner();
    void makeColorPlanner();
    void connectOpenPoint();
    void makeOpenPointTab();
    void connectReminders();
    void makeReminderPage();
    void connectZoneTesting();
    void makeQuestionnairePage();
    void connectMaintenance();
    void makePrintPage();
    void connectLocalisation();
    void connectOnline();
    QButtonGroup *pageButtons_ = nullptr;
    QTimer *Timer1 = nullptr;
    bool created_ = false;
    bool shown_ = false;
    bool startedUp_ = false;  // the first showing's steps are done
    bool startingUp_ = false; // the first showing's steps run
    bool closeOnceStarted_ = false; // a close asked while they ran: made once they are done
    bool rowsToMend_ = false; // the start-up's check found client rows no journal saw
    bool mending_ = false;    // the second pull that mends them runs
    std::vector<std::function<void()>> afterRowsCheck_; // WhenStartupRowsCheckOver
    void tellIfRowsCheckOver();
    bool closing_ = false;
    bool resultsDataConnected_ = false;
    bool choosingResultsRows_ = false; // ShowResultsPage moves TESTS, then draws itself
    bool treatmentDataConnected_ = false;
    std::array<treat::ReminderRowControls, treat::kReminderCount> reminderRows_{};
    void loadReminderRow(int k);
    treat::DeviceColorLight deviceLight_;
    treat::LightSlot plannerLightSlot_{&PlannerLight};
    void syncPlayer();
    void taskListChanged(int currentRow);
    void showPlannerMessage(treat::PlannerMessage message);
    treat::MixerTracks mixerTracks() const;
    QChar checkedOpenPointMeridian() const;
    const QImage &openPointPicture() const;
    unsigned pagesMade_ = 0;

signals:
    // A page made on first use now exists (its panel).
    void pageMade(QWidget *panel);
};

extern TForm1 *Form1;

// Why the data folder cannot be written (for the message when the instance lock cannot be
// made): the system's reason for a probe file that fails.
QString DataFolderWriteError(const QString &dataDir);
// Gives up this user's single-instance lock (its file goes).
void ReleaseInstanceLock();
