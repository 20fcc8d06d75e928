/*
 * Runs the SQL behind the pull journal on a Firebird database through the plat::db helpers,
 * tagging every statement "PullJournal". keyed() and prune() open and finish their own transaction
 * and catch database errors. The other functions work in the caller's transaction and do not catch
 * errors, which pass through to the caller.
 */
#include "core/PullJournal.h"

#include "platform/Checkpoint.h"
#include "platform/db/Db.h"


namespace pulljournal {

namespace {

using plat::db::Database;
using plat::db::Query;
using plat::db::Transaction;

QList<QVariantList> select(Database *db, Transaction *tr, const QString &sql, const QVariantList &params = {})
{
    return plat::db::selectRows(db, tr, QStringLiteral("PullJournal"), sql, params);
}

void exec(Database *db, Transaction *tr, const QString &sql, const QVariantList &params = {})
{
    plat::db::execute(db, tr, QStringLiteral("PullJournal"), sql, params);
}

} // namespace

bool keyed(Database *db, const QString &table, QString *why)
{
    Transaction tr;
    tr.setObjectName(QStringLiteral("PullJournal"));
    tr.setDefaultDatabase(db);
    try {
        // The code alone a key, compared as Firebird compares text by default (case and every
        // character but trailing spaces count), so that '=' finds the one row of a code; the
        // journal's trigger on the table, active.
        const QVariantList present =
            select(db, &tr,
                   QStringLiteral(
                       "SELECT "
                       "(SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS C "
                       " JOIN RDB$INDICES I ON I.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                       " JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                       " WHERE C.RDB$RELATION_NAME = ? AND C.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE') "
                       " AND I.RDB$SEGMENT_COUNT = 1 AND S.RDB$FIELD_NAME = 'CODE_CLIENT'), "
                       "(SELECT COUNT(*) FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                       " WHERE R.RDB$RELATION_NAME = ? AND R.RDB$FIELD_NAME = 'CODE_CLIENT' "
                       " AND COALESCE(R.RDB$COLLATION_ID, F.RDB$COLLATION_ID, 0) = 0), "
                       "(SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ? AND RDB$RELATION_NAME = ? "
                       " AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0) "
                       "FROM RDB$DATABASE"),
                   {table, table, table + QStringLiteral("_JOURNAL"), table})
                .value(0);
        // Committing before the checks ends the read-only transaction on every successful path; an
        // error in the select goes to the catch instead.
        tr.Commit();
        // present holds the three counts in select order: 0 is the single-column keys on
        // CODE_CLIENT, 1 is CODE_CLIENT with the default collation, and 2 is the active
        // table_JOURNAL triggers. A missing value reads as zero. With counts (1, 1, 0), the
        // missing-journal reason is answered, because it is checked first.
        const auto has = [&present](int i) { return present.value(i).toLongLong() > 0; };
        if (!has(2)) {
            *why = QStringLiteral("%1 has no change journal").arg(table);
            return false;
        }
        if (!has(0) || !has(1)) {
            *why = QStringLiteral("the client code of %1 is not a key compared plainly").arg(table);
            return false;
        }
        return true;
    } catch (const plat::db::Error &e) {
        try {
            // A rollback failure is ignored, so *why carries the original error.
            tr.Rollback();
        } catch (const plat::db::Error &) {
        }
        *why = e.message();
        return false;
    }
}

Facts facts(Database *db, Transaction *tr)
{
    const QVariantList r = select(db, tr,
                                  QStringLiteral("SELECT MON$OLDEST_ACTIVE, CURRENT_TRANSACTION, CAST(MON$CREATION_DATE AS VARCHAR(40)) "
                                                 "FROM MON$DATABASE"))
                               .value(0);
    Facts f;
    // A missing row or a NULL oldest transaction leaves mark at -1 and created empty.
    if (r.size() == 3 && !r[0].isNull()) {
        // The lesser of the oldest active transaction and the current one: oldest 120 and current
        // 125 give 120.
        f.mark = qMin(r[0].toLongLong(), r[1].toLongLong());
        f.created = r[2].toString();
    }
    return f;
}

Marks read(Database *db, Transaction *tr, const QString &desk)
{
    const QString sql = QStringLiteral("SELECT DESK, TOKEN, LOCAL_MARK, SHARED_MARK, LOCAL_CREATED, SHARED_CREATED, CLIENT_KEY FROM PULL_MARKS");
    // With an empty desk the table is read unfiltered, which answers a row only when the table
    // holds exactly one.
    const QList<QVariantList> rows = desk.isEmpty() ? select(db, tr, sql) : select(db, tr, sql + QStringLiteral(" WHERE DESK = ?"), {desk});
    Marks m;
    // Zero rows and several rows both answer found false with the default marks.
    if (rows.size() != 1)
        return m;
    const QVariantList &r = rows.front();
    m.desk = r[0].toString();
    m.token = r[1].toString();
    m.localMark = r[2].toLongLong();
    m.sharedMark = r[3].toLongLong();
    m.localCreated = r[4].toString();
    m.sharedCreated = r[5].toString();
    m.clientKey = r[6].isNull() ? -1 : r[6].toLongLong();
    m.found = true;
    return m;
}

void write(Database *db, Transaction *tr, const Marks &m, bool onlyRow)
{
    // MATCHING (DESK) replaces the desk's row or adds it, and stamps PULLED_AT, which prune()
    // compares against kStaleDays.
    exec(db, tr,
         QStringLiteral("UPDATE OR INSERT INTO PULL_MARKS (DESK, TOKEN, LOCAL_MARK, SHARED_MARK, LOCAL_CREATED, SHARED_CREATED, CLIENT_KEY, "
                        "PULLED_AT) VALUES (?, ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP) MATCHING (DESK)"),
         {m.desk, m.token, m.localMark, m.sharedMark, m.localCreated, m.sharedCreated, m.clientKey});
    // onlyRow deletes every other desk's row in the same transaction, so the table ends with m's
    // row alone.
    if (onlyRow)
        exec(db, tr, QStringLiteral("DELETE FROM PULL_MARKS WHERE DESK <> ?"), {m.desk});
}

bool changedCodes(Database *db, Transaction *tr, qint64 mark, int most, QStringList *codes)
{
    Query q;
    q.setObjectName(QStringLiteral("PullJournal"));
    q.setDatabase(db);
    q.setTransaction(tr);
    q.setSql(QStringLiteral("SELECT DISTINCT CODE FROM CLIENT_JOURNAL WHERE TRANS >= ?"));
    q.setParams({mark});
    q.Open();
    bool known = true;
    for (; !q.Eof(); q.Next()) {
        // Stops at the first NULL code, or when one more code would exceed most. With most 2 and
        // codes A, B, C, the answer is false with A and B in codes. codes is appended to, not
        // cleared first.
        if (q.Fields(0).isNull() || codes->size() >= most) {
            known = false;
            break;
        }
        *codes << q.Fields(0).asString();
    }
    q.Close();
    return known;
}

qint64 transactionNumber(Database *db, Transaction *tr)
{
    return select(db, tr, QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE")).value(0).value(0).toLongLong();
}

void dropOwnRows(Database *db, Transaction *tr, const QList<qint64> &transactions)
{
    // Rows of the current transaction are deleted first, then those of each number in
    // transactions, all within tr.
    exec(db, tr, QStringLiteral("DELETE FROM CLIENT_JOURNAL WHERE TRANS = CURRENT_TRANSACTION"));
    for (const qint64 n : transactions)
        exec(db, tr, QStringLiteral("DELETE FROM CLIENT_JOURNAL WHERE TRANS = ?"), {n});
}

void nameAgain(Database *db, Transaction *tr, const QStringList &codes)
{
    for (const QString &code : codes)
        exec(db, tr, QStringLiteral("INSERT INTO CLIENT_JOURNAL (TRANS, CODE) VALUES (CURRENT_TRANSACTION, ?)"), {code});
}

namespace {
int &threshold()
{
    static int rows = 1000;
    return rows;
}
} // namespace

int pruneThreshold()
{
    return threshold();
}

void setPruneThreshold(int rows)
{
    threshold() = rows;
}

void prune(Database *db, qint64 mark, bool shared)
{
    Transaction tr;
    tr.setObjectName(QStringLiteral("PullJournal"));
    tr.setDefaultDatabase(db);
    try {
        if (shared) {
            // Stale desk rows are deleted first, so their old marks do not hold the lowest mark
            // down; with kStaleDays 30, rows pulled more than 30 days before now go.
            exec(db, &tr, QStringLiteral("DELETE FROM PULL_MARKS WHERE PULLED_AT < DATEADD(? DAY TO CURRENT_TIMESTAMP)"), {-kStaleDays});
            const QVariant lowest = select(db, &tr, QStringLiteral("SELECT MIN(SHARED_MARK) FROM PULL_MARKS")).value(0).value(0);
            // With no desk rows left, nothing is pruned, but the stale-row deletion is still
            // committed.
            if (lowest.isNull())
                return tr.Commit();
            mark = lowest.toLongLong();
        }
        const QString count = QStringLiteral("SELECT COUNT(*) FROM CLIENT_JOURNAL WHERE TRANS < ?");
        const QVariant below = select(db, &tr, count, {mark}).value(0).value(0);
        // Nothing is deleted until at least the threshold of rows lies below the mark: with 1000,
        // 999 old rows stay and 1000 go.
        const bool deleting = below.toLongLong() >= threshold();
        if (deleting)
            exec(db, &tr, QStringLiteral("DELETE FROM CLIENT_JOURNAL WHERE TRANS < ?"), {mark});
        tr.Commit();
        // The engine frees deleted rows when it next reads them: read them now, while this
        // start is at it, rather than leave that to the next start's pull.
        if (deleting) {
            // Only the reading matters here; the count is discarded, and a second commit ends the
            // transaction.
            select(db, &tr, count, {mark});
            tr.Commit();
        }
    } catch (const plat::db::Error &) {
        try {
            // A failure before the first commit undoes the whole prune, the stale-row deletion
            // included.
            tr.Rollback();
        } catch (const plat::db::Error &) {
        }
    }
}

} // namespace pulljournal
