// The versions of a card on their own (core/CardVersion.h): how two versions merge, which
// change is shown, and which stored versions cannot be counted on.

#include "core/CardSync.h"
#include "core/CardVersion.h"

#include <QList>

#include <gtest/gtest.h>

#include <random>

using namespace cards;

namespace {

const Id kA{0, 1};
const Id kB{0, 2};
const Id kC{0, 3};
const Digest kOne{1, 1};
const Digest kTwo{2, 2};

Version changeAt(const Version &base, const Id &replica, quint64 counter, qint64 stamp, const Digest &d)
{
    return written(base, {replica, counter}, stamp, false, QStringLiteral("Q71"), d);
}
Version deletionAt(const Version &base, const Id &replica, quint64 counter, qint64 stamp)
{
    return written(base, {replica, counter}, stamp, true, QStringLiteral("Q71"), {});
}
Version origin(qint64 stamp, const Digest &d, bool deleted = false)
{
    Version v;
    Sibling s;
    s.stamp = stamp;
    s.deleted = deleted;
    s.code = QStringLiteral("Q71");
    if (!deleted)
        s.digest = d;
    v.siblings.push_back(s);
    return v;
}

struct Case {
    const char *what;
    Version x, y;
    bool deleted;
    Digest shown;
    size_t siblings;
};

TEST(CardVersions, MergeShowsTheSameChangeWhicheverSideMeetsWhich)
{
    const Version made = changeAt({}, kA, 1, 1000, kOne);
    const Version editedAtB = changeAt(made, kB, 1, 2000, kTwo);
    const Version editedAtC = changeAt(made, kC, 1, 1500, kOne);
    const Version deletedAtC = deletionAt(made, kC, 2, 3000);
    const Version deletedAfterEdit = deletionAt(editedAtB, kC, 3, 4000);
    const QList<Case> cases = {
        {"a version and nothing", made, {}, false, kOne, 1},
        {"a newer version goes over an older one", made, editedAtB, false, kTwo, 1},
        {"changes made side by side stay side by side; the later is shown", editedAtB, editedAtC, false, kTwo, 2},
        {"a change made beside a deletion wins over it", editedAtB, deletedAtC, false, kTwo, 2},
        {"a deletion made after the change stays", editedAtB, deletedAfterEdit, true, {}, 1},
        {"two cards from before versions: the later stamp wins", origin(100, kOne), origin(200, kTwo), false, kTwo, 1},
        {"from before versions: a later deletion wins", origin(300, kOne), origin(400, {}, true), true, {}, 1},
        {"from before versions: a later card wins over a deletion", origin(500, kOne), origin(400, {}, true), false, kOne, 1},
        {"a counted change goes over any card from before versions", origin(9000, kTwo), made, false, kOne, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const Version &m : {merge(c.x, c.y), merge(c.y, c.x)}) {
            EXPECT_EQ(m.deleted(), c.deleted);
            if (!c.deleted) {
                EXPECT_EQ(m.shown()->digest, c.shown);
            }
            EXPECT_EQ(m.siblings.size(), c.siblings);
            EXPECT_TRUE(m.vector.includes(c.x.vector) && m.vector.includes(c.y.vector));
        }
    }
}

TEST(CardVersions, ShownChangeTiesOnTheStampGoToTheHigherReplica)
{
    const Version made = changeAt({}, kA, 1, 1000, kOne);
    const Version atB = changeAt(made, kB, 1, 5000, kOne);
    const Version atC = changeAt(made, kC, 1, 5000, kTwo);
    EXPECT_EQ(merge(atB, atC).shown()->dot.replica, kC);
    EXPECT_EQ(merge(atC, atB).shown()->dot.replica, kC);
    // A change is never stamped before what it follows, whatever the clock says.
    EXPECT_GT(changeAt(atC, kA, 2, 10, kOne).shown()->stamp, 5000);
}

// Merging is a join: the order, the grouping and repeats of the merges change nothing.
TEST(CardVersions, MergeIsAJoin)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        // Versions grown at three replicas that meet at random.
        std::vector<Version> at(3);
        std::vector<quint64> counter(3);
        const Id ids[] = {kA, kB, kC};
        for (int step = 0; step < 12; ++step) {
            const size_t r = rng() % 3;
            if (rng() % 3 == 0) {
                at[r] = merge(at[r], at[rng() % 3]);
            } else {
                const qint64 stamp = qint64(rng() % 10000);
                at[r] = rng() % 4 ? changeAt(at[r], ids[r], ++counter[r], stamp, {rng(), rng()})
                                  : deletionAt(at[r], ids[r], ++counter[r], stamp);
            }
        }
        const Version &x = at[0], &y = at[1], &z = at[2];
        EXPECT_EQ(merge(x, y), merge(y, x));
        EXPECT_EQ(merge(merge(x, y), z), merge(x, merge(y, z)));
        EXPECT_EQ(merge(x, x), x);
        EXPECT_EQ(merge(merge(x, y), y), merge(x, y));
    }
}

