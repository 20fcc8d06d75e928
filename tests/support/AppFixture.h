#pragma once
// A fixture that starts the program's windows offscreen in a temporary profile, with message
// boxes answered, outside programs and the end of the process recorded instead of run.

#include "core/Application.h"
#include "core/Form1.h"
#include "platform/Process.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <array>
#include <gtest/gtest.h>

namespace q7test {

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The shared client database made at the first start from the template beside the program,
    // as on a desk that has one; without this call the desk has none (the start synchronises
    // with nothing). Called before the windows are created.
    static void withSharedDatabase();
    // Creates the windows (the main window's creation steps run); show() runs the first showing.
    void createForms();
    void showMainWindow();

    // The session log's lines without their time stamps (the SQL monitor's lines left out
    // unless asked for).
    QStringList logLines(bool withMonitor = false) const;

    // Runs one statement on the working database through the data module's own connection
    // and commits retaining.
    static void sql(const QString &text, const QVariantList &params = {});
    // The rows of a select on that connection, each as its column values.
    static QList<QVariantList> rows(const QString &select, const QVariantList &params = {});
    // The first value of a select on that connection (null when it gives no row).
    static QVariant scalar(const QString &select, const QVariantList &params = {});
    // One test of a client in TESTS: its 24 values in measuring order (kTestLayout), or the
    // same value for all.
    static void insertTest(int key, const QString &client, const QDateTime &when, const std::array<int, 24> &values);
    static void insertTest(int key, const QString &client, const QDateTime &when, int everyValue = 100);

    // Client Q71 with one test (key 1), the client list on it.
    static void addClientWithTest(const QString &name = QStringLiteral("Anna"),
                                  const QString &surname = QStringLiteral("Berger"),
                                  const QDateTime &testDate = QDateTime(QDate(2026, 3, 3), QTime(10, 15)));
    // A new client card opened and filled in validly for Berta Brunner, not yet accepted.
    static void enterNewCard();
    // The steps that show each page of the main window as a practitioner reaches it, the
    // client page first.
    static const QList<void (*)()> &pageSteps();
    // Every page once (message boxes accepted), so that every page's controls exist; back on
    // the client page.
    static void visitEveryPage();
    // A language run with one of the shipped files ("default", "Russian"), as the settings'
    // language choice makes it.
    static void useLanguage(const char *value);

    template <class T> T *ctl(const char *name) const { return Form1->findChild<T *>(QLatin1String(name)); }

    TempProfile profile;
    DialogAnswers dialogs;
    QList<plat::ShellRequest> shellRequests;
};

// Points every page-finishing step of the main window at the call rec(name) makes, name
// being the step's own name.
template <class Rec> void RecordFinishers(PageFinishers &f, Rec rec)
{
    f.SaveTestTexts = rec("SaveTestTexts");
    f.SaveZoneCodes = rec("SaveZoneCodes");
    f.SaveColorResults = rec("SaveColorResults");
    f.SaveNeedleResults = rec("SaveNeedleResults");
    f.SavePointColors = rec("SavePointColors");
    f.SaveNeedleStates = rec("SaveNeedleStates");
    f.SaveRemind = rec("SaveRemind");
    f.DeleteBufer = rec("DeleteBufer");
    f.FinishDiagnostics = rec("FinishDiagnostics");
}

} // namespace q7test
