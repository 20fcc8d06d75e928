#include "tests/sync/Simulation.h"

#include <QDate>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace simtest {

QString Event::text() const
{
    static const char *const names[] = {"accept",   "same person", "edit",       "delete",    "measure",
                                        "start",    "desk away",   "desk back",  "share away", "share back",
                                        "backup",   "restore",     "new shared", "clock off", "clock back"};
    return QStringLiteral("%1 desk %2 (%3, %4)").arg(QLatin1String(names[kind])).arg(desk).arg(a).arg(b);
}

QString Scenario::text() const
{
    QStringList lines{QStringLiteral("seed %1, %2 desks:").arg(seed).arg(desks)};
    for (const Event &e : events)
        lines << QStringLiteral("  ") + e.text();
    return lines.join(u'\n');
}

Scenario scenarioOf(std::uint64_t seed, int most)
{
    std::mt19937_64 rng(seed);
    const auto pick = [&rng](int n) { return int(rng() % std::uint64_t(n)); };
    Scenario s;
    s.seed = seed;
    s.desks = 2 + pick(3);
    // How often each kind comes.
    static const int weights[Event::Kinds] = {14, 3, 12, 6, 8, 12, 3, 3, 3, 3, 3, 2, 2, 2, 2};
    int total = 0;
    for (int w : weights)
        total += w;
    const int count = most / 3 + pick(most - most / 3 + 1);
    for (int i = 0; i < count; ++i) {
        int r = pick(total);
        int kind = 0;
        while (r >= weights[kind])
            r -= weights[kind++];
        Event e;
        e.kind = Event::Kind(kind);
        e.desk = pick(s.desks);
        e.a = pick(1000);
        e.b = pick(1000);
        s.events.push_back(e);
    }
    return s;
}

Scenario shortest(const Scenario &failing, const Run &run)
{
    Scenario best = failing;
    // Runs of events left out, halving; then one at a time until nothing more goes.
    for (size_t chunk = std::max<size_t>(1, best.events.size() / 2); chunk >= 1; chunk /= 2) {
        for (bool shrunk = true; shrunk;) {
            shrunk = false;
            for (size_t at = 0; at + chunk <= best.events.size();) {
                Scenario trial = best;
                trial.events.erase(trial.events.begin() + qsizetype(at), trial.events.begin() + qsizetype(at + chunk));
                if (!run(trial).isEmpty()) {
                    best = trial;
                    shrunk = true;
                } else {
                    at += chunk;
                }
            }
        }
        if (chunk == 1)
            break;
    }
    return best;
}

} // namespace simtest

// ---- The world and its oracle ------------------------------------------------------------------

namespace simtest {

namespace {

using cards::Id;
using cards::Record;
using cards::Values;

struct Person {
    const char *name;
    const char *surname;
    QDate birthday;
};

const Person kPersons[] = {
    {"Ann", "Berg", QDate(1980, 5, 17)},  {"Bob", "Cole", QDate(1975, 1, 2)},  {"Cleo", "Dahl", QDate(1990, 12, 31)},
    {"Dora", "Eck", QDate(1965, 7, 7)},   {"Erik", "Falk", QDate(2001, 3, 3)}, {"Zoe", "Gray", QDate(1999, 9, 9)},
};
constexpr int kPersonCount = int(sizeof kPersons / sizeof kPersons[0]);
const char *const kCities[] = {"Oslo", "Riga", "Kiel", "Bonn", "Graz"};

Values valuesOf(int person, int city)
{
    const Person &p = kPersons[person % kPersonCount];
    return {QString::fromLatin1(p.name), QString::fromLatin1(p.surname), p.birthday, QString::fromLatin1(kCities[city % 5])};
}

QString personKey(const Values &v)
{
    return v.value(0).toString() + u'|' + v.value(1).toString() + u'|' + v.value(2).toDate().toString(Qt::ISODate);
}

struct OracleEvent {
    enum Kind { Change, Delete, Merge } kind = Change;
    Id card;
    Values values; // a change
    Id into;       // a merge
    std::set<int> past;
    bool byUser = true;
    bool voided = false; // edits that left the card as it was when counted
};

class World {
public:
    World(const Scenario &s, Driver &d) : s_(s), d_(d) {}

