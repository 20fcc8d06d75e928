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

TEST(CardVersions, StoredFormKeepsEveryValue)
{
    Version v = changeAt({}, kA, 7, 1234567, kOne);
    v = merge(v, deletionAt(changeAt({}, kB, 3, 99, kTwo), kB, 4, 100));
    Version into = written(v, {kC, 9}, 5000, true, QStringLiteral("Q72"), {}, kA);
    // A card that took another in and was deleted since keeps naming it: a change written over
    // the deletion later was made knowing of that merge.
    Version took = changeAt({}, kA, 8, 2000, kOne);
    took.siblings.front().took = {kB};
    const Version tookThenDeleted = written(took, {kC, 10}, 6000, true, QStringLiteral("Q71"), {});
    EXPECT_EQ(tookThenDeleted.siblings.front().took, std::vector<Id>{kB});
    EXPECT_EQ(written(tookThenDeleted, {kC, 11}, 7000, false, QStringLiteral("Q71"), kTwo).siblings.front().took, std::vector<Id>{kB});
    for (const Version &x : {v, into, tookThenDeleted, origin(42, kTwo), origin(43, {}, true)}) {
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
