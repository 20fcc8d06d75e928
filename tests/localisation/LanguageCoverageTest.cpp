// Every text the program shows follows the shipped languages: each window and page is made,
// the shipped Russian file applied, and every visible text (and every accessible name, which a
// screen reader says: of controls, of the items of lists and grids, of every tab a tab bar
// offers, hidden or not) compared with its English; back in English nothing Russian is left.

#include "core/DataModule1.h"
#include "core/DatabaseMaintenance.h"
#include "core/DateMaskEdit.h"
#include "core/FormOnFirstUse.h"
#include "core/LanguageTexts.h"
#include "core/Synchronization.h"
#include "device/DeviceLibrary.h"
#include "device/DotPoints.h"
#include "evaluation/Anatomy.h"
#include "evaluation/TestStatistics.h"
#include "localisation/LanguageLoader.h"
#include "localisation/LocalisationForms.h"
#include "online/ForumGraphs.h"
#include "platform/Dialogs.h"
#include "tests/localisation/LanguageFixture.h"
#include "zones/PhotoPoints.h"

#include <QAbstractAxis>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSeries>
#include <QAction>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <array>
#include <gtest/gtest.h>

using namespace q7test;

namespace {

// The windows besides the main window.
const char *const kWindows[] = {"Form2",       "Form3",        "FormCTab",    "Form6",       "Form7",
                                "Form8",       "Form10",       "FormDiag_D1", "FormDiag_D2", "FormMain",
                                "RedactorForm", "FormSelect",  "ColorSettingsForm", "UpdateForm", "MyPage",
                                "HelpForm",    "Form5",        "CorrectForm", "WaitForm",    "Manual",
                                "UpdateUn",    "Form9",        "fmAgreement", "fmSendMessage"};

// Texts that are the same in every language, and why.
const QList<QPair<QRegularExpression, const char *>> &fixedTexts()
{
    // Built once on first call. Each pair is a pattern matched against an English text and the
    // reason that text may stay the same in Russian; the first pattern takes a single letter A to
    // L, optionally followed by a zero-width space, or such a letter with digits and an optional
    // lower-case letter, such as "C12a".
    static const QList<QPair<QRegularExpression, const char *>> fixed = {
        {QRegularExpression(QStringLiteral("^[A-L]\u200b?$|^[A-L]\\d+[a-z]?$")),
         "meridian letters and point names are written in Latin letters in every language"},
        {QRegularExpression(QStringLiteral("^Q7\\d*$")), "the product code, and client codes made from it"},
        {QRegularExpression(QStringLiteral("^[A-Z0-9]+_CHARSET$|^Charset$|^Accept$")),
         "the language editor's character-set box and the two captions its design keeps"},
        {QRegularExpression(QStringLiteral("^Default$")),
         "the stencil box's entry of the built-in report: the stencils' own name for it"},
        {QRegularExpression(QStringLiteral("^(Skype|MSN|ICQ|AOL|Yahoo|Goole talk)$")), "names of messengers"},
        {QRegularExpression(QStringLiteral("^https?://")), "web addresses"},
    };
    return fixed;
}

// Places that show the user's data, not the program's texts.
const QRegularExpression &dataPlaces()
{
    // Matched against keys built by collectTexts as "window:control/kind", so
    // "Form1:spSkinStatusPanel2/text" matches the first alternative; a matching key is skipped by
    // every comparison in the coverage test.
    static const QRegularExpression data(QStringLiteral(
        "^Form1:(spSkinStatusPanel[124]|id|skype|spSkinStdLabel6_LL)/" // client, caption, clock, question
        "|^Form5:Label1/"                                              // the device found, when it was
        "|^Form1:spSkinComboBox5/item"                                                 // device library files
        "|^Form1:DBGrid5_L/head"        // the questions' table by the names of its columns
        "|^Form1:Label1[45]/"           // the point's meridian and energy as the points' file names them
        "|^FormMain:(Strings/cell|Languages/)")); // the keys, the languages' own names
    return data;
}

QString plain(const QString &text)
{
    // Only text that Qt judges to be rich text is converted, so "<b>Name</b>" is compared as
    // "Name" and plain text passes unchanged.
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// The texts a window shows, each under its window, control and kind of text.
void collectTexts(QWidget *window, QMap<QString, QString> &out)
{
    // Non-breaking spaces become ordinary spaces and the text is trimmed; empty results add no
    // key, so a control without a tooltip has no "tip" entry. QMap::insert replaces an existing
    // key, so texts sharing window, object name and kind (several series or axes of one chart)
    // keep only the last.
    auto add = [&out, window](QObject *o, const QString &what, const QString &text) {
        const QString t = plain(text).replace(QChar(0x00A0), u' ').trimmed();
        if (!t.isEmpty())
            out.insert(window->objectName() + u':' + o->objectName() + u'/' + what, t);
    };
    // Breadth-first walk: the loop indexes the list because it grows while being walked. Child
    // windows are left to their own call, except menus, which are windows yet belong to this
    // window's texts.
    QList<QWidget *> widgets{window};
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        for (QObject *c : widgets[i]->children()) {
            auto *w = qobject_cast<QWidget *>(c);
            if (w && (!w->isWindow() || qobject_cast<QMenu *>(w)))
                widgets << w;
        }
    }
    add(window, QStringLiteral("title"), window->windowTitle());
    for (QWidget *w : std::as_const(widgets)) {
        add(w, QStringLiteral("tip"), w->toolTip());
        // What a screen reader says of a control without a caption.
        add(w, QStringLiteral("name"), w->accessibleName());
        if (auto *l = qobject_cast<QLabel *>(w))
            add(w, QStringLiteral("text"), l->text());
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(w, QStringLiteral("text"), b->text());
        if (auto *g = qobject_cast<QGroupBox *>(w))
            add(w, QStringLiteral("title"), g->title());
        if (auto *e = qobject_cast<QLineEdit *>(w))
            add(w, QStringLiteral("placeholder"), e->placeholderText());
        // Every tab of the bar: a screen reader is offered a hidden tab too.
        if (auto *t = qobject_cast<QTabWidget *>(w)) {
            // Every tab is read, hidden ones included, with its text, tooltip and the accessible
            // name the tab bar gives it.
            for (int i = 0; i < t->count(); ++i) {
                add(w, QStringLiteral("tab%1").arg(i), t->tabText(i));
                add(w, QStringLiteral("tabtip%1").arg(i), t->tabToolTip(i));
                add(w, QStringLiteral("tabname%1").arg(i), t->tabBar()->accessibleTabName(i));
            }
        }
        if (auto *c = qobject_cast<QComboBox *>(w)) {
            add(w, QStringLiteral("placeholder"), c->placeholderText());
            // An editable box's current text is read only when the box is editable, under its own
            // "edit" kind.
            if (c->isEditable())
                add(w, QStringLiteral("edit"), c->currentText());
            for (int i = 0; i < c->count(); ++i)
                add(w, QStringLiteral("item%1").arg(i), c->itemText(i));
        }
        if (auto *m = qobject_cast<QMenu *>(w)) {
            add(w, QStringLiteral("title"), m->title());
            for (QAction *a : m->actions())
                add(a, QStringLiteral("text"), a->text());
        }
        if (auto *bar = qobject_cast<QMenuBar *>(w)) {
            for (QAction *a : bar->actions())
                add(a, QStringLiteral("text"), a->text());
        }
        auto *view = qobject_cast<QAbstractItemView *>(w);
        // Header views are item views too but are skipped here; their titles are read as the
        // "head" entries of the view they belong to.
        if (view && view->model() && !qobject_cast<QHeaderView *>(w)) {
            auto *table = qobject_cast<QTableView *>(w);
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                // Hidden columns are skipped only for table views; other views report the title of
                // every column their model has.
                if (!table || !table->isColumnHidden(c))
                    add(w, QStringLiteral("head%1").arg(c), view->model()->headerData(c, Qt::Horizontal).toString());
            }
            // An item's own accessible name is what a screen reader says of it in place of
            // its text.
            if (auto *list = qobject_cast<QListWidget *>(w)) {
                for (int i = 0; i < list->count(); ++i) {
                    add(w, QStringLiteral("row%1").arg(i), list->item(i)->text());
                    add(w, QStringLiteral("rowname%1").arg(i), list->item(i)->data(Qt::AccessibleTextRole).toString());
                }
            }
            // The fixed cells of a grid (the editable ones hold values), and the names of all.
            if (auto *grid = qobject_cast<QTableWidget *>(w)) {
                for (int r = 0; r < grid->rowCount(); ++r) {
                    for (int c = 0; c < grid->columnCount(); ++c) {
                        QTableWidgetItem *it = grid->item(r, c);
                        if (!it)
                            continue;
                        // Editable cells hold values and are left out, while every cell's
                        // accessible name is still read.
                        if (!(it->flags() & Qt::ItemIsEditable))
                            add(w, QStringLiteral("cell%1,%2").arg(r).arg(c), it->text());
                        add(w, QStringLiteral("cellname%1,%2").arg(r).arg(c), it->data(Qt::AccessibleTextRole).toString());
                    }
                }
            }
        }
        // Only read-only text fields are read, since an editable one holds what the user typed.
        if (auto *p = qobject_cast<QPlainTextEdit *>(w); p && p->isReadOnly())
            add(w, QStringLiteral("text"), p->toPlainText());
        if (auto *t = qobject_cast<QTextEdit *>(w); t && t->isReadOnly())
            add(w, QStringLiteral("text"), t->toPlainText());
        if (auto *chartView = qobject_cast<QChartView *>(w); chartView && chartView->chart()) {
            QChart *chart = chartView->chart();
            add(w, QStringLiteral("chart"), chart->title());
            for (QAbstractAxis *a : chart->axes()) {
                add(w, QStringLiteral("axis"), a->titleText());
                if (auto *categories = qobject_cast<QBarCategoryAxis *>(a)) {
                    for (int i = 0; i < categories->count(); ++i)
                        add(w, QStringLiteral("category%1").arg(i), categories->at(i));
                }
            }
            // Series names count only while the legend that shows them is visible.
            if (chart->legend()->isVisible()) {
                for (QAbstractSeries *s : chart->series())
                    add(w, QStringLiteral("series"), s->name());
            }
        }
    }
}

