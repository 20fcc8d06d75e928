// The synchronisation's rules proven by simulation, in memory: random scenarios of 2 to 5 desks
// and 1 to 3 shared databases (tests/sync/Simulation.h), each run through the real engine
// (core/CardSync.h) against stores in memory (tests/sync/MemoryStore.h), with kills between
// the commits of a synchronisation and failures at a write, its pulls narrowed by the change
// journals as the program narrows them (core/PullJournal.h), and checked by the oracle after
// every synchronisation and at the end. A failing seed prints its shortest scenario and its
// log; every seed that ever failed is kept in the table below and runs first.

#include "tests/sync/MemoryStore.h"
#include "tests/sync/Simulation.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace simtest;

namespace {

struct Killed {};
struct Failed {};

// A store whose write fails from the n-th one of a synchronisation on (the count shared by
// both sides), as a database refuses a statement: the synchronisation stops there.
class FailingStore : public MemoryStore {
public:
    FailingStore(MemoryDb &db, int *writesLeft) : MemoryStore(db), left_(writesLeft) {}

    void setReplica(const Id &id, quint64 counter) override { wrote(); MemoryStore::setReplica(id, counter); }
    void setPeer(const Id &replica, const cards::Peer &peer) override { wrote(); MemoryStore::setPeer(replica, peer); }
    void setLearnt() override { wrote(); MemoryStore::setLearnt(); }
    void removeRow(const QString &code) override { wrote(); MemoryStore::removeRow(code); }
    void putRow(const QString &code, const Id &card, const Values &v, bool exists) override
    {
        wrote(); MemoryStore::putRow(code, card, v, exists);
    }
    void renameRow(const QString &from, const QString &to) override { wrote(); MemoryStore::renameRow(from, to); }
    void writeRecord(const Record &r, const std::map<cards::Dot, Values> &values) override { wrote(); MemoryStore::writeRecord(r, values); }
    void dropRecord(const Id &id) override { wrote(); MemoryStore::dropRecord(id); }
    void clearChanged(const Id &id) override { wrote(); MemoryStore::clearChanged(id); }
    void placeRows(const Id &card, const QString &code) override { wrote(); MemoryStore::placeRows(card, code); }
    void moveGeneratorTo(qint64 number) override { wrote(); MemoryStore::moveGeneratorTo(number); }

private:
    void wrote()
    {
        if (*left_ >= 0 && (*left_)-- == 0)
            throw Failed{};
    }
    int *left_;
};

class Lines : public cards::Log {
public:
    void line(const QString &text) override { lines << text; }
    QStringList lines;
};

constexpr qint64 kTopNumber = 99999999; // Q799999999, the last code of ten characters
constexpr int kMostNarrowed = 2000;      // codes a pull narrows to, beyond which it compares in full

class MemoryDriver : public Driver {
public:
    // everyPullFull: every pull compares every card and a push only its card, as the driver did
    // before its pulls were narrowed by the journals (what a kept scenario was found with).
    MemoryDriver(std::uint64_t seed, bool noting, bool everyPullFull = false)
        : rng_(seed ^ 0x5eed5eedULL), noting_(noting), everyPullFull_(everyPullFull)
    {
        cards::setRandomIds([this] { return nextId(); });
    }
    ~MemoryDriver() override { cards::setRandomIds({}); }

    bool throughDatabases() const override { return false; }
    int newWorking() override { return add(fresh(true)); }
    int newShared() override { return add(fresh(false)); }
    int copyOf(int db, bool gbak) override
    {
        auto copy = std::make_unique<MemoryDb>(*dbs_[size_t(db)]);
        copy->live = copy->committed;
        if (gbak) // restored from a backup: another database to the journals' marks
            copy->live.created = copy->committed.created = ++made_;
        const int n = add(std::move(copy));
        kept_[n] = kept_[db];
        return n;
    }
    void putBack(int db, int copy) override
    {
        *dbs_[size_t(db)] = *dbs_[size_t(copy)];
        kept_[db] = kept_[copy];
        if (noting_)
            note(QStringLiteral("database %1 put back from %2").arg(db).arg(copy));
    }
    int workingFrom(int copy) override { return copyOf(copy, false); }

