// The colour planner panel of the treatment page (ColorPanel): the task list with its file,
// the player that shows it on the colour light, the palette, the colour mixer and its preview.

#include "core/Form1.h"
#include "core/LanguageTexts.h"
#include "core/SmallFiles.h"
#include "platform/Dialogs.h"
#include "treatment/Palette.h"
#include "treatment/TreatmentForms.h"

#include <QFileInfo>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Paints the task grid: the colour column in the task's colour, the other two in the
// highlight colour with white text on the current row, white with black text elsewhere;
// texts 2 px right of and below the cell's corner.
class TaskGridDelegate : public QStyledItemDelegate {
public:
    TaskGridDelegate(const treat::TaskPlanner &tasks, QTableWidget *grid)
        : QStyledItemDelegate(grid), tasks_(tasks), grid_(grid)
    {
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        const int row = index.row();
        if (index.column() == 1) {
            uint32_t color = treat::clBtnFace;
            if (row >= 0 && row < treat::kTaskCapacity) {
                const treat::TaskRecord t = treat::ReadTask(tasks_.TaskList, row);
                if (!t.isEnd())
                    color = t.colorRef();
            }
            p->fillRect(r, treat::ScreenColor(color));
            return;
        }
        const bool current = row == grid_->currentRow();
        p->fillRect(r, current ? treat::ScreenColor(treat::clActiveCaption) : QColor(Qt::white));
        p->setPen(current ? Qt::white : Qt::black);
        p->drawText(r.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    }

private:
    const treat::TaskPlanner &tasks_;
    QTableWidget *grid_;
};

QPixmap playGlyph(bool pause)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (pause) {
        p.setBrush(QColor(0x3a, 0x5f, 0x9a));
        p.drawRect(3, 2, 4, 12);
        p.drawRect(9, 2, 4, 12);
    } else {
        p.setBrush(QColor(0x2e, 0x8b, 0x3e));
        const QPointF tri[3] = {QPointF(3, 2), QPointF(14, 8), QPointF(3, 14)};
        p.drawPolygon(tri, 3);
    }
    return pm;
}

// The preview button while the preview counts down: its caption and the seconds left.
QString previewCountdownText(int seconds)
{
    return LangText("Preview", "Preview") + QStringLiteral(": ") + QString::number(seconds);
}

void informationBox(const QString &text, QWidget *parent)
{
    plat::messageBox(text, QString(), plat::MsgButtons::Ok, plat::MsgIcon::Information, parent);
}

// A swatch of a colour in a shadow-coloured frame.
QImage framedSwatch(QSize size, uint32_t color)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setPen(treat::ScreenColor(treat::clBtnShadow));
    p.setBrush(treat::ScreenColor(color));
    p.drawRect(0, 0, img.width() - 1, img.height() - 1);
    return img;
}

// The rows of the client base's grid: the meridian's short name (its language key and English)
// and its letter, by which a screen reader says the meridian's whole name.
struct ClientBaseRow {
    const char *key, *english;
    char letter;
};
const ClientBaseRow kClientBaseRows[12] = {
    {"shortLung", "Lu", 'A'},           {"shortHeartConstrictor", "Pc", 'I'}, {"shortHeart", "Ht", 'E'},
    {"shortSmallIntestine", "Si", 'F'}, {"shortTripleHeater", "Th", 'J'},     {"shortLargeIntestine", "Li", 'B'},
    {"shortSpleen", "Sp", 'D'},         {"shortLiver", "Lv", 'L'},            {"shortKidney", "Ki", 'H'},
    {"shortUrinaryBladder", "Bl", 'G'}, {"shortGallBladder", "Gb", 'K'},      {"shortStomach", "St", 'C'},
};

// The fixed cells of the client base's grid in the language shown: the sides, and the
// meridians by their short names, each named by its whole name for screen readers.
void showClientBaseTexts(const TForm1 &form, QTableWidget *grid)
{
    grid->item(0, 1)->setText(LangText("left", "Left"));
    grid->item(0, 2)->setText(LangText("right", "Right"));
    for (int r = 1; r <= 12; ++r) {
        const ClientBaseRow &row = kClientBaseRows[r - 1];
        grid->item(r, 0)->setText(LangText(row.key, row.english));
        grid->item(r, 0)->setData(Qt::AccessibleTextRole, form.MeridianName(QString(QLatin1Char(row.letter))));
    }
}

} // namespace