// The same fixed date is stored with the test client and removed again by withoutFixedWords, so
// its formatted text is never taken for an English word.
const QDateTime kTestDate(QDate(2026, 3, 3), QTime(10, 15));

// A text without what is written in Latin letters in every language: the test date in the
// system's format, file names, the product code.
QString withoutFixedWords(QString text)
{
    static const QRegularExpression fixed(QStringLiteral("\\b\\w+\\.txt\\b|\\bQ7\\b"));
    // Removes the date as TestDateText formats it, words ending in ".txt", and the standalone word
    // Q7; "Q7X" stays because of the word boundaries.
    return text.remove(eval::TestDateText(kTestDate)).remove(fixed);
}

class LanguageCoverage : public LanguageFixture {
protected:
    // The device search's tick would change the status bar while the pages are walked.
    q7test::HoldTimers holdTimers;
    void SetUp() override
    {
        LanguageFixture::SetUp();
        // Forms are made and the main window is shown before the client and its test are added, so
        // the pages that list a client's tests have one to show.
        createForms();
        showMainWindow();
        addClientWithTest(QStringLiteral("1"), QStringLiteral("2"), kTestDate);
    }
    // Every page and window, as a practitioner opens them; back on the client page.
    static void visitEverything()
    {
        // Modal dialogs raised by opening the online graphs are accepted only inside this scope.
        visitEveryPage();
        {
            AcceptModalDialogs accept;
            Form1->Onlinegraphs1Click(); // its grids are tied to the tests when it is first shown
        }
        // Returns the client table to its first row so every walk ends on the same client.
        DataModule1->ClientIBTable->First();
        // Each listed window must exist after the walk, because shownTexts reads them through
        // existingWindow.
        for (const char *w : kWindows)
            ASSERT_TRUE(FormOnFirstUseBase::find(QLatin1String(w))->window()) << w;
    }
    static QMap<QString, QString> shownTexts()
    {
        QMap<QString, QString> all;
        collectTexts(Form1, all);
        for (const char *w : kWindows)
            collectTexts(FormOnFirstUseBase::find(QLatin1String(w))->existingWindow(), all);
        return all;
    }
    void switchTo(const char *language)
    {
        // The language is chosen, applied to the main window, and every page visited again, so
        // texts set only when a page is shown are in the new language too.
        chooseLanguage(QLatin1String(language));
        ApplyLanguage(Form1);
        visitEverything();
    }
};

} // namespace

