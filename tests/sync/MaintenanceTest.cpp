// The "Database maintenance" tab: how it is reached, refining the generators, importing a
// previous version's database (numeric codes, missing tables, errors, refusal, the
// confirmation), the connection-prefix switches and replacing the working database.

#include "core/Data.h"
#include "core/DataModule1.h"
#include "core/SessionLog.h"
#include "core/Synchronization.h"
#include "platform/IniFile.h"
#include "tests/support/AppFixture.h"
#include "tests/support/DbSupport.h"
#include "tests/sync/SyncSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The database of a previous version: the tables it had, columns in another order (CLIENTS
// begins with NAME and has a column of its own), clients numbered without "Q7".
const char *const kOldSchema[] = {
    "CREATE TABLE CLIENTS (NAME VARCHAR(30) NOT NULL, SURNAME VARCHAR(30) NOT NULL, CODE_CLIENT VARCHAR(10) NOT NULL "
    "PRIMARY KEY, OLD_NOTE VARCHAR(20), BIRTHDAY DATE NOT NULL, CITY VARCHAR(30), FOTO BLOB SUB_TYPE BINARY, "
    "DATECREATE DATE NOT NULL, SEX VARCHAR(10))",
    "CREATE TABLE TESTS (CODE_TEST INTEGER NOT NULL PRIMARY KEY, TEST_DATE TIMESTAMP, CODE_CLIENT VARCHAR(10), "
    "LLU INTEGER, LPC INTEGER, LHT INTEGER, LSI INTEGER, LTH INTEGER, LLI INTEGER, LSP INTEGER, LLV INTEGER, "
    "LKI INTEGER, LBL INTEGER, LGB INTEGER, LST INTEGER, RLU INTEGER, RPC INTEGER, RHT INTEGER, RSI INTEGER, "
    "RTH INTEGER, RLI INTEGER, RSP INTEGER, RLV INTEGER, RKI INTEGER, RBL INTEGER, RGB INTEGER, RST INTEGER, "
    "RESULT BLOB SUB_TYPE BINARY, TYPEZONE VARCHAR(52))",
    "CREATE TABLE DOTS (CODE_DOT INTEGER NOT NULL PRIMARY KEY, DOT1 VARCHAR(20), DOT120 VARCHAR(20), "
    "TEST_DATE TIMESTAMP, CODE_CLIENT VARCHAR(10) NOT NULL)",
    "CREATE TABLE TEST_RESULTS (TEST_DATE TIMESTAMP NOT NULL, RESULTS BLOB SUB_TYPE TEXT NOT NULL, "
    "ID_CLIENT VARCHAR(10) NOT NULL)",
    "CREATE TABLE COLOR (ID_CLIENT VARCHAR(10) NOT NULL, \"DATE\" TIMESTAMP NOT NULL, RESULTS_COLOR VARCHAR(1000))",
    "CREATE TABLE NEEDLE (ID_CLIENT VARCHAR(10) NOT NULL, \"DATE\" TIMESTAMP NOT NULL, RESULTS_NEEDLE VARCHAR(1000))",
    "CREATE TABLE DIAGNOSTICS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(100), DOWN INTEGER, UP INTEGER, "
    "PICTURE BLOB SUB_TYPE BINARY, POINTS BLOB SUB_TYPE TEXT)",
    "CREATE TABLE ADMINDATA (ID INTEGER NOT NULL PRIMARY KEY)",
    "CREATE TABLE PASSWORD (TEXT VARCHAR(255))",
    "CREATE TABLE REMINDER (ID INTEGER NOT NULL PRIMARY KEY, VARIANT VARCHAR(100), BTIME VARCHAR(20), "
    "LTIME VARCHAR(10), MESS VARCHAR(1), SOUND VARCHAR(1))",
};

QString testValues(int base)
{
    QStringList v;
    for (int i = 0; i < 24; ++i)
        v << QString::number(base + i);
    return v.join(QStringLiteral(", "));
}

// A test of the old database at path: its key, client code and TYPEZONE (naming whose it is).
void addOldTest(const QString &path, int key, const QString &code, const QString &zone, const QDateTime &when)
{
    synctest::exec(path,
                   "INSERT INTO TESTS (CODE_TEST, TEST_DATE, CODE_CLIENT, TYPEZONE, LLU, LPC, LHT, LSI, LTH, LLI, LSP, LLV, LKI, "
                   "LBL, LGB, LST, RLU, RPC, RHT, RSI, RTH, RLI, RSP, RLV, RKI, RBL, RGB, RST) VALUES (?, ?, ?, ?, " +
                       testValues(key) + ")",
                   {key, when, code, zone});
}

