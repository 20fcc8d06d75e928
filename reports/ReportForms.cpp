/*
 * Builds the two report dialogs. The report window composes a report into its rich-text editor
 * each time it is opened, and prints it. The stencil editor keeps named header, footer and
 * block-queue rows in the data module's stencil table. A shared toolbar helper wires each dialog's
 * buttons to whichever editor a callback returns at click time. Unsaved stencil work lives in
 * NewStencilPending and StencilChangePending, which table scrolls, closing and the buttons offer
 * to store, while storing_ stops the table's own moves from reloading the editors. The report
 * window reads UseStencil, the queue, the header and the footer from the stencil editor, and
 * clears UseStencil after every composition.
 */
#include "reports/ReportForms.h"

#include "core/DataModule1.h"
#include "core/Form1.h"
#include "core/LanguageTexts.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QComboBox>
#include <QImageReader>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QShowEvent>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>

#include <utility>

FormOnFirstUse<TForm8> Form8("Form8");
FormOnFirstUse<TForm10> Form10("Form10");

using plat::db::Table;

// ---- the toolbar of the rich-text editors ------------------------------------------------------

bool InsertPictureFile(QTextEdit *editor, const QString &path)
{
    // The image is read whole into memory; a missing or unreadable file gives a null image.
    QImageReader reader(path);
    const QImage img = reader.read();
    if (img.isNull())
        return false;
    const QString name = reports::PngDataAddress(img);
    // The picture is registered as a document resource under its data address, so the image format
    // below resolves to it without any file on disk.
    editor->document()->addResource(QTextDocument::ImageResource, QUrl(name), img);
    QTextImageFormat f;
    f.setName(name);
    // The inserted picture is sized to the image's pixel size, so it is not scaled when inserted.
    f.setWidth(img.width());
    f.setHeight(img.height());
    editor->textCursor().insertImage(f);
    return true;
}

void ConnectRichToolbar(QWidget *form, const std::function<QTextEdit *()> &target, QAbstractButton *fontButton)
{
    // Buttons are looked up by object name, and a name the form does not have is skipped, so one
    // form may carry only part of the toolbar.
    const auto on = [form](const char *name, std::function<void()> f) {
        if (auto *b = form->findChild<QAbstractButton *>(QLatin1String(name)))
            QObject::connect(b, &QAbstractButton::clicked, form, f);
    };
    // Each action calls target() at click time, not at connect time, so a target that changes
    // (such as the stencil editor's tab) is honoured.
    on("spSkinSpeedButton1_L", [target] { target()->clear(); });
    on("spSkinSpeedButton4_L", [target] { target()->cut(); });
    on("spSkinSpeedButton5_L", [target] { target()->copy(); });
    on("spSkinSpeedButton6_L", [target] { target()->paste(); });
    on("spSkinSpeedButton7_L", [target] { target()->undo(); });
    on("spSkinSpeedButton8_L", [target] { target()->redo(); });
    on("spSkinSpeedButton12_L", [target] { target()->setAlignment(Qt::AlignLeft); });
    on("spSkinSpeedButton13_L", [target] { target()->setAlignment(Qt::AlignHCenter); });
    on("spSkinSpeedButton11_L", [target] { target()->setAlignment(Qt::AlignRight); });
    on("spSkinSpeedButton10_L", [target, form] {
        // A cancelled dialog gives an empty path, and then nothing is inserted.
        const QString path = plat::openFileDialog(LangText("OpenPicture", "Open picture"),
                                                  QStringLiteral("JPEG Image (*.jpg)|*.jpg"), QString(), form);
        if (!path.isEmpty())
            InsertPictureFile(target(), path);
    });
    // The font button is optional; a form that handles its own font (the report window) passes
    // nullptr.
    if (fontButton)
        QObject::connect(fontButton, &QAbstractButton::clicked, form, [target, form] {
            QTextEdit *e = target();
            QFont f = e->currentFont();
            // The dialog starts from the editor's current font, and a cancel leaves the editor
            // unchanged.
            if (plat::fontDialog(f, LangText("Font", "Font"), form)) {
                e->setCurrentFont(f);
                e->setFocus();
            }
        });
}

// ---- the report window ---------------------------------------------------------------------------------