TEST_F(LanguageCoverage, EveryTextOfEveryWindowIsRussianInRussianAndEnglishAgainInEnglish)
{
    // languagesDir ends with a separator, so the file name is appended directly.
    ASSERT_TRUE(QFile::exists(languagesDir() + "Russian.lang")) << "the first run copies the shipped files";
    visitEverything();
    // The baseline English is taken after a switch, not at start, so both maps come from a
    // language run over the same pages.
    switchTo("default"); // every page as a language run leaves it, to compare with the same after Russian
    const QMap<QString, QString> english = shownTexts();
    switchTo("Russian");
    const QMap<QString, QString> russian = shownTexts();
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    QStringList untranslated;
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        // Only texts equal in both languages are judged: one Russian changed, one without a Latin
        // letter, or one in a data place is skipped. A key absent from the Russian map reads as
        // empty, differs from its non-empty English, and is skipped as well.
        if (russian.value(it.key()) != it.value() || !it.value().contains(latin) ||
            dataPlaces().match(it.key()).hasMatch())
            continue;
        // The exceptions are matched against the text itself, not against its key.
        const bool fixed = std::any_of(fixedTexts().cbegin(), fixedTexts().cend(),
                                       [&](const auto &f) { return f.first.match(it.value()).hasMatch(); });
        if (!fixed)
            untranslated << it.key() + QStringLiteral(" = ") + it.value();
    }
    EXPECT_TRUE(untranslated.isEmpty()) << "still English in Russian:\n" << untranslated.join(u'\n').toStdString();
    // Second check: a Russian text that differs from its English must hold no Latin word of three
    // or more letters once the fixed words are removed.
    static const QRegularExpression word(QStringLiteral("\\b[A-Za-z]{3,}\\b"));
    QStringList mixed;
    for (auto it = russian.cbegin(); it != russian.cend(); ++it) {
        // Texts left equal to their English were judged by the first loop.
        if (dataPlaces().match(it.key()).hasMatch() || it.value() == english.value(it.key()))
            continue;
        if (withoutFixedWords(it.value()).contains(word))
            mixed << it.key() + QStringLiteral(" = ") + it.value();
    }
    EXPECT_TRUE(mixed.isEmpty()) << "English words in Russian texts:\n" << mixed.join(u'\n').toStdString();

    // Back in English, any Cyrillic letter is reported, and any text under a key also present at
    // the start must equal its starting English unless it is a data place; keys new in this map
    // are checked for Cyrillic only.
    switchTo("default");
    const QMap<QString, QString> back = shownTexts();
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    QStringList russianLeft, changed;
    for (auto it = back.cbegin(); it != back.cend(); ++it) {
        if (it.value().contains(cyrillic))
            russianLeft << it.key() + QStringLiteral(" = ") + it.value();
        else if (english.contains(it.key()) && english.value(it.key()) != it.value() &&
                 !dataPlaces().match(it.key()).hasMatch())
            changed << it.key() + QStringLiteral(" = ") + it.value() + QStringLiteral(" (was ") +
                           english.value(it.key()) + u')';
    }
    EXPECT_TRUE(russianLeft.isEmpty()) << "Russian in English:\n" << russianLeft.join(u'\n').toStdString();
    EXPECT_TRUE(changed.isEmpty()) << "not the English of the start:\n" << changed.join(u'\n').toStdString();
}

