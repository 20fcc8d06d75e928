/*
 * Runs the diagnostics page, where a practitioner builds photo-point templates. The template's
 * pages are rows of the buffer table, and each page's points are placed by clicking its picture. A
 * page's points are ListComp nodes in points_, each with a marker, a number label and a point box.
 * SavePagePoints writes them into the row's POINTS field and LoadPagePoints rebuilds them, so each
 * page move writes the current page first and then loads the next. The selection (PointSelected
 * with current_), the blink of the newest marker, delete-on-next-click and modified_ are state
 * that most handlers reset or consult. Saving hands every buffer row to the working template
 * store; opening a template copies its pages into the buffer.
 */
#include "zones/TemplateEditor.h"

#include "core/DataModule1.h"
#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "platform/Dialogs.h"
#include "platform/WinColor.h"
#include "zones/MarkerPlaces.h"
#include "zones/PhotoPoints.h"
#include "zones/TemplateBox.h"
#include "zones/ZoneWidgets.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>

namespace zones {

namespace {

// Successive expanded point boxes stand one expanded height apart.
constexpr int kBoxStep = PointBox::kExpandedHeight;                         // 90
// Rolling a box up or down shifts the boxes below it by this difference.
constexpr int kRollStep = PointBox::kExpandedHeight - PointBox::kRolledHeight; // 69

plat::db::Table *pages()
{
    // Null while DataModule1 is unset.
    return DataModule1 ? DataModule1->Bufer1Table : nullptr;
}

bool noPages()
{
    plat::db::Table *b = pages();
    // A missing, closed or empty buffer table all count as having no page.
    return !b || !b->Active() || b->IsEmpty();
}

} // namespace

TemplateEditor::TemplateEditor(QObject *parent, const QString &dataDir) : QObject(parent), dataDir_(dataDir)
{
    // Built apart and then placed on its page control, which shows it with its controls.
    auto *page = new QWidget;
    spSkinTabSheetDiag_D1 = page;
    // setupUi creates the widgets used from here on, so it must come before any of them is
    // touched.
    setupUi(page);
    page->setWindowTitle(LangText("spSkinTabSheetDiag_D1", "Diagnostics"));
    ImageDiag_D2->setPixmap(EditorBackground(ImageDiag_D2->size()));
    Image19D->setPixmap(PrescriptionIcon());
    spSkinSpeedButtonDiag_D1->setIcon(page->style()->standardIcon(QStyle::SP_DialogOpenButton));
    // A "&" would end a point's record early.
    spSkinEditDiag_D1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^&]*")), this));

    // Each 500 ms tick toggles the blinking marker in BlinkTimerTick.
    BlinkTimer = new QTimer(this);
    BlinkTimer->setObjectName(QStringLiteral("TemplateEditorBlink"));
    BlinkTimer->setInterval(500);
    connect(BlinkTimer, &QTimer::timeout, this, &TemplateEditor::BlinkTimerTick);

    connect(spSkinButtonDiag_D6, &QPushButton::clicked, this, &TemplateEditor::spSkinButtonDiag_D6Click);
    connect(spSkinButtonDiag_D1, &QPushButton::clicked, this, &TemplateEditor::spSkinButtonDiag_D1Click);
    connect(spSkinButtonDiag_D2, &QPushButton::clicked, this, &TemplateEditor::spSkinButtonDiag_D2Click);
    connect(spSkinButtonDiag_D8, &QPushButton::clicked, this, &TemplateEditor::spSkinButtonDiag_D8Click);
    connect(spSkinButtonDiag_D12, &QPushButton::clicked, this, &TemplateEditor::spSkinButtonDiag_D12Click);
    // The open-folder button adds a page, the same as spSkinButtonDiag_D12.
    connect(spSkinSpeedButtonDiag_D1, &QToolButton::clicked, this, &TemplateEditor::spSkinButtonDiag_D12Click);
    connect(spSkinButtonDiag_D11, &QPushButton::clicked, this, &TemplateEditor::spSkinButtonDiag_D11Click);
    connect(spSkinButtonDiag_D15, &QPushButton::clicked, this, &TemplateEditor::spSkinButtonDiag_D15Click);
    connect(spSkinButtonDiag_D3, &QPushButton::clicked, this, &TemplateEditor::spSkinButtonDiag_D3Click);
    connect(spSkinButtonDiag_D9, &QPushButton::clicked, this, &TemplateEditor::spSkinButtonDiag_D9Click);
    connect(spSkinButtonDiag_D10, &QPushButton::clicked, this, &TemplateEditor::spSkinButtonDiag_D10Click);
    connect(spSkinButtonDiag_D4, &QPushButton::clicked, this, &TemplateEditor::spSkinButtonDiag_D4Click);
    connect(spSkinButtonDiag_D14, &QPushButton::clicked, this, &TemplateEditor::spSkinButtonDiag_D14Click);
    connect(spSkinButtonDiag_D5, &QPushButton::clicked, this, &TemplateEditor::spSkinButtonDiag_D5Click);
    // activated fires only on a user's choice, not on setCurrentIndex, so refilling or resetting
    // the box opens no template.
    connect(spSkinComboBoxDiag_D1, &QComboBox::activated, this, [this] { spSkinComboBoxDiag_D1Change(); });
    connect(spSkinSpinEditDiag_D1, &QSpinBox::valueChanged, this, [this] { spSkinSpinEditDiag_D1Change(); });
    connect(spSkinSpinEditDiag_D2, &QSpinBox::valueChanged, this, [this] { spSkinSpinEditDiag_D2Change(); });
    // The filter turns left clicks on the page picture into new or moved points.
    ImageDiag_D1->installEventFilter(this);
    NameScrollArea(spSkinScrollBoxDiag_D2, [] { return LangText("spSkinScrollBoxDiag_D2Name", "template"); });
    NameScrollArea(spSkinScrollBoxDiag_D1, [] { return LangText("spSkinScrollBoxL_D5Name", "points"); });
    NameScrollArea(editorPictureScroll, [] { return LangText("ImageL_D2Name", "page picture"); });