TForm8::TForm8(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setObjectName(QStringLiteral("Form8"));
    // The report window has a single editor, and its font button is handled by
    // spSkinSpeedButton2_LClick instead of the shared toolbar.
    ConnectRichToolbar(this, [this] { return Rich; }, nullptr);
    connect(spSkinSpeedButton2_L, &QAbstractButton::clicked, this, &TForm8::spSkinSpeedButton2_LClick);
    connect(spSkinSpeedButton1, &QAbstractButton::clicked, this, &TForm8::spSkinSpeedButton1Click);
}

void TForm8::spSkinSpeedButton2_LClick()
{
    // The dialog starts from DialogFont, not from the caret's font, so the last choice carries
    // over. A cancel changes neither DialogFont nor the editor.
    QFont f = DialogFont;
    if (!plat::fontDialog(f, LangText("Font", "Font"), this))
        return;
    // DialogFont is also handed to the composer as reportFont on the next FormShow, so the choice
    // applies to later reports too.
    DialogFont = f;
    Rich->setCurrentFont(f);
    Rich->setFocus();
}

void TForm8::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Composed when the window is opened; a restore from the task bar (a show event of the
    // window system) keeps the report and what the practitioner changed in it.
    if (!e->spontaneous())
        FormShow();
}

void TForm8::done(int r)
{
    // The report is emptied before the dialog ends.
    FormClose();
    QDialog::done(r);
}

