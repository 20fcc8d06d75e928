#pragma once
// How a desk's working database and a shared client database are brought in step, card by
// card, whatever order the desks and databases meet in (core/CardVersion.h says what a version
// is). The rules, in the order they are applied:
//  - Cards are paired by their id, never by their code: a code is one of a card's values.
//  - Changes made since the last synchronisation are counted first (settle): each database
//    marks the cards its writers changed, with a dot of every write (a trigger, for every
//    writer), and they become new versions holding those dots.
//  - The versions of each card merge (merge in CardVersion.h): the newer goes to the other
//    side, a database that went back is given the newer versions again, changes made without
//    knowledge of each other stay side by side and the same one is shown everywhere (the values
//    not shown are logged), a change wins over a deletion. A card on one side only is given to
//    the other: a missing card is never a deletion.
//  - The same person (name, surname and birth date, none blank: personDigest, by the cards'
//    own values) is one card when the cards were made apart: two live cards of one person
//    merge unless the working or the shared database held both as that person before (a
//    duplicate the practitioner keeps, or namesakes born on one day: they stay two). The card
//    with the lower id stays, with the values of the change that wins among them (the rule of
//    two changes of one card), and names the cards it took in; the others become deletions that
//    name the card they went into and keep their values; the values that went are logged.
//  - A merge is undone where a change of either card, made without knowledge of it (a change
//    of the card that went beside its deletion, or a change of the card that stays that does
//    not name the card taken in), makes the two different persons: both cards stand again,
//    each with its own values.
//  - Two cards under one code: the card the shared database holds under it keeps it, else the
//    one the working database holds, else the lower id; the other takes a code no database of
//    the synchronisation holds or has held: above every one and the client key generator, or,
//    at the end of the codes, the lowest number free. That is a change of the card. A card does
//    not come under a code a row of the other database holds that no record names either.
//  - The rows that follow a client (tests, points, answers, plans, treatments: working
//    database) carry the card they were made for; their code is where that card is: its own
//    while it lives here, that of the card it went into while that merge holds (and so on), or
//    a code no client takes (kept apart, out of sight) while the card is deleted or not known
//    here. Rows move with the records of the cards they follow, in the same part.
//  - A card taken into the working database passes the card editor's checks and fits its code
//    column, and a version that cannot be counted on (damaged, missing where a history is due,
//    or claiming more changes of a replica than it is known to have counted) is refused: that
//    card alone stays as it is on both sides, with a log line; every other card goes on.
// The engine decides for every card first and writes afterwards, in parts (a kill between
// parts keeps what was written: the next synchronisation finds those cards equal).
//
// The same engine runs over the databases (core/CardStore.h) and over a store in memory (the
// simulation of the tests).

#include "core/CardVersion.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace cards {

// A card's values after its code, in the order of the client table's columns.
using Values = QVariantList;

// What one database holds of one card.
// The first character of the codes client rows are kept apart under: no client's code begins
// with it.
inline constexpr char16_t kApartMark = u'~';

// The code the rows of card are kept apart under: the mark and as many hex digits of its id as
// a client code of codeWidth characters has room for.
inline QString apartCode(const Id &card, int codeWidth)
{
    return QString(QChar(kApartMark)) + card.hex().left(std::max(1, codeWidth - 1));
}

struct Record {
    Id id;
    Version version;
    QString code;       // the code of its row (a card without a row here: the code it had)
    Digest person;      // the shown card's person (null: a blank name, surname or birth date)
    bool hasRow = false;     // a row of the client table holds this card
    bool rowMissing = false; // the version shows a card, but no row holds it (a damaged table)
    bool damaged = false;    // the stored version cannot be counted on (version left empty)
    bool live() const { return !damaged && !rowMissing && !version.isEmpty() && !version.deleted(); }
    // The card a deleted card went into (null: none).
    Id mergedInto() const;
};