    QString run()
    {
        d_.open(s_.desks);
        practice_ = d_.newShared();
        away_.assign(size_t(s_.desks), false);
        shareAway_.assign(size_t(s_.desks), false);
        clock_.assign(size_t(s_.desks), 0);
        for (size_t i = 0; i < s_.events.size() && failure_.isEmpty(); ++i) {
            step_ = int(i);
            time_ += 1000 + qint64((s_.events[i].a * 7919 + s_.events[i].b) % 600) * 1000;
            play(s_.events[i]);
        }
        if (failure_.isEmpty())
            settleDown();
        if (failure_.isEmpty())
            check();
        return failure_;
    }

private:
    qint64 now(int desk) const { return kEpoch + time_ + clock_[size_t(desk)]; }
    static constexpr qint64 kEpoch = 1765000000000LL;

    int view(int desk) const
    {
        if (away_[size_t(desk)])
            return -1;
        if (shareAway_[size_t(desk)])
            return fresh_;
        return practice_;
    }
    int dbOf(int desk) const { return desk; }

    void fail(const QString &what)
    {
        if (failure_.isEmpty())
            failure_ = QStringLiteral("after event %1: %2").arg(step_).arg(what);
    }

    // The live cards of a desk by code, in code order.
    QStringList liveCodes(int desk) { return QStringList(rowsKeys(d_.rows(desk))); }
    static QList<QString> rowsKeys(const std::map<QString, Values> &rows)
    {
        QList<QString> out;
        for (const auto &[code, v] : rows)
            out << code;
        return out;
    }
    Id idAt(int desk, const QString &code) { return d_.idAt(desk, code); }

    // A practitioner's change at a desk; it counts with the desk's next synchronisation, as
    // a change of the card unless the card is then as it was when last counted.
    int event(OracleEvent e, int desk)
    {
        e.past = known_[desk][e.card];
        events_.push_back(e);
        const int n = int(events_.size()) - 1;
        known_[desk][e.card].insert(n);
        Pending &p = pending_[desk][e.card];
        if (p.events.empty())
            p.base = valuesBefore_;
        p.events.push_back(n);
        return n;
    }

    // The desk's changes are counted: edits that left a card as it was are no change.
    // rows: the desk's cards as they were counted, with their ids.
    void counted(int desk, const std::map<Id, Values> &rows)
    {
        for (auto &[card, p] : pending_[desk]) {
            if (!p.base)
                continue;
            const auto it = rows.find(card);
            const bool same = it != rows.end() && it->second == *p.base;
            if (!same)
                continue;
            for (int e : p.events) {
                events_[size_t(e)].voided = true;
                known_[desk][card].erase(e);
            }
        }
        pending_[desk].clear();
    }

    void play(const Event &e)
    {
        const int desk = e.desk % s_.desks;
        switch (e.kind) {
        case Event::Accept:
            accept(desk, valuesOf(e.a, e.b), e);
            break;
        case Event::SamePerson:
            accept(desk, valuesOf(e.a, e.b), e);
            accept(e.b % s_.desks, valuesOf(e.a, e.b + 1), {e.kind, e.desk, e.b, e.a});
            break;
        case Event::Edit: {
            const QStringList codes = liveCodes(desk);
            if (codes.isEmpty())
                return;
            const QString code = codes[e.a % codes.size()];
            Values v = d_.rows(desk).at(code);
            if (e.b % 2) {
                const Values other = valuesOf(e.b / 2, 0);
                v[0] = other[0];
            } else {
                v[3] = QString::fromLatin1(kCities[(e.b / 2) % 5]);
            }
            const Id id = idAt(desk, code);
            valuesBefore_ = d_.rows(desk).at(code);
            d_.edit(desk, code, v, now(desk));
            event({OracleEvent::Change, id, v, {}, {}, true}, desk);
            push(desk, code, e);
            break;
        }
        case Event::Delete: {
            const QStringList codes = liveCodes(desk);
            if (codes.isEmpty())
                return;
            const QString code = codes[e.a % codes.size()];
            const Id id = idAt(desk, code);
            valuesBefore_ = d_.rows(desk).at(code);
            d_.remove(desk, code, now(desk));
            event({OracleEvent::Delete, id, {}, {}, {}, true}, desk);
            push(desk, code, e);
            break;
        }
        case Event::Measure: {
            const QStringList codes = liveCodes(desk);
            if (codes.isEmpty())
                return;
            const QString code = codes[e.a % codes.size()];
            const int test = int(testCard_.size());
            testCard_.push_back(idAt(desk, code));
            testPerson_.push_back(personKey(d_.rows(desk).at(code)));
            d_.measure(desk, code, test);
            break;
        }
        case Event::Start:
            sync(desk, QString(), kill(e));
            break;
        case Event::DeskAway:
            away_[size_t(desk)] = true;
            break;
        case Event::DeskBack:
            away_[size_t(desk)] = false;
            break;
        case Event::ShareAway:
        case Event::ShareBack:
            for (int d = 0; d < s_.desks; ++d)
                if (d == desk || e.a % 3 == 0)
                    shareAway_[size_t(d)] = e.kind == Event::ShareAway;
            break;
        case Event::Backup:
            backups_.push_back(d_.copyOf(practice_, e.b % 2));
            known_[backups_.back()] = known_[practice_];
            break;
        case Event::Restore:
            if (backups_.empty())
                return;
            {
                const int copy = backups_[size_t(e.a) % backups_.size()];
                d_.putBack(practice_, copy);
                known_[practice_] = known_[copy];
            }
            break;
        case Event::NewShared:
            if (!shareAway_[size_t(desk)] || fresh_ >= 0)
                return;
            fresh_ = d_.newShared();
            break;
        case Event::ClockOff: {
            const qint64 by = (e.a % 2 ? 86400000LL : 3600000LL) * (e.b % 2 ? -1 : 1);
            clock_[size_t(desk)] = by;
            break;
        }
        case Event::ClockBack:
            clock_[size_t(desk)] = 0;
            break;
        case Event::Kinds:
            break;
        }
    }