    FillTemplateBox();
    // The reset empties the buffer table and hides the picture, so the editor starts with no page.
    ResetTemplateEditor();
}

TemplateEditor::~TemplateEditor() = default;

QString TemplateEditor::pointNameText() const
{
    return LangText("PointNameD", "point name");
}

bool TemplateEditor::PageShown() const
{
    // True while the picture label is shown on the page, i.e. while a page is loaded, whether or
    // not the page itself is on screen.
    return ImageDiag_D1->isVisibleTo(spSkinTabSheetDiag_D1);
}

bool TemplateEditor::eventFilter(QObject *watched, QEvent *event)
{
    // A left press is consumed here; every other event goes on to the base filter.
    if (watched == ImageDiag_D1 && event->type() == QEvent::MouseButtonPress) {
        const auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            const QPoint at = me->position().toPoint();
            ImageDiag_D2MouseDown(at.x(), at.y());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- Templates and pages ------------------------------------------------------------------

void TemplateEditor::FillTemplateBox()
{
    // Selecting item 0 opens nothing.
    ::FillTemplateBox(spSkinComboBoxDiag_D1, SavedTemplateNames());
}

void TemplateEditor::showPageControls(bool on)
{
    // Navigation, replace picture, remove picture and the open-folder button show only while a
    // page is loaded. spSkinButtonDiag_D12 stays visible, so a first page can always be added.
    for (QWidget *w : {static_cast<QWidget *>(spSkinButtonDiag_D6), static_cast<QWidget *>(spSkinButtonDiag_D1),
                       static_cast<QWidget *>(spSkinButtonDiag_D2), static_cast<QWidget *>(spSkinButtonDiag_D8),
                       static_cast<QWidget *>(spSkinButtonDiag_D11), static_cast<QWidget *>(spSkinButtonDiag_D15),
                       static_cast<QWidget *>(spSkinSpeedButtonDiag_D1)})
        w->setVisible(on);
}

void TemplateEditor::showPicture(const QImage &image)
{
    // The picture is shown unscaled at the panel's top left; the panel grows with it, so
    // that the whole picture can be marked.
    ImageDiag_D1->setPixmap(QPixmap::fromImage(image));
    // Example: a 400 x 300 picture gives a 520 x 484 panel; an 800 x 600 one gives 800 x 600.
    const QSize panel = QSize(520, 484).expandedTo(image.size());
    spSkinPanelDiag_D1->resize(panel);
    ImageDiag_D2->resize(panel.width() - 20, panel.height() - 3);
    ImageDiag_D2->setPixmap(EditorBackground(ImageDiag_D2->size()));
    ImageDiag_D1->setGeometry(0, 0, std::max(520, image.width()), std::max(493, image.height()));
}

void TemplateEditor::LoadPagePicture()
{
    if (noPages())
        return;
    const plat::db::Field f = pages()->FieldByName(QStringLiteral("PICTURE"));
    // A null PICTURE is passed on as an empty value.
    const PictureValue value = f.isNull() ? PictureValue{} : PictureValue{false, f.asBytes()};
    showPicture(LoadTemplatePicture(value, dataDir_, QStringLiteral("ERROR while loading BLOB: ")));
}

void TemplateEditor::navigate(int move)
{
    // A name typed for the selected point is settled before the page changes.
    ConfirmPointRename();
    if (noPages())
        return;
    plat::db::Table *b = pages();
    // Example: on row 1, move -1 returns before anything is saved. First and Last always go ahead.
    if ((move == -1 && b->RecNo() <= 1) || (move == 1 && b->RecNo() >= b->RecordCount()))
        return;
    // Points are written while the cursor still stands on their own row.
    SavePagePoints();
    switch (move) {
    case -2: b->First(); break;
    case -1: b->Prior(); break;
    case 1: b->Next(); break;
    // Move 2 and any other unlisted value go to the last row.
    default: b->Last(); break;
    }
    LoadPagePicture();
    LoadPagePoints();
}

void TemplateEditor::spSkinButtonDiag_D6Click()
{
    navigate(-2);
}

void TemplateEditor::spSkinButtonDiag_D1Click()
{
    navigate(-1);
}

void TemplateEditor::spSkinButtonDiag_D2Click()
{
    navigate(1);
}

void TemplateEditor::spSkinButtonDiag_D8Click()
{
    navigate(2);
}

static QString choosePicture(QWidget *parent)
{
    return plat::openFileDialog(LangText("OpenPicture", "Open picture"), JpegFilter(), QString(),
                                parent);
}

static void setPicture(plat::db::Table *b, const QString &file)
{
    const PictureValue v = PictureFile(file);
    b->FieldByName(QStringLiteral("PICTURE")).setValue(v.isNull ? QVariant() : QVariant(v.bytes));
}

void TemplateEditor::addPageRow(const QString &file)
{
    plat::db::Table *b = pages();
    b->Append();
    // The caller sets LastPageId before this call.
    b->FieldByName(QStringLiteral("ID")).setAsInteger(LastPageId);
    setPicture(b, file);
    // A new page starts without a point list.
    b->FieldByName(QStringLiteral("POINTS")).setAsString(QStringLiteral("$"));
    b->Post();
    b->Refresh();
    // Committing with retaining keeps the transaction open for further edits.
    DataModule1->IBTransaction1->CommitRetaining();
}

void TemplateEditor::spSkinButtonDiag_D12Click()
{
    ConfirmPointRename();
    const QString file = choosePicture(spSkinTabSheetDiag_D1);
    // A cancelled dialog returns an empty name.
    if (file.isEmpty() || !pages())
        return;
    // If a page is loaded, its points are written before the new row becomes current.
    if (PageShown())
        SavePagePoints();
    PictureFileName = file;
    // The first page of a fresh template gets id 1; later pages get the next id.
    LastPageId = LastPageId <= 0 ? 1 : LastPageId + 1;
    addPageRow(file);
    // The picture is shown straight from the file, not from the row just written.
    showPicture(QImage(file));
    ImageDiag_D1->show();
    showPageControls(true);
    setModified();
}

void TemplateEditor::spSkinButtonDiag_D11Click()
{
    if (noPages())
        return;
    const QString file = choosePicture(spSkinTabSheetDiag_D1);
    if (file.isEmpty())
        return;
    plat::db::Table *b = pages();
    b->Edit();
    PictureFileName = file;
    setPicture(b, file);
    b->Post();
    DataModule1->IBTransaction1->CommitRetaining();
    showPicture(QImage(file));
    setModified();
}

void TemplateEditor::spSkinButtonDiag_D15Click()
{
    if (noPages())
        return;
    if (!plat::askYesNo(LangText("PictureDeleteConfirmation", "Do you want to remove image?"), QString(),
                        spSkinTabSheetDiag_D1))
        return;
    // The blink stops without showing its marker, since the page's widgets go next.
    stopBlink(false);
    spSkinEditDiag_D1->setText(pointNameText());
    PointSelected = false;
    current_ = nullptr;
    plat::db::Table *b = pages();
    b->Delete();
    DataModule1->IBTransaction1->CommitRetaining();
    HidePagePoints();
    setModified();
    // When the last page is gone, the editor shows no page but keeps the project name and
    // thresholds.
    if (b->IsEmpty()) {
        ImageDiag_D1->hide();
        showPageControls(false);
        return;
    }
    // After the delete, the editor shows the first remaining page.
    b->First();
    LoadPagePicture();
    LoadPagePoints();
}

QString TemplateEditor::projectName() const
{
    // Trimmed, so a name of blanks counts as empty.
    return spSkinEditDiag_D2->text().trimmed();
}

QString TemplateEditor::saveQuestion() const
{
    return LangText("SaveProjectConfirmation", "Do you wish to save your project") + u' ' + spSkinEditDiag_D2->text() +
           QStringLiteral(" ?");
}

TemplateEditor::SaveResult TemplateEditor::SaveProject(bool ask)
{
    // With no page loaded there is nothing to save.
    if (!PageShown() || noPages())
        return SaveResult::Stopped;
    ConfirmPointRename();
    if (projectName().isEmpty()) {
        plat::showMessage(LangText("ProjectNameD2", "Fill the name of project"), spSkinTabSheetDiag_D1);
        return SaveResult::Stopped;
    }
    // Declined comes only from a No to the save question; callers take it as leave to drop the
    // work.
    if (ask && !plat::askYesNo(saveQuestion(), QString(), spSkinTabSheetDiag_D1))
        return SaveResult::Declined;
    const QString name = projectName();
    // The template opened is replaced under its own name. Another template of the name is
    // replaced only when the practitioner says so, and never gets pages added: declined,
    // nothing is saved and the work stays in the editor.
    const bool own = TemplateOpened && name == openedName_;
    const bool other = !own && WorkingTemplates().Exists(name);
    if (other &&
        !plat::askYesNo(LangText("ReplaceProjectConfirmation", "Do you want to replace the saved project") + u' ' + name +
                            QStringLiteral(" ?"),
                        QString(), spSkinTabSheetDiag_D1))
        return SaveResult::Stopped;
    SavePagePoints();
    QList<PageContent> content;
    plat::db::Table *b = pages();
    for (b->First(); !b->Eof(); b->Next()) {
        const plat::db::Field pic = b->FieldByName(QStringLiteral("PICTURE"));
        content.append({pic.isNull() ? PictureValue{} : PictureValue{false, pic.asBytes()},
                        b->FieldByName(QStringLiteral("POINTS")).asString()});
    }
    // The name to replace is passed only for the opened template or a confirmed replacement,
    // otherwise an empty text.
    WorkingTemplates().Save(own || other ? name : QString(), name, spSkinSpinEditDiag_D1->value(),
                            spSkinSpinEditDiag_D2->value(), content);
    WriteLog(QStringLiteral("Template saved: ") + name);
    FillTemplateBox();
    // After a save the editor is cleared and the box refilled, so item 0 shows again.
    ResetTemplateEditor();
    plat::showMessage(LangText("SaveProjectD2", "Your project will be succesfully accepted!"), spSkinTabSheetDiag_D1);
    return SaveResult::Saved;
}

void TemplateEditor::spSkinButtonDiag_D3Click()
{
    SaveProject();
}

void TemplateEditor::spSkinButtonDiag_D9Click()
{
    // Unsaved work is let go only after the save question was answered No.
    if (modified_ && !noPages() && SaveProject() == SaveResult::Stopped)
        return;
    ResetTemplateEditor();
    const QSignalBlocker block(spSkinComboBoxDiag_D1);
    spSkinComboBoxDiag_D1->setCurrentIndex(0);
}

bool TemplateEditor::QueryClose()
{
    // Nothing unsaved, or no page, means closing loses nothing.
    if (!modified_ || noPages() || !PageShown())
        return true;
    const plat::MsgResult r = plat::messageBox(saveQuestion(), QString(), plat::MsgButtons::YesNoCancel,
                                               plat::MsgIcon::Question, spSkinTabSheetDiag_D1);
    if (r == plat::MsgResult::No)
        return true;
    // Cancel, or a save that did not complete, keeps the page open.
    return r == plat::MsgResult::Yes && SaveProject(false) == SaveResult::Saved;
}

void TemplateEditor::ResetTemplateEditor()
{
    PointSelected = false;
    current_ = nullptr;
    TemplateOpened = false;
    openedName_.clear();
    ImageDiag_D1->hide();
    stopBlink(false);
    spSkinEditDiag_D1->setText(pointNameText());
    spSkinEditDiag_D2->setText(LangText("ProjectNameD", "project name"));
    // A new template starts with thresholds 50 and 65.
    setThresholds(50, 65);
    showPageControls(false);
    HidePagePoints();
    // The buffer table is emptied only while it is open.
    if (pages() && pages()->Active())
        EmptyTable(pages());
    disarmDelete();
    modified_ = false;
}

void TemplateEditor::setThresholds(int down, int up)
{
    // loading_ keeps the change handlers from marking the template modified. Its previous value is
    // restored so a call inside another load stays quiet.
    const bool wasLoading = loading_;
    loading_ = true;
    spSkinLabelDiag_D3->setText(QString::number(down));
    spSkinLabelDiag_D4->setText(QString::number(up));
    {
        const QSignalBlocker b1(spSkinSpinEditDiag_D1), b2(spSkinSpinEditDiag_D2);
        // Both ranges are opened to 0..100 first, because the handlers tie down's maximum to up
        // and up's minimum to down. Example: with up at 40, down's maximum is 40, so down 50 would
        // otherwise be clamped to 40.
        spSkinSpinEditDiag_D1->setRange(0, 100);
        spSkinSpinEditDiag_D2->setRange(0, 100);
    }
    spSkinSpinEditDiag_D1->setValue(down);
    // Called directly as well, so the label and the limits follow even when setValue changed
    // nothing and emitted no signal.
    spSkinSpinEditDiag_D1Change();
    spSkinSpinEditDiag_D2->setValue(up);
    spSkinSpinEditDiag_D2Change();
    loading_ = wasLoading;
}

void TemplateEditor::spSkinComboBoxDiag_D1Change()
{
    // The index is read first, because a save resets the box to item 0.
    const int chosen = spSkinComboBoxDiag_D1->currentIndex();
    if (modified_ && !noPages()) {
        const SaveResult r = SaveProject();
        if (r == SaveResult::Saved)
            return; // the box shows item 0 again: nothing is opened
        if (r == SaveResult::Stopped) {
            // Nothing is let go: the box goes back to the template being edited.
            const QSignalBlocker block(spSkinComboBoxDiag_D1);
            // findText gives -1 for a missing name, which becomes item 0.
            const int shown = TemplateOpened ? spSkinComboBoxDiag_D1->findText(openedName_) : 0;
            spSkinComboBoxDiag_D1->setCurrentIndex(std::max(0, shown));
            return;
        }
        const QSignalBlocker block(spSkinComboBoxDiag_D1);
        // Declined: the work is dropped, and the chosen item is shown again before it opens.
        spSkinComboBoxDiag_D1->setCurrentIndex(chosen);
    }
    // Item 0, or an item with its text, opens nothing.
    if (chosen <= 0 || spSkinComboBoxDiag_D1->currentText() == NoTemplateText())
        return;
    const QString name = spSkinComboBoxDiag_D1->currentText().trimmed();
    TemplateOpened = true;
    openedName_ = name;
    // Pages copied from the store get ids 1, 2, 3 in order.
    LastPageId = 0;
    spSkinEditDiag_D2->setText(name);
    stopBlink(false);
    spSkinEditDiag_D1->setText(pointNameText());
    PointSelected = false;
    current_ = nullptr;
    HidePagePoints();
    // The buffer is emptied before the template's pages are copied in.
    EmptyTable(pages());

    TemplateStore s = WorkingTemplates();
    const QList<TemplatePage> found = s.Pages(name);
    if (found.isEmpty()) {
        ImageDiag_D1->hide();
        showPageControls(false);
        modified_ = false;
        return;
    }
    // The thresholds are taken from the template's first page.
    setThresholds(found.first().down, found.first().up);
    for (const TemplatePage &p : found)
        s.CopyPageToBuffer(p.id, ++LastPageId);
    DataModule1->IBTransaction1->CommitRetaining();
    // The copied rows are committed and refreshed before the cursor moves onto them.
    pages()->Refresh();
    pages()->First();
    LoadPagePicture();
    ImageDiag_D1->show();
    showPageControls(true);
    LoadPagePoints();
    // Opening a template is not an edit, so modified_ ends false.
    modified_ = false;
}

void TemplateEditor::spSkinButtonDiag_D10Click()
{
    if (spSkinComboBoxDiag_D1->currentIndex() <= 0)
        return;
    if (!plat::askYesNo(LangText("DeleteProjectConfirmation", "Do you want to remove project?"), QString(),
                        spSkinTabSheetDiag_D1))
        return;
    const QString name = spSkinComboBoxDiag_D1->currentText().trimmed();
    // The editor is reset first, which empties the buffer, and then the template is deleted from
    // the store.
    ResetTemplateEditor();
    WorkingTemplates().Delete(name);
    WriteLog(QStringLiteral("Template deleted: ") + name);
    FillTemplateBox();
}

void TemplateEditor::spSkinSpinEditDiag_D1Change()
{
    spSkinLabelDiag_D3->setText(QString::number(spSkinSpinEditDiag_D1->value()));
    // Down's maximum follows up's label, so down can never pass up.
    spSkinSpinEditDiag_D1->setMaximum(spSkinLabelDiag_D4->text().toInt());
    if (!loading_)
        setModified();
}

void TemplateEditor::spSkinSpinEditDiag_D2Change()
{
    spSkinLabelDiag_D4->setText(QString::number(spSkinSpinEditDiag_D2->value()));
    // Up's minimum follows down's label, so up can never fall below down.
    spSkinSpinEditDiag_D2->setMinimum(spSkinLabelDiag_D3->text().toInt());
    if (!loading_)
        setModified();
}

// ---- Points on the page -------------------------------------------------------------------

void TemplateEditor::placeMarker(ListComp *p, bool enlarged)
{
    // A deleted point has no marker, so there is nothing to place.
    if (!p->Marker)
        return;
    const EditorMarkerPlaces at = EditorPlaces(p->Top, p->Left, enlarged);
    p->Marker->setGeometry(at.marker);
    p->NumberLabel->move(at.numberLabel);
}

ListComp *TemplateEditor::makePoint(int top, int left, int32_t color, const QString &name,
                                    const QString &description, const QString &prescription)
{
    auto node = std::make_unique<ListComp>();
    ListComp *p = node.get();
    p->Top = top;
    p->Left = left;
    p->Name = name;
    p->Prescription = prescription;
    p->Expanded = 1;
    // The first point on a page puts its box at top 0 and takes number 1.
    if (!hasList_) {
        NextPointBoxTop = 0;
        EditorPointCount = 1;
        hasList_ = true;
    } else {
        // NextPointBoxTop is where the newest box goes. Rolling and deleting boxes move it too.
        NextPointBoxTop += kBoxStep;
        ++EditorPointCount;
    }
    // Numbers follow creation order on the page; numbers of deleted points are not reused.
    p->Number = EditorPointCount;

    p->Color = color;
    p->Marker = new TShape(spSkinPanelDiag_D1);
    // The stored colour is a 0x00BBGGRR reference, converted for the brush.
    p->Marker->setBrushColor(plat::fromColorRef(uint32_t(color)));
    NamePointMarker(p->Marker, name);
    p->NumberLabel = new QLabel(QString::number(p->Number), spSkinPanelDiag_D1);
    p->NumberLabel->resize(10, 13);
    p->NumberLabel->setAlignment(Qt::AlignCenter);
    placeMarker(p, false);
    p->Marker->show();
    p->Marker->raise();
    p->NumberLabel->show();

    p->Box = new PointBox(pointBoxesArea);
    p->Box->setNumber(p->Number);
    p->Box->setCaption(name);
    p->Box->icon()->setAccessibleName(LangText("PrescriptionOfPoint", "prescription of %1").arg(name));
    p->Box->icon()->setToolTip(LangText("FormDiag_D1", "Compounding of a point"));
    p->Box->setDescription(description);
    p->Box->move(0, NextPointBoxTop);
    p->Box->show();

    // The lambdas capture p as a raw pointer. deletePoint only marks a node Deleted and keeps it
    // in points_, so p stays valid until HidePagePoints clears the list.
    connect(p->Marker, &TShape::mouseDown, this, [this, p] { ShapeCol_D5MouseDown(p); });
    connect(p->Box, &PointBox::rollRequested, this, [this, p] { spSkinGroupBoxDiag6Resize(p); });
    connect(p->Box->icon(), &ClickLabel::clicked, this, [this, p] { Image19DMouseDown(p); });
    QPlainTextEdit *memo = p->Box->memo();
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
        // No modification is recorded while points are built from a record.
        if (loading_)
            return;
        setModified();
        // A "#" would split the description's field.
        const QString t = memo->toPlainText();
        if (!t.contains(u'#'))
            return;
        // The blocker keeps setPlainText from re-entering this handler.
        const QSignalBlocker block(memo);
        QTextCursor c = memo->textCursor();
        // Example: in "a#b#c" with the cursor at 4, two '#' lie before it. The text becomes "abc"
        // and the cursor goes to 2, before 'c'.
        const int removedBefore = int(t.left(c.position()).count(u'#'));
        const int pos = c.position() - removedBefore;
        memo->setPlainText(CleanDescription(t));
        c = memo->textCursor();
        c.setPosition(pos);
        memo->setTextCursor(c);
    });
    points_.push_back(std::move(node));
    // The colour button uses newest_ when no point is selected.
    newest_ = p;
    updateBoxArea();
    return p;
}