    Written accept(int db, const Values &v, qint64 at, const QString &given) override
    {
        MemoryDb &m = *dbs_[size_t(db)];
        QString code = given;
        while (code.isEmpty() || (given.isEmpty() && m.live.rows.contains(code)))
            code = QStringLiteral("Q7%1").arg(++m.live.generator);
        const Id id = m.insert(code, v, at, nextId());
        if (noting_)
            note(QStringLiteral("database %1: %2 accepted as %3 (%4)").arg(db).arg(text(v), code, id.hex().left(8)));
        return {id, code, m.lastWrite(id)};
    }
    Id edit(int db, const QString &code, const Values &v, qint64 at) override
    {
        MemoryDb &m = *dbs_[size_t(db)];
        if (noting_)
            note(QStringLiteral("database %1: %2 edited: %3").arg(db).arg(code, text(v)));
        m.update(code, v, at);
        return m.lastWrite(m.liveRecordAt(code));
    }
    Id remove(int db, const QString &code, qint64 at) override
    {
        MemoryDb &m = *dbs_[size_t(db)];
        if (noting_)
            note(QStringLiteral("database %1: %2 deleted").arg(db).arg(code));
        const Id id = m.liveRecordAt(code);
        m.remove(code, at);
        return m.lastWrite(id);
    }
    // The store in memory keeps the tests alone of the rows that follow a client.
    QStringList followingTables() const override { return {QStringLiteral("TESTS")}; }
    void measure(int db, const QString &code, int test, const QStringList &) override
    {
        if (noting_)
            note(QStringLiteral("database %1: %2 measured, test %3").arg(db).arg(code).arg(test));
        dbs_[size_t(db)]->measure(code, test);
    }

    void damage(int db, const Id &card, Damage how) override
    {
        MemoryDb &m = *dbs_[size_t(db)];
        Kept &k = kept_[db];
        if (how == Damage::Person) {
            if (noting_)
                note(QStringLiteral("database %1: every PERSON set to one value").arg(db));
            for (auto &[id, r] : m.live.records) {
                k.persons[id] = r.person;
                r.person = kOnePerson;
            }
        } else if (ofColumn(how)) {
            if (noting_)
                note(QStringLiteral("database %1: a column of the record of %2 damaged (%3)").arg(db).arg(card.hex().left(8)).arg(int(how)));
            Record &r = m.live.records.at(card);
            k.records[card] = r;
            switch (how) {
            case Damage::Code:
                r.code = damagedCode(card);
                break;
            case Damage::CodeTwice:
                for (const auto &[code, id] : m.live.rowCard)
                    if (id != card && m.live.rows.contains(code)) {
                        r.code = code;
                        break;
                    }
                break;
            case Damage::Live:
                m.live.rowLive[card] = !m.live.rowLive[card];
                break;
            case Damage::OnePerson:
                r.person = kOnePerson;
                break;
            default: // ChangedAt: read only while a writer's change waits to be counted
                m.live.changedAt[card] = 0;
                break;
            }
            k.damagedCodes[card] = r.code;
        } else {
            if (noting_)
                note(QStringLiteral("database %1: the record of %2 damaged (%3)").arg(db).arg(card.hex().left(8)).arg(int(how)));
            Record &r = m.live.records.at(card);
            k.records[card] = r;
            if (how == Damage::Raised) {
                cards::VersionVector raised;
                for (const auto &e : r.version.vector.entries())
                    raised.set(e.replica, cards::kMaxCounter);
                r.version.vector = raised;
            } else {
                r.version = {};
                r.damaged = true;
            }
        }
        m.commit();
    }
    void mend(int db, const Id &card, Damage how) override
    {
        MemoryDb &m = *dbs_[size_t(db)];
        Kept &k = kept_[db];
        if (noting_)
            note(QStringLiteral("database %1: mended (%2)").arg(db).arg(card.isNull() ? QStringLiteral("PERSON") : card.hex().left(8)));
        if (how == Damage::Person) {
            for (auto &[id, r] : m.live.records)
                if (r.person == kOnePerson && k.persons.contains(id))
                    r.person = k.persons.at(id);
            k.persons.clear();
        } else if (ofColumn(how)) {
            // Where it still holds: the column as the record's row and values have it.
            if (holds(db, card, how)) {
                Record &r = m.live.records.at(card);
                const QString row = m.live.rowOf(card);
                if (how == Damage::Code || how == Damage::CodeTwice)
                    r.code = row.isEmpty() ? k.records.at(card).code : row;
                else if (how == Damage::Live)
                    m.live.rowLive[card] = !row.isEmpty();
                else if (how == Damage::OnePerson)
                    r.person = k.records.at(card).person;
            }
            k.records.erase(card);
            k.damagedCodes.erase(card);
        } else {
            // The version as it was; the rest of the record as the program left it.
            Record &r = m.live.records.at(card);
            r.version = k.records.at(card).version;
            r.damaged = false;
            k.records.erase(card);
        }
        m.commit();
    }

