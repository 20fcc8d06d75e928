#pragma once
// The versions of a client card, as the working databases of the desks and the shared client
// databases hold them (core/CardSync.h keeps them in step).
//
// Every change of a card has a dot of its own: a random 16-byte id made where the change was
// written, with the counter 1. The write's own trigger makes it (core/CardStore.h), so that a
// copy of a database carries the dots of the writes it holds, and whatever a copy, a backup put
// back or a second computer made from one writes afterwards has dots no one else has: a dot
// is never taken for another change. Versions written before dots were made this way hold dots
// of a replica (a desk's working database or a shared database) and its counter, each covering
// the replica's lower counters; they stay as they are.
// A version of a card holds
//  - its version vector: the dots of the changes it has seen (an older replica's entry: its
//    highest counter seen);
//  - its siblings: the changes (a card's values, or its deletion) that no other change the
//    version has seen was written over. One sibling is the rule; two or more are changes
//    made without knowledge of each other, kept side by side, so that whatever order the
//    databases meet in, every one of them ends with the same set.
// Two versions merge into the join of their vectors and the siblings that neither has seen
// written over (merge). Which sibling a database shows is decided alike everywhere (shown): a
// change wins over a deletion; of two changes, the later one by its UTC stamp, then the higher
// dot. A card is deleted when every sibling is a deletion.
//
// A card that existed before versions were kept starts with an empty vector and one sibling
// without a dot (its origin): any counted change is written over it; two origins of one card
// in two databases are decided by their stamps (later).

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

namespace cards {

// A 128-bit digest of a card's values (equal values, equal digests; core/CardStore.h).
struct Digest {
    quint64 a = 0;
    quint64 b = 0;
    friend bool operator==(const Digest &, const Digest &) = default;
    friend auto operator<=>(const Digest &, const Digest &) = default;
    QByteArray bytes() const;                       // 16 bytes
    static Digest fromBytes(const QByteArray &raw); // the 16 bytes of bytes()
    bool isNull() const { return a == 0 && b == 0; }
};

// 16 bytes that name a card or a replica, made once and kept (a UUID, or a digest).
struct Id {
    quint64 hi = 0;
    quint64 lo = 0;
    friend bool operator==(const Id &, const Id &) = default;
    friend auto operator<=>(const Id &, const Id &) = default;
    bool isNull() const { return hi == 0 && lo == 0; }
    QByteArray bytes() const; // 16 bytes, big-endian: ordered as the ids are
    static Id fromBytes(const QByteArray &raw); // null unless raw holds 16 bytes
    // A new random id (tests that replay a run set where they come from: setRandomIds).
    static Id random();
    QString hex() const;
};

// The largest counter a replica counts to, and the range of a stamp (milliseconds since 1970,
// UTC, to the end of year 9999). A stored value outside them cannot be counted on.
inline constexpr quint64 kMaxCounter = (quint64(1) << 53) - 1;
inline constexpr qint64 kMaxStamp = 253402300799999LL;

struct Dot {
    Id replica;
    quint64 counter = 0; // 0: the origin (no dot)
    friend bool operator==(const Dot &, const Dot &) = default;
    friend auto operator<=>(const Dot &, const Dot &) = default;
    bool origin() const { return counter == 0; }
};

// The dot of a new change: an id no one has, counted once.
Dot freshDot();

class VersionVector {
public:
    struct Entry {
        Id replica;
        quint64 counter = 0;
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    quint64 get(const Id &replica) const;
    void set(const Id &replica, quint64 counter); // counter above 0
    void join(const VersionVector &other);
    // Whether the version has seen the change of dot (an origin: any counted change has).
    bool covers(const Dot &dot) const;
    // Whether this vector has seen everything other has.
    bool includes(const VersionVector &other) const;
    bool isEmpty() const { return entries_.empty(); }
    const std::vector<Entry> &entries() const { return entries_; } // by replica id
    friend bool operator==(const VersionVector &, const VersionVector &) = default;

private:
    std::vector<Entry> entries_;
};

// A card taken into another by a merge, as the changes of the card that stayed name it: with
// the dot of the deletion that took it in (none: a version written before merges named theirs),
// and whether that merge was undone (given back). A merge undone stays named so: a change made
// beside the undoing that still names the card as taken in by that merge is written over by
// one that does not (written), and knows of no merge of the two made later.
struct Taken {
    Id card;
    Dot by;
    bool back = false;
    friend bool operator==(const Taken &, const Taken &) = default;
    friend auto operator<=>(const Taken &, const Taken &) = default;
};

// One change of a card: its values (digest, code) or its deletion.
//
// A merge of cards of one person (core/CardSync.h) is a change of each: a card that goes
// becomes a deletion that names the card it went into (into) and keeps the digest of the values
// it had; the card that stays takes a change that names the cards taken in (took), with the
// values it keeps and, where those are another card's, the digest of its own values before
// (before). Both keep the values beside their record, so that a merge that is undone gives each
// card its own values back. Every later change of the card that stays names the cards taken in
// as the change it was written over did (written): a change that does not name a card taken in
// was made without knowledge of that merge (a card named as given back by a merge undone is no
// longer named by it).
struct Sibling {
    Dot dot;
    qint64 stamp = 0; // when it was made (UTC ms)
    bool deleted = false;
    QString code;  // the card's code (a deletion: the code it had)
    Digest digest; // the values after the code (a card; a deletion into another card: those it had)
    Id into;       // a deletion: the card of the same person it went into (null: none)
    std::vector<Taken> took; // the cards of the same person taken into it (kept through a deletion), in order
    Digest before; // a card's change that took another's values: its own values before (null: none)
    friend bool operator==(const Sibling &, const Sibling &) = default;
};

// Where the values a merge's change kept of the card's own values before are kept beside its
// record (a key no change's dot has: counted changes count from 1).
inline Dot beforeKey(const Sibling &s)
{
    return {s.dot.replica, 0};
}

struct Version {
    VersionVector vector;
    std::vector<Sibling> siblings; // ordered by dot