// ---- Qt's own texts, and the messages of states a walk over the pages does not show ---------

namespace {

// Forms are made in start(), not in SetUp, so a test can prepare the profile before the main
// window is made, as the shared database test does.
class LanguageOfMessages : public LanguageFixture {
protected:
    q7test::HoldTimers holdTimers;
    void start()
    {
        createForms();
        showMainWindow();
    }
    static void switchTo(const char *language)
    {
        // The choice is written to Options.ini under the "language" section's "value" key and then
        // applied; unlike the coverage fixture, no pages are visited afterwards.
        plat::IniFile(Form1->DataDir + QStringLiteral("/Options.ini"))
            .writeString(QStringLiteral("language"), QStringLiteral("value"), QLatin1String(language));
        ApplyLanguage(Form1);
    }
};

const QRegularExpression &cyrillicLetter()
{
    // The Basic Cyrillic block, U+0400 to U+04FF, shared by the checks below.
    static const QRegularExpression letter(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return letter;
}

// A text in Russian: Cyrillic letters and no English word, once the names it quotes (paths,
// columns, the engine's words) are taken out.
bool inRussian(QString text, const QStringList &quoted = {})
{
    // Quoted names are removed as plain substrings first, so a path, column name or engine word
    // inside a message is not taken for English.
    for (const QString &q : quoted)
        text.remove(q);
    static const QRegularExpression englishWord(QStringLiteral("\\b[A-Za-z]{3,}\\b"));
    // Both are needed: a text with no Cyrillic letter fails even when it holds no English word.
    return text.contains(cyrillicLetter()) && !text.contains(englishWord);
}

QString withoutMnemonic(QString text)
{
    // Every ampersand is dropped, so "&Yes" compares as "Yes".
    return text.remove(u'&');
}

// The texts of Qt's own that a practitioner meets, each under where it shows: the standard
// buttons of a message box as the program makes it, the context menu of a text field, and the
// labels and buttons of the file, font and colour dialogs.
QMap<QString, QString> qtTexts()
{
    QMap<QString, QString> out;
    plat::DialogRequest question;
    question.text = QStringLiteral("?");
    question.buttons = plat::MsgButtons::YesNoCancel;
    // The box comes from plat::makeMessageBox, so its standard buttons are the ones the program
    // itself gets.
    const std::unique_ptr<QMessageBox> box = plat::makeMessageBox(question);
    for (const auto &[button, name] : {std::pair{QMessageBox::Yes, "yes"}, {QMessageBox::No, "no"}, {QMessageBox::Cancel, "cancel"}})
        out.insert(QStringLiteral("message box/") + QLatin1String(name), box->button(button)->text());
    QLineEdit field;
    field.setText(QStringLiteral("text"));
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    // The key carries the action's position because object names alone may repeat or be empty; the
    // text is cut at the first tab, dropping the shortcut.
    for (QAction *a : menu->actions()) {
        if (!a->isSeparator())
            out.insert(QStringLiteral("text field menu/") + a->objectName() + u'/' + QString::number(menu->actions().indexOf(a)),
                       a->text().section(u'\t', 0, 0));
    }
    DateMaskEdit date;
    date.setDate(QDate(2026, 3, 3));
    // Showing the calendar makes the popup whose month button is looked up by its Qt object name;
    // if it is not found, no key is added, and the Russian run requires that key.
    date.showCalendar();
    if (auto *month = date.findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton")))
        out.insert(QStringLiteral("calendar/month"), month->text());
    QFileDialog files;
    // Non-native dialogs are built from Qt widgets, so their labels and buttons can be read.
    files.setOption(QFileDialog::DontUseNativeDialog);
    QFontDialog fonts;
    fonts.setOption(QFontDialog::DontUseNativeDialog);
    QColorDialog colours;
    colours.setOption(QColorDialog::DontUseNativeDialog);
    QPrinter printer;
    QPrintDialog print(&printer);
    for (const auto &[dialog, name] : {std::pair<QDialog *, const char *>{&files, "file dialog"}, {&fonts, "font dialog"},
                                       {&colours, "colour dialog"}, {&print, "print dialog"}}) {
        // The counter resets for each dialog and rises only when a text is kept, so keys stay
        // unique even where object names are empty.
        int i = 0;
        for (QWidget *w : dialog->findChildren<QWidget *>()) {
            QString text;
            if (auto *l = qobject_cast<QLabel *>(w))
                text = l->text();
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                text = b->text();
            // Only texts with two Latin letters in a row or a Cyrillic letter count, so numbers
            // and single-letter labels are left out.
            if (text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))) || text.contains(cyrillicLetter()))
                out.insert(QLatin1String(name) + u'/' + w->objectName() + u'/' + QString::number(i++), text);
        }
    }
    return out;
}

} // namespace