// Builds the old database at path; without the named table.
void makeOldDatabase(const QString &path, const QString &lacking = QString())
{
    plat::db::Database::createDatabase(path, QStringLiteral("SYSDBA"), QString());
    for (const char *ddl : kOldSchema) {
        const QString s = QLatin1String(ddl);
        if (!lacking.isEmpty() && s.startsWith(QStringLiteral("CREATE TABLE ") + lacking + u' '))
            continue;
        synctest::exec(path, s);
    }
    const QDateTime when(QDate(2015, 6, 1), QTime(9, 30));
    auto run = [&](const QString &table, const QString &sql, const QVariantList &params = {}) {
        if (table != lacking)
            synctest::exec(path, sql, params);
    };
    run("CLIENTS",
        "INSERT INTO CLIENTS (NAME, SURNAME, CODE_CLIENT, OLD_NOTE, BIRTHDAY, CITY, FOTO, DATECREATE, SEX) "
        "VALUES ('Bert', 'Brandt', '5', 'note', '1970-01-31', 'Bonn', ?, '2015-01-02', '1')",
        {synctest::binaryPhoto()});
    run("CLIENTS", "INSERT INTO CLIENTS (NAME, SURNAME, CODE_CLIENT, BIRTHDAY, FOTO, DATECREATE) "
                   "VALUES ('Cora', 'Cramer', '12', '1981-12-24', '0', '2015-03-04')");
    const QString testCols = QStringLiteral("LLU, LPC, LHT, LSI, LTH, LLI, LSP, LLV, LKI, LBL, LGB, LST, RLU, RPC, "
                                            "RHT, RSI, RTH, RLI, RSP, RLV, RKI, RBL, RGB, RST");
    run("TESTS", "INSERT INTO TESTS (CODE_TEST, TEST_DATE, CODE_CLIENT, " + testCols + ") VALUES (1, ?, '5', " +
                     testValues(100) + ")",
        {when});
    run("TESTS", "INSERT INTO TESTS (CODE_TEST, TEST_DATE, CODE_CLIENT, " + testCols + ") VALUES (2, ?, '12', " +
                     testValues(60) + ")",
        {when.addDays(1)});
    run("DOTS", "INSERT INTO DOTS (CODE_DOT, DOT1, DOT120, TEST_DATE, CODE_CLIENT) VALUES (1, '77', '88', ?, '12')",
        {when});
    run("TEST_RESULTS", "INSERT INTO TEST_RESULTS (TEST_DATE, RESULTS, ID_CLIENT) VALUES (?, 'old result', '12')",
        {when});
    run("COLOR", "INSERT INTO COLOR (ID_CLIENT, \"DATE\", RESULTS_COLOR) VALUES ('5', ?, 'colours')", {when});
    run("NEEDLE", "INSERT INTO NEEDLE (ID_CLIENT, \"DATE\", RESULTS_NEEDLE) VALUES ('12', ?, 'needles')", {when});
    run("DIAGNOSTICS", "INSERT INTO DIAGNOSTICS (ID, NAME, DOWN, UP) VALUES (10, 'old template', 20, 80)");
    run("DIAGNOSTICS", "INSERT INTO DIAGNOSTICS (ID, NAME, DOWN, UP) VALUES (1500, 'shared template', 30, 70)");
    run("DIAGNOSTICS", "INSERT INTO DIAGNOSTICS (ID, NAME, DOWN, UP) VALUES (7, 'another', 10, 90)");
    run("ADMINDATA", "INSERT INTO ADMINDATA (ID) VALUES (3)");
    run("PASSWORD", "INSERT INTO PASSWORD (TEXT) VALUES ('oldpw')");
    for (int i = 1; i <= 3; ++i)
        run("REMINDER",
            QStringLiteral("INSERT INTO REMINDER (ID, VARIANT, BTIME, LTIME, MESS, SOUND) VALUES (%1, 'old%1', "
                           "'08:00:00', '5', 'Y', 'N')")
                .arg(i));
}

// A client of an old database and the records it holds: tests (their TYPEZONE, and the
// other rows' text, name the client), one 120-point test, one result, one colour and one
// needle mark.
struct OldPerson {
    QString code, name, surname;
    QDate born;
    int tests = 1;
};

// Builds an old database at path holding only these clients and their records.
void makeOldDatabaseOf(const QString &path, const QList<OldPerson> &people)
{
    plat::db::Database::createDatabase(path, QStringLiteral("SYSDBA"), QString());
    for (const char *ddl : kOldSchema)
        synctest::exec(path, QLatin1String(ddl));
    const QDateTime when(QDate(2015, 6, 1), QTime(9, 30));
    int key = 0;
    for (const OldPerson &p : people) {
        synctest::exec(path,
                       "INSERT INTO CLIENTS (NAME, SURNAME, CODE_CLIENT, BIRTHDAY, FOTO, DATECREATE) "
                       "VALUES (?, ?, ?, ?, '0', '2015-01-02')",
                       {p.name, p.surname, p.code, p.born});
        for (int i = 0; i < p.tests; ++i) {
            ++key;
            addOldTest(path, key, p.code, p.name, when.addDays(key));
        }
        synctest::exec(path, "INSERT INTO DOTS (CODE_DOT, DOT1, TEST_DATE, CODE_CLIENT) VALUES (?, ?, ?, ?)",
                       {key, p.name, when, p.code});
        synctest::exec(path, "INSERT INTO TEST_RESULTS (TEST_DATE, RESULTS, ID_CLIENT) VALUES (?, ?, ?)",
                       {when, p.name, p.code});
        synctest::exec(path, "INSERT INTO COLOR (ID_CLIENT, \"DATE\", RESULTS_COLOR) VALUES (?, ?, ?)",
                       {p.code, when, p.name});
        synctest::exec(path, "INSERT INTO NEEDLE (ID_CLIENT, \"DATE\", RESULTS_NEEDLE) VALUES (?, ?, ?)",
                       {p.code, when, p.name});
    }
}