    bool holds(int db, const Id &card, Damage how) override
    {
        const DbState &st = dbs_[size_t(db)]->committed;
        const auto r = st.records.find(card);
        if (r == st.records.end())
            return false;
        switch (how) {
        case Damage::Code:
        case Damage::CodeTwice:
            return kept_[db].damagedCodes.contains(card) && r->second.code == kept_[db].damagedCodes.at(card);
        case Damage::Live:
            return st.rowLive.contains(card) && st.rowLive.at(card) == st.rowOf(card).isEmpty();
        case Damage::OnePerson:
            return r->second.person == kOnePerson;
        case Damage::ChangedAt:
            return !st.changed.contains(card) && st.changedAt.contains(card) && st.changedAt.at(card) == 0;
        default:
            return kept_[db].records.contains(card);
        }
    }

    Outcome sync(int working, int shared, const QString &push, qint64 now, int killAt) override
    {
        Outcome out;
        MemoryDb &w = *dbs_[size_t(working)];
        MemoryDb &s = *dbs_[size_t(shared)];
        if (noting_)
            note(syncNote(working, shared, push, killAt));
        // A failure at a write (killAt from kFailAtWrite on): nothing since the last commit stays.
        int writesLeft = killAt >= kFailAtWrite ? killAt - kFailAtWrite : -1;
        FailingStore ws(w, &writesLeft), ss(s, &writesLeft);
        cards::Options o;
        // A pull reads what the journals name since the last pull that set marks, when it can;
        // a push, its card.
        const bool pull = push.isEmpty();
        const size_t localMark = w.live.journal.size(), sharedMark = s.live.journal.size();
        o.full = pull && !journaled(w, s, &o.codes);
        for (MemoryDb *db : {&w, &s})
            if (pull && !rowsMatchRecords(db->live)) {
                mendRecords(db->live);
                o.full = true;
            }
        // A push into a shared database the desk did not synchronise with last brings every
        // card along.
        if (!pull) {
            o.full = w.live.lastMet != s.live.identity;
            o.codes = {push};
        }
        if (everyPullFull_) {
            o.full = pull;
            o.codes = pull ? QStringList() : QStringList{push};
        }
        if (noting_ && pull)
            note(o.full ? QStringLiteral("the client lists are compared in full")
                        : QStringLiteral("the journals name %1").arg(o.codes.join(u' ')));
        o.now = now;
        o.part = 1 + int(rng_() % 4);
        // The commits, the last one after the engine is done: killed at killAt / 2, after the
        // working database's (killAt even) or before it (odd).
        int commits = 0;
        const auto commit = [&] {
            const bool killed = killAt >= 0 && killAt < kFailAtWrite && commits++ == killAt / 2;
            if (killed && killAt % 2 == 1)
                throw Killed{};
            w.commit();
            out.settledWorking = true;
            if (killed)
                throw Killed{};
            s.commit();
            out.settledShared = true;
        };
        o.commit = commit;
        const qsizetype from = log_.lines.size();
        cards::Report report;
        try {
            cards::synchronise(ws, ss, o, log_, report);
            if (pull) {
                // The program moves the client key generator past the codes a pull brought in
                // (the last code of the range left out).
                for (const auto &[code, values] : w.live.rows)
                    if (const qint64 n = cards::codeNumber(code); n < kTopNumber)
                        w.live.generator = std::max(w.live.generator, n);
                // The marks, with the cards left as they were named again.
                QStringList refused;
                if (codesOf(ws, ss, report.refusedIds, &refused))
                    setMarks(w, s, localMark, sharedMark, refused);
            }
            w.live.lastMet = s.live.identity;
            commit();
            out.ended = true;
        } catch (const Killed &) {
            w.rollback();
            s.rollback();
        } catch (const Failed &) {
            if (noting_)
                note(QStringLiteral("the synchronisation failed at a write"));
            w.rollback();
            s.rollback();
        }
        out.log = log_.lines.mid(from);
        if (noting_ && qEnvironmentVariableIsSet("Q7_SIM_DUMP"))
            for (int db : {working, shared})
                dump(db);
        for (const MemoryDb *db : {&w, &s})
            checkTables(db->committed);
        return out;
    }

