// The data module: its components, the start-up opening of the working database copied by
// the first run, ConnectDatabase and its log lines, the monitor and dialect handlers, the
// login from Options.ini, bad working databases and the reminder rows.

#include "core/DataModule1.h"
#include "core/SessionLog.h"
#include "core/UserFolders.h"
#include "platform/IniFile.h"
#include "tests/support/DbSupport.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTcpSocket>
#include <gtest/gtest.h>

using q7test::readFile;
using q7test::writeFile;

namespace {

// Tries a TCP connection to the loopback address on port 3050 and reports whether it is accepted
// within 300 ms. The fallback test skips itself when it is, because its checks need the
// "localhost:" path to fail so that ConnectDatabase turns to the bare path.
bool serverListening()
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), 3050);
    return s.waitForConnected(300);
}

// Each test gets a fresh temporary profile, user folders prepared in it, a session log started in
// the data folder and a new data module. The members are declared in the order they must be built,
// so the profile outlives the folders and the module. TearDown destroys the module before it
// closes the log, so anything the module writes while it is torn down still has an open log.
class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fills folders; dataDir set here is the folder the log, Options.ini and BASE.fdb are all
        // looked up in.
        ASSERT_TRUE(PrepareUserFolders(folders));
        ASSERT_TRUE(StartLog(folders.dataDir));
        module = std::make_unique<TDataModule1>();
        // Code that reaches the module through the global DataModule1 works on this test's
        // instance.
        DataModule1 = module.get();
    }
    void TearDown() override
    {
        module.reset();
        CloseLog();
    }
    // Reads the whole log file again on every call, so each check sees every line written up to
    // that moment.
    QString log() const { return QString::fromUtf8(readFile(SessionLogPath())); }
    QString basePath() const { return folders.dataDir + QStringLiteral("/BASE.fdb"); }

    q7test::TempProfile profile;
    plat::UserFolders folders;
    std::unique_ptr<TDataModule1> module;
};

} // namespace

