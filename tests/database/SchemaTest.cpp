// The shipped databases as the build makes them from data/sql: every table and column with
// its type and NOT NULL flag in order, the keys, generators, procedures and first rows.

#include "core/SchemaUpgrade.h"
#include "core/SyncSchema.h"
#include "core/SessionLog.h"
#include "tests/support/DbSupport.h"
#include "tests/support/TestSupport.h"

#include <QMap>
#include <gtest/gtest.h>

using q7test::TempDatabase;

namespace {

// "NAME TYPE[ NOT NULL]" for each column of a table, in column order.
QStringList describeTable(TempDatabase &t, const QString &table)
{
    plat::db::Query q;
    q.setDatabase(&t.db());
    // The null flag is taken from the column first, then from its domain, and 0 when neither sets
    // it, so NOT NULL declared on either counts. The ORDER BY on field position gives the columns
    // in declaration order, which the expected lists are compared against element by element.
    q.setSql(QStringLiteral(
        "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$CHARACTER_LENGTH, "
        "COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0) "
        "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION"));
    // The table name is bound as a parameter and compared with RDB$RELATION_NAME. A table that
    // does not exist gives no rows, so the result is an empty list and the comparison fails rather
    // than throwing.
    q.setParams({table});
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) {
        QString type;
        // Each type code is mapped to the spelling used in the expected lists. VARCHAR and CHAR
        // take their length from RDB$CHARACTER_LENGTH, so code 37 with length 10 gives
        // "VARCHAR(10)". Code 261 with subtype 1 is "TEXT BLOB" and any other subtype is "BLOB".
        // An unmapped code gives "type N", so a mismatch shows the raw code.
        switch (q.Fields(1).asInteger()) {
        case 8:
            type = QStringLiteral("INTEGER");
            break;
        case 12:
            type = QStringLiteral("DATE");
            break;
        case 35:
            type = QStringLiteral("TIMESTAMP");
            break;
        case 37:
            type = QStringLiteral("VARCHAR(%1)").arg(q.Fields(3).asInteger());
            break;
        case 14:
            type = QStringLiteral("CHAR(%1)").arg(q.Fields(3).asInteger());
            break;
        case 261:
            type = q.Fields(2).asInteger() == 1 ? QStringLiteral("TEXT BLOB") : QStringLiteral("BLOB");
            break;
        default:
            type = QStringLiteral("type %1").arg(q.Fields(1).asInteger());
        }
        // For example, CODE_CLIENT with code 37, length 10 and flag 1 becomes "CODE_CLIENT
        // VARCHAR(10) NOT NULL", the same form that split produces from kClients.
        out << q.Fields(0).asString() + u' ' + type + (q.Fields(4).asInteger() ? QStringLiteral(" NOT NULL") : QString());
    }
    return out;
}

// The string is split on commas, empty pieces are dropped and each piece is trimmed. The
// concatenated literals, which have no space after a line-ending comma, therefore still give one
// entry per column, and a trailing comma adds nothing.
QStringList split(const char *columns)
{
    QStringList out;
    for (const QString &c : QString::fromLatin1(columns).split(u',', Qt::SkipEmptyParts))
        out << c.trimmed();
    return out;
}

// These are the CLIENTS columns in order. The shared database's TABLE1 is checked against the same
// list, so the two tables must keep identical columns.
const char *const kClients =
    "CODE_CLIENT VARCHAR(10) NOT NULL, NAME VARCHAR(30) NOT NULL, SURNAME VARCHAR(30) NOT NULL,"
    "BIRTHDAY DATE NOT NULL, WEIGHT VARCHAR(4), HEIGHT VARCHAR(4), SEX VARCHAR(10), CITY VARCHAR(30),"
    "ADRESS VARCHAR(30), ADRESS2 VARCHAR(30), INDEX1 VARCHAR(30), SAIT VARCHAR(30), E_MAIL VARCHAR(30),"
    "TEL1 VARCHAR(15), TEL2 VARCHAR(15), TEL3 VARCHAR(15), FOTO BLOB, DATECREATE DATE NOT NULL, COMMENT BLOB,"
    "COUNTRY VARCHAR(30), SKYPE VARCHAR(30), SKYPETYPE INTEGER, CARD_ID CHAR(16)";

