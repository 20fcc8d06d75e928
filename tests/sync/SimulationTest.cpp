// The synchronisation's rules proven by simulation, in memory: random scenarios of 2 to 4 desks
// and one or two shared databases (tests/sync/Simulation.h), each run through the real engine
// (core/CardSync.h) against stores in memory (tests/sync/MemoryStore.h), with kills between
// the commits of a synchronisation, and checked by the oracle at the end. A failing seed
// prints its shortest scenario; every seed that ever failed is kept in the table below and
// runs first.

#include "tests/sync/MemoryStore.h"
#include "tests/sync/Simulation.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <random>

using namespace simtest;

namespace {

struct Killed {};

class Lines : public cards::Log {
public:
    void line(const QString &text) override { lines << text; }
    QStringList lines;
};

class MemoryDriver : public Driver {
public:
    explicit MemoryDriver(std::uint64_t seed) : rng_(seed ^ 0x5eed5eedULL)
    {
        cards::setRandomIds([this] { return nextId(); });
    }
    ~MemoryDriver() override { cards::setRandomIds({}); }

    void open(int desks) override
    {
        dbs_.clear();
        for (int i = 0; i < desks; ++i)
            dbs_.push_back(std::make_unique<MemoryDb>(true, nextId()));
        view_.assign(size_t(desks), -1);
    }
    int newShared() override
    {
        dbs_.push_back(std::make_unique<MemoryDb>(false, nextId()));
        return int(dbs_.size()) - 1;
    }
    int copyOf(int shared, bool) override
    {
        auto copy = std::make_unique<MemoryDb>(false, Id{});
        copy->live = copy->committed = dbs_[size_t(shared)]->committed;
        dbs_.push_back(std::move(copy));
        return int(dbs_.size()) - 1;
    }
    void putBack(int shared, int copy) override
    {
        dbs_[size_t(shared)]->live = dbs_[size_t(shared)]->committed = dbs_[size_t(copy)]->committed;
    }
    void see(int desk, int shared) override { view_[size_t(desk)] = shared; }
    void noteDb(int db)
    {
        for (const auto &[id, r] : dbs_[size_t(db)]->committed.records)
            note(QStringLiteral("   %1 %2 %3 %4").arg(id.hex().left(8), r.code, r.version.deleted() ? QStringLiteral("deleted") : QStringLiteral("live"), QString::number(r.version.siblings.size())));
    }

    std::pair<Id, QString> accept(int desk, const Values &v, qint64 at) override
    {
        MemoryDb &w = *dbs_[size_t(desk)];
        QString code;
        do
            code = QStringLiteral("Q7%1").arg(++w.live.generator);
        while (w.live.rows.contains(code));
        const Id id = w.insert(code, v, at, nextId());
        note(QStringLiteral("desk %1 accepts %2 %3 as %4 (%5)").arg(desk).arg(v[0].toString(), v[3].toString(), code, id.hex().left(8)));
        return {id, code};
    }
    void edit(int desk, const QString &code, const Values &v, qint64 at) override
    {
        note(QStringLiteral("desk %1 edits %2: %3 %4").arg(desk).arg(code, v[0].toString(), v[3].toString()));
        dbs_[size_t(desk)]->update(code, v, at);
    }
    void remove(int desk, const QString &code, qint64 at) override
    {
        note(QStringLiteral("desk %1 deletes %2").arg(desk).arg(code));
        dbs_[size_t(desk)]->remove(code, at);
    }
    void measure(int desk, const QString &code, int test) override
    {
        note(QStringLiteral("desk %1 measures %2: test %3").arg(desk).arg(code).arg(test));
        MemoryDb &w = *dbs_[size_t(desk)];
        w.live.tests.emplace(code, test);
        w.commit();
    }