void TemplateEditor::updateBoxArea()
{
    pointBoxesArea->resize(PointBox::kWidth, BoxesBottom(points_));
}

void TemplateEditor::stopBlink(bool show)
{
    BlinkTimer->stop();
    // With show true, a marker stopped mid-blink while hidden is left visible.
    if (show && blinking_)
        blinking_->show();
    blinking_ = nullptr;
    blinkCount_ = 0;
}

void TemplateEditor::disarmDelete()
{
    DeleteOnNextClick = false;
    spSkinStdLabelDiag_D1->hide();
}

void TemplateEditor::BlinkTimerTick()
{
    if (!blinking_)
        return;
    // The marker starts visible, so after nine toggles it is hidden. It is then shown and the
    // timer stops: ten ticks, about five seconds.
    if (blinkCount_ == 9) {
        blinkCount_ = 0;
        blinking_->show();
        BlinkTimer->stop();
        return;
    }
    ++blinkCount_;
    blinking_->setHidden(!blinking_->isHidden());
}

void TemplateEditor::ImageDiag_D2MouseDown(int X, int Y)
{
    // An empty name field blocks placing. The field is cleared after each click, so each new point
    // needs a name typed.
    if (spSkinEditDiag_D1->text().isEmpty()) {
        plat::showMessage(LangText("PointNameNull", "Fill the name of point"), spSkinTabSheetDiag_D1);
        return;
    }
    spSkinStdLabelDiag_D1->hide();
    // Without a selection the click makes a new point; with one, it moves the selected marker
    // there.
    if (!PointSelected || !current_) {
        // A marker still blinking is shown for good before the next one blinks.
        stopBlink(true);
        // The marker's corner goes 3 pixels up and left of the click. 3LL keeps the subtraction in
        // long long before bounding.
        ListComp *p = makePoint(BoundMarkerCoordinate(Y - 3LL), BoundMarkerCoordinate(X - 3LL), int32_t(kWhite), spSkinEditDiag_D1->text(),
                                LangText("PointTextD", "point description"), QStringLiteral("%"));
        blinking_ = p->Marker;
        blinkCount_ = 0;
        BlinkTimer->start();
    } else {
        current_->Top = BoundMarkerCoordinate(Y - 3LL);
        current_->Left = BoundMarkerCoordinate(X - 3LL);
        placeMarker(current_, false);
        PointSelected = false;
        current_ = nullptr;
    }
    spSkinEditDiag_D1->clear();
    setModified();
}