// The map is keyed by table name, so keys() comes back sorted, matching the sorted list that
// withSyncTables returns.
QMap<QString, QStringList> expectedSchema()
{
    QMap<QString, QStringList> s;
    s[QStringLiteral("CLIENTS")] = split(kClients);
    QStringList tests = split("CODE_TEST INTEGER NOT NULL, CODE_CLIENT VARCHAR(10), TEST_DATE TIMESTAMP NOT NULL");
    // TESTS has 24 INTEGER NOT NULL columns following its first three, in exactly this order, then
    // the four columns that come next.
    for (const char *v : {"LLU", "LPC", "LHT", "LSI", "LTH", "LLI", "LSP", "LLV", "LKI", "LBL", "LGB", "LST",
                          "RLU", "RPC", "RHT", "RSI", "RTH", "RLI", "RSP", "RLV", "RKI", "RBL", "RGB", "RST"})
        tests << QLatin1String(v) + QStringLiteral(" INTEGER NOT NULL");
    tests << split("RESULT BLOB, RECOMENDATION BLOB, TYPEZONE VARCHAR(52), CARD_ID CHAR(16)");
    s[QStringLiteral("TESTS")] = tests;
    QStringList dots = {QStringLiteral("CODE_DOT INTEGER NOT NULL")};
    // DOTS is CODE_DOT, then DOT1 through DOT120, then three more: 124 columns in all.
    for (int i = 1; i <= 120; ++i)
        dots << QStringLiteral("DOT%1 VARCHAR(20)").arg(i);
    dots << split("TEST_DATE TIMESTAMP, CODE_CLIENT VARCHAR(10) NOT NULL, CARD_ID CHAR(16)");
    s[QStringLiteral("DOTS")] = dots;
    s[QStringLiteral("TEST_RESULTS")] = split(
        "TEST_DATE TIMESTAMP NOT NULL, RESULTS TEXT BLOB NOT NULL, ID_CLIENT VARCHAR(10) NOT NULL, RECOMENDATION BLOB, CARD_ID CHAR(16)");
    s[QStringLiteral("COLOR")] = split("ID_CLIENT VARCHAR(10) NOT NULL, DATE TIMESTAMP NOT NULL, RESULTS_COLOR VARCHAR(1000), CARD_ID CHAR(16)");
    s[QStringLiteral("NEEDLE")] = split("ID_CLIENT VARCHAR(10) NOT NULL, DATE TIMESTAMP NOT NULL, RESULTS_NEEDLE VARCHAR(1000), CARD_ID CHAR(16)");
    s[QStringLiteral("REMINDER")] = split(
        "ID INTEGER NOT NULL, VARIANT VARCHAR(100), BTIME VARCHAR(20), LTIME VARCHAR(10), MESS VARCHAR(1), SOUND VARCHAR(1)");
    s[QStringLiteral("PASSWORD")] = split("TEXT VARCHAR(255)");
    s[QStringLiteral("INQUIRER")] = split("ID INTEGER NOT NULL, NAME VARCHAR(100), METHOD INTEGER, TEXT BLOB");
    QStringList q1 = split("ID INTEGER NOT NULL, LANGUAGE VARCHAR(50), TEXT VARCHAR(1000), COMMENTS VARCHAR(1000),"
                           "SIDE CHAR(2), POWER CHAR(2)");
    // INQUIRER1 is six columns, then MERIDIAN_A to MERIDIAN_L (12), then ENERGY1 to ENERGY5, then
    // COLOR and NEEDLE: 25 columns.
    for (char m = 'A'; m <= 'L'; ++m)
        q1 << QStringLiteral("MERIDIAN_%1 VARCHAR(1)").arg(QLatin1Char(m));
    for (int e = 1; e <= 5; ++e)
        q1 << QStringLiteral("ENERGY%1 VARCHAR(1)").arg(e);
    q1 << split("COLOR VARCHAR(2000), NEEDLE VARCHAR(2000)");
    s[QStringLiteral("INQUIRER1")] = q1;
    s[QStringLiteral("INQUIRER_CLIENT")] = split(
        "ID INTEGER NOT NULL, ID_CLIENT VARCHAR(10), ID_INQUIRER INTEGER, DATE_INQUIRER TIMESTAMP, SIDE VARCHAR(2),"
        "POWER VARCHAR(2), DEGREE VARCHAR(3), LANGUAGE VARCHAR(50), CARD_ID CHAR(16)");
    s[QStringLiteral("INQUIRER_BUFER")] = split(
        "ID_INQUIRER INTEGER, ID_CLIENT VARCHAR(10), DATE_INQUIRER TIMESTAMP, DEGREE VARCHAR(3), POWER VARCHAR(2),"
        "SIDE VARCHAR(2), LANGUAGE VARCHAR(50), CARD_ID CHAR(16)");
    s[QStringLiteral("INQUIRER_TREATMENT")] = split(
        "ID_CLIENT VARCHAR(10), DATE_INQUIRER TIMESTAMP, LANGUAGE VARCHAR(50), ZONE VARCHAR(255), POINT VARCHAR(1000),"
        "NEED VARCHAR(1000), CARD_ID CHAR(16)");
    s[QStringLiteral("STENCIL")] = split(
        "STENCIL_NAME VARCHAR(30) NOT NULL, HEADER BLOB, FOOTER BLOB, QUEUE VARCHAR(500) NOT NULL, PRIORITY INTEGER,"
        "LANGUAGE VARCHAR(50), FONT_NAME VARCHAR(50), FONT_SIZE INTEGER, FONT_COLOR INTEGER");
    s[QStringLiteral("DIAGNOSTICS")] = split(
        "ID INTEGER NOT NULL, NAME VARCHAR(100), DOWN INTEGER, UP INTEGER, PICTURE BLOB, POINTS TEXT BLOB");
    s[QStringLiteral("BUFER1")] = split("ID INTEGER, PICTURE BLOB, POINTS TEXT BLOB");
    s[QStringLiteral("ADMINDATA")] = split("ID INTEGER NOT NULL");
    return s;
}

