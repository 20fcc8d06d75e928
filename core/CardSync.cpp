#include "core/CardSync.h"

#include "core/BoundedBytes.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <set>
#include <stdexcept>

namespace cards {

Id idFromValues(const QString &code, const QStringList &parts)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(QByteArrayLiteral("q7 card id\x1f"));
    h.addData(code.trimmed().toUtf8());
    for (const QString &p : parts) {
        h.addData(QByteArrayLiteral("\x1f"));
        h.addData(p.trimmed().toUtf8());
    }
    return Id::fromBytes(h.result().left(16));
}

namespace {
Id intoOf(const Version &v);
}

// ---- Values kept beside a row ---------------------------------------------------------------
//
//   varint    changes; each: 16 bytes replica id, varint counter, varint values; each value:
//             a tag byte and its bytes: 'N' (null), 'S' (varint length, UTF-8), 'B' (varint
//             length, bytes), 'I' (8 bytes, little-endian), 'F' (8 bytes, a double), 'D' (8
//             bytes, a Julian day), 'T' (8 bytes Julian day, 8 bytes milliseconds of the day),
//             'M' (8 bytes, milliseconds of the day)

using wire::putInt64;
using wire::putVarint;

QByteArray encodeBesideValues(const std::map<Dot, Values> &values)
{
    QByteArray out;
    if (values.empty())
        return out;
    putVarint(out, values.size());
    for (const auto &[dot, v] : values) {
        out.append(dot.replica.bytes());
        putVarint(out, dot.counter);
        putVarint(out, quint64(v.size()));
        for (const QVariant &x : v) {
            if (x.isNull() || !x.isValid()) {
                out.append('N');
                continue;
            }
            switch (x.typeId()) {
            case QMetaType::QString: {
                const QByteArray text = x.toString().toUtf8();
                out.append('S');
                putVarint(out, quint64(text.size()));
                out.append(text);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray bytes = x.toByteArray();
                out.append('B');
                putVarint(out, quint64(bytes.size()));
                out.append(bytes);
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: {
                const double d = x.toDouble();
                qint64 bits = 0;
                std::memcpy(&bits, &d, sizeof bits);
                out.append('F');
                putInt64(out, bits);
                break;
            }
            case QMetaType::QDate:
                out.append('D');
                putInt64(out, x.toDate().toJulianDay());
                break;
            case QMetaType::QDateTime: {
                const QDateTime t = x.toDateTime();
                out.append('T');
                putInt64(out, t.date().toJulianDay());
                putInt64(out, t.time().msecsSinceStartOfDay());
                break;
            }
            case QMetaType::QTime:
                out.append('M');
                putInt64(out, x.toTime().msecsSinceStartOfDay());
                break;
            default:
                out.append('I');
                putInt64(out, x.toLongLong());
                break;
            }
        }
    }
    return out;
}

bool ownValuesBeside(const Sibling &s, const Sibling *shown)
{
    return s.deleted ? !s.digest.isNull() : !(shown && s == *shown);
}

bool keepsValuesBeside(const Version &v)
{
    const Sibling *shown = v.shown();
    return std::any_of(v.siblings.begin(), v.siblings.end(),
                       [shown](const Sibling &s) { return ownValuesBeside(s, shown) || !s.before.isNull(); });
}

std::optional<std::map<Dot, Values>> decodeBesideValues(const QByteArray &bytes)
{
    std::map<Dot, Values> out;
    if (bytes.isEmpty())
        return out;
    wire::Reader r(bytes);
    quint64 changes = 0;
    // Every change takes 18 bytes at least, every value 1: counts beyond the bytes are damage.
    if (!r.varint(&changes) || changes > quint64(r.left()) / 18)
        return std::nullopt;
    for (quint64 i = 0; i < changes; ++i) {
        QByteArray id;
        quint64 counter = 0, count = 0;
        if (!r.bytes(16, &id) || !r.varint(&counter) || counter > kMaxCounter || !r.varint(&count) || count > quint64(r.left()))
            return std::nullopt;
        Values v;
        v.reserve(qsizetype(count));
        for (quint64 k = 0; k < count; ++k) {
            QByteArray tag, raw;
            quint64 length = 0;
            qint64 a = 0, b = 0;
            if (!r.bytes(1, &tag))
                return std::nullopt;
            switch (tag[0]) {
            case 'N':
                v << QVariant();
                break;
            case 'S':
            case 'B':
                if (!r.varint(&length) || !r.bytes(length, &raw))
                    return std::nullopt;
                v << (tag[0] == 'S' ? QVariant(QString::fromUtf8(raw)) : QVariant(raw));
                break;
            case 'I':
                if (!r.int64(&a))
                    return std::nullopt;
                v << QVariant(a);
                break;
            case 'F': {
                if (!r.int64(&a))
                    return std::nullopt;
                double d = 0;
                std::memcpy(&d, &a, sizeof d);
                v << QVariant(d);
                break;
            }
            case 'D':
                if (!r.int64(&a))
                    return std::nullopt;
                v << QVariant(QDate::fromJulianDay(a));
                break;
            case 'T':
                if (!r.int64(&a) || !r.int64(&b) || b < 0 || b >= 86400000)
                    return std::nullopt;
                v << QVariant(QDateTime(QDate::fromJulianDay(a), QTime::fromMSecsSinceStartOfDay(int(b))));
                break;
            case 'M':
                if (!r.int64(&a) || a < 0 || a >= 86400000)
                    return std::nullopt;
                v << QVariant(QTime::fromMSecsSinceStartOfDay(int(a)));
                break;
            default:
                return std::nullopt;
            }
        }
        out[{Id::fromBytes(id), counter}] = v;
    }
    if (!r.atEnd())
        return std::nullopt;
    return out;
}

QString withoutTrailingBlanks(const QString &code)
{
    qsizetype n = code.size();
    while (n > 0 && code[n - 1] == u' ')
        --n;
    return code.left(n);
}

qint64 codeNumber(QStringView code)
{
    // "Q7" and one to seventeen digits 0 to 9.
    if (code.size() < 3 || code.size() > 19 || code[0] != u'Q' || code[1] != u'7')
        return -1;
    qint64 n = 0;
    for (const QChar ch : code.mid(2)) {
        if (ch < u'0' || ch > u'9')
            return -1;
        n = n * 10 + (ch.unicode() - u'0');
    }
    return n;
}

Digest personDigest(const QString &name, const QString &surname, const QDate &birthday)
{
    const QByteArray n = name.trimmed().toCaseFolded().toUtf8();
    const QByteArray sn = surname.trimmed().toCaseFolded().toUtf8();
    if (n.isEmpty() || sn.isEmpty() || !birthday.isValid())
        return {};
    // Each piece as a tag, its length and its bytes (the form stored digests were made in).
    QCryptographicHash h(QCryptographicHash::Sha256);
    const auto piece = [&h](char tag, QByteArrayView bytes) {
        const quint32 size = qToLittleEndian(quint32(bytes.size()));
        h.addData(QByteArrayView(&tag, 1));
        h.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
        h.addData(bytes);
    };
    piece('P', n);
    piece('P', sn);
    const qint64 day = qToLittleEndian(birthday.toJulianDay());
    piece('T', QByteArrayView(reinterpret_cast<const char *>(&day), sizeof day));
    return Digest::fromBytes(h.result().left(16));
}

Id Record::mergedInto() const
{
    return damaged ? Id{} : intoOf(version);
}

int settle(Store &store, qint64 now)
{
    int counted = 0;
    const std::vector<Changed> changes = store.changed();
    for (const Changed &c : changes) {
        Values values;
        bool live = c.live;
        if (live) {
            values = store.rowValues(c.code);
            live = !values.isEmpty();
        }
        if (!c.record && !live && c.writes.empty()) {
            store.dropRecord(c.id); // made and deleted between two synchronisations, written nowhere else
            continue;
        }
        const Digest digest = live ? store.digestOf(values) : Digest{};
        const Digest person = live ? store.personOf(values) : Digest{};
        Version base;
        if (c.record && !c.record->damaged)
            base = c.record->version;
        // A deletion of a card last counted live is counted under the code it was counted under:
        // the code the other databases hold it under (a deletion leaves its record's code as it
        // was, damaged or not).
        QString code = c.code;
        if (const Sibling *shown = base.shown(); !live && shown && !shown->deleted)
            code = shown->code;
        // Written again as it is shown: no change (a card saved unchanged never wins over a
        // change made elsewhere, nor brings a card back).
        if (const Sibling *shown = base.shown()) {
            if (shown->deleted == !live && shown->code == code && (!live || shown->digest == digest)) {
                if (live && c.record->person != person) {
                    // A stored person that is not its values' (it only narrows): put right,
                    // with the values kept beside the row, and still no change.
                    Record r = *c.record;
                    r.person = person;
                    std::map<Dot, Values> beside;
                    for (const Sibling &s : base.siblings)
                        if (!s.deleted && !(s == *shown))
                            beside[s.dot] = store.values(*c.record, s);
                    store.writeRecord(r, beside);
                } else {
                    store.clearChanged(c.id);
                }
                continue;
            }
        }
        // Every write has seen the ones before it: the version holds all their dots, and its
        // change is the last one's. A card made and deleted here is kept as a deletion: a copy
        // of this database may hold it as it was made (the same dot), and must learn that it
        // is gone.
        Version counted_ = base;
        for (const Id &w : c.writes)
            counted_.vector.set(w, 1);
        const Dot dot = c.writes.empty() ? freshDot() : Dot{c.writes.back(), 1};
        Record r;
        r.id = c.id;
        r.version = written(counted_, dot, c.changedAt > 0 ? c.changedAt : now, !live, code, digest);
        r.code = code;
        r.person = person;
        r.hasRow = live;
        store.writeRecord(r, {});
        ++counted;
    }
    return counted;
}

namespace {

// One card in a synchronisation.
struct Card {
    Id id;
    std::optional<Record> w, s; // what the working and the shared database hold
    bool pinned = false;        // refused: both sides stay as they are
    bool decided = false;
    Version version;            // what both sides hold afterwards
    Version joined;             // ... as their versions joined, before merges and new codes
    Digest person;              // the shown card's person
    // The values of the siblings of version, by dot (and of a merge's values before, by
    // beforeKey), where known already.
    std::map<Dot, Values> values;
    bool madeHere = false;      // version has a dot of this synchronisation
    bool changedInWorking = false, changedInShared = false;
    bool rowsMove = false;      // the rows that follow it move: its record goes with them
    bool undone = false;        // a merge it took part in was undone here
    std::vector<Sibling> displaced; // changes under a dot the version holds with other values
    std::optional<Digest> personThere; // who it was in the shared database (persons)
    std::optional<Digest> personHere;  // who it was in the working database (persons)
    QString temp;               // the temporary code of its row while codes move

    bool live() const { return !version.isEmpty() && !version.deleted(); }
    QString code() const
    {
        const Sibling *sh = version.shown();
        return sh ? sh->code : QString();
    }
};

const Sibling *findSibling(const Version &v, const Sibling &s)
{
    for (const Sibling &o : v.siblings)
        if (o == s)
            return &o;
    return nullptr;
}

// Cards written between two reports of how far a synchronisation is.
constexpr qint64 kProgressEvery = 1000;

// The card a deleted card went into: a deletion that names one among its siblings.
Id intoOf(const Version &v)
{
    if (!v.deleted())
        return {};
    for (const Sibling &s : v.siblings)
        if (s.deleted && !s.into.isNull())
            return s.into;
    return {};
}

// Whether a change names card as taken in by a merge that it has not seen given back.
bool names(const Sibling &s, const Id &card)
{
    return std::any_of(s.took.begin(), s.took.end(), [&card](const Taken &t) { return t.card == card && !t.back; });
}

bool sameRecord(const std::optional<Record> &before, const Card &c)
{
    if (!before)
        return c.version.isEmpty();
    if (before->damaged || before->rowMissing)
        return false;
    if (!(before->version == c.version))
        return false;
    return before->person == c.person || !c.live();
}

// Items grouped by a key: the groups in the keys' order, each with its items in the order they
// were added (as a map of lists has them, without a node per key).
template <typename Key, typename Item>
class Groups {
public:
    void add(Key key, Item item) { items_.emplace_back(std::move(key), item); }
    // f(key, group) for each group in turn.
    template <typename F>
    void each(F f)
    {
        std::stable_sort(items_.begin(), items_.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<Item> group;
        for (size_t i = 0, j = 0; i < items_.size(); i = j) {
            group.clear();
            for (j = i; j < items_.size() && !(items_[i].first < items_[j].first); ++j)
                group.push_back(items_[j].second);
            f(items_[i].first, group);
        }
    }

private:
    std::vector<std::pair<Key, Item>> items_;
};

class Engine {
public:
    Engine(Store &w, Store &s, const Options &o, Log &log, Report &report) : w_(w), s_(s), o_(o), log_(log), report_(report) {}

    void run()
    {
        ReplicaState wr = w_.replica();
        ReplicaState sr = s_.replica();
        report_.sharedWentBack = sr.peer(wr.id).counter < wr.peer(sr.id).held;
        // A database that went back (put back from a copy, or copied to a second computer) has
        // taken part in fewer synchronisations than another has seen of it: it takes a new id.
        if (sr.peer(wr.id).counter > wr.counter) {
            log_.line(QStringLiteral("SYNCHR. This working database went back (it has taken part in fewer synchronisations "
                                     "than the shared client database has seen of it): it is given a new desk id"));
            wr = {Id::random(), 0, wr.peers, wr.learnt};
            report_.workingWentBack = true;
        }
        if (wr.peer(sr.id).counter > sr.counter)
            sr = {Id::random(), 0, sr.peers, sr.learnt};
        for (ReplicaState *r : {&wr, &sr})
            r->counter = std::min(kMaxCounter, r->counter + 1);
        learn(w_, wr);
        learn(s_, sr);
        for (const ReplicaState *r : {&wr, &sr}) {
            know(r->id, r->counter);
            for (const auto &[id, peer] : r->peers)
                know(id, peer.counter);
        }
        std::vector<Id> settled, settledHere;
        for (Store *st : {&w_, &s_})
            for (const Changed &c : st->changed()) {
                settled.push_back(c.id);
                if (st == &w_)
                    settledHere.push_back(c.id);
            }
        settle(w_, o_.now);
        settle(s_, o_.now);
        wr_ = &wr;
        sr_ = &sr;
        // The rows that follow the cards the practitioner changed here (a card deleted keeps
        // them out of sight), and rows that carry no card yet, in the part of those changes.
        placeRowsOfSettled(settledHere);
        commit();

        gather(settled);
        decide();
        undoMerges();
        // A card a merge undone gives back is a person again: the cards of that person (and
        // code) are looked at too, as for a card changed.
        if (!o_.full)
            grow();
        for (const auto &[id, c] : cards_) {
            report_.compared.push_back(id);
            if (c.pinned)
                report_.refusedIds.push_back(id);
        }
        persons();
        codes();
        write();

        // What each has seen of the other, and of the replicas the other knows.
        w_.setPeer(sr.id, {sr.counter, wr.counter});
        s_.setPeer(wr.id, {wr.counter, sr.counter});
        for (auto [st, mine, other] : {std::tuple{&w_, &wr, &sr}, std::tuple{&s_, &sr, &wr}})
            for (const auto &[id, peer] : other->peers)
                if (id != mine->id && id != other->id && peer.counter > mine->peer(id).counter)
                    st->setPeer(id, {peer.counter, mine->peer(id).held});
        w_.setReplica(wr.id, wr.counter);
        s_.setReplica(sr.id, sr.counter);
    }

private:
    void commit()
    {
        if (wr_)
            w_.setReplica(wr_->id, wr_->counter);
        if (sr_)
            s_.setReplica(sr_->id, sr_->counter);
        if (o_.commit)
            o_.commit();
    }

    // The highest counter of a replica either database knows.
    void know(const Id &replica, quint64 counter)
    {
        quint64 &k = known_[replica];
        k = std::max(k, counter);
    }

    // Versions written before every change had a dot of its own hold a replica's counter: the
    // first synchronisation of a database learns the counters its versions hold, so that a
    // version claiming more changes of a replica than it has counted is told (plausible).
    void learn(Store &st, ReplicaState &r)
    {
        if (r.learnt)
            return;
        std::map<Id, quint64> highest;
        st.all([&highest](Record &&x) {
            if (x.damaged)
                return;
            for (const VersionVector::Entry &e : x.version.vector.entries())
                if (e.counter > 1 && e.counter > highest[e.replica])
                    highest[e.replica] = e.counter;
        });
        for (const auto &[id, counter] : highest) {
            if (id == r.id) {
                r.counter = std::max(r.counter, counter);
            } else if (counter > r.peer(id).counter) {
                r.peers[id].counter = counter;
                st.setPeer(id, r.peers[id]);
            }
        }
        st.setReplica(r.id, r.counter);
        st.setLearnt();
        r.learnt = true;
    }

    // Whether every counter of a version is one its replica has counted to.
    QString implausible(const Version &v) const
    {
        for (const VersionVector::Entry &e : v.vector.entries()) {
            if (e.counter <= 1)
                continue;
            const auto it = known_.find(e.replica);
            const quint64 counted = it == known_.end() ? 0 : it->second;
            if (e.counter > counted)
                return QStringLiteral("it claims %1 changes of a database that has counted %2").arg(e.counter).arg(counted);
        }
        return QString();
    }

    Card &card(const Id &id)
    {
        auto [it, added] = cards_.try_emplace(id);
        if (added)
            it->second.id = id;
        return it->second;
    }

    // The cards a card's versions name: the card it went into, the cards it took in.
    static void namedBy(const Version &v, std::vector<Id> *out)
    {
        for (const Sibling &s : v.siblings) {
            if (s.deleted && !s.into.isNull())
                out->push_back(s.into);
            for (const Taken &t : s.took)
                if (!t.back)
                    out->push_back(t.card);
        }
    }

    // Reads both sides of every card the synchronisation looks at.
    void gather(const std::vector<Id> &settled)
    {
        if (o_.full) {
            // Both lists are read (the shared one beside the working one, unless either is
            // watched; the future waits for that reading however this one ends) and ordered by
            // id, then walked together: the cards come in their order.
            const auto read = [](Store &st, std::vector<Record> *out) {
                st.all([out](Record &&r) { out->push_back(std::move(r)); });
                std::stable_sort(out->begin(), out->end(), [](const Record &a, const Record &b) { return a.id < b.id; });
            };
            std::vector<Record> wList, sList;
            if (w_.readsBeside() && s_.readsBeside()) {
                auto shared = std::async(std::launch::async, read, std::ref(s_), &sList);
                read(w_, &wList);
                shared.get();
            } else {
                read(w_, &wList);
                read(s_, &sList);
            }
            auto wi = wList.begin(), si = sList.begin();
            while (wi != wList.end() || si != sList.end()) {
                const Id id = si == sList.end() || (wi != wList.end() && wi->id < si->id) ? wi->id : si->id;
                // In id order: each card goes in at the end of the tree.
                Card &c = cards_.try_emplace(cards_.end(), id)->second;
                c.id = id;
                for (; wi != wList.end() && wi->id == id; ++wi)
                    if (!c.w)
                        c.w = std::move(*wi);
                for (; si != sList.end() && si->id == id; ++si)
                    if (!c.s)
                        c.s = std::move(*si);
            }
            return;
        }
        std::vector<Id> ids = o_.ids;
        ids.insert(ids.end(), settled.begin(), settled.end());
        for (const QString &code : o_.codes)
            for (Store *st : {&w_, &s_})
                for (Record &r : st->byCode(withoutTrailingBlanks(code)))
                    ids.push_back(r.id);
        for (const Id &id : ids)
            complete(id);
        grow();
    }

    // The cards that share a code or a person with a card looked at, on either side, and
    // those its versions name (the card it went into, the cards it took in), each decided.
    void grow()
    {
        for (bool grew = true; grew;) {
            grew = false;
            std::vector<std::pair<QString, Digest>> keys;
            std::vector<Id> named;
            for (auto &[id, c] : cards_) {
                decideOne(c);
                for (const Version *v : {&c.version, c.w ? &c.w->version : nullptr, c.s ? &c.s->version : nullptr})
                    if (v)
                        namedBy(*v, &named);
                if (c.live())
                    keys.emplace_back(c.code(), c.person);
                for (const std::optional<Record> *r : {&c.w, &c.s})
                    if (*r && (*r)->live())
                        keys.emplace_back((*r)->code, (*r)->person);
            }
            for (const Id &id : named)
                grew = complete(id) || grew;
            for (const auto &[code, person] : keys) {
                if (!looked_.contains(code)) {
                    looked_.insert(code);
                    for (Store *st : {&w_, &s_})
                        for (Record &r : st->byCode(code))
                            grew = complete(r.id) || grew;
                }
                if (!person.isNull() && !lookedPersons_.contains(person.bytes())) {
                    lookedPersons_.insert(person.bytes());
                    for (Store *st : {&w_, &s_})
                        for (Record &r : st->byPerson(person))
                            grew = complete(r.id) || grew;
                }
            }
        }
    }

    // Reads both sides of a card not read yet. Answers whether it was new.
    bool complete(const Id &id)
    {
        if (cards_.contains(id))
            return false;
        Card &c = card(id);
        c.w = w_.byId(id);
        c.s = s_.byId(id);
        return true;
    }

    // What the versions of a card merge into (once).
    void decideOne(Card &c)
    {
        if (c.decided)
            return;
        c.decided = true;
        for (const std::optional<Record> *r : {&c.w, &c.s}) {
            if (!*r)
                continue;
            if ((*r)->damaged) {
                pin(c, QStringLiteral("its version in %1 cannot be counted on").arg(r == &c.w ? here() : there()));
                return;
            }
            if (const QString why = implausible((*r)->version); !why.isEmpty()) {
                pin(c, QStringLiteral("its version in %1 cannot be counted on: %2").arg(r == &c.w ? here() : there(), why));
                return;
            }
        }
        const Version wv = c.w && !c.w->rowMissing ? c.w->version : Version{};
        const Version sv = c.s && !c.s->rowMissing ? c.s->version : Version{};
        c.displaced.clear();
        c.version = merge(wv, sv, &c.displaced);
        c.joined = c.version;
        const Sibling *shown = c.version.shown();
        if (!shown || shown->deleted)
            return;
        // The person of the card shown, as this desk's working database counted it; else, for a
        // card new here, as its values say (what another database stored only narrows).
        if (c.w && !c.w->rowMissing && c.w->version.shown() && *c.w->version.shown() == *shown) {
            c.person = c.w->person;
            // Stored persons of one change that differ: one is damaged; the values say who it is.
            if (c.s && !c.s->rowMissing && c.s->version.shown() && *c.s->version.shown() == *shown && c.s->person != c.person)
                c.person = w_.personOf(valuesOf(c, *shown));
        }
        // A card new to the working database passes the card editor's checks there.
        const bool newHere = !c.w || c.w->rowMissing || !c.w->version.shown() || !(*c.w->version.shown() == *shown);
        if (newHere) {
            if (shown->code.size() > w_.codeWidth()) {
                pin(c, QStringLiteral("its code %1 is longer than the codes here (%2 characters)").arg(shown->code).arg(w_.codeWidth()));
                return;
            }
            const Values v = valuesOf(c, *shown);
            if (v.isEmpty()) {
                pin(c, QStringLiteral("its values are missing"));
                return;
            }
            const QString why = w_.refusal(v);
            if (!why.isEmpty()) {
                pin(c, why + QStringLiteral(" (") + w_.describe(v) + u')');
                return;
            }
            c.person = w_.personOf(v);
        }
    }

    void pin(Card &c, const QString &why)
    {
        c.pinned = true;
        c.version = {};
        ++report_.refused;
        const QString code = c.w ? c.w->code : c.s ? c.s->code : c.id.hex();
        log_.line(QStringLiteral("SYNCHR. %1 is left as it is on both sides: %2").arg(code, why));
    }

    void decide()
    {
        for (auto &[id, c] : cards_)
            decideOne(c);
    }

    // ---- Merges undone ----------------------------------------------------------------------

    // The winner among some siblings (null: none).
    static const Sibling *winnerOf(const std::vector<const Sibling *> &of)
    {
        const Sibling *best = nullptr;
        for (const Sibling *s : of)
            if (!best || wins(*s, *best))
                best = s;
        return best;
    }

    // A merge of a card (went) into another (stayed) is undone where a change of either made
    // without knowledge of it makes them two persons: the card that went has a change beside its
    // deletion into the other, or the card that stayed has a change that does not name the card
    // taken in beside one that does. Each then stands with its own values: the card that went
    // with its change, else the values it had when it went; the card that stayed with its
    // change, else (its merge's change still shown) its values from before the merge. The
    // versions written are the same wherever the two versions meet: their dots and stamps come
    // from what they are written over.
    void undoMerges()
    {
        std::set<std::pair<Id, Id>> pairs; // (went, stayed)
        for (auto &[id, c] : cards_) {
            if (c.pinned || c.version.isEmpty())
                continue;
            for (const Sibling &s : c.version.siblings) {
                if (s.deleted && !s.into.isNull())
                    pairs.insert({id, s.into});
                for (const Taken &t : s.took)
                    if (!t.back)
                        pairs.insert({t.card, id});
            }
        }
        // Every merge is decided on the versions as they joined; then each card is written once.
        struct Undone {
            Id went, stayed;
            Values xv;
            QString xCode;
        };
        std::vector<Undone> undone;
        for (const auto &[went, stayed] : pairs) {
            const auto xi = cards_.find(went), ki = cards_.find(stayed);
            if (xi == cards_.end() || ki == cards_.end() || went == stayed)
                continue;
            Card &x = xi->second, &k = ki->second;
            if (x.pinned || k.pinned || x.version.isEmpty() || k.version.isEmpty())
                continue;
            std::vector<const Sibling *> xMerge, xOwn, kWith, kWithout;
            for (const Sibling &s : x.version.siblings) {
                if (!s.deleted)
                    xOwn.push_back(&s);
                else if (s.into == stayed)
                    xMerge.push_back(&s);
            }
            for (const Sibling &s : k.version.siblings)
                if (!s.deleted)
                    (names(s, went) ? kWith : kWithout).push_back(&s);
            if (xMerge.empty())
                continue; // given back already, or gone on into another card since
            const bool xChanged = !xOwn.empty();
            const bool kChanged = !kWith.empty() && !kWithout.empty();
            if (!xChanged && !kChanged)
                continue;
            // Who each would be without the merge.
            Undone u{went, stayed, {}, {}};
            if (const Sibling *own = winnerOf(xOwn)) {
                u.xv = valuesOf(x, *own);
                u.xCode = own->code;
            } else if (const Sibling *m = winnerOf(xMerge); m && !m->digest.isNull()) {
                u.xv = valuesOf(x, *m);
                u.xCode = m->code;
            }
            Values kv;
            if (kChanged) {
                kv = valuesOf(k, *winnerOf(kWithout));
            } else if (k.live()) {
                const Sibling &shown = *k.version.shown();
                kv = names(shown, went) && !shown.before.isNull() ? valuesOfBefore(k, shown) : valuesOf(k, shown);
            } else {
                // The card that stayed went on into another card since: who that card is.
                // (One not compared here, or a chain too long to follow: decided where it is.)
                Card *end = &k;
                bool known = false;
                for (int depth = 0; depth < 16; ++depth) {
                    const Sibling *shown = end->version.shown();
                    if (end->live() || !shown || shown->into.isNull()) {
                        known = true;
                        break;
                    }
                    const auto next = cards_.find(shown->into);
                    if (next == cards_.end() || next->second.pinned || next->second.version.isEmpty())
                        break;
                    end = &next->second;
                }
                if (!known)
                    continue;
                if (end->live())
                    kv = valuesOf(*end, *end->version.shown());
            }
            const Digest px = u.xv.isEmpty() ? Digest{} : w_.personOf(u.xv);
            const Digest pk = kv.isEmpty() ? Digest{} : w_.personOf(kv);
            if (!px.isNull() && px == pk)
                continue; // still one person: the merge holds
            undone.push_back(std::move(u));
        }
        if (undone.empty())
            return;
        // The dots and stamps of the versions written here are made of what they are written
        // over, so that wherever the same versions meet, the same versions come of it.
        std::map<Id, Version> joined;
        for (const Undone &u : undone)
            for (const Id &id : {u.went, u.stayed})
                joined.emplace(id, cards_.at(id).version);
        const auto madeOf = [&joined](const char *what, const Id &card, const std::vector<Id> &with) {
            QCryptographicHash h(QCryptographicHash::Sha256);
            h.addData(QByteArrayLiteral("q7 merge undone\x1f"));
            h.addData(QByteArray(what));
            h.addData(card.bytes());
            qint64 latest = joined.at(card).latestStamp();
            h.addData(encode(joined.at(card)));
            for (const Id &o : with) {
                h.addData(o.bytes());
                h.addData(encode(joined.at(o)));
                latest = std::max(latest, joined.at(o).latestStamp());
            }
            return std::pair{Dot{Id::fromBytes(h.result().left(16)), 1}, std::min(kMaxStamp, latest + 1)};
        };
        const auto rewrite = [this](Card &c, const std::pair<Dot, qint64> &made, bool deleted, const QString &code, const Values &v,
                                    const std::vector<Id> &drop) {
            // Changes side by side that it is written over: their values are not kept.
            const Digest keeps = deleted ? Digest{} : w_.digestOf(v);
            for (const Sibling &s : c.version.siblings)
                if (!s.deleted && s.digest != keeps)
                    if (const Values gone = valuesOf(c, s); !gone.isEmpty())
                        log_.line(QStringLiteral("SYNCHR. %1: a change made beside the merge that is undone is written over; its "
                                                 "values were: %2")
                                      .arg(s.code, w_.describe(gone)));
            c.version = written(c.version, made.first, made.second, deleted, code, deleted ? Digest{} : w_.digestOf(v));
            if (!deleted) {
                Sibling &s = c.version.siblings.front();
                // Named as given back: a change made beside this one that still names them as
                // taken in (by those merges) knows of them no more once a change is written over
                // both.
                for (Taken &t : s.took)
                    if (std::find(drop.begin(), drop.end(), t.card) != drop.end())
                        t.back = true;
                c.values[made.first] = v;
                c.person = w_.personOf(v);
            }
            c.madeHere = true;
            c.undone = true;
            report_.made.push_back({c.id, c.version.siblings.front(), v});
        };
        std::map<Id, std::vector<Id>> wentOutOf; // stayed -> the cards that stand again beside it
        std::set<Id> written_;
        for (const Undone &u : undone) {
            wentOutOf[u.stayed].push_back(u.went);
            Card &x = cards_.at(u.went);
            const Card &k = cards_.at(u.stayed);
            const QString staysCode = k.live() ? k.code() : k.version.shown()->code;
            if (!written_.insert(u.went).second)
                continue;
            if (u.xv.isEmpty()) {
                // A merge of an older version, which kept no values of the card that went: its
                // rows do not stay with another person; they are kept apart.
                if (!x.live()) {
                    rewrite(x, madeOf("went", u.went, {u.stayed}), true, x.version.shown()->code, {}, {});
                    log_.line(QStringLiteral("SYNCHR. %1 went into %2, which is another person now; its values from before are "
                                             "not kept: it stays deleted, its tests kept apart")
                                  .arg(x.version.shown()->code, staysCode));
                }
            } else {
                rewrite(x, madeOf("went", u.went, {u.stayed}), false, u.xCode, u.xv, {});
            }
            ++report_.unmerged;
            log_.line(QStringLiteral("SYNCHR. %1 and %2 were one card (%2); a change made without knowledge of that makes them two "
                                     "persons: both stand again (%3)")
                          .arg(u.xCode.isEmpty() ? x.version.shown()->code : u.xCode, staysCode,
                               u.xv.isEmpty() ? QStringLiteral("-") : w_.describe(u.xv)));
        }
        // The card that stays: its own change that does not name the cards that stand again,
        // else its values from before the merge that took them in, else as it is shown.
        for (auto &[stayed, wentOut] : wentOutOf) {
            std::sort(wentOut.begin(), wentOut.end());
            Card &k = cards_.at(stayed);
            if (!k.live())
                continue;
            const Version &v = joined.at(stayed);
            std::vector<const Sibling *> kept;
            bool named = false;
            for (const Sibling &s : v.siblings) {
                if (s.deleted)
                    continue;
                const bool namesOne = std::any_of(wentOut.begin(), wentOut.end(), [&s](const Id &w) { return names(s, w); });
                named = named || namesOne;
                if (!namesOne)
                    kept.push_back(&s);
            }
            if (!named)
                continue; // no change of it names them: nothing to take back
            Values kv;
            if (const Sibling *own = winnerOf(kept)) {
                kv = valuesOf(k, *own);
            } else {
                const Sibling &shown = *v.shown();
                kv = !shown.before.isNull() ? valuesOfBefore(k, shown) : valuesOf(k, shown);
            }
            if (kv.isEmpty())
                continue;
            rewrite(k, madeOf("stayed", stayed, wentOut), false, k.code(), kv, wentOut);
        }
    }

    // ---- The same person -------------------------------------------------------------------

    // Two cards of one person made apart become one (see the top of CardSync.h): the lower id
    // stays, with the values of the later change of the two.
    void persons()
    {
        // A card's person here is what this desk's working database counted of its values, or,
        // for a card new here, what its values say (decideOne): what another database stored
        // only narrowed which cards were read.
        Groups<QByteArray, Card *> byPerson;
        for (auto &[id, c] : cards_) {
            if (c.pinned) {
                // A refused card that shows a person here keeps it, unless the shared database
                // shows it otherwise (it may have changed there since).
                const bool sameThere = !c.s || c.s->damaged || (c.s->live() && personOn(c, false) == personOn(c, true));
                if (c.w && c.w->live() && !c.w->person.isNull() && sameThere)
                    byPerson.add(c.w->person.bytes(), &c);
                continue;
            }
            if (c.live() && !c.person.isNull())
                byPerson.add(c.person.bytes(), &c);
        }
        byPerson.each([this](const QByteArray &, std::vector<Card *> &same) {
            if (same.size() < 2)
                return;
            // The stored persons only narrowed the cards: of these, one person is what the
            // values say.
            Groups<QByteArray, Card *> byValues;
            for (Card *c : same) {
                const Digest p = c->pinned ? personOn(*c, true) : w_.personOf(valuesOf(*c, *c->version.shown()));
                if (p.isNull())
                    continue;
                if (!c->pinned)
                    c->person = p;
                byValues.add(p.bytes(), c);
            }
            byValues.each([this](const QByteArray &, std::vector<Card *> &one) {
                if (one.size() >= 2)
                    mergeApart(one);
            });
        });
    }

    // Who a card was in one database before the synchronisation (null: it was not there, or not
    // live), by its values there: a stored person may be damaged.
    Digest personOn(Card &c, bool working)
    {
        const std::optional<Record> &r = working ? c.w : c.s;
        if (!r || !r->live())
            return {};
        std::optional<Digest> &p = working ? c.personHere : c.personThere;
        if (!p) {
            Store &st = store(working);
            p = st.personOf(st.values(*r, *r->version.shown()));
        }
        return *p;
    }

    // Whether one database held both cards as one person before the synchronisation: a
    // duplicate the practitioner kept, or namesakes born on one day. They stay two.
    bool sideBySide(Card &a, Card &b)
    {
        for (bool working : {true, false}) {
            const Digest pa = personOn(a, working);
            if (!pa.isNull() && pa == personOn(b, working))
                return true;
        }
        return false;
    }

    // The cards of one person (by their values), in groups that become one card each: in the
    // order of their ids, a card goes into the first group none of whose cards it was held
    // beside; a refused card stays a card of its own.
    void mergeApart(std::vector<Card *> &same)
    {
        std::sort(same.begin(), same.end(), [](const Card *a, const Card *b) { return a->id < b->id; });
        std::vector<std::vector<Card *>> groups;
        for (Card *c : same) {
            std::vector<Card *> *into = nullptr;
            if (!c->pinned)
                for (auto &g : groups)
                    if (std::none_of(g.begin(), g.end(), [this, c](Card *o) { return sideBySide(*c, *o); })) {
                        into = &g;
                        break;
                    }
            if (into)
                into->push_back(c);
            else
                groups.push_back({c});
        }
        for (std::vector<Card *> &g : groups)
            if (g.size() >= 2)
                mergeInto(g);
    }

    // The cards of g become its first card: with the values of the change that wins among them
    // (the later one), the others' values to the log. Each card that goes keeps its values
    // beside its deletion, and the card that stays names the cards it took in and keeps its own
    // values from before where it takes another's: an undone merge gives each its own.
    void mergeInto(std::vector<Card *> &g)
    {
        Card *stays = g.front();
        Card *winner = stays;
        if (!stays->pinned)
            for (Card *c : g)
                if (wins(*c->version.shown(), *winner->version.shown()))
                    winner = c;
        const QString staysCode = stays->pinned ? stays->w->code : stays->code();
        const Values kept = stays->pinned ? w_.values(*stays->w, *stays->w->version.shown()) : valuesOf(*winner, *winner->version.shown());
        // Taken before the winner becomes a deletion.
        const Digest keptDigest = stays->pinned ? Digest{} : winner->version.shown()->digest;
        std::vector<Taken> taken;
        for (Card *c : g) {
            if (c == stays)
                continue;
            const Sibling shown = *c->version.shown();
            const Values v = valuesOf(*c, shown);
            const Dot went = newDot();
            taken.push_back({c->id, went, false});
            c->version = written(c->version, went, o_.now, true, shown.code, shown.digest, stays->id);
            c->values[c->version.siblings.front().dot] = v;
            c->madeHere = true;
            report_.made.push_back({c->id, c->version.siblings.front(), v});
            ++report_.merged;
            log_.line(QStringLiteral("SYNCHR. %1 is the same person as %2 (%3): one card, %2; %4")
                          .arg(shown.code, staysCode, w_.whoOf(v),
                               c == winner ? QStringLiteral("its values are the later change")
                                           : QStringLiteral("the values that went: ") + w_.describe(v)));
        }
        if (stays->pinned)
            return; // left as it is: the cards that went follow it
        // The card that stays takes the later values under its own code, and names the cards it
        // took in: a change of it.
        const Sibling was = *stays->version.shown();
        const Values own = valuesOf(*stays, was);
        if (winner != stays)
            log_.line(QStringLiteral("SYNCHR. %1 takes the values of the later change of the same person; the values that went: %2")
                          .arg(was.code, w_.describe(own)));
        stays->version = written(stays->version, newDot(), o_.now, false, was.code, keptDigest);
        Sibling &s = stays->version.siblings.front();
        s.took.insert(s.took.end(), taken.begin(), taken.end());
        std::sort(s.took.begin(), s.took.end());
        s.took.erase(std::unique(s.took.begin(), s.took.end()), s.took.end());
        if (winner != stays && keptDigest != was.digest) {
            s.before = was.digest;
            stays->values[beforeKey(s)] = own;
        }
        stays->values[s.dot] = kept;
        stays->person = w_.personOf(kept);
        stays->madeHere = true;
        report_.made.push_back({stays->id, s, kept});
    }

    // The code of the row a refused card holds on a side (empty: none).
    QString heldRow(Card &c, bool working)
    {
        const std::optional<Record> &r = working ? c.w : c.s;
        if (!r || r->rowMissing || !r->hasRow)
            return QString();
        return r->code;
    }

    // ---- Codes ----------------------------------------------------------------------------

    // One card per code in each database.
    void codes()
    {
        Groups<QString, Card *> byCode;
        for (auto &[id, c] : cards_) {
            if (c.pinned) {
                // A refused card keeps the rows it has.
                QSet<QString> held;
                for (bool working : {true, false})
                    if (const QString code = heldRow(c, working); !code.isEmpty())
                        held.insert(code);
                for (const QString &code : held)
                    byCode.add(code, &c);
                continue;
            }
            if (c.live())
                byCode.add(c.code(), &c);
        }
        byCode.each([this](const QString &held, std::vector<Card *> &group) {
            // A card that comes under a code a row of a database holds that no card read there
            // holds (a row without a record, written past the triggers): the row keeps it.
            if (group.size() == 1) {
                Card *c = group.front();
                if (c->pinned)
                    return;
                for (bool working : {false, true})
                    if (comesUnder(*c, working) && store(working).hasRow(held) && !occupiedBefore(working, held)) {
                        // A card the other database holds under that code as it is: it keeps the
                        // code, and comes here once the row is taken in as a card of its own (the
                        // next pull's check of the rows does), which then takes a new code.
                        const std::optional<Record> &other = working ? c->s : c->w;
                        if (other && !other->damaged && other->live() && other->hasRow && other->code == held &&
                            other->version == c->version) {
                            pin(*c, QStringLiteral("%1 holds a client under %2 that it has no record of; it comes once that client "
                                                   "is taken in")
                                        .arg(working ? here() : there(), held));
                            return;
                        }
                        giveNewCode(*c, held, QStringLiteral("%1 holds a client under %2 that it has no record of")
                                                  .arg(working ? here() : there(), held),
                                    false);
                        return;
                    }
                return;
            }
            const QString &code = held;
            const auto holds = [&code](const std::optional<Record> &r) { return r && r->live() && r->code == code; };
            Card *keeps = nullptr;
            for (Card *c : group)
                if (c->pinned && (!keeps || c->id < keeps->id))
                    keeps = c;
            for (auto side : {&Card::s, &Card::w})
                for (Card *c : group)
                    if (!keeps && holds(c->*side))
                        keeps = c;
            if (!keeps)
                keeps = *std::min_element(group.begin(), group.end(), [](const Card *a, const Card *b) { return a->id < b->id; });
            for (Card *c : group) {
                if (c == keeps || c->pinned)
                    continue;
                giveNewCode(*c, code,
                            holds(keeps->s) ? QStringLiteral("the shared client database holds another client under %1").arg(code)
                                            : QStringLiteral("another client has the code %1").arg(code),
                            holds(c->w));
            }
        });
    }

    // Whether the card comes to a side's client table under a code it does not hold there now.
    bool comesUnder(const Card &c, bool working) const
    {
        const std::optional<Record> &r = working ? c.w : c.s;
        return c.live() && !(r && r->live() && r->code == c.code());
    }

    void giveNewCode(Card &c, const QString &code, const QString &why, bool here)
    {
        const Sibling shown = *c.version.shown();
        const QString fresh = allocate();
        const Values v = valuesOf(c, shown);
        c.version = written(c.version, newDot(), o_.now, false, fresh, shown.digest);
        c.values[c.version.siblings.front().dot] = v;
        c.madeHere = true;
        report_.made.push_back({c.id, c.version.siblings.front(), v});
        ++report_.renamed;
        const QString who = w_.whoOf(v);
        log_.line(QStringLiteral("SYNCHR. Code %1 given to %2 as %3: %4").arg(code, who, fresh, why));
        if (here)
            report_.renamedHere.append({code, who, fresh});
    }

    // A code no database of the synchronisation holds or has held: above every one and the
    // client key generator; at the end of the codes, the lowest number free.
    QString allocate()
    {
        if (next_ < 0) {
            for (Store *st : {&w_, &s_})
                for (const qint64 n : st->codeNumbers())
                    used_.insert(n);
            next_ = std::max({w_.generator(), used_.empty() ? qint64(0) : *used_.rbegin(), qint64(0)}) + 1;
        }
        const int width = std::min(w_.codeWidth(), s_.codeWidth());
        const auto fits = [width](qint64 n) { return QStringLiteral("Q7%1").arg(n).size() <= width; };
        qint64 n = next_;
        if (fits(n)) {
            ++next_;
        } else {
            if (!endLogged_)
                log_.line(QStringLiteral("SYNCHR. The client codes are taken up to the end of their range: new codes are "
                                         "given from the lowest number free"));
            endLogged_ = true;
            n = 1;
            for (auto it = used_.lower_bound(n); it != used_.end() && *it == n; ++it)
                ++n;
            if (!fits(n))
                throw std::runtime_error("No client code is free");
        }
        used_.insert(n);
        w_.moveGeneratorTo(n);
        return QStringLiteral("Q7%1").arg(n);
    }

    // New cards of the working database never take a code a card it holds has or had.
    void keepGeneratorPast(const QString &code)
    {
        const qint64 n = codeNumber(code);
        if (n < 0)
            return;
        if (QStringLiteral("Q7%1").arg(n + 1).size() > w_.codeWidth()) {
            if (!topLogged_)
                log_.line(QStringLiteral("SYNCHR. %1 is at the end of the client codes: new cards are not numbered after it").arg(code));
            topLogged_ = true;
            return;
        }
        w_.moveGeneratorTo(n);
    }

    Dot newDot() const { return freshDot(); }

    QString here() const { return QStringLiteral("the working database"); }
    QString there() const { return QStringLiteral("the shared client database"); }

    // The values kept under key, from whichever side holds them (s: the sibling of a side's
    // version they belong to).
    Values keptValues(Card &c, const Sibling &s, const Dot &key)
    {
        const auto known = c.values.find(key);
        if (known != c.values.end())
            return known->second;
        Values v;
        for (auto [side, st] : {std::pair{&c.w, &w_}, std::pair{&c.s, &s_}}) {
            const std::optional<Record> &r = *side;
            if (!r || r->damaged || !findSibling(r->version, s))
                continue;
            if (key == s.dot && r->rowMissing && !s.deleted && r->version.shown() && *r->version.shown() == s)
                continue; // the row that shows it is missing
            Sibling asked = s;
            asked.dot = key;
            v = key == s.dot ? st->values(*r, s) : st->values(*r, asked);
            if (!v.isEmpty())
                break;
        }
        c.values[key] = v;
        return v;
    }

    // The values of a change sibling of the card (a deletion into another card: those it had).
    Values valuesOf(Card &c, const Sibling &s) { return keptValues(c, s, s.dot); }
    // The values a merge's change kept of the card's own values before.
    Values valuesOfBefore(Card &c, const Sibling &s) { return keptValues(c, s, beforeKey(s)); }

    // The values kept beside the row of the card's version: of the siblings that are not shown,
    // of a deletion into another card, of a card's own values before a merge.
    std::map<Dot, Values> besideValues(Card &c)
    {
        std::map<Dot, Values> out;
        const Sibling *shown = c.version.shown();
        for (const Sibling &s : c.version.siblings) {
            if (ownValuesBeside(s, shown))
                out[s.dot] = valuesOf(c, s);
            if (!s.before.isNull())
                out[beforeKey(s)] = valuesOfBefore(c, s);
        }
        std::erase_if(out, [](const auto &x) { return x.second.isEmpty(); });
        return out;
    }

    // ---- Where the rows of a client are ------------------------------------------------------
    //
    // Every row that follows a client carries the card it was made for (working database). Its
    // code is where that card is: under the card while it lives here; under the card it went
    // into while that merge holds (and on, as far as the cards go); out of sight while the card
    // is deleted or not known here, under a code no client takes, named after the last card on
    // the way.

    struct Where {
        bool known = false;
        bool live = false;
        bool refused = false; // a record that cannot be counted on, without a row
        QString code;
        Id into;
    };

    static Where whereOf(const std::optional<Record> &r)
    {
        Where w;
        if (!r || r->rowMissing)
            return w;
        if (r->damaged) {
            // Refused: it keeps the row it holds; without one, its rows stay where they are.
            if (r->hasRow) {
                w.known = w.live = true;
                w.code = r->code;
            } else {
                w.refused = true;
            }
            return w;
        }
        if (r->version.isEmpty())
            return w;
        w.known = true;
        if (!r->version.deleted()) {
            w.live = true;
            w.code = r->code;
        } else {
            w.into = intoOf(r->version);
        }
        return w;
    }

    // A card as the working database holds it before the synchronisation writes, or after.
    Where whereOf(const Id &id, bool after)
    {
        if (const auto it = cards_.find(id); it != cards_.end()) {
            Card &c = it->second;
            if (after && !c.pinned && !c.version.isEmpty()) {
                Where w;
                w.known = true;
                if (c.live()) {
                    w.live = true;
                    w.code = c.code();
                } else {
                    w.into = intoOf(c.version);
                }
                return w;
            }
            return whereOf(c.w);
        }
        auto cached = recordsHere_.find(id);
        if (cached == recordsHere_.end())
            cached = recordsHere_.emplace(id, w_.byId(id)).first;
        return whereOf(cached->second);
    }

    // The code the rows of a card belong under (see above); empty where a record on the way
    // cannot be counted on: they stay where they are until it is mended.
    QString homeOf(const Id &card, bool after)
    {
        Id at = card;
        std::set<Id> seen;
        for (int depth = 0; depth < 64 && seen.insert(at).second; ++depth) {
            const Where w = whereOf(at, after);
            if (w.live)
                return w.code;
            if (w.refused)
                return QString();
            if (!w.known || w.into.isNull())
                break;
            at = w.into;
        }
        return apartCodeOf(at);
    }

    // Where the rows of a card are kept apart: a code no client takes (a code begins with a
    // letter or a digit), named after the card.
    QString apartCodeOf(const Id &card) { return apartCode(card, w_.codeWidth()); }

    // The cards whose rows are under the codes a card's rows were under (its own and those
    // of the cards that went into it).
    void rowsAround(const Id &card, const QString &recordCode, std::set<Id> *out)
    {
        QStringList from{homeOf(card, false)};
        if (!recordCode.isEmpty() && !from.contains(recordCode))
            from << recordCode;
        for (const QString &code : from)
            for (const Id &x : w_.cardsOfRowsUnder(code))
                out->insert(x);
    }

    // Each card's rows go where they belong (after: as the synchronisation ends).
    void place(const std::set<Id> &rowCards, bool after)
    {
        for (const Id &x : rowCards)
            if (const QString home = homeOf(x, after); !home.isEmpty())
                w_.placeRows(x, home);
    }

    // The practitioner's changes counted here move the rows that follow them: a card deleted
    // here keeps its rows out of sight (and those of the cards that went into it). Rows that
    // carry no card yet are given theirs.
    void placeRowsOfSettled(const std::vector<Id> &settledHere)
    {
        std::set<Id> rowCards;
        for (const Id &a : w_.adoptClientRows())
            rowCards.insert(a);
        for (const Id &z : settledHere) {
            const std::optional<Record> r = w_.byId(z);
            rowsAround(z, r ? r->code : QString(), &rowCards);
        }
        place(rowCards, false);
        recordsHere_.clear();
    }

    // ---- Writing ----------------------------------------------------------------------------

    struct Change {
        Card *card = nullptr;
        bool working = false;
        bool rowBefore = false; QString codeBefore; // the side's row before
        bool rowAfter = false;  QString codeAfter;  // and after
        bool valuesChange = false;                  // the row's values change
    };

    void write()
    {
        // Which cards change on which side.
        std::vector<Change> all, moving, plain;
        for (auto &[id, c] : cards_) {
            if (c.pinned || c.version.isEmpty())
                continue; // left as it is, or held nowhere (a row missing on the only side that had it)
            const bool wSame = sameRecord(c.w, c);
            const bool sSame = sameRecord(c.s, c);
            for (bool working : {true, false}) {
                if (working ? wSame : sSame)
                    continue;
                const std::optional<Record> &before = working ? c.w : c.s;
                Change ch;
                ch.card = &c;
                ch.working = working;
                ch.rowAfter = c.live();
                ch.codeAfter = c.code();
                if (before && before->live()) {
                    ch.rowBefore = true;
                    ch.codeBefore = before->code;
                }
                if (ch.rowAfter)
                    ch.valuesChange = !ch.rowBefore || before->version.shown()->digest != c.version.shown()->digest;
                all.push_back(ch);
                (working ? c.changedInWorking : c.changedInShared) = true;
            }
        }
        // The rows that follow the cards whose place here changes move with their records, in
        // the first part: a kill never leaves rows under a code their card's record does not
        // lead to.
        std::set<Id> rowCards;
        for (auto &[id, c] : cards_) {
            if (!c.changedInWorking && !(c.w && c.w->rowMissing))
                continue;
            if (homeOf(id, false) == homeOf(id, true))
                continue;
            const size_t had = rowCards.size();
            rowsAround(id, c.w ? c.w->code : QString(), &rowCards);
            c.rowsMove = rowCards.size() != had || rowCards.contains(id);
        }
        // Rows of no card here under a code a card comes to (a deleted card's, or rows that hold
        // no card and no client holds any more) leave it first.
        for (Change &ch : all) {
            if (!ch.working || !ch.rowAfter || (ch.rowBefore && ch.codeBefore == ch.codeAfter))
                continue;
            for (const Id &x : w_.cardsOfRowsUnder(ch.codeAfter))
                if (x != ch.card->id) {
                    rowCards.insert(x);
                    ch.card->rowsMove = true;
                }
        }
        // A card that another went into is written in the part of that card's deletion, on either
        // side: a kill never leaves a database (which other desks pull) with a deletion naming a
        // card it does not hold yet. The cards of a merge undone are written in one part too: a
        // kill never leaves the card given back beside the card it went into, both still one
        // person (which would then count as kept side by side).
        std::set<std::pair<bool, Id>> intoTargets, intoDeletions;
        for (const Change &ch : all)
            if (!ch.card->live() && !intoOf(ch.card->version).isNull()) {
                intoDeletions.insert({ch.working, ch.card->id});
                intoTargets.insert({ch.working, intoOf(ch.card->version)});
            }
        for (const Change &ch : all) {
            const bool occupied = ch.rowAfter && !ch.rowBefore && occupiedBefore(ch.working, ch.codeAfter);
            if ((ch.rowBefore && (!ch.rowAfter || ch.codeBefore != ch.codeAfter)) || occupied || (ch.working && ch.card->rowsMove) ||
                intoTargets.contains({ch.working, ch.card->id}) || intoDeletions.contains({ch.working, ch.card->id}) || ch.card->undone)
                moving.push_back(ch);
            else
                plain.push_back(ch);
        }
        for (auto &[id, c] : cards_) {
            if (c.changedInWorking)
                ++report_.taken;
            if (c.changedInShared)
                ++report_.given;
            logConflict(c);
        }
        const qint64 total = qint64(moving.size() + plain.size());
        qint64 done = 0;
        if (!moving.empty() || !rowCards.empty()) {
            writeMoving(moving);
            place(rowCards, true);
            done += qint64(moving.size());
            commit();
            progress(done, total);
        }
        const size_t part = size_t(std::max(1, o_.part));
        for (size_t from = 0; from < plain.size(); from += part) {
            const size_t to = std::min(plain.size(), from + part);
            for (size_t i = from; i < to; ++i) {
                writePlain(plain[i]);
                // How far the work is, as it goes, whatever the size of a part.
                if (++done % kProgressEvery == 0 && i + 1 < to)
                    progress(done, total);
            }
            commit();
            progress(done, total);
        }
    }

    void writeMoving(std::vector<Change> &changes)
    {
        // The rows that leave their codes first, under temporary codes; then they arrive.
        for (Change &ch : changes) {
            Store &st = store(ch.working);
            if (!ch.rowBefore || (ch.rowAfter && ch.codeBefore == ch.codeAfter))
                continue;
            if (ch.rowAfter) {
                if (ch.card->temp.isEmpty())
                    ch.card->temp = tempCode();
                st.renameRow(ch.codeBefore, ch.card->temp);
            } else {
                st.removeRow(ch.codeBefore);
            }
        }
        for (Change &ch : changes) {
            if (!ch.rowAfter)
                continue;
            Store &st = store(ch.working);
            Card &c = *ch.card;
            if (ch.rowBefore && ch.codeBefore != ch.codeAfter) {
                st.renameRow(c.temp, ch.codeAfter);
                if (ch.valuesChange)
                    st.putRow(ch.codeAfter, c.id, valuesOf(c, *c.version.shown()), true);
            } else if (ch.valuesChange || !ch.rowBefore) {
                st.putRow(ch.codeAfter, c.id, valuesOf(c, *c.version.shown()), ch.rowBefore);
            }
        }
        for (Change &ch : changes)
            writeRecord(ch);
    }

    void writePlain(Change &ch)
    {
        Store &st = store(ch.working);
        Card &c = *ch.card;
        if (ch.rowAfter && (ch.valuesChange || !ch.rowBefore))
            st.putRow(ch.codeAfter, c.id, valuesOf(c, *c.version.shown()), ch.rowBefore);
        writeRecord(ch);
    }

    void writeRecord(const Change &ch)
    {
        Card &c = *ch.card;
        if (ch.working)
            keepGeneratorPast(c.version.shown()->code);
        Record r;
        r.id = c.id;
        r.version = c.version;
        r.code = c.version.shown()->code;
        r.hasRow = c.live();
        const bool rowWritten = ch.rowBefore != ch.rowAfter || (ch.rowAfter && (ch.valuesChange || ch.codeBefore != ch.codeAfter));
        r.person = c.live() ? c.person : Digest{};
        // A row written takes the person of its values (a stored one may be damaged).
        if (c.live() && ch.rowAfter && (ch.valuesChange || !ch.rowBefore))
            r.person = store(ch.working).personOf(valuesOf(c, *c.version.shown()));
        store(ch.working).writeRecord(r, besideValues(c));
        // The pulls hear of a record whose row this leaves as it was: the other desks' of a
        // shared one; this desk's next one of a working one (a push may have brought it from
        // another shared database than the one the desk's pulls go by the journals with).
        if (!rowWritten)
            store(ch.working).journal(r.code);
    }

    // Changes made side by side: the values that are no longer shown go to the log.
    void logConflict(Card &c)
    {
        if (c.pinned)
            return;
        // Two values under one dot (a forged or damaged record): the one that did not win.
        for (const Sibling &gone : c.displaced) {
            ++report_.conflicts;
            if (gone.deleted)
                continue;
            log_.line(QStringLiteral("SYNCHR. %1 holds two changes under one mark; the one that wins is kept; the values of "
                                     "the other were: %2")
                          .arg(gone.code, w_.describe(valuesOf(c, gone))));
        }
        // A card a database holds without a history (its record lost, or from before versions
        // were kept) whose values a counted change elsewhere is written over: the values it had.
        if (const Sibling *now = c.version.shown(); now && !now->deleted)
            for (auto [side, st, where] : {std::tuple{&c.w, &w_, QStringLiteral("here")},
                                           std::tuple{&c.s, &s_, QStringLiteral("in the shared client database")}}) {
                const std::optional<Record> &r = *side;
                if (!r || !r->live() || !r->version.vector.isEmpty() || r->version.shown()->digest == now->digest)
                    continue;
                log_.line(QStringLiteral("SYNCHR. %1 had no history %2; a change counted elsewhere is shown; the values %2 were: %3")
                              .arg(r->code, where, st->describe(st->values(*r, *r->version.shown()))));
            }
        // The changes made side by side as both sides' versions joined: a merge or a new code
        // written over them afterwards does not keep the values that lost (a merge undone says
        // which values each card took back).
        if (c.joined.siblings.size() < 2 || c.undone)
            return;
        const Sibling *shown = c.joined.shown();
        for (auto [side, st, where] : {std::tuple{&c.w, &w_, QStringLiteral("here")},
                                       std::tuple{&c.s, &s_, QStringLiteral("in the shared client database")}}) {
            const std::optional<Record> &r = *side;
            if (!r || !r->live() || !shown)
                continue;
            const Sibling *was = r->version.shown();
            if (*was == *shown || !findSibling(c.joined, *was))
                continue;
            ++report_.conflicts;
            log_.line(QStringLiteral("SYNCHR. %1 was changed %2 and elsewhere without knowledge of each other; the later change "
                                     "is shown; the values %2 were: %3")
                          .arg(was->code, where, st->describe(valuesOf(c, *was))));
        }
    }

    void progress(qint64 done, qint64 total)
    {
        if (o_.progress)
            o_.progress(done, total);
    }

    // Whether a row of the side held code before the synchronisation (a card that moves away
    // from it, or one that stays).
    bool occupiedBefore(bool working, const QString &code)
    {
        if (!occupiedKnown_) {
            for (const auto &[id, c] : cards_)
                for (bool w : {true, false}) {
                    const std::optional<Record> &r = w ? c.w : c.s;
                    if (r && (r->live() || (r->damaged && r->hasRow)))
                        occupied_[w ? 0 : 1].insert(r->code);
                }
            occupiedKnown_ = true;
        }
        return occupied_[working ? 0 : 1].contains(code);
    }

    Store &store(bool working) { return working ? w_ : s_; }

    // A code for a client row on its way within one part of the writing (never one a card or
    // rows kept apart take).
    QString tempCode() { return QStringLiteral("~~%1").arg(++temps_, 0, 36); }

    Store &w_;
    Store &s_;
    const Options &o_;
    Log &log_;
    ReplicaState *wr_ = nullptr;
    ReplicaState *sr_ = nullptr;
    std::map<Id, quint64> known_;
    std::map<Id, Card> cards_;
    std::map<Id, std::optional<Record>> recordsHere_; // working records of cards not read as cards_
    QSet<QString> looked_;
    QSet<QString> occupied_[2];
    bool occupiedKnown_ = false;
    bool topLogged_ = false;
    bool endLogged_ = false;
    QSet<QByteArray> lookedPersons_;
    Report &report_;
    qint64 next_ = -1;
    std::set<qint64> used_; // the code numbers held or had (allocate)
    int temps_ = 0;
};

} // namespace

void synchronise(Store &working, Store &shared, const Options &options, Log &log, Report &report)
{
    report = Report{};
    Engine(working, shared, options, log, report).run();
}

} // namespace cards
