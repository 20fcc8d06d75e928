#pragma once
// The rules by which the synchronisation decides, card by card, what becomes of a client card
// held by this desk's working database and by a shared client database (core/Synchronization.h).
// Each card is compared three ways: the local card, the shared card, and the state both sides
// last agreed on (kept in the working database for each shared database met, by its identity).
// The rules hold whatever database is met: the same one, a new one, one back after another was
// used, one restored from a backup or put back from a file copy, one that grew apart at another
// desk. They never look at which kind it is:
//  - nothing is deleted because it is missing: a side deletes its card only where the other
//    side records the deletion (a card's stamp row with DELETED = 1) and that deletion is newer
//    than the card both last agreed on; a card one side lacks without such a record is given
//    back to it;
//  - card by card the newer change wins: a side that did not change a card since the agreement
//    takes the other side's; a shared card older than the agreed one (its stamp is not later:
//    the database went back) is given this desk's again; where both changed it, the later
//    change wins, and a change always wins over a deletion;
//  - two people never become one: a card of this desk and a different card of the shared
//    database under the same code, where neither side ever had the other's (no agreed state),
//    are two clients: the local card takes a new code (Split) and keeps its tests and the rest.
//    The same person (same name, surname and birth date) is one card: the shared values win.
//    Every card carries an id from its making on (CARD_STAMPS): two cards with one id are
//    versions of one card, whose later change wins; two cards with different ids never take
//    each other's values, whatever was agreed;
//  - a working database that an older version synchronised with this very database has no
//    agreed state yet: there the older rules decide once (legacy), with the owed pushes and
//    the shared journal as the only evidence of a change; two different people under one code
//    are two clients there too.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace cards {

// A 128-bit digest of a card's columns after the code (equal cards, equal digests).
struct Digest {
    quint64 a = 0;
    quint64 b = 0;
    friend bool operator==(const Digest &, const Digest &) = default;
    QByteArray bytes() const;                       // 16 bytes
    static Digest fromBytes(const QByteArray &raw); // the 16 bytes of bytes()
};

// What one side holds of a card, or what both sides last agreed on.
enum class Held {
    None,    // no card and no record of one (agreed: never agreed on)
    Card,    // a card with this digest
    Deleted, // a recorded deletion (agreed: both sides had the deletion)
};

// Stamps are milliseconds since 1970 (UTC where this program wrote them). kNoStamp: not known
// (written before stamps were kept): older than any known stamp.
inline constexpr qint64 kNoStamp = 0;

struct Version {
    Held held = Held::None;
    Digest digest;           // Held::Card
    qint64 stamp = kNoStamp; // when the card or its deletion was last changed
    QByteArray id;           // the card's id from its making on (empty: made before ids were kept)
};

// Whether two versions are of one card, of two different cards, or not known.
inline bool oneCard(const Version &x, const Version &y)
{
    return !x.id.isEmpty() && x.id == y.id;
}
inline bool twoCards(const Version &x, const Version &y)
{
    return !x.id.isEmpty() && !y.id.isEmpty() && x.id != y.id;
}

struct Card {
    Version local;
    Version shared;
    Version agreed;
    bool owed = false;         // this desk owes the shared database a push of the card (record)
    bool sharedJournaled = false; // the shared journal names the code since trusted marks (legacy)
};

enum class Action {
    Nothing,   // both sides already hold the agreed state
    Agree,     // both sides hold the same: only the agreed state is written
    TakeShared, // the local side becomes what the shared side holds (card or deletion)
    GiveLocal, // the shared side becomes what the local side holds (card or deletion)
    Split,     // two clients under one code: the local card takes a new code and is given;
               // the shared card is taken under the old code
};

// Why a decision was taken, for the log.
enum class Reason {
    Plain,         // an ordinary change on one side
    WentBack,      // the shared card is older than the one agreed on: given again
    LaterWins,     // both sides changed it: the later change won (the other is logged)
    ChangeOverDeletion, // one side changed it, the other deleted it: the change won
    SamePerson,    // never agreed on, the same person on both sides: the shared values won
    TwoPeople,     // never agreed on, different people under one code
    CodeHasHistory, // never agreed on, the shared database recorded another card's deletion
    OrphansMoved,  // a shared card comes in under a code whose local card was deleted here
};

struct Decision {
    Action action = Action::Nothing;
    Reason reason = Reason::Plain;
    // The stamp the side that is written takes (GiveLocal: the shared stamp; TakeShared and
    // Agree: the agreed stamp). Always later than the stamp of what it replaces.
    qint64 stamp = kNoStamp;
    bool lostValuesLogged = false; // the values the other side held are written to the log
};

struct Context {
    bool legacy = false; // an older version synchronised with this database: no agreed state yet
    qint64 now = kNoStamp; // the time of the synchronisation: the stamp of a change of unknown time
};

// samePerson: whether the two cards are the same person (asked only where it matters: both
// sides hold a card, of different values, not known to be one card).
template <class SamePerson> Decision decide(const Card &c, const Context &ctx, SamePerson samePerson);

// The same, with samePerson's answer given (tests).
Decision decide(const Card &c, const Context &ctx, bool samePerson);

namespace detail {
Decision decideNeverAgreed(const Card &c, const Context &ctx, int samePerson /* -1 unknown */);
Decision decideAgreed(const Card &c);
bool needsPerson(const Card &c, const Context &ctx);
// Two different cards under one code never take each other's values: the decision becomes two
// clients (or one, where they are the same person).
Decision guardTwoCards(const Card &c, const Decision &d, int samePerson);
} // namespace detail

template <class SamePerson> Decision decide(const Card &c, const Context &ctx, SamePerson samePerson)
{
    const int person = detail::needsPerson(c, ctx) ? (samePerson() ? 1 : 0) : -1;
    const Decision d = c.agreed.held != Held::None ? detail::decideAgreed(c) : detail::decideNeverAgreed(c, ctx, person);
    return detail::guardTwoCards(c, d, person);
}

} // namespace cards
