// The "results" tab of the treatment page: the recommendation and the result text of the
// current test, stored in its TESTS row (RECOMENDATION, RESULT), and their toolbars.
//
// The result text of a test is headed by the date of the client's next test. The client's
// last test has none yet: its results editor is read-only, its caption says why, so that
// nothing is typed there that could not be kept.

#include "core/Form1.h"

#include "core/DataModule1.h"
#include "core/LanguageTexts.h"
#include "evaluation/TestStatistics.h"
#include "platform/Dialogs.h"
#include "treatment/RichText.h"

#include <QLabel>
#include <QTextEdit>
#include <QToolButton>

using plat::db::Table;

namespace {

QString ResultCaption()
{
    // Language text with an English fallback, used to head both states of the results caption.
    return Lang().value(QStringLiteral("Result_Test"), QStringLiteral("Results"));
}

// The TEST_DATE of the row after the current one, read without moving the cursor (so no
// scroll event fires); invalid when the current row is the last.
QDateTime NextTestDate(Table *tests)
{
    // Rows are fetched on demand until the next row exists or none remain. For example, with the
    // current index 4 and only rows 0 to 4 fetched, fetchMore runs until there are at least 6 rows
    // or all are fetched.
    const int next = tests->currentIndex() + 1;
    while (tests->fetchedRowCount() <= next && !tests->allFetched())
        tests->fetchMore();
    if (next >= tests->fetchedRowCount())
        return {};
    // A table without a TEST_DATE column gives an invalid date, the same as a last row.
    const int col = int(tests->fieldNames().indexOf(QStringLiteral("TEST_DATE")));
    return col < 0 ? QDateTime() : tests->valueAt(next, col).toDateTime();
}

enum class TextOp { DeleteAll, Cut, Copy, Paste, Undo, Redo, Left, Center, Right, Font };

void RunTextOp(QTextEdit *editor, TextOp op, QWidget *parent)
{
    switch (op) {
    // Selecting all and removing the selection goes through the editor's undo stack, so Undo can
    // bring the text back.
    case TextOp::DeleteAll: editor->selectAll(); editor->textCursor().removeSelectedText(); break;
    case TextOp::Cut: editor->cut(); break;
    case TextOp::Copy: editor->copy(); break;
    case TextOp::Paste: editor->paste(); break;
    case TextOp::Undo: editor->undo(); break;
    case TextOp::Redo: editor->redo(); break;
    // AlignAbsolute keeps left and right literal in right-to-left text, where plain AlignLeft
    // would mean the trailing side.
    case TextOp::Left: editor->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
    case TextOp::Center: editor->setAlignment(Qt::AlignHCenter); break;
    case TextOp::Right: editor->setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
    case TextOp::Font: {
        QFont font = editor->currentFont();
        // The font is applied only when the dialog is accepted. Focus then returns to the editor.
        if (plat::fontDialog(font, QString(), parent)) {
            editor->setCurrentFont(font);
            editor->setFocus();
        }
        break;
    }
    }
}

} // namespace

