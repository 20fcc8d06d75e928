#pragma once
// Random scenarios of a practice, run against the synchronisation, and an oracle that checks
// every step and the end. A scenario is a list of events at 2 to 5 desks and 1 to 3 shared
// databases: cards accepted (also the same person at two desks, or twice at one), edited,
// corrected (a name, surname or birth date: which can make two cards one person, or bring back
// a card that went into another), deleted and measured; two desks editing one card at the same
// moment; starts, also of two or three desks at the same moment; a desk or the share away and
// back; a desk moved to another shared database, a new shared database started; copies of a
// shared database put back; a working database put back alone, or together with its shared
// database (a computer put back from its backup), or copied to a second computer that stays in
// use; another program writing into a shared database (also a card at the end of the codes);
// records damaged (a version, or one column alone, or gone) and mended later; a clock off by an hour or a day; and, through the
// databases only, rows removed or added with the triggers off and a desk importing another
// desk's working database. It ends with every record mended and every desk started against
// every shared database until nothing changes.
//
// The oracle restates nothing of the engine. It keeps the world's events (each write with the
// dot its trigger made, its clock and the stamp the rules give it) and, for every database,
// which events of each card it has seen: a write has seen what its database had; a copy has
// seen what its original had; a synchronisation joins what both sides have seen of a card it
// compared (the records it wrote tell which it compared, and a pull leaves every card in step:
// a full pull compares every card, a pull that goes by the journals every card written on
// either side since the desk's last pull, and that is every card not in step).
// Persons it computes from the values with its own code. Versions the synchronisation made
// itself (a card gone into another, a card taking the values of the later change of its person,
// a card given a new code) it checks against the rules before it takes them in. After every
// synchronisation it checks both databases: each card holds exactly what the database has
// seen, shows the change the rules pick among the last ones (a change over a deletion, the
// later stamp, the higher dot), with its values and code; a damaged record keeps its card as
// it is on both sides (a record damaged in one column alone holds nothing back, and a pull that
// ended has mended the code and LIVE, and made a record gone again); no merge of cards a database held side by side, no two cards of one
// person left apart that were made apart; a new code no database held; every row that follows
// a client (a test and what was written with it) under the card it was measured for (or the
// card that card went into). At the end: the same list
// everywhere; no person twice unless a practitioner kept both side by side; nothing accepted
// lost (what no card shows any more was written over by someone who saw it, or is in the log).
//
// Scenario and World do not know how a desk reaches a database: a Driver does (in memory, or
// through the real databases and the program's start-up).

#include "core/CardSync.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace simtest {

struct Event {
    enum Kind {
        Accept,       // desk accepts the person a (city b)
        SamePerson,   // desk and desk b accept the person a (the same desk: a duplicate kept)
        Edit,         // desk edits card a: its city
        Delete,       // desk deletes card a
        Measure,      // desk measures card a (b: which of the rows that follow a client it writes besides the test)
        Start,        // desk starts (the pull; a kill now and then)
        DeskAway,     // desk loses the network
        DeskBack,
        ShareAway,    // the share is not mounted at desk (a: all desks)
        ShareBack,
        Backup,       // a copy of the shared database desk reaches (b odd: with gbak)
        Restore,      // a copy of a shared database put back in its place
        NewShared,    // desk starts a new shared database and uses it
        ClockOff,     // desk's clock goes off by an hour or (a odd) a day, back or forth (b)
        ClockBack,
        Correct,      // desk corrects card a's name, surname or birth date (b)
        EditTogether, // desk and another desk edit card a at the same moment
        WorkingCopy,  // a copy of desk's working database (a odd: with gbak; b odd: with its shared database)
        WorkingBack,  // desk's working database put back from a copy (with its shared one, if taken so)
        NewDesk,      // a second computer starts with a copy of desk's working database (a odd: through gbak)
        OtherProgram, // another program writes into a shared database (b: insert, update, delete, end code)
        Repair,       // a row removed or added with the triggers off (databases only)
        Damage,       // a record of card a damaged (b: where and how)
        Mend,         // a damaged record mended
        Import,       // desk imports the working database of desk b (databases only)
        Together,     // two or three desks start at the same moment
        MoveDesk,     // desk moves to shared database b
        Kinds
    };
    Kind kind = Start;
    int desk = 0;
    int a = 0;
    int b = 0;
    QString text() const;
};