bool TForm8::FormShow()
{
    // The stencil editor may be absent, which is why every use below checks it.
    TForm10 *editor = Form10.get();
    // However the composition ends, the next report is the print page's again.
    struct ClearStencilState {
        TForm10 *editor;
        // This runs on every exit from FormShow, including the early return without Form1 and any
        // exception not caught below, so a stencil request applies to one composition only.
        ~ClearStencilState()
        {
            if (editor)
                editor->UseStencil = false;
        }
    } clear{editor};

    // The outputs are reset before the Form1 check, so a run that fails or returns early leaves
    // zero counts and no pictures.
    Rich->clear();
    Pictures.clear();
    Separators = Lines = 0;
    LastError.clear();
    ProgressSteps = 0;
    if (!Form1)
        return false;
    spSkinSpeedButton1->setText(Lang().value(QStringLiteral("Label18_L"), QStringLiteral("Print")));

    bool ok = true;
    Composing = true;
    try {
        const reports::ReportTexts texts = Form1->CurrentReportTexts();
        const reports::ReportData data = Form1->CurrentReportData();
        reports::ReportComposer composer(Rich->document(), data, texts, plat::programDir());
        // With a stencil, the queue comes from the editor's list. Otherwise the composer follows
        // Form1's print ticks.
        const bool useStencil = editor && editor->UseStencil;
        QStringList queue;
        if (useStencil) {
            // If the stencil was not applied through the editor's OK button, Form1's print items
            // are merged into the queue before it is read.
            if (!editor->StencilApplied)
                Form1->MergePrintItemsIntoQueue();
            queue = editor->Queue();
        }
        const reports::PrintTicks ticks = Form1->PrintTicks();
        composer.reportFont = DialogFont;
        // The bar's maximum is the number of sections the composer expects, so each onSection call
        // moves it one step.
        ComposeProgress->setRange(0, useStencil ? composer.sectionCount(queue) : composer.sectionCount(ticks));
        ComposeProgress->setValue(0);
        ComposeProgress->setVisible(true);
        composer.onSection = [this](const QString &) {
            ++ProgressSteps;
            // The value is clamped. For example, with a maximum of 5 and 7 callbacks, the bar
            // stays at 5.
            ComposeProgress->setValue(std::min(ProgressSteps, ComposeProgress->maximum()));
            // Events are processed so the bar repaints during a long composition, but user input
            // is left out, so nothing can act on the form mid-composition.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        if (useStencil)
            composer.composeStencil(queue, editor->ReportHeader(), editor->ReportFooter());
        else
            composer.composeDefault(ticks);
        Pictures = composer.pictures();
        Separators = composer.separators();
        Lines = composer.lines();
    } catch (const std::exception &e) {
        ok = false;
        LastError = QString::fromUtf8(e.what());
    }
    // These steps run whether or not composition succeeded, so the print panel is shown and the
    // caret is put at the report's start even after a failure.
    Composing = false;
    ComposeProgress->setVisible(false);
    Form1->ShowPrintPanel();
    Form1->PageCode = pcPrint;
    QTextCursor c(Rich->document());
    c.movePosition(QTextCursor::Start);
    Rich->setTextCursor(c);
    Rich->ensureCursorVisible();
    if (!ok)
        plat::messageBox(LangText("ReportFailed", "The report could not be composed: ") + LastError, QString(),
                         plat::MsgButtons::Ok, plat::MsgIcon::Warning, this);
    return ok;
}

void TForm8::FormClose()
{
    Rich->clear();
}

void TForm8::PrintReport(QPrinter &printer)
{
    // The printed job is always titled "print", whatever the report holds.
    printer.setDocName(QStringLiteral("print"));
    Rich->document()->print(&printer);
}

void TForm8::spSkinSpeedButton1Click()
{
    // A high-resolution printer makes pictures and text print at the device's resolution rather
    // than at screen resolution.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintReport(printer);
}

// ---- the stencil editor -------------------------------------------------------------------------------

TForm10::TForm10(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setObjectName(QStringLiteral("Form10"));
    ConnectRichToolbar(
        this, [this] { return spSkinPageControl1->currentWidget() == spSkinTabSheet1 ? HeaderRich : FooterRich; },
        FontButton);
    connect(CreateButton, &QAbstractButton::clicked, this, &TForm10::CreateButtonClick);
    connect(ChangeButton, &QAbstractButton::clicked, this, &TForm10::ChangeButtonClick);
    connect(spSkinButton1, &QAbstractButton::clicked, this, &TForm10::spSkinButton1Click);
    connect(DeleteButton, &QAbstractButton::clicked, this, &TForm10::DeleteButtonClick);
    connect(OkButton, &QAbstractButton::clicked, this, &TForm10::OkButtonClick);
    connect(spSkinSpeedButton2, &QAbstractButton::clicked, this, &TForm10::spSkinSpeedButton2Click);
    connect(spSkinSpeedButton1, &QAbstractButton::clicked, this, &TForm10::spSkinSpeedButton1Click);
    // Without a data module the grid gets no model, and refreshGridTitle then finds none and does
    // nothing.
    if (DataModule1) {
        auto *model = new plat::db::TableModel(DataModule1->StencilDataSource, StencilGrid);
        model->setColumns({QStringLiteral("STENCIL_NAME")});
        model->attachView(StencilGrid);
        refreshGridTitle();
    }
}

void TForm10::refreshGridTitle()
{
    // The cast fails, and nothing happens, when the grid has no TableModel.
    if (auto *model = qobject_cast<plat::db::TableModel *>(StencilGrid->model()))
        model->setColumnTitle(0, StencilLabel->text());
}

void TForm10::LanguageApplied()
{
    // Pending flags are dropped without offering to store them.
    NewStencilPending = StencilChangePending = false;
    ClearStencilEditors();
    spSkinListBox1->clear();
    setEditing(false);
    spSkinEdit1->setEnabled(false);
    ChangeButton->setEnabled(true);
    spSkinButton1->setEnabled(false);
    refreshGridTitle();
}

QStringList TForm10::Queue() const
{
    QStringList out;
    // The items are read top to bottom. The up and down buttons set this order, and the composer
    // receives it as given.
    for (int i = 0; i < spSkinListBox1->count(); ++i)
        out.append(spSkinListBox1->item(i)->text());
    return out;
}

void TForm10::SetQueue(const QStringList &entries)
{
    spSkinListBox1->clear();
    spSkinListBox1->addItems(entries);
}

QString TForm10::storedForReport(const QTextEdit *editor, const QString &column) const
{
    // This returns the row's stored text, not the editor's current text. It is empty when the
    // editor is blank, there is no data module, or the table has no rows.
    if (!reports::HoldsContent(*editor->document()) || !DataModule1 || DataModule1->StencilTable->IsEmpty())
        return QString();
    return reports::ReadStoredRichText(DataModule1->StencilTable->FieldByName(column).asBytes());
}

QString TForm10::ReportHeader() const
{
    return storedForReport(HeaderRich, QStringLiteral("HEADER"));
}

QString TForm10::ReportFooter() const
{
    return storedForReport(FooterRich, QStringLiteral("FOOTER"));
}

void TForm10::setEditing(bool on)
{
    HeaderRich->setEnabled(on);
    FooterRich->setEnabled(on);
    spSkinSpeedButton2->setEnabled(on);
    spSkinSpeedButton1->setEnabled(on);
}

void TForm10::StencilTableAfterScroll()
{
    Table *t = DataModule1->StencilTable;
    // The editors are left alone while a store or delete moves the table, and while a new stencil
    // is being entered, since loading the row would overwrite the unsaved entry.
    if (storing_ || NewStencilPending || t->Eof() || t->IsEmpty())
        return;
    // A row that was just scrolled to is shown read-only until Change is pressed.
    setEditing(false);
    HeaderRich->setHtml(reports::ReadStoredRichText(t->FieldByName(QStringLiteral("HEADER")).asBytes()));
    FooterRich->setHtml(reports::ReadStoredRichText(t->FieldByName(QStringLiteral("FOOTER")).asBytes()));
    spSkinEdit1->setText(t->FieldByName(QStringLiteral("STENCIL_NAME")).asString());
    spSkinEdit1->setEnabled(false);
    SetQueue(reports::ReadStencilQueue(t->FieldByName(QStringLiteral("QUEUE")).asString()));
}

void TForm10::StencilTableBeforeScroll()
{
    if (storing_)
        return;
    // Pending work is offered for storing before the table moves; what is stored is the
    // editor's own stencil, never the row being left under another stencil's name.
    for (auto [pending, kind] : {std::pair{&NewStencilPending, StoreKind::Append},
                                 std::pair{&StencilChangePending, StoreKind::Rewrite}}) {
        if (!*pending)
            continue;
        // The grid is disabled while the question and the store run, and enabled again afterwards.
        StencilGrid->setEnabled(false);
        offerStore(kind);
        *pending = false;
        StencilGrid->setEnabled(true);
    }
    spSkinButton1->setEnabled(false);
}

void TForm10::offerStore(StoreKind kind)
{
    // Only Ok stores. The store is marked as coming from the question, which makes the name
    // required and, for a rewrite, rewrites LANGUAGE.
    if (plat::messageBox(LangText("SaveQuestion", "Do you want to save data?"), QString(), plat::MsgButtons::OkCancel, plat::MsgIcon::None, this) ==
        plat::MsgResult::Ok)
        StoreStencil(kind, true);
}

bool TForm10::StoreStencil(StoreKind kind, bool fromQuestion)
{
    Table *t = DataModule1->StencilTable;
    const QString name = spSkinEdit1->text().trimmed();
    const QStringList queue = Queue();
    const QString queueText = reports::WriteStencilQueue(queue);
    const auto refuse = [this](const QString &message) {
        plat::messageBox(message, QString(), plat::MsgButtons::Ok, plat::MsgIcon::Warning, this);
        return false;
    };
    // Checks run in order, and the first one that fails shows its message and stores nothing. A
    // rewrite from the save button skips the name check, since it does not write the name.
    if (kind == StoreKind::Append || fromQuestion) {
        if (name.isEmpty())
            return refuse(LangText("MustWriteName", "You must write the name"));
    }
    if (kind == StoreKind::Append && queue.isEmpty())
        return refuse(LangText("MustChoosePrinterValue", "You must choose printer value"));
    // Queue entries the stored queue text cannot represent are listed by name in the refusal.
    const QStringList bad = reports::EntriesQueueCannotHold(queue);
    if (!bad.isEmpty())
        return refuse(LangText("QueueCannotHold",
                           "These report blocks cannot be kept in a stencil (a \"#\", or a leading \"&\"): ") +
                      bad.join(QStringLiteral(", ")));
    // The length limit applies to the encoded queue text, not to the number of entries.
    if (queueText.size() > reports::kStencilQueueLength)
        return refuse(LangText("QueueTooLong", "The stencil holds too many report blocks to be kept."));
    if (kind == StoreKind::Append) {
        if (name.size() > reports::kStencilNameLength)
            return refuse(LangText("StencilNameTooLong", "The name is too long: at most 30 characters."));
        const int nameColumn = t->FieldByName(QStringLiteral("STENCIL_NAME")).index();
        // Duplicates are found by comparing the trimmed names exactly, so names differing only in
        // case count as different.
        for (int i = 0, n = t->RecordCount(); i < n; ++i)
            if (t->textAt(i, nameColumn).trimmed() == name)
                return refuse(LangText("StencilNameUsed", "A stencil of this name exists already."));
    }

    // The Done guard resets storing_ on every exit, including the refusals and the catch below.
    storing_ = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{storing_};
    const QString language = Form1 ? Form1->CurrentLanguage.toUpper() : QString();
    try {
        if (kind == StoreKind::Append) {
            // The flag is cleared before Append, so the scroll events Append raises are not taken
            // for pending work. The catch below restores it on failure.
            NewStencilPending = false;
            t->Append();
            t->FieldByName(QStringLiteral("STENCIL_NAME")).setAsString(name);
            t->FieldByName(QStringLiteral("PRIORITY")).setAsString(QStringLiteral("0"));
            t->FieldByName(QStringLiteral("LANGUAGE")).setAsString(language);
        } else {
            // A rewrite with no rows stored has nothing to edit and returns false without a
            // message.
            if (t->IsEmpty())
                return false;
            t->Edit();
            // A rewrite keeps STENCIL_NAME. LANGUAGE is changed only when the store comes from a
            // save question.
            if (fromQuestion)
                t->FieldByName(QStringLiteral("LANGUAGE")).setAsString(language);
        }
        t->FieldByName(QStringLiteral("QUEUE")).setAsString(queueText);
        // An empty editor leaves the stored HEADER or FOOTER unchanged on a rewrite, and unset on
        // an append.
        if (reports::HoldsContent(*HeaderRich->document()))
            t->FieldByName(QStringLiteral("HEADER")).setAsBytes(reports::HtmlWithPictures(*HeaderRich->document()).toUtf8());
        if (reports::HoldsContent(*FooterRich->document()))
            t->FieldByName(QStringLiteral("FOOTER")).setAsBytes(reports::HtmlWithPictures(*FooterRich->document()).toUtf8());
        t->Post();
        DataModule1->IBTransaction1->CommitRetaining();
    } catch (const plat::db::Error &e) {
        // A failed Post or commit cancels a half-made edit or append, so the table returns to
        // browsing.
        if (t->state() != plat::db::DataSet::dsBrowse)
            t->Cancel();
        if (kind == StoreKind::Append)
            NewStencilPending = true;
        return refuse(QString::fromUtf8(e.what()));
    }
    if (kind == StoreKind::Append && Form1) {
        // The print page's stencil box lists the stencils again and shows "Default".
        QComboBox *box = Form1->StencilBox();
        // The box lists every row's name in table order, then "Default", which is selected.
        box->clear();
        for (int i = 0; i < t->RecordCount(); ++i)
            box->addItem(t->textAt(i, t->FieldByName(QStringLiteral("STENCIL_NAME")).index()));
        box->addItem(QStringLiteral("Default"));
        box->setCurrentIndex(box->count() - 1);
    }
    return true;
}

void TForm10::ClearStencilEditors()
{
    spSkinEdit1->clear();
    HeaderRich->clear();
    FooterRich->clear();
}

void TForm10::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Set up when opened; a restore from the task bar keeps the stencil being entered.
    if (!e->spontaneous())
        FormShow();
}