// The tables of the program with the synchronisation's own (core/SyncSchema.h), by name: a
// shared database has the synchronisation's lock too.
QStringList withSyncTables(QStringList tables, syncschema::Side side)
{
    // Only statements whose kind is TABLE add a name. The lock statements are added only for the
    // shared side, and the result is sorted so the order the statements come in does not matter.
    QList<syncschema::Statement> sync = syncschema::statements(side);
    if (side == syncschema::Side::Shared)
        sync += syncschema::lockStatements();
    for (const syncschema::Statement &st : std::as_const(sync))
        if (st.kind == QLatin1String("TABLE"))
            tables << st.name;
    tables.sort();
    return tables;
}

// System flag 0 leaves out the engine's own relations, and a null view BLR leaves out views, so
// only the program's tables are listed, sorted by name.
QStringList userTables(TempDatabase &t)
{
    plat::db::Query q;
    q.setDatabase(&t.db());
    q.setSql(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                            "AND RDB$VIEW_BLR IS NULL ORDER BY 1"));
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next())
        out << q.Fields(0).asString();
    return out;
}

// The key constraint is joined to the segments of its index and ordered by segment position, so a
// compound key comes back in key order. A table without a primary key gives an empty list, as
// expected for COLOR and BUFER1.
QStringList primaryKey(TempDatabase &t, const QString &table)
{
    plat::db::Query q;
    q.setDatabase(&t.db());
    q.setSql(QStringLiteral("SELECT TRIM(s.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS c JOIN RDB$INDEX_SEGMENTS s "
                            "ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME WHERE c.RDB$RELATION_NAME = ? "
                            "AND c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ORDER BY s.RDB$FIELD_POSITION"));
    q.setParams({table});
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next())
        out << q.Fields(0).asString();
    return out;
}

} // namespace

TEST(WorkingDatabaseSchema, EveryTableAndColumnInOrderWithTypeAndNotNull)
{
    TempDatabase t;
    const QMap<QString, QStringList> expected = expectedSchema();
    // The set of tables must match exactly: a table that is extra or missing fails here, apart
    // from the per-table column checks.
    EXPECT_EQ(userTables(t), withSyncTables(expected.keys(), syncschema::Side::Working));
    // Each table is compared as a whole list, so a column that moved, or whose type, length or
    // null flag differs, fails with the table name attached.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(describeTable(t, it.key()), it.value()) << it.key().toStdString();
}