// A change written over two made side by side, one that names a card as taken in and one made
// where that merge was undone (given back), names that merge as given back: it knows of the
// undoing. A later merge of the same card, under a deletion of its own, it names as taken in.
TEST(CardVersions, AMergeGivenBackBesideAChangeThatStillNamesItIsGivenBack)
{
    const Dot first{kC, 1}, second{kC, 2};
    Version named = changeAt({}, kA, 1, 1000, kOne);
    named.siblings.front().took = {{kB, first, false}};
    Version givenBack = changeAt({}, kB, 1, 1000, kTwo);
    givenBack.siblings.front().took = {{kB, first, true}, {kB, second, false}};
    for (const auto &[x, y] : {std::pair{named, givenBack}, std::pair{givenBack, named}}) {
        const Version over = written(merge(x, y), {kA, 2}, 2000, false, QStringLiteral("Q71"), kOne);
        EXPECT_EQ(over.siblings.front().took, (std::vector<Taken>{{kB, first, true}, {kB, second, false}}));
    }
}

TEST(CardVersions, StoredFormKeepsEveryValue)
{
    Version v = changeAt({}, kA, 7, 1234567, kOne);
    v = merge(v, deletionAt(changeAt({}, kB, 3, 99, kTwo), kB, 4, 100));
    Version into = written(v, {kC, 9}, 5000, true, QStringLiteral("Q72"), {}, kA);
    // A card that took another in and was deleted since keeps naming it: a change written over
    // the deletion later was made knowing of that merge.
    // Each card taken in is named with the deletion that took it in (none: a version written
    // before merges named theirs); one card taken in twice, the first merge undone, is named
    // twice, the first as given back.
    const std::vector<Taken> taken = {{kB, {}, true}, {kB, {kA, 2}, true}, {kB, {kC, 1}, false}, {kC, {kB, 1}, false}};
    Version took = changeAt({}, kA, 8, 2000, kOne);
    took.siblings.front().took = taken;
    const Version tookThenDeleted = written(took, {kC, 10}, 6000, true, QStringLiteral("Q71"), {});
    EXPECT_EQ(tookThenDeleted.siblings.front().took, taken);
    EXPECT_EQ(written(tookThenDeleted, {kC, 11}, 7000, false, QStringLiteral("Q71"), kTwo).siblings.front().took, taken);
    Version tookBefore = took;
    tookBefore.siblings.front().took = {{kB, {}, false}, {kC, {}, false}};
    for (const Version &x : {v, into, took, tookThenDeleted, tookBefore, origin(42, kTwo), origin(43, {}, true)}) {
        const std::optional<Version> back = decode(encode(x));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, x);
    }
}