class Maintenance : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        withSharedDatabase();
        SetSystemSharedBaseSource(QString());
        dialogs.setResult(plat::MsgResult::Yes);
        createForms();
        showMainWindow();
        ASSERT_TRUE(DataModule1->ClientIBTable->Active());
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        SetSystemSharedBaseSource(QStringLiteral("/opt/Commora Base/Commora.fdb"));
    }

    QVariant value(const QString &text, const QVariantList &params = {})
    {
        const QList<QVariantList> r = rows(text, params);
        return r.isEmpty() ? QVariant() : r.first().first();
    }
    QStringList column(const QString &text)
    {
        QStringList out;
        for (const QVariantList &r : rows(text))
            out << r.first().toString();
        return out;
    }
    qint64 generator(const char *name)
    {
        return value(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(QLatin1String(name))).toLongLong();
    }
    int count(const char *table) { return value(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt(); }
    int doneCount() const { return int(dialogs.messages().count(QStringLiteral("Done."))); }
    bool logOpened() const
    {
        for (const plat::ShellRequest &r : shellRequests)
            if (r.kind == plat::ShellRequest::OpenDocument && r.target == SessionLogPath())
                return true;
        return false;
    }
    QStringList importErrors() const
    {
        return logLines().filter(QStringLiteral("Error while importing data from prev. version DB: "));
    }
    QString sharedPath() const { return profile.makerDir() + QStringLiteral("/Commora Base/Commora.fdb"); }
    void runImport(const QString &path, bool password = false, bool normalize = false)
    {
        Form1->EnsurePage(TForm1::Page::Questionnaire);
        ctl<QLineEdit>("edOldBasePath")->setText(path);
        ctl<QCheckBox>("rbImPass")->setChecked(password);
        ctl<QCheckBox>("rbNormGens")->setChecked(normalize);
        Form1->btnImportDataClick();
    }
    // The working database as a practitioner left it before the import.
    void seedWorking()
    {
        sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, FOTO, DATECREATE) "
            "VALUES ('Q71', 'Anna', 'A', '1990-01-01', '0', '2024-01-01')");
        SynchronizeTable(profile.dataDir() + "/BASE.fdb", "CLIENTS", "Q71");
        sql("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE, LLU, LPC, LHT, LSI, LTH, LLI, LSP, LLV, LKI, LBL, "
            "LGB, LST, RLU, RPC, RHT, RSI, RTH, RLI, RSP, RLV, RKI, RBL, RGB, RST) VALUES (41, 'Q71', "
            "CURRENT_TIMESTAMP, " +
            testValues(1) + ")");
        sql("INSERT INTO DIAGNOSTICS (ID, NAME) VALUES (10, 'my template')");
        sql("INSERT INTO DIAGNOSTICS (ID, NAME, DOWN, UP) VALUES (1500, 'shared template', 30, 70)");
        sql("UPDATE PASSWORD SET TEXT = 'current'");
        DataModule1->TestsTable->Refresh();
        DataModule1->DiagnosticsTable->Refresh();
    }

    // Per table of records, whose each row is, as "card's name<-name the row holds", sorted:
    // a row under a code no card has shows as "nobody<-...".
    QMap<QString, QStringList> recordOwners()
    {
        static const char *const tables[][3] = {
            {"TESTS", "CODE_CLIENT", "TYPEZONE"},       {"DOTS", "CODE_CLIENT", "DOT1"},
            {"TEST_RESULTS", "ID_CLIENT", "CAST(T.RESULTS AS VARCHAR(100))"},
            {"COLOR", "ID_CLIENT", "RESULTS_COLOR"},    {"NEEDLE", "ID_CLIENT", "RESULTS_NEEDLE"},
        };
        QMap<QString, QStringList> out;
        for (const auto &t : tables) {
            QStringList owners = column(QStringLiteral("SELECT COALESCE(TRIM(C.NAME), 'nobody') || '<-' || %3 FROM %1 T "
                                                       "LEFT JOIN CLIENTS C ON TRIM(C.CODE_CLIENT) = TRIM(T.%2)")
                                            .arg(QLatin1String(t[0]), QLatin1String(t[1]), QLatin1String(t[2])));
            owners.sort();
            out.insert(QLatin1String(t[0]), owners);
        }
        return out;
    }
    QString codeOf(const QString &name)
    {
        return value("SELECT TRIM(CODE_CLIENT) FROM CLIENTS WHERE TRIM(NAME) = ?", {name}).toString();
    }

    QTemporaryDir old;
};

} // namespace

TEST_F(Maintenance, TheTabIsReachedFromTheAdministrationMenu)
{
    seedWorking(); // a client, for the interview
    DataModule1->ClientIBTable->Refresh();
    Form1->Inquireradministration1Click();
    EXPECT_TRUE(ctl<QWidget>("InquirerPanel")->isVisibleTo(Form1));
    // The tab lies behind the administration password.
    EXPECT_FALSE(ctl<QWidget>("spSkinPanel2")->isVisibleTo(Form1));
    ctl<QLineEdit>("spSkinPasswordEdit1_L")->setText("current");
    Form1->spSkinButton7_LClick();
    EXPECT_TRUE(ctl<QWidget>("spSkinPanel2")->isVisibleTo(Form1));
    EXPECT_FALSE(ctl<QWidget>("spSkinPanel5")->isVisibleTo(Form1));
    auto *pages = ctl<QTabWidget>("spSkinPageControl1");
    ASSERT_NE(pages, nullptr);
    pages->setCurrentWidget(ctl<QWidget>("spSkinTabSheet7"));
    for (const char *name : {"lbImportingData", "lbPrevBasePath", "edOldBasePath", "btnSelectBase", "rbImPass",
                             "rbNormGens", "btnImportData", "lbBaseErrorsHandling", "btnRefineGens",
                             "rbLocalProtocol", "rbNetProtocol", "btnDelBase", "btnNewSharedBase"})
        EXPECT_TRUE(ctl<QWidget>(name) && ctl<QWidget>(name)->isVisibleTo(Form1)) << name;
    // The interview shows its own panel, not the administration.
    Form1->spSkinSpeedButton5Click();
    EXPECT_TRUE(ctl<QWidget>("spSkinPanel5")->isVisibleTo(Form1));
    EXPECT_FALSE(ctl<QWidget>("spSkinPanel2")->isVisibleTo(Form1));
}

