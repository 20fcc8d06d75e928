// The client page of the main window: the client list, the quick search, the card of the
// current client and the card editor.

#include "core/Form1.h"

#include "core/ClientCard.h"
#include "core/DataModule1.h"
#include "core/FileWrites.h"
#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "core/Synchronization.h"
#include "core/ToolbarIcons.h"
#include "platform/Checkpoint.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/DataSource.h"

#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>

namespace {

// Runs a function for the events of the objects it is installed on; true swallows the event.
class EventHook : public QObject {
public:
    // The parent takes ownership of the hook, so it is deleted with that object; every use in this
    // file makes the watched widget itself the parent.
    EventHook(QObject *parent, std::function<bool(QObject *, QEvent *)> hook)
        : QObject(parent), hook_(std::move(hook))
    {
    }

protected:
    // The hook's answer is passed straight back to Qt: true stops the event before it reaches the
    // watched object, false lets it through unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override { return hook_(watched, event); }

private:
    std::function<bool(QObject *, QEvent *)> hook_;
};

// The table name handed to SynchronizeClientTable after a card is accepted or deleted.
const QString kClients = QStringLiteral("CLIENTS");

// A picture from the bytes of FOTO; a null image with the reason in *error when they hold none.
QImage photoImage(const QByteArray &bytes, QString *error)
{
    // The bytes are read from memory through a read-only buffer, so no file is touched and the
    // reader can detect the format from the data itself.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Auto-transform applies any orientation recorded in the image, so a photo taken on its side
    // is shown upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // The error text is written only on failure and only when a pointer is given; a successful
    // read leaves *error as it was.
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

// The picture scaled to fit the box, keeping its proportions (the label centres it).
QPixmap fitted(const QImage &image, const QSize &box)
{
    // The whole picture always fits inside the box. For example, an 800x600 image in a 200x200 box
    // becomes 200x150.
    return QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The picture under the editor's photo: a head-and-shoulders outline that invites a click.
QPixmap photoPlaceholder(const QSize &size)
{
    // Everything is proportional to the size. For a 100x120 pixmap, the head is a circle of radius
    // 20 centred at (50, 43.2). The shoulders are a curve from (16, 103.2) to (84, 103.2), bulging
    // up to the 0.6 height.
    QPixmap pm(size);
    pm.fill(QColor(0xf4, 0xf6, 0xf9));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc9, 0xd1, 0xdc));
    const qreal w = size.width(), h = size.height();
    p.drawEllipse(QPointF(w / 2, h * 0.36), w * 0.2, w * 0.2);
    QPainterPath body;
    body.moveTo(w * 0.16, h * 0.86);
    body.cubicTo(w * 0.16, h * 0.6, w * 0.84, h * 0.6, w * 0.84, h * 0.86);
    body.closeSubpath();
    p.drawPath(body);
    return pm;
}

} // namespace

