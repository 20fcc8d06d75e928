#pragma once
// The client cards of a database as the synchronisation's engine reads and writes them
// (core/CardSync.h): the rows of the client table (CLIENTS in the working database, TABLE1 in a
// shared one), each holding its card in CARD_ID, and their records in CARD_VERSIONS
// (data/sql/sync-journal.sql):
//  - CARD_ID: the card's id (16 bytes), made when the card is made and kept wherever it goes;
//    the record of a row is the one of its CARD_ID;
//  - CODE, LIVE: the code of its row, LIVE = 1 while a row holds it (a deleted card keeps the
//    code it had);
//  - VERSION: its version (core/CardVersion.h, stored form), NULL for a card another writer
//    made that was not counted yet; a version longer than kVersionInline is kept in
//    VERSION_MORE, and VERSION is then empty (a record is built at its columns' declared
//    widths on every write and read: the column is kept narrow for the usual short version);
//  - DIGEST, PERSON: the digest of the values of its row and of the person they name;
//  - DIRTY, CHANGED_AT, WRITES: a writer other than the synchronisation changed the row (the
//    client table's trigger marks it) at that time (the writer's wall clock), with the dots
//    of those writes;
//  - SIBLINGS: the values kept beside the row (changes made side by side that are not shown,
//    a deletion into another card, a card's own values from before a merge);
//  - ROW_TRANS: the transaction that wrote its row last (the row's RDB$RECORD_VERSION): a row
//    written past the triggers has another one.
// The rows that follow a client in the working database (tests, points, answers, plans,
// treatments: clientRowTables) carry the card they were made for in CARD_ID too; their code
// follows that card (core/CardSync.h).
// REPLICA holds the database's own replica id and counter, REPLICA_PEERS what it knows of the
// replicas it has met. The synchronisation writes with the transaction's context variable
// Q7_SYNC set, so that the triggers leave its writes alone.
//
// A database made by an older version has no records yet: prepareVersions gives every card
// one, in parts that are committed as they are done (an interruption keeps what was done), and
// marks the database as done when the last card has one.

#include "core/CardSync.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>

namespace plat::db {
class Cursor;
class Database;
class Query;
class Transaction;
} // namespace plat::db

namespace cardstore {

using plat::db::Database;
using plat::db::Transaction;

// The current time as stamps count it: milliseconds since 1970, UTC (the program's clock).
qint64 now();

// The longest stored version CARD_VERSIONS.VERSION holds (its declared width in databases made
// by this version); a longer one goes into VERSION_MORE.
inline constexpr qsizetype kVersionInline = 1000;

// What a card's values are, for both databases of a synchronisation: the columns of CLIENTS
// after the code, in its order.
class Columns {
public:
    explicit Columns(const QStringList &names); // every column of CLIENTS, the code first
    const QStringList &names() const { return names_; }
    QStringList valueNames() const { return names_.mid(1); }
    cards::Digest digestOf(const cards::Values &v) const;
    cards::Digest personOf(const cards::Values &v) const;
    QString refusal(const cards::Values &v) const;
    QString describe(const cards::Values &v) const;
    QString whoOf(const cards::Values &v) const;

private:
    QStringList names_;
    int name_ = -1, surname_ = -1, birthday_ = -1;
};

// Whether the client table and the records of its cards agree, both read in the transaction
// tr: the count, and a check sum of each row's card, code and the transaction that wrote it,
// against the same of the live records. A write past the triggers (a repair, a damage, a value
// changed by another program), a record damaged or lost, or a row without a card makes them
// differ.
bool rowsMatchRecords(Database *db, Transaction *tr, const QString &owner, const QString &table);

// The card of a database through the transaction tr (with the synchronisation's context set).
class DbStore : public cards::Store {
public:
    DbStore(Database *db, Transaction *tr, bool working, const QString &table, const Columns &columns, const QString &owner);
    ~DbStore() override;

    bool working() const override { return working_; }
    cards::ReplicaState replica() override;
    void setReplica(const cards::Id &id, quint64 counter) override;
    void setPeer(const cards::Id &replica, const cards::Peer &peer) override;
    void setLearnt() override;

    void all(const std::function<void(cards::Record &&)> &f) override;
    bool readsBeside() const override; // unless an SQL monitor watches the database (its window is the main thread's)
    std::optional<cards::Record> byId(const cards::Id &id) override;
    std::vector<cards::Record> byCode(const QString &code) override;
    std::vector<cards::Record> byPerson(const cards::Digest &person) override;
    std::vector<cards::Changed> changed() override;
    cards::Values values(const cards::Record &r, const cards::Sibling &s) override;
    cards::Values rowValues(const QString &code) override;
    bool hasRow(const QString &code) override;

    cards::Digest digestOf(const cards::Values &v) override { return columns_.digestOf(v); }
    cards::Digest personOf(const cards::Values &v) override { return columns_.personOf(v); }
    QString refusal(const cards::Values &v) override { return columns_.refusal(v); }
    QString describe(const cards::Values &v) override { return columns_.describe(v); }
    QString whoOf(const cards::Values &v) override { return columns_.whoOf(v); }

    void removeRow(const QString &code) override;
    void putRow(const QString &code, const cards::Id &card, const cards::Values &v, bool exists) override;
    void renameRow(const QString &from, const QString &to) override;
    void writeRecord(const cards::Record &r, const std::map<cards::Dot, cards::Values> &values) override;
    void dropRecord(const cards::Id &id) override;
    void clearChanged(const cards::Id &id) override;
    void journal(const QString &code) override; // the database's CLIENT_JOURNAL