void TemplateEditor::leaveSelectedPoint()
{
    // The point selected so far is drawn small again; a name typed for it is asked about.
    if (PointSelected && current_) {
        placeMarker(current_, false);
        // The marker is drawn small first; the rename question then still sees the point as
        // current_.
        ConfirmPointRename();
    }
}

void TemplateEditor::selectPoint(ListComp *p)
{
    current_ = p;
    PointSelected = true;
    placeMarker(p, true);
    spSkinEditDiag_D1->setText(p->Name);
}

void TemplateEditor::endSelection()
{
    if (current_)
        placeMarker(current_, false);
    PointSelected = false;
    current_ = nullptr;
}

void TemplateEditor::ShapeCol_D5MouseDown(ListComp *p)
{
    // A click on a deleted point is ignored.
    if (!p || p->Deleted)
        return;
    leaveSelectedPoint();
    // Off a loaded page, the previous point is let go but nothing new is selected.
    if (!PageShown())
        return;
    selectPoint(p);
    // With delete armed, the clicked point is selected and then removed at once.
    if (DeleteOnNextClick) {
        deletePoint(p);
        disarmDelete();
    }
}

void TemplateEditor::deletePoint(ListComp *p)
{
    if (blinking_ && blinking_ == p->Marker)
        stopBlink(false);
    // A rolled box takes kRolledHeight and an expanded one kBoxStep; the boxes below move up by
    // that amount.
    const int h = p->Expanded == 1 ? kBoxStep : PointBox::kRolledHeight;
    NextPointBoxTop -= h;
    MoveBoxesAfter(points_, p, -h);
    DiscardWidgets({p->Marker, p->Box, p->NumberLabel});
    p->Marker = nullptr;
    p->Box = nullptr;
    p->NumberLabel = nullptr;
    p->Deleted = true;
    PointSelected = false;
    current_ = nullptr;
    spSkinEditDiag_D1->clear();
    updateBoxArea();
    setModified();
}

