#pragma once
// One synchronisation at a time for each shared client database, whichever road the desks
// take to it: the lock is a row of the shared database itself (SYNC_LOCK,
// data/sql/sync-lock.sql). A synchronisation takes it through its own attachment, in a
// transaction of its own, before its own transactions start and before it reads anything, and
// lets it go once its work has committed or rolled back: the update of the row stays
// uncommitted meanwhile, and is rolled back then. The synchronisation's commits of its parts
// (CommitRetaining of its own transactions) leave it held.
//
// Another desk's update of the row meets the uncommitted one at once (the transaction does
// not wait on conflicts): that desk waits its turn. Where the desks open the file themselves,
// the embedded engine's lock of the file keeps them apart before the row is reached; through a
// server only the row does. A desk that dies holds nothing: the server, or the next engine
// that opens the file, takes its transactions for rolled back.
//
//   SharedBaseLock lock;
//   if (!lock.take(shared))        // false: another desk's synchronisation holds it
//       ... wait, and try again ...
//   ... the synchronisation's transactions, committed or rolled back ...
//   lock.release();                // the destructor does it too

#include <memory>

namespace plat::db {
class Database;
class Transaction;
} // namespace plat::db

class SharedBaseLock {
public:
    SharedBaseLock();
    ~SharedBaseLock();
    SharedBaseLock(const SharedBaseLock &) = delete;
    SharedBaseLock &operator=(const SharedBaseLock &) = delete;

    // Takes the lock through db (connected, with the synchronisation lock's table: see
    // syncschema::ensure). True when it is held now; false when another desk's synchronisation
    // holds it (nothing is held then). Other errors are thrown (plat::db::Error), nothing held.
    bool take(plat::db::Database *db);
    // Lets it go (its transaction rolled back); nothing when it is not held. Never throws.
    void release();
    bool held() const;

private:
    std::unique_ptr<plat::db::Transaction> tr_;
};