// Wires the signals, event hooks, fonts and icons of the client page. Every call adds its
// connections and filters again, so a second call would fire each slot twice.
void TForm1::connectClientPage()
{
    // Accept and Delete reach the synchronisation through this member, not by calling
    // SynchronizeTable directly.
    SynchronizeClientTable = SynchronizeTable;

    // Search.
    spSkinEdit1->setMaxLength(kClientSearchMaxLength);
    // Every edit of the search text refilters the list at once; there is no search button.
    connect(spSkinEdit1, &QLineEdit::textChanged, this, &TForm1::spSkinEdit1Change);
    // Its clear button shows only while there is text; it is made with the first text, as its
    // picture costs a look through the desktop's icon themes on a real display.
    connect(spSkinEdit1, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Once enabled, the button stays enabled; Qt itself hides it again whenever the line is
        // empty.
        if (!text.isEmpty())
            spSkinEdit1->setClearButtonEnabled(true);
    });
    // Switching to another text mode reruns the search on the current text under that mode. The
    // birthday button is wired separately because it swaps in the date box instead.
    for (QRadioButton *r : {findId, findName, findSurname, findCity, findAdress, findPhone, findEmail})
        connect(r, &QRadioButton::clicked, this, &TForm1::spSkinEdit1Change);
    connect(findBirthday, &QRadioButton::clicked, this, &TForm1::findBirthdayClick);
    connect(spSkinDateEdit2, &DateMaskEdit::dateChanged, this, &TForm1::spSkinDateEdit2DateChange);
    // Each single-character key press is offered to spSkinEdit1KeyPress, which may rewrite the
    // character through FilterSearchKey.
    spSkinEdit1->installEventFilter(new EventHook(spSkinEdit1, [this](QObject *, QEvent *e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        // Keys that carry no text, or more than one character, such as arrows or composed input,
        // pass through untouched.
        const QString text = static_cast<QKeyEvent *>(e)->text();
        if (text.size() != 1)
            return false;
        QChar key = text[0];
        spSkinEdit1KeyPress(key);
        // Only a character turned into 17 is swallowed; any other result lets the original press
        // reach the line edit.
        return key == QChar(17); // not entered
    }));

    // Card buttons and their link labels.
    connect(spSkinSpeedButton11, &QAbstractButton::clicked, this, &TForm1::AddClientCard);
    // Each link label runs the same slot as the button beside it, so both routes behave
    // identically.
    connect(spSkinStdLabel1, &QLabel::linkActivated, this, &TForm1::AddClientCard);
    connect(spSkinSpeedButton13, &QAbstractButton::clicked, this, &TForm1::EditClientCard);
    connect(spSkinStdLabel3, &QLabel::linkActivated, this, &TForm1::EditClientCard);
    connect(spSkinSpeedButton12, &QAbstractButton::clicked, this, &TForm1::DeleteClientCard);
    connect(spSkinStdLabel2, &QLabel::linkActivated, this, &TForm1::DeleteClientCard);
    for (QToolButton *b : {spSkinSpeedButton11, spSkinSpeedButton13, spSkinSpeedButton12})
        b->setFixedSize(24, 24);
    for (QToolButton *b : {spSkinSpeedButton11, spSkinSpeedButton13, spSkinSpeedButton12})
        b->setIcon(ToolbarIcon(b->objectName()));
    spSkinSpeedButton11->setToolTip(QStringLiteral("Add client card"));
    spSkinSpeedButton13->setToolTip(QStringLiteral("Edit client card"));
    spSkinSpeedButton12->setToolTip(QStringLiteral("Delete client card"));
    for (QToolButton *b : {spSkinSpeedButton11, spSkinSpeedButton13, spSkinSpeedButton12})
        b->setAccessibleName(b->toolTip());

    // The card.
    DBGrid1->verticalHeader()->hide();
    // Rows are 8 pixels taller than the font. For example, a 16-pixel font gives 24-pixel rows.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 8);
    DBGrid1->setAlternatingRowColors(true);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The lambda names both photo labels with LangText("PhotoName"), and it is handed to
    // FollowLanguage together with photo.
    FollowLanguage(photo, [this] {
        for (QWidget *w : {photo, photo2})
            w->setAccessibleName(LangText("PhotoName", "Photo"));
    });

    // The editor.
    QFont heading = spSkinLabel5->font();
    heading.setBold(true);
    // Scaling the point size keeps the heading relative to the system font. For example, 10 pt
    // becomes 11.5 pt.
    heading.setPointSizeF(heading.pointSizeF() * 1.15);
    spSkinLabel5->setFont(heading);
    QFont codeFont = spSkinLabel4->font();
    codeFont.setBold(true);
    spSkinLabel4->setFont(codeFont);
    // The item order matters. Index 0 is blank, 1 is male and 2 is female, and that index is what
    // AcceptClientCard writes to SEX and FillClientEditor reads back.
    spSkinComboBox1->addItems({QStringLiteral(" "), Lang().value(QStringLiteral("male"), QStringLiteral("Male")),
                               Lang().value(QStringLiteral("female"), QStringLiteral("Female"))});
    crHeight->setMaximumWidth(56);
    crWeight->setMaximumWidth(56);
    connect(spSkinSpeedButton16, &QAbstractButton::clicked, this, &TForm1::AcceptClientCard);
    connect(spSkinSpeedButton17, &QAbstractButton::clicked, this, &TForm1::CancelClientEdit);
    connect(spSkinSpeedButton18, &QAbstractButton::clicked, this, &TForm1::spSkinSpeedButton18Click);
    // Their pictures are read when the editor is first shown: the style decodes a picture in
    // all its sizes when it makes its icon, and most sessions open no card.
    QPointer<QStyle> plainStyle = style(); // the style before a skin
    CreatePanel->installEventFilter(new EventHook(CreatePanel, [this, plainStyle](QObject *, QEvent *e) {
        // The null-icon test limits the work to the first Show; later shows find the icons already
        // set.
        if (e->type() == QEvent::Show && spSkinSpeedButton16->icon().isNull()) {
            QStyle *s = plainStyle ? plainStyle.data() : style();
            spSkinSpeedButton16->setIcon(s->standardIcon(QStyle::SP_DialogApplyButton));
            spSkinSpeedButton17->setIcon(s->standardIcon(QStyle::SP_DialogCancelButton));
            spSkinSpeedButton18->setIcon(s->standardIcon(QStyle::SP_DialogResetButton));
        }
        // The hook only adds work, so the Show event still reaches the panel.
        return false;
    }));
    for (QToolButton *b : {spSkinSpeedButton16, spSkinSpeedButton17, spSkinSpeedButton18}) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setMinimumWidth(96);
    }
    // The reset button gets more room than the 96 pixels given to the other two.
    spSkinSpeedButton18->setMinimumWidth(143);
    // The placeholder is drawn at the frame's minimum size, so it fills the smallest frame
    // exactly.
    Image4->setPixmap(photoPlaceholder(clientPhotoFrame->minimumSize()));
    for (QLabel *image : {Image3, Image4}) {
        image->setCursor(Qt::PointingHandCursor);
        image->setToolTip(QStringLiteral("Open picture"));
        image->setAccessibleName(image->toolTip());
        // A left-button release on either picture opens the file dialog. The release is swallowed,
        // so the label itself never sees it.
        image->installEventFilter(new EventHook(image, [this](QObject *, QEvent *e) {
            if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
                Image3Click();
                return true;
            }
            return false;
        }));
    }
    // The memo's own scroll bar gives way to crCommentsScrollBar1 beside it.
    QScrollBar *inner = crComments->verticalScrollBar();
    // Each time the memo's content changes its range, the outer bar copies the range, page step
    // and single step, so both bars scroll the same distance.
    connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
        crCommentsScrollBar1->setRange(min, max);
        crCommentsScrollBar1->setPageStep(inner->pageStep());
        crCommentsScrollBar1->setSingleStep(inner->singleStep());
    });
    // The values are linked in both directions without looping, since setValue emits valueChanged
    // only when the value actually changes.
    connect(inner, &QScrollBar::valueChanged, crCommentsScrollBar1, &QScrollBar::setValue);
    connect(crCommentsScrollBar1, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    // The bar has nothing to scroll until the memo first reports a range.
    crCommentsScrollBar1->setRange(0, 0);
    // On every resize of the editor, the outer bar is realigned with the memo.
    CreatePanel->installEventFilter(new EventHook(CreatePanel, [this](QObject *, QEvent *e) {
        if (e->type() == QEvent::Resize)
            CreatePanelResize();
        return false;
    }));
}