void TemplateEditor::spSkinButtonDiag_D4Click()
{
    if (!PageShown())
        return;
    // Without a selection, the hint label shows and the next marker click deletes that point.
    if (!PointSelected || !current_) {
        spSkinStdLabelDiag_D1->show();
        DeleteOnNextClick = true;
        return;
    }
    if (plat::askYesNo(LangText("DeletePointConfirmation", "Do you want to remove point?"), QString(),
                       spSkinTabSheetDiag_D1))
        deletePoint(current_);
}

void TemplateEditor::spSkinButtonDiag_D14Click()
{
    // Without a list there are no points to remove.
    if (!hasList_)
        return;
    if (!plat::askYesNo(LangText("DeleteAllConfirmation", "Do you want to remove all points?"), QString(),
                        spSkinTabSheetDiag_D1))
        return;
    endSelection();
    HidePagePoints();
    setModified();
}

void TemplateEditor::spSkinButtonDiag_D5Click()
{
    // The selected point takes the colour; without a selection, the point placed or loaded
    // last on this page. A marker of another page (or of another page of the program) never.
    const bool selected = PointSelected && current_;
    ListComp *p = selected ? current_ : newest_;
    if (!p || p->Deleted)
        return;
    // The colour dialog opens at the marker's current colour.
    QColor c = p->Marker->brushColor();
    if (!plat::colorDialog(c, QString(), spSkinTabSheetDiag_D1))
        return;
    // A typed rename is settled before the selection ends.
    ConfirmPointRename();
    p->Color = int32_t(plat::toColorRef(c));
    p->Marker->setBrushColor(plat::fromColorRef(uint32_t(p->Color)));
    if (selected) {
        endSelection();
        spSkinEditDiag_D1->clear();
    }
    setModified();
}

