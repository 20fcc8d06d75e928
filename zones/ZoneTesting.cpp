/*
 * A zone testing page that shows a saved template's pictures and points and lets the measuring
 * tick write a value for each point. Choosing a template loads its pages and builds, for each
 * point, a marker with number and value labels on the picture and a box in the scrolled list. One
 * point is current: it is highlighted, its box is expanded and its prescription is shown as rows.
 * Next, previous, marker clicks and box presses change the current point and switch the shown page
 * when the point lies on another. Points are numbered from 1 across all pages in order, so
 * points_[Number-1] is always the point with that number.
 */
#include "zones/ZoneTesting.h"

#include "core/DataModule1.h"
#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "core/SharedTypes.h"
#include "platform/Dialogs.h"
#include "platform/WinColor.h"
#include "zones/MarkerPlaces.h"
#include "zones/TemplateBox.h"
#include "zones/ZoneWidgets.h"

#include <QComboBox>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>

namespace zones {

namespace {

// Expanding a box shifts every later box and the tail by 177-59 = 118 pixels; collapsing shifts
// them back.
constexpr int kBoxHeight = 59;
constexpr int kExpandedBoxHeight = 177;
constexpr int kTailHeight = 149;
// Prescription rows start at y 8 and stand 32 apart: row three's top is 8+2*32 = 72.
constexpr int kRowStep = 32;
constexpr int kFirstRowTop = 8;
const QString kCurrentMemo = QStringLiteral("background: #8bf54b;"); // 0x4BF58B
const QString kHighlight = QStringLiteral("#8bf54b");

constexpr int kRowsWidth = 184; // the prescription rows' area, wider when a row needs it

// The size a label needs for its whole text in the font it shows, at least `least`. The
// label takes the font of the area it is made in (the program's font): with a style sheet
// in force, a control made later does not inherit it by itself.
QSize neededSize(QLabel *label, QSize least)
{
    label->setFont(label->parentWidget()->font());
    label->ensurePolished(); // a style sheet's font first
    return least.expandedTo(label->sizeHint());
}

void setBackground(QLabel *label, const QString &colour)
{
    label->setStyleSheet(QStringLiteral("background: %1; font-weight: bold;").arg(colour));
}

} // namespace

// Builds the designed widgets on the panel and names the scroll areas for accessibility. It
// creates the auto-move timer and connects the template box, the buttons and the timer. The
// picture panel is watched for resizes and the page for hiding, then the template list is filled
// and the shown choice applied.
ZoneTestingPage::ZoneTestingPage(QWidget *panel, QTimer *testTimer2, const QString &dataDir, ZoneTestingHost host)
    : QObject(panel), TestTimer2(testTimer2), dataDir_(dataDir), host_(std::move(host))
{
    setupUi(panel);
    zonePageRows->setStretch(0, 1);
    ImageL_D3->setPixmap(QPixmap::fromImage(TraceBackground()));
    ImageL_D1->setPixmap(EditorBackground(QSize(400, 300)));
    NameScrollArea(spSkinScrollBoxL_D5, [] { return LangText("spSkinScrollBoxL_D5Name", "points"); });
    // Named by the titles of their groups, which the language sets before.
    NameScrollArea(spSkinScrollBoxL_D3, [this] { return spSkinGroupBoxL_D4->title(); });
    NameScrollArea(ScrollBoxL_D6, [this] { return spSkinGroupBoxL_D2->title(); });
    spSkinScrollBoxL_D5->verticalScrollBar()->setObjectName(QStringLiteral("spSkinScrollBarL_D1"));
    spSkinScrollBoxL_D3->horizontalScrollBar()->setObjectName(QStringLiteral("spSkinScrollBarL_D3"));
    TimerAutoNext2 = new QTimer(this);
    TimerAutoNext2->setObjectName(QStringLiteral("TimerAutoNext2"));
    TimerAutoNext2->setInterval(10);

    connect(spSkinComboBoxL_D1, &QComboBox::activated, this, [this] { spSkinComboBoxL_D1Change(); });
    connect(spSkinButtonL_D5, &QPushButton::clicked, this, &ZoneTestingPage::spSkinButtonL_D5Click);
    connect(spSkinButtonL_D6, &QPushButton::clicked, this, &ZoneTestingPage::spSkinButtonL_D6Click);
    connect(TimerAutoNext2, &QTimer::timeout, this, &ZoneTestingPage::TimerAutoNext2Timer);
    spSkinPanelL_D1->installEventFilter(this);
    // The page is this object's parent, so its hide events reach the branch in eventFilter that
    // compares with parent().
    panel->installEventFilter(this);

    FillTemplateBox();
    spSkinComboBoxL_D1Change();
}

ZoneTestingPage::~ZoneTestingPage() = default;

bool ZoneTestingPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == spSkinPanelL_D1 && event->type() == QEvent::Resize) {
        spSkinPanelL_D1Resize();
    } else if (watched == parent() && event->type() == QEvent::Hide && !event->spontaneous()) {
        // The page was left: no more readings, no pending move.
        if (TestTimer2)
            TestTimer2->stop();
        TimerAutoNext2->stop();
    }
    // Events are passed on, never swallowed, so the widgets still handle their own resizes and
    // hides.
    return QObject::eventFilter(watched, event);
}