TEST_F(Maintenance, RefineSetsEveryGeneratorAboveItsKeys)
{
    // An empty database: every generator becomes 1.
    sql("DELETE FROM REMINDER");
    sql("DELETE FROM INQUIRER1"); // the questions the start imported
    Form1->btnRefineGensClick();
    for (const char *g : {"GEN_CLIENTS_ID", "GEN_INQUIRER1_ID", "GEN_TESTS_ID", "GEN_DOTS_ID", "GEN_REMINDER_ID",
                          "GEN_INQUIRER_CLIENT_ID", "GEN_INQUIRER_ID", "GEN_ADMINDATA_ID"})
        EXPECT_EQ(generator(g), 1) << g;
    EXPECT_EQ(doneCount(), 1);
    const QStringList log = logLines();
    EXPECT_TRUE(log.contains(QStringLiteral("устанавливаем генератор id клиентов в max(id)+1")));
    EXPECT_TRUE(log.contains(QStringLiteral("refining generator GEN_TESTS_ID for table TESTS, field CODE_TEST")));

    // Clients Q75 and Q712: 13; tests up to 41: 42; the keys of templates (drawn from the
    // client generator) count too.
    sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) VALUES ('Q75', 'a', 'b', "
        "CURRENT_DATE, CURRENT_DATE)");
    sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) VALUES ('Q712', 'a', 'b', "
        "CURRENT_DATE, CURRENT_DATE)");
    sql("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE, LLU, LPC, LHT, LSI, LTH, LLI, LSP, LLV, LKI, LBL, LGB, "
        "LST, RLU, RPC, RHT, RSI, RTH, RLI, RSP, RLV, RKI, RBL, RGB, RST) VALUES (41, 'Q75', CURRENT_TIMESTAMP, " +
        testValues(1) + ")");
    Form1->btnRefineGensClick();
    EXPECT_EQ(generator("GEN_CLIENTS_ID"), 13);
    EXPECT_EQ(generator("GEN_TESTS_ID"), 42);
    sql("INSERT INTO DIAGNOSTICS (ID, NAME) VALUES (20, 't')");
    Form1->btnRefineGensClick();
    EXPECT_EQ(generator("GEN_CLIENTS_ID"), 21);
    EXPECT_EQ(doneCount(), 3);
    EXPECT_FALSE(logOpened());
}

TEST_F(Maintenance, RefineErrorIsLoggedWithoutMessageAndOpensTheSessionLog)
{
    sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) VALUES ('Q7X', 'a', 'b', "
        "CURRENT_DATE, CURRENT_DATE)");
    const qint64 before = generator("GEN_TESTS_ID");
    Form1->btnRefineGensClick();
    EXPECT_EQ(logLines().filter(QRegularExpression(QStringLiteral("^ERROR "))).size(), 1);
    EXPECT_EQ(doneCount(), 0);
    EXPECT_EQ(generator("GEN_TESTS_ID"), before);
    EXPECT_TRUE(logOpened());
}