void TForm1::connectTestTexts()
{
    // These arrays run in parallel: index k of ops, of both button rows, of glyphs and of letters
    // is the same action. Each array has ten entries, matching the loop bound.
    const TextOp ops[] = {TextOp::DeleteAll, TextOp::Cut,  TextOp::Copy,   TextOp::Paste, TextOp::Undo,
                          TextOp::Redo,      TextOp::Left, TextOp::Center, TextOp::Right, TextOp::Font};
    QToolButton *const recommendation[] = {spSkinSpeedButton1_L, spSkinSpeedButton4_L,  spSkinSpeedButton5_L,
                                           spSkinSpeedButton6_L, spSkinSpeedButton7_L,  spSkinSpeedButton8_L,
                                           spSkinSpeedButton12_L, spSkinSpeedButton13_L, spSkinSpeedButton11_L,
                                           spSkinSpeedButton2_L};
    QToolButton *const results[] = {spSkinSpeedButton32, spSkinSpeedButton33, spSkinSpeedButton34, spSkinSpeedButton35,
                                    spSkinSpeedButton36, spSkinSpeedButton37, spSkinSpeedButton38, spSkinSpeedButton39,
                                    spSkinSpeedButton40, spSkinSpeedButton41};
    const char *glyphs[] = {"edit-clear", "edit-cut", "edit-copy", "edit-paste", "edit-undo",
                            "edit-redo", "format-justify-left", "format-justify-center", "format-justify-right",
                            "preferences-desktop-font"};
    const char *letters[] = {"⌫", "✂", "❐", "⇩", "↶", "↷", "⇤", "≡", "⇥", "F"};
    for (int k = 0; k < 10; ++k) {
        for (auto [b, editor] : {std::pair{recommendation[k], static_cast<QTextEdit *>(RichEdit)},
                                 std::pair{results[k], static_cast<QTextEdit *>(RxRichEdit1)}}) {
            // A theme icon is used where the desktop theme has one. Otherwise the button shows a
            // single character.
            const QIcon icon = QIcon::fromTheme(QLatin1String(glyphs[k]));
            if (icon.isNull())
                b->setText(QString::fromUtf8(letters[k]));
            else
                b->setIcon(icon);
            const TextOp op = ops[k];
            // Each button captures its own editor and operation by value.
            connect(b, &QToolButton::clicked, this, [this, editor, op] { RunTextOp(editor, op, this); });
        }
    }
}

void TForm1::LoadTestTexts()
{
    Table *tests = TreatmentTests();
    // Without a current test row, the editors keep what they show.
    if (!tests)
        return;
    treat::LoadRichText(RichEdit, tests->FieldByName(QStringLiteral("RECOMENDATION")).asBytes());
    const QDateTime date = tests->FieldByName(QStringLiteral("TEST_DATE")).asDateTime();
    // The last test is recognised by its date, without reading ahead. Any other row looks up the
    // next row's date, which heads its results.
    const QDateTime next = date != DataModule1->LastTestDate ? NextTestDate(tests) : QDateTime();
    if (next.isValid()) {
        treat::LoadRichText(RxRichEdit1, tests->FieldByName(QStringLiteral("RESULT")).asBytes());
        RxRichEdit1->setReadOnly(false);
        spSkinLabel33->setText(ResultCaption() + QStringLiteral("   ") + eval::TestDateText(next));
    } else {
        // Clearing and resetting the modified flag keeps the empty read-only editor from counting
        // as typed text.
        RxRichEdit1->clear();
        RxRichEdit1->document()->setModified(false);
        RxRichEdit1->setReadOnly(true);
        spSkinLabel33->setText(ResultCaption() + QStringLiteral("   ") +
                               Lang().value(QStringLiteral("ResultAfterNextTest"),
                                            QStringLiteral("(written after the next test)")));
    }
    spSkinLabel35->setText(Lang().value(QStringLiteral("Recomend_Test"), QStringLiteral("Recomendations")) +
                           QStringLiteral("   ") + eval::TestDateText(date));
}

void TForm1::SaveTestTexts()
{
    Table *tests = TreatmentTests();
    // Nothing is stored without a current row, or before the treatment page and its editors exist.
    if (!tests || tests->Eof() || !PageMade(Page::Treatment))
        return;
    const bool recommendation = RichEdit->document()->isModified();
    // A result is stored only under the same rule that made its editor writable: an editable
    // editor on a row that is not the last test.
    const bool result = !RxRichEdit1->isReadOnly() && RxRichEdit1->document()->isModified() &&
                        tests->FieldByName(QStringLiteral("TEST_DATE")).asDateTime() != DataModule1->LastTestDate;
    if (!recommendation && !result)
        return; // what the editors show is stored already
    // Only the changed fields are written. The commit keeps the transaction context open for the
    // tables still in use.
    tests->Edit();
    if (recommendation)
        tests->FieldByName(QStringLiteral("RECOMENDATION")).setAsBytes(treat::SaveRichText(RichEdit));
    if (result)
        tests->FieldByName(QStringLiteral("RESULT")).setAsBytes(treat::SaveRichText(RxRichEdit1));
    tests->Post();
    DataModule1->IBTransaction1->CommitRetaining();
    // Both flags are reset, so the next scroll stores nothing unless the text is edited again.
    RichEdit->document()->setModified(false);
    RxRichEdit1->document()->setModified(false);
}