TEST_F(LanguageOfMessages, QtsOwnTextsFollowEveryLanguageRun)
{
    start();
    const QMap<QString, QString> english = qtTexts();
    // Yes and No are compared without their mnemonic marks; Cancel is compared as written.
    EXPECT_EQ(withoutMnemonic(english.value("message box/yes")) + u'|' + withoutMnemonic(english.value("message box/no")) +
                  u'|' + english.value("message box/cancel"),
              "Yes|No|Cancel");
    switchTo("Russian");
    const QMap<QString, QString> russian = qtTexts();
    EXPECT_EQ(withoutMnemonic(russian.value("message box/yes")) + u'|' + withoutMnemonic(russian.value("message box/no")) +
                  u'|' + russian.value("message box/cancel"),
              "Да|Нет|Отмена");
    // What Qt writes the same in Russian: the name of a format, the OK of a dialog.
    static const QStringList same{QStringLiteral("&HTML:"), QStringLiteral("OK")};
    QStringList english_left;
    for (auto it = russian.cbegin(); it != russian.cend(); ++it) {
        if (!it.value().contains(cyrillicLetter()) && !same.contains(it.value()))
            english_left << it.key() + QStringLiteral(" = ") + it.value();
    }
    EXPECT_TRUE(english_left.isEmpty()) << "still English in Russian:\n" << english_left.join(u'\n').toStdString();
    // The Russian run must offer the same texts as the English one, none added and none lost.
    EXPECT_EQ(russian.keys(), english.keys());
    EXPECT_TRUE(russian.contains("calendar/month"));
    switchTo("default");
    // After the return to English, the whole map must equal the first English one.
    EXPECT_EQ(qtTexts(), english) << "back in English";
}