// Without a data module this does nothing, and the grid stays without a model.
void TForm1::ConnectClientData()
{
    if (!DataModule1)
        return;
    // Every row move in CLIENTS now refreshes the card through ClientIBTableAfterScroll.
    DataModule1->ClientIBTableAfterScroll = [this](plat::db::DataSet &ds) { ClientIBTableAfterScroll(ds); };
    ClientGridModel = new plat::db::TableModel(DataModule1->ClientDataSourse, this);
    // The grid shows three columns in this order: name, surname, code. The resize modes below and
    // the titles in RefreshClientGridTitles rely on that order.
    ClientGridModel->setColumns({QStringLiteral("NAME"), QStringLiteral("SURNAME"), QStringLiteral("CODE_CLIENT")});
    ClientGridModel->attachView(DBGrid1);
    QHeaderView *header = DBGrid1->horizontalHeader();
    // Name and surname share the spare width, while the code column is only as wide as its longest
    // value.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    RefreshClientGridTitles();
}

void TForm1::RefreshClientGridTitles()
{
    // Before ConnectClientData has made the model, there is nothing to title.
    if (!ClientGridModel)
        return;
    // The name and surname titles are copied from the card's captions, so they follow whatever
    // language those labels show.
    ClientGridModel->setColumnTitle(0, spSkinLabel6->text());
    ClientGridModel->setColumnTitle(1, spSkinLabel7->text());
    ClientGridModel->setColumnTitle(2, Lang().value(QStringLiteral("spSkinLabel4"), QStringLiteral("ID")));
}

// ---- Search ----------------------------------------------------------------------------

ClientSearchMode TForm1::CheckedSearchMode() const
{
    // The buttons are tested in a fixed order and the first checked one wins. Id is returned both
    // when findId is checked and when none is.
    if (findName->isChecked())
        return ClientSearchMode::Name;
    if (findSurname->isChecked())
        return ClientSearchMode::Surname;
    if (findCity->isChecked())
        return ClientSearchMode::City;
    if (findAdress->isChecked())
        return ClientSearchMode::Adress;
    if (findPhone->isChecked())
        return ClientSearchMode::Phone;
    if (findEmail->isChecked())
        return ClientSearchMode::Email;
    if (findBirthday->isChecked())
        return ClientSearchMode::Birthday;
    return ClientSearchMode::Id;
}

void TForm1::spSkinEdit1Change()
{
    const ClientSearchMode mode = CheckedSearchMode();
    // In birthday mode, typing in the hidden text box must not replace the date filter.
    if (mode == ClientSearchMode::Birthday)
        return; // the date box searches in this mode
    // Any text mode shows the text box again, undoing findBirthdayClick.
    spSkinDateEdit2->setVisible(false);
    spSkinEdit1->setVisible(true);
    // With the table closed there is nothing to filter.
    if (!DataModule1 || !DataModule1->ClientIBTable->Active())
        return;
    // The condition and its parameters come from ClientSearchCondition, so the typed text reaches
    // the database as a parameter, not spliced into the condition.
    const SqlCondition c = ClientSearchCondition(mode, spSkinEdit1->text());
    try {
        // A refused filter is only logged; the list keeps whatever state the table was left in.
        DataModule1->ClientIBTable->setFilter(c.condition, c.params);
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR ") + e.message());
    }
    if (DataModule1->ClientIBTable->IsEmpty())
        ClearClientCard(); // the list re-opened empty: no scroll event shows that
}

void TForm1::spSkinEdit1KeyPress(QChar &Key)
{
    // Key is rewritten in place, and the filter is told whether the search is by code.
    Key = FilterSearchKey(Key, findId->isChecked());
}

void TForm1::findBirthdayClick()
{
    // Only the visible boxes change; no filter is applied until a date is chosen.
    spSkinEdit1->setVisible(false);
    spSkinDateEdit2->setVisible(true);
}

void TForm1::spSkinDateEdit2DateChange()
{
    // Date changes are ignored unless the client page is showing and the table is open.
    if (PageCode != pcClients || !DataModule1 || !DataModule1->ClientIBTable->Active())
        return;
    const SqlCondition c = ClientBirthdayCondition(spSkinDateEdit2->date());
    // An empty condition leaves the current filter as it is.
    if (c.condition.isEmpty())
        return;
    try {
        DataModule1->ClientIBTable->setFilter(c.condition, c.params);
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR ") + e.message());
    }
    if (DataModule1->ClientIBTable->IsEmpty())
        ClearClientCard();
}

// ---- The card --------------------------------------------------------------------------

