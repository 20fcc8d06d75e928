// Every text the program shows follows the shipped languages: each window and page is made,
// the shipped Russian file applied, and every visible text compared with its English; back
// in English nothing Russian is left.

#include "core/DataModule1.h"
#include "core/FormOnFirstUse.h"
#include "evaluation/TestStatistics.h"
#include "localisation/LanguageLoader.h"
#include "tests/localisation/LanguageFixture.h"

#include <QAbstractAxis>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSeries>
#include <QAction>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QTextEdit>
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
    static const QList<QPair<QRegularExpression, const char *>> fixed = {
        {QRegularExpression(QStringLiteral("^[A-L]\u200b?$|^[A-L]\\d+[a-z]?$")),
         "meridian letters and point names are written in Latin letters in every language"},
        {QRegularExpression(QStringLiteral("^Q7\\d*$")), "the product code, and client codes made from it"},
        {QRegularExpression(QStringLiteral("^[A-Z0-9]+_CHARSET$|^Charset$|^Accept$")),
         "the language editor's character-set box and the two captions its design keeps"},
        {QRegularExpression(QStringLiteral("^Mjeng$")), "the open-point submenu keeps its design caption"},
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
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// The texts a window shows, each under its window, control and kind of text.
void collectTexts(QWidget *window, QMap<QString, QString> &out)
{
    auto add = [&out, window](QObject *o, const QString &what, const QString &text) {
        const QString t = plain(text).replace(QChar(0x00A0), u' ').trimmed();
        if (!t.isEmpty())
            out.insert(window->objectName() + u':' + o->objectName() + u'/' + what, t);
    };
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
        if (auto *l = qobject_cast<QLabel *>(w))
            add(w, QStringLiteral("text"), l->text());
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(w, QStringLiteral("text"), b->text());
        if (auto *g = qobject_cast<QGroupBox *>(w))
            add(w, QStringLiteral("title"), g->title());
        if (auto *e = qobject_cast<QLineEdit *>(w))
            add(w, QStringLiteral("placeholder"), e->placeholderText());
        if (auto *t = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < t->count(); ++i) {
                if (!t->isTabVisible(i))
                    continue;
                add(w, QStringLiteral("tab%1").arg(i), t->tabText(i));
                add(w, QStringLiteral("tabtip%1").arg(i), t->tabToolTip(i));
            }
        }
        if (auto *c = qobject_cast<QComboBox *>(w)) {
            add(w, QStringLiteral("placeholder"), c->placeholderText());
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
        if (view && view->model() && !qobject_cast<QHeaderView *>(w)) {
            auto *table = qobject_cast<QTableView *>(w);
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                if (!table || !table->isColumnHidden(c))
                    add(w, QStringLiteral("head%1").arg(c), view->model()->headerData(c, Qt::Horizontal).toString());
            }
            if (auto *list = qobject_cast<QListWidget *>(w)) {
                for (int i = 0; i < list->count(); ++i)
                    add(w, QStringLiteral("row%1").arg(i), list->item(i)->text());
            }
            // The fixed cells of a grid (the editable ones hold values).
            if (auto *grid = qobject_cast<QTableWidget *>(w)) {
                for (int r = 0; r < grid->rowCount(); ++r) {
                    for (int c = 0; c < grid->columnCount(); ++c) {
                        if (QTableWidgetItem *it = grid->item(r, c); it && !(it->flags() & Qt::ItemIsEditable))
                            add(w, QStringLiteral("cell%1,%2").arg(r).arg(c), it->text());
                    }
                }
            }
        }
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
            if (chart->legend()->isVisible()) {
                for (QAbstractSeries *s : chart->series())
                    add(w, QStringLiteral("series"), s->name());
            }
        }
    }
}

const QDateTime kTestDate(QDate(2026, 3, 3), QTime(10, 15));

// A text without what is written in Latin letters in every language: the test date in the
// system's format, file names, the product code.
QString withoutFixedWords(QString text)
{
    static const QRegularExpression fixed(QStringLiteral("\\b\\w+\\.txt\\b|\\bQ7\\b"));
    return text.remove(eval::TestDateText(kTestDate)).remove(fixed);
}

class LanguageCoverage : public LanguageFixture {
protected:
    // The device search's tick would change the status bar while the pages are walked.
    q7test::HoldTimers holdTimers;
    void SetUp() override
    {
        LanguageFixture::SetUp();
        createForms();
        showMainWindow();
        addClientWithTest(QStringLiteral("1"), QStringLiteral("2"), kTestDate);
    }
    // Every page and window, as a practitioner opens them; back on the client page.
    static void visitEverything()
    {
        visitEveryPage();
        {
            AcceptModalDialogs accept;
            Form1->Onlinegraphs1Click(); // its grids are tied to the tests when it is first shown
        }
        DataModule1->ClientIBTable->First();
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
        chooseLanguage(QLatin1String(language));
        ApplyLanguage(Form1);
        visitEverything();
    }
};

} // namespace

TEST_F(LanguageCoverage, EveryTextOfEveryWindowIsRussianInRussianAndEnglishAgainInEnglish)
{
    ASSERT_TRUE(QFile::exists(languagesDir() + "Russian.lang")) << "the first run copies the shipped files";
    visitEverything();
    switchTo("default"); // every page as a language run leaves it, to compare with the same after Russian
    const QMap<QString, QString> english = shownTexts();
    switchTo("Russian");
    const QMap<QString, QString> russian = shownTexts();
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    QStringList untranslated;
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        if (russian.value(it.key()) != it.value() || !it.value().contains(latin) ||
            dataPlaces().match(it.key()).hasMatch())
            continue;
        const bool fixed = std::any_of(fixedTexts().cbegin(), fixedTexts().cend(),
                                       [&](const auto &f) { return f.first.match(it.value()).hasMatch(); });
        if (!fixed)
            untranslated << it.key() + QStringLiteral(" = ") + it.value();
    }
    EXPECT_TRUE(untranslated.isEmpty()) << "still English in Russian:\n" << untranslated.join(u'\n').toStdString();
    static const QRegularExpression word(QStringLiteral("\\b[A-Za-z]{3,}\\b"));
    QStringList mixed;
    for (auto it = russian.cbegin(); it != russian.cend(); ++it) {
        if (dataPlaces().match(it.key()).hasMatch() || it.value() == english.value(it.key()))
            continue;
        if (withoutFixedWords(it.value()).contains(word))
            mixed << it.key() + QStringLiteral(" = ") + it.value();
    }
    EXPECT_TRUE(mixed.isEmpty()) << "English words in Russian texts:\n" << mixed.join(u'\n').toStdString();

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