TEST_F(LanguageOfMessages, TheNoticeOfAnUnreachableSharedDatabaseIsSetAgainByEveryLanguageRun)
{
    SetSystemSharedBaseSource(QString());
    const QString folder = profile.makerDir() + QStringLiteral("/Commora Base");
    // A file is written where the shared base folder would be, so that folder cannot be reached
    // and the status panel must say so from the first start.
    ASSERT_TRUE(writeFile(folder, "not a folder"));
    start();
    auto *panel = ctl<QLabel>("spSkinStatusPanel2");
    ASSERT_EQ(panel->text(), "Shared client database not reached");
    const QString englishTip = panel->toolTip();
    EXPECT_TRUE(englishTip.startsWith("The shared client database cannot be reached.")) << englishTip.toStdString();
    switchTo("Russian");
    EXPECT_TRUE(inRussian(panel->text())) << panel->text().toStdString();
    // The part after the last colon is dropped, and the folder's path is removed as a quoted name,
    // before the tooltip is judged.
    EXPECT_TRUE(inRussian(panel->toolTip().section(u':', 0, -2), {folder})) << panel->toolTip().toStdString();
    // The accessible description must follow the tooltip in every language.
    EXPECT_EQ(panel->accessibleDescription(), panel->toolTip());
    // The synchronisation's log lines stay English whatever the language shown.
    for (const QString &line : logLines())
        EXPECT_FALSE(line.contains(cyrillicLetter()) && line.contains("SYNCHR")) << "the log stays English: " << line.toStdString();
    switchTo("default");
    EXPECT_EQ(panel->text(), "Shared client database not reached");
    EXPECT_EQ(panel->toolTip(), englishTip);
}