    bool isEmpty() const { return siblings.empty(); }
    // The sibling shown: the winning change, else the deletion with the latest stamp.
    const Sibling *shown() const;
    bool deleted() const;
    // The latest stamp of its siblings.
    qint64 latestStamp() const;
    friend bool operator==(const Version &, const Version &) = default;
};

// The version that holds what both versions hold (see the top of this file). Either may be
// empty (not held). One dot under two values (a damaged or forged record: every change has a
// dot of its own) is two changes made without knowledge of each other: the one that wins is
// kept, and the other is put in *displaced when given.
Version merge(const Version &x, const Version &y, std::vector<Sibling> *displaced = nullptr);

// A change written at replica over version v: the next dot, the only sibling. Its stamp is
// now, but never earlier than a sibling it is written over (so that a change is always later
// than what it follows, whatever a clock says). A card's change names the cards taken in that
// the changes it is written over name (took): a merge one of them names as given back, as given
// back.
Version written(const Version &v, const Dot &dot, qint64 now, bool deleted, const QString &code, const Digest &digest,
                const Id &into = {});

// Whether the first sibling wins over the second when both are shown side by side.
bool wins(const Sibling &x, const Sibling &y);
// Of two values under one dot (cards from before versions were kept), whether the first is kept:
// the later stamp, a card or a deletion alike.
bool later(const Sibling &x, const Sibling &y);

// A version as stored, and back. decode answers nothing for bytes that do not hold a version
// whose every value can be counted on (damaged or out of range).
QByteArray encode(const Version &v);
std::optional<Version> decode(const QByteArray &bytes);

// Where Id::random takes its ids from (empty: UUIDs).
void setRandomIds(std::function<Id()> source);

// A stamp within the stamps' range.
qint64 clampStamp(qint64 ms);

} // namespace cards