void TForm10::FormShow()
{
    refreshGridTitle(); // a window made after the language run has its texts since
    NewStencilPending = false;
    StencilChangePending = false;
    ChangeButton->setEnabled(true);
    spSkinButton1->setEnabled(false);
}

void TForm10::done(int r)
{
    // closing_ stops FormClose from running again if done is reached a second time while its save
    // questions are open. QDialog::done still runs each time.
    if (!closing_) {
        closing_ = true;
        FormClose();
        closing_ = false;
    }
    QDialog::done(r);
}

void TForm10::FormClose()
{
    if (NewStencilPending)
        offerStore(StoreKind::Append);
    if (StencilChangePending)
        offerStore(StoreKind::Rewrite);
    // StencilApplied is cleared here, so a stencil applied through OK affects only the composition
    // that followed it.
    NewStencilPending = StencilChangePending = StencilApplied = false;
}

void TForm10::CreateButtonClick()
{
    plat::showMessage(LangText("Warning", "Stencil language must to be the same of application language then it will be used"),
                      this);
    // A change in progress is offered for storing first and ends here: the new stencil
    // never lands on the stencil that was being changed.
    if (StencilChangePending) {
        offerStore(StoreKind::Rewrite);
        StencilChangePending = false;
    }
    NewStencilPending = true;
    ClearStencilEditors();
    // This runs after the editors are cleared, so the new stencil starts from Form1's print items.
    if (Form1)
        Form1->PrintItemsToQueue();
    spSkinEdit1->setEnabled(true);
    setEditing(true);
    // Change stays disabled until the new stencil is stored or abandoned.
    ChangeButton->setEnabled(false);
    spSkinButton1->setEnabled(true);
}