TEST_F(Maintenance, ImportOfANumericCodeDatabase)
{
    seedWorking();
    const QString path = old.path() + QStringLiteral("/BASE.fdb");
    makeOldDatabase(path);

    runImport(path, /*password*/ false, /*normalize*/ true);

    // Asked before anything was emptied; "Done." of the refinement and of the import.
    ASSERT_FALSE(plat::askedDialogs().isEmpty());
    EXPECT_EQ(plat::askedDialogs().first().title, "Confirmation request");
    EXPECT_EQ(plat::askedDialogs().first().buttons, plat::MsgButtons::YesNo);
    EXPECT_EQ(doneCount(), 2);
    EXPECT_TRUE(importErrors().isEmpty()) << importErrors().join(u'\n').toStdString();

    // Codes get "Q7"; columns are matched by name (CLIENTS of the old version has another order).
    EXPECT_EQ(column("SELECT CODE_CLIENT FROM CLIENTS ORDER BY 1"), (QStringList{"Q71", "Q712", "Q75"}));
    const QList<QVariantList> bert =
        rows("SELECT NAME, SURNAME, BIRTHDAY, CITY, FOTO, DATECREATE, SEX FROM CLIENTS WHERE CODE_CLIENT = 'Q75'");
    ASSERT_EQ(bert.size(), 1);
    EXPECT_EQ(bert[0][0].toString(), "Bert");
    EXPECT_EQ(bert[0][1].toString(), "Brandt");
    EXPECT_EQ(bert[0][2].toDate(), QDate(1970, 1, 31));
    EXPECT_EQ(bert[0][3].toString(), "Bonn");
    EXPECT_EQ(bert[0][4].toByteArray(), synctest::binaryPhoto());
    EXPECT_EQ(bert[0][5].toDate(), QDate(2015, 1, 2));
    EXPECT_EQ(bert[0][6].toString(), "1");
    EXPECT_EQ(synctest::codes(sharedPath(), "TABLE1"), (QStringList{"Q71", "Q712", "Q75"}));

    EXPECT_EQ(column("SELECT CODE_CLIENT || ':' || CODE_TEST FROM TESTS ORDER BY CODE_TEST"),
              (QStringList{"Q75:1", "Q712:2"}));
    EXPECT_EQ(column("SELECT LLU || ',' || RST FROM TESTS ORDER BY CODE_TEST"), (QStringList{"100,123", "60,83"}));
    EXPECT_EQ(column("SELECT CODE_CLIENT || ':' || DOT1 || ':' || DOT120 FROM DOTS"), QStringList{"Q712:77:88"});
    EXPECT_EQ(column("SELECT ID_CLIENT FROM TEST_RESULTS"), QStringList{"Q712"});
    EXPECT_EQ(column("SELECT ID_CLIENT || ':' || RESULTS_COLOR FROM COLOR"), QStringList{"Q75:colours"});
    EXPECT_EQ(column("SELECT ID_CLIENT || ':' || RESULTS_NEEDLE FROM NEEDLE"), QStringList{"Q712:needles"});
    EXPECT_EQ(column("SELECT ID FROM ADMINDATA"), QStringList{"3"});

    // The user's templates stay; the old ones are added (the one already there not again,
    // the one whose key is taken under a new key).
    EXPECT_EQ(value("SELECT NAME FROM DIAGNOSTICS WHERE ID = 10").toString(), "my template");
    EXPECT_EQ(value("SELECT NAME FROM DIAGNOSTICS WHERE ID = 1500").toString(), "shared template");
    EXPECT_EQ(value("SELECT NAME FROM DIAGNOSTICS WHERE ID = 7").toString(), "another");
    EXPECT_EQ(value("SELECT COUNT(*) FROM DIAGNOSTICS WHERE NAME = 'old template' AND ID NOT IN (10, 1500, 7)").toInt(), 1);
    EXPECT_EQ(count("DIAGNOSTICS"), 4);

    // The password stays (not asked for); the reminders are ten again, the old ones first.
    EXPECT_EQ(column("SELECT TEXT FROM PASSWORD"), QStringList{"current"});
    EXPECT_EQ(count("REMINDER"), 10);
    EXPECT_EQ(column("SELECT VARIANT FROM REMINDER WHERE ID <= 3 ORDER BY ID"), (QStringList{"old1", "old2", "old3"}));

    // The views follow again.
    EXPECT_TRUE(DataModule1->ClientDataSourse->Enabled());
    EXPECT_TRUE(DataModule1->TestDataSource1->Enabled());
    EXPECT_FALSE(DataModule1->OldDB->Connected());
    EXPECT_EQ(DataModule1->ClientIBTable->RecordCount(), 3);

    // A second import of the same database adds no clients and no prefix twice.
    runImport(path, /*password*/ true);
    EXPECT_EQ(column("SELECT CODE_CLIENT FROM CLIENTS ORDER BY 1"), (QStringList{"Q71", "Q712", "Q75"}));
    EXPECT_EQ(column("SELECT TEXT FROM PASSWORD"), QStringList{"oldpw"});
    EXPECT_EQ(count("DIAGNOSTICS"), 4);
    EXPECT_FALSE(logOpened());
}

TEST_F(Maintenance, ImportGivesEveryPersonTheirOwnRecords)
{
    // Every desk numbers its cards from Q71, so the codes of an old database meet codes in
    // use: Dora's Q75 is Gina's in the shared database (entered at another desk, not yet
    // here), Erik's Q76 is Bert's here, and Fred is here under his Q77 already (blanks and
    // letter case aside). Cora's Q78 is free. Records are never another person's.
    seedWorking();
    const QString base = profile.dataDir() + "/BASE.fdb";
    sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, FOTO, DATECREATE) "
        "VALUES ('Q76', 'Bert', 'Brandt', '1970-01-31', '0', '2024-01-01')");
    sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, FOTO, DATECREATE) "
        "VALUES ('Q77', 'Fred ', ' FRISCH', '1975-04-03', '0', '2024-01-01')");
    SynchronizeTable(base, "CLIENTS", "Q76");
    SynchronizeTable(base, "CLIENTS", "Q77");
    synctest::addClient(sharedPath(), "TABLE1", {"Q75", "Gina"});
    sql("SET GENERATOR GEN_CLIENTS_ID TO 4");
    const QString path = old.path() + QStringLiteral("/BASE.fdb");
    makeOldDatabaseOf(path, {{"Q75", "Dora", "Dahl", QDate(1985, 2, 2), 2},
                             {"Q76", "Erik", "Eck", QDate(1990, 3, 3), 1},
                             {"Q77", "Fred", "Frisch", QDate(1975, 4, 3), 1},
                             {"Q78", "Cora", "Cramer", QDate(1981, 12, 24), 1}});
    // A test of a client the old database no longer has, under the code Anna has here.
    addOldTest(path, 99, QStringLiteral("Q71"), QStringLiteral("Nobody"), QDateTime::currentDateTime());

    const QStringList everybody{"Anna", "Bert", "Cora", "Dora", "Erik", "Fred", "Gina"};
    const QStringList oneEach{"Cora<-Cora", "Dora<-Dora", "Erik<-Erik", "Fred<-Fred"};
    const QMap<QString, QStringList> theirOwn{
        {"TESTS", {"Cora<-Cora", "Dora<-Dora", "Dora<-Dora", "Erik<-Erik", "Fred<-Fred", "nobody<-Nobody"}},
        {"DOTS", oneEach}, {"TEST_RESULTS", oneEach}, {"COLOR", oneEach}, {"NEEDLE", oneEach}};
    // A second import of the same database changes nothing of it.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        runImport(path);
        EXPECT_TRUE(importErrors().isEmpty()) << importErrors().join(u'\n').toStdString();

        QStringList names = column("SELECT TRIM(NAME) FROM CLIENTS");
        names.sort();
        EXPECT_EQ(names, everybody);
        EXPECT_EQ(DataModule1->ClientIBTable->RecordCount(), everybody.size());
        const QMap<QString, QStringList> owners = recordOwners();
        for (auto it = theirOwn.begin(); it != theirOwn.end(); ++it)
            EXPECT_EQ(owners.value(it.key()), it.value()) << it.key().toStdString();

        // Erik takes the next code the generator gives that no card and no old client has;
        // Dora the one the synchronisation gives her, and Gina comes in under Q75.
        EXPECT_EQ(codeOf("Erik"), "Q79");
        EXPECT_EQ(codeOf("Fred"), "Q77");
        EXPECT_EQ(codeOf("Cora"), "Q78");
        EXPECT_EQ(codeOf("Gina"), "Q75");
        EXPECT_EQ(codeOf("Bert"), "Q76");
        EXPECT_NE(codeOf("Dora"), "Q75");
        QStringList shared;
        for (const QVariantList &r : synctest::rows(sharedPath(), "SELECT TRIM(NAME), TRIM(CODE_CLIENT) FROM TABLE1 ORDER BY 1"))
            shared << r[0].toString() + u' ' + r[1].toString();
        QStringList local;
        for (const QString &name : everybody)
            local << name + u' ' + codeOf(name);
        EXPECT_EQ(shared, local);
        EXPECT_TRUE(PendingPushes(base).isEmpty());
    }
    const QStringList log = logLines();
    EXPECT_EQ(log.filter("Imported client Erik Eck takes code Q79: Q76 is another client's here").size(), 1)
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter(QString("Imported client Dora Dahl takes code %1: Q75 is another client's in the shared client "
                                 "database").arg(codeOf("Dora"))).size(), 1)
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter("Records of the imported database under Q71 belong to none of its clients").size(), 2)
        << log.join(u'\n').toStdString();
    EXPECT_FALSE(logOpened());
}