void TForm1::ClientIBTableAfterScroll(plat::db::DataSet &DataSet)
{
    (void)DataSet; // the card always shows the current row of CLIENTS
    // The row is read from ClientIBTable itself, so the DataSet argument is not needed.
    ShowClientCard();
}

// Reads every column of the current row into ClientValues and gathers the captions from the page's
// labels. ClientCardTexts then turns both into the texts that fill the card's labels.
void TForm1::ShowClientCard()
{
    if (!DataModule1)
        return;
    plat::db::Table *t = DataModule1->ClientIBTable;
    if (!t->Active())
        return;
    if (t->IsEmpty()) {
        // No client in the list (a search found none, the last one was deleted): the card
        // shows nobody rather than the client before, whom nothing can act on any more.
        ClearClientCard();
        return;
    }
    // Every column read through this lambda comes back as its string form; BIRTHDAY and FOTO are
    // read separately as a date and as bytes.
    auto text = [t](const char *column) { return t->FieldByName(QLatin1String(column)).asString(); };
    ClientValues v;
    v.code = text("CODE_CLIENT");
    v.name = text("NAME");
    v.surname = text("SURNAME");
    v.birthday = t->FieldByName(QStringLiteral("BIRTHDAY")).asDate();
    v.sex = text("SEX");
    v.height = text("HEIGHT");
    v.weight = text("WEIGHT");
    v.country = text("COUNTRY");
    v.city = text("CITY");
    v.adress = text("ADRESS");
    v.adress2 = text("ADRESS2");
    v.index1 = text("INDEX1");
    v.tel1 = text("TEL1");
    v.tel2 = text("TEL2");
    v.tel3 = text("TEL3");
    v.email = text("E_MAIL");
    v.sait = text("SAIT");
    v.comment = text("COMMENT");
    v.skype = text("SKYPE");
    v.skypeType = text("SKYPETYPE");

    CardCaptions cap;
    cap.birthday = Label88->text();
    cap.sex = Label89->text();
    cap.height = Label90->text();
    cap.weight = Label91->text();
    cap.adress = Label92->text();
    cap.adress2 = Label93->text();
    cap.city = Label94->text();
    cap.index = Label95->text();
    cap.country = Label96->text();
    cap.cellPhone = Label97->text();
    cap.workPhone = Label98->text();
    cap.homePhone = Label99->text();
    cap.web = Lang().value(QStringLiteral("spSkinLabel21"), QStringLiteral("WEB"));
    cap.email = Lang().value(QStringLiteral("spSkinLabel20"), QStringLiteral("E-mail"));
    cap.male = Lang().value(QStringLiteral("male"), QStringLiteral("Male"));
    cap.female = Lang().value(QStringLiteral("female"), QStringLiteral("Female"));
    // The messenger names are taken from the editor's combo box in item order, so a stored
    // SKYPETYPE index maps to the same name here as in the editor.
    for (int i = 0; i < crSkypeType->count(); ++i)
        cap.messengerKinds << crSkypeType->itemText(i);

    const CardTexts c = ClientCardTexts(v, cap);
    const std::pair<QLabel *, QString> labels[] = {
        {name, c.name},       {surname, c.surname}, {birthday2, c.birthday2}, {id, c.id},
        {city2, c.city2},     {birthday, c.birthday}, {sex, c.sex},           {city, c.city},
        {adress, c.adress},   {adress2, c.adress2}, {index_, c.index_},       {web, c.web},
        {email, c.email},     {home, c.home},       {work, c.work},           {mobile, c.mobile},
        {Ui::ClientPage::height, c.height}, {weight, c.weight},   {country, c.country},     {skype, c.skype},
    };
    for (const auto &[label, value] : labels) {
        label->setText(value);
        // The tooltip repeats the full value for texts too long for the label.
        label->setToolTip(value); // a long value is cut at the label's edge
    }
    Comments->setPlainText(c.comments);
    spSkinStatusPanel1->setText(c.status);
    // Runs after the labels are filled, so the accessible names carry the new values.
    NameClientBox();

    // The photo; anything that is not a readable picture shows none.
    const QByteArray foto = t->FieldByName(QStringLiteral("FOTO")).asBytes();
    // Bytes that HasPhoto rejects are never decoded. A decoding failure here is silent, unlike in
    // the editor, which logs it.
    const QImage image = HasPhoto(foto) ? photoImage(foto, nullptr) : QImage();
    if (image.isNull()) {
        photo->clear();
        photo2->clear();
    } else {
        // The small photo is fitted 4 pixels inside its maximum size in each direction. For
        // example, a 120x150 maximum gives a 116x146 box.
        photo->setPixmap(fitted(image, photo->maximumSize() - QSize(4, 4)));
        photo2->setPixmap(fitted(image, photo2->maximumSize()));
    }
}

// Empties the same twenty labels that ShowClientCard fills, along with their tooltips, the
// comments, the status line and both photos.
void TForm1::ClearClientCard()
{
    for (QLabel *label : {name, surname, birthday2, id, city2, birthday, sex, city, adress, adress2, index_, web, email,
                          home, work, mobile, Ui::ClientPage::height, weight, country, skype}) {
        label->clear();
        label->setToolTip(QString());
    }
    Comments->clear();
    spSkinStatusPanel1->clear();
    photo->clear();
    photo2->clear();
    // Renames the labels so screen readers hear the captions with empty values.
    NameClientBox();
}

