#pragma once
// Windows of the language editor, the value editor and the language download.

#include "core/FormOnFirstUse.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// The language editor: every key of the reference file with its reference text and its text
// in the language being edited; saves and accepts language files in their own code page.
class TFormMain : public QDialog {
    Q_OBJECT
public:
    explicit TFormMain(QWidget *parent = nullptr);

    QString LanguagesDir;
    QString DefaultLanguageFile; // path of the reference file
    QString CurrentLanguageFile; // path of the file being edited; empty after a new name was typed
    int FileCharset = 1;
    int SelectedRow = 1; // row of the grid selected last (1 = first key row)
    bool Selecting = false;

    QLabel *Label3, *Label1;
    QComboBox *Languages, *BoxCharset;
    QTableWidget *Strings;
    QLineEdit *ToFind;
    QPushButton *spSkinButton1, *spSkinButton3, *spSkinButton4, *spSkinButton5, *spSkinButton6, *spSkinButton7,
        *spSkinButton8;

    // The character sets of the charset box, by position.
    static const QList<QPair<const char *, int>> &Charsets();

    void FillLanguageList();
    void LoadLanguageGrid(const QString &path);
    // The grid's header row in the language shown (the loader sets it again on every run).
    void ShowHeaderRow();
    void LanguagesChange();
    // Opening the list of Languages: the folder is read again (a file saved or made since is
    // listed) and the grid reloaded from the entry then selected.
    void LanguagesDropDown();
    void BoxCharsetChange();
    bool IsNewLanguageName() const;
    // Rows of the grid: rows 1..n (row 0 is the header); column 0 key, 1 reference, 2 current.
    int RowCount() const;
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);
    int CurrentRow() const;
    int CurrentCol() const;
    void SetCurrentCell(int col, int row);

    void SpeedButton1Click(); // Load
    void SpeedButton3Click(); // Save
    void SpeedButton4Click(); // reload
    void SpeedButton5Click(); // Load from URL
    // The first half of Load from URL: the server's list into the download window's list.
    // False (after "Download Error") when the list could not be fetched.
    bool FetchDownloadList();
    void SpeedButton6Click(); // Find
    void SpeedButton2Click(); // Accept
    void StringsDblClick();

private:
    // A file that could not be written or whose write was refused (it stays as it was), and why.
    struct NotWritten {
        QString path, why;
    };
    // The language file with the grid's texts, in one write.
    std::optional<NotWritten> writeFile(const QString &path, bool withTexts, const QString &settingsName);
    // Column 1 into the reference file.
    std::optional<NotWritten> writeReferenceColumn();
    bool fetchingList_ = false;
};

// The value editor: one text of the language editor's grid in a multi-line box.
class TRedactorForm : public QDialog {
    Q_OBJECT
public:
    explicit TRedactorForm(QWidget *parent = nullptr);
    QPlainTextEdit *ValueMemo;
    QPushButton *EnterButton, *ExitButton;
    void FormShow();
    void EnterButtonClick();
    void ExitButtonClick();

protected:
    void showEvent(QShowEvent *e) override;
};

// The list of language files the maker's server offers.
class TFormSelect : public QDialog {
    Q_OBJECT
public:
    explicit TFormSelect(QWidget *parent = nullptr);
    QListWidget *List;
    QPushButton *OkButton, *CanselButton;
    void OkButtonClick();
    void CanselButtonClick();
    // Fetches the language file of this name from the server into the languages folder and
    // refills the editor's list. False (after "Download Error") when it failed; a name that
    // could leave the languages folder is refused before any request.
    bool DownloadLanguage(const QString &name);

private:
    bool downloading_ = false;
};

extern FormOnFirstUse<TFormMain> FormMain;
extern FormOnFirstUse<TRedactorForm> RedactorForm;
extern FormOnFirstUse<TFormSelect> FormSelect;