TEST_F(DataModuleTest, ComponentsCarryTheirNamesAndTables)
{
    // Object name paired with the database table it must name; each one is also checked to sit on
    // IBDatabase1. The names are taken exactly as the objects carry them.
    const QList<QPair<const char *, const char *>> tables = {
        {"ClientIBTable", "CLIENTS"},        {"TestsTable", "TESTS"},
        {"DotsTable", "DOTS"},               {"ResultsTable", "TEST_RESULTS"},
        {"ColorNeedleTable", "COLOR"},       {"NeedleTable", "NEEDLE"},
        {"AdminData", "ADMINDATA"},          {"ReminderTable", "REMINDER"},
        {"PasswordTable", "PASSWORD"},       {"InquirerTable", "INQUIRER"},
        {"Inquirer1Table", "INQUIRER1"},     {"Inquirer_Client", "INQUIRER_CLIENT"},
        {"Bufer", "INQUIRER_BUFER"},         {"Inquirer_Treatment", "INQUIRER_TREATMENT"},
        {"StencilTable", "STENCIL"},         {"DiagnosticsTable", "DIAGNOSTICS"},
        {"Bufer1Table", "BUFER1"},
    };
    for (const auto &[name, table] : tables) {
        auto *t = module->findChild<plat::db::Table *>(QLatin1String(name));
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->tableName(), QLatin1String(table));
        EXPECT_EQ(t->database(), module->IBDatabase1);
    }
    // Each data source must feed from the named table object, compared by pointer rather than by
    // table name.
    const QList<QPair<const char *, plat::db::Table *>> sources = {
        {"ClientDataSourse", module->ClientIBTable},       {"TestDataSource1", module->TestsTable},
        {"DataSource1", module->DotsTable},                {"ResultsDataSource", module->ResultsTable},
        {"ColorNeedleDataSource", module->ColorNeedleTable}, {"NeedleDataSourse", module->NeedleTable},
        {"ReminderDataSource", module->ReminderTable},     {"PasswordDataSource", module->PasswordTable},
        {"InquirerDataSource", module->InquirerTable},     {"Inquirer1DataSourse", module->Inquirer1Table},
        {"Inquirer_ClientDataSource", module->Inquirer_Client}, {"BuferSource", module->Bufer},
        {"Inquirer_TreatmentSource", module->Inquirer_Treatment}, {"StencilDataSource", module->StencilTable},
        {"DiagnosticsDataSource", module->DiagnosticsTable}, {"Bufer1DataSource", module->Bufer1Table},
    };
    for (const auto &[name, table] : sources) {
        auto *s = module->findChild<plat::db::DataSource *>(QLatin1String(name));
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->dataSet(), table) << name;
    }
    const char *const procs[] = {"SP_GEN_CLIENTS_ID",         "SP_GEN_TESTS_ID",    "SP_GEN_DOTS_ID",
                                 "SP_GEN_ADMINDATA_ID",       "SP_GEN_INQUIRER_ID", "SP_GEN_INQUIRER_CLIENT_ID",
                                 "SP_GEN_REMINDER_ID",        "SP_GEN_INQUIRER1_ID"};
    // The procedure objects are numbered from 1 and the array from 0: i = 0 looks up IBStoredProc1
    // and expects SP_GEN_CLIENTS_ID. The bound of 8 matches the length of procs.
    for (int i = 0; i < 8; ++i) {
        auto *p = module->findChild<plat::db::StoredProc *>(QStringLiteral("IBStoredProc%1").arg(i + 1));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->storedProcName(), QLatin1String(procs[i]));
    }
    for (const char *name : {"IBDatabase1", "IBTransaction1", "IBSQL1", "MaxClientId", "IBSQLMonitor1", "OldDB",
                             "IBTransaction2", "OldTable"})
        EXPECT_NE(module->findChild<QObject *>(QLatin1String(name)), nullptr) << name;
    // OldDB works in its own transaction IBTransaction2, apart from IBDatabase1's default
    // IBTransaction1, so work on the old database commits separately.
    EXPECT_EQ(module->OldTable->database(), module->OldDB);
    EXPECT_EQ(module->OldTable->transaction(), module->IBTransaction2);
    EXPECT_EQ(module->IBDatabase1->defaultTransaction(), module->IBTransaction1);
    // The substring from the third character drops the two-character "Q7" prefix before the cast.
    // Client Q712 gives 12 and Q79 gives 9, so the maximum is numeric: 12, where a text maximum
    // would give "9".
    EXPECT_EQ(module->MaxClientId->sql(), QStringLiteral("select max(cast(substring(code_client from 3) as integer)) "
                                                         "from clients where code_client starting with 'Q7'"));
    // Texts and numbers before the language loader runs.
    EXPECT_EQ(module->Both, QStringLiteral("both"));
    // These are the English defaults the module holds before any language is applied.
    EXPECT_EQ(module->Power_L, QStringLiteral("power: "));
    EXPECT_EQ(module->Side_L, QStringLiteral("side: "));
    EXPECT_EQ(module->Degree_L, QStringLiteral("degree: "));
    EXPECT_EQ(module->MustWriteName, QStringLiteral("You must write the name"));
    EXPECT_EQ(module->MustChoosePrinterValue, QStringLiteral("You must choose printer value"));
    // A module fresh from its constructor: no inquiry view active, no last test date, and no saved
    // BUFER1 table.
    EXPECT_EQ(module->InquiryViewActive, 0);
    EXPECT_FALSE(module->LastTestDate.isValid());
    EXPECT_EQ(module->SavedBufer1Table, nullptr);
}