TEST(WorkingDatabaseSchema, KeysAndNoForeignKeys)
{
    TempDatabase t;
    const QMap<QString, QStringList> keys = {
        {QStringLiteral("CLIENTS"), {QStringLiteral("CODE_CLIENT")}},
        {QStringLiteral("TESTS"), {QStringLiteral("CODE_TEST")}},
        {QStringLiteral("DOTS"), {QStringLiteral("CODE_DOT")}},
        {QStringLiteral("REMINDER"), {QStringLiteral("ID")}},
        {QStringLiteral("INQUIRER"), {QStringLiteral("ID")}},
        {QStringLiteral("INQUIRER1"), {QStringLiteral("ID")}},
        {QStringLiteral("INQUIRER_CLIENT"), {QStringLiteral("ID")}},
        {QStringLiteral("DIAGNOSTICS"), {QStringLiteral("ID")}},
        {QStringLiteral("ADMINDATA"), {QStringLiteral("ID")}},
        {QStringLiteral("COLOR"), {}},
        {QStringLiteral("BUFER1"), {}},
    };
    for (auto it = keys.begin(); it != keys.end(); ++it)
        EXPECT_EQ(primaryKey(t, it.key()), it.value()) << it.key().toStdString();
    // Not one foreign key may exist anywhere in the database.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = "
                                      "'FOREIGN KEY'"))
                  .toInt(),
              0);
}

TEST(WorkingDatabaseSchema, TenRemindersAndOnePasswordRow)
{
    TempDatabase t;
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM REMINDER")).toInt(), 10);
    // Ten rows with ten distinct IDs means no shipped reminder shares an ID.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(DISTINCT ID) FROM REMINDER")).toInt(), 10);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM PASSWORD")).toInt(), 1);
    // No built-in administration password.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT TEXT FROM PASSWORD")).toString(), QString());
}

TEST(WorkingDatabaseSchema, EachKeyProcedureAnswersIncreasingIdsFromItsGenerator)
{
    TempDatabase t;
    for (const char *name : {"CLIENTS", "TESTS", "DOTS", "ADMINDATA", "INQUIRER", "INQUIRER_CLIENT", "REMINDER",
                             "INQUIRER1"}) {
        SCOPED_TRACE(name);
        plat::db::StoredProc sp;
        sp.setDatabase(&t.db());
        // The procedure and generator names are both built from the table name, for example
        // SP_GEN_CLIENTS_ID and GEN_CLIENTS_ID.
        sp.setStoredProcName(QStringLiteral("SP_GEN_%1_ID").arg(QLatin1String(name)));
        sp.ExecProc();
        const qint64 first = sp.ParamByName(QStringLiteral("ID")).asLargeInt();
        sp.ExecProc();
        const qint64 second = sp.ParamByName(QStringLiteral("ID")).asLargeInt();
        EXPECT_GT(second, first);
        EXPECT_EQ(sp.outputNames(), QStringList{QStringLiteral("ID")});
        // The value comes from the generator of the same table.
        const qint64 gen = t.scalar(QStringLiteral("SELECT GEN_ID(GEN_%1_ID, 0) FROM RDB$DATABASE").arg(QLatin1String(name)))
                               .toLongLong();
        EXPECT_EQ(gen, second);
    }
    // The reminder keys go on above the ten shipped rows.
    plat::db::StoredProc sp;
    sp.setDatabase(&t.db());
    sp.setStoredProcName(QStringLiteral("SP_GEN_REMINDER_ID"));
    sp.ExecProc();
    // The ID must exceed 10, the number of shipped reminder rows.
    EXPECT_GT(sp.ParamByName(QStringLiteral("ID")).asInteger(), 10);
}