    // The codes the journals of both databases name since the marks of the desk's last pull
    // (core/PullJournal.h): false when the marks are not those both databases keep, or when
    // either database is another file than the one they were set in.
    static bool journaled(const MemoryDb &w, const MemoryDb &s, QStringList *codes)
    {
        const auto own = w.live.marks.find(QString());
        if (own == w.live.marks.end())
            return false;
        const DbState::Marks &m = own->second;
        const auto there = s.live.marks.find(m.desk);
        if (there == s.live.marks.end() || there->second.token != m.token || m.localCreated != w.live.created ||
            m.sharedCreated != s.live.created || there->second.localMark != m.localMark || there->second.sharedMark != m.sharedMark ||
            m.localMark > w.live.journal.size() || m.sharedMark > s.live.journal.size())
            return false;
        for (const auto &[journal, from] : {std::pair{&w.live.journal, m.localMark}, std::pair{&s.live.journal, m.sharedMark}})
            for (size_t i = from; i < journal->size(); ++i)
                *codes << cards::withoutTrailingBlanks((*journal)[i]);
        codes->removeDuplicates();
        return codes->size() <= kMostNarrowed;
    }
    // The rows against the live records: each row's card has a live record under its code, and
    // each live record a row (what a write past the triggers or a damaged record upsets).
    static bool rowsMatchRecords(const DbState &st)
    {
        size_t live = 0;
        for (const auto &[id, isLive] : st.rowLive)
            live += isLive && st.records.contains(id) ? 1 : 0;
        if (live != st.rows.size())
            return false;
        for (const auto &[code, v] : st.rows) {
            const auto card = st.rowCard.find(code);
            if (card == st.rowCard.end())
                return false;
            const auto r = st.records.find(card->second);
            const auto isLive = st.rowLive.find(card->second);
            if (r == st.records.end() || isLive == st.rowLive.end() || !isLive->second || r->second.code != code)
                return false;
        }
        return true;
    }
    // What the check finds mended as the program mends it (core/CardStore.h, DbStore::mend):
    // a record's code and LIVE follow its row.
    void mendRecords(DbState &st)
    {
        for (auto &[id, r] : st.records) {
            const QString row = st.rowOf(id);
            if (!row.isEmpty() && r.code != row) {
                if (noting_)
                    note(QStringLiteral("the record of %1 takes the code %2 of its row").arg(id.hex().left(8), row));
                r.code = row;
            }
            if (const bool live = !row.isEmpty(); st.rowLive[id] != live) {
                if (noting_)
                    note(QStringLiteral("the record of %1 takes LIVE %2").arg(id.hex().left(8)).arg(live));
                st.rowLive[id] = live;
            }
        }
    }
    // The codes of the cards on either side (false when a card has a code on neither).
    static bool codesOf(cards::Store &w, cards::Store &s, const std::vector<Id> &ids, QStringList *codes)
    {
        for (const Id &id : ids) {
            bool named = false;
            for (cards::Store *store : {&w, &s})
                if (const std::optional<Record> r = store->byId(id); r && !r->code.isEmpty()) {
                    *codes << r->code;
                    named = true;
                }
            if (!named)
                return false;
        }
        codes->removeDuplicates();
        return true;
    }
    // A fresh token and the marks read when the pull began on both sides; the working
    // journal's lines of the pull dropped, the codes of the cards left as they were named again.
    void setMarks(MemoryDb &w, MemoryDb &s, size_t localMark, size_t sharedMark, const QStringList &lookAgain)
    {
        DbState::Marks m;
        const auto own = w.live.marks.find(QString());
        m.desk = own != w.live.marks.end() ? own->second.desk : QStringLiteral("desk%1").arg(++made_);
        m.token = ++made_;
        m.localMark = localMark;
        m.sharedMark = sharedMark;
        m.localCreated = w.live.created;
        m.sharedCreated = s.live.created;
        s.live.marks[m.desk] = m;
        w.live.marks[QString()] = m;
        w.live.journal.resize(std::min(w.live.journal.size(), localMark));
        for (const QString &code : lookAgain)
            w.live.journal.push_back(code);
    }