TEST_F(DataModuleTest, OpensTheSixteenTablesInStartUpOrderOnTheFirstRunDatabase)
{
    ASSERT_TRUE(QFile::exists(basePath())); // copied by the first run
    QStringList opened;
    // The monitor gets only Execute events. The pattern captures the quoted table name from lines
    // such as IBDatabase1: [Execute] SELECT "CLIENTS".*, so opened lists the tables in the order
    // they were really read.
    plat::db::SqlMonitor watch;
    watch.setTraceFlags(plat::db::TraceFlag::Execute);
    static const QRegularExpression select(QStringLiteral("^\\w+: \\[Execute\\] SELECT \"(\\w+)\"\\.\\*"));
    watch.OnSQL = [&](const QString &text, const QDateTime &) {
        const QRegularExpressionMatch m = select.match(text);
        if (m.hasMatch())
            opened << m.captured(1);
    };
    int clientScrolls = 0;
    // Counts scrolls of the client table. It must stay at zero because the fresh database holds no
    // clients to scroll to.
    module->ClientIBTableAfterScroll = [&](plat::db::DataSet &) { ++clientScrolls; };

    QString error;
    // With an empty path prefix the log line names the bare path of BASE.fdb, as the last check of
    // this part expects.
    ASSERT_TRUE(module->OpenWorkingDatabase(QString(), folders.dataDir, &error)) << error.toStdString();
    // The first screen's tables are read; the others when first used.
    EXPECT_EQ(opened, QString("CLIENTS REMINDER").split(u' '));
    // Every table except PasswordTable and OldTable counts as active even though only CLIENTS and
    // REMINDER were read. The others are active with their reading put off until first use.
    for (plat::db::Table *t : module->findChildren<plat::db::Table *>()) {
        const bool closed = t == module->PasswordTable || t == module->OldTable;
        EXPECT_EQ(t->Active(), !closed) << t->objectName().toStdString();
    }
    // Each of the others is read at its first use.
    opened.clear();
    // Each name is reached in this order. The inner loop calls tableName() and Active() on every
    // table for every name, so the recorded order can equal this list only if neither of those
    // reads anything and FieldCount is what triggers the read.
    const QStringList later = QString("TESTS DOTS INQUIRER INQUIRER_CLIENT ADMINDATA INQUIRER1 COLOR NEEDLE INQUIRER_BUFER "
                                      "INQUIRER_TREATMENT STENCIL DIAGNOSTICS BUFER1 TEST_RESULTS")
                                  .split(u' ');
    for (const QString &name : later) {
        for (plat::db::Table *t : module->findChildren<plat::db::Table *>()) {
            if (t->tableName() == name && t->Active()) {
                EXPECT_GT(t->FieldCount(), 0) << name.toStdString();
            }
        }
    }
    EXPECT_EQ(opened, later);
    // Opening the working database leaves the BUFER1 table saved in SavedBufer1Table.
    EXPECT_EQ(module->SavedBufer1Table, module->Bufer1Table);
    EXPECT_TRUE(module->IBTransaction1->InTransaction());
    // A complete reminder table holds ten rows; the last test of this file shows the open adding
    // any that are missing.
    EXPECT_EQ(module->ReminderTable->RecordCount(), 10);
    EXPECT_EQ(clientScrolls, 0); // no clients yet
    EXPECT_TRUE(log().contains(QStringLiteral("Connected to ") + basePath()));

    // The per-client view of the tables finds a client's rows and no others.
    for (const char *code : {"Q71", "Q710", "q71"}) {
        // Appends one test per code. IBStoredProc2 runs SP_GEN_TESTS_ID, and its ID output becomes
        // CODE_TEST.
        module->TestsTable->Append();
        module->IBStoredProc2->ExecProc();
        module->TestsTable->FieldByName(QStringLiteral("CODE_TEST"))
            .setAsString(module->IBStoredProc2->ParamByName(QStringLiteral("ID")).asString());
        module->TestsTable->FieldByName(QStringLiteral("CODE_CLIENT")).setAsString(QLatin1String(code));
        module->TestsTable->FieldByName(QStringLiteral("TEST_DATE")).setAsDateTime(QDateTime::currentDateTime());
        // Fills columns 3 to 26, the 24 columns after CODE_TEST, CODE_CLIENT and TEST_DATE (see
        // addTest in the data-set tests), each with its own index.
        for (int i = 3; i < 27; ++i)
            module->TestsTable->Fields(i).setAsInteger(i);
        module->TestsTable->Post();
        // CommitRetaining keeps the tables open so that the filter that follows runs on the same
        // set.
        module->IBTransaction1->CommitRetaining();
    }
    // The filter matches the whole code without regard to case, so Q710 is left out and q71 is
    // kept.
    FilterByClient(module->TestsTable, QStringLiteral("CODE_CLIENT"), QStringLiteral("Q71"));
    QStringList codes;
    for (module->TestsTable->First(); !module->TestsTable->Eof(); module->TestsTable->Next())
        codes << module->TestsTable->FieldByName(QStringLiteral("CODE_CLIENT")).asString();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("Q71"), QStringLiteral("q71")}));
}