TEST(CardVersions, StoredVersionsThatCannotBeCountedOnAreRefused)
{
    const QByteArray good = encode(changeAt({}, kA, 7, 1234567, kOne));
    const auto varint = [](quint64 v) {
        QByteArray out;
        while (v >= 0x80) {
            out.append(char(0x80 | (v & 0x7f)));
            v >>= 7;
        }
        out.append(char(v));
        return out;
    };
    // format, one entry (id, counter), one sibling (flags, entry, counter, stamp, code, digest)
    const auto build = [&](quint64 counter, quint64 dotCounter, quint64 stamp, int flags = 0) {
        QByteArray b(1, 1);
        b += varint(1) + kA.bytes() + varint(counter) + varint(1) + QByteArray(1, char(flags));
        if (!(flags & 2))
            b += varint(0) + varint(dotCounter);
        return b + varint(stamp) + varint(3) + QByteArray("Q71") + kOne.bytes();
    };
    ASSERT_TRUE(decode(build(7, 7, 1234567)).has_value());
    // A card that took others in, as desks stored it before merges named their deletions (flag
    // 8 alone), reads as it did, and a version that names no deletion is stored so again: desks
    // of every age share it.
    const QByteArray tookBefore = build(7, 7, 1234567, 8) + varint(2) + kB.bytes() + kC.bytes();
    const std::optional<Version> read = decode(tookBefore);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->siblings.front().took, (std::vector<Taken>{{kB, {}, false}, {kC, {}, false}}));
    EXPECT_EQ(encode(*read), tookBefore);
    // (card, dot counter times 2 plus 1 where given back, the dot's replica unless counted 0)
    const QByteArray tookBy = build(7, 7, 1234567, 8 | 64) + varint(3) + kB.bytes() + varint(1) + kB.bytes() + varint(2 * 1) +
                              kC.bytes() + kC.bytes() + varint(2 * 5 + 1) + kA.bytes();
    ASSERT_TRUE(decode(tookBy).has_value());
    EXPECT_EQ(decode(tookBy)->siblings.front().took, (std::vector<Taken>{{kB, {}, true}, {kB, {kC, 1}, false}, {kC, {kA, 5}, true}}));
    const QList<QPair<const char *, QByteArray>> damaged = {
        {"empty", QByteArray()},
        {"cut short", good.left(good.size() - 1)},
        {"bytes after the end", good + '\0'},
        {"another format", QByteArray(1, 2) + good.mid(1)},
        {"a counter of 0", build(0, 1, 10)},
        {"a counter past the largest", build(kMaxCounter + 1, 1, 10)},
        {"the largest BIGINT as counter", build(quint64(std::numeric_limits<qint64>::max()), 1, 10)},
        {"a dot past its entry", build(7, 8, 10)},
        {"a stamp past year 9999", build(7, 7, quint64(kMaxStamp) + 1)},
        {"the largest BIGINT as stamp", build(7, 7, quint64(std::numeric_limits<qint64>::max()))},
        {"an origin beside counted changes", build(7, 7, 10, 2)},
        {"a card taken in twice", build(7, 7, 10, 8) + varint(2) + kB.bytes() + kB.bytes()},
        {"a card taken in twice by one deletion",
         build(7, 7, 10, 8 | 64) + varint(2) + kB.bytes() + varint(2) + kC.bytes() + kB.bytes() + varint(3) + kC.bytes()},
        {"deletions named without cards taken in", build(7, 7, 10, 64)},
        {"a deletion's counter past the largest",
         build(7, 7, 10, 8 | 64) + varint(1) + kB.bytes() + varint(2 * (kMaxCounter + 1)) + kC.bytes()},
        {"a varint that never ends", QByteArray(1, 1) + QByteArray(12, char(0xff))},
    };
    for (const auto &[what, bytes] : damaged)
        EXPECT_FALSE(decode(bytes).has_value()) << what;
}

TEST(CardCodes, NumberOfACodeIsReadOnlyFromQ7AndItsDigits)
{
    const QList<QPair<QString, qint64>> cases = {
        {QStringLiteral("Q71"), 1},
        {QStringLiteral("Q70"), 0},
        {QStringLiteral("Q799999999"), 99999999},
        {QStringLiteral("Q7") + QString(17, u'9'), 99999999999999999},
        {QStringLiteral("Q7") + QString(18, u'9'), -1},
        {QStringLiteral("Q7"), -1},
        {QString(), -1},
        {QStringLiteral(" Q71"), -1},
        {QStringLiteral("Q71 "), -1},
        {QStringLiteral("q71"), -1},
        {QStringLiteral("Q8123"), -1},
        {QStringLiteral("Q7-1"), -1},
        {QStringLiteral("Q71a"), -1},
        {QStringLiteral("Q7") + QChar(0x0661), -1}, // a digit of another script
        {QStringLiteral("Q7") + QChar(u'\0'), -1},
    };
    for (const auto &[code, number] : cases)
        EXPECT_EQ(codeNumber(code), number) << qPrintable(code);
}

} // namespace