void TForm10::ChangeButtonClick()
{
    // Change leaves the name field disabled, so a rewrite never renames a stencil.
    if (NewStencilPending || DataModule1->StencilTable->IsEmpty())
        return; // a new stencil is being entered: there is nothing stored to change
    StencilChangePending = true;
    setEditing(true);
    spSkinButton1->setEnabled(true);
}

void TForm10::spSkinButton1Click()
{
    if (NewStencilPending) {
        // A refused append keeps the new stencil and what was typed.
        if (!StoreStencil(StoreKind::Append))
            return;
        NewStencilPending = false;
        spSkinButton1->setEnabled(false);
        ChangeButton->setEnabled(true);
    }
    // If a stored append leaves a change also pending, the change is stored next. A refused store
    // returns and keeps the editors open for correction.
    if (StencilChangePending) {
        if (!StoreStencil(StoreKind::Rewrite))
            return;
        StencilChangePending = false;
    }
    StencilChangePending = false;
    spSkinButton1->setEnabled(false);
    ChangeButton->setEnabled(true);
    setEditing(false);
    spSkinEdit1->setEnabled(false);
    // The editor shows the stored stencil it now stands on.
    StencilTableAfterScroll();
}

void TForm10::DeleteButtonClick()
{
    Table *t = DataModule1->StencilTable;
    if (t->IsEmpty())
        return;
    // The row deleted is the one that was current when Delete was pressed. Storing a pending
    // new stencil first moves the table onto it; an appended row stands after the rows read,
    // so the pressed row keeps its place.
    const int pressed = t->RecNo();
    // Any pending work is offered for storing, and then the row that was current is selected
    // again, if storing moved the table.
    StencilTableBeforeScroll();
    if (t->RecNo() != pressed)
        t->setRecNo(pressed);
    // storing_ keeps the scroll events from Delete and Refresh from loading a row into the editors
    // being cleared below.
    storing_ = true;
    try {
        t->Delete();
        DataModule1->IBTransaction1->CommitRetaining();
        t->Refresh();
    } catch (const plat::db::Error &e) {
        // On a database error, the message is shown and the editors and lists are left as they
        // were.
        storing_ = false;
        plat::messageBox(QString::fromUtf8(e.what()), QString(), plat::MsgButtons::Ok, plat::MsgIcon::Warning, this);
        return;
    }
    storing_ = false;
    ClearStencilEditors();
    spSkinListBox1->clear();
    if (!Form1)
        return;
    Form1->ListStencils();
    // Form1's print items are cleared or rebuilt from the queue, depending on whether its relisted
    // stencil box shows "Default".
    if (Form1->StencilBox()->currentText() == QLatin1String("Default"))
        Form1->ClearPrintItems();
    else
        Form1->QueueToPrintItems();
}