// At construction: the light of the player and the planner's timers. The panel's controls
// are made with the treatment page (makeColorPlanner).
void TForm1::connectColorPlanner()
{
    PlannerLight = &deviceLight_;
    Tasks.setLight(&plannerLightSlot_);

    connect(TASKT, &QTimer::timeout, this, &TForm1::TASKTTimer);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
}

// The colour planner on ColorPanel, showing the task list, the swatch and the palette.
void TForm1::makeColorPlanner()
{
    Ui::ColorPlanner::setupUi(ColorPanel);
    // The client base's sheet is hidden: it has no tab, and its page stays hidden (a tab kept
    // in the bar but hidden would still be offered to screen readers as showing).
    PageControl1->removeTab(PageControl1->indexOf(TabSheet2));
    PageControl1->setCurrentWidget(TabSheet1);
    spStringGrid1->setItemDelegate(new TaskGridDelegate(Tasks, spStringGrid1));
    Image10->setPixmap(playGlyph(true));
    Image11->setPixmap(playGlyph(false));
    BitBtn7->setIcon(Image11->pixmap());
    DateTimePicker1->setTime(QTime(0, 0));
    Image8->setPicture([] {
        QImage img(21, 21, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor dots[4] = {Qt::red, QColor(0, 160, 0), Qt::blue, QColor(255, 200, 0)};
        for (int i = 0; i < 4; ++i) {
            p.setBrush(dots[i]);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(2 + (i % 2) * 9, 2 + (i / 2) * 9, 8, 8));
        }
        return img;
    }());
    connect(BitBtn1, &QAbstractButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QAbstractButton::clicked, this, &TForm1::BitBtn2Click);
    connect(BitBtn3, &QAbstractButton::clicked, this, &TForm1::BitBtn3Click);
    connect(BitBtn4, &QAbstractButton::clicked, this, &TForm1::BitBtn4Click);
    connect(BitBtn5, &QAbstractButton::clicked, this, &TForm1::BitBtn5Click);
    connect(BitBtn6, &QAbstractButton::clicked, this, &TForm1::BitBtn6Click);
    connect(BitBtn7, &QAbstractButton::clicked, this, &TForm1::BitBtn7Click);
    connect(BitBtn8, &QAbstractButton::clicked, this, &TForm1::BitBtn8Click);
    connect(BitBtn9, &QAbstractButton::clicked, this, &TForm1::BitBtn9Click);
    connect(BitBtn10, &QAbstractButton::clicked, this, &TForm1::BitBtn10Click);
    connect(trkColorFreq, &QSlider::valueChanged, this, &TForm1::trkColorFreqChange);
    FollowLanguage(lblColorFreq, [this] { trkColorFreqChange(); });
    connect(Image6, &TCanvasImage::mouseReleased, this, [this](Qt::MouseButton b, QPoint) { Image6MouseUp(b); });
    connect(Image8, &TCanvasImage::mouseReleased, this, [this](Qt::MouseButton b, QPoint) { Image6MouseUp(b); });
    connect(Image12, &TCanvasImage::mouseMoved, this, &TForm1::Image12MouseMove);
    connect(Image12, &TCanvasImage::mouseReleased, this, [this](Qt::MouseButton b, QPoint pos) {
        if (b != Qt::LeftButton)
            return;
        Image12MouseMove(pos);
        Image12Click();
    });
    // The grid repaints its highlight when the current row moves.
    connect(spStringGrid1, &QTableWidget::currentCellChanged, spStringGrid1->viewport(),
            qOverload<>(&QWidget::update));

    PaintSwatch(SwatchColor);
    Image13->resetCanvas(treat::ScreenColor(treat::clBtnFace));
    InitColorGrids();
    FollowLanguage(spSkinStringGrid2, [this] { showClientBaseTexts(*this, spSkinStringGrid2); });
    if (Tasks.TaskCount > 0)
        FillTaskGrid();
    PaintPaletteImage();
    // The mixer's refresh and the preview's countdown run while the planner exists.
    Timer2->start();
    Timer3->start();
}