void ZoneTestingPage::FillTemplateBox()
{
    ::FillTemplateBox(spSkinComboBoxL_D1, SavedTemplateNames());
}

void ZoneTestingPage::Enter()
{
    FillTemplateBox();
    spSkinComboBoxL_D1Change();
    // Index 0 is treated as no template, so entry 1, the first saved template, is chosen. Signals
    // are blocked so the template is loaded once, by the explicit call below.
    if (spSkinComboBoxL_D1->count() > 1) {
        const QSignalBlocker block(spSkinComboBoxL_D1);
        spSkinComboBoxL_D1->setCurrentIndex(1);
    }
    spSkinComboBoxL_D1Change();
}

int ZoneTestingPage::ShownPageId() const
{
    // With no page shown (shownPage_ is -1 after a reset) the id is 0.
    return shownPage_ >= 0 && shownPage_ < pages_.size() ? pages_.at(shownPage_).id : 0;
}

int ZoneTestingPage::pageIndexOf(int pageId) const
{
    // -1 when no page has that id; showPage then shows the default picture.
    for (int i = 0; i < pages_.size(); ++i) {
        if (pages_.at(i).id == pageId)
            return i;
    }
    return -1;
}

// ---- Template choice ----------------------------------------------------------------------

void ZoneTestingPage::spSkinComboBoxL_D1Change()
{
    // All state of the previous template is reset first: counters, chart, prescription rows, step
    // labels, points and pages.
    TimerAutoNext2->stop(); // a pending move belonged to the template shown before
    NextZoneBoxTop = 0;
    ZonePointIndex = 1;
    spSkinLabelL_D1->clear();
    ChartL_D1->clear();
    ZoneLastPageId = 0;
    ClearPrescriptionRows();
    setBackground(LabelL_D1, QStringLiteral("#ffffff"));
    setBackground(LabelL_D2, QStringLiteral("#ffffff"));
    ClearZonePoints();
    pages_.clear();
    shownPage_ = -1;

    const int index = spSkinComboBoxL_D1->currentIndex();
    // Index 0, or the entry reading as no template, hides the picture and loads nothing.
    if (index <= 0 || spSkinComboBoxL_D1->currentText() == NoTemplateText()) {
        ImageL_D2->hide();
        return;
    }
    const QString name = spSkinComboBoxL_D1->currentText().trimmed();
    WriteLog(QStringLiteral("Begin searching ") + name + QStringLiteral(" in DiagnosticsTable"));
    pages_ = WorkingTemplates().Pages(name);
    WriteLog(QStringLiteral("Filtering DiagnosticsTable"));
    WriteLog(QStringLiteral("DataModule1->Bufer1Table->First();"));
    WriteLog(QStringLiteral("Loading picture from database"));
    // Page 0 is shown first; HighlightCurrentPoint switches to the current point's page if it
    // differs.
    showPage(0, QStringLiteral("ERROR while loading BLOB: "));
    WriteLog(QStringLiteral("Done loading picture from databse"));
    ImageL_D2->show();
    LoadTemplatePoints();
    if (points_.empty())
        return;
    // LoadTemplatePoints leaves current_ at the last point; the first point becomes current
    // instead.
    current_ = points_.front().get();
    HighlightCurrentPoint();
    // One empty bar for each point number, plus bar 0.
    for (int x = 0; x <= ZonePointCount; ++x)
        ChartL_D1->setBar(x, 0, QString());
}

