#pragma once
// What the synchronisation reads and writes to compare client cards three ways
// (core/CardRules.h), in the working database (CLIENTS, its CARD_STAMPS, AGREED_BASES and
// SHARED_AGREED) and in a shared client database (TABLE1 and its CARD_STAMPS):
//  - the digest of a card: its columns after the code, in the order of CLIENTS, each as its
//    value (not its declared type), so that equal cards of both tables have equal digests, in
//    every run and on every machine;
//  - the stamps: when a card or its deletion last changed, in milliseconds since 1970 by the
//    writer's wall clock (what the tables' triggers write; this program writes the same);
//  - the agreed state, per shared database met and code.
// Codes are kept without surrounding blanks in the stamp and agreed tables.

#include "core/CardRules.h"
#include "platform/db/DataSet.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

namespace plat::db {
class Cursor;
class Database;
class Query;
class Table;
class Transaction;
} // namespace plat::db

namespace cardstore {

using plat::db::Cursor;
using plat::db::Database;
using plat::db::Table;
using plat::db::Transaction;

// The current time as the stamps count it (the wall clock, milliseconds since 1970).
qint64 now();

// Reads the cards of a client table with their digests.
class CardReader {
public:
    // table: the open client table (CLIENTS or TABLE1), names: the columns of CLIENTS.
    CardReader(Database *db, Transaction *tr, Table *table, const QStringList &names, const QString &owner);
    ~CardReader();

    // Every card: f(stored code, digest).
    void all(const std::function<void(const QString &, const cards::Digest &)> &f);
    // The card whose code is stored as code (Firebird's '=', trailing blanks aside): false when none.
    bool one(const QString &code, QString *stored, cards::Digest *digest);

private:
    cards::Digest digestOf(const Cursor &c) const;

    Database *db_;
    Transaction *tr_;
    QString select_;
    QString codeColumn_;
    std::vector<bool> blobIds_; // per selected column: a long blob's id (read only when long)
    struct Kind {
        plat::db::FieldType type;
        bool decode; // text delivered in a code page of its own
    };
    mutable std::vector<Kind> kinds_;
    std::unique_ptr<Cursor> cursor_;
};

struct Stamp {
    qint64 stamp = cards::kNoStamp;
    bool deleted = false;
    bool found = false;
    QByteArray id; // the card's id (empty: made before ids were kept)
};

// CARD_STAMPS of one database.
class Stamps {
public:
    Stamps(Database *db, Transaction *tr, const QString &owner);
    ~Stamps();
    void all(const std::function<void(const QString &, const Stamp &)> &f);
    Stamp one(const QString &code);
    // The stamp and id of a version this program copied: a card, or a deletion record.
    void write(const QString &code, qint64 stamp, bool deleted, const QByteArray &id);

private:
    Database *db_;
    Transaction *tr_;
    std::unique_ptr<Cursor> cursor_;
    std::unique_ptr<plat::db::Query> write_;
};

// The agreed state of one shared database (working database).
class Agreed {
public:
    // The number of the identity (made when it has none yet).
    Agreed(Database *db, Transaction *tr, const QString &identity);
    ~Agreed();
    int base() const { return base_; }
    // Whether anything is agreed with this database; with any database.
    bool any();
    bool anyAtAll();
    // The marks token of the last pull that left the agreed state complete (empty: none).
    QString markToken();
    void setMarkToken(const QString &token);

    void all(const std::function<void(const QString &, const cards::Version &)> &f);
    cards::Version one(const QString &code);
    void write(const QString &code, const cards::Version &v);
    void forget(const QString &code);

private:
    Database *db_;
    Transaction *tr_;
    int base_ = 0;
    std::unique_ptr<Cursor> cursor_;
    std::unique_ptr<plat::db::Query> write_;
    std::unique_ptr<plat::db::Query> forget_;
};

// The tables of the working database whose rows belong to a client (a CODE_CLIENT or
// ID_CLIENT column): tests, marks, answers, treatments and whatever else names a client.
QStringList clientRowTables(Database *db, Transaction *tr);
// Moves the rows of those tables from one code to another (not the card itself).
void moveClientRows(Database *db, Transaction *tr, const QString &from, const QString &to);

// The highest number n of the codes "Q7<n>" of a client table and of its CARD_STAMPS (-1: none).
qint64 highestCodeNumber(Database *db, Transaction *tr, const QString &table);

} // namespace cardstore
