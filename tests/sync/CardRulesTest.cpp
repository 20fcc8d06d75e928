// The card-by-card rules of the synchronisation, on their own: one table of what each side
// holds against the agreed state, and what must become of the card.

#include "core/CardRules.h"

#include <QList>

#include <gtest/gtest.h>

using namespace cards;

namespace {

// Three distinct digests. Only their equality matters to the rules, so a card holding kA on both
// sides counts as the same content, and kA against kB counts as a change.
const Digest kA{1, 1};
const Digest kB{2, 2};
const Digest kC{3, 3};

// Builds a version holding a card with digest d. The stamp defaults to kNoStamp and the id to
// empty, so only rows that pass an id such as "x" or "y" tell versions of one card from two cards.
Version card(const Digest &d, qint64 stamp = kNoStamp, const char *id = "")
{
    return {Held::Card, d, stamp, QByteArray(id)};
}
// A deletion record holds no digest, only the stamp of the deletion and, where given, the id of
// the card it deleted.
Version deleted(qint64 stamp, const char *id = "")
{
    return {Held::Deleted, {}, stamp, QByteArray(id)};
}
// A default Version stands for a side holding nothing under the code, neither a card nor a
// deletion record, as in the rows "missing there" and "lost here".
const Version kNone{};

// One row of the table: the local, shared and agreed versions and the decision expected. The
// reason defaults to Plain and every flag to false, so most rows name only what differs.
struct Case {
    const char *what;
    Version local, shared, agreed;
    Action action;
    Reason reason = Reason::Plain;
    // legacy goes into the Context, owed and sharedJournaled into the Card, and samePerson is
    // handed to decide as the answer to whether two differing cards are one person.
    bool legacy = false;
    bool owed = false;
    bool samePerson = false;
    bool sharedJournaled = false;
};

// Gives an action as text so that a failed EXPECT_STREQ prints the two action names rather than
// two numbers. "?" covers a value outside the listed enumerators.
const char *name(Action a)
{
    switch (a) {
    case Action::Nothing: return "Nothing";
    case Action::Agree: return "Agree";
    case Action::TakeShared: return "TakeShared";
    case Action::GiveLocal: return "GiveLocal";
    case Action::Split: return "Split";
    }
    return "?";
}

} // namespace