TEST_F(LanguageOfMessages, TheMessagesOfFailuresAreInTheLanguage)
{
    start();
    // A client whose only test holds a value no reading gives (a damaged row).
    sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, FOTO, DATECREATE) "
        "VALUES ('Q72', 'Jonas', 'Keller', DATE '1970-01-01', '1', '0', CURRENT_DATE)");
    std::array<int, 24> damaged{};
    damaged.fill(100);
    // A value far beyond what any reading gives makes this client's only test a damaged row, whose
    // message is expected to quote "LTH".
    damaged[4] = 2000000000;
    insertTest(7, QStringLiteral("Q72"), QDateTime(QDate(2026, 3, 3), QTime(10, 15)), damaged);
    DataModule1->ClientIBTable->Refresh();
    const QString notAPicture = profile.dataDir() + QStringLiteral("/photo.jpg");
    const QString notASkin = profile.dataDir() + QStringLiteral("/none.qss");
    ASSERT_TRUE(writeFile(notAPicture, "not a picture"));
    switchTo("Russian");

    struct Case {
        const char *what;
        std::function<void()> show;
        QStringList quoted; // names the message quotes
    };
    const QList<Case> cases{
        {"a test value that is not a number",
         [] {
             DataModule1->ClientIBTable->Locate(QStringLiteral("CODE_CLIENT"), {QStringLiteral("Q72")});
             Form1->spSkinSpeedButton3Click();
             Form1->spSkinSpeedButton1Click();
         },
         {"LTH"}},
        {"a picture that cannot be read",
         [&] {
             dialogs.setPath(notAPicture);
             Form1->Image3Click();
         },
         {notAPicture}},
        {"a skin file that cannot be read",
         [&] {
             dialogs.setPath(notASkin);
             Form1->N5Click();
             // The path is cleared again so later cases do not pick it up.
             dialogs.setPath(QString());
         },
         {notASkin}},
        {"the maintenance's question before replacing the database", [] { Form1->btnDelBaseClick(); }, {}},
        {"the maintenance's generators refined", [] { Form1->btnRefineGensClick(); }, {}},
        {"the maintenance's import of the working database",
         [] {
             Form1->EnsurePage(TForm1::Page::Questionnaire);
             // The import is pointed at the profile's own working database.
             Form1->findChild<QLineEdit *>(QStringLiteral("edOldBasePath"))->setText(Form1->DataDir + QStringLiteral("/BASE.fdb"));
             Form1->btnImportDataClick();
         },
         {"/BASE.fdb"}},
        {"a character set that is not a number",
         [] {
             FormMain->BoxCharset->setEditText(QStringLiteral("abc"));
             FormMain->BoxCharsetChange();
         },
         {}},
        {"no language file",
         [this] {
             // chopped(1) drops the trailing separator; the folder is renamed away only while the
             // list is filled, then put back for the later cases.
             const QString folder = languagesDir().chopped(1);
             QDir().rename(folder, folder + QStringLiteral("-away"));
             FormMain->FillLanguageList();
             QDir().rename(folder + QStringLiteral("-away"), folder);
         },
         {}},
    };
    // Every question a case asks is answered No.
    dialogs.setResult(plat::MsgResult::No);
    for (const Case &c : cases) {
        // The record is cleared for each case, so only the dialogs that case asks are judged.
        plat::clearAskedDialogs();
        c.show();
        ASSERT_FALSE(plat::askedDialogs().isEmpty()) << c.what;
        QStringList quoted = c.quoted;
        // The data folder and the profile path are quoted too, since messages may show either.
        quoted << Form1->DataDir << profile.path();
        for (const plat::DialogRequest &r : plat::askedDialogs()) {
            // Messages are judged by their text; other requests, the file dialogs, by their
            // filter, with the pattern words removed.
            if (r.kind == plat::DialogRequest::Message)
                EXPECT_TRUE(inRussian(r.text, quoted)) << c.what << ": " << r.text.toStdString();
            else
                EXPECT_TRUE(inRussian(r.filter, {"*.qss", "*.jpg", "JPEG"})) << c.what << ": " << r.filter.toStdString();
            // An empty title or the bare product name passes unjudged.
            if (!r.title.isEmpty() && r.title != QLatin1String("Q7")) {
                EXPECT_TRUE(inRussian(r.title)) << c.what << ": " << r.title.toStdString();
            }
        }
    }
}