// Names are built as caption, colon, value. For example, caption "Surname" with text "Smith" gives
// "Surname: Smith"; on a cleared card it gives "Surname: ".
void TForm1::NameClientBox()
{
    // The box shows bare values; screen readers read each with its caption.
    const std::pair<QLabel *, QString> values[] = {
        {name, spSkinLabel6->text()},
        {surname, spSkinLabel7->text()},
        {birthday2, Label88->text()},
        {id, Lang().value(QStringLiteral("spSkinLabel4"), QStringLiteral("ID"))},
        {city2, Label94->text()},
    };
    // The label's current text is read, so this must run after the labels are filled or cleared.
    for (const auto &[label, caption] : values)
        label->setAccessibleName(caption + QStringLiteral(": ") + label->text());
}

// ---- The editor ------------------------------------------------------------------------

namespace {

// The editor's line edits and the columns they edit.
struct EditorColumn {
    // The edit is not owned here; the pair only links a widget to the column it reads and writes.
    QLineEdit *edit;
    const char *column;
};

// Says that the record of the push a change owes could not be written, and what became of
// the change (outcome).
void sayNotOwed(QWidget *parent, const QString &base, const QString &why, const QString &outcome)
{
    // The reason the record file could not be written comes first. A blank line separates it from
    // what became of the change.
    plat::messageBox(FileNotWrittenText(OwedRecordPath(base), why) + QStringLiteral("\n\n") + outcome, QStringLiteral("Q7"),
                     plat::MsgButtons::Ok, plat::MsgIcon::Error, parent);
}

// The code of a new card: "Q7" and the next key of SP_GEN_CLIENTS_ID; a key past the ten
// characters refuses the card (DrawClientCode).
QString drawClientCode()
{
    // DataModule1 is used without a check; every caller has already returned when it is null.
    return DrawClientCode(DataModule1->IBStoredProc1);
}

} // namespace

// Opens the editor on a new row. The card view is hidden and both group boxes are disabled until
// Accept or Cancel restores them.
void TForm1::AddClientCard()
{
    if (!DataModule1 || !DataModule1->ClientIBTable->Active())
        return;
    plat::db::Table *t = DataModule1->ClientIBTable;
    CreatePanel->setVisible(true);
    spSkinScrollBox2->setVisible(false);
    spSkinGroupBox1->setEnabled(false);
    spSkinGroupBox2->setEnabled(false);
    // The photo state from any earlier edit is dropped, so Accept stores only a picture chosen for
    // this card.
    PhotoFileName.clear();
    PhotoFileBytes.clear();
    PhotoCleared = false;

    QString code;
    try {
        // Insert comes first because the code and creation date are written into the new row. If
        // any step throws, CancelClientEdit discards the row and restores the page.
        t->Insert();
        // The code drawn here can still be replaced at Accept by TakeFreeClientCode if it turns
        // out to be taken.
        code = drawClientCode();
        t->FieldByName(QStringLiteral("CODE_CLIENT")).setAsString(code);
        t->FieldByName(QStringLiteral("DATECREATE")).setAsDate(plat::Clock::now().date());
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR ") + e.message());
        plat::messageBox(e.message(), QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error, this);
        CancelClientEdit();
        return;
    }
    spSkinLabel4->setText(Lang().value(QStringLiteral("spSkinLabel4"), QStringLiteral("ID")) + QStringLiteral("   ") +
                          code);

    // Every field starts empty; the new row's values are copied in only at Accept.
    for (QLineEdit *e : {crName, crSurname, crHeight, crWeight, crCountry, crCity, crAdress, crAdress2, crIndex, crWork,
                         crHome, crMobile, crEmail, crWeb, crSkype})
        e->clear();
    crSkypeType->setCurrentIndex(0);
    crComments->clear();
    spSkinDateEdit1->setDate(plat::Clock::now().date());
    // The sex items are rebuilt on each opening, so they show the current language, and the blank
    // item is chosen.
    spSkinComboBox1->clear();
    spSkinComboBox1->addItems({QStringLiteral(" "), Lang().value(QStringLiteral("male"), QStringLiteral("Male")),
                               Lang().value(QStringLiteral("female"), QStringLiteral("Female"))});
    spSkinComboBox1->setCurrentIndex(0);
    Image3->clear();
    // In insert state, FillClientEditor only sets the maximum lengths and returns.
    FillClientEditor(); // the column widths
    crName->setFocus();
}

void TForm1::EditClientCard()
{
    // With no client selected, there is no row to edit.
    if (!DataModule1 || !DataModule1->ClientIBTable->Active() || DataModule1->ClientIBTable->IsEmpty())
        return;
    plat::db::Table *t = DataModule1->ClientIBTable;
    CreatePanel->setVisible(true);
    PhotoFileName.clear();
    PhotoFileBytes.clear();
    PhotoCleared = false;
    spSkinScrollBox2->setVisible(false);
    spSkinGroupBox1->setEnabled(false);
    spSkinGroupBox2->setEnabled(false);
    spSkinComboBox1->clear();
    spSkinComboBox1->addItems({QStringLiteral(" "), Lang().value(QStringLiteral("male"), QStringLiteral("Male")),
                               Lang().value(QStringLiteral("female"), QStringLiteral("Female"))});
    // Index -1 shows no choice until FillClientEditor selects the stored SEX. An empty or "0" SEX
    // leaves it at -1.
    spSkinComboBox1->setCurrentIndex(-1);
    try {
        // If Edit throws, the message is shown and CancelClientEdit reopens the card view.
        t->Edit();
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR ") + e.message());
        plat::messageBox(e.message(), QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error, this);
        CancelClientEdit();
        return;
    }
    spSkinLabel4->setText(Lang().value(QStringLiteral("spSkinLabel4"), QStringLiteral("ID")) + QStringLiteral("   ") +
                          t->FieldByName(QStringLiteral("CODE_CLIENT")).asString());
    FillClientEditor();
    crName->setFocus();
}

