/*
 * Reads and writes the shared database's identity, and the working database's record of the shared
 * databases it has met. Every statement goes through plat::db under the owner name
 * "SharedIdentity" in a transaction that the caller supplies; nothing here commits. ofShared runs
 * against the shared database. The other functions run against the working database's SHARED_BASES
 * and SHARED_OWED tables, and metAny also reads its system tables.
 */
#include "core/SharedIdentity.h"

#include "platform/db/Db.h"

#include <QUuid>

namespace sharedidentity {

namespace {

using plat::db::Database;
using plat::db::Transaction;

const QString kOwner = QStringLiteral("SharedIdentity");

QList<QVariantList> select(Database *db, Transaction *tr, const QString &sql, const QVariantList &params = {})
{
    return plat::db::selectRows(db, tr, kOwner, sql, params);
}

void exec(Database *db, Transaction *tr, const QString &sql, const QVariantList &params = {})
{
    plat::db::execute(db, tr, kOwner, sql, params);
}

} // namespace

Met ofShared(Database *db, Transaction *tr)
{
    // One row: the creation time as text, and the stored id, which is NULL when SHARED_IDENTITY is
    // empty. value(0) on an empty result gives an empty row, so both read as empty text.
    const QVariantList row =
        select(db, tr,
               QStringLiteral("SELECT CAST(D.MON$CREATION_DATE AS VARCHAR(40)), (SELECT ID FROM SHARED_IDENTITY) FROM MON$DATABASE D"))
            .value(0);
    const QString created = row.value(0).toString();
    Met met;
    met.id = row.value(1).toString();
    if (!met.id.isEmpty())
        return met; // a restore or a copy keeps the identity of the database it was made from
    met.fresh = true;
    // The new identity is a brace-less UUID, a space, then the creation-time text read above.
    met.id = QUuid::createUuid().toString(QUuid::WithoutBraces) + u' ' + created;
    // Matching on ONE = 1 keeps SHARED_IDENTITY to a single row, whether it was empty or held a
    // row without an ID.
    exec(db, tr, QStringLiteral("UPDATE OR INSERT INTO SHARED_IDENTITY (ONE, ID) VALUES (1, ?) MATCHING (ONE)"), {met.id});
    return met;
}

QString last(Database *db, Transaction *tr)
{
    // Only rows marked LAST_MET = 1 count, newest MET_AT first with NULL times last. With no such
    // row, the chained value() calls give empty text.
    return select(db, tr, QStringLiteral("SELECT FIRST 1 IDENTITY FROM SHARED_BASES WHERE LAST_MET = 1 ORDER BY MET_AT DESC NULLS LAST"))
        .value(0)
        .value(0)
        .toString();
}

bool metAny(Database *db, Transaction *tr)
{
    // The first count tells whether SHARED_BASES exists. The second counts how many of
    // CLIENT_JOURNAL and PULL_MARKS exist.
    const QVariantList r = select(db, tr,
                                  QStringLiteral("SELECT "
                                                 "(SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SHARED_BASES'), "
                                                 "(SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                                                 "('CLIENT_JOURNAL', 'PULL_MARKS')) FROM RDB$DATABASE"))
                               .value(0);
    // Without SHARED_BASES, either of the two older tables counts as a sync before; with it, only
    // its rows count.
    if (r.value(0).toLongLong() == 0)
        return r.value(1).toLongLong() > 0;
    return select(db, tr, QStringLiteral("SELECT COUNT(*) FROM SHARED_BASES")).value(0).value(0).toLongLong() > 0;
}

QList<OwedPush> owedTo(Database *db, Transaction *tr, const QString &id)
{
    QList<OwedPush> out;
    for (const QVariantList &r : select(db, tr, QStringLiteral("SELECT CODE, KIND FROM SHARED_OWED WHERE IDENTITY = ? ORDER BY CODE"), {id})) {
        const int kind = r.value(1).toInt();
        OwedPush p;
        p.code = r.value(0).toString();
        // Any stored kind other than Push or Delete is read as Sync.
        p.kind = kind == OwedPush::Push ? OwedPush::Push : kind == OwedPush::Delete ? OwedPush::Delete : OwedPush::Sync;
        out << p;
    }
    return out;
}

bool known(Database *db, Transaction *tr, const QString &id)
{
    return select(db, tr, QStringLiteral("SELECT COUNT(*) FROM SHARED_BASES WHERE IDENTITY = ?"), {id}).value(0).value(0).toLongLong() > 0;
}

void record(Database *db, Transaction *tr, const QString &met)
{
    // Every other row loses its mark, so after record only met carries LAST_MET = 1.
    exec(db, tr, QStringLiteral("UPDATE SHARED_BASES SET LAST_MET = 0 WHERE LAST_MET <> 0 AND IDENTITY <> ?"), {met});
    // The row with an empty identity is removed, so known("") answers false from now on.
    exec(db, tr, QStringLiteral("DELETE FROM SHARED_BASES WHERE IDENTITY = ''"));
    exec(db, tr,
         QStringLiteral("UPDATE OR INSERT INTO SHARED_BASES (IDENTITY, LAST_MET, MET_AT) VALUES (?, 1, CURRENT_TIMESTAMP) "
                        "MATCHING (IDENTITY)"),
         {met});
    // What an older version owed this database is in the agreed state now.
    exec(db, tr, QStringLiteral("DELETE FROM SHARED_OWED WHERE IDENTITY = ?"), {met});
}

} // namespace sharedidentity