TEST_F(LanguageOfMessages, TheTextsOfStatesNoWalkReachesAreRussianInTheShippedFile)
{
    start();
    switchTo("Russian");
    // This path is used only as the file the messages name, and is removed as a quoted name.
    const QString dots = profile.path() + QStringLiteral("/Dots.INI");
    DotsReadResult damaged;
    damaged.fileFound = true;
    // Nine problems, each written as "[1]", give the damaged form of the message.
    damaged.problems = QStringList(9, QStringLiteral("[1]"));
    QString forumError;
    TForumGraph graph;
    // The parser refuses this line, so forumError holds its message.
    ParseForumGraph(QStringLiteral("n 31.02.2010 5 x"), &graph, &forumError);
    // What the program composes, read through the routines that compose it.
    const QList<QPair<const char *, QString>> composed{
        {"test value", eval::LoadFailureText(QStringLiteral("LTH"))},
        {"device library", NotFoundDefaultLibraryMessage()},
        {"device library not initialised", LibraryNotInitializedMessage()},
        {"device gone", CheckConnectionMessage()},
        {"anatomy viewer", eval::AnatomyLink::NotFoundText()},
        {"point definitions missing", DotsProblemMessage(dots, DotsReadResult{})},
        {"point definitions damaged", DotsProblemMessage(dots, damaged)},
        {"point list", zones::ReadPhotoPointList(QStringLiteral("#1#2")).error},
        {"prescription", zones::ReadPointPrescription(QStringLiteral("!255!x!1!1!1!1!1!1?%")).error},
        {"forum list", forumError},
        {"maintenance title", ConfirmationTitle()},
        {"open dialog", OpenFileTitle() + u' ' + AllFilesFilter() + u' ' + JpegFilter()},
        {"save dialog", SaveFileTitle()},
    };
    // Each composed text must be Russian once the listed file names, abbreviations, the path and
    // the column name are removed.
    for (const auto &[what, text] : composed)
        EXPECT_TRUE(inRussian(text, {"anatomy.so", "device1.so", "USB", "JPEG", "jpg", dots, "[1]", "LTH"}))
            << what << ": " << text.toStdString();
    // Texts of failures a test cannot bring about here, by their keys: a test that cannot be
    // stored, a record of owed pushes that cannot be written, an old database refused, the
    // update's titles, the language editor's and the download's messages.
    const plat::IniFile shipped(sourceDir() + "/data/Q7/languages/Russian.lang", "CP1251");
    for (const char *key : {"TestNotSaved", "TestValuesKept", "OwedRecordNotWritten", "OwedRecordNotRead",
                            "OwedRecordNotCleared", "SharedFolderNotMade", "SharedBaseNotCopied", "ImportOlderEngine",
                            "ImportConvertFirst", "ImportNotOpened", "FirebirdMessage", "ImportQuestion",
                            "ImportQuestionWithPassword", "ImportAsk", "ErrorTitle", "Update1", "LanguageNameRefused",
                            "DownloadError", "LanguageDownloaded", "WebPagesNotShown",
                            "ForumClientDebug", "FileNotOpened", "SkinFiles", "LanguageFileFilter"}) {
        const QString text = shipped.readString("language", key);
        // "Firebird" and "gbak" are removed first, since the texts may quote those names.
        EXPECT_TRUE(inRussian(text, {"Firebird", "gbak"})) << key << ": " << text.toStdString();
    }
}