struct Scenario {
    std::uint64_t seed = 0;
    int desks = 2;
    std::vector<Event> events;
    QString text() const;
};

// The scenario of a seed: 2 to 4 desks to begin with, some dozens of events; through the
// databases, more of the events that need them (imports, repairs with the triggers off).
Scenario scenarioOf(std::uint64_t seed, int most = 60, bool databases = false);

// How a record can be damaged.
enum class Damage {
    Raised,      // the counters of its version raised to the largest the stored form allows
    NullVersion, // no version where a history is due
    Garbage,     // bytes that are no version
    Person,      // every PERSON of the database set to one value (a digest that only narrows)
    // One column of a counted record, the rest as it was (the reads take the code and whether a
    // row holds it from the rows; a pull's check of the rows against the records mends them):
    Code,        // CODE set to a code no row is under: the row's code claimed by no record
    CodeTwice,   // CODE set to the code of another card's row: that code claimed by two records
    Live,        // LIVE turned over: a card with a row not live, a deleted one live
    OnePerson,   // PERSON of this record alone set to one no values give (a digest that only narrows)
    ChangedAt,   // CHANGED_AT set though no writer changed the card since it was counted
    // Through the databases only, with the draws from 900 on there (the store in memory keeps
    // neither column as bytes; every draw of its seeds keeps its meaning):
    RowsCode,    // ROWS_CODE set to another card's code: read only for rows an older version left
                 // without a card, so nothing changes
    Siblings,    // SIBLINGS of a record that keeps no values beside its row set to bytes that
                 // are no such values: nothing changes, and the next write of the record replaces them
                 // (draws 998 and 999: of a record that keeps values there, held back until mended)
    Gone,        // the record deleted, its row kept: the database no longer knows what it had
                 // seen of the card, and a pull takes the row in as it is (or as the other side
                 // holds its card) (draws 992 and 993: every record of the database, the table
                 // emptied)
    Writes,      // WRITES of a counted record set to bytes that are no whole dot: the next write
                 // appends its dot to them, and nothing changes
    Kinds,
};
// The damages of one column drawn in memory and through the databases alike.
constexpr int kEveryColumn = int(Damage::ChangedAt) - int(Damage::Code) + 1;
// Those drawn through the databases only.
constexpr int kDatabaseColumns = int(Damage::Kinds) - int(Damage::RowsCode);
// Whether a damage is of one column that the reads do not take the record's word for (mended
// by the pulls' check, or by the next write of the record), or the record gone (made again by
// the pulls' check): the card is not held back.
inline bool ofColumn(Damage how)
{
    return how >= Damage::Code;
}

// A row that follows a client (a test, a result text, a colour or needle plan, answers, a
// treatment, points): its table and the number of the measurement that wrote it.
using FollowingRow = std::pair<QString, int>;

constexpr int kFailAtWrite = 100;

// How the world reaches the databases. Databases are numbered in the order they are made.
class Driver {
public:
    virtual ~Driver() = default;
    virtual bool throughDatabases() const = 0; // repairs with the triggers off and imports need them
    virtual int newWorking() = 0;                  // a desk's working database, fresh
    virtual int newShared() = 0;                   // an empty shared database
    virtual int copyOf(int db, bool gbak) = 0;     // a copy of a database as it is now
    virtual void putBack(int db, int copy) = 0;    // the copy (kept) takes the database's place
    virtual int workingFrom(int copy) = 0;         // a working database of a new desk, made from a copy

    // A write as the card editor makes it at a desk (a working database) or another program in a
    // shared database, at the writer's clock (UTC ms): the card, its code and the dot its
    // trigger made. accept takes a new code from the desk's generator unless code is given.
    struct Written {
        cards::Id card;
        QString code;
        cards::Id dot;
    };
    virtual Written accept(int db, const cards::Values &v, qint64 at, const QString &code = QString()) = 0;
    virtual cards::Id edit(int db, const QString &code, const cards::Values &v, qint64 at) = 0;
    virtual cards::Id remove(int db, const QString &code, qint64 at) = 0;
    // The tables of the rows that follow a client a measurement can write (the first: the test,
    // always written); a measurement writes a row numbered test in each of tables.
    virtual QStringList followingTables() const = 0;
    virtual void measure(int db, const QString &code, int test, const QStringList &tables) = 0;

