/*
 * Builds test databases in the layouts of older schema versions, and writes or reads client rows,
 * by sending statements through the attach-per-call helpers of the header. Each asMade function
 * starts from beforeRowsHeldTheirCards, adds drops of its own and runs the whole list in one
 * execEach. beforeRowsHeldTheirCards removes the card columns, triggers and indexes, then appends
 * statements parsed from a script under tests/sync/data with %TABLE% replaced by the table name.
 * For CLIENTS the tables in kRowTables are treated as well, because in a working database their
 * rows follow a client's card.
 */
#include "tests/sync/SyncSupport.h"

#include "core/SyncSchema.h"
#include "platform/db/Db.h"
#include "tests/support/TestSupport.h"

#include <QFile>

namespace synctest {

namespace {

// The tables whose rows follow a client's card in a working database; the card-column removal and
// giveCardId walk them only when table is CLIENTS.
const char *const kRowTables[] = {"DOTS", "TESTS", "INQUIRER_CLIENT", "TEST_RESULTS", "COLOR", "NEEDLE", "INQUIRER_BUFER", "INQUIRER_TREATMENT"};

// A file that cannot be opened gives an empty string, so parseScript yields no statements and that
// step adds nothing instead of failing.
QString dataScript(const char *name)
{
    QFile f(q7test::sourceDir() + QStringLiteral("/tests/sync/data/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The statements that make a database one of the version whose rows did not hold their cards.
QStringList beforeRowsHeldTheirCards(const QString &table)
{
    QStringList sql;
    if (table == QLatin1String("CLIENTS")) {
        // For each row table the trigger and the index go before the CARD_ID column they depend
        // on.
        for (const char *t : kRowTables)
            sql << QStringLiteral("DROP TRIGGER %1_CARD_ID").arg(QLatin1String(t)) << QStringLiteral("DROP INDEX %1_CARD").arg(QLatin1String(t))
                << QStringLiteral("ALTER TABLE %1 DROP CARD_ID").arg(QLatin1String(t));
        // The code indexes of the three inquirer tables are dropped here too, and only for
        // CLIENTS.
        for (const char *index : {"INQUIRER_CLIENT_CODE", "INQUIRER_BUFER_CODE", "INQUIRER_TREATMENT_CODE"})
            sql << QStringLiteral("DROP INDEX ") + QLatin1String(index);
    }
    // The client table itself comes after the row tables, in the same trigger, index, column
    // order; ROW_TRANS leaves CARD_VERSIONS once per call.
    sql << QStringLiteral("DROP TRIGGER %1_ROW_WRITES").arg(table) << QStringLiteral("DROP TRIGGER %1_CARD_ID").arg(table)
        << QStringLiteral("DROP INDEX %1_CARD").arg(table) << QStringLiteral("ALTER TABLE %1 DROP CARD_ID").arg(table)
        << QStringLiteral("ALTER TABLE CARD_VERSIONS DROP ROW_TRANS");
    // The older trigger that found a row's card by its code, written for this table.
    QString text = dataScript("cards-by-code-trigger.sql").replace(QLatin1String("%TABLE%"), table);
    if (table == QLatin1String("CLIENTS"))
        text += QStringLiteral("\nCREATE TABLE MERGED_ROWS (CARD_ID CHAR(16) CHARACTER SET OCTETS NOT NULL, TABLE_NAME VARCHAR(63) NOT "
                               "NULL, ROW_KEY VARCHAR(64) CHARACTER SET OCTETS NOT NULL);");
    // The parsed statements follow every drop, so the old objects are recreated only after the
    // newer ones are gone.
    for (const syncschema::Statement &s : syncschema::parseScript(text))
        sql << s.sql;
    return sql;
}

} // namespace

void asMadeBeforeRowsHeldTheirCards(const QString &path, const QString &table)
{
    execEach(path, beforeRowsHeldTheirCards(table));
}

void giveCardId(const QString &path, const QString &table, const QString &code, const QByteArray &id)
{
    // As the synchronisation writes (the triggers keep a row's card otherwise).
    QString rows;
    if (table == QLatin1String("CLIENTS"))
        for (const char *t : kRowTables)
            rows += QStringLiteral("  UPDATE %1 SET CARD_ID = :ID WHERE CARD_ID = :WAS;\n").arg(QLatin1String(t));
    // Parameters bind in order, id then code. The old id is read into WAS before anything changes,
    // then the card record, the client row and ROW_TRANS are moved in turn. ROW_TRANS is stamped
    // after the row update, so it holds the updated row's record version. When no row has the
    // code, WAS stays null and the updates keyed on it match nothing.
    exec(path,
         QStringLiteral("EXECUTE BLOCK (ID CHAR(16) CHARACTER SET OCTETS = ?, CODE VARCHAR(100) = ?) AS\n"
                        "DECLARE WAS CHAR(16) CHARACTER SET OCTETS;\n"
                        "BEGIN\n"
                        "  RDB$SET_CONTEXT('USER_TRANSACTION', 'Q7_SYNC', '1');\n"
                        "  SELECT CARD_ID FROM %1 WHERE CODE_CLIENT = :CODE INTO :WAS;\n"
                        "  UPDATE CARD_VERSIONS SET CARD_ID = :ID WHERE CARD_ID = :WAS;\n"
                        "  UPDATE %1 SET CARD_ID = :ID WHERE CODE_CLIENT = :CODE;\n"
                        "  UPDATE CARD_VERSIONS SET ROW_TRANS = (SELECT RDB$RECORD_VERSION FROM %1 WHERE CARD_ID = :ID) WHERE CARD_ID = :ID;\n"
                        "%2"
                        "END")
             .arg(table, rows),
         {id, code});
}

void asMadeBeforeTheJournal(const QString &path, const QString &table)
{
    // The triggers are dropped before the tables they write to.
    QStringList drops{QStringLiteral("DROP TRIGGER %1_JOURNAL").arg(table), QStringLiteral("DROP TRIGGER %1_CARD_WRITES").arg(table),
                      QStringLiteral("DROP TABLE CLIENT_JOURNAL"),           QStringLiteral("DROP TABLE PULL_MARKS"),
                      QStringLiteral("DROP TABLE CARD_VERSIONS"),            QStringLiteral("DROP TABLE REPLICA"),
                      QStringLiteral("DROP TABLE REPLICA_PEERS")};
    if (table == QLatin1String("CLIENTS"))
        drops << QStringLiteral("DROP TABLE SHARED_OWED") << QStringLiteral("DROP TABLE SHARED_BASES") << QStringLiteral("DROP TABLE MERGED_ROWS");
    else
        drops << QStringLiteral("DROP TABLE SHARED_IDENTITY");
    // The MERGED_ROWS that beforeRowsHeldTheirCards creates for CLIENTS is dropped again, because
    // these drops run after it.
    execEach(path, beforeRowsHeldTheirCards(table) + drops);
}

void asMadeByThePreviousVersion(const QString &path, const QString &table)
{
    QStringList sql = beforeRowsHeldTheirCards(table);
    QStringList drops{QStringLiteral("DROP TRIGGER %1_CARD_WRITES").arg(table), QStringLiteral("DROP TABLE CARD_VERSIONS"),
                      QStringLiteral("DROP TABLE REPLICA"), QStringLiteral("DROP TABLE REPLICA_PEERS")};
    if (table == QLatin1String("CLIENTS"))
        drops << QStringLiteral("DROP TABLE MERGED_ROWS");
    sql += drops;
    // A local alias of dataScript; both scripts below are read through it.
    const auto script = dataScript;
    QString text = script("previous-sync-journal.sql").replace(QLatin1String("%TABLE%"), table);
    if (table == QLatin1String("CLIENTS"))
        text += u'\n' + script("previous-sync-working.sql");
    for (const syncschema::Statement &s : syncschema::parseScript(text)) {
        // What the database of the previous version had already.
        if (s.name == QLatin1String("CLIENT_JOURNAL") || s.name == QLatin1String("CLIENT_JOURNAL_TRANS") ||
            s.name == QLatin1String("PULL_MARKS") || s.name == table + QLatin1String("_JOURNAL") ||
            s.name == QLatin1String("SHARED_BASES") || s.name == QLatin1String("SHARED_OWED"))
            continue;
        sql << s.sql;
    }
    execEach(path, sql);
}

void addClient(const QString &path, const QString &table, const Client &c)
{
    // SURNAME is always 'S' and SKYPETYPE always 2; the five placeholders take the client's fields
    // in the listed order.
    exec(path,
         QStringLiteral("INSERT INTO %1 (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, FOTO, DATECREATE, SKYPETYPE) "
                        "VALUES (?, ?, 'S', ?, ?, ?, 2)")
             .arg(table),
         {c.code, c.name, c.birthday, c.photo, c.created});
}

void asMadeBeforeWritesHadDots(const QString &path, const QString &table)
{
    QStringList sql = beforeRowsHeldTheirCards(table);
    QStringList drops{QStringLiteral("DROP TRIGGER %1_CARD_WRITES").arg(table), QStringLiteral("ALTER TABLE CARD_VERSIONS DROP WRITES"),
                      QStringLiteral("ALTER TABLE REPLICA DROP LEARNT")};
    if (table == QLatin1String("CLIENTS"))
        drops << QStringLiteral("DROP TABLE MERGED_ROWS");
    sql += drops;
    // Read as dataScript does, so a missing file adds no statements.
    QFile f(q7test::sourceDir() + QStringLiteral("/tests/sync/data/versions-trigger-before-writes.sql"));
    const QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).replace(QLatin1String("%TABLE%"), table) : QString();
    for (const syncschema::Statement &s : syncschema::parseScript(text))
        sql << s.sql;
    execEach(path, sql);
}

QStringList codes(const QString &path, const QString &table)
{
    QStringList out;
    // ORDER BY 1 sorts on the code column, the only one selected, so each row's first value is its
    // code.
    for (const QVariantList &r : rows(path, QStringLiteral("SELECT CODE_CLIENT FROM %1 ORDER BY 1").arg(table)))
        out << r.first().toString();
    return out;
}

Client client(const QString &path, const QString &table, const QString &code)
{
    const QList<QVariantList> r =
        rows(path, QStringLiteral("SELECT CODE_CLIENT, NAME, BIRTHDAY, FOTO, DATECREATE FROM %1 WHERE CODE_CLIENT = ?").arg(table),
             {code});
    Client c;
    // A missing code returns a default Client: empty code but the default dates and photo, so
    // callers test code.
    if (r.isEmpty())
        return c;
    c.code = r[0][0].toString();
    c.name = r[0][1].toString();
    c.birthday = r[0][2].toDate();
    c.photo = r[0][3].toByteArray();
    c.created = r[0][4].toDate();
    return c;
}

QByteArray binaryPhoto()
{
    QByteArray b;
    // Each byte value appears once, from 0 up to 255, including the zero byte and values that are
    // not valid UTF-8.
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

int columnLength(const QString &path, const QString &table, const QString &column)
{
    // The length is counted in characters; a column that is not found gives a null value, which
    // toInt turns into 0.
    return scalar(path,
                  QStringLiteral("SELECT f.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f "
                                 "ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                                 "WHERE rf.RDB$RELATION_NAME = ? AND rf.RDB$FIELD_NAME = ?"),
                  {table, column})
        .toInt();
}

bool hasConstraint(const QString &path, const QString &table, const QString &name)
{
    // Only the count matters, so any number of matching constraints gives true.
    return scalar(path,
                  QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = ? "
                                 "AND RDB$CONSTRAINT_NAME = ?"),
                  {table, name})
               .toInt() > 0;
}

} // namespace synctest