void TForm1::ShowColorPanel()
{
    ColorPanel->setVisible(true);
}

// ---- Task grid -------------------------------------------------------------------------------

// The grids and the palette belong to the page: drawn when it is made.
void TForm1::InitColorGrids()
{
    if (!PageMade(Page::Treatment))
        return;
    spStringGrid1->clearContents();
    spStringGrid1->setRowCount(0);
    spStringGrid1->setColumnWidth(0, 30);
    spStringGrid1->setColumnWidth(1, 40);
    spStringGrid1->setColumnWidth(2, 51);

    // The client base's grid: one fixed row (the sides) and one fixed column (the meridians).
    spSkinStringGrid2->setRowCount(13);
    spSkinStringGrid2->setColumnCount(3);
    for (int r = 0; r <= 12; ++r) {
        for (int c = 0; c < 3; ++c) {
            auto *cell = new QTableWidgetItem;
            if (r == 0 || c == 0)
                cell->setFlags(Qt::ItemIsEnabled);
            spSkinStringGrid2->setItem(r, c, cell);
        }
    }
    showClientBaseTexts(*this, spSkinStringGrid2);
    spSkinStringGrid2->setColumnWidth(0, 25);
    spSkinStringGrid2->setColumnWidth(1, 40);
    spSkinStringGrid2->setColumnWidth(2, 40);
}

void TForm1::FillTaskGrid()
{
    spStringGrid1->setRowCount(Tasks.TaskCount);
    for (int i = 0; i < Tasks.TaskCount; ++i) {
        const treat::TaskRecord t = treat::ReadTask(Tasks.TaskList, i);
        spStringGrid1->setItem(i, 0, new QTableWidgetItem(QString::number(i)));
        spStringGrid1->setItem(i, 1, new QTableWidgetItem);
        spStringGrid1->setItem(i, 2, new QTableWidgetItem(treat::TaskTimeText(t.seconds)));
    }
    ShowProgramTotals();
    spStringGrid1->viewport()->update();
}

void TForm1::ShowProgramTotals()
{
    Label26->setText(LangText("ColorCount", "Color count") + u' ' + QString::number(Tasks.TaskCount));
    Label27->setText(LangText("TotalTime", "Total time") + u' ' + treat::SecondsToClock(Tasks.TaskTotalSeconds));
    Tasks.ListSecondsLeft = Tasks.TaskTotalSeconds;
}

void TForm1::showPlannerMessage(treat::PlannerMessage message)
{
    if (message != treat::PlannerMessage::None)
        informationBox(treat::PlannerMessageText(message), this);
}

// The play button, the step timer and the labels after the player changed its state.
void TForm1::syncPlayer()
{
    if (Tasks.Playing) {
        if (!TASKT->isActive())
            TASKT->start();
        BitBtn7->setIcon(Image10->pixmap());
        BitBtn7->setText(LangText("PauseTask", "Pause task list"));
    } else {
        TASKT->stop();
        BitBtn7->setIcon(Image11->pixmap());
        BitBtn7->setText(LangText("PlayTask", "Play task list"));
    }
    if (!Tasks.Playing && !Tasks.Paused()) {
        Label27->setText(LangText("TotalTime", "Total time") + QStringLiteral(" 00:00:00"));
        Label87->setText(LangText("Time", "Time") + QStringLiteral(" 00:00:00"));
    }
}

// After a change of the list: the grid, the totals, and a player that the change stopped.
void TForm1::taskListChanged(int currentRow)
{
    syncPlayer();
    InitColorGrids();
    FillTaskGrid();
    if (currentRow >= 0 && currentRow < Tasks.TaskCount)
        spStringGrid1->setCurrentCell(currentRow, 0);
}