// Tests of nobody in the imported database (their client gone there): one under a code no card
// has here, one under Anna's. Both are kept apart under codes no client takes: whatever codes
// the cards accepted afterwards draw, none of them finds a test of nobody among its own.
TEST_F(Maintenance, RecordsOfNoClientStayApartFromTheClientsAcceptedLater)
{
    seedWorking();
    const QString path = old.path() + QStringLiteral("/BASE.fdb");
    makeOldDatabaseOf(path, {{"Q75", "Dora", "Dahl", QDate(1985, 2, 2), 1}});
    for (const auto &[key, code] : {std::pair{98, "Q72"}, std::pair{99, "Q71"}})
        addOldTest(path, key, QLatin1String(code), QStringLiteral("Nobody"), QDateTime::currentDateTime());
    runImport(path, false, true); // the generators set anew from the codes of the clients
    ASSERT_TRUE(importErrors().isEmpty()) << importErrors().join(u'\n').toStdString();
    EXPECT_EQ(recordOwners().value("TESTS"), (QStringList{"Dora<-Dora", "nobody<-Nobody", "nobody<-Nobody"}));

    // The codes new cards draw, past those of the clients here (as a card being accepted does).
    sql("SET GENERATOR GEN_CLIENTS_ID TO 1");
    const auto inUse = [](const QString &code) {
        return ClientCodeInUse(DataModule1->IBDatabase1, DataModule1->IBTransaction1, code);
    };
    for (int drawn = 0; drawn < 6; ++drawn) {
        const QString code = DrawClientCode(DataModule1->IBStoredProc1, inUse);
        EXPECT_EQ(value("SELECT COUNT(*) FROM TESTS WHERE TRIM(CODE_CLIENT) = ?", {code}).toInt(), 0) << code.toStdString();
    }
    EXPECT_EQ(logLines().filter("Records of the imported database under Q72 belong to none of its clients").size(), 1)
        << logLines().join(u'\n').toStdString();
}

// Rows an older version left under the code of a client it deleted hold no card: a code drawn
// for a new card skips them (the generators set anew from the clients' codes, say, draw such a
// code again), so that they never become the new client's.
TEST_F(Maintenance, ACodeDrawnForANewCardIsNeverOneThatRowsOfNoClientStandUnder)
{
    seedWorking();
    sql("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE, LLU, LPC, LHT, LSI, LTH, LLI, LSP, LLV, LKI, LBL, LGB, LST, RLU, "
        "RPC, RHT, RSI, RTH, RLI, RSP, RLV, RKI, RBL, RGB, RST) VALUES (42, 'Q72', CURRENT_TIMESTAMP, " +
        testValues(2) + ")");
    sql("INSERT INTO NEEDLE (ID_CLIENT, \"DATE\", RESULTS_NEEDLE) VALUES ('Q74', CURRENT_TIMESTAMP, 'of nobody')");
    ASSERT_EQ(value("SELECT COUNT(*) FROM TESTS WHERE CODE_CLIENT = 'Q72' AND CARD_ID IS NULL").toInt(), 1);
    sql("SET GENERATOR GEN_CLIENTS_ID TO 1");
    const auto inUse = [](const QString &code) {
        return ClientCodeInUse(DataModule1->IBDatabase1, DataModule1->IBTransaction1, code);
    };
    QStringList drawn;
    for (int n = 0; n < 3; ++n)
        drawn << DrawClientCode(DataModule1->IBStoredProc1, inUse);
    EXPECT_EQ(drawn, (QStringList{"Q73", "Q75", "Q76"}));
}

