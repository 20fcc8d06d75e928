#pragma once
// Windows of the reports: the report window (Form8), which composes a report every time it
// is shown, lets the practitioner edit it and prints it, and the stencil editor (Form10),
// which keeps the stencils of the current language and holds the queue list of the
// current stencil.

#include "core/FormOnFirstUse.h"
#include "reports/ReportComposer.h"

#include "ui_ReportWindow.h"
#include "ui_StencilEditor.h"

#include <QDialog>
#include <QStringList>

class QPrinter;
class QTextEdit;

// The toolbar of a rich-text editor (clear, cut, copy, paste, undo, redo, picture, left,
// centre, right, font), acting on the editor that `target` answers.
void ConnectRichToolbar(QWidget *form, const std::function<QTextEdit *()> &target, QAbstractButton *fontButton);
// Puts a picture file into the editor at the caret, kept inside the editor's text (a data
// address), so that saving the text keeps it. A file that cannot be read inserts nothing.
bool InsertPictureFile(QTextEdit *editor, const QString &path);

class TForm8 : public QDialog, private Ui::ReportWindow {
    Q_OBJECT
public:
    explicit TForm8(QWidget *parent = nullptr);

    // Composes the report (the window's showing does this). On failure the report window
    // says which section failed and why; the stencil state is cleared either way.
    bool FormShow();
    // Empties the report (the clipboard is left alone).
    void FormClose();
    // Print: the print dialog (it offers a PDF file too), then printing with the title "print".
    void spSkinSpeedButton1Click();
    void PrintReport(QPrinter &printer);
    QTextEdit *report() const { return Rich; }

    // What the last composition put in (for the page and its tests).
    QList<reports::ReportComposer::Picture> Pictures;
    int Separators = 0;
    int Lines = 0;
    QString LastError;
    // The composing steps run (sections), and the progress shown.
    int ProgressSteps = 0;
    // True while a report is being composed (the window shows its progress meanwhile).
    bool Composing = false;
    // The report font: the font dialog's font, which keeps the practitioner's last choice
    // from report to report.
    QFont DialogFont = reports::ReportFont(8);
    // The font button: the dialog, then its font for the selection and the reports to come.
    void spSkinSpeedButton2_LClick();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;
};

class TForm10 : public QDialog, private Ui::StencilEditor {
    Q_OBJECT
public:
    explicit TForm10(QWidget *parent = nullptr);

    bool NewStencilPending = false;
    bool StencilChangePending = false;
    bool UseStencil = false;
    bool StencilApplied = false;

    // The queue list.
    QStringList Queue() const;
    void SetQueue(const QStringList &entries);
    QListWidget *QueueList() const { return spSkinListBox1; }
    QTextEdit *Header() const { return HeaderRich; }
    QTextEdit *Footer() const { return FooterRich; }
    QLineEdit *NameEdit() const { return spSkinEdit1; }
    // The stored header and footer of the current row for a report: only when the editor
    // holds content.
    QString ReportHeader() const;
    QString ReportFooter() const;

    // The data module's scroll events of STENCIL.
    void StencilTableAfterScroll();
    void StencilTableBeforeScroll();

    enum class StoreKind { Append, Rewrite };
    // Stores the editor's stencil; false (with a message, nothing stored) when refused.
    bool StoreStencil(StoreKind kind, bool fromQuestion = false);
    void ClearStencilEditors();

    void FormShow();
    void FormClose();
    void CreateButtonClick();
    void ChangeButtonClick();
    void spSkinButton1Click(); // save
    void DeleteButtonClick();
    void OkButtonClick();      // apply (print)
    void spSkinSpeedButton2Click(); // up
    void spSkinSpeedButton1Click(); // down
    // A language run: the editor is emptied and shows the stencils of the new language; work
    // not stored ends with it (an emptied editor stored would empty the stencil).
    void LanguageApplied();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void setEditing(bool on);
    // The grid's column title is the title label's text.
    void refreshGridTitle();
    // Asks whether to save; stores the editor's stencil when the answer is yes.
    void offerStore(StoreKind kind);
    // The stored text of the current row's column, only when the editor holds content.
    QString storedForReport(const QTextEdit *editor, const QString &column) const;
    bool storing_ = false; // a store in progress moves the table: its scroll events wait
    bool closing_ = false;
};

extern FormOnFirstUse<TForm8> Form8;
extern FormOnFirstUse<TForm10> Form10;