void TForm1::BitBtn1Click()
{
    const treat::PlannerMessage m = Tasks.Add(SwatchColor, treat::PickerSeconds(DateTimePicker1->time()));
    if (m != treat::PlannerMessage::None) {
        showPlannerMessage(m);
        return;
    }
    taskListChanged(Tasks.TaskCount - 1);
}

void TForm1::BitBtn2Click()
{
    const int row = spStringGrid1->currentRow();
    const treat::PlannerMessage m = Tasks.Edit(row, SwatchColor, treat::PickerSeconds(DateTimePicker1->time()));
    if (m != treat::PlannerMessage::None) {
        showPlannerMessage(m);
        return;
    }
    taskListChanged(row);
}

void TForm1::BitBtn3Click()
{
    const int row = spStringGrid1->currentRow();
    const treat::PlannerMessage m = Tasks.Delete(row);
    if (m != treat::PlannerMessage::None) {
        showPlannerMessage(m);
        return;
    }
    taskListChanged(qMin(row, Tasks.TaskCount - 1));
}

void TForm1::BitBtn4Click()
{
    Tasks.DeleteAll();
    taskListChanged(-1);
}

void TForm1::BitBtn5Click()
{
    const QString path = plat::openFileDialog(OpenFileTitle(), AllFilesFilter(),
                                              DataDir + QStringLiteral("/Color"), this);
    if (path.isEmpty())
        return;
    treat::TaskListData list{};
    QString error;
    if (!treat::LoadTaskListFile(path, list, &error)) {
        informationBox(Lang().value(QStringLiteral("TaskListNotOpened"),
                                    QStringLiteral("The task list %1 cannot be opened: %2"))
                           .arg(path, error),
                       this);
        return;
    }
    Tasks.Replace(list);
    taskListChanged(-1);
}

void TForm1::BitBtn6Click()
{
    // The suffix may be appended after the dialog: the one question before replacing a file
    // is asked here, about the name written.
    const QString chosen = plat::saveFileDialog(QString(), QString(), DataDir + QStringLiteral("/Color"), this, false);
    if (chosen.isEmpty())
        return;
    const QString path = treat::TaskListFileName(chosen);
    if (QFileInfo::exists(path) &&
        !plat::askYesNo(Lang().value(QStringLiteral("TaskListReplace"),
                                     QStringLiteral("%1 already exists. Do you want to replace it?"))
                            .arg(QFileInfo(path).fileName()),
                        QString(), this))
        return;
    QString error;
    if (!treat::SaveTaskListFile(path, Tasks.TaskList, &error))
        informationBox(Lang().value(QStringLiteral("TaskListNotSaved"),
                                    QStringLiteral("The task list %1 cannot be saved: %2"))
                           .arg(path, error),
                       this);
}

void TForm1::BitBtn7Click()
{
    const treat::PlannerMessage m = Tasks.PlayOrPause(uint8_t(trkColorFreq->value()));
    syncPlayer();
    if (Tasks.Playing)
        spStringGrid1->setCurrentCell(Tasks.TaskPosition, 0);
    showPlannerMessage(m);
}

void TForm1::BitBtn8Click()
{
    Tasks.Stop();
    syncPlayer();
}

void TForm1::TASKTTimer()
{
    const treat::PlannerMessage m = Tasks.Step(uint8_t(trkColorFreq->value()));
    if (Tasks.Playing) {
        Label27->setText(LangText("TotalTime", "Total time") + u' ' + treat::SecondsToClock(Tasks.ListSecondsLeft));
        Label87->setText(LangText("Time", "Time") + u' ' + treat::SecondsToClock(Tasks.TaskSecondsLeft));
        if (spStringGrid1->currentRow() != Tasks.TaskPosition)
            spStringGrid1->setCurrentCell(Tasks.TaskPosition, 0);
        return;
    }
    // The list ended or the light failed: the player is stopped before anything is said.
    syncPlayer();
    showPlannerMessage(m);
}

void TForm1::trkColorFreqChange()
{
    lblColorFreq->setText(QString::number(trkColorFreq->value()) + u' ' + LangText("HzD", "Hz"));
}