void ZoneTestingPage::showPage(int index, const QString &logPrefix)
{
    shownPage_ = index;
    PictureValue picture; // no page: the default picture
    if (index >= 0 && index < pages_.size())
        picture = WorkingTemplates().Picture(pages_.at(index).id);
    ImageL_D2->setPicture(LoadTemplatePicture(picture, dataDir_, logPrefix));
    layoutPictureArea();
}

void ZoneTestingPage::layoutPictureArea()
{
    const QRect area = spSkinPanelL_D1->contentsRect();
    ImageL_D1->setGeometry(area);
    ImageL_D2->setGeometry(area);
    // The markers follow the picture: scaled by the factor of the page shown.
    const float f = ImageL_D2->fitFactor();
    // A factor that is not positive falls back to 1, so markers keep their recorded coordinates.
    fit_ = f > 0 ? f : 1;
    for (const auto &p : points_) {
        // Only the points of the shown page are placed; the others stay where they were.
        if (p->PageId == ShownPageId())
            placePoint(p.get(), p.get() == current_);
    }
}

void ZoneTestingPage::spSkinPanelL_D1Resize()
{
    layoutPictureArea();
}

QPoint ZoneTestingPage::MarkerPosition(const ListCompL *p) const
{
    return ImageL_D2->pos() + ScaledMarkerPosition(p->RecordTop, p->RecordLeft, fit_);
}

void ZoneTestingPage::placePoint(ListCompL *p, bool current)
{
    // The marker of the current point and of a measured one is drawn large, with its value.
    const ZoneMarkerPlaces at = ZonePlaces(MarkerPosition(p), current || !p->ValueLabel->text().isEmpty());
    p->Marker->setGeometry(at.marker);
    p->ValueLabel->setGeometry(at.valueLabel);
    p->NumberLabel->setGeometry(at.numberLabel);
}

