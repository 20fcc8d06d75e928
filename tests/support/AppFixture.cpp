/*
 * A gtest fixture that runs the program's windows for a test. SetUp records shell requests in
 * shellRequests instead of running them and leaves the desk without a shared database; TearDown
 * destroys the forms, closes the log and restores the hook, clock, style sheet and template. The
 * helpers create and show the main window, step through its pages, switch the language and seed or
 * read the working database. sql and scalar share the data module's IBSQL1, while rows opens a
 * query of its own on the same database.
 */
#include "tests/support/AppFixture.h"

#include "core/DataModule1.h"
#include "localisation/LanguageLoader.h"
#include "platform/IniFile.h"
#include "core/DateMaskEdit.h"
#include "core/SharedTypes.h"
#include "core/Synchronization.h"
#include "tests/support/DbSupport.h"
#include "core/SessionLog.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace q7test {

void AppFixture::SetUp()
{
    // Each request is appended and answered with true, so a test can check what would have been
    // opened.
    plat::setShellHook([this](const plat::ShellRequest &r) {
        shellRequests.append(r);
        return true;
    });
    // A desk without a shared client database unless the test asks for one: the start makes
    // none and synchronises with none.
    SetSharedBaseTemplate(QString());
}

// std::nullopt, unlike the empty text SetUp sets, leaves the template to the program so its start
// makes the shared database; TearDown sets it back the same way.
void AppFixture::withSharedDatabase()
{
    SetSharedBaseTemplate(std::nullopt);
}

void AppFixture::TearDown()
{
    DestroyApplicationForms();
    CloseLog();
    plat::setShellHook({});
    plat::Clock::reset();
    qApp->setStyleSheet(QString());
    SetSharedBaseTemplate(std::nullopt);
}

void AppFixture::createForms()
{
    CreateApplicationForms();
}

void AppFixture::showMainWindow()
{
    // FinishStartupRowsCheck settles the start-up check now, and processEvents lets the queued
    // events of showing run before the test goes on.
    Form1->show();
    // The start-up's check for client rows no journal saw is answered now, not whenever its
    // thread is done.
    Form1->FinishStartupRowsCheck();
    QApplication::processEvents();
}

void AppFixture::addClientWithTest(const QString &name, const QString &surname, const QDateTime &testDate)
{
    sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, FOTO, DATECREATE) "
        "VALUES ('Q71', ?, ?, DATE '1971-03-14', '2', '0', CURRENT_DATE)",
        {name, surname});
    // Refresh and First put the client list on the new row so the tests see it selected.
    insertTest(1, QStringLiteral("Q71"), testDate);
    DataModule1->ClientIBTable->Refresh();
    DataModule1->ClientIBTable->First();
}

void AppFixture::enterNewCard()
{
    Form1->AddClientCard();
    Form1->findChild<QLineEdit *>(QStringLiteral("crName"))->setText(QStringLiteral("Berta"));
    Form1->findChild<QLineEdit *>(QStringLiteral("crSurname"))->setText(QStringLiteral("Brunner"));
    Form1->findChild<DateMaskEdit *>(QStringLiteral("spSkinDateEdit1"))->setText(QStringLiteral("14.03.1971"));
    Form1->findChild<QComboBox *>(QStringLiteral("spSkinComboBox1"))->setCurrentIndex(2);
}

const QList<void (*)()> &AppFixture::pageSteps()
{
    // The list is built once and kept for the process; the client page's step comes first.
    static const QList<void (*)()> steps = {
        [] { Form1->spSkinSpeedButton1Click(); }, [] { Form1->spSkinSpeedButton9Click(); },
        [] { Form1->spSkinSpeedButton3Click(); }, [] { Form1->spSkinSpeedButton4Click(); },
        [] { Form1->spSkinSpeedButton5Click(); }, [] { Form1->spSkinSpeedButton7Click(); },
        [] { Form1->spSkinSpeedButton8Click(); }, [] { Form1->GoToNewDiagClick(); },
        [] { Form1->Inquireradministration1Click(); }, [] { Form1->Internetpanel1Click(); },
    };
    return steps;
}

void AppFixture::useLanguage(const char *value)
{
    // The choice is written to Options.ini in DataDir, and ApplyLanguage then applies it to Form1.
    plat::IniFile(Form1->DataDir + QStringLiteral("/Options.ini"))
        .writeString(QStringLiteral("language"), QStringLiteral("value"), QLatin1String(value));
    ApplyLanguage(Form1);
}

void AppFixture::visitEveryPage()
{
    // The guard lives across the whole loop, so every dialog a page opens is accepted; the last
    // call returns to the client page.
    AcceptModalDialogs accept;
    for (auto step : pageSteps())
        step();
    Form1->spSkinSpeedButton1Click();
}

void AppFixture::sql(const QString &text, const QVariantList &params)
{
    DataModule1->IBSQL1->setSql(text);
    DataModule1->IBSQL1->ExecQuery(params);
    // CommitRetaining makes the rows visible to later reads while the transaction stays open.
    DataModule1->IBTransaction1->CommitRetaining();
}

QList<QVariantList> AppFixture::rows(const QString &select, const QVariantList &params)
{
    // A query of its own leaves IBSQL1's statement untouched.
    plat::db::Query q;
    q.setDatabase(DataModule1->IBDatabase1);
    q.setSql(select);
    q.setParams(params);
    q.Open();
    return readRows(q);
}

QVariant AppFixture::scalar(const QString &select, const QVariantList &params)
{
    plat::db::Query *q = DataModule1->IBSQL1;
    q->setSql(select);
    q->ExecQuery(params);
    // With no row the result is a null QVariant; Close frees IBSQL1 for the next call.
    const QVariant v = q->IsEmpty() ? QVariant() : q->Fields(0).value();
    q->Close();
    return v;
}

void AppFixture::insertTest(int key, const QString &client, const QDateTime &when, const std::array<int, 24> &values)
{
    QString cols, marks;
    QVariantList params{key, client, when};
    // Columns follow kTestLayout; with a layout {X, Y} the text becomes "INSERT INTO TESTS
    // (CODE_TEST, CODE_CLIENT, TEST_DATE, X, Y) VALUES (?, ?, ?, ?, ?)", with params key, client,
    // when, values[0], values[1].
    for (size_t i = 0; i < kTestLayout.size(); ++i) {
        cols += QStringLiteral(", ") + QLatin1String(kTestLayout[i]);
        marks += QStringLiteral(", ?");
        params << values[i];
    }
    sql(QStringLiteral("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE") + cols + QStringLiteral(") VALUES (?, ?, ?") +
            marks + u')',
        params);
}

void AppFixture::insertTest(int key, const QString &client, const QDateTime &when, int everyValue)
{
    std::array<int, 24> values;
    // Every column gets the same value, 100 by default.
    values.fill(everyValue);
    insertTest(key, client, when, values);
}

QStringList AppFixture::logLines(bool withMonitor) const
{
    QStringList out;
    // Lines are split on \n with a trailing \r dropped; only lines that start with '[' and contain
    // "] " count, and the text after "] " is kept. For example, "[10:15] Start" gives "Start",
    // while "[10:15] SQLMonitor: ..." is left out unless withMonitor is set.
    const QList<QByteArray> lines = readFile(SessionLogPath()).split('\n');
    for (QByteArray l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
        const qsizetype close = l.indexOf("] ");
        if (!l.startsWith('[') || close <= 0)
            continue;
        const QString text = QString::fromUtf8(l.mid(close + 2));
        if (withMonitor || !text.startsWith(QLatin1String("SQLMonitor: ")))
            out.append(text);
    }
    return out;
}

} // namespace q7test
