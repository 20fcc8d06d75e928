/*
 * Builds three dialogs: a language editor, an editor for one text, and a dialog that downloads a
 * language from a server. The editor lists the language files and loads the selected one into a
 * three-column grid: each key, its text in the reference file, and its text in the chosen file. A
 * double-click opens the text editor, which reads and writes the grid's third column at the
 * editor's SelectedRow. The download dialog is filled by the editor's "Load from URL" and
 * refreshes the editor's list after a download. The Selecting flag keeps list changes made by code
 * from loading the grid, and an empty CurrentLanguageFile means a new language name was typed.
 */
#include "localisation/LocalisationForms.h"

#include "core/FileWrites.h"
#include "core/Form1.h"
#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "core/WaitForm.h"
#include "localisation/LanguageFile.h"
#include "localisation/LanguageLoader.h"
#include "online/ProxyStore.h"
#include "online/TextLines.h"
#include "online/WebAccess.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/VisibleCells.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>
#include <limits>
#include <utility>

// The editor, text editor and download dialog; the other dialogs reach the editor only through
// existing(), so they never make it.
FormOnFirstUse<TFormMain> FormMain("FormMain");
FormOnFirstUse<TRedactorForm> RedactorForm("RedactorForm");
FormOnFirstUse<TFormSelect> FormSelect("FormSelect");

namespace {

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // With auto-default off, Return in the find field or the grid does not press the first button
    // of the dialog.
    b->setAutoDefault(false);
    return b;
}

// The editor's and the download's messages and file dialogs, in the language in force.
QString languageFileFilter()
{
    // The pattern follows the description after a bar.
    return LangText("LanguageFileFilter", "Language File") + QStringLiteral("|*.lang");
}

QString refusedNameText(const QString &name)
{
    return LangText("LanguageNameRefused", "\"%1\" cannot be the name of a language file.").arg(name);
}

QString downloadErrorText()
{
    return LangText("DownloadError", "Download Error");
}

// A dialog's layout: its one control over a row of buttons on the right.
void layOut(QDialog *dialog, QWidget *control, std::initializer_list<QPushButton *> buttons)
{
    auto *v = new QVBoxLayout(dialog);
    v->addWidget(control, 1);
    auto *h = new QHBoxLayout;
    h->addStretch();
    for (QPushButton *b : buttons)
        h->addWidget(b);
    v->addLayout(h);
}

// A box that reports the opening of its list before the list shows.
class DropDownBox : public TVisibleCellsComboBox {
public:
    // onDropDown runs before the list opens, so the editor can refill the list from disk first.
    DropDownBox(QWidget *parent, std::function<void()> onDropDown)
        : TVisibleCellsComboBox(parent), onDropDown_(std::move(onDropDown))
    {
    }
    void showPopup() override
    {
        onDropDown_();
        TVisibleCellsComboBox::showPopup();
    }

private:
    std::function<void()> onDropDown_;
};

// The grid's cell editor holds a text of any length: a line editor's own limit (32,767
// letters) would cut a longer text when the edit is committed.
class WholeTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Only a line editor's limit is lifted; other editors the base delegate makes are returned
        // unchanged.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setMaxLength(std::numeric_limits<int>::max());
        return editor;
    }
};

// The file name of a listed language whose file was not read (too large), in item data.
constexpr int kNotLoadedRole = Qt::UserRole + 1;

QString notLoadedText(const QString &fileName)
{
    return LangText("LanguageNotLoaded", "%1 (not loaded)").arg(fileName);
}

QString dataDir()
{
    // Without Form1 the folder is empty, and the lang:: paths are built from an empty folder.
    return Form1 ? Form1->DataDir : QString();
}

} // namespace

// ---- Language editor -----------------------------------------------------------------------