TEST_F(Maintenance, ImportWithoutConfirmationChangesNothing)
{
    seedWorking();
    const QString path = old.path() + QStringLiteral("/BASE.fdb");
    makeOldDatabase(path);
    dialogs.setResult(plat::MsgResult::No);
    runImport(path, true, true);
    EXPECT_EQ(column("SELECT CODE_TEST FROM TESTS"), QStringList{"41"});
    EXPECT_EQ(column("SELECT CODE_CLIENT FROM CLIENTS"), QStringList{"Q71"});
    EXPECT_EQ(column("SELECT TEXT FROM PASSWORD"), QStringList{"current"});
    EXPECT_EQ(doneCount(), 0);
    EXPECT_FALSE(DataModule1->OldDB->Connected());
}

TEST_F(Maintenance, AnOldDatabaseLackingATableIsImportedWithoutIt)
{
    seedWorking();
    sql("INSERT INTO NEEDLE (ID_CLIENT, \"DATE\", RESULTS_NEEDLE) VALUES ('Q71', CURRENT_TIMESTAMP, 'mine')");
    const QString path = old.path() + QStringLiteral("/BASE.fdb");
    makeOldDatabase(path, QStringLiteral("NEEDLE"));

    runImport(path);

    ASSERT_EQ(importErrors().size(), 1);
    // Firebird's message (several lines) names the table.
    const QString log = QString::fromUtf8(q7test::readFile(SessionLogPath()));
    const QString entry = log.mid(log.indexOf(QLatin1String("Error while importing data")), 200);
    EXPECT_TRUE(entry.contains(QLatin1String("NEEDLE"))) << entry.toStdString();
    EXPECT_EQ(column("SELECT RESULTS_NEEDLE FROM NEEDLE"), QStringList{"mine"}); // not emptied
    EXPECT_EQ(column("SELECT CODE_CLIENT FROM DOTS"), QStringList{"Q712"});   // before it
    EXPECT_EQ(count("REMINDER"), 10);                                          // after it
    EXPECT_TRUE(DataModule1->NeedleDataSourse->Enabled());
    EXPECT_EQ(doneCount(), 1);
    EXPECT_TRUE(logOpened());
}

TEST_F(Maintenance, ATableThatFailsHalfwayIsRolledBack)
{
    seedWorking();
    const QString path = old.path() + QStringLiteral("/BASE.fdb");
    makeOldDatabase(path);
    // The second old test has no date, which the working TESTS requires.
    synctest::exec(path, QStringLiteral("UPDATE TESTS SET TEST_DATE = NULL WHERE CODE_TEST = 2"));

    runImport(path);

    const QStringList errors = importErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(column("SELECT CODE_TEST FROM TESTS"), QStringList{"41"}); // as it was, not emptied
    EXPECT_EQ(DataModule1->TestsTable->state(), plat::db::DataSet::dsBrowse);
    EXPECT_EQ(DataModule1->TestsTable->RecordCount(), 1);
    EXPECT_EQ(column("SELECT CODE_CLIENT FROM DOTS"), QStringList{"Q712"}); // the next tables go on
    EXPECT_TRUE(logOpened());
}

TEST_F(Maintenance, DatabasesFirebird3CannotOpenAreRefusedWithTheReason)
{
    seedWorking();
    // A file that is no database, and a database of an older on-disk structure (ODS 11).
    const QString garbage = old.path() + QStringLiteral("/garbage.fdb");
    ASSERT_TRUE(q7test::writeFile(garbage, QByteArray(16384, 'x')));
    const QString older = q7test::freshWorkingDatabase(old.path(), QStringLiteral("OLD.fdb"));
    QFile f(older);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(18);
    f.write(QByteArray::fromHex("0b80"));
    f.close();

    struct Case {
        QString path;
        const char *reason;
    };
    for (const Case &c : {Case{garbage, "Firebird 3 cannot open it"},
                          Case{older, "older version of the database engine"},
                          Case{profile.dataDir() + QStringLiteral("/BASE.fdb"), "the working database itself"}}) {
        SCOPED_TRACE(c.reason);
        plat::clearAskedDialogs();
        runImport(c.path, true, true);
        ASSERT_EQ(plat::askedDialogs().size(), 1);
        EXPECT_TRUE(plat::askedDialogs().first().text.contains(QLatin1String(c.reason)))
            << plat::askedDialogs().first().text.toStdString();
        EXPECT_EQ(column("SELECT CODE_TEST FROM TESTS"), QStringList{"41"});
        EXPECT_TRUE(DataModule1->TestDataSource1->Enabled());
        EXPECT_FALSE(DataModule1->OldDB->Connected());
    }
    EXPECT_EQ(doneCount(), 0);
}

TEST_F(Maintenance, AMissingFileIsLoggedAndDone)
{
    runImport(QStringLiteral("/x"));
    EXPECT_TRUE(logLines().contains(QStringLiteral("Couldn't locate previous version of database at path: /x")));
    EXPECT_EQ(doneCount(), 1);
}