// Pages with no points, or whose points text starts with '$', are skipped. Points read from a page
// before a read error are kept, and each failing page shows its own message. Boxes stack 59 apart
// from NextZoneBoxTop: the third box sits at 118.
void ZoneTestingPage::LoadTemplatePoints()
{
    int number = 0;
    QWidget *area = zonePointBoxesArea;
    const int boxWidth = boxAreaWidth();
    for (const TemplatePage &page : std::as_const(pages_)) {
        if (page.points.isEmpty() || page.points.startsWith(u'$'))
            continue;
        const ReadResult<PhotoPoint> read = ReadPhotoPointList(page.points);
        for (const PhotoPoint &r : read.items) {
            auto node = std::make_unique<ListCompL>();
            ListCompL *p = node.get();
            p->Number = ++number;
            p->PageId = page.id;
            p->Name = r.name;
            p->Prescription = r.prescription;
            p->RecordTop = r.top;
            p->RecordLeft = r.left;

            p->Marker = new TShape(spSkinPanelL_D1);
            p->Marker->setBrushColor(plat::fromColorRef(uint32_t(r.color)));
            NamePointMarker(p->Marker, r.name);
            p->Marker->hide();
            p->ValueLabel = new ClickLabel(spSkinPanelL_D1);
            p->ValueLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            p->ValueLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
            p->ValueLabel->setAccessibleName(LangText("ValueOfPoint", "value of %1").arg(r.name));
            p->ValueLabel->hide();
            p->NumberLabel = new QLabel(QString::number(p->Number), spSkinPanelL_D1);
            p->NumberLabel->setAlignment(Qt::AlignCenter);
            p->NumberLabel->hide();
            placePoint(p, false);

            if (number > 1)
                NextZoneBoxTop += kBoxHeight;
            p->Box = new PointBox(area);
            p->Box->resize(boxWidth, kBoxHeight);
            p->Box->move(0, NextZoneBoxTop);
            p->Box->setNumber(p->Number);
            p->Box->setCaption(r.name);
            p->Box->icon()->hide();
            p->Box->memo()->setReadOnly(true);
            p->Box->setDescription(r.description);
            p->Box->show();

            connect(p->Marker, &TShape::mouseDown, this, [this, p] { Shape75MouseDown(p); });
            connect(p->ValueLabel, &ClickLabel::clicked, this, [this, p] { spSkinStdLabel19Click(p); });
            connect(p->Box, &PointBox::pressed, this, [this, p] { spSkinGroupBoxL_3Resize(p); });
            points_.push_back(std::move(node));
            // Ends at the last point read; the caller makes the first point current.
            current_ = p;
            ZonePointCount = number;
        }
        if (!read.ok()) {
            WriteLog(QStringLiteral("ERROR ") + read.error);
            plat::messageBox(read.error, QString(), plat::MsgButtons::Ok, plat::MsgIcon::Error, spSkinPanelL_D1);
        }
    }
    if (!points_.empty() && spSkinComboBoxL_D1->currentText() != NoTemplateText()) {
        ZoneLastPageId = pages_.isEmpty() ? 0 : pages_.last().id;
        // The tail sits below the last box at that box's top plus the expanded height, so the list
        // can scroll far enough for the last box to expand.
        auto *tail = new QFrame(area);
        tail->setFrameShape(QFrame::NoFrame);
        tail->setGeometry(0, NextZoneBoxTop + kExpandedBoxHeight, 152, kTailHeight);
        tail->show();
        ZoneTailPanel = tail;
    }
    updateBoxArea();
}

// The width left for the boxes inside the fixed-width list.
int ZoneTestingPage::boxAreaWidth() const
{
    // The list's fixed width less its frame and its scroll bar.
    return spSkinScrollBoxL_D5->maximumWidth() - 2 * spSkinScrollBoxL_D5->frameWidth() -
           spSkinScrollBoxL_D5->verticalScrollBar()->sizeHint().width();
}

void ZoneTestingPage::updateBoxArea()
{
    // The area's height reaches the lowest box or the tail, whichever is lower, so the scroll box
    // can reach both.
    int bottom = BoxesBottom(points_);
    if (ZoneTailPanel)
        bottom = std::max(bottom, ZoneTailPanel->geometry().bottom() + 1);
    zonePointBoxesArea->resize(boxAreaWidth(), bottom);
}

void ZoneTestingPage::ClearZonePoints()
{
    // The widgets go through DiscardWidgets; the point records are freed when points_ is cleared.
    for (const auto &p : points_)
        DiscardWidgets({p->Marker, p->Box, p->NumberLabel, p->ValueLabel});
    points_.clear();
    current_ = nullptr;
    DiscardWidgets({ZoneTailPanel});
    ZoneTailPanel = nullptr;
    NextZoneBoxTop = 0;
    ZonePointCount = 0;
    updateBoxArea();
}

// ---- Looks --------------------------------------------------------------------------------

void ZoneTestingPage::scrollBoxes(int y)
{
    spSkinScrollBoxL_D5->verticalScrollBar()->setValue(y);
}

void ZoneTestingPage::setLook(ListCompL *p, bool current)
{
    if (!p)
        return;
    if (current) {
        p->NumberLabel->setStyleSheet(QStringLiteral("color: #ff0000;"));
        p->ValueLabel->setStyleSheet(QStringLiteral("color: #ff0000; font-weight: bold;"));
        p->Box->memo()->setStyleSheet(kCurrentMemo);
        scrollBoxes(0);
        // Scrolls the list so that the current box's top is at the scroll position.
        scrollBoxes(p->Box->y());
    } else {
        p->NumberLabel->setStyleSheet(QString());
        p->ValueLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
        p->Box->memo()->setStyleSheet(QString());
    }
    placePoint(p, current);
}

