#pragma once
// The change journal that lets the start-up pull read only the clients that changed since
// the last pull (core/Synchronization.cpp), in the working database (table CLIENTS) and in
// the shared client database (table TABLE1) alike:
//  - CLIENT_JOURNAL (TRANS, CODE): a trigger after every insert, update and delete of the
//    client table writes the code (the old one too when it changed) with the number of the
//    writing transaction, whoever writes (this program, another desk, a tool). A write the
//    trigger cannot journal writes a row with a NULL code: "something changed, read all".
//  - PULL_MARKS: one row per desk (the working database holds its own desk's row only) with
//    the token of that desk's last pull that set marks, the marks of both databases and
//    their creation times, and the client key generator's value after that pull.
//
// Why reading the journal from the marks on is enough (the invariants):
//  1. A pull sets marks only when it leaves the two lists equal (every code on one side has
//     an equal row on the other, codes compared as Firebird compares them) and every code
//     is plain (no leading blank, no trailing blank but spaces), so that Firebird's '='
//     finds the rows the pull's trimmed comparison pairs; or equal but for cards it left as
//     they were (refused), whose codes on either side it journals in the working database
//     with its marks (nameAgain): the next pull reads them and looks at those cards again.
//  2. The mark of a database is the oldest transaction still active when the pull began
//     reading (read before anything else in a read-committed transaction): a change the
//     pull did not see belongs to a transaction active then or started later, whose number
//     is at least the mark; its journal rows have TRANS >= mark.
//  3. The pull writes one fresh token into PULL_MARKS of both databases in its own two
//     transactions. The next pull trusts the journals only when both tokens and both
//     creation times (a restore from a backup makes a new database with new transaction
//     numbers) are those kept: a replaced or older file of either side, a crash between the
//     two commits, or the shared row of this desk deleted (a desk that did not pull for
//     kStaleDays) reads as a mismatch, and the full pull runs and sets new marks.
//  4. Journal rows are pruned only below marks: in the working database below its mark,
//     in the shared one below the lowest mark of the desks' rows (stale rows deleted
//     first). A pull reads its desk row again after the journal: a prune that went past
//     its mark deleted the row first, and the pull falls back to the full one.
//  5. Codes journaled by the pull's own local transaction are dropped with it (the pull
//     made those rows equal); the shared journal is kept whole for the other desks.
//  6. A pull that cannot leave the lists equal (owed pushes, a merge, a code that is not
//     plain, a refused card it cannot name) sets no marks; the earlier ones stay good,
//     since everything written since them, that pull's writes too, is in the journals. A database that had to be given its
//     journal (one made by an older version) has no marks yet: its first pull is a full one.

#include <QString>
#include <QList>
#include <QStringList>

namespace plat::db {
class Database;
class Transaction;
} // namespace plat::db

namespace pulljournal {

// Desk rows of the shared database not renewed for this many days are deleted when it is
// pruned; that desk's next pull is a full one.
inline constexpr int kStaleDays = 30;

// Whether the pulls of the connected database can go by its journal: the journal's trigger
// is on table and the code alone is a key of table compared plainly. False with *why when
// not: its pulls are then full ones. The journal is made with the database (the shipped
// templates) or by the synchronisation's upgrade of an older one (core/SyncSchema.h).
bool keyed(plat::db::Database *db, const QString &table, QString *why);

// What a pull reads of a database before anything else in its transaction.
struct Facts {
    qint64 mark = -1;
    QString created; // the database's creation time, as text (exact)
};
Facts facts(plat::db::Database *db, plat::db::Transaction *tr);

struct Marks {
    QString desk;
    QString token;
    qint64 localMark = -1;
    qint64 sharedMark = -1;
    QString localCreated;
    QString sharedCreated;
    qint64 clientKey = -1; // the client key generator after that pull (working database)
    bool found = false;
};
// The desk's row (the working database's only row when desk is empty).
Marks read(plat::db::Database *db, plat::db::Transaction *tr, const QString &desk = QString());
// Writes m as the desk's row (in the working database: its only row).
void write(plat::db::Database *db, plat::db::Transaction *tr, const Marks &m, bool onlyRow);

// The codes journaled from mark on (as stored: the caller folds codes that Firebird finds
// equal). False when a row holds no code or there are more than most distinct codes.
bool changedCodes(plat::db::Database *db, plat::db::Transaction *tr, qint64 mark, int most, QStringList *codes);

// The number of the transaction tr (each commit retaining goes on under a new one).
qint64 transactionNumber(plat::db::Database *db, plat::db::Transaction *tr);
// Deletes the journal rows of the pull's own writes: those of its transactions (numbers).
void dropOwnRows(plat::db::Database *db, plat::db::Transaction *tr, const QList<qint64> &transactions);
// Journals codes under the transaction tr (after dropOwnRows), as a write of those clients
// would: the next pull that goes by the journal reads them.
void nameAgain(plat::db::Database *db, plat::db::Transaction *tr, const QStringList &codes);

// Prunes the journal below mark (working database) or below the lowest mark of the desks'
// rows after deleting stale ones (shared database), in a transaction of its own, once at
// least pruneThreshold() rows can go: pages emptied by deletes are given back to the
// database, and a process killed in the middle of that leaves an unused page behind (a
// validation warning), so the journal is pruned seldom and in bulk. Failures (another desk
// pruning at the same moment) are ignored: a later pull prunes.
void prune(plat::db::Database *db, qint64 mark, bool shared);
int pruneThreshold();
void setPruneThreshold(int rows); // tests

} // namespace pulljournal