// A card a writer changed since it was last counted (settle).
struct Changed {
    Id id;
    QString code;     // where its row is (or was, when deleted)
    bool live = false; // a row holds it now
    qint64 changedAt = 0; // UTC ms
    std::optional<Record> record; // its last counted version (none: a new card)
    // The dots of the writes since, in their order, each made by the write itself (the
    // table's trigger): a copy of the database carries them. Empty for a write marked before
    // writes made their dots (one is made when it is counted).
    std::vector<Id> writes;
};

// What a database knows of another replica it has met: the highest counter of that replica
// it has seen, and the counter of this one that the other had seen when they last parted.
struct Peer {
    quint64 counter = 0;
    quint64 held = 0;
    friend bool operator==(const Peer &, const Peer &) = default;
};

// The replica a database is, and what it knows of the others. The counter counts the
// synchronisations the database took part in (a database that went back holds a lower one
// than another has seen); versions written before every change had a dot of its own count
// changes of a replica under its id.
struct ReplicaState {
    Id id;
    quint64 counter = 0;
    std::map<Id, Peer> peers;
    // The replicas' counters its versions hold were learnt into peers (once, for versions
    // written before every change had a dot of its own).
    bool learnt = false;
    Peer peer(const Id &other) const
    {
        const auto it = peers.find(other);
        return it == peers.end() ? Peer{} : it->second;
    }
};

class Store {
public:
    virtual ~Store() = default;
    virtual bool working() const = 0; // a desk's working database (rows of clients, a generator)

    virtual ReplicaState replica() = 0;
    virtual void setReplica(const Id &id, quint64 counter) = 0;
    virtual void setPeer(const Id &replica, const Peer &peer) = 0;
    virtual void setLearnt() = 0;

    // Reading. Records come with rowMissing set where the store can tell.
    virtual void all(const std::function<void(Record &&)> &f) = 0;
    // Whether all() may run on another thread while the other store of the synchronisation
    // is read on this one (two databases, each with a connection of its own).
    virtual bool readsBeside() const { return false; }
    virtual std::optional<Record> byId(const Id &id) = 0;
    virtual std::vector<Record> byCode(const QString &code) = 0;    // every record under code
    virtual std::vector<Record> byPerson(const Digest &person) = 0; // the live records of person
    virtual std::vector<Changed> changed() = 0;
    // The values of a change sibling of a record: the row's for the shown one, else those
    // stored beside it. Empty when missing.
    virtual Values values(const Record &r, const Sibling &s) = 0;
    virtual Values rowValues(const QString &code) = 0;
    virtual bool hasRow(const QString &code) = 0;

    // What values are (the same for both stores of a synchronisation).
    virtual Digest digestOf(const Values &v) = 0;
    virtual Digest personOf(const Values &v) = 0;
    // Empty when a card of these values may be taken in, else why not (the card editor's checks).
    virtual QString refusal(const Values &v) = 0;
    // The values as the log shows them.
    virtual QString describe(const Values &v) = 0;
    virtual QString whoOf(const Values &v) = 0; // name and surname

    // Writing the rows of cards (card: the card the row holds).
    virtual void removeRow(const QString &code) = 0;
    virtual void putRow(const QString &code, const Id &card, const Values &v, bool exists) = 0;
    virtual void renameRow(const QString &from, const QString &to) = 0;
    // Writing records: values holds the values kept beside the row (of the change siblings that
    // are not shown, of a deletion into another card, of a card's own values before a merge).
    virtual void writeRecord(const Record &r, const std::map<Dot, Values> &values) = 0;
    virtual void dropRecord(const Id &id) = 0;
    virtual void clearChanged(const Id &id) = 0;
    // A record written without its row (a change that lost to another, a deletion of a card
    // the database has no row of): a pull that reads only what the change journals name must
    // still read it (the journal of either database). Nothing to do where there is no journal.
    virtual void journal(const QString &code) { (void)code; }

    // The rows that follow a client (tests, points, answers, plans, treatments): working
    // database. Each carries the card it was made for.
    // The cards of the rows under code (rows that carry no card, of an older version, are the
    // card's under whose code they are: they are given it first).
    virtual std::vector<Id> cardsOfRowsUnder(const QString &code) = 0;
    // The rows of card go under code.
    virtual void placeRows(const Id &card, const QString &code) = 0;
    // Rows an older version named for the cards they went with into others take the card they
    // were made for; answers those cards.
    virtual std::vector<Id> adoptClientRows() { return {}; }