TEST_F(DataModuleTest, ConnectDatabaseFallsBackToTheBarePathAndLogsIt)
{
    if (serverListening())
        GTEST_SKIP() << "a database server runs on this computer";
    // With a prefix and no server the prefixed attempt fails and the bare path connects. The
    // returned value tells the two routes apart: 0 after this fallback, 1 when no prefix was
    // given.
    EXPECT_EQ(ConnectDatabase(module->OldDB, QStringLiteral("localhost:"), basePath()), 0);
    EXPECT_EQ(module->OldDB->databaseName(), basePath());
    // The log line ends in CR LF and names only the bare path; the prefixed name never appears in
    // it.
    EXPECT_TRUE(log().contains(QStringLiteral("] Connected to ") + basePath() + QStringLiteral("\r\n")));
    EXPECT_FALSE(log().contains(QStringLiteral("Connected to localhost:")));
    EXPECT_EQ(ConnectDatabase(module->OldDB, QString(), basePath()), 1);

    const QString missing = folders.dataDir + QStringLiteral("/missing.fdb");
    try {
        // A missing file is not created by the attempt. The error reaches the caller as
        // plat::db::Error with the path in its message, and no "Connected to" line is written.
        ConnectDatabase(module->OldDB, QStringLiteral("localhost:"), missing);
        FAIL() << "no error";
    } catch (const plat::db::Error &e) {
        EXPECT_TRUE(e.message().contains(missing)) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(log().contains(QStringLiteral("Connected to ") + missing));
}

TEST_F(DataModuleTest, MonitorAndDialectWarningWriteTheirLogLines)
{
    // An empty monitor text writes no line and "x" writes one, so exactly one SQLMonitor line
    // exists afterwards.
    module->IBSQLMonitor1SQL(QString(), QDateTime::currentDateTime());
    module->IBSQLMonitor1SQL(QStringLiteral("x"), QDateTime::currentDateTime());
    const QStringList lines = log().split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.filter(QStringLiteral("SQLMonitor:")).size(), 1);
    EXPECT_TRUE(log().contains(QStringLiteral("] SQLMonitor: x\r\n")));

    // Connections reach the log through the monitor.
    ConnectDatabase(module->IBDatabase1, QString(), basePath());
    // The monitor's line carries the object name and the event kind in brackets, followed by the
    // path.
    EXPECT_TRUE(log().contains(QStringLiteral("SQLMonitor: IBDatabase1: [Connect] ") + basePath()));

    // A previous version's database of dialect 1.
    const QString old = folders.dataDir + QStringLiteral("/old.fdb");
    // Creates a database in dialect 1. Connecting to it lowers OldDB's dialect to 1 and writes the
    // note twice: once directly and once through the monitor as a Misc event.
    plat::db::Database::createDatabase(old, QStringLiteral("SYSDBA"), QString(), 1);
    ConnectDatabase(module->OldDB, QString(), old);
    EXPECT_EQ(module->OldDB->SQLDialect(), 1);
    EXPECT_TRUE(log().contains(QStringLiteral("] SQL dialect downgraded to 1\r\n")));
    EXPECT_TRUE(log().contains(QStringLiteral("SQLMonitor: OldDB: [Misc] SQL dialect downgraded to 1")));
}