    // A damage of a card's record (CodeTwice, RowsCode: to the lowest code of another row), mended (a
    // damage of a column only where it still holds), and whether it still holds.
    virtual void damage(int db, const cards::Id &card, Damage how) = 0;
    virtual void mend(int db, const cards::Id &card, Damage how) = 0;
    virtual bool holds(int db, const cards::Id &card, Damage how) = 0;
    // Through the databases only: a row removed or added with the triggers off; an import of
    // the working database file of another desk (a copy of it) into a desk's working database
    // while that desk reaches no shared database, at the desk's clock: the cards it made.
    virtual void removeRowQuietly(int, const QString &) {}
    virtual void addRowQuietly(int, const QString &, const cards::Values &) {}
    virtual std::vector<Written> importFrom(int, int, qint64) { return {}; }

    // A synchronisation as the program makes it: the start-up pull (push empty) or the push of a
    // card. killAt: the commit it is killed at (-1: none; even: after the working database's
    // commit, odd: before it); from kFailAtWrite on, the write it fails at (killAt - kFailAtWrite
    // writes of either database done; 0: after its first reads, before any write), as a
    // database refuses a statement: nothing since its last commit stays.
    struct Outcome {
        bool settledWorking = false; // each database's changes were counted (committed)
        bool settledShared = false;
        bool ended = false;          // no kill
        QStringList log;             // the synchronisation's log lines
    };
    virtual Outcome sync(int working, int shared, const QString &push, qint64 now, int killAt) = 0;

    // Desks that start at the same moment, each its working database's start-up pull with the one
    // shared database, at its own clock: the outcomes, each with the index of its start, in the
    // order in which the synchronisations held the shared database (as the databases tell it
    // afterwards); none where the driver cannot overlap these (then they start one after the
    // other). Unless the driver overlaps them (overlaps()), one after the other as given.
    struct Start {
        int working = -1;
        qint64 now = 0;
    };
    virtual bool overlaps() const { return false; }
    virtual std::vector<std::pair<size_t, Outcome>> startTogether(const std::vector<Start> &starts, int shared)
    {
        std::vector<std::pair<size_t, Outcome>> out;
        for (size_t i = 0; i < starts.size(); ++i)
            out.emplace_back(i, sync(starts[i].working, shared, QString(), starts[i].now, -1));
        return out;
    }

    // What a database holds: its records (damaged and rowMissing set; cards not counted yet left
    // out), its rows by code (name, surname, birth date, city), the rows that follow a client by
    // the code they stand under, the client key generator of a working database.
    virtual std::vector<cards::Record> records(int db) = 0;
    virtual std::map<QString, cards::Values> rows(int db) = 0;
    virtual std::multimap<QString, FollowingRow> following(int db) = 0;
    virtual qint64 generator(int db) = 0;
    virtual cards::Id idAt(int db, const QString &code) = 0; // the card of a row
    // The world's notes and the synchronisations' log lines so far (what a failing seed prints),
    // kept only while noting.
    virtual bool noting() const { return false; }
    virtual QStringList notes() const { return {}; }
    virtual void note(const QString &) {}

protected:
    // The note of a synchronisation about to run.
    static QString syncNote(int working, int shared, const QString &push, int killAt)
    {
        return QStringLiteral("database %1 %2 with %3%4")
            .arg(working)
            .arg(push.isEmpty() ? QStringLiteral("starts") : QStringLiteral("pushes ") + push)
            .arg(shared)
            .arg(killAt >= kFailAtWrite ? QStringLiteral(", failing at write %1").arg(killAt - kFailAtWrite)
                 : killAt >= 0       ? QStringLiteral(", killed at commit %1").arg(killAt)
                                     : QString());
    }
};

// Runs the scenario through the driver (fresh); answers what the oracle found wrong (empty:
// nothing).
QString runScenario(const Scenario &s, Driver &driver);

using Run = std::function<QString(const Scenario &)>;

// The shortest scenario that still fails (events left out in runs, then one by one): what a
// failing seed prints. run answers the failure of a scenario, or nothing to keep looking.
Scenario shortest(const Scenario &failing, const Run &run);
// failure when it is the same kind of failure as like (ids, numbers and the event aside), else
// nothing.
QString sameFailure(const QString &failure, const QString &like);

} // namespace simtest
