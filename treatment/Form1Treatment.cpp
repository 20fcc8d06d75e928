// The treatment page of the main window (PageCode 5): opening it on the client's tests or on
// the client's questionnaire treatments, the source of each kind of mark, the scroll events
// of TESTS while the page is shown, the tab change and the date boxes. The zones, points,
// needles and texts have files of their own (Form1HandZones, Form1TreatmentPoints,
// Form1TestTexts).

#include "core/Form1.h"

#include "core/DataModule1.h"
#include "core/LanguageTexts.h"
#include "device/ColorOrder.h"
#include "device/DeviceLibrary.h"
#include "device/SerialColorDevice.h"
#include "evaluation/ResultTable.h"
#include "platform/Folders.h"
#include "platform/db/DataSource.h"
#include "treatment/HandZones.h"
#include "treatment/PointTables.h"
#include "treatment/Shape.h"
#include "treatment/TreatmentPictures.h"

#include <QBitmap>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

#include <functional>

using plat::db::DataSet;
using plat::db::Table;

namespace {

bool HasCurrentRow(const DataSet *ds)
{
    return ds && ds->Active() && !ds->IsEmpty() && ds->currentIndex() >= 0;
}

// Calls fn for a shape, and for every other part of its zone when it stands for a zone.
template <class Fn>
void ForShapeParts(const std::array<std::array<TShape *, 4>, 52> &zoneParts, TShape *shape, Fn fn)
{
    if (!shape)
        return;
    fn(shape);
    const QVariant position = shape->property("zonePosition");
    if (!position.isValid())
        return;
    for (TShape *part : zoneParts[size_t(position.toInt())]) {
        if (part && part != shape)
            fn(part);
    }
}

QString TestingDateText()
{
    return Lang().value(QStringLiteral("TestingDate"), QStringLiteral("Testing date"));
}

QString InquirerDateText()
{
    return Lang().value(QStringLiteral("InquirerDate"), QStringLiteral("Inquirer date"));
}

// A picture drawn beside the program; white is transparent where asked.
QPixmap ProgramPicture(const QString &file, bool whiteTransparent = false)
{
    QPixmap pm(plat::programDir() + u'/' + file);
    if (whiteTransparent && !pm.isNull())
        pm.setMask(pm.createMaskFromColor(Qt::white, Qt::MaskInColor));
    return pm;
}

// A scroll bar standing beside a scroll area moves it, and follows it.
void BindScrollBar(QScrollArea *area, QScrollBar *bar)
{
    QScrollBar *inner = area->verticalScrollBar();
    QObject::connect(inner, &QScrollBar::rangeChanged, bar, [bar, inner](int min, int max) {
        bar->setRange(min, max);
        bar->setPageStep(inner->pageStep());
    });
    QObject::connect(inner, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    QObject::connect(bar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    bar->setRange(inner->minimum(), inner->maximum());
    bar->setPageStep(inner->pageStep());
}

// A picture known by its hint.
void setHint(QWidget *w, const QString &text)
{
    w->setToolTip(text);
    w->setAccessibleName(text);
}

} // namespace

// At construction: the blink timers. The page's controls are made on first use
// (makeTreatmentPage).
void TForm1::connectTreatmentPage()
{
    connect(TimerZone, &QTimer::timeout, this, &TForm1::TimerZoneTimer);
    connect(TimerNeedle, &QTimer::timeout, this, &TForm1::TimerNeedleTimer);
}

// The treatment page's controls: the tabs with their shapes and charts, the colour planner
// and the open point, showing what waited for them.
void TForm1::makeTreatmentPage()
{
    Ui::TreatmentPage::setupUi(TreatmentPanel);
    layOutTreatmentPictures();

    for (auto [area, bar] : {std::pair{static_cast<QScrollArea *>(spSkinScrollBox5_L), spSkinScrollBar1_L},
                             std::pair{static_cast<QScrollArea *>(spSkinScrollBox5), spSkinScrollBar1},
                             std::pair{static_cast<QScrollArea *>(treatmentZoneBox), treatmentZoneScrollBar},
                             std::pair{static_cast<QScrollArea *>(InquirerBox), InquirerScrollBar},
                             std::pair{static_cast<QScrollArea *>(InquirerBox2), InquirerScroll},
                             std::pair{static_cast<QScrollArea *>(InquirerBox3), InquirerScroll2}})
        BindScrollBar(area, bar);

    buildTreatmentShapes();
    // The rows of the "Zone Algorithm" buttons take the room their captions need in the
    // language and font shown (their designed places are kept before any language changes them).
    FollowLanguage(spSkinSpeedButton28, [this] { LayOutZoneButtons(); });

    TreatmentCharts[0] = std::make_unique<eval::TreatmentChart>(ChartTreatment->chart(), QStringLiteral("BarSeries5"),
                                                                QStringLiteral("FastLineSeries1"), QStringLiteral("FastLineSeries2"));
    TreatmentCharts[1] = std::make_unique<eval::TreatmentChart>(Chart6_L->chart(), QStringLiteral("BarSeries6"),
                                                                QStringLiteral("FastLineSeries3"), QStringLiteral("FastLineSeries4"));
    TreatmentCharts[2] = std::make_unique<eval::TreatmentChart>(Chart7_L->chart(), QStringLiteral("BarSeries7"),
                                                                QStringLiteral("FastLineSeries5"), QStringLiteral("FastLineSeries6"));
    for (QChartView *view : {ChartTreatment, Chart6_L, Chart7_L})
        view->setRenderHint(QPainter::Antialiasing);

    connect(spSkinPageControl1_L, &QTabWidget::currentChanged, this, &TForm1::spSkinPageControl1_LChange);
    // A choice of the practitioner switches the source; filling the boxes does not.
    connect(DateBox2, &QComboBox::activated, this, [this] { DateBox2Change(); });
    connect(DateBox3, &QComboBox::activated, this, [this] { DateBox3Change(); });
    for (TShape *swatch : {Shape6, Shape7, Shape8, Shape9, Shape10, Shape11, Shape12, Shape13, Shape14, Shape15})
        connect(swatch, &TShape::mouseDown, this, &TForm1::Shape6MouseDown);
    auto *needles = new ClickWatcher(this);
    for (QLabel *needle : {Image31_L, Image32_L, Image33_L})
        needles->watch(needle);
    connect(needles, &ClickWatcher::clicked, this, &TForm1::Image31_LClick);

    const std::pair<QAbstractButton *, void (TForm1::*)()> buttons[] = {
        {spSkinSpeedButton26, &TForm1::spSkinSpeedButton26Click},   {spSkinSpeedButton27, &TForm1::spSkinSpeedButton27Click},
        {spSkinSpeedButton28, &TForm1::spSkinSpeedButton28Click},   {spSkinSpeedButton21, &TForm1::spSkinSpeedButton21Click},
        {spSkinSpeedButton29, &TForm1::spSkinSpeedButton29Click},   {spSkinSpeedButton25, &TForm1::spSkinSpeedButton25Click},
        {spSkinSpeedButton30_L, &TForm1::spSkinSpeedButton30_LClick}, {spSkinSpeedButton31_L, &TForm1::spSkinSpeedButton31_LClick},
        {spSkinSpeedButton32_L, &TForm1::spSkinSpeedButton32_LClick},
    };
    for (const auto &[button, handler] : buttons)
        connect(button, &QAbstractButton::clicked, this, handler);
    connectTestTexts();
    spSkinPageControl1_LChange(spSkinPageControl1_L->currentIndex());

    makeColorPlanner();
    makeOpenPointTab();
    // The point tables made at start-up find their markers now.
    BuildColorPointTable();
    BuildNeedlePointTable();
}

// The pictures take the places and sizes of their drawings: each value table holds its whole
// grid, and the point tabs' scroll boxes are never lower than their hand pictures, so the
// letters under the fingers stay in view whatever room the window's font leaves them.
void TForm1::layOutTreatmentPictures()
{
    for (QLabel *table : {ImageData, Image30_L, Image25_L})
        table->setFixedSize(eval::kResultTableSize);
    struct Hand {
        bool yin, left;
        QLabel *colour, *needle;
    };
    for (const Hand &h : {Hand{true, true, h2l, Image26_L}, Hand{false, true, hl, Image27_L},
                          Hand{false, false, hr, Image28_L}, Hand{true, false, h2r, Image29_L}}) {
        h.colour->setGeometry(treat::PointHandRect(h.yin, h.left));
        h.needle->setGeometry(treat::PointHandRect(h.yin, h.left));
    }
    for (auto [area, contents] : {std::pair{static_cast<QScrollArea *>(spSkinScrollBox5_L), treatmentColorContents},
                                  std::pair{static_cast<QScrollArea *>(spSkinScrollBox5), treatmentNeedleContents}}) {
        const QSize size(contents->width(), treat::PointTabsHeight());
        contents->setMinimumSize(size);
        contents->resize(size);
        const int frame = 2 * area->frameWidth();
        area->setMinimumSize(size + QSize(frame, frame));
    }
}

// The zone shapes and the point markers, made from the tables of their places.
void TForm1::buildTreatmentShapes()
{
    for (const treat::ZoneShapePlace &z : treat::ZoneShapePlaces()) {
        auto *s = new TShape(treatmentZoneContents);
        s->setObjectName(z.name);
        s->setShapeType(TShape::Ellipse);
        s->setGeometry(z.rect);
        s->setBrushColor(Qt::white);
        QString zone = z.name;
        int part = 0;
        if (const qsizetype u = zone.indexOf(u'_'); u >= 0) {
            part = zone.mid(u + 1).toInt() - 1;
            zone = zone.left(u);
        }
        const int position = treat::ZonePosition(zone);
        zoneParts_[size_t(position)][size_t(part)] = s;
        s->setProperty("zonePosition", position);
        s->setProperty("zoneNumber", zone.mid(4)); // "Zone10a": "10a"
        connect(s, &TShape::mouseDown, this, &TForm1::Zone1MouseDown);
    }
    const auto &points = treat::TreatmentPoints();
    for (int i = 0; i < treat::kPointCount; ++i) {
        const treat::TreatmentPoint &p = points[size_t(i)];
        struct Tab {
            QWidget *contents;
            const char *name;
            void (TForm1::*handler)(TShape *);
        };
        for (const Tab &t : {Tab{treatmentColorContents, p.colorMarker, &TForm1::Shape18_LMouseDown},
                             Tab{treatmentNeedleContents, p.needleMarker, &TForm1::Shape137_LMouseDown}}) {
            auto *s = new TShape(t.contents);
            s->setObjectName(QLatin1String(t.name));
            s->setShapeType(TShape::Circle);
            s->setGeometry(p.left, p.top, treat::kMarkerSize, treat::kMarkerSize);
            s->setBrushColor(Qt::black);
            s->setProperty("pointEntry", i);
            connect(s, &TShape::mouseDown, this, t.handler);
        }
    }
    // Zones and points are named by their number and their hand in the language shown.
    FollowLanguage(treatmentZoneContents, [this] {
        const QString zone = LangText("ZoneHint", "Zone%1");
        for (TShape *s : treatmentZoneContents->findChildren<TShape *>()) {
            if (s->property("zoneNumber").isValid())
                setHint(s, zone.arg(s->property("zoneNumber").toString()));
        }
        const QString hand[2] = {LangText("spSkinCheckradioBox1_L", "left"), LangText("spSkinCheckradioBox3_L", "right")};
        const auto &table = treat::TreatmentPoints();
        for (QWidget *contents : {treatmentColorContents, treatmentNeedleContents}) {
            for (TShape *s : contents->findChildren<TShape *>()) {
                if (const QVariant entry = s->property("pointEntry"); entry.isValid()) {
                    const int i = entry.toInt();
                    setHint(s, QLatin1String(table[size_t(i)].name) + u' ' + hand[i < treat::kRightHandFirst ? 0 : 1]);
                }
            }
        }
    });
}

// The markers belong to the page: until it is made the entries have none.
void TForm1::BuildColorPointTable()
{
    const auto &points = treat::TreatmentPoints();
    const bool made = PageMade(Page::Treatment);
    for (int i = 0; i < treat::kPointCount; ++i) {
        ColorPointTable[size_t(i)].name = QLatin1String(points[size_t(i)].name);
        ColorPointTable[size_t(i)].marker =
            made ? treatmentColorContents->findChild<TShape *>(QLatin1String(points[size_t(i)].colorMarker)) : nullptr;
    }
}

void TForm1::BuildNeedlePointTable()
{
    const auto &points = treat::TreatmentPoints();
    const bool made = PageMade(Page::Treatment);
    for (int i = 0; i < treat::kPointCount; ++i) {
        NeedlePointEntry &e = NeedlePointTable[size_t(i)];
        e.name = QLatin1String(points[size_t(i)].name);
        e.marker = made ? treatmentNeedleContents->findChild<TShape *>(QLatin1String(points[size_t(i)].needleMarker)) : nullptr;
        e.kind = treat::kNoNeedle;
        e.keptDigit = -1;
    }
    NeedleTemplate = made ? Image31_L : nullptr;
}

// The grids of the page and the scroll events of TESTS are tied to the data module when the
// page is first opened (the data module exists only after the main window).
void TForm1::connectTreatmentData()
{
    if (treatmentDataConnected_ || !DataModule1)
        return;
    treatmentDataConnected_ = true;

    const QString testTitle = Lang().value(QStringLiteral("DBGrid"), QStringLiteral("Test date time"));
    for (QTableView *view : {DBGrid4, DBGrid5, DBGrid6_L, DBGrid6}) {
        auto *model = new plat::db::TableModel(DataModule1->TestDataSource1, view);
        model->setColumns({QStringLiteral("TEST_DATE")});
        model->setColumnTitle(0, testTitle);
        model->attachView(view);
    }
    for (QTableView *view : {InquirerGrid, InquirerGrid2, InquirerGrid3}) {
        auto *model = new plat::db::TableModel(DataModule1->Inquirer_TreatmentSource, view);
        model->setColumns({QStringLiteral("DATE_INQUIRER")});
        model->setColumnTitle(0, InquirerDateText());
        model->attachView(view);
    }

    // Whatever was tied to the events before keeps running before the treatment page's part.
    plat::db::DataSetEvent before = DataModule1->TestsTableBeforeScroll;
    DataModule1->TestsTableBeforeScroll = [this, before](DataSet &ds) {
        if (before)
            before(ds);
        TreatmentTestsBeforeScroll();
    };
    plat::db::DataSetEvent after = DataModule1->TestsTableAfterScroll;
    DataModule1->TestsTableAfterScroll = [this, after](DataSet &ds) {
        if (after)
            after(ds);
        TreatmentTestsAfterScroll();
    };
}

Table *TForm1::TreatmentTests()
{
    Table *tests = DataModule1 ? DataModule1->TestsTable : nullptr;
    return HasCurrentRow(tests) ? tests : nullptr;
}

QString TForm1::TreatmentClientCode() const
{
    Table *tests = TreatmentTests();
    return tests ? tests->FieldByName(QStringLiteral("CODE_CLIENT")).asString() : QString();
}

// ---- opening the page ----------------------------------------------------------------------

void TForm1::spSkinSpeedButton4Click()
{
    const MeasuringRouteHold route(Measuring);
    EnsurePage(Page::Treatment);
    connectTreatmentData();
    // Pressed on the page itself: what the page shows is stored before it is filled anew.
    if (PageCode == pcTreatment) {
        LeaveSteps own;
        own.treatment = true;
        LeavePage(own);
    }
    const int leaving = PageCode;

    // 1. With a library other than device1.so, each press connects or disconnects the
    // serial colour light.
    if (!IsDefaultLibrary())
        switchColorLight();

    // 2.
    spSkinSpeedButton30->setVisible(false);

    // 3. The client's tests, questionnaire treatments of the current language and results;
    // the code and the language are bound, never spliced.
    const QString code = ClientForPage();
    if (DataModule1) {
        PageCodeHold quiet(PageCode, leaving == pcTreatment ? pcTreatmentBusy : leaving, leaving);
        FilterTestsByClient(code);
        if (DataModule1->Inquirer_Treatment->Active())
            DataModule1->Inquirer_Treatment->setFilter(
                QStringLiteral("UPPER(ID_CLIENT) = UPPER(CAST(? AS VARCHAR(100))) AND "
                               "UPPER(LANGUAGE) = UPPER(CAST(? AS VARCHAR(255)))"),
                {code, CurrentLanguage});
        if (DataModule1->ResultsTable->Active())
            FilterByClient(DataModule1->ResultsTable, QStringLiteral("ID_CLIENT"), code);
        if (DataModule1->TestsTable->Active())
            DataModule1->TestsTable->First();
    }

    // 4. The page being left.
    LeaveSteps steps;
    steps.reminders = steps.interview = steps.measuring = true;
    LeavePage(steps);

    // 5-6.
    const bool haveTests = DataModule1 && DataModule1->TestsTable->Active() && !DataModule1->TestsTable->IsEmpty();
    const bool haveTreatments = DataModule1 && DataModule1->Inquirer_Treatment->Active() &&
                                !DataModule1->Inquirer_Treatment->IsEmpty();
    if (haveTests) {
        openTreatmentByTest();
    } else if (haveTreatments) {
        openTreatmentByInquiry();
    } else {
        PageCode = pcNothingToTreat;
        SetPageButtonDown(spSkinSpeedButton1);
        SetPageButtonDown(nullptr);
    }
}

void TForm1::switchColorLight()
{
    const QString notConnected = ColorDeviceNotConnectedStatus();
    if (DeviceLink().DllDeviceConnected) {
        LibDeblock(0);
        LibClose();
        spSkinStatusPanel3->setText(notConnected);
        DeviceLink().DllDeviceConnected = false;
    }
    if (ComDeviceConnected) {
        SetColorDeviceColor(0, 0, 0);
        CloseComPort();
        spSkinStatusPanel3->setText(notConnected);
        ComDeviceConnected = false;
        return;
    }
    if (!FindColorDevice())
        return;
    uint8_t id[SerialColorDevice::kIdSize] = {};
    if (!ReadColorDeviceId(id)) {
        CloseComPort(); // a light that does not tell its identifier is not taken
        return;
    }
    ComDeviceId = ColorDeviceIdText(id);
    spSkinStatusPanel3->setText(DeviceIdStatus(ComDeviceId));
    ComDeviceConnected = true;
}

// The pictures drawn beside the program are read when the page is first opened; the
// needles are transparent on white.
void TForm1::EnsureTreatmentPictures()
{
    if (treatmentPicturesRead_)
        return;
    treatmentPicturesRead_ = true;
    lhand->setPixmap(ProgramPicture(treat::ZoneHandFile(true)));
    rhand->setPixmap(ProgramPicture(treat::ZoneHandFile(false)));
    h2l->setPixmap(ProgramPicture(treat::PointHandFile(true, true)));
    hl->setPixmap(ProgramPicture(treat::PointHandFile(false, true)));
    hr->setPixmap(ProgramPicture(treat::PointHandFile(false, false)));
    h2r->setPixmap(ProgramPicture(treat::PointHandFile(true, false)));
    Image26_L->setPixmap(h2l->pixmap());
    Image27_L->setPixmap(hl->pixmap());
    Image28_L->setPixmap(hr->pixmap());
    Image29_L->setPixmap(h2r->pixmap());
    int kind = 1;
    for (QLabel *needle : {Image31_L, Image32_L, Image33_L})
        needle->setPixmap(ProgramPicture(treat::NeedleFile(kind++), true));
}

// The client has questionnaire treatments but no test.
void TForm1::openTreatmentByInquiry()
{
    spSkinPageControl1_L->setCurrentWidget(spSkinTabSheet2);
    RichEdit->clear();
    RxRichEdit1->clear();
    EnsureTreatmentPictures();
    ShowOnlyPanel(TreatmentPanel);
    PageCodeHold filling(PageCode, pcTreatmentBusy, pcTreatment);
    InquirerGrid->show();
    InquirerBox->show();
    InquirerScrollBar->show();
    spSkinPageControl1_L->setTabEnabled(spSkinPageControl1_L->indexOf(spSkinTabSheet1), false);
    FreeInquiryHistory();
    BuildInquiryHistory();
    SetInquiryViewActive(1);
    ImageData->hide();
    ZoneCodes.fill(treat::zcWhite);
    PaintZones();
    ClearColorPoints();
    StopNeedleBlink();
    ClearNeedles();
    LoadPointColors();
    LoadNeedleStates();
    spSkinSpeedButton25->setEnabled(true);
    for (QComboBox *box : {DateBox, DateBox2, DateBox3})
        box->clear();
    DateBox2->addItem(InquirerDateText());
    DateBox3->addItem(InquirerDateText());
    DateBox->setCurrentIndex(-1);
    DateBox2->setCurrentIndex(0);
    DateBox3->setCurrentIndex(0);
    ZoneByTest = ColorPointsByTest = NeedlesByTest = false;
    ZoneByInquiry = ColorPointsByInquiry = NeedlesByInquiry = true;
    ShowInquiryTreatmentView();
}

// The client has at least one test: the page opens on the first one.
void TForm1::openTreatmentByTest()
{
    Table *tests = DataModule1->TestsTable;
    {
        PageCodeHold quiet(PageCode, pcTreatmentBusy, PageCode);
        tests->Last();
        DataModule1->LastTestDate = tests->FieldByName(QStringLiteral("TEST_DATE")).asDateTime();
        tests->First();
    }
    EnsureTreatmentPictures();
    ShowOnlyPanel(TreatmentPanel);
    InquirerGrid->hide();
    InquirerBox->hide();
    ImageData->show();
    spSkinPageControl1_L->setTabEnabled(spSkinPageControl1_L->indexOf(spSkinTabSheet1), true);

    ClearNeedles();
    ClearColorPoints();

    RefreshTreatmentView();
    ColorPointsDate = NeedlesDate = tests->FieldByName(QStringLiteral("TEST_DATE")).asDateTime();
    const QString code = TreatmentClientCode();
    LoadColorResults(ColorPointsDate, code);
    LoadNeedleResults(NeedlesDate, code);

    TreatmentPanelHook();
    ColorPanel->show();
    spSkinPageControl1_L->setCurrentWidget(spSkinTabSheet1);
    spSkinScrollBar1_L->show();
    ShowColorPanel();

    // A move the page makes itself stores nothing: the marks shown are the test's now, while
    // the source flags may still name the questionnaire treatment.
    plat::db::Table *treatments = DataModule1->Inquirer_Treatment;
    if (treatments->Active()) {
        PageCodeHold quiet(PageCode, pcTreatmentBusy, PageCode);
        treatments->First();
    }
    for (QComboBox *box : {DateBox, DateBox2, DateBox3}) {
        box->clear();
        box->addItem(TestingDateText());
    }
    if (HasCurrentRow(treatments) && !treatments->FieldByName(QStringLiteral("DATE_INQUIRER")).isNull()) {
        DateBox2->addItem(InquirerDateText());
        DateBox3->addItem(InquirerDateText());
    }
    for (QComboBox *box : {DateBox, DateBox2, DateBox3})
        box->setCurrentIndex(0);

    ZoneByTest = ColorPointsByTest = NeedlesByTest = true;
    ZoneByInquiry = ColorPointsByInquiry = NeedlesByInquiry = false;
    ShowTestTreatmentView();
    for (QWidget *w : {static_cast<QWidget *>(InquirerScrollBar), static_cast<QWidget *>(InquirerScroll),
                       static_cast<QWidget *>(InquirerScroll2)})
        w->hide();

    PageCode = pcTreatment;
    LoadTestTexts();
}

// ---- the current test ----------------------------------------------------------------------

void TForm1::RefreshTreatmentView()
{
    spSkinPageControl1_L->setVisible(true);
    if (SelectedShape)
        showShape(SelectedShape, true);
    SelectedShape = ZoneShape(0);
    BlinkCount = 0;
    LoadZoneCodes();
    // The value table and chart of the tab shown; the other tabs' when they are shown.
    const int shown = spSkinPageControl1_L->currentIndex();
    for (int tab = 0; tab < 3; ++tab) {
        if (tab == shown)
            DrawTreatmentTab(tab);
        else
            TreatmentTabStale[size_t(tab)] = true;
    }
    PaintZones();
}

void TForm1::TreatmentTestsBeforeScroll()
{
    if (TestsAtEnd() || PageCode != pcTreatment)
        return;
    if (ZoneByTest)
        SaveZoneCodes();
    if (ColorPointsByTest) {
        StopZoneBlink();
        SaveColorResults();
    }
    if (NeedlesByTest) {
        StopNeedleBlink();
        SaveNeedleResults();
    }
    SaveTestTexts();
}

void TForm1::TreatmentTestsAfterScroll()
{
    if (TestsAtEnd() || PageCode != pcTreatment)
        return;
    Table *tests = DataModule1->TestsTable;
    if (ZoneByTest)
        RefreshTreatmentView();
    if (ColorPointsByTest)
        ClearColorPoints();
    for (int i = 0; i < treat::kPointCount; ++i) {
        ColorPointTable[size_t(i)].marker->setVisible(true);
        NeedlePointTable[size_t(i)].marker->setVisible(true);
    }
    const QString code = TreatmentClientCode();
    if (ColorPointsByTest) {
        ColorPointsDate = tests->FieldByName(QStringLiteral("TEST_DATE")).asDateTime();
        LoadColorResults(ColorPointsDate, code);
    }
    if (NeedlesByTest) {
        ClearNeedles();
        NeedlesDate = tests->FieldByName(QStringLiteral("TEST_DATE")).asDateTime();
        LoadNeedleResults(NeedlesDate, code);
    }
    LoadTestTexts();
}

// ---- tabs and sources ----------------------------------------------------------------------

void TForm1::spSkinPageControl1_LChange(int index)
{
    if (SelectedShape)
        showShape(SelectedShape, true); // a shape cut off mid-blink is shown
    SelectedShape = nullptr;
    if (index >= 0 && index < 3 && TreatmentTabStale[size_t(index)])
        DrawTreatmentTab(index);
    QWidget *tab = spSkinPageControl1_L->widget(index);
    QString info;
    if (tab == spSkinTabSheet1)
        info = Lang().value(QStringLiteral("TextRecommendation"),
                            QStringLiteral("It is recommended to find painful points and massage them or apply a "
                                           "definite color, heat up with moxa or seed therapy."));
    else if (tab == spSkinTabSheet2)
        info = Lang().value(QStringLiteral("ColorPointInfo"), QString());
    else if (tab == spSkinTabSheet3)
        info = Lang().value(QStringLiteral("NeedlePointInfo"), QString());
    else if (tab == spSkinTabSheet4)
        info = Lang().value(QStringLiteral("OpenPointInfo"), QString()) + u' ';
    else if (tab == spSkinTabSheet5)
        info = Lang().value(QStringLiteral("ResultsInfo"), QString());
    spSkinStdLabel4->setText(info);
}

namespace {

// What a date box moves when it switches the source of the colour points or of the needles.
struct PointSourceSwitch {
    QComboBox *box;
    bool TForm1::*byTest;
    bool TForm1::*byInquiry;
    std::function<void()> saveInquiry, saveTest, clear, loadTest, loadInquiry;
    int tab; // the tab's row of the "Zone Algorithm" button (wide in the inquiry view)
    std::array<QWidget *, 3> testControls;
    std::array<QWidget *, 3> inquiryControls; // the grid, the history box, its scroll bar
    std::array<QWidget *, 2> testShown;       // the colour planner and a scroll bar
};

// Switches to the source the box shows: stores the marks being left, clears them, swaps the
// controls and loads the marks of the other source. False when nothing was to switch.
bool SwitchPointSource(TForm1 &f, const PointSourceSwitch &s)
{
    if (f.PageCode != pcTreatment)
        return false;
    const QString choice = s.box->currentText();
    const bool toTest = choice == TestingDateText();
    if (!toTest && choice != InquirerDateText())
        return false;
    if (f.*s.byTest == toTest && f.*s.byInquiry == !toTest)
        return false; // the source shown already: nothing to store or load
    f.*s.byTest = toTest;
    f.*s.byInquiry = !toTest;
    (toTest ? s.saveInquiry : s.saveTest)(); // the marks being left
    s.clear();
    f.SetZoneButtonsWide(s.tab, !toTest);
    for (QWidget *w : s.inquiryControls)
        w->setVisible(!toTest);
    for (QWidget *w : s.testControls)
        w->setVisible(toTest);
    if (toTest) {
        if (TForm1::TreatmentTests())
            s.loadTest();
        for (QWidget *w : s.testShown)
            w->show();
        f.update();
    } else {
        f.FreeInquiryHistory();
        s.inquiryControls[1]->hide();
        f.BuildInquiryHistory();
        s.inquiryControls[1]->show();
        f.SetInquiryViewActive(1);
        s.loadInquiry();
    }
    return true;
}

} // namespace

void TForm1::DateBox2Change()
{
    for (const ColorPointEntry &e : ColorPointTable) {
        if (e.marker)
            e.marker->setVisible(true);
    }
    const PointSourceSwitch colours{
        DateBox2,
        &TForm1::ColorPointsByTest,
        &TForm1::ColorPointsByInquiry,
        [this] { SavePointColors(); },
        [this] { SaveColorResults(); },
        [this] { ClearColorPoints(); },
        [this] {
            ColorPointsDate = DataModule1->TestsTable->FieldByName(QStringLiteral("TEST_DATE")).asDateTime();
            LoadColorResults(ColorPointsDate, TreatmentClientCode());
        },
        [this] { LoadPointColors(); },
        1,
        {DBGrid5, Chart6_L, Image30_L},
        {InquirerGrid2, InquirerBox2, InquirerScroll},
        {ColorPanel, spSkinScrollBar1_L},
    };
    if (SwitchPointSource(*this, colours))
        spSkinSpeedButton25->setEnabled(true);
}

void TForm1::DateBox3Change()
{
    const PointSourceSwitch needles{
        DateBox3,
        &TForm1::NeedlesByTest,
        &TForm1::NeedlesByInquiry,
        [this] { SaveNeedleStates(); },
        [this] { SaveNeedleResults(); },
        [this] {
            StopNeedleBlink();
            ClearNeedles();
        },
        [this] {
            NeedlesDate = DataModule1->TestsTable->FieldByName(QStringLiteral("TEST_DATE")).asDateTime();
            LoadNeedleResults(NeedlesDate, TreatmentClientCode());
        },
        [this] { LoadNeedleStates(); },
        2,
        {DBGrid6_L, Chart7_L, Image25_L},
        {InquirerGrid3, InquirerBox3, InquirerScroll2},
        {ColorPanel, spSkinScrollBar1},
    };
    SwitchPointSource(*this, needles);
}

// ---- blinking ------------------------------------------------------------------------------

void TForm1::showShape(TShape *shape, bool visible)
{
    ForShapeParts(zoneParts_, shape, [visible](TShape *s) { s->setVisible(visible); });
}

void TForm1::paintShape(TShape *shape, const QColor &colour)
{
    ForShapeParts(zoneParts_, shape, [&colour](TShape *s) { s->setBrushColor(colour); });
}

void TForm1::StopZoneBlink()
{
    TimerZone->stop();
    if (SelectedShape)
        showShape(SelectedShape, true);
}

void TForm1::StopNeedleBlink()
{
    TimerNeedle->stop();
    if (CurrentNeedleImage)
        CurrentNeedleImage->setVisible(true);
}

void TForm1::LeaveTreatmentBusy()
{
    if (PageMade(Page::Treatment))
        spSkinSpeedButton25->setEnabled(false);
    SetInquiryViewActive(0);
}