void ZoneTestingPage::moveLaterBoxes(ListCompL *p, int dy)
{
    // Every box after p and the tail move by dy, and the area's height is updated to match.
    MoveBoxesAfter(points_, p, dy);
    if (ZoneTailPanel)
        ZoneTailPanel->move(0, ZoneTailPanel->y() + dy);
    updateBoxArea();
}

void ZoneTestingPage::ExpandPointBox()
{
    // Only a collapsed box expands, so repeated calls, as from a box press and then
    // HighlightCurrentPoint, shift the later boxes only once.
    if (!current_ || current_->Box->height() != kBoxHeight)
        return;
    current_->Box->resize(current_->Box->width(), kExpandedBoxHeight);
    moveLaterBoxes(current_, kExpandedBoxHeight - kBoxHeight);
}

void ZoneTestingPage::CollapsePointBox()
{
    if (!current_ || current_->Box->height() != kExpandedBoxHeight)
        return;
    current_->Box->resize(current_->Box->width(), kBoxHeight);
    moveLaterBoxes(current_, kBoxHeight - kExpandedBoxHeight);
}

void ZoneTestingPage::hideAllMarkers()
{
    for (const auto &p : points_) {
        p->Marker->hide();
        p->NumberLabel->hide();
        p->ValueLabel->hide();
    }
}

void ZoneTestingPage::showPageMarkers()
{
    for (const auto &p : points_) {
        if (p->PageId != ShownPageId())
            continue;
        placePoint(p.get(), p.get() == current_);
        p->Marker->show();
        p->ValueLabel->show();
        p->ValueLabel->raise();
    }
    // For example "2 / 3": the shown page's id over the template's last page id.
    spSkinLabelL_D1->setText(QString::number(ShownPageId()) + QStringLiteral(" / ") + QString::number(ZoneLastPageId));
}

// Shows the current point's page if another is shown, then highlights the point, shows its
// prescription, expands its box and shows the page's markers. The caller must have cleared the
// prescription rows, or the new rows are added after the old ones.
void ZoneTestingPage::HighlightCurrentPoint()
{
    if (!current_)
        return;
    const int page = pageIndexOf(current_->PageId);
    if (page != shownPage_) {
        hideAllMarkers();
        showPage(page, QStringLiteral("ERROR while loading BLOB: "));
    }
    setLook(current_, true);
    ShowPointPrescription();
    ExpandPointBox();
    showPageMarkers();
}

// ---- Prescription -------------------------------------------------------------------------