TEST_F(Maintenance, ConnectionSwitchesWriteTheOptionsFile)
{
    const QString options = profile.dataDir() + QStringLiteral("/Options.ini");
    Form1->rbLocalProtocolClick();
    EXPECT_EQ(Form1->ConnectionPrefix, "");
    EXPECT_EQ(plat::IniFile(options).readString("settings", "ConnectionPrefix", "unset"), "");
    Form1->rbNetProtocolClick();
    EXPECT_EQ(Form1->ConnectionPrefix, "localhost:");
    EXPECT_EQ(plat::IniFile(options).readString("settings", "ConnectionPrefix"), "localhost:");

    // Showing the tab marks the prefix in effect; another value leaves both as they are.
    Form1->EnsurePage(TForm1::Page::Questionnaire);
    auto *local = ctl<QRadioButton>("rbLocalProtocol");
    auto *net = ctl<QRadioButton>("rbNetProtocol");
    Form1->ConnectionPrefix = QString();
    Form1->spSkinTabSheet7Show();
    EXPECT_TRUE(local->isChecked());
    Form1->ConnectionPrefix = QStringLiteral("localhost:");
    Form1->spSkinTabSheet7Show();
    EXPECT_TRUE(net->isChecked());
    Form1->ConnectionPrefix = QStringLiteral("server:");
    Form1->spSkinTabSheet7Show();
    EXPECT_TRUE(net->isChecked());
    EXPECT_FALSE(local->isChecked());

    // A key typed on "normalize generators" toggles it and becomes a blank.
    auto *normalize = ctl<QCheckBox>("rbNormGens");
    const bool before = normalize->isChecked();
    QChar key = u'x';
    Form1->rbNormGensKeyPress(key);
    EXPECT_EQ(key, u' ');
    EXPECT_NE(normalize->isChecked(), before);
}

TEST_F(Maintenance, ANewSharedDatabaseIsStartedOnlyWhenAskedForAndTakesTheLocalClients)
{
    seedWorking(); // this desk has synchronised: Q71 is in the shared database
    const QString base = profile.dataDir() + "/BASE.fdb";
    ASSERT_TRUE(QFileInfo::exists(sharedPath()));

    // While the shared database is there, nothing is asked and nothing made in its place.
    Form1->btnNewSharedBaseClick();
    EXPECT_EQ(plat::askedDialogs().last().text,
              QString("The shared client database %1 is there: nothing is made in its place.").arg(sharedPath()));
    EXPECT_EQ(synctest::codes(sharedPath(), "TABLE1"), QStringList{"Q71"});

    // Damaged and removed: the synchronisation reports it missing and a card accepted
    // meanwhile stays owed, for good, until the practitioner starts a new one.
    ASSERT_TRUE(QFile::remove(sharedPath()));
    sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, FOTO, DATECREATE) "
        "VALUES ('Q72', 'Berta', 'B', '1991-01-01', '0', '2024-01-02')");
    ASSERT_TRUE(OweClientPushes(base, {"Q72"}, OwedPush::Push));
    SynchronizeTable(base, "CLIENTS", QString());
    ASSERT_FALSE(QFileInfo::exists(sharedPath()));
    EXPECT_EQ(PendingPushes(base), QStringList{"Q72"});

    // Asked first: No leaves everything as it is.
    dialogs.setResult(plat::MsgResult::No);
    Form1->btnNewSharedBaseClick();
    EXPECT_TRUE(plat::askedDialogs().last().text.contains(sharedPath())) << plat::askedDialogs().last().text.toStdString();
    EXPECT_TRUE(plat::askedDialogs().last().text.contains("gone for good"));
    EXPECT_FALSE(QFileInfo::exists(sharedPath()));
    EXPECT_EQ(PendingPushes(base), QStringList{"Q72"});

    // Yes: the new shared database holds every local client, nothing is owed any more, and
    // the next start pulls from it as from any.
    dialogs.setResult(plat::MsgResult::Yes);
    Form1->btnNewSharedBaseClick();
    EXPECT_EQ(plat::askedDialogs().last().text,
              QString("The new shared client database %1 holds the clients of this desk.").arg(sharedPath()));
    EXPECT_EQ(synctest::codes(sharedPath(), "TABLE1"), (QStringList{"Q71", "Q72"}));
    EXPECT_FALSE(QFileInfo::exists(OwedRecordPath(base)));
    EXPECT_EQ(DataModule1->ClientIBTable->RecordCount(), 2);
    synctest::exec(sharedPath(), "DELETE FROM TABLE1 WHERE CODE_CLIENT = 'Q71'");
    SynchronizeTable(base, "CLIENTS", QString());
    EXPECT_EQ(synctest::codes(base, "CLIENTS"), QStringList{"Q72"});
}

TEST_F(Maintenance, ReplacingTheWorkingDatabaseLeavesItsTablesOpen)
{
    seedWorking();
    dialogs.setResult(plat::MsgResult::No);
    Form1->btnDelBaseClick();
    EXPECT_EQ(count("CLIENTS"), 1);
    EXPECT_EQ(plat::askedDialogs().last().title, "Confirmation request");
    EXPECT_EQ(plat::askedDialogs().last().text,
              "Are you sure? Current database will be replaced with the default empty base.");

    dialogs.setResult(plat::MsgResult::Yes);
    Form1->btnDelBaseClick();
    EXPECT_EQ(count("CLIENTS"), 0);
    EXPECT_EQ(count("TESTS"), 0);
    EXPECT_EQ(count("REMINDER"), 10);
    for (plat::db::Table *t : {DataModule1->ClientIBTable, DataModule1->TestsTable, DataModule1->DotsTable,
                               DataModule1->ReminderTable, DataModule1->DiagnosticsTable, DataModule1->ResultsTable})
        EXPECT_TRUE(t->Active()) << t->objectName().toStdString();
    // The new database takes work at once.
    plat::db::Table *tests = DataModule1->TestsTable;
    tests->Append();
    tests->FieldByName("CODE_TEST").setAsInteger(1);
    tests->FieldByName("CODE_CLIENT").setAsString("Q71");
    tests->FieldByName("TEST_DATE").setAsDateTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
    for (const char *c : kTestLayout)
        tests->FieldByName(QLatin1String(c)).setAsInteger(100);
    tests->Post();
    DataModule1->IBTransaction1->CommitRetaining();
    EXPECT_EQ(count("TESTS"), 1);
}