    static int kill(const Event &e) { return (e.a * 31 + e.b) % 9 == 0 ? e.b % 4 : -1; }

    void accept(int desk, const Values &v, const Event &e)
    {
        const auto [id, code] = d_.accept(desk, v, now(desk));
        valuesBefore_.reset();
        event({OracleEvent::Change, id, v, {}, {}, true}, desk);
        push(desk, code, e);
    }

    void push(int desk, const QString &code, const Event &e) { sync(desk, code, kill(e)); }

    // A synchronisation, and what the oracle learns of it.
    bool sync(int desk, const QString &push, int killAt)
    {
        const int shared = view(desk);
        d_.see(desk, shared);
        if (shared < 0)
            return false;
        const auto before = [this](int db) {
            std::map<Id, Record> out;
            for (Record &r : d_.records(db))
                out.emplace(r.id, std::move(r));
            return out;
        };
        const std::map<Id, Record> wBefore = before(desk), sBefore = before(shared);
        std::map<Id, Values> rowsBefore;
        for (const auto &[code, v] : d_.rows(desk))
            rowsBefore[d_.idAt(desk, code)] = v;
        const Driver::Outcome o = d_.sync(desk, push, now(desk), killAt);
        if (!o.reached)
            return false;
        if (o.settled)
            counted(desk, rowsBefore);
        const std::map<Id, Record> wAfter = before(desk), sAfter = before(shared);
        std::set<Id> refused(o.report.refusedIds.begin(), o.report.refusedIds.end());
        // What both sides have seen of each card compared (a killed sync: of the cards whose
        // record it wrote, on that side).
        for (const Id &id : o.report.compared) {
            if (refused.contains(id))
                continue;
            std::set<int> both = known_[desk][id];
            both.insert(known_[shared][id].begin(), known_[shared][id].end());
            for (const cards::Made &m : o.report.made)
                if (m.card == id && covered(wAfter, sAfter, m))
                    both.insert(madeEvent(m, known_[desk][id], known_[shared][id]));
            // A killed synchronisation wrote some cards: a side learnt what the other had of a
            // card when its version now holds everything the other's held.
            const auto learnt = [&](const std::map<Id, Record> &mine, const std::map<Id, Record> &theirs) {
                const auto x = mine.find(id), y = theirs.find(id);
                if (x == mine.end())
                    return false;
                return y == theirs.end() || x->second.version.vector.includes(y->second.version.vector);
            };
            if (o.ended || learnt(wAfter, sBefore))
                known_[desk][id] = both;
            if (o.ended || learnt(sAfter, wAfter))
                known_[shared][id] = both;
        }
        if (!o.ended)
            return true;
        writes_ = writes_ || o.report.anyWrite() || o.report.taken + o.report.given > 0;
        return true;
    }

    // Whether a version the synchronisation made reached a database (it may have been killed first).
    static bool covered(const std::map<Id, Record> &w, const std::map<Id, Record> &s, const cards::Made &m)
    {
        for (const auto *side : {&w, &s}) {
            const auto it = side->find(m.card);
            if (it != side->end() && it->second.version.vector.covers(m.sibling.dot))
                return true;
        }
        return false;
    }