void TemplateEditor::spSkinGroupBoxDiag6Resize(ListComp *p)
{
    if (!p || p->Deleted)
        return;
    leaveSelectedPoint();
    // Each call switches the box between rolled and expanded and moves the later boxes by
    // kRollStep.
    if (p->Expanded == 1) {
        p->Expanded = 0;
        p->Box->setRolled(true);
        MoveBoxesAfter(points_, p, -kRollStep);
        NextPointBoxTop -= kRollStep;
    } else {
        p->Expanded = 1;
        p->Box->setRolled(false);
        MoveBoxesAfter(points_, p, kRollStep);
        NextPointBoxTop += kRollStep;
    }
    updateBoxArea();
    // Rolling a box also selects its point.
    selectPoint(p);
}

void TemplateEditor::Image19DMouseDown(ListComp *p)
{
    if (!p || p->Deleted)
        return;
    leaveSelectedPoint();
    selectPoint(p);
    // The prescription form works on the selected point through SelectedPrescription and
    // SetSelectedPrescription.
    if (FormDiag_D1)
        FormDiag_D1->Execute(this);
}

void TemplateEditor::ConfirmPointRename()
{
    if (!PointSelected || !current_)
        return;
    const QString typed = spSkinEditDiag_D1->text();
    // An empty or unchanged name asks nothing.
    if (typed.isEmpty() || typed == current_->Name)
        return;
    if (!plat::askYesNo(LangText("NameEditConfirmation", "Do you want to change the name of selected point?"),
                        QString(), spSkinTabSheetDiag_D1))
        return;
    current_->Name = typed;
    current_->Box->setCaption(typed);
    NamePointMarker(current_->Marker, typed);
    setModified();
}

