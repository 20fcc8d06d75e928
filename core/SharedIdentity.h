#pragma once
// Which shared client database a desk synchronises with. Each shared database carries an
// identity (SHARED_IDENTITY, data/sql/sync-shared.sql): a unique id and the database's
// creation time when it was first met, written by the first desk that meets it. A copy of the
// file or a restore from a backup keeps it: it is the same database, perhaps gone back. The
// working database remembers every identity it has met and which one was the last
// (SHARED_BASES); what it agreed on with each is in its agreed state (core/CardStore.h).
// SHARED_OWED holds what an older version owed a database it met: read once, as evidence of
// this desk's changes, until the agreed state with that database exists.

#include "core/OwedPushes.h"

#include <QList>
#include <QString>

namespace plat::db {
class Database;
class Transaction;
} // namespace plat::db

namespace sharedidentity {

struct Met {
    QString id;
    bool fresh = false; // it had no identity: a new database (or one of an older version)
};
// The identity of the shared database in its transaction; a database without one is given
// one there.
Met ofShared(plat::db::Database *db, plat::db::Transaction *tr);

// The identity of the shared database this desk last synchronised with (working database):
// empty when none, or when the last one was met before identities were kept.
QString last(plat::db::Database *db, plat::db::Transaction *tr);

// Whether this working database has synchronised with a shared database before: it has met
// one, or (made by an older version) it has the journal that version made at its first pull.
bool metAny(plat::db::Database *db, plat::db::Transaction *tr);

// The pushes an older version owed the shared database id, in the order of their codes.
QList<OwedPush> owedTo(plat::db::Database *db, plat::db::Transaction *tr, const QString &id);

// Whether this desk has met the shared database id (an empty id: one met before identities
// were kept).
bool known(plat::db::Database *db, plat::db::Transaction *tr, const QString &id);

// After a synchronisation with met, in the working database's transaction: met is the last
// one, and what an older version owed it is settled.
void record(plat::db::Database *db, plat::db::Transaction *tr, const QString &met);

} // namespace sharedidentity
