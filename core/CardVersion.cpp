#include "core/CardVersion.h"

#include "core/BoundedBytes.h"

#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <tuple>

namespace cards {

QByteArray Digest::bytes() const
{
    QByteArray out(16, Qt::Uninitialized);
    qToBigEndian(a, out.data());
    qToBigEndian(b, out.data() + 8);
    return out;
}

Digest Digest::fromBytes(const QByteArray &raw)
{
    Digest d;
    if (raw.size() == 16) {
        d.a = qFromBigEndian<quint64>(raw.constData());
        d.b = qFromBigEndian<quint64>(raw.constData() + 8);
    }
    return d;
}

QByteArray Id::bytes() const
{
    QByteArray out(16, Qt::Uninitialized);
    qToBigEndian(hi, out.data());
    qToBigEndian(lo, out.data() + 8);
    return out;
}

Id Id::fromBytes(const QByteArray &raw)
{
    Id id;
    if (raw.size() == 16) {
        id.hi = qFromBigEndian<quint64>(raw.constData());
        id.lo = qFromBigEndian<quint64>(raw.constData() + 8);
    }
    return id;
}

namespace {
std::function<Id()> &randomIds()
{
    static std::function<Id()> source;
    return source;
}
} // namespace

void setRandomIds(std::function<Id()> source)
{
    randomIds() = std::move(source);
}

Id Id::random()
{
    if (randomIds())
        return randomIds()();
    return fromBytes(QUuid::createUuid().toRfc4122());
}

Dot freshDot()
{
    return {Id::random(), 1};
}

QString Id::hex() const
{
    return QString::fromLatin1(bytes().toHex());
}

// ---- Vectors ------------------------------------------------------------------------------

namespace {
auto entryAt(const std::vector<VersionVector::Entry> &entries, const Id &replica)
{
    return std::lower_bound(entries.begin(), entries.end(), replica,
                            [](const VersionVector::Entry &e, const Id &r) { return e.replica < r; });
}
} // namespace

quint64 VersionVector::get(const Id &replica) const
{
    const auto it = entryAt(entries_, replica);
    return it != entries_.end() && it->replica == replica ? it->counter : 0;
}

void VersionVector::set(const Id &replica, quint64 counter)
{
    const auto at = entryAt(entries_, replica);
    const auto it = entries_.begin() + (at - entries_.cbegin());
    if (it != entries_.end() && it->replica == replica)
        it->counter = counter;
    else
        entries_.insert(it, {replica, counter});
}

void VersionVector::join(const VersionVector &other)
{
    for (const Entry &e : other.entries_)
        if (e.counter > get(e.replica))
            set(e.replica, e.counter);
}

bool VersionVector::covers(const Dot &dot) const
{
    if (dot.origin())
        return !entries_.empty();
    return get(dot.replica) >= dot.counter;
}

bool VersionVector::includes(const VersionVector &other) const
{
    for (const Entry &e : other.entries_)
        if (get(e.replica) < e.counter)
            return false;
    return true;
}

// ---- Versions -----------------------------------------------------------------------------

bool wins(const Sibling &x, const Sibling &y)
{
    if (x.deleted != y.deleted)
        return !x.deleted; // a change wins over a deletion
    if (x.stamp != y.stamp)
        return x.stamp > y.stamp;
    if (x.dot.replica != y.dot.replica)
        return x.dot.replica > y.dot.replica;
    if (x.dot.counter != y.dot.counter)
        return x.dot.counter > y.dot.counter;
    if (x.digest != y.digest)
        return x.digest > y.digest;
    if (x.into != y.into)
        return x.into > y.into;
    if (x.took != y.took)
        return x.took > y.took;
    if (x.before != y.before)
        return x.before > y.before;
    return x.code > y.code;
}

// Of two values under one dot, the one kept: the later stamp (a card or a deletion alike).
bool later(const Sibling &x, const Sibling &y)
{
    if (x.stamp != y.stamp)
        return x.stamp > y.stamp;
    return wins(x, y);
}

const Sibling *Version::shown() const
{
    const Sibling *best = nullptr;
    for (const Sibling &s : siblings)
        if (!best || wins(s, *best))
            best = &s;
    return best;
}

bool Version::deleted() const
{
    const Sibling *s = shown();
    return !s || s->deleted;
}

qint64 Version::latestStamp() const
{
    qint64 latest = 0;
    for (const Sibling &s : siblings)
        latest = std::max(latest, s.stamp);
    return latest;
}

Version merge(const Version &x, const Version &y, std::vector<Sibling> *displaced)
{
    if (x.isEmpty())
        return y;
    if (y.isEmpty())
        return x;
    Version out;
    out.vector = x.vector;
    out.vector.join(y.vector);
    const auto has = [](const Version &v, const Dot &dot) {
        return std::any_of(v.siblings.begin(), v.siblings.end(), [&dot](const Sibling &s) { return s.dot == dot; });
    };
    // A sibling stays where the other version holds it too or has never seen it.
    for (const Version *from : {&x, &y}) {
        const Version &other = from == &x ? y : x;
        for (const Sibling &s : from->siblings) {
            if (!has(other, s.dot) && other.vector.covers(s.dot))
                continue;
            const auto same = std::find_if(out.siblings.begin(), out.siblings.end(), [&s](const Sibling &o) { return o.dot == s.dot; });
            if (same == out.siblings.end())
                out.siblings.push_back(s);
            else if (*same != s) {
                // One dot, two values. Cards from before versions (origins): the later is kept.
                // A counted dot is never made twice, so two values under it are two changes
                // made apart: decided as such, alike everywhere.
                const bool keep = s.dot.origin() ? later(s, *same) : wins(s, *same);
                if (displaced && !s.dot.origin())
                    displaced->push_back(keep ? *same : s);
                if (keep)
                    *same = s;
            }
        }
    }
    std::sort(out.siblings.begin(), out.siblings.end(), [](const Sibling &a, const Sibling &b) { return a.dot < b.dot; });
    return out;
}

Version written(const Version &v, const Dot &dot, qint64 now, bool deleted, const QString &code, const Digest &digest,
                const Id &into)
{
    Version out;
    out.vector = v.vector;
    out.vector.set(dot.replica, dot.counter);
    Sibling s;
    s.dot = dot;
    s.stamp = std::min(kMaxStamp, std::max(clampStamp(now), v.siblings.empty() ? 0 : v.latestStamp() + 1));
    s.deleted = deleted;
    s.code = code;
    s.digest = digest;
    if (deleted)
        s.into = into;
    // The cards taken in stay named through a deletion too: a change written over it later was
    // made knowing of those merges.
    for (const Sibling &o : v.siblings)
        s.took.insert(s.took.end(), o.took.begin(), o.took.end());
    std::sort(s.took.begin(), s.took.end());
    // One merge named by two of them: given back where one has seen it given back (in order, the
    // name given back comes last).
    std::vector<Taken> took;
    for (size_t i = 0; i < s.took.size(); ++i)
        if (i + 1 == s.took.size() || s.took[i].card != s.took[i + 1].card || s.took[i].by != s.took[i + 1].by)
            took.push_back(s.took[i]);
    s.took = std::move(took);
    out.siblings.push_back(s);
    return out;
}

qint64 clampStamp(qint64 ms)
{
    return std::clamp<qint64>(ms, 0, kMaxStamp);
}

// ---- Stored form ----------------------------------------------------------------------------
//
//   byte      format (1)
//   varint    entries; each: 16 bytes replica id, varint counter (1 .. kMaxCounter), in id order
//   varint    siblings; each: byte flags (1 deleted, 2 origin, 4 went into another card,
//             8 took another card in, 16 with its values before, 32 a deletion with the digest
//             of the values it had), unless origin: varint entry number and varint counter (at
//             most the entry's); varint stamp; varint code length and its UTF-8 bytes; unless
//             deleted, or with flag 32: 16 bytes digest; with flag 4: 16 bytes the id of the
//             card it went into; with flag 8: the cards it took in (below); with flag
//             16: 16 bytes the digest of its values before; with flag 8 the cards taken in
//             come as a varint count (1 or more) and 16 bytes each, in id order; with flag 64
//             (only with flag 8) each card taken in is followed by the dot of the deletion that
//             took it in and whether that merge was given back: varint counter times 2, plus 1
//             where given back (counter 0: no dot, a version written before) and, unless the
//             counter is 0, 16 bytes replica id; the cards then in the order of card and dot
//             (one card may come more than once, under different dots). A version that names
//             no such dot and nothing given back is written without flag 64, as before.

namespace {

using wire::putVarint;
using wire::Reader;

// A card changed at every visit for years holds some thousands of dots.
constexpr quint64 kMostEntries = quint64(1) << 16;
constexpr quint64 kMostSiblings = 4096;
constexpr quint64 kLongestCode = 400;

} // namespace

QByteArray encode(const Version &v)
{
    QByteArray out;
    out.append(char(1));
    const auto &entries = v.vector.entries();
    putVarint(out, entries.size());
    for (const auto &e : entries) {
        out.append(e.replica.bytes());
        putVarint(out, e.counter);
    }
    putVarint(out, v.siblings.size());
    for (const Sibling &s : v.siblings) {
        const bool into = s.deleted && !s.into.isNull();
        const bool took = !s.took.empty();
        const bool tookBy = std::any_of(s.took.begin(), s.took.end(), [](const Taken &t) { return !t.by.origin() || t.back; });
        const bool before = took && !s.before.isNull();
        const bool deletedDigest = s.deleted && !s.digest.isNull();
        out.append(char((s.deleted ? 1 : 0) | (s.dot.origin() ? 2 : 0) | (into ? 4 : 0) | (took ? 8 : 0) | (before ? 16 : 0) |
                        (deletedDigest ? 32 : 0) | (tookBy ? 64 : 0)));
        if (!s.dot.origin()) {
            const auto at = entryAt(entries, s.dot.replica);
            putVarint(out, quint64(at - entries.begin()));
            putVarint(out, s.dot.counter);
        }
        putVarint(out, quint64(clampStamp(s.stamp)));
        const QByteArray code = s.code.toUtf8();
        putVarint(out, quint64(code.size()));
        out.append(code);
        if (!s.deleted || deletedDigest)
            out.append(s.digest.bytes());
        if (into)
            out.append(s.into.bytes());
        if (took) {
            putVarint(out, s.took.size());
            for (const Taken &t : s.took) {
                out.append(t.card.bytes());
                if (tookBy) {
                    putVarint(out, t.by.counter * 2 + (t.back ? 1 : 0));
                    if (!t.by.origin())
                        out.append(t.by.replica.bytes());
                }
            }
        }
        if (before)
            out.append(s.before.bytes());
    }
    return out;
}

std::optional<Version> decode(const QByteArray &bytes)
{
    Reader r(bytes);
    quint8 format = 0;
    if (!r.byte(&format) || format != 1)
        return std::nullopt;
    Version v;
    quint64 n = 0;
    if (!r.varint(&n) || n > kMostEntries)
        return std::nullopt;
    std::vector<VersionVector::Entry> entries;
    for (quint64 i = 0; i < n; ++i) {
        QByteArray id;
        quint64 counter = 0;
        if (!r.bytes(16, &id) || !r.varint(&counter) || counter == 0 || counter > kMaxCounter)
            return std::nullopt;
        const Id replica = Id::fromBytes(id);
        if (!entries.empty() && !(entries.back().replica < replica))
            return std::nullopt; // out of order or twice
        entries.push_back({replica, counter});
        v.vector.set(replica, counter);
    }
    if (!r.varint(&n) || n > kMostSiblings)
        return std::nullopt;
    for (quint64 i = 0; i < n; ++i) {
        Sibling s;
        quint8 flags = 0;
        // Into and a digest kept only with a deletion, before only with a card that took others.
        if (!r.byte(&flags) || flags > 127 || ((flags & 4) && !(flags & 1)) || ((flags & 16) && ((flags & 1) || !(flags & 8))) ||
            ((flags & 32) && !(flags & 1)) || ((flags & 64) && !(flags & 8)))
            return std::nullopt;
        s.deleted = flags & 1;
        if (!(flags & 2)) {
            quint64 entry = 0, counter = 0;
            if (!r.varint(&entry) || entry >= entries.size() || !r.varint(&counter) || counter == 0 ||
                counter > entries[entry].counter)
                return std::nullopt;
            s.dot = {entries[entry].replica, counter};
        } else if (!entries.empty()) {
            return std::nullopt; // an origin is written over by any counted change
        }
        quint64 stamp = 0, length = 0;
        QByteArray code;
        if (!r.varint(&stamp) || stamp > quint64(kMaxStamp) || !r.varint(&length) || length > kLongestCode ||
            !r.bytes(length, &code))
            return std::nullopt;
        s.stamp = qint64(stamp);
        s.code = QString::fromUtf8(code);
        const auto sixteen = [&r](QByteArray *out) { return r.bytes(16, out); };
        QByteArray raw;
        if (!s.deleted || (flags & 32)) {
            if (!sixteen(&raw))
                return std::nullopt;
            s.digest = Digest::fromBytes(raw);
        }
        if (flags & 4) {
            if (!sixteen(&raw))
                return std::nullopt;
            s.into = Id::fromBytes(raw);
        }
        if (flags & 8) {
            quint64 count = 0;
            if (!r.varint(&count) || count == 0 || count > quint64(r.left()) / 16)
                return std::nullopt;
            for (quint64 t = 0; t < count; ++t) {
                if (!sixteen(&raw))
                    return std::nullopt;
                Taken taken{Id::fromBytes(raw), {}, false};
                if (flags & 64) {
                    quint64 by = 0;
                    if (!r.varint(&by) || by / 2 > kMaxCounter || (by / 2 > 0 && !sixteen(&raw)))
                        return std::nullopt;
                    taken.back = by % 2 == 1;
                    if (by / 2 > 0)
                        taken.by = {Id::fromBytes(raw), by / 2};
                }
                if (!s.took.empty() && !(std::tie(s.took.back().card, s.took.back().by) < std::tie(taken.card, taken.by)))
                    return std::nullopt; // out of order or twice
                s.took.push_back(taken);
            }
        }
        if (flags & 16) {
            if (!sixteen(&raw))
                return std::nullopt;
            s.before = Digest::fromBytes(raw);
        }
        if (!v.siblings.empty() && !(v.siblings.back().dot < s.dot))
            return std::nullopt;
        v.siblings.push_back(s);
    }
    if (!r.atEnd() || v.siblings.empty())
        return std::nullopt;
    return v;
}

} // namespace cards