void TemplateEditor::SavePagePoints()
{
    // A blinking marker is left visible before the page's widgets are discarded.
    stopBlink(true);
    spSkinEditDiag_D1->setText(pointNameText());
    endSelection();
    // "$" is written for a page with no point list.
    QString written = QStringLiteral("$");
    if (hasList_) {
        QList<PhotoPoint> list;
        for (const auto &p : points_) {
            if (p->Deleted)
                continue;
            PhotoPoint rec;
            // The editor's numbers are written as they are; ReadPhotoPointList renumbers on
            // reading.
            rec.number = p->Number;
            rec.top = p->Top;
            rec.left = p->Left;
            rec.color = p->Color;
            rec.description = p->Box->description();
            rec.prescription = p->Prescription;
            rec.name = p->Name;
            list.append(rec);
        }
        written = WritePhotoPointList(list);
    }
    // The list is written only while there is a row to hold it.
    if (!noPages()) {
        plat::db::Table *b = pages();
        b->Edit();
        b->FieldByName(QStringLiteral("POINTS")).setAsString(written);
        b->Post();
        b->Refresh();
        DataModule1->IBTransaction1->CommitRetaining();
    }
    // After writing, the page's widgets are removed; without a list there are none.
    if (hasList_)
        HidePagePoints();
}