    std::vector<Record> records(int db) override
    {
        const DbState &st = dbs_[size_t(db)]->committed;
        std::vector<Record> out;
        for (const auto &[id, r] : st.records) {
            if (r.version.isEmpty() && !r.damaged)
                continue; // not counted yet
            Record x = r;
            const QString row = st.rowOf(id);
            x.hasRow = !row.isEmpty();
            if (x.hasRow)
                x.code = row;
            x.rowMissing = !r.damaged && !r.version.deleted() && !x.hasRow;
            out.push_back(x);
        }
        return out;
    }
    std::map<QString, Values> rows(int db) override { return dbs_[size_t(db)]->committed.rows; }
    std::multimap<QString, FollowingRow> following(int db) override
    {
        std::multimap<QString, FollowingRow> out;
        for (const auto &[code, test] : dbs_[size_t(db)]->committed.testsByCode())
            out.emplace(code, FollowingRow{QStringLiteral("TESTS"), test});
        return out;
    }
    qint64 generator(int db) override { return dbs_[size_t(db)]->committed.generator; }
    Id idAt(int db, const QString &code) override
    {
        const DbState &st = dbs_[size_t(db)]->committed;
        const auto it = st.rowCard.find(code);
        return it == st.rowCard.end() || !st.rows.contains(code) ? Id{} : it->second;
    }

    // What a database's tables always hold after a synchronisation: one live record per row,
    // a row per live record (but for the writes not counted yet).
    static void checkTables(const DbState &st)
    {
        for (const auto &[id, r] : st.records) {
            if (r.version.isEmpty() || r.version.deleted() || st.changed.contains(id))
                continue;
            if (st.rowOf(id).isEmpty())
                throw Broken("a live card without its row: " + r.code.toStdString());
        }
        for (const auto &[code, v] : st.rows) {
            const auto card = st.rowCard.find(code);
            if (card == st.rowCard.end() || !st.records.contains(card->second))
                throw Broken("a row of no card: " + code.toStdString());
        }
    }

    // What a database holds, in the log (Q7_SIM_DUMP set).
    void dump(int db)
    {
        const DbState &st = dbs_[size_t(db)]->committed;
        for (const auto &[id, r] : st.records) {
            QStringList sibs;
            for (const cards::Sibling &s : r.version.siblings)
                sibs << QStringLiteral("%1@%2%3%4").arg(s.dot.replica.hex().left(8)).arg(s.stamp).arg(s.deleted ? QStringLiteral(" deleted") : QString(), s.code);
            if (noting_)
                note(QStringLiteral("   %1: %2 %3 [%4] %5 entries%6%7").arg(db).arg(id.hex().left(8), r.code, sibs.join(u' ')).arg(r.version.vector.entries().size()).arg(r.damaged ? QStringLiteral(" damaged") : QString(), QString()));
        }
        for (const auto &[code, v] : st.rows)
            if (noting_)
                note(QStringLiteral("   %1: row %2 %3").arg(db).arg(code, text(v)));
        for (const auto &[test, t] : st.tests)
            note(QStringLiteral("   %1: test %2 of %3 under %4").arg(db).arg(test).arg(t.card.hex().left(8), t.code));
    }
    bool noting() const override { return noting_; }
    QStringList notes() const override { return log_.lines; }
    void note(const QString &line) override { log_.line(QStringLiteral("-- ") + line); }

private:
    // What a damage replaced, to mend it.
    struct Kept {
        std::map<Id, Record> records;
        std::map<Id, cards::Digest> persons;
        std::map<Id, QString> damagedCodes;
    };
    // A code no row is under (nor any code the codes' numbers count).
    static QString damagedCode(const Id &card) { return QStringLiteral("ZZ") + card.hex().left(8); }
    static constexpr cards::Digest kOnePerson{0x5555, 0x7777};