TEST(CardRules, DecideEveryCaseByTheAgreedState)
{
    // Rows read local, shared, agreed. In "changed here", local holds kB at stamp 7 while shared
    // and agreed both hold kA at 100, so only this side moved and GiveLocal is expected.
    const QList<Case> cases = {
        // Agreed on a card (digest A, stamp 100).
        {"unchanged on both sides", card(kA, 5), card(kA, 100), card(kA, 100), Action::Nothing},
        {"changed there", card(kA), card(kB, 200), card(kA, 100), Action::TakeShared},
        {"deleted there, recorded", card(kA), deleted(200), card(kA, 100), Action::TakeShared},
        {"missing there, no record: given back", card(kA), kNone, card(kA, 100), Action::GiveLocal, Reason::WentBack},
        {"older there (a copy put back)", card(kA), card(kB, 50), card(kA, 100), Action::GiveLocal, Reason::WentBack},
        {"a deletion older than the agreement there", card(kA), deleted(90), card(kA, 100), Action::GiveLocal, Reason::WentBack},
        {"changed here", card(kB, 7), card(kA, 100), card(kA, 100), Action::GiveLocal},
        {"changed here, older there", card(kB, 7), kNone, card(kA, 100), Action::GiveLocal, Reason::WentBack},
        {"changed on both sides, later there", card(kB, 150), card(kC, 200), card(kA, 100), Action::TakeShared, Reason::LaterWins},
        {"changed on both sides, later here", card(kB, 300), card(kC, 200), card(kA, 100), Action::GiveLocal, Reason::LaterWins},
        {"changed alike on both sides", card(kB, 300), card(kB, 200), card(kA, 100), Action::Agree},
        {"changed here, deleted there", card(kB, 150), deleted(300), card(kA, 100), Action::GiveLocal, Reason::ChangeOverDeletion},
        {"deleted here", deleted(7), card(kA, 100), card(kA, 100), Action::GiveLocal},
        {"deleted here, older there", deleted(7), kNone, card(kA, 100), Action::GiveLocal, Reason::WentBack},
        {"deleted here, changed there", deleted(300), card(kB, 200), card(kA, 100), Action::TakeShared, Reason::ChangeOverDeletion},
        {"deleted on both sides", deleted(7), deleted(200), card(kA, 100), Action::Agree},
        {"lost here (working database went back)", kNone, card(kA, 100), card(kA, 100), Action::TakeShared},
        {"lost here, changed there", kNone, card(kB, 200), card(kA, 100), Action::TakeShared},
        {"lost on both sides", kNone, kNone, card(kA, 100), Action::Nothing},
        // Agreed on a deletion (stamp 100).
        {"deleted, both sides agree", kNone, deleted(100), deleted(100), Action::Nothing},
        {"deleted, a stale copy there", kNone, card(kA, 90), deleted(100), Action::GiveLocal, Reason::WentBack},
        {"deleted, the record lost there", kNone, kNone, deleted(100), Action::GiveLocal, Reason::WentBack},
        {"deleted, back there with a later change", kNone, card(kA, 200), deleted(100), Action::TakeShared},
        {"deleted, a card here again", card(kA, 5), deleted(100), deleted(100), Action::GiveLocal},
        // Never agreed on.
        {"the same card on both sides", card(kA), card(kA, 100), kNone, Action::Agree},
        {"only here", card(kA), kNone, kNone, Action::GiveLocal},
        {"only there", kNone, card(kA, 100), kNone, Action::TakeShared},
        {"only there, a card deleted here under its code", deleted(5), card(kA, 100), kNone, Action::TakeShared, Reason::OrphansMoved},
        {"the same person with other values", card(kA), card(kB, 100), kNone, Action::TakeShared, Reason::SamePerson, false, false, true},
        {"two people under one code", card(kA), card(kB, 100), kNone, Action::Split, Reason::TwoPeople},
        {"a deletion of another card recorded there", card(kA), deleted(100), kNone, Action::Split, Reason::CodeHasHistory},
        {"deleted there, never here", kNone, deleted(100), kNone, Action::Agree},
        {"nothing anywhere", deleted(5), kNone, kNone, Action::Nothing},
        // Cards carry ids: versions of one card, or two cards.
        {"one card changed on both sides since they parted, later here", card(kA, 300, "x"), card(kB, 200, "x"), kNone,
         Action::GiveLocal, Reason::LaterWins},
        {"one card changed on both sides since they parted, later there", card(kA, 100, "x"), card(kB, 200, "x"), kNone,
         Action::TakeShared, Reason::LaterWins},
        {"two cards under one code, whatever was agreed", card(kA, 5, "x"), card(kB, 200, "y"), card(kA, 100), Action::Split,
         Reason::TwoPeople},
        {"two cards of the same person, whatever was agreed", card(kA, 5, "x"), card(kB, 200, "y"), card(kA, 100),
         Action::TakeShared, Reason::SamePerson, false, false, true},
        {"the deletion of this very card recorded there", card(kA, 50, "x"), deleted(100, "x"), kNone, Action::TakeShared},
        {"this very card changed here after its deletion there", card(kA, 150, "x"), deleted(100, "x"), kNone, Action::GiveLocal,
         Reason::ChangeOverDeletion},
        {"the card deleted here, given there by a desk that did not know", deleted(300, "x"), card(kA, 100, "x"), kNone,
         Action::GiveLocal},
        {"another card there under the code of one deleted here", deleted(5, "x"), card(kB, 100, "y"), kNone, Action::TakeShared,
         Reason::OrphansMoved},
        {"a deletion here never recorded there", deleted(5, "x"), kNone, kNone, Action::GiveLocal},
        // An older version synchronised with this database: no agreed state yet.
        {"older version: changed here, owed", card(kA), card(kB, 100), kNone, Action::GiveLocal, Reason::Plain, true, true},
        {"older version: changed there", card(kA), card(kB, 100), kNone, Action::TakeShared, Reason::SamePerson, true, false, true},
        {"older version: different people, not owed", card(kA), card(kB, 100), kNone, Action::Split, Reason::TwoPeople, true},
        {"older version: deleted there, recorded", card(kA), deleted(100), kNone, Action::TakeShared, Reason::Plain, true},
        {"older version: deleted there, owed here", card(kA), deleted(100), kNone, Action::GiveLocal, Reason::ChangeOverDeletion, true, true},
        {"older version: missing there, journaled", card(kA), kNone, kNone, Action::TakeShared, Reason::Plain, true, false, false, true},
        {"older version: missing there, no evidence", card(kA), kNone, kNone, Action::GiveLocal, Reason::Plain, true},
        {"older version: a deletion here owed", kNone, card(kA, 100), kNone, Action::GiveLocal, Reason::Plain, true, true},
        {"older version: only there", kNone, card(kA, 100), kNone, Action::TakeShared, Reason::Plain, true},
    };
    // Rows are independent: each builds a fresh Card and Context, and SCOPED_TRACE adds the row's
    // description to any failure inside it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Card card;
        card.local = c.local;
        card.shared = c.shared;
        card.agreed = c.agreed;
        card.owed = c.owed;
        card.sharedJournaled = c.sharedJournaled;
        Context ctx;
        ctx.legacy = c.legacy;
        // A fixed now keeps each row's outcome the same whenever the test runs.
        ctx.now = 1000;
        // Here samePerson goes in as a plain bool. The next test passes a callable in that place
        // instead, which counts how often the question is put.
        const Decision d = decide(card, ctx, c.samePerson);
        EXPECT_STREQ(name(d.action), name(c.action));
        // The reason is compared as an int because the enum has no printer here, so a mismatch
        // still shows readable numbers.
        EXPECT_EQ(int(d.reason), int(c.reason));
        // What is given is later than what the shared side holds, so that every other desk
        // takes it for a change, never for an older state.
        if (d.action == Action::GiveLocal) {
            // In "a deletion older than the agreement there", the shared stamp is 90, so the given
            // stamp must exceed 90. Where shared is kNone, the bound is the stamp of a default
            // Version.
            EXPECT_GT(d.stamp, c.shared.stamp);
        }
    }
}