void TForm10::spSkinSpeedButton2Click()
{
    const int i = spSkinListBox1->currentRow();
    // A value of -1 means no row is selected, and 0 means the top row; neither can move up. For
    // example, row 3 is taken out and put back in at 2, and stays selected.
    if (i <= 0)
        return;
    spSkinListBox1->insertItem(i - 1, spSkinListBox1->takeItem(i));
    spSkinListBox1->setCurrentRow(i - 1);
}

void TForm10::spSkinSpeedButton1Click()
{
    const int i = spSkinListBox1->currentRow();
    // Moving down is refused when nothing is selected or the last row is selected. For a list of 4
    // items, row 3 is the last and stays put.
    if (i < 0 || i >= spSkinListBox1->count() - 1)
        return;
    spSkinListBox1->insertItem(i + 1, spSkinListBox1->takeItem(i));
    spSkinListBox1->setCurrentRow(i + 1);
}

void TForm10::OkButtonClick()
{
    if (!Form1)
        return;
    // When Form1 does not prepare its report tables, nothing is shown.
    if (!Form1->PrepareReportTables())
        return;
    // With tests present, the stencil is applied directly from the editor's queue, without merging
    // print items, and the editor closes.
    if (!DataModule1->TestsTable->IsEmpty()) {
        UseStencil = true;
        StencilApplied = true;
        Form1->ShowReportWindow();
        close();
    } else {
        // Otherwise a stencil is used only when Form1's box names one. StencilApplied stays unset,
        // so the report merges print items into the queue first, and the editor stays open.
        UseStencil = Form1->StencilBox()->currentText() != QLatin1String("Default");
        Form1->ShowReportWindow();
    }
}