TEST_F(DataModuleTest, LoginComesFromTheOptionsFileAndNeverReachesTheLog)
{
    // The password goes into the base section of Options.ini; the log is then checked for its
    // first characters.
    plat::IniFile ini(folders.dataDir + QStringLiteral("/Options.ini"));
    ASSERT_TRUE(ini.writeString(QStringLiteral("base"), QStringLiteral("Password"), QStringLiteral("Sekr1t-Xy")));
    QString error;
    ASSERT_TRUE(module->OpenWorkingDatabase(QString(), folders.dataDir, &error)) << error.toStdString();
    EXPECT_FALSE(log().contains(QStringLiteral("Sekr1t")));
    ASSERT_TRUE(ini.writeString(QStringLiteral("base"), QStringLiteral("User"), QStringLiteral("PRACTICE")));
    // The User key of the same section becomes the connection's user.
    ApplyDatabaseLogin(module->OldDB);
    EXPECT_EQ(module->OldDB->user(), QStringLiteral("PRACTICE"));

    // Without the section the defaults apply.
    ini.eraseSection(QStringLiteral("base"));
    // With the base section gone the user falls back to SYSDBA.
    ApplyDatabaseLogin(module->OldDB);
    EXPECT_EQ(module->OldDB->user(), QStringLiteral("SYSDBA"));
}