void TForm1::FillClientEditor()
{
    plat::db::Table *t = DataModule1->ClientIBTable;
    const EditorColumn columns[] = {
        {crName, "NAME"},       {crSurname, "SURNAME"}, {crHeight, "HEIGHT"}, {crWeight, "WEIGHT"},
        {crCountry, "COUNTRY"}, {crCity, "CITY"},       {crAdress, "ADRESS"}, {crAdress2, "ADRESS2"},
        {crIndex, "INDEX1"},    {crWork, "TEL1"},       {crHome, "TEL2"},     {crMobile, "TEL3"},
        {crEmail, "E_MAIL"},    {crWeb, "SAIT"},        {crSkype, "SKYPE"},
    };
    // Each edit holds no more than its column does, so that a post never fails on a width.
    for (const EditorColumn &c : columns) {
        const int size = t->FieldByName(QLatin1String(c.column)).size();
        // A column reporting no size gets 32767, Qt's default maximum length. For example, a NAME
        // column of size 40 limits the edit to 40 characters.
        c.edit->setMaxLength(size > 0 ? size : 32767);
    }
    // The maximum lengths apply to new cards too; only the loading of values is skipped.
    if (t->state() == plat::db::DataSet::dsInsert)
        return; // a new card starts empty

    for (const EditorColumn &c : columns)
        c.edit->setText(t->FieldByName(QLatin1String(c.column)).asString());
    crComments->setPlainText(t->FieldByName(QStringLiteral("COMMENT")).asString());
    const QDate born = t->FieldByName(QStringLiteral("BIRTHDAY")).asDate();
    // An invalid stored date is passed through as it is, and the date box shows that as blank.
    spSkinDateEdit1->setDate(born); // blank without a birth date
    const QString skypeType = t->FieldByName(QStringLiteral("SKYPETYPE")).asString();
    crSkypeType->setCurrentIndex(0);
    // The stored index is used only if it is all digits and within the list. For example, "2" with
    // three items selects index 2, while "5" or "x" leave index 0.
    if (!skypeType.isEmpty() && IsDigits(skypeType) && skypeType.toInt() < crSkypeType->count())
        crSkypeType->setCurrentIndex(skypeType.toInt());
    const QString sexCode = t->FieldByName(QStringLiteral("SEX")).asString();
    // A SEX of "0" or an out-of-range value leaves the combo as the caller set it. For example,
    // "2" selects the female item.
    if (!sexCode.isEmpty() && sexCode != QLatin1String("0") && IsDigits(sexCode) &&
        sexCode.toInt() < spSkinComboBox1->count())
        spSkinComboBox1->setCurrentIndex(sexCode.toInt());
    ShowEditorPhoto(t->FieldByName(QStringLiteral("FOTO")).asBytes());
}

void TForm1::ShowEditorPhoto(const QByteArray &foto)
{
    // The old picture is removed first, so a card without a photo never shows the previous
    // client's.
    Image3->clear();
    if (!HasPhoto(foto))
        return;
    QString error;
    const QImage image = photoImage(foto, &error);
    if (image.isNull()) {
        // An unreadable stored photo is logged and the frame stays empty; the editor still opens.
        WriteLog(QStringLiteral("ERROR ") + error);
        return;
    }
    Image3->setPixmap(fitted(image, clientPhotoFrame->maximumSize()));
}