    // Codes: the numbers n of the codes "Q7<n>" the database holds or has held (rows, records
    // and the rows of clients), the client key generator (working database; -1: none), the
    // width of the code column.
    virtual std::vector<qint64> codeNumbers() = 0;
    virtual qint64 generator() = 0;
    virtual void moveGeneratorTo(qint64 number) = 0;
    virtual int codeWidth() = 0;
};

// The log lines of a synchronisation.
class Log {
public:
    virtual ~Log() = default;
    virtual void line(const QString &text) = 0;
};

struct Options {
    bool full = true;           // every card of both databases, else only these:
    std::vector<Id> ids;
    QStringList codes;          // the cards under these codes on either side
    qint64 now = 0;             // the desk's clock (UTC ms)
    int part = 2000;            // cards written between two commits
    std::function<void()> commit;                 // commits both databases (working first)
    std::function<void(qint64, qint64)> progress; // cards done, of cards
};

struct Renamed {
    QString from, who, to;
};

// A version the synchronisation itself wrote: a card given a new code, or gone into another
// card of the same person.
struct Made {
    Id card;
    Sibling sibling;
    Values values; // a card's: its values
};

struct Report {
    int taken = 0;    // cards (or deletions) the working database took
    int given = 0;    // ... the shared database took
    int renamed = 0;  // cards given new codes
    int merged = 0;   // cards gone into another card of the same person
    int unmerged = 0; // merges undone: cards that stand again beside the card they went into
    int conflicts = 0; // changes made side by side, one shown
    int refused = 0;  // cards left as they were (damaged, unacceptable)
    bool sharedWentBack = false;  // the shared database holds less than it had of this desk
    bool workingWentBack = false; // the working database went back (a new desk id)
    QList<Renamed> renamedHere;   // codes given to cards this desk held under another code
    std::vector<Id> compared;     // the cards compared
    std::vector<Id> refusedIds;   // ... of which these were left as they were
    std::vector<Made> made;
    bool anyWrite() const { return taken + given + renamed + merged + unmerged > 0; }
};

// Counts the changes of store's writers as new versions, each under the dots of its writes
// (settle). Answers how many were counted.
int settle(Store &store, qint64 now);

// Brings both databases in step (see the top of the file). The replicas' changes are counted
// first; what both have seen of each other is recorded at the end.
// report is filled as the work goes on: what it holds when an error or a kill stops the work
// tells what was decided so far.
void synchronise(Store &working, Store &shared, const Options &options, Log &log, Report &report);

// The id of a card made before ids were kept, computed from its values so that every desk
// computes the same one.
Id idFromValues(const QString &code, const QStringList &parts);

// The values of changes kept beside a card's row (not shown), as stored, and back. decode
// answers nothing for bytes that are not such values (damaged, or too large to be).
QByteArray encodeBesideValues(const std::map<Dot, Values> &values);
std::optional<std::map<Dot, Values>> decodeBesideValues(const QByteArray &bytes);
// Whether the values of a sibling itself are kept beside the row (shown: the version's shown
// sibling): a change sibling not shown, a deletion into another card (those it had). A card's
// own values before a merge (before) are kept there too.
bool ownValuesBeside(const Sibling &s, const Sibling *shown);
// Whether a version has values kept beside its row (either kind).
bool keepsValuesBeside(const Version &v);

// A code as the synchronisation compares it: without the trailing blanks Firebird's '=' does
// not see (a blank in front counts).
QString withoutTrailingBlanks(const QString &code);

// The number of a code "Q7<digits>" (-1: another kind of code).
qint64 codeNumber(QStringView code);

// Who a card is: its name, surname and birth date, without surrounding blanks and letter case.
// Null when one of them is blank: such a card is nobody else. The one definition of "the same
// person" for the synchronisation, the import and their tests.
Digest personDigest(const QString &name, const QString &surname, const QDate &birthday);

} // namespace cards