    std::vector<cards::Id> cardsOfRowsUnder(const QString &code) override;
    void placeRows(const cards::Id &card, const QString &code) override;
    std::vector<cards::Id> adoptClientRows() override;

    std::vector<qint64> codeNumbers() override;
    qint64 generator() override;
    void moveGeneratorTo(qint64 number) override;
    int codeWidth() override;

    // rowsMatchRecords in this store's transaction.
    bool rowsMatchRecords() { return cardstore::rowsMatchRecords(db_, tr_, owner_, table_); }
    // Mends what rowsMatchRecords finds, from the rows and the records (log: the session log's
    // lines of what it found): a row without a card or with another row's card takes a card of
    // its own; a row whose card has no record takes the record that lost it (one whose version
    // shows the row's code and values), else a record without a history (any counted change
    // is written over it); a record's code and LIVE follow its row; a row written past the
    // triggers with other values than its record's is counted as a change of this database.
    // Answers how many cards it touched.
    int mend(const std::function<void(const QString &)> &log);

private:
    plat::db::Query &statement(const QString &sql);
    // The select run with params on a cursor of its own, prepared once for the store.
    plat::db::Cursor &run(const QString &sql, const QVariantList &params = {});
    cards::Record recordOf(const plat::db::Cursor &c, int first) const;
    // The cards of the rows (where: a condition on the table, as T) whose card has no record
    // here (written past the triggers, or their record lost): as their rows show them, without a
    // history, so that any counted change is written over them.
    std::vector<cards::Record> rowsWithoutRecord(const QString &where, const QVariantList &params);
    QString recordColumns() const;
    cards::Values valuesAt(plat::db::Cursor &c, int first) const;
    const QStringList &rowTables(); // "TABLE.COLUMN" of the client rows
    QByteArray besideBytes(const cards::Id &id); // the values kept beside the row of a card, as stored
    QString rowKeyOf(const QString &table); // the expression of a row's key (T: the table)
    // The card the rows under code that carry none were made for (rows of an older version).
    cards::Id cardForRowsUnder(const QString &code);
    // Rows an older version named for the cards that went into others (MERGED_ROWS): each takes
    // the card it was made for, where that name still leads to the card it stands under.
    void takeMergedRowNames(std::vector<cards::Id> *adopted);
    void readRowCodes(); // rowCodes_ and apartCodes_ (once)

    Database *db_;
    Transaction *tr_;
    bool working_;
    QString table_;
    QString quotedTable_;
    Columns columns_;
    QString owner_;
    QString valueSelect_; // the value columns, quoted
    QHash<QString, std::shared_ptr<plat::db::Query>> statements_;
    std::unordered_map<QString, std::unique_ptr<plat::db::Cursor>> cursors_;
    qint64 generator_ = -1;
    int codeWidth_ = -1;
    QStringList rowTables_; // "TABLE.COLUMN" of the client rows
    bool rowTablesRead_ = false;
    QHash<QString, QString> rowKeys_;
    int rowsAsked_ = 0;
    bool rowCodesKnown_ = false;
    QSet<QString> rowCodes_;   // every code rows are under (once many are asked for)
    bool apartCodesKnown_ = false;
    QSet<QString> apartCodes_; // the codes beginning with cards::kApartMark that rows are under
    int clientRowsAsked_ = 0;
    bool clientCodesKnown_ = false;
    QSet<QString> clientCodes_; // the codes of the client table's rows (once many are asked for)
};

// Whether a database's cards all have records (its versions were prepared).
bool versionsPrepared(Database *db, Transaction *tr);

// What an older working database knew of the shared database it last met, for its cards'
// first versions: the digest of each card both last agreed on (or a deletion), and the codes
// it still owed.
struct Legacy {
    QHash<QString, QByteArray> agreed; // code -> digest of the previous version's rules; empty: a deletion
    bool anyAgreed = false;
    QSet<QString> owed;
};
Legacy legacyOf(Database *db, Transaction *tr, const QStringList &owedCodes);

// Gives every card of an older database a record (see the top of the file): its id from the
// previous version's CARD_STAMPS, or computed from its values; a version without a dot and
// the stamp of its last change; in a working database, a dot of its own for a card changed
// since it last agreed with its shared database (or owed to it). Deletions the previous
// version recorded with an id become deleted cards. Commits every part rows (commit
// retaining), reports progress, and marks the database done at the end. It touches nothing
// but the database and the session log, so that two databases may be prepared on two threads.
void prepareVersions(Database *db, Transaction *tr, bool working, const QString &table, const Columns &columns,
                     const Legacy &legacy, int part, const std::function<void(qint64, qint64)> &progress);

// The digest of the previous version's rules of a card read through a cursor (its count
// columns after the code, from first), to compare with what it agreed on.
cards::Digest legacyDigest(const plat::db::Cursor &c, int first, int count);

// The tables of the working database whose rows belong to a client (a CODE_CLIENT or
// ID_CLIENT column): tests, marks, answers, treatments and whatever else names a client.
QStringList clientRowTables(Database *db, Transaction *tr, const QString &clientTable);
// Whether a row of those tables stands under code (each through its index of the code).
bool rowsUnder(Database *db, Transaction *tr, const QString &clientTable, const QString &code);

} // namespace cardstore