void TForm1::AcceptClientCard()
{
    if (!DataModule1)
        return;
    plat::db::Table *t = DataModule1->ClientIBTable;
    const bool adding = t->state() == plat::db::DataSet::dsInsert;
    // Without a pending insert or edit, Accept only closes the editor.
    if (!adding && t->state() != plat::db::DataSet::dsEdit) {
        CancelClientEdit(); // no card is being edited
        return;
    }

    // The date is checked as displayed text, so a blank date box is judged by what the user sees.
    const CardCheck check =
        CheckClientCard({crName->text(), crSurname->text(), spSkinDateEdit1->displayText(), spSkinComboBox1->currentIndex()});
    if (check != CardCheck::Ok) {
        // The warning text comes from the language file under the check's key, with
        // CardCheckDefault as the fallback. The editor stays open for correction.
        plat::messageBox(Lang().value(CardCheckKey(check), CardCheckDefault(check)), QStringLiteral("Q7"),
                         plat::MsgButtons::Ok, plat::MsgIcon::Warning, this);
        return;
    }

    // The row is posted while the editor is still open: when the database refuses it, the
    // practitioner reads why and can correct the card or cancel it.
    const QString base = DataDir + QStringLiteral("/BASE.fdb");
    QString code;
    try {
        // Every column set through this lambda is written as a string; COMMENT, BIRTHDAY,
        // SKYPETYPE and FOTO use typed setters instead.
        auto set = [t](const char *column, const QString &value) {
            t->FieldByName(QLatin1String(column)).setAsString(value);
        };
        set("NAME", crName->text());
        set("SURNAME", crSurname->text());
        set("HEIGHT", crHeight->text());
        set("WEIGHT", crWeight->text());
        set("COUNTRY", crCountry->text());
        set("CITY", crCity->text());
        set("ADRESS", crAdress->text());
        set("ADRESS2", crAdress2->text());
        set("INDEX1", crIndex->text());
        set("TEL1", crWork->text());
        set("TEL2", crHome->text());
        set("TEL3", crMobile->text());
        set("E_MAIL", crEmail->text());
        set("SAIT", crWeb->text());
        // The comment is stored as UTF-8 bytes, not through setAsString like the other text
        // columns.
        t->FieldByName(QStringLiteral("COMMENT")).setAsBytes(crComments->toPlainText().toUtf8());
        t->FieldByName(QStringLiteral("BIRTHDAY")).setAsDate(spSkinDateEdit1->date());
        set("SEX", QString::number(spSkinComboBox1->currentIndex()));
        set("SKYPE", crSkype->text());
        t->FieldByName(QStringLiteral("SKYPETYPE")).setAsInteger(crSkypeType->currentIndex());
        // FotoToStore decides from the chosen bytes and the cleared flag whether FOTO changes at
        // all. With no value, the stored photo is left as it is.
        if (const std::optional<QByteArray> foto = FotoToStore(adding, PhotoFileBytes, PhotoCleared))
            t->FieldByName(QStringLiteral("FOTO")).setAsBytes(*foto);
        // Only new cards are checked, after every field is set and before the code is read for the
        // push record.
        if (adding)
            TakeFreeClientCode();
        code = t->FieldByName(QStringLiteral("CODE_CLIENT")).asString();
        // The push is owed before the card is posted and committed: whatever ends the
        // program from here on, the next start pushes the card instead of deleting it with
        // the pull. Without that record the card stays open, not accepted.
        QString why;
        if (!OweClientPushes(base, {code}, OwedPush::Push, &why)) {
            sayNotOwed(this, base, why,
                       LangText("msgcardnotaccepted",
                                "The card is not accepted yet: press Accept again once the file can be written, or Cancel."));
            // The return happens inside the try with the row still pending, so the editor stays
            // open and Accept can be pressed again.
            return;
        }
        // A refused Post is caught below. The message is shown and the editor stays open with the
        // row unposted.
        t->Post();
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR ") + e.message());
        plat::messageBox(e.message(), QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error, this);
        return;
    }

    // The editor closes only after a successful Post; the photo state is reset for the next card.
    CreatePanel->setVisible(false);
    spSkinScrollBox2->setVisible(true);
    spSkinGroupBox1->setEnabled(true);
    spSkinGroupBox2->setEnabled(true);
    PhotoFileName.clear();
    PhotoFileBytes.clear();
    PhotoCleared = false;
    try {
        // A failure of Refresh or the commit is shown, but the card is still redisplayed and
        // synchronised.
        t->Refresh();
        DataModule1->IBTransaction1->CommitRetaining();
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR ") + e.message());
        plat::messageBox(e.message(), QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error, this);
    }
    ShowClientCard(); // the card shows what was accepted
    plat::checkpoint("client accepted");
    // Synchronisation runs only after the commit, with the code the card was stored under.
    SynchronizeClientTable(base, kClients, code);
    FollowCodeGiven(code);
}

// Does nothing unless the synchronisation reports a different code for the card. In that case it
// commits, reloads the table and moves to the row with the given code.
void TForm1::FollowCodeGiven(const QString &code)
{
    const QString given = CodeGivenBySynchronisation(code);
    if (given.isEmpty() || !DataModule1)
        return;
    plat::db::Table *t = DataModule1->ClientIBTable;
    try {
        DataModule1->IBTransaction1->CommitRetaining();
        // The commit comes first so that the reload sees the committed rows; a failure is only
        // logged.
        t->Refresh();
        t->Locate(QStringLiteral("CODE_CLIENT"), {given});
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR ") + e.message());
    }
    ShowClientCard();
}

// Runs inside Accept's try block, so a database error here aborts the Accept like any other.
void TForm1::TakeFreeClientCode()
{
    // The pull moves the key generator past the codes it brings in; should a code still be
    // taken (a database copied in by hand), the generator moves past the codes in use and
    // the card takes the next free code above (never one below: codes count upward only).
    TDataModule1 *dm = DataModule1;
    plat::db::Table *t = dm->ClientIBTable;
    const QString drawn = t->FieldByName(QStringLiteral("CODE_CLIENT")).asString();
    const auto inUse = [dm](const QString &code) { return ClientCodeInUse(dm->IBDatabase1, dm->IBTransaction1, code); };
    if (!inUse(drawn))
        return;
    WriteLog(QStringLiteral("Client code %1 is in use: the card takes the next free one").arg(drawn));
    MoveClientKeyPastCodes(dm->IBDatabase1, dm->IBTransaction1);
    // The inUse test is passed to DrawClientCode, so a code still taken after the generator moved
    // is not handed out.
    const QString code = DrawClientCode(dm->IBStoredProc1, inUse);
    t->FieldByName(QStringLiteral("CODE_CLIENT")).setAsString(code);
    // The editor heading is updated, so the new code shows if the editor stays open, for example
    // when the push record cannot be written.
    spSkinLabel4->setText(Lang().value(QStringLiteral("spSkinLabel4"), QStringLiteral("ID")) + QStringLiteral("   ") + code);
}

