#pragma once
// Which shared client database a desk synchronises with. Each shared database carries an
// identity (SHARED_IDENTITY, data/sql/sync-shared.sql): a unique id and the database's
// creation time, written by the first desk that meets it. The working database remembers
// every identity it has met and which one was the last (SHARED_BASES), and what each other
// one still lacks of this desk's work (SHARED_OWED, data/sql/sync-working.sql).
//
// When a desk meets another shared database than the one it last synchronised with (a new
// one started meanwhile, the old one back after a new one was started, one restored from a
// backup), nothing accepted on this desk is lost (core/Synchronization.cpp):
//  - the pushes owed to the database met (cards accepted or deleted here while this desk
//    synchronised with another one) are made first;
//  - the lists are merged, and nothing is deleted on the strength of a database this desk
//    has not synchronised with; the values of the database met win, but for a new one or a
//    restored one (this desk's later work wins there);
//  - after every synchronisation, the pushes it made are owed to every other shared database
//    this desk has met.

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
    bool fresh = false;   // it had no identity: a new database (or one of an older version)
    QString restoreOf;    // it carried the identity of the database it is a restore of
};
// The identity of the shared database in its transaction; a database without one, or with
// the identity of another (a restore: its creation time differs), is given a new one there.
Met ofShared(plat::db::Database *db, plat::db::Transaction *tr);

// The identity of the shared database this desk last synchronised with (working database):
// empty when none, or when the last one was met before identities were kept.
QString last(plat::db::Database *db, plat::db::Transaction *tr);

// Whether this working database has synchronised with a shared database before: it has met
// one, or (made by an older version) it has the journal that version made at its first pull.
bool metAny(plat::db::Database *db, plat::db::Transaction *tr);

// The pushes owed to the shared database id, in the order of their codes.
QList<OwedPush> owedTo(plat::db::Database *db, plat::db::Transaction *tr, const QString &id);

// After a synchronisation with met, in the working database's transaction: met is the last
// one, nothing is owed to it any more, and pushes are owed to every other one met.
void record(plat::db::Database *db, plat::db::Transaction *tr, const QString &met, const QList<OwedPush> &pushes);

} // namespace sharedidentity