TEST(CardRules, APersonIsAskedOnlyWhereTwoCardsMayBeTwoPeople)
{
    // ask counts its calls and always answers false, meaning not the same person, so a case that
    // reaches the question ends in a Split.
    int asked = 0;
    const auto ask = [&asked] {
        ++asked;
        return false;
    };
    Card c;
    c.local = card(kA);
    c.shared = card(kA, 100);
    // Both sides hold kA with no ids, so equal content settles it without asking anyone.
    decide(c, {}, ask); // equal
    c.shared = card(kB, 100);
    c.agreed = card(kA, 100);
    // The digests now differ, but an agreed state exists, so the rules decide by it rather than by
    // asking.
    decide(c, {}, ask); // agreed on
    c.agreed = kNone;
    // The same id on both sides marks two versions of one card, which can never be two people.
    c.local.id = c.shared.id = "x";
    decide(c, {}, ask); // one card
    EXPECT_EQ(asked, 0);
    // With the local id cleared, nothing links the two cards: nothing is agreed and the digests
    // differ. ask is therefore consulted exactly once, and its false answer gives Split.
    c.local.id.clear();
    EXPECT_EQ(decide(c, {}, ask).action, Action::Split);
    EXPECT_EQ(asked, 1);
}

TEST(CardRules, DigestsKeepTheirSixteenBytes)
{
    // Two 64-bit halves, giving the 16 bytes that bytes() yields and fromBytes reads back to an
    // equal Digest.
    const Digest d{0x0102030405060708u, 0x1112131415161718u};
    EXPECT_EQ(d.bytes().size(), 16);
    EXPECT_EQ(Digest::fromBytes(d.bytes()), d);
    // Input of the wrong length, such as the 5 bytes of "short", yields a default Digest rather
    // than a partly filled one.
    EXPECT_EQ(Digest::fromBytes(QByteArray("short")), Digest{});
}