// Also used by the failure paths of Add and Edit. The page is restored first, even when there is
// no data module.
void TForm1::CancelClientEdit()
{
    CreatePanel->setVisible(false);
    spSkinScrollBox2->setVisible(true);
    spSkinGroupBox1->setEnabled(true);
    spSkinGroupBox2->setEnabled(true);
    PhotoFileName.clear();
    PhotoFileBytes.clear();
    PhotoCleared = false;
    if (!DataModule1)
        return;
    plat::db::Table *t = DataModule1->ClientIBTable;
    // Only a pending insert or edit is cancelled; in browse state the row is left alone.
    if (t->state() == plat::db::DataSet::dsInsert || t->state() == plat::db::DataSet::dsEdit) {
        try {
            t->Cancel();
        } catch (const plat::db::Error &e) {
            WriteLog(QStringLiteral("ERROR ") + e.message());
        }
    }
}

void TForm1::DeleteClientCard()
{
    if (!DataModule1 || !DataModule1->ClientIBTable->Active() || DataModule1->ClientIBTable->IsEmpty())
        return;
    plat::db::Table *t = DataModule1->ClientIBTable;
    const QString code = t->FieldByName(QStringLiteral("CODE_CLIENT")).asString();
    // The confirmation names the client as code, three spaces, then name and surname.
    const QString who = code + QStringLiteral("   ") + t->FieldByName(QStringLiteral("NAME")).asString() + u' ' +
                        t->FieldByName(QStringLiteral("SURNAME")).asString();
    // One click on a link deletes the client here and in the shared database: ask first.
    const QString question =
        Lang().value(QStringLiteral("msgdeleteclient"), QStringLiteral("Delete the client card?")) + QStringLiteral("\n\n") + who;
    if (!plat::askYesNo(question, QStringLiteral("Q7"), this))
        return;
    const QString base = DataDir + QStringLiteral("/BASE.fdb");
    QString why;
    // If the delete record cannot be written, nothing is deleted and the user is told so.
    if (!OweClientPushes(base, {code}, OwedPush::Delete, &why)) { // before the deletion, as for Accept
        sayNotOwed(this, base, why, LangText("msgcardnotdeleted", "The card is not deleted."));
        return;
    }
    try {
        // Delete, reload and commit share one try block, so any failure stops before the
        // checkpoint and the synchronisation.
        t->Delete();
        t->Refresh();
        DataModule1->IBTransaction1->CommitRetaining();
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR ") + e.message());
        plat::messageBox(e.message(), QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error, this);
        return;
    }
    plat::checkpoint("client deleted");
    try {
        // The table is reopened so the list and its filter are read again; a failure is only
        // logged.
        t->Close();
        t->Open();
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR ") + e.message());
    }
    if (!t->Active() || t->IsEmpty())
        ClearClientCard(); // the deleted client is nobody's card any more
    // Runs even if reopening failed, since the deletion is already committed.
    SynchronizeClientTable(base, kClients, code);
}

// ---- Photo -----------------------------------------------------------------------------

void TForm1::Image3Click()
{
    // The dialog offers JpegFilter's formats, and a cancelled dialog returns an empty name.
    const QString file = plat::openFileDialog(LangText("OpenPicture", "Open picture"), JpegFilter(),
                                              QString(), this);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    QFile f(file);
    QByteArray bytes;
    // If opening fails, bytes stay empty and the error is the file's. An empty file gives the same
    // path, with whatever error text the file reports.
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    QString error = f.errorString();
    // Nonempty bytes go to the decoder, which overwrites error with its own reason on failure.
    const QImage image = bytes.isEmpty() ? QImage() : photoImage(bytes, &error);
    if (image.isNull()) {
        WriteLog(QStringLiteral("ERROR ") + file + QStringLiteral(": ") + error);
        plat::messageBox(LangText("PictureNotRead", "The picture cannot be read:") + u'\n' + file, QStringLiteral("Q7"), plat::MsgButtons::Ok,
                         plat::MsgIcon::Warning, this);
        return;
    }
    // The picture shows at once, but it reaches FOTO only at Accept, through PhotoFileBytes and
    // FotoToStore.
    Image3->setPixmap(fitted(image, clientPhotoFrame->maximumSize()));
    PhotoFileName = file;
    PhotoFileBytes = bytes;
    // Choosing a picture undoes an earlier reset.
    PhotoCleared = false;
}

void TForm1::spSkinSpeedButton18Click()
{
    Image3->clear();
    PhotoFileName.clear();
    PhotoFileBytes.clear();
    // Only the flag is recorded here; FOTO is untouched until Accept.
    PhotoCleared = true; // Accept removes a stored photo
}

void TForm1::CreatePanelResize()
{
    // The bar keeps its own x and width but takes the memo's y and height, so it stays beside the
    // memo whatever the panel's size.
    if (crCommentsScrollBar1->height() != crComments->height())
        crCommentsScrollBar1->setGeometry(crCommentsScrollBar1->x(), crComments->y(), crCommentsScrollBar1->width(),
                                          crComments->height());
}