    static QString text(const Values &v)
    {
        return QStringLiteral("%1 %2 %3 %4").arg(v[0].toString(), v[1].toString(), v[2].toDate().toString(Qt::ISODate), v[3].toString());
    }
    std::unique_ptr<MemoryDb> fresh(bool working)
    {
        auto db = std::make_unique<MemoryDb>(working, nextId());
        db->live.created = db->committed.created = ++made_;
        db->live.identity = db->committed.identity = ++made_;
        return db;
    }
    int add(std::unique_ptr<MemoryDb> db)
    {
        dbs_.push_back(std::move(db));
        return int(dbs_.size()) - 1;
    }
    Id nextId()
    {
        Id id;
        id.hi = rng_();
        id.lo = rng_();
        return id;
    }

    std::mt19937_64 rng_;
    quint64 made_ = 0; // tokens, desk names and creations (not drawn: the ids stay those of the seed)
    bool noting_;
    bool everyPullFull_;
    std::vector<std::unique_ptr<MemoryDb>> dbs_;
    std::map<int, Kept> kept_;
    Lines log_;
};

QString runInMemory(const Scenario &s, QStringList *log = nullptr, bool everyPullFull = false)
{
    MemoryDriver driver(s.seed, log != nullptr, everyPullFull);
    QString failure;
    try {
        failure = runScenario(s, driver);
    } catch (const std::exception &e) {
        failure = QStringLiteral("the engine broke: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    if (log)
        *log = driver.notes();
    return failure;
}

// Seeds that once failed, each with what it showed.
const std::uint64_t kSeedsThatFailed[] = {
    1,     // a card refused for a damaged shared record did not hold its row: a new card came onto it and the sync failed
    2,     // (oracle) two cards were taken for side by side by their records, not by what the database held once counted
    3,     // (oracle) the same, with a desk's new cards not counted yet
    5,     // the card that stayed after a merge showed its old values where it was held before: its new change had no digest
    9,     // two shared databases gave two cards that met under one code new codes in turn for ever (see settleDown)
    11,    // (driver) the tables' check took a row deleted by a write not counted yet for a missing row
    14,    // (oracle) a copied database took what the oracle knew of its original from a list that had just grown
    22,    // (oracle) a refused card keeps its code even against the card the shared database holds under it
    26,    // a card refused here took in a card of its person that the shared database showed as another person
    32,    // (oracle) the row under a damaged deleted card's code was taken for that card's
    60,    // the values that lost to a change made elsewhere went without a log line when the card then went into another
    79,    // (oracle) as 32
    301,   // as 60, the card then given a new code
    322,   // (oracle) a card that came in beside a card refused there stays a card of its own
    380,   // with every stored PERSON set to one value, a card saved unchanged counted as a change
    384,   // (oracle) what a database had seen of a card, as the oracle then counted a stored person's repair
    397,   // stored persons damaged: a push missed a card of the same person, and both stayed (not mended: see Simulation.cpp)
    470,   // (oracle) writes counted together with a later one have no stamp of their own
    847,   // (oracle) as 470
    1482,  // tests of a card that went into the card taking its code stayed with that card when it came back
    1870,  // (driver) mending a damaged record in memory wiped where the engine had kept a deleted card's tests
    2100,  // as 1482
    3969,  // tests that went through two merges at once stayed with the last card when the middle one came back
    5297,  // tests of a card that went into a card refused here stayed under the old code; later, a kept duplicate merged where the working stored persons were damaged
    5954,  // (oracle) a code held by a card not counted yet is held too
    8947,  // as 2304513, the card that came back holding rows of its own here: those that waited for it stayed behind
    11673, // tests of a card that came back and went into another card at once stayed with the first one
    12947, // damaged stored persons spread to the shared database and hid a card of the same person from other desks
    13716, // a card came back without its tests where the card it went into had been deleted here
    16533, // a push cut short between its parts left the shared database a merge's deletion without the card it went into: a desk that took it kept the tests under the old code for good
    21037, // (oracle) a refused card is named in the log by the code its working record has once counted
    22533, // (oracle) the values a card took in a merge a kill cut short: never those of a card held beside it
    24814, // (oracle) as 22533
    26051, // (oracle) as 22533, the later change not counted yet in the shared database
    29542, // a deleted card lost track of its tests when the deletion shown (made elsewhere, under another code) changed its code
    30682, // as 13716
    31145, // as 3969 and 13716
    32860, // as 397, through a synchronisation a kill cut short
    33838, // (oracle) a refused card's tests may be kept apart while it is refused
    59406, // a card and the card it went into came back at once: the second took the tests of both
    64371, // as 59406
    75828, // (oracle) values a merge handed over, lost with the databases put back, are the world's loss
    2005248, // a card that came back out of a card refused here for its record left its tests under that card
    2020715, // a card that came back out of a merge and was deleted since, unseen here, left its tests named for it in the card it had gone into: they never came back
    2093230, // (oracle) a refused card not counted yet holds its code by its row alone
    2242459, // as 2055559, the rows of a card that came back out of the deleted one not taken out of it first
    2259078, // tests under the code of a card refused here for its record were kept apart for no card when another took the code
    2304037, // (oracle) the tests of a card refused at one synchronisation wait until a pull that ends compares it again
    2304513, // tests of a card that went into a card refused here without a row stayed under the old code once that card went into another
    2312305, // tests waiting for a deleted card stayed there when the card named for them went into another deleted card
    2579398, // as 2304513, the card it went into deleted here and back since
    2800820, // a card that came back took the tests of the cards that had gone into it without their names: one of them, gone into a third card since, left its test behind
    2055559, // a deleted card's rows left under the code it had before its deletion's: a client who took that code later gave it their tests when the card came back
    122,   // a merge undone wrote over a change made beside it knowing of the merge: its values were in no log line
    387,   // (oracle) a merge undone, a merge and a new code of one card in one synchronisation
    1073,  // a deletion of the card that stayed forgot the cards it had taken in: a change written over it later undid the merge
    2917,  // (oracle) a card given back takes a new code where another card's row held its code before, compared or not
    5356,  // (oracle) the versions one synchronisation writes of a card one after another hold no order of their own
    5865,  // a merge into a card that went on into one deleted since held, though the card that went was corrected
    8180,  // a merge into a card that went on into another was undone though the correction kept the person of that card
    9337,  // (oracle) cards a practitioner kept side by side come back so when a merge is undone
    4609,  // a card a push's undone merge gave back stayed beside a card of its person made apart: the person was not looked up
    19880, // tests of a card whose record here could not be counted on were kept apart under its own code when the card it went into was deleted: nothing brought them back once it was mended
    27562, // a merge undone by a push that failed between its parts left the card given back beside the card it went into, both one person: kept side by side for good
    28427, // a change that knew of a merge undone since took a second merge of the same two cards for one it knew of: that merge held
    37115, // (oracle) a card that went out of one card and gave back another in one synchronisation has a version for each
    40925, // (oracle) the values of a change written over by an undone merge's version of the same values are not lost
    62802, // (oracle) a merge undone again after the first undoing was lost (killed, put back) makes the same version again
    615,   // a deletion was counted under the damaged code of its record (the trigger leaves a deleted card's code as it was), not the code it had
    3625,  // as 615: the other databases' narrowed pulls, naming the code it had, never found the deletion
    5751,  // a push into another shared database wrote a deletion without its row into the working database unjournaled: the pull narrowed by the journals with the first one never gave it on
};

// The shortest failing scenarios of some of those seeds, as events: they keep proving their
// mend whatever scenarios the seeds come to make. The seed still gives the ids and the parts of
// the synchronisations; they run as they were found, every pull in full (a damage drawn below
// 800, as every damage was then).
struct FixedScenario {
    const char *what;
    Scenario scenario;
};

const FixedScenario kFixedScenarios[] = {
    {"a second merge of two cards, undone by a change that knew only of the first one (undone since)",
     {28427, 4, {{Event::SamePerson, 3, 396, 718}, {Event::Correct, 3, 269, 382}, {Event::Damage, 1, 75, 52},
                 {Event::NewDesk, 4, 856, 155}, {Event::Edit, 2, 31, 73}, {Event::Start, 4, 231, 933},
                 {Event::Mend, 2, 623, 329}, {Event::Correct, 2, 828, 370}, {Event::SamePerson, 0, 890, 406},
                 {Event::EditTogether, 1, 156, 663}, {Event::Edit, 4, 128, 701}}}},
    {"a card that went out of one card and gave back another in one synchronisation",
     {37115, 4, {{Event::OtherProgram, 4, 446, 523}, {Event::NewShared, 1, 891, 216}, {Event::SamePerson, 0, 719, 888},
                 {Event::Start, 4, 323, 276}, {Event::Correct, 4, 256, 736}, {Event::Accept, 3, 490, 578},
                 {Event::DeskAway, 0, 554, 853}, {Event::NewDesk, 2, 225, 60}, {Event::Accept, 2, 919, 989},
                 {Event::Together, 4, 208, 657}, {Event::Accept, 3, 629, 208}, {Event::Correct, 3, 31, 309},
                 {Event::SamePerson, 2, 257, 580}, {Event::Edit, 0, 603, 570}}}},
    {"two changes of one card to the same values, one made without knowledge of the merge it undoes",
     {40925, 3, {{Event::SamePerson, 4, 83, 506}, {Event::Correct, 2, 524, 905}, {Event::NewShared, 4, 173, 316},
                 {Event::Start, 3, 350, 975}, {Event::Correct, 4, 676, 959}, {Event::Edit, 0, 216, 866}}}},
    {"a merge undone again where the working database went back past the first undoing",
     {62802, 4, {{Event::Start, 2, 264, 305}, {Event::SamePerson, 4, 195, 28}, {Event::OtherProgram, 3, 866, 911},
                 {Event::Accept, 1, 17, 161}, {Event::Accept, 2, 586, 241}, {Event::Accept, 0, 384, 878},
                 {Event::Accept, 3, 149, 992}, {Event::ShareAway, 0, 526, 484}, {Event::Correct, 0, 242, 601},
                 {Event::WorkingCopy, 0, 672, 861}, {Event::ShareBack, 2, 639, 55}, {Event::SamePerson, 4, 901, 671},
                 {Event::WorkingBack, 4, 916, 629}}}},
};

void expectSeedPasses(std::uint64_t seed)
{
    const Scenario s = scenarioOf(seed);
    const QString failure = runInMemory(s);
    if (failure.isEmpty())
        return;
    const Scenario shortest = simtest::shortest(s, [&failure](const Scenario &t) { return sameFailure(runInMemory(t), failure); });
    QStringList log;
    const QString why = runInMemory(shortest, &log);
    ADD_FAILURE() << "seed " << seed << ": " << failure.toStdString() << "\nshortest scenario (" << why.toStdString()
                  << "):\n"
                  << shortest.text().toStdString() << "\nits log:\n"
                  << log.join(u'\n').toStdString();
}

} // namespace

TEST(SynchronisationSimulation, SeedsThatOnceFailed)
{
    for (const std::uint64_t seed : kSeedsThatFailed)
        expectSeedPasses(seed);
}

TEST(SynchronisationSimulation, FixedScenariosThatOnceFailed)
{
    for (const FixedScenario &f : kFixedScenarios) {
        QStringList log;
        const QString failure = runInMemory(f.scenario, &log, true);
        EXPECT_TRUE(failure.isEmpty()) << f.what << ": " << failure.toStdString() << "\n"
                                       << f.scenario.text().toStdString() << "\nits log:\n"
                                       << log.join(u'\n').toStdString();
    }
}

TEST(SynchronisationSimulation, RandomSeeds)
{
    const int seeds = qEnvironmentVariableIsSet("Q7_SIM_SEEDS") ? qEnvironmentVariableIntValue("Q7_SIM_SEEDS") : 10000;
    const std::uint64_t first = qEnvironmentVariableIsSet("Q7_SIM_FIRST") ? qEnvironmentVariable("Q7_SIM_FIRST").toULongLong() : 1;
    const int most = qEnvironmentVariableIsSet("Q7_SIM_FAILURES") ? qEnvironmentVariableIntValue("Q7_SIM_FAILURES") : 3;
    int failed = 0;
    for (std::uint64_t seed = first; seed < first + std::uint64_t(seeds) && failed < most; ++seed) {
        const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        expectSeedPasses(seed);
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before)
            ++failed;
    }
}