    int madeEvent(const cards::Made &m, const std::set<int> &a, const std::set<int> &b)
    {
        const auto key = std::make_pair(m.card, m.sibling.dot);
        const auto it = made_.find(key);
        if (it != made_.end())
            return it->second;
        OracleEvent e;
        e.card = m.card;
        e.byUser = false;
        e.past = a;
        e.past.insert(b.begin(), b.end());
        if (m.sibling.deleted) {
            e.kind = OracleEvent::Merge;
            e.into = m.sibling.into;
        } else {
            e.kind = OracleEvent::Change;
            e.values = d_.worldValues(m.values);
        }
        events_.push_back(e);
        made_[key] = int(events_.size()) - 1;
        return int(events_.size()) - 1;
    }

    // Every desk back, its clock right, started again until nothing changes.
    void settleDown()
    {
        std::fill(away_.begin(), away_.end(), false);
        std::fill(shareAway_.begin(), shareAway_.end(), false);
        std::fill(clock_.begin(), clock_.end(), 0);
        for (int round = 0; round < 8; ++round) {
            writes_ = false;
            time_ += 60000;
            for (int d = 0; d < s_.desks; ++d)
                if (!sync(d, QString(), -1))
                    return fail(QStringLiteral("desk %1 does not reach the shared database at the end").arg(d));
            if (!writes_)
                return;
        }
        fail(QStringLiteral("the desks still write after 8 rounds of starts"));
    }

    // The events of a card that no other event of it has seen.
    std::vector<int> lastOf(const Id &card) const
    {
        std::set<int> all, seen;
        for (size_t i = 0; i < events_.size(); ++i)
            if (events_[i].card == card && !events_[i].voided) {
                all.insert(int(i));
                seen.insert(events_[i].past.begin(), events_[i].past.end());
            }
        std::vector<int> out;
        for (int e : all)
            if (!seen.contains(e))
                out.push_back(e);
        return out;
    }

    void check()
    {
        const int shared = practice_;
        const std::vector<Record> records = d_.records(shared);
        const std::map<QString, Values> rows = d_.rows(shared);
        std::map<Id, const Record *> byId;
        for (const Record &r : records)
            byId[r.id] = &r;
        // The same list everywhere.
        const auto listOf = [this](int db) {
            std::map<Id, std::pair<QString, Values>> out;
            const std::map<QString, Values> rs = d_.rows(db);
            for (const Record &r : d_.records(db))
                if (r.live())
                    out[r.id] = {r.code, rs.count(r.code) ? rs.at(r.code) : Values{}};
            return out;
        };
        const auto list = listOf(shared);
        if (list.size() != rows.size())
            return fail(QStringLiteral("the shared database holds %1 rows for %2 live cards").arg(rows.size()).arg(list.size()));
        for (int d = 0; d < s_.desks; ++d) {
            const auto mine = listOf(d);
            if (mine != list)
                return fail(QStringLiteral("desk %1 holds another list than the shared database (%2 cards and %3)")
                                .arg(d)
                                .arg(mine.size())
                                .arg(list.size()));
            if (d_.rows(d).size() != mine.size())
                return fail(QStringLiteral("desk %1 holds rows of no live card").arg(d));
        }
        // No person twice.
        std::set<QString> persons;
        for (const auto &[id, cv] : list)
            if (!persons.insert(personKey(cv.second)).second)
                return fail(QStringLiteral("%1 is twice in the list").arg(personKey(cv.second)));
        // Each card: live as its last changes say, showing one of them; nothing lost.
        std::set<Id> cardsSeen;
        for (const OracleEvent &e : events_)
            if (!e.voided)
                cardsSeen.insert(e.card);
        for (const Id &card : cardsSeen) {
            const std::vector<int> last = lastOf(card);
            bool change = false;
            std::vector<Values> shownMayBe;
            for (int e : last)
                if (events_[size_t(e)].kind == OracleEvent::Change) {
                    change = true;
                    shownMayBe.push_back(events_[size_t(e)].values);
                }
            const auto it = list.find(card);
            const bool live = it != list.end();
            if (live != change)
                return fail(QStringLiteral("card %1 is %2, its last changes say %3")
                                .arg(card.hex().left(8), live ? QStringLiteral("live") : QStringLiteral("deleted"),
                                     change ? QStringLiteral("live") : QStringLiteral("deleted")));
            if (live && std::find(shownMayBe.begin(), shownMayBe.end(), it->second.second) == shownMayBe.end())
                return fail(QStringLiteral("card %1 shows values of no last change of it: %2")
                                .arg(card.hex().left(8), personKey(it->second.second)));
            if (!live && lost(card, list))
                return fail(QStringLiteral("card %1 is lost: deleted by no one and gone into no live card").arg(card.hex().left(8)));
        }
        // Every test under its own person: under its card (or the card it went into), or under
        // a card of the person it was measured on; under no card only when its card, or a card it
        // went into, is deleted.
        for (int d = 0; d < s_.desks; ++d) {
            for (const auto &[code, test] : d_.tests(d)) {
                const Id card = testCard_[size_t(test)];
                const Id at = home(card, list);
                const QString person = testPerson_[size_t(test)];
                const Id *under = nullptr;
                for (const auto &[id, cv] : list)
                    if (cv.first == code)
                        under = &id;
                // The cards it went into, and those they went into, at any time.
                std::set<Id> reached{card};
                for (bool grew = true; grew;) {
                    grew = false;
                    for (const OracleEvent &e : events_)
                        if (reached.contains(e.card) && e.kind == OracleEvent::Merge && !e.voided)
                            grew = reached.insert(e.into).second || grew;
                }
                bool mergedIntoDeleted = false;
                std::set<Id> mergedInto;
                for (const Id &x : reached) {
                    if (x == card)
                        continue;
                    const Id into = home(x, list);
                    if (into.isNull())
                        mergedIntoDeleted = true;
                    else
                        mergedInto.insert(into);
                }
                if (under) {
                    if (*under != at && !mergedInto.contains(*under) && personKey(list.at(*under).second) != person) {
                        QStringList went;
                        for (const Id &x : reached)
                            went << x.hex().left(8);
                        return fail(QStringLiteral("desk %1: test %2 of card %3 (%4) is under %5 (%7), another person (%6); it "
                                                   "went into %8")
                                        .arg(d)
                                        .arg(test)
                                        .arg(card.hex().left(8), person, code, personKey(list.at(*under).second),
                                             under->hex().left(8), went.join(u' ')));
                    }
                } else if (!at.isNull() && !mergedIntoDeleted) {
                    return fail(QStringLiteral("desk %1: test %2 of card %3 is under %4, no card's, not under %5")
                                    .arg(d)
                                    .arg(test)
                                    .arg(card.hex().left(8), code, list.at(at).first));
                }
            }
        }
    }

