#pragma once
// Random scenarios of a practice, run against the synchronisation's rules, and an oracle that
// checks the end. A scenario is a list of events at 2 to 4 desks and one or two shared
// databases: cards accepted (also the same person at two desks), edited, deleted and measured;
// starts; a desk away and back; the share away and back for some desks; a copy of the shared
// database taken and put back later; a new shared database started at a desk while the share
// is away (it stays under the share's mount point and shows again whenever the share is
// away); a clock off by an hour or a day for a while. It ends with every desk started again
// until nothing changes.
//
// The oracle keeps, for every database, which changes of each card it has seen (a sync joins
// what both sides have seen of the cards it compared; a change made at a desk has seen what
// that desk had), and checks at the end:
//  - every desk and the shared database hold the same list;
//  - no person twice;
//  - nothing accepted and not deleted is lost (a card that went into another card of the
//    same person lives on in it);
//  - each card shows a causally last change of it (any one of several made side by side,
//    the same everywhere; a change made beside a deletion wins);
//  - a deletion that met no change made beside it stays;
//  - every test is under its own person (or under no card, when its card is deleted).
//
// Scenario and World do not know how a desk reaches a database: a Driver does (in memory, or
// through the real databases and the program's start-up).

#include "core/CardSync.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace simtest {

struct Event {
    enum Kind {
        Accept,     // desk accepts the person a
        SamePerson, // desks desk and b accept the person a
        Edit,       // desk edits card a: its city, or (b odd) its name
        Delete,     // desk deletes card a
        Measure,    // desk measures card a
        Start,      // desk starts (the pull)
        DeskAway,   // desk loses the network
        DeskBack,
        ShareAway,  // the share is not mounted at desk (a: all desks)
        ShareBack,
        Backup,     // a copy of the practice's shared database is taken (b odd: with gbak)
        Restore,    // copy a is put back in its place
        NewShared,  // desk starts a new shared database (only while the share is away there)
        ClockOff,   // desk's clock goes off by an hour or (a odd) a day, back or forth (b)
        ClockBack,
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

// The scenario of a seed: 2 to 4 desks, some dozens of events.
Scenario scenarioOf(std::uint64_t seed, int most = 60);

// How the world reaches the databases. Databases are numbered: the desks' working databases
// 0 .. desks-1, then the shared databases in the order they are made.
class Driver {
public:
    virtual ~Driver() = default;
    virtual void open(int desks) = 0; // the desks' working databases, fresh
    virtual int newShared() = 0;      // an empty shared database
    virtual int copyOf(int shared, bool gbak) = 0; // a copy of a shared database as it is now
    virtual void putBack(int shared, int copy) = 0; // the copy takes the shared database's place
    virtual void see(int desk, int shared) = 0;     // the shared database the desk reaches (-1: none)
    // What the card editor does at a desk (the clock at: UTC ms). accept answers the card's id
    // and code.
    virtual std::pair<cards::Id, QString> accept(int desk, const cards::Values &v, qint64 at) = 0;
    virtual void edit(int desk, const QString &code, const cards::Values &v, qint64 at) = 0;
    virtual void remove(int desk, const QString &code, qint64 at) = 0;
    virtual void measure(int desk, const QString &code, int test) = 0;
    // A synchronisation as the program makes it: the start-up pull (push empty) or the push of a
    // card. killAt: the commit at which the program is killed (-1: none). Answers whether it
    // ran to the end.
    struct Outcome {
        bool reached = false; // a shared database was there
        bool settled = false; // the desk's changes were counted (the kill came later, or none)
        bool ended = false;   // no error, no kill
        cards::Report report;
    };
    virtual Outcome sync(int desk, const QString &push, qint64 now, int killAt) = 0;
    // What a database holds.
    virtual std::vector<cards::Record> records(int db) = 0;
    virtual std::map<QString, cards::Values> rows(int db) = 0;
    virtual std::multimap<QString, int> tests(int desk) = 0;
    virtual cards::Id idAt(int desk, const QString &code) = 0; // the card of a desk's row
    // The values the world knows a card by (name, surname, birth date, city) of the values the
    // synchronisation wrote.
    virtual cards::Values worldValues(const cards::Values &written) { return written; }
};

// Runs the scenario through the driver (opened anew); answers what the oracle found wrong
// (empty: nothing).
QString runScenario(const Scenario &s, Driver &driver);

using Run = std::function<QString(const Scenario &)>;

// The shortest scenario that still fails as the given one does (events left out one by one,
// then in runs): what a failing seed prints.
Scenario shortest(const Scenario &failing, const Run &run);

} // namespace simtest