void TemplateEditor::LoadPagePoints()
{
    if (noPages())
        return;
    const ReadResult<PhotoPoint> read =
        ReadPhotoPointList(pages()->FieldByName(QStringLiteral("POINTS")).asString());
    const bool wasLoading = loading_;
    loading_ = true;
    // The reader has already bounded top and left.
    for (const PhotoPoint &r : read.items)
        makePoint(r.top, r.left, r.color, r.name, r.description, r.prescription);
    loading_ = wasLoading;
    // Points read before an error stay on the page; the error is logged and shown.
    if (!read.ok()) {
        WriteLog(QStringLiteral("ERROR ") + read.error);
        plat::messageBox(read.error, QString(), plat::MsgButtons::Ok, plat::MsgIcon::Error, spSkinTabSheetDiag_D1);
    }
}

void TemplateEditor::HidePagePoints()
{
    stopBlink(false);
    for (const auto &p : points_)
        DiscardWidgets({p->Marker, p->Box, p->NumberLabel});
    // Clearing the list frees every node, deleted ones included.
    points_.clear();
    newest_ = nullptr;
    hasList_ = false;
    NextPointBoxTop = 0;
    EditorPointCount = 0;
    current_ = nullptr;
    PointSelected = false;
    disarmDelete();
    updateBoxArea();
}

// ---- The prescription form's view of the selected point -----------------------------------

QString TemplateEditor::SelectedPrescription() const
{
    // With nothing selected the form sees a prescription with no steps.
    return current_ ? current_->Prescription : QStringLiteral("%");
}

void TemplateEditor::SetSelectedPrescription(const QString &t)
{
    if (!current_)
        return;
    current_->Prescription = t;
    setModified();
}

void TemplateEditor::PrescriptionFormClosed()
{
    endSelection();
    spSkinEditDiag_D1->clear();
}

QString TemplateEditor::UpCaption() const
{
    // The caption joins the label's text with up's value.
    return spSkinStdLabelDiag_D3->text() + u' ' + spSkinLabelDiag_D4->text();
}

QString TemplateEditor::DownCaption() const
{
    return spSkinStdLabelDiag_D6->text() + u' ' + spSkinLabelDiag_D3->text();
}

} // namespace zones