// ---- Swatch --------------------------------------------------------------------------------

void TForm1::PaintSwatch(uint32_t color)
{
    SwatchColor = color;
    if (PageMade(Page::Treatment))
        Image6->setPicture(framedSwatch(Image6->size(), color));
}

void TForm1::Image6MouseUp(Qt::MouseButton Button)
{
    if (Button == Qt::RightButton) {
        QColor c = treat::ScreenColor(SwatchColor);
        if (plat::colorDialog(c, QString(), this))
            PaintSwatch(plat::toColorRef(c));
    } else if (Button == Qt::LeftButton && FormCTab) {
        FormCTab->move(Image6->mapToGlobal(QPoint(0, 0)));
        FormCTab->show();
        FormCTab->raise();
        FormCTab->activateWindow();
    }
}

// ---- Palette and mixer -------------------------------------------------------------------

void TForm1::PaintPaletteImage()
{
    if (PageMade(Page::Treatment))
        DrawPaletteImage(Image12, treat::ScreenColor(treat::clBtnFace));
}

void TForm1::Image12MouseMove(QPoint pos)
{
    PaletteMousePos = pos;
}

void TForm1::Image12Click()
{
    const int index = treat::PaletteCellAt(PaletteMousePos.x(), PaletteMousePos.y());
    if (index < 0)
        return;
    QColor c = treat::ScreenColor(treat::PaletteEntryColor(MAINCOLOR, index));
    if (!plat::colorDialog(c, QString(), this))
        return;
    treat::SetPaletteEntry(MAINCOLOR, index, uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
    PaintPaletteImage();
}

treat::MixerTracks TForm1::mixerTracks() const
{
    return {TrackBar1->value(), TrackBar2->value(), TrackBar3->value()};
}

void TForm1::Timer2Timer()
{
    const treat::MixerTracks t = mixerTracks();
    const auto c = t.components();
    Label35->setText(QString::number(c[0]));
    Label34->setText(QString::number(c[1]));
    Label31->setText(QString::number(c[2]));
    Image13->setPicture(framedSwatch(Image13->size(), treat::MixerColor(t)));
}

void TForm1::BitBtn9Click()
{
    if (PreviewCountdown.running())
        return;
    const treat::MixerTracks t = mixerTracks();
    if (treat::MixerColor(t) == treat::clBtnFace) {
        showPlannerMessage(treat::PlannerMessage::SelectColor);
        return;
    }
    const auto c = t.components();
    if (!PlannerLight || !PlannerLight->SendColor(c[0], c[1], c[2], uint8_t(trkColorFreq->value()))) {
        showPlannerMessage(treat::PlannerMessage::NotConnected);
        return;
    }
    for (QSlider *s : {TrackBar1, TrackBar2, TrackBar3})
        s->setEnabled(false);
    PreviewCountdown.value = treat::PreviewCountdown::kStart;
    BitBtn9->setText(previewCountdownText(PreviewCountdown.value));
}

void TForm1::Timer3Timer()
{
    switch (PreviewCountdown.tick()) {
    case treat::PreviewCountdown::Tick::Idle:
        break;
    case treat::PreviewCountdown::Tick::Counted:
        BitBtn9->setText(previewCountdownText(PreviewCountdown.value));
        break;
    case treat::PreviewCountdown::Tick::Ended:
        for (QSlider *s : {TrackBar1, TrackBar2, TrackBar3})
            s->setEnabled(true);
        if (PlannerLight)
            PlannerLight->LightOff();
        BitBtn9->setText(LangText("Preview", "Preview"));
        break;
    }
}

void TForm1::BitBtn10Click()
{
    const uint32_t mixed = treat::MixerColor(mixerTracks());
    if (mixed == treat::clBtnFace) {
        showPlannerMessage(treat::PlannerMessage::SelectColor);
        return;
    }
    const QColor c = plat::fromColorRef(mixed);
    if (treat::AddPaletteColor(MAINCOLOR, uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())) < 0) {
        informationBox(LangText("STR_LAGN39", "Palette is full."), this);
        return;
    }
    PaintPaletteImage();
}