void ZoneTestingPage::ShowPointPrescription()
{
    if (!current_)
        return;
    const ReadResult<PrescriptionStep> read = ReadPointPrescription(current_->Prescription);
    // The no-prescription label shows only when the point has no steps.
    spSkinStdLabelL_D2->setVisible(read.items.isEmpty());
    if (read.items.isEmpty()) {
        setBackground(LabelL_D1, QStringLiteral("#ffffff"));
        setBackground(LabelL_D2, QStringLiteral("#ffffff"));
    }
    if (!read.ok())
        WriteLog(QStringLiteral("ERROR ") + read.error);
    QWidget *area = prescriptionRowsArea;
    int rowsWidth = kRowsWidth;
    for (const PrescriptionStep &s : read.items) {
        // The first row resets the counters and marks which kind the first step is: LabelL_D1 for
        // a colour step, LabelL_D2 otherwise.
        if (rows_.empty()) {
            NextPrescriptionRowTop = kFirstRowTop;
            PrescriptionRowCount = 1;
            PrescriptionStepNumber = 1;
            setBackground(LabelL_D1, s.colorShown ? kHighlight : QStringLiteral("#ffffff"));
            setBackground(LabelL_D2, s.colorShown ? QStringLiteral("#ffffff") : kHighlight);
        } else {
            NextPrescriptionRowTop += kRowStep;
            ++PrescriptionRowCount;
            ++PrescriptionStepNumber;
        }
        const int t = NextPrescriptionRowTop;
        PrescriptionRow row;
        row.colorShown = s.colorShown;
        auto *number = new QLabel(QString::number(PrescriptionStepNumber), area);
        number->setStyleSheet(QStringLiteral("font-weight: bold;"));
        const QSize numberSize = neededSize(number, {8, 13});
        // The number ends just left of the frame at x 15. Its x is 14 minus its width, kept within
        // 0 to 5: width 8 gives 5, width 12 gives 2, width 20 gives 0.
        number->setGeometry(std::max(0, std::min(5, 14 - numberSize.width())), t + 2, numberSize.width(),
                            numberSize.height()); // right of it, the swatch's frame
        auto *frame = new QFrame(area);
        frame->setFrameShape(QFrame::Panel);
        frame->setFrameShadow(QFrame::Sunken);
        frame->setGeometry(15, t, 28, 18);
        auto *swatch = new QLabel(area);
        swatch->setGeometry(16, t, 26, 17);
        swatch->setStyleSheet(QStringLiteral("background: %1;").arg(plat::fromColorRef(uint32_t(s.color)).name()));
        swatch->setAccessibleName(LangText("StepColour", "colour of step %1").arg(PrescriptionStepNumber));
        // The swatch and the signal picture share one rectangle; the step's flags decide which of
        // them is visible.
        swatch->setVisible(s.colorShown);
        auto *signal = new QLabel(area);
        signal->setGeometry(16, t, 26, 17);
        signal->setScaledContents(true);
        signal->setPixmap(SignalPicture(s.signalKind));
        signal->setAccessibleName(LangText("StepSignal", "signal of step %1").arg(PrescriptionStepNumber));
        signal->setVisible(s.signalShown);
        auto *separator = new QFrame(area);
        separator->setFrameShape(QFrame::HLine);
        separator->setFrameShadow(QFrame::Sunken);
        separator->setGeometry(7, t + 26, 175, 9);
        // The texts are shown whole, the duration after the frequency however long it is.
        auto *frequency = new QLabel(FrequencyField(s) + u' ' + LangText("HzD", "Hz"), area);
        frequency->setAlignment(Qt::AlignCenter);
        frequency->setGeometry(QRect(QPoint(47, t + 3), neededSize(frequency, {91, 13})));
        auto *duration = new QLabel(QString::number(s.duration) + u' ' + LangText("SecD", "Sec"), area);
        duration->setAlignment(Qt::AlignCenter);
        // The duration starts at x 144 or 7 pixels after the frequency, whichever is further
        // right: a frequency ending at 137 gives 144, one ending at 160 gives 167.
        duration->setGeometry(QRect(QPoint(std::max(144, frequency->geometry().right() + 7), t + 3),
                                    neededSize(duration, {40, 13})));
        rowsWidth = std::max(rowsWidth, duration->geometry().right() + 1);
        row.controls = {number, frame, swatch, signal, separator, frequency, duration};
        for (QWidget *w : {static_cast<QWidget *>(number), static_cast<QWidget *>(frame),
                           static_cast<QWidget *>(separator), static_cast<QWidget *>(frequency),
                           static_cast<QWidget *>(duration)})
            w->show();
        rows_.push_back(row);
    }
    // The height covers the last row and its separator: for three rows, 72+32+4 = 108. With no
    // rows it is 0.
    area->resize(rowsWidth, rows_.empty() ? 0 : NextPrescriptionRowTop + kRowStep + 4);
}

// The counters go back to their first-row values, so the next prescription starts at the top.
void ZoneTestingPage::ClearPrescriptionRows()
{
    for (const PrescriptionRow &r : rows_)
        DiscardWidgets(r.controls);
    rows_.clear();
    PrescriptionRowCount = 1;
    PrescriptionStepNumber = 1;
    NextPrescriptionRowTop = kFirstRowTop;
    spSkinStdLabelL_D2->hide();
    prescriptionRowsArea->resize(kRowsWidth, 0);
}

// ---- Values and moves ---------------------------------------------------------------------

void ZoneTestingPage::ShowPointValue(int value)
{
    if (!current_)
        return;
    // The value goes to the current point's label. Its marker is redrawn large, and the chart bar
    // under its number is replaced.
    current_->ValueLabel->setText(QString::number(value));
    placePoint(current_, true);
    ChartL_D1->removeBar(current_->Number);
    ChartL_D1->setBar(current_->Number, value, QString::number(value));
}