TEST(SharedDatabaseSchema, Table1HasTheClientColumnsAndItsKey)
{
    TempDatabase t(TempDatabase::Shared);
    // The shared database holds only TABLE1 besides the synchronisation's tables, including its
    // lock.
    EXPECT_EQ(userTables(t), withSyncTables({QStringLiteral("TABLE1")}, syncschema::Side::Shared));
    EXPECT_EQ(describeTable(t, QStringLiteral("TABLE1")), split(kClients));
    EXPECT_EQ(primaryKey(t, QStringLiteral("TABLE1")), QStringList{QStringLiteral("CODE_CLIENT")});
    // The primary key constraint must carry the exact name PK_TABLE1.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = "
                                      "'PK_TABLE1' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"))
                  .toInt(),
              1);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM TABLE1")).toInt(), 0);
    // The synchronisation's lock has its one row, for every synchronisation to update.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM SYNC_LOCK")).toInt(), 1);
}

TEST(WorkingDatabaseSchema, DatabasesUseUtf8AndDialect3)
{
    TempDatabase t;
    EXPECT_EQ(t.db().SQLDialect(), 3);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE")).toString(),
              QStringLiteral("UTF8"));
}

// The shipped database has every index of data/sql/indexes.sql; a database of an older
// version that lacks some gets them when the program opens it, each logged, and only once.
TEST(WorkingDatabaseSchema, IndexesOfTheShippedDatabaseAndTheUpgradeOfAnOlderOne)
{
    const QList<IndexStatement> indexes = WorkingIndexes();
    // The working index list must have at least 25 entries, and the names searched for below must
    // be among them.
    ASSERT_GE(indexes.size(), 25);
    QStringList names;
    for (const IndexStatement &i : indexes)
        names << i.name;
    for (const char *searched : {"CLIENTS_CODE_UPPER", "CLIENTS_NAME_UPPER", "CLIENTS_SURNAME_UPPER", "CLIENTS_CITY_UPPER",
                                 "CLIENTS_ADRESS_UPPER", "CLIENTS_ADRESS2_UPPER", "CLIENTS_TEL1_UPPER", "CLIENTS_TEL2_UPPER",
                                 "CLIENTS_TEL3_UPPER", "CLIENTS_E_MAIL_UPPER", "TESTS_CLIENT_UPPER", "DOTS_CLIENT_UPPER"})
        EXPECT_TRUE(names.contains(QLatin1String(searched))) << searched;

    q7test::TempDatabase db;
    const auto present = [&db](const QString &name) {
        // True only when exactly one index of that name exists.
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"), {name}).toInt() == 1;
    };
    for (const QString &name : names)
        EXPECT_TRUE(present(name)) << name.toStdString();

    db.exec(QStringLiteral("DROP INDEX CLIENTS_SURNAME_UPPER"));
    db.exec(QStringLiteral("DROP INDEX TESTS_CLIENT_UPPER"));
    // The drops are committed so that the upgrade sees a database lacking both indexes. The
    // transaction is committed again after the check, before the upgrade runs.
    db.tr().Commit();
    EXPECT_FALSE(present(QStringLiteral("CLIENTS_SURNAME_UPPER")));
    db.tr().Commit();
    q7test::TempProfile profile;
    // The log is started in a fresh temporary profile, so its "created" lines come only from this
    // test's upgrades.
    StartLog(profile.dataDir());
    // The returned names are compared in order, so the order in which the upgrade creates the
    // missing indexes is part of what is tested.
    EXPECT_EQ(UpgradeWorkingDatabase(&db.db()), (QStringList{"TESTS_CLIENT_UPPER", "CLIENTS_SURNAME_UPPER"}));
    EXPECT_TRUE(present(QStringLiteral("CLIENTS_SURNAME_UPPER")));
    EXPECT_TRUE(present(QStringLiteral("TESTS_CLIENT_UPPER")));
    db.tr().Commit();
    // With every index present, a second upgrade creates nothing and returns an empty list.
    EXPECT_TRUE(UpgradeWorkingDatabase(&db.db()).isEmpty());
    const QString log = QString::fromUtf8(q7test::readFile(SessionLogPath()));
    EXPECT_TRUE(log.contains("Index CLIENTS_SURNAME_UPPER created"));
    // Exactly two creations are logged, one per recreated index, and none from the second upgrade.
    EXPECT_EQ(log.count("created"), 2);
    CloseLog();
}