    // A card that is not live was lost when neither it nor a card it went into (of the same
    // person) lives or was deleted by a practitioner.
    bool lost(const Id &card, const std::map<Id, std::pair<QString, Values>> &list, int depth = 0) const
    {
        if (list.contains(card) || deletedByUser(card))
            return false;
        if (depth > 16)
            return true;
        for (int e : lastOf(card))
            if (events_[size_t(e)].kind == OracleEvent::Merge && !lost(events_[size_t(e)].into, list, depth + 1))
                return false;
        return true;
    }

    bool deletedByUser(const Id &card) const
    {
        for (const OracleEvent &e : events_)
            if (e.card == card && e.kind == OracleEvent::Delete && e.byUser)
                return true;
        return false;
    }

    // The live card a card's rows belong to at the end: itself, or the card it went into.
    Id home(const Id &card, const std::map<Id, std::pair<QString, Values>> &list, int depth = 0) const
    {
        if (list.contains(card))
            return card;
        if (depth > 16)
            return {};
        for (int e : lastOf(card))
            if (events_[size_t(e)].kind == OracleEvent::Merge)
                return home(events_[size_t(e)].into, list, depth + 1);
        return {};
    }

    const Scenario &s_;
    Driver &d_;
    int practice_ = -1;
    int fresh_ = -1;
    std::vector<bool> away_, shareAway_;
    std::vector<qint64> clock_;
    std::vector<int> backups_;
    qint64 time_ = 0;
    int step_ = 0;
    bool writes_ = false;
    QString failure_;
    std::vector<OracleEvent> events_;
    std::map<int, std::map<Id, std::set<int>>> known_;
    std::map<std::pair<Id, cards::Dot>, int> made_;
    std::vector<Id> testCard_;
    std::vector<QString> testPerson_;
    struct Pending {
        std::optional<Values> base; // the card's values before the first change (none: a new card)
        std::vector<int> events;
    };
    std::map<int, std::map<Id, Pending>> pending_;
    std::optional<Values> valuesBefore_;
};

} // namespace

QString runScenario(const Scenario &s, Driver &driver)
{
    return World(s, driver).run();
}

} // namespace simtest