    Outcome sync(int desk, const QString &push, qint64 now, int killAt) override
    {
        Outcome out;
        const int shared = view_[size_t(desk)];
        if (shared < 0)
            return out;
        out.reached = true;
        MemoryDb &w = *dbs_[size_t(desk)];
        MemoryDb &s = *dbs_[size_t(shared)];
        note(QStringLiteral("desk %1 %2 with shared %3%4").arg(desk).arg(push.isEmpty() ? QStringLiteral("starts") : QStringLiteral("pushes ") + push).arg(shared).arg(killAt >= 0 ? QStringLiteral(", killed at commit %1").arg(killAt) : QString()));
        MemoryStore ws(w), ss(s);
        cards::Options o;
        o.full = push.isEmpty();
        if (!o.full)
            o.codes = {push};
        o.now = now;
        o.part = 1 + int(rng_() % 4);
        int commits = 0;
        o.commit = [&] {
            out.settled = out.settled || commits > 0 || killAt < 0 || killAt / 2 > 0 || killAt % 2 == 0;
            if (killAt >= 0 && commits++ == killAt / 2) {
                if (killAt % 2 == 0)
                    w.commit(); // killed between the two commits
                throw Killed{};
            }
            w.commit();
            s.commit();
        };
        try {
            cards::synchronise(ws, ss, o, log_, out.report);
            w.commit();
            s.commit();
            out.ended = true;
        } catch (const Killed &) {
            w.rollback();
            s.rollback();
            return out;
        }
        for (const MemoryDb *db : {&w, &s})
            checkTables(db->committed);
        if (o.full) {
            // The program moves the client key generator past the codes a pull brought in.
            for (const auto &[code, values] : w.live.rows)
                w.live.generator = std::max(w.live.generator, cards::codeNumber(code));
            w.commit();
        }
        return out;
    }

    std::vector<Record> records(int db) override
    {
        const DbState &st = dbs_[size_t(db)]->committed;
        std::vector<Record> out;
        for (const auto &[id, r] : st.records) {
            if (r.version.isEmpty())
                continue;
            Record x = r;
            x.rowMissing = !r.version.deleted() && !(st.rowLive.at(id) && st.rows.contains(r.code));
            out.push_back(x);
        }
        return out;
    }
    std::map<QString, Values> rows(int db) override { return dbs_[size_t(db)]->committed.rows; }
    std::multimap<QString, int> tests(int desk) override { return dbs_[size_t(desk)]->committed.tests; }
    Id idAt(int desk, const QString &code) override { return dbs_[size_t(desk)]->liveRecordAt(code); }

    // What a database's tables always hold after a synchronisation: one live record per row,
    // a row per live record.
    static void checkTables(const DbState &st)
    {
        std::map<QString, int> live;
        for (const auto &[id, r] : st.records) {
            if (r.version.isEmpty() || r.version.deleted())
                continue;
            if (!st.rows.contains(r.code))
                throw Broken("a live card without its row: " + r.code.toStdString());
            if (++live[r.code] > 1)
                throw Broken("two live cards under " + r.code.toStdString());
        }
        for (const auto &[code, v] : st.rows)
            if (!live.contains(code) && !std::any_of(st.records.begin(), st.records.end(), [&](const auto &x) {
                    return x.second.code == code && x.second.version.isEmpty();
                }))
                throw Broken("a row of no card: " + code.toStdString());
    }

    QStringList log() const { return log_.lines; }
    void note(const QString &line) { log_.line(QStringLiteral("-- ") + line); }

private:
    Id nextId()
    {
        Id id;
        id.hi = rng_();
        id.lo = rng_();
        return id;
    }

    std::mt19937_64 rng_;
    std::vector<std::unique_ptr<MemoryDb>> dbs_;
    std::vector<int> view_;
    Lines log_;
};

QString runInMemory(const Scenario &s, QStringList *log = nullptr)
{
    MemoryDriver driver(s.seed);
    QString failure;
    try {
        failure = runScenario(s, driver);
    } catch (const std::exception &e) {
        failure = QStringLiteral("the engine broke: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    if (log)
        *log = driver.log();
    return failure;
}

// Seeds that once failed, each with what it showed.
const std::uint64_t kSeedsThatFailed[] = {0};

void expectSeedPasses(std::uint64_t seed)
{
    const Scenario s = scenarioOf(seed);
    const QString failure = runInMemory(s);
    if (failure.isEmpty())
        return;
    const Scenario shortest = simtest::shortest(s, [](const Scenario &t) { return runInMemory(t); });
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

TEST(SynchronisationSimulation, RandomSeeds)
{
    const int seeds = qEnvironmentVariableIsSet("Q7_SIM_SEEDS") ? qEnvironmentVariableIntValue("Q7_SIM_SEEDS") : 10000;
    const std::uint64_t first = qEnvironmentVariableIsSet("Q7_SIM_FIRST") ? qEnvironmentVariable("Q7_SIM_FIRST").toULongLong() : 1;
    int failed = 0;
    for (std::uint64_t seed = first; seed < first + std::uint64_t(seeds) && failed < 3; ++seed) {
        const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        expectSeedPasses(seed);
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before)
            ++failed;
    }
}