void ZoneTestingPage::NextZonePoint()
{
    if (points_.empty() || !current_ || current_ == points_.back().get())
        return;
    setLook(current_, false);
    CollapsePointBox();
    // Numbers start at 1, so index Number is the next point; the last point has no next and
    // returned above.
    current_ = points_.at(size_t(current_->Number)).get();
    ZonePointIndex = current_->Number;
    setLook(current_, true);
    ExpandPointBox();
    ClearPrescriptionRows();
    // On the same page only the prescription is shown anew; otherwise that page is shown and
    // HighlightCurrentPoint redoes the looks, whose guards keep the box from expanding twice.
    if (current_->PageId == ShownPageId()) {
        ShowPointPrescription();
        return;
    }
    // The next point lies on another page: that page is shown.
    hideAllMarkers();
    showPage(pageIndexOf(current_->PageId), QStringLiteral("ERROR while loading BLOB: "));
    scrollBoxes(0);
    HighlightCurrentPoint();
}

void ZoneTestingPage::spSkinButtonL_D6Click()
{
    if (points_.empty() || !current_ || current_->Number <= 1)
        return;
    setLook(current_, false);
    CollapsePointBox();
    // Index Number-2 is the previous point.
    current_ = points_.at(size_t(current_->Number - 2)).get();
    setLook(current_, true);
    ZonePointIndex = current_->Number;
    ExpandPointBox();
    ClearPrescriptionRows();
    ShowPointPrescription();
    // The prescription is already shown; a point on another page also needs that page and its
    // markers shown.
    if (current_->PageId != ShownPageId()) {
        hideAllMarkers();
        showPage(pageIndexOf(current_->PageId), QStringLiteral("ERROR while loading BLOB to ImageL_D2: "));
        showPageMarkers();
    }
}

// A marker or value label can be clicked only while its page is shown, so no page switch is made
// here.
void ZoneTestingPage::Shape75MouseDown(ListCompL *point)
{
    if (points_.empty() || !point)
        return;
    ZonePointIndex = 0;
    setLook(current_, false);
    CollapsePointBox();
    current_ = point;
    ZonePointIndex = point->Number;
    setLook(current_, true);
    ClearPrescriptionRows();
    ShowPointPrescription();
    ExpandPointBox();
}

void ZoneTestingPage::spSkinStdLabel19Click(ListCompL *point)
{
    Shape75MouseDown(point);
}

// A pressed box may belong to another page, so that page is shown before the point is highlighted.
void ZoneTestingPage::spSkinGroupBoxL_3Resize(ListCompL *point)
{
    if (points_.empty() || !point)
        return;
    ZonePointIndex = 0;
    ClearPrescriptionRows();
    setLook(current_, false);
    CollapsePointBox();
    hideAllMarkers();
    current_ = point;
    ZonePointIndex = point->Number;
    setLook(current_, true);
    showPage(pageIndexOf(point->PageId), QStringLiteral("ERROR "));
    ExpandPointBox();
    HighlightCurrentPoint();
}

// ---- Zone calibration ---------------------------------------------------------------------

int ZoneCalibrationCurve(unsigned raw)
{
    // The reading is a ratio of two quadratics in the raw value, clamped to plus or minus one
    // million and then truncated toward zero.
    const double x = static_cast<double>(raw);
    // The square is taken in 32-bit unsigned: the largest two-byte value gives 65535*65535 =
    // 4294836225, which fits.
    const double x2 = static_cast<double>(static_cast<uint32_t>(raw) * static_cast<uint32_t>(raw));
    double q = (1.1545111 * x - 0.10530257 - 0.00083446829 * x2) / (0.010185318 * x + 1.0 - 7.9720079e-06 * x2);
    // Written as a negated test so that NaN also becomes the lower bound; an infinite quotient is
    // clamped by one of the two bounds.
    if (!(q > -1e6))
        q = -1e6;
    if (q > 1e6)
        q = 1e6;
    return static_cast<int>(q); // toward zero
}

} // namespace zones