const QList<QPair<const char *, int>> &TFormMain::Charsets()
{
    // The box lists these names in this order, so the box's index picks the same entry's number in
    // BoxCharsetChange.
    static const QList<QPair<const char *, int>> sets = {
        {"ANSI_CHARSET", 0},       {"ARABIC_CHARSET", 178}, {"BALTIC_CHARSET", 186},  {"CHINESEBIG5_CHARSET", 136},
        {"DEFAULT_CHARSET", 1},    {"EASTEUROPE_CHARSET", 238}, {"GB2312_CHARSET", 134}, {"GREEK_CHARSET", 161},
        {"HANGEUL_CHARSET", 129},  {"HEBREW_CHARSET", 177}, {"JOHAB_CHARSET", 130},   {"MAC_CHARSET", 77},
        {"OEM_CHARSET", 255},      {"RUSSIAN_CHARSET", 204}, {"SHIFTJIS_CHARSET", 128}, {"SYMBOL_CHARSET", 2},
        {"THAI_CHARSET", 222},     {"TURKISH_CHARSET", 162}};
    return sets;
}

TFormMain::TFormMain(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Languages"));
    resize(640, 520);
    Label3 = new QLabel(QStringLiteral("Select language"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    // The box is editable so that a new language name can be typed; NoInsert keeps typed text out
    // of the list, and IsNewLanguageName tells such text from an item.
    Languages = new DropDownBox(this, [this] { LanguagesDropDown(); });
    Languages->setObjectName(QStringLiteral("Languages"));
    Languages->setEditable(true);
    Languages->setInsertPolicy(QComboBox::NoInsert);
    Label3->setBuddy(Languages);
    Label1 = new QLabel(QStringLiteral("Charset"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    BoxCharset = new TVisibleCellsComboBox(this);
    BoxCharset->setObjectName(QStringLiteral("BoxCharset"));
    BoxCharset->setEditable(true);
    BoxCharset->setInsertPolicy(QComboBox::NoInsert);
    for (const auto &c : Charsets())
        BoxCharset->addItem(QLatin1String(c.first));
    Label1->setBuddy(BoxCharset);
    // Columns are key, reference text and language text; the Cell and SetCell helpers below count
    // rows from 1.
    Strings = new TVisibleCellsGrid(0, 3, this);
    Strings->setObjectName(QStringLiteral("Strings"));
    Strings->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A double-click opens the value editor alone (StringsDblClick); the cell's own editor
    // opens by the keyboard.
    Strings->setEditTriggers(Strings->editTriggers() & ~QAbstractItemView::DoubleClicked);
    // WholeTextDelegate gives the cell editor no length limit, so a long text is not cut when the
    // edit is committed.
    Strings->setItemDelegate(new WholeTextDelegate(Strings));
    ToFind = new QLineEdit(this);
    ToFind->setObjectName(QStringLiteral("ToFind"));
    FollowLanguage(ToFind, [this] { ToFind->setAccessibleName(LangText("Find", "Find")); });
    spSkinButton1 = button(this, "spSkinButton1", QStringLiteral("Load"));
    spSkinButton3 = button(this, "spSkinButton3", QStringLiteral("Save"));
    spSkinButton4 = button(this, "spSkinButton4", QStringLiteral("Cansel"));
    spSkinButton5 = button(this, "spSkinButton5", QStringLiteral("Load from URL"));
    spSkinButton6 = button(this, "spSkinButton6", QStringLiteral("Find"));
    spSkinButton7 = button(this, "spSkinButton7", QStringLiteral("Cansel"));
    spSkinButton8 = button(this, "spSkinButton8", QStringLiteral("Accept"));

    auto *top = new QGridLayout;
    top->addWidget(Label3, 0, 0);
    top->addWidget(Label1, 0, 1);
    top->addWidget(Languages, 1, 0);
    top->addWidget(BoxCharset, 1, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {spSkinButton1, spSkinButton3, spSkinButton4, spSkinButton5, spSkinButton8})
        buttons->addWidget(b);
    auto *find = new QHBoxLayout;
    find->addWidget(ToFind);
    find->addWidget(spSkinButton6);
    find->addStretch();
    find->addWidget(spSkinButton7);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(buttons);
    v->addWidget(Strings, 1);
    v->addLayout(find);

    connect(spSkinButton1, &QPushButton::clicked, this, &TFormMain::SpeedButton1Click);
    connect(spSkinButton3, &QPushButton::clicked, this, &TFormMain::SpeedButton3Click);
    connect(spSkinButton4, &QPushButton::clicked, this, &TFormMain::SpeedButton4Click);
    connect(spSkinButton5, &QPushButton::clicked, this, &TFormMain::SpeedButton5Click);
    connect(spSkinButton6, &QPushButton::clicked, this, &TFormMain::SpeedButton6Click);
    // Cancel in the find row closes the dialog, while the Cancel in the button row
    // (SpeedButton4Click) only reloads the file.
    connect(spSkinButton7, &QPushButton::clicked, this, &QDialog::reject);
    connect(spSkinButton8, &QPushButton::clicked, this, &TFormMain::SpeedButton2Click);
    connect(Languages, &QComboBox::currentIndexChanged, this, [this] { LanguagesChange(); });
    // Picking an item also changes the edit text, but then the text equals the item and
    // IsNewLanguageName is false, so the grid is not loaded twice.
    connect(Languages, &QComboBox::editTextChanged, this, [this] {
        if (!Selecting && IsNewLanguageName())
            LanguagesChange();
    });
    connect(BoxCharset, &QComboBox::currentTextChanged, this, [this] { BoxCharsetChange(); });
    // SelectedRow is 1-based; a row of -1 (the grid emptied) leaves the last value.
    connect(Strings, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            SelectedRow = row + 1;
    });
    connect(Strings, &QTableWidget::cellDoubleClicked, this, [this] { StringsDblClick(); });
    // Return in the find field only moves focus to the grid; the search runs from the Find button.
    connect(ToFind, &QLineEdit::returnPressed, Strings, [this] { Strings->setFocus(); });
    // The mark of a language not loaded follows the language shown.
    FollowLanguage(Languages, [this] {
        // Selecting is set so that renaming the current item does not reload the grid through
        // editTextChanged; the earlier value is put back, not false, so this works inside another
        // Selecting span.
        const bool wasSelecting = std::exchange(Selecting, true);
        for (int i = 0; i < Languages->count(); ++i) {
            const QString fileName = Languages->itemData(i, kNotLoadedRole).toString();
            if (!fileName.isEmpty())
                Languages->setItemText(i, notLoadedText(fileName));
        }
        Selecting = wasSelecting;
    });

    // FormCreate.
    LanguagesDir = lang::LanguagesDir(dataDir());
    DefaultLanguageFile = lang::LanguageFilePath(dataDir(), QLatin1String(lang::kDefaultName));
    // Selecting stays true while the list is filled and the current language chosen, so the grid
    // is loaded once, by the LanguagesChange at the end.
    Selecting = true;
    FillLanguageList();
    // The current language is selected and its file loaded into the grid.
    if (Form1) {
        // Items hold file paths as data, so the current language's path is matched; with no match
        // the box keeps the index FillLanguageList chose.
        const QString current = lang::FileOfLanguage(dataDir(), Form1->CurrentLanguage);
        for (int i = 0; i < Languages->count(); ++i) {
            if (Languages->itemData(i).toString() == current)
                Languages->setCurrentIndex(i);
        }
    }
    Selecting = false;
    LanguagesChange();
}

bool TFormMain::IsNewLanguageName() const
{
    // Typed text counts as a new name only when it is not empty and differs from the current
    // item's text. Example: with the item "German" current, typing "German2" gives true, and
    // clearing the text gives false.
    const QString text = Languages->currentText();
    if (text.isEmpty())
        return false;
    const int i = Languages->currentIndex();
    return i < 0 || Languages->itemText(i) != text;
}

void TFormMain::FillLanguageList()
{
    // The same position, not the same name, is selected after the refresh; -1 before the first
    // fill counts as 0.
    const int remembered = std::max(0, Languages->currentIndex());
    const bool wasSelecting = Selecting;
    Selecting = true;
    Languages->clear();
    const QList<lang::ListedLanguage> languages = lang::ListedLanguages(dataDir());
    // With no language files the box stays empty and LanguagesChange is not called.
    if (languages.isEmpty()) {
        Selecting = wasSelecting;
        plat::messageBox(LangText("LanguageFilesNotFound", "Language files not found"));
        return;
    }
    for (const lang::ListedLanguage &l : languages) {
        // An item's data is its file path; an unread file shows as "(not loaded)" and keeps its
        // bare name in kNotLoadedRole so the mark can be rewritten later.
        Languages->addItem(l.loaded ? l.name : notLoadedText(l.name), l.path);
        if (!l.loaded)
            Languages->setItemData(Languages->count() - 1, l.name, kNotLoadedRole);
    }
    Languages->setCurrentIndex(remembered < Languages->count() ? remembered : -1);
    Selecting = wasSelecting;
    // Does nothing when the caller had Selecting set, as the constructor does.
    LanguagesChange();
}

void TFormMain::LanguagesChange()
{
    if (Selecting)
        return;
    // A typed new name has no file yet; the cleared CurrentLanguageFile makes Accept create one
    // from the name.
    if (IsNewLanguageName()) {
        CurrentLanguageFile.clear();
        return;
    }
    if (Languages->currentIndex() >= 0)
        LoadLanguageGrid(Languages->currentData().toString());
}

void TFormMain::LanguagesDropDown()
{
    if (!Selecting)
        FillLanguageList();
}

void TFormMain::LoadLanguageGrid(const QString &path)
{
    // Set before anything is read, so Cancel and Accept use this path even when the file cannot be
    // read.
    CurrentLanguageFile = path;
    const lang::LanguageFile file(path);
    const QString charset = file.ini().readString(QStringLiteral("Font"), QStringLiteral("charset"));
    {
        // Signals are blocked so that showing the file's value does not run BoxCharsetChange and
        // its message box.
        const QSignalBlocker block(BoxCharset);
        BoxCharset->setCurrentIndex(-1);
        BoxCharset->setEditText(charset);
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // FileCharset takes the number only when the whole value is digits; anything else, an empty
    // value included, gives 1.
    FileCharset = digits.match(charset).hasMatch() ? charset.toInt() : 1;

    const lang::LanguageFile reference(DefaultLanguageFile);
    // Rows come from the reference file's keys only, so a key found only in the language file is
    // not shown. Example: keys [A, B, C] become rows B, C, A.
    QStringList keys = reference.ini().readSection(QStringLiteral("language"));
    // The first key of the reference file comes last.
    if (!keys.isEmpty())
        keys.append(keys.takeFirst());
    Strings->setRowCount(int(keys.size()));
    for (int r = 0; r < keys.size(); ++r) {
        SetCell(0, r + 1, keys[r]);
        SetCell(1, r + 1, reference.text(keys[r], QString()));
        SetCell(2, r + 1, file.text(keys[r], QString()));
    }
    ShowHeaderRow();
    Strings->setFont(Form1 ? Form1->EditFont : Strings->font());
}

void TFormMain::ShowHeaderRow()
{
    // Header texts come from the language in force, with English fallbacks.
    Strings->setHorizontalHeaderLabels({Lang().value(QStringLiteral("Key"), QStringLiteral("Key")),
                                        Lang().value(QStringLiteral("DefaultValue"), QStringLiteral("Default Value")),
                                        Lang().value(QStringLiteral("CurrentValue"), QStringLiteral("Current Value"))});
}

void TFormMain::BoxCharsetChange()
{
    const int i = BoxCharset->currentIndex();
    const QString text = BoxCharset->currentText();
    // When the text is an item's own text, the number comes from the same position in Charsets().
    if (i >= 0 && BoxCharset->itemText(i) == text) {
        FileCharset = Charsets().value(i).second;
        return;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (text.isEmpty()) {
        FileCharset = 1;
    } else if (digits.match(text).hasMatch()) {
        FileCharset = text.toInt();
    } else {
        plat::messageBox(LangText("NotIntegerValue", "Not Integer value"));
        const QSignalBlocker block(BoxCharset);
        BoxCharset->setEditText(QStringLiteral("1"));
        FileCharset = 1;
    }
}

int TFormMain::RowCount() const
{
    return Strings->rowCount();
}

QString TFormMain::Cell(int col, int row) const
{
    // A row or column with no item reads as an empty text.
    const QTableWidgetItem *item = Strings->item(row - 1, col);
    return item ? item->text() : QString();
}

void TFormMain::SetCell(int col, int row, const QString &text)
{
    QTableWidgetItem *item = Strings->item(row - 1, col);
    if (!item) {
        item = new QTableWidgetItem;
        // Only the key column is read-only; both text columns can be edited in the grid.
        if (col == 0)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        Strings->setItem(row - 1, col, item);
    }
    item->setText(text);
}

int TFormMain::CurrentRow() const
{
    return Strings->currentRow() + 1;
}

int TFormMain::CurrentCol() const
{
    return Strings->currentColumn();
}

void TFormMain::SetCurrentCell(int col, int row)
{
    Strings->setCurrentCell(row - 1, col);
    // Set here as well because currentCellChanged fires only when the cell actually changes.
    SelectedRow = row;
}

std::optional<TFormMain::NotWritten> TFormMain::writeReferenceColumn()
{
    // Every row is written, empty reference texts included; success returns no value and failure
    // returns the file's path and error.
    QList<QPair<QString, QString>> values;
    for (int r = 1; r <= RowCount(); ++r)
        values.append({Cell(0, r), Cell(1, r)});
    const lang::LanguageFile reference(DefaultLanguageFile);
    if (reference.ini().writeStrings(QStringLiteral("language"), values))
        return std::nullopt;
    return NotWritten{DefaultLanguageFile, reference.ini().errorString()};
}

std::optional<TFormMain::NotWritten> TFormMain::writeFile(const QString &path, bool withTexts, const QString &settingsName)
{
    // The file is written in the code page of its (new) character set, with one replacement
    // of the file: a text its code page has no letters for, or one that would make the file
    // too large to be read, leaves it as it was, and the editor says why.
    const lang::LanguageFile file(path);
    plat::IniFile &ini = file.ini();
    ini.hold();
    ini.recode(lang::CodePageOfCharset(FileCharset));
    // A null name writes no settings name: Accept passes a null QString unless it is creating a
    // file, so an existing file keeps its name.
    if (!settingsName.isNull())
        ini.writeString(QStringLiteral("settings"), QStringLiteral("name"), settingsName);
    // The Font section is always written with the chosen character set and a fixed font name and
    // size.
    ini.writeStrings(QStringLiteral("Font"), {{QStringLiteral("Charset"), QString::number(FileCharset)},
                                              {QStringLiteral("name"), QStringLiteral("Arial")},
                                              {QStringLiteral("size"), QStringLiteral("8")}});
    // The reference file is written without texts, so its language section keeps what
    // writeReferenceColumn just stored.
    if (withTexts) {
        // An empty row whose key the file does not have stays without it: the program then
        // shows the key's English text, which an empty entry would blank.
        QList<QPair<QString, QString>> values;
        for (int r = 1; r <= RowCount(); ++r) {
            if (!Cell(2, r).isEmpty() || ini.valueExists(QStringLiteral("language"), Cell(0, r)))
                values.append({Cell(0, r), Cell(2, r)});
        }
        ini.writeStrings(QStringLiteral("language"), values);
    }
    if (ini.commit())
        return std::nullopt;
    return NotWritten{path, ini.errorString()};
}

void TFormMain::SpeedButton3Click()
{
    // The dialog opens in the languages folder with the typed name.
    const QString chosen = plat::saveFileDialog(SaveFileTitle(), languageFileFilter(),
                                                LanguagesDir + Languages->currentText(), this);
    if (chosen.isEmpty())
        return;
    const QString name = lang::NameFromPath(chosen);
    if (!lang::IsSafeLanguageName(name)) {
        plat::messageBox(refusedNameText(name));
        return;
    }
    if (const auto failed = writeReferenceColumn()) {
        SayFileNotWritten(failed->path, failed->why, this);
        return;
    }
    // The file goes into the languages folder under the chosen name, whatever folder was picked;
    // CurrentLanguageFile is set even if the write then fails. Save neither changes the options
    // file nor applies the language.
    CurrentLanguageFile = lang::LanguageFilePath(dataDir(), name);
    if (const auto failed = writeFile(CurrentLanguageFile, true, name))
        SayFileNotWritten(failed->path, failed->why, this);
}

void TFormMain::SpeedButton4Click()
{
    // Reloading drops the edits in the grid; with a new, unsaved name there is nothing to reload.
    if (!CurrentLanguageFile.isEmpty())
        LoadLanguageGrid(CurrentLanguageFile);
}

void TFormMain::SpeedButton1Click()
{
    const QString chosen =
        plat::openFileDialog(OpenFileTitle(), languageFileFilter(), LanguagesDir, this);
    if (chosen.isEmpty())
        return;
    // While a new name is typed, the picked file is not loaded, and CurrentLanguageFile is
    // cleared.
    if (IsNewLanguageName()) {
        CurrentLanguageFile.clear();
        return;
    }
    LoadLanguageGrid(chosen);
    const QString name = lang::NameFromPath(chosen);
    // Items are made current one by one until the name matches, with Selecting set so none of them
    // reloads the grid; with no match the last item stays current.
    Selecting = true;
    for (int i = 0; i < Languages->count(); ++i) {
        Languages->setCurrentIndex(i);
        if (Languages->itemText(i) == name)
            break;
    }
    Selecting = false;
}

void TFormMain::SpeedButton2Click()
{
    // "Please wait..." stays on top of every window: it goes before anything is said, so that
    // it hides no part of the message, and in any case when Accept ends.
    struct Waiting {
        explicit Waiting(QWidget *over)
        {
            if (WaitForm)
                WaitForm->ShowWaiting(over);
            // Processing events lets the wait box paint before the file writes.
            QApplication::processEvents();
        }
        ~Waiting() { close(); }
        // close may run twice (early and again in the destructor); it acts only when the wait form
        // exists.
        void close()
        {
            if (WaitForm.existing())
                WaitForm->close();
        }
    } waiting(this);
    auto sayNotWritten = [this, &waiting](const NotWritten &failed) {
        waiting.close();
        SayFileNotWritten(failed.path, failed.why, this);
    };

    // The English column not saved: nothing goes on as if it were.
    if (const auto failed = writeReferenceColumn()) {
        sayNotWritten(*failed);
        return;
    }
    QString storedName;
    if (CurrentLanguageFile.isEmpty()) {
        // No file and no new name (for example an empty list and nothing typed): nothing more is
        // written.
        if (!IsNewLanguageName())
            return;
        const QString name = Languages->currentText();
        if (!lang::IsSafeLanguageName(name)) {
            waiting.close();
            plat::messageBox(refusedNameText(name));
            return;
        }
        CurrentLanguageFile = lang::LanguageFilePath(dataDir(), name);
        storedName = name;
    }
    // Accepting the reference file writes only its Font section; its texts were written by
    // writeReferenceColumn.
    const bool isReference = CurrentLanguageFile == DefaultLanguageFile;
    if (const auto failed = writeFile(CurrentLanguageFile, !isReference, storedName)) {
        sayNotWritten(*failed);
        return;
    }
    // The options name the file that was edited (also after Save under a new name).
    plat::IniFile options(dataDir() + QStringLiteral("/Options.ini"));
    if (!options.writeString(QStringLiteral("language"), QStringLiteral("value"), lang::NameFromPath(CurrentLanguageFile)))
        sayNotWritten({options.path(), options.errorString()});
    if (Form1) {
        ApplyLanguage(Form1);
        if (auto *symptoms = Form1->findChild<QWidget *>(QStringLiteral("spSkinSpeedButton30")))
            symptoms->setVisible(false);
    }
}

void TFormMain::SpeedButton6Click()
{
    // The search ignores case; an empty search or an empty grid does nothing.
    const QString what = ToFind->text().toLower();
    if (what.isEmpty() || RowCount() == 0)
        return;
    // The search starts just after the current cell, so each press moves on. Example: from row 3,
    // column 1, it checks row 3 column 2 and then row 4 from column 1; with no current cell it
    // starts at row 1, column 1.
    int row = std::max(1, CurrentRow());
    int col = CurrentCol() + 1;
    for (; row <= RowCount(); ++row, col = 1) {
        // Only the two text columns are searched; the key column is skipped.
        for (col = std::max(col, 1); col <= 2; ++col) {
            if (Cell(col, row).toLower().contains(what)) {
                SetCurrentCell(col, row);
                return;
            }
        }
    }
    // With no further match, the search jumps back to the first row.
    SetCurrentCell(1, 1);
}

void TFormMain::StringsDblClick()
{
    if (RedactorForm)
        RedactorForm->exec();
}

void TFormMain::SpeedButton5Click()
{
    // Window events go on while the list is fetched: a second press waits for the first.
    if (fetchingList_)
        return;
    if (FetchDownloadList() && FormSelect)
        FormSelect->exec();
}

bool TFormMain::FetchDownloadList()
{
    fetchingList_ = true;
    QStringList names;
    QString error;
    bool tooLarge = false;
    const bool fetched = FetchLanguageList(&names, &error, &tooLarge);
    fetchingList_ = false;
    if (!fetched) {
        WriteLog(QStringLiteral("Language list: ") + error);
        // The log gets the fetch's error text, while the user sees either the size-limit message
        // or the general download error.
        plat::messageBox(tooLarge ? TooLargeText(kLanguageListLimit, LanguageListUrl().toString())
                                  : downloadErrorText());
        return false;
    }
    if (!FormSelect)
        return false;
    FormSelect->List->clear();
    for (const QString &n : names) {
        // A name that could leave the languages folder is not offered.
        if (n.isEmpty() || lang::IsSafeLanguageName(n))
            FormSelect->List->addItem(n);
        else
            WriteLog(QStringLiteral("Language list: refused the name \"%1\"").arg(n));
    }
    return true;
}

// ---- Value editor --------------------------------------------------------------------------

TRedactorForm::TRedactorForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RedactorForm"));
    setWindowTitle(QStringLiteral("Value"));
    resize(420, 260);
    ValueMemo = new QPlainTextEdit(this);
    ValueMemo->setObjectName(QStringLiteral("ValueMemo"));
    FollowLanguage(ValueMemo, [this] { ValueMemo->setAccessibleName(LangText("RedactorForm", "Value")); });
    EnterButton = button(this, "EnterButton", QStringLiteral("Enter"));
    ExitButton = button(this, "ExitButton", QStringLiteral("Exit"));
    layOut(this, ValueMemo, {EnterButton, ExitButton});
    connect(EnterButton, &QPushButton::clicked, this, &TRedactorForm::EnterButtonClick);
    connect(ExitButton, &QPushButton::clicked, this, &TRedactorForm::ExitButtonClick);
}

void TRedactorForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TRedactorForm::FormShow()
{
    // The text is loaded on every showing, from the third column of the editor's SelectedRow;
    // without an editor the box keeps its last text.
    if (TFormMain *m = FormMain.existing())
        ValueMemo->setPlainText(m->Cell(2, m->SelectedRow));
}

void TRedactorForm::EnterButtonClick()
{
    // A text is one line of its language file: line breaks become blanks here, so that the
    // grid shows what the file will hold.
    if (TFormMain *m = FormMain.existing())
        m->SetCell(2, m->SelectedRow, plat::IniFile::oneLine(ValueMemo->toPlainText()));
    accept();
}

void TRedactorForm::ExitButtonClick()
{
    reject();
}

// ---- Language download ---------------------------------------------------------------------

TFormSelect::TFormSelect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSelect"));
    setWindowTitle(QStringLiteral("Download languages"));
    resize(300, 320);
    List = new TVisibleCellsListBox(this);
    List->setObjectName(QStringLiteral("List"));
    FollowLanguage(List, [this] { List->setAccessibleName(LangText("FormMain", "Languages")); });
    OkButton = button(this, "OkButton", QStringLiteral("Ok"));
    CanselButton = button(this, "CanselButton", QStringLiteral("Cansel"));
    layOut(this, List, {OkButton, CanselButton});
    connect(OkButton, &QPushButton::clicked, this, &TFormSelect::OkButtonClick);
    connect(CanselButton, &QPushButton::clicked, this, &TFormSelect::CanselButtonClick);
}

void TFormSelect::OkButtonClick()
{
    QListWidgetItem *item = List->currentItem();
    // Nothing happens during a download or without a selected item; the dialog closes only after a
    // download that succeeded.
    if (downloading_ || !item || !item->isSelected())
        return;
    if (DownloadLanguage(item->text()))
        accept();
}

bool TFormSelect::DownloadLanguage(const QString &name)
{
    // The name is checked again here because it becomes a file path inside the languages folder.
    if (!lang::IsSafeLanguageName(name)) {
        WriteLog(QStringLiteral("Language download: refused the name \"%1\"").arg(name));
        plat::messageBox(downloadErrorText());
        return false;
    }
    // downloading_ makes OK presses during HttpGet do nothing.
    downloading_ = true;
    // A language file larger than the loader reads is refused, as sent or once its lines end
    // in CR LF.
    const qint64 limit = plat::IniFile::kMaxFileBytes;
    const HttpResult r = HttpGet(LanguageFileUrl(name), CurrentProxySettings(), limit);
    downloading_ = false;
    const QString tooLarge = TooLargeText(limit, name + QStringLiteral(".lang"));
    if (!r.ok) {
        WriteLog(QStringLiteral("Language download: ") + r.error);
        plat::messageBox(r.tooLarge ? tooLarge : downloadErrorText());
        return false;
    }
    // The file holds the answer's lines, each ended by CR LF whatever ended it on the server.
    QByteArray bytes;
    for (const QByteArray &line : SplitLineBytes(r.body))
        bytes += line + "\r\n";
    // Rewriting every line end as CR LF adds one byte for each line that ended in LF alone, so a
    // body within the limit can exceed it afterwards.
    if (bytes.size() > limit) {
        WriteLog(QStringLiteral("Language download: %1 is %2 bytes with CR LF line ends").arg(name).arg(bytes.size()));
        plat::messageBox(tooLarge);
        return false;
    }
    // The languages folder is created first, since a first download may find none.
    QDir().mkpath(lang::LanguagesDir(dataDir()));
    QString error;
    const QString path = lang::LanguageFilePath(dataDir(), name);
    if (!plat::writeFileAtomically(path, bytes, &error)) {
        SayFileNotWritten(path, error, this);
        return false;
    }
    // The refreshed list shows the new file; FillLanguageList keeps the selected position, not its
    // name.
    if (TFormMain *m = FormMain.existing())
        m->FillLanguageList();
    plat::messageBox(LangText("LanguageDownloaded", "The language file is loaded from a server"));
    return true;
}

void TFormSelect::CanselButtonClick()
{
    reject();
}