TEST_F(DataModuleTest, UnusableWorkingDatabaseGivesTheReasonAndStaysUntouched)
{
    // A known good database file, whose bytes are the starting point for the damaged copies below.
    const QByteArray good = readFile(q7test::builtWorkingDatabase());
    ASSERT_GT(good.size(), 65536);
    QByteArray damagedHeader = good;
    // Overwrites the first 1024 bytes, where the file's header lies, leaving the rest of the
    // database intact.
    for (int i = 0; i < 1024; ++i)
        damagedHeader[i] = char(0xA5);
    struct Case {
        const char *what;
        std::optional<QByteArray> content; // none: no file
        const char *reason;                // part of the message
    };
    // Only the missing case needs a particular wording. An empty reason is contained in every
    // string, so for the other cases the check comes down to the message not being empty.
    const Case cases[] = {
        {"missing", std::nullopt, "does not exist"},
        {"not a database", QByteArray("this is a text file, not a database\n").repeated(300), ""},
        {"damaged header", damagedHeader, ""},
        {"truncated", good.left(good.size() / 3), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removed before each case so that the missing case really finds no file and the other
        // cases start from their own content.
        QFile::remove(basePath());
        if (c.content) {
            ASSERT_TRUE(writeFile(basePath(), *c.content));
        }
        QString error;
        // Every case must fail with the prefixed path too, leave the connection closed, and leave
        // the file exactly as written or still absent.
        EXPECT_FALSE(module->OpenWorkingDatabase(QStringLiteral("localhost:"), folders.dataDir, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_FALSE(module->IBDatabase1->Connected());
        if (c.content) {
            EXPECT_EQ(readFile(basePath()), *c.content) << "the file was changed";
        } else {
            EXPECT_FALSE(QFile::exists(basePath()));
        }
    }
}

TEST_F(DataModuleTest, WorkingDatabaseHeldByAnotherProgramIsRefusedUntouched)
{
    // The isql-fb tool is needed to hold the file open from a separate process.
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        GTEST_SKIP() << "isql-fb is not installed";
    QProcess other; // another program holding the file open (same lock folder)
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), basePath()});
    ASSERT_TRUE(other.waitForStarted());
    // The marker ATTACHEDNOW exists only in the query's result, never in the statement text. A
    // match therefore proves the other process has attached.
    other.write("SELECT 'ATTACHED' || 'NOW' FROM RDB$DATABASE;\n");
    // Under load isql may take long to start: the deadline only ends a hang.
    QByteArray seen;
    // Reads in 1 s steps until the marker arrives, the process exits or 120 s pass.
    const QDeadlineTimer deadline(120000);
    while (!seen.contains("ATTACHEDNOW") && other.state() == QProcess::Running && !deadline.hasExpired()) {
        other.waitForReadyRead(1000);
        seen += other.readAll();
    }
    ASSERT_TRUE(seen.contains("ATTACHEDNOW")) << seen.toStdString();
    // The file's bytes while it is held, compared after the refused open to prove nothing was
    // written.
    const QByteArray before = readFile(basePath());

    QString error;
    EXPECT_FALSE(module->OpenWorkingDatabase(QString(), folders.dataDir, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(basePath()), before);
    // QUIT and closing the write channel end isql, which releases the file before the retry.
    other.write("QUIT;\n");
    other.closeWriteChannel();
    EXPECT_TRUE(other.waitForFinished(120000));
    // Free again, the file opens.
    EXPECT_TRUE(module->OpenWorkingDatabase(QString(), folders.dataDir, &error)) << error.toStdString();
}

TEST_F(DataModuleTest, MissingReminderRowsAreAddedWhenOpened)
{
    {
        // A separate connection in its own scope, closed before the module opens the file, so the
        // module finds the rows already changed.
        plat::db::Database db;
        db.setDatabaseName(basePath());
        plat::db::Transaction tr;
        tr.setDefaultDatabase(&db);
        db.Open();
        plat::db::Query q;
        q.setDatabase(&db);
        // Leaves only rows 1 to 3, and row 2 gets a value that must survive the open.
        q.setSql(QStringLiteral("DELETE FROM REMINDER WHERE ID > 3"));
        q.ExecQuery();
        q.setSql(QStringLiteral("UPDATE REMINDER SET VARIANT = 'kept' WHERE ID = 2"));
        q.ExecQuery();
        db.Close();
    }
    QString error;
    // The open restores the seven missing rows, to ten in all, and stands on the first row.
    ASSERT_TRUE(module->OpenWorkingDatabase(QString(), folders.dataDir, &error)) << error.toStdString();
    plat::db::Table *r = module->ReminderTable;
    EXPECT_EQ(r->RecordCount(), 10);
    EXPECT_EQ(r->RecNo(), 1);
    QSet<int> ids;
    for (r->First(); !r->Eof(); r->Next())
        ids.insert(r->FieldByName(QStringLiteral("ID")).asInteger());
    EXPECT_EQ(ids.size(), 10);
    // An existing row keeps its value; only absent rows are added.
    ASSERT_TRUE(r->Locate(QStringLiteral("ID"), {2}));
    EXPECT_EQ(r->FieldByName(QStringLiteral("VARIANT")).asString(), QStringLiteral("kept"));
    r->Last();
    // The last row is one of the added ones: it carries MESS "N" and LTIME "0".
    EXPECT_EQ(r->FieldByName(QStringLiteral("MESS")).asString(), QStringLiteral("N"));
    EXPECT_EQ(r->FieldByName(QStringLiteral("LTIME")).asString(), QStringLiteral("0"));

    // The rows are committed and are not added twice.
    module->IBDatabase1->Close();
    // Reopening after a close finds ten rows again, which shows the added rows were committed and
    // no duplicates were made.
    ASSERT_TRUE(module->OpenWorkingDatabase(QString(), folders.dataDir, &error)) << error.toStdString();
    EXPECT_EQ(module->ReminderTable->RecordCount(), 10);
}
