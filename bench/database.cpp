// Speed of the data-set layer next to the same work done with bare isc statements, in one
// run on one database, so that the layer's overhead shows as a ratio:
//   - opening CLIENTS with 100,000 rows and reading every row (two text fields);
//   - a filtered open of TESTS for one client among 1,000,000 rows, reading every row;
//   - posting one 24-value TESTS row, then commit retaining;
//   - the client search at 100,000 clients, by code and by surname, one key typed at a
//     time: the list's table filtered as the client page filters it and the first screen
//     of matches read, against the bare indexed lookup of the same prefix (goal: under
//     5 ms, served by the index of UPPER(column)).
// Each layer benchmark reports its ratio to the bare one, measured first in the same run,
// as the counter "ratio".
// Targets: the filtered open and the post within 1.5x of the bare statement, the CLIENTS
// open under 2x. The database is a copy of the large working database of
// bench/fill-database.sh (made once, kept in build/bench/data-100k).

#include "BareIsc.h"
#include "BenchSupport.h"
#include "core/ClientCard.h"
#include "core/DataModule1.h"
#include "core/SchemaUpgrade.h"
#include "platform/db/Db.h"
#include "platform/db/PageCache.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kClients = 100000;
constexpr int kTestClients = 100000; // TESTS rows are spread over every client

struct Fixture {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<plat::db::Database> db;
    std::unique_ptr<plat::db::Transaction> tr;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// A bare statement on the fixture's own connection and transaction.
class Bare : public q7bench::BareStatement {
public:
    Bare(plat::db::Database &db, plat::db::Transaction &tr, const QString &sql)
        : BareStatement(reinterpret_cast<isc_db_handle *>(db.handlePtr()), reinterpret_cast<isc_tr_handle *>(tr.handlePtr()),
                        sql.toUtf8())
    {
    }
};

void setUp()
{
    Fixture &f = fixture();
    q7bench::ensureLargeData();
    f.path = f.dir.path() + QStringLiteral("/BASE.fdb");
    if (!QFile::copy(q7bench::largeDataDir() + QStringLiteral("/BASE.fdb"), f.path))
        throw std::runtime_error("the large working database cannot be copied");
    QFile::setPermissions(f.path, QFile::ReadOwner | QFile::WriteOwner);
    // The working database's page cache, as the program gives one whose cards have their
    // records (core/Form1.cpp).
    plat::db::setPageCache(f.path, plat::db::kSmallPageCache);
    f.db = std::make_unique<plat::db::Database>();
    f.db->setDatabaseName(f.path);
    f.tr = std::make_unique<plat::db::Transaction>();
    f.tr->setDefaultDatabase(f.db.get());
    f.db->Open();
    // A database kept from before an index was added gets it, as the program gives it.
    UpgradeWorkingDatabase(f.db.get());
    f.tr->StartTransaction();
}

// The mean time of each bare benchmark of this run, the floor of its layer benchmark (the
// bare ones run first).
std::map<std::string, double> &floors()
{
    static std::map<std::string, double> f;
    return f;
}

QString clientCode(int64_t i)
{
    return QStringLiteral("Q7%1").arg(1 + (i * 7919) % (kTestClients - 1));
}

// --- CLIENTS: open and read 100,000 rows ------------------------------------------------

void BM_OpenClients_Layer(benchmark::State &state)
{
    plat::db::Table t;
    t.setDatabase(fixture().db.get());
    t.setTableName(QStringLiteral("CLIENTS"));
    t.setIndexFieldNames(QStringLiteral("CODE_CLIENT"));
    q7bench::SectionTimer timer;
    for (auto _ : state) {
        timer.start();
        t.Close();
        t.Open();
        int rows = 0;
        plat::db::Field code = t.FieldByName(QStringLiteral("CODE_CLIENT"));
        plat::db::Field name = t.FieldByName(QStringLiteral("NAME"));
        for (; !t.Eof(); t.Next()) {
            benchmark::DoNotOptimize(code.asString());
            benchmark::DoNotOptimize(name.asString());
            ++rows;
        }
        if (rows != kClients)
            state.SkipWithError("wrong row count");
        timer.stop(state);
    }
    state.SetItemsProcessed(state.iterations() * kClients);
    q7bench::reportRatio(state, timer.mean(), floors()["OpenClients"]);
}

void BM_OpenClients_Bare(benchmark::State &state)
{
    Bare st(*fixture().db, *fixture().tr,
            QStringLiteral("SELECT \"CLIENTS\".* FROM \"CLIENTS\" ORDER BY \"CODE_CLIENT\""));
    q7bench::SectionTimer timer;
    for (auto _ : state) {
        timer.start();
        st.execute();
        int rows = 0;
        while (st.fetch()) {
            benchmark::DoNotOptimize(st.text(0));
            benchmark::DoNotOptimize(st.text(1));
            ++rows;
        }
        if (rows != kClients)
            state.SkipWithError("wrong row count");
        timer.stop(state);
    }
    state.SetItemsProcessed(state.iterations() * kClients);
    floors()["OpenClients"] = timer.mean();
}

// --- TESTS: filtered open for one client ------------------------------------------------

const QString kClientCondition = QStringLiteral("UPPER(CODE_CLIENT) = UPPER(CAST(? AS VARCHAR(100)))");

void BM_FilteredTests_Layer(benchmark::State &state)
{
    plat::db::Table t;
    t.setDatabase(fixture().db.get());
    t.setTableName(QStringLiteral("TESTS"));
    t.setIndexFieldNames(QStringLiteral("CODE_CLIENT"));
    t.Open();
    int64_t i = 0;
    int64_t rows = 0;
    q7bench::SectionTimer timer;
    for (auto _ : state) {
        timer.start();
        FilterByClient(&t, QStringLiteral("CODE_CLIENT"), clientCode(i++));
        plat::db::Field code = t.FieldByName(QStringLiteral("CODE_TEST"));
        plat::db::Field date = t.FieldByName(QStringLiteral("TEST_DATE"));
        for (t.First(); !t.Eof(); t.Next()) {
            benchmark::DoNotOptimize(code.asInteger());
            benchmark::DoNotOptimize(date.asDateTime());
            ++rows;
        }
        timer.stop(state);
    }
    state.counters["rows"] = double(rows) / double(std::max<int64_t>(1, state.iterations()));
    q7bench::reportRatio(state, timer.mean(), floors()["FilteredTests"]);
}

void BM_FilteredTests_Bare(benchmark::State &state)
{
    Bare st(*fixture().db, *fixture().tr,
            QStringLiteral("SELECT \"TESTS\".* FROM \"TESTS\" WHERE (") + kClientCondition +
                QStringLiteral(") ORDER BY COALESCE(\"CODE_CLIENT\", \"CODE_CLIENT\"), "
                               "COALESCE(\"CODE_TEST\", \"CODE_TEST\")"));
    static bool planShown = false;
    if (!planShown) {
        planShown = true;
        fprintf(stderr, "filtered TESTS plan: %s\n", qPrintable(st.plan()));
    }
    int64_t i = 0;
    int64_t rows = 0;
    q7bench::SectionTimer timer;
    for (auto _ : state) {
        timer.start();
        const QByteArray code = clientCode(i++).toUtf8();
        st.bindText(0, code);
        st.execute();
        while (st.fetch()) {
            benchmark::DoNotOptimize(st.integer(0));
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, st.out()->sqlvar[2].sqldata, sizeof ts);
            benchmark::DoNotOptimize(QDateTime(QDate::fromJulianDay(ts.timestamp_date + 2400001),
                                               QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10))));
            ++rows;
        }
        timer.stop(state);
    }
    state.counters["rows"] = double(rows) / double(std::max<int64_t>(1, state.iterations()));
    floors()["FilteredTests"] = timer.mean();
}

// --- TESTS: post one row, commit retaining ----------------------------------------------

void BM_PostTest_Layer(benchmark::State &state)
{
    static int next = 50000000;
    plat::db::Table t;
    t.setDatabase(fixture().db.get());
    t.setTableName(QStringLiteral("TESTS"));
    t.setIndexFieldNames(QStringLiteral("CODE_CLIENT"));
    t.Open();
    FilterByClient(&t, QStringLiteral("CODE_CLIENT"), QStringLiteral("Q7BENCH"));
    const QDateTime when(QDate(2026, 12, 11), QTime(6, 12, 41));
    q7bench::SectionTimer timer;
    for (auto _ : state) {
        timer.start();
        t.Append();
        t.FieldByName(QStringLiteral("CODE_TEST")).setAsInteger(next++);
        t.FieldByName(QStringLiteral("CODE_CLIENT")).setAsString(QStringLiteral("Q7BENCH"));
        t.FieldByName(QStringLiteral("TEST_DATE")).setAsDateTime(when);
        for (int v = 0; v < 24; ++v)
            t.Fields(3 + v).setAsInteger(v * 3);
        t.Post();
        fixture().tr->CommitRetaining();
        timer.stop(state);
    }
    q7bench::reportRatio(state, timer.mean(), floors()["PostTest"]);
}

void BM_PostTest_Bare(benchmark::State &state)
{
    static int next = 90000000;
    QString sql = QStringLiteral("INSERT INTO \"TESTS\" (\"CODE_TEST\", \"CODE_CLIENT\", \"TEST_DATE\"");
    const char *cols[] = {"LLU", "LPC", "LHT", "LSI", "LTH", "LLI", "LSP", "LLV", "LKI", "LBL", "LGB", "LST",
                          "RLU", "RPC", "RHT", "RSI", "RTH", "RLI", "RSP", "RLV", "RKI", "RBL", "RGB", "RST"};
    for (const char *c : cols)
        sql += QStringLiteral(", \"%1\"").arg(QLatin1String(c));
    sql += QStringLiteral(") VALUES (?, ?, ?");
    for (int i = 0; i < 24; ++i)
        sql += QStringLiteral(", ?");
    sql += u')';
    Bare st(*fixture().db, *fixture().tr, sql);
    const QByteArray client = QByteArrayLiteral("Q7BARE");
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ISC_DATE(QDate(2026, 12, 11).toJulianDay() - 2400001);
    ts.timestamp_time = ISC_TIME(QTime(6, 12, 41).msecsSinceStartOfDay()) * 10;
    int values[24];
    q7bench::SectionTimer timer;
    for (auto _ : state) {
        timer.start();
        int code = next++;
        st.bindRaw(0, SQL_LONG, &code, 4);
        st.bindText(1, client);
        st.bindRaw(2, SQL_TIMESTAMP, &ts, short(sizeof ts));
        for (int v = 0; v < 24; ++v) {
            values[v] = v * 3;
            st.bindRaw(3 + v, SQL_LONG, &values[v], 4);
        }
        st.execute();
        fixture().tr->CommitRetaining();
        timer.stop(state);
    }
    floors()["PostTest"] = timer.mean();
}


// --- The client search: one key typed at a time ----------------------------------------

constexpr int kScreen = 30; // rows of the client list's first screen

// The texts typed, key by key: a code and a surname (a first letter selects some thousands
// of clients, a whole surname a few hundred).
QStringList typedKeys(bool bySurname)
{
    const QString word = bySurname ? QStringLiteral("dietzke3") : QStringLiteral("q71234");
    QStringList keys;
    for (int i = 1; i <= word.size(); ++i)
        keys << word.left(i);
    return keys;
}

// The bare indexed lookup of one prefix: the first screen of matches.
double bareSearchSeconds(bool bySurname)
{
    const QString column = bySurname ? QStringLiteral("SURNAME") : QStringLiteral("CODE_CLIENT");
    Bare st(*fixture().db, *fixture().tr,
            QStringLiteral("SELECT FIRST %1 CODE_CLIENT, NAME, SURNAME FROM CLIENTS WHERE UPPER(%2) STARTING WITH ?")
                .arg(kScreen)
                .arg(column));
    fprintf(stderr, "bare search plan (%s): %s\n", qPrintable(column), qPrintable(st.plan()));
    const QStringList keys = typedKeys(bySurname);
    constexpr int kRounds = 200;
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r) {
        const QByteArray key = keys[r % keys.size()].toUpper().toUtf8();
        st.bindText(0, key);
        st.execute();
        int rows = 0;
        while (rows < kScreen && st.fetch()) {
            benchmark::DoNotOptimize(st.text(0));
            ++rows;
        }
        if (rows == kScreen) {
            ISC_STATUS_ARRAY status;
            isc_dsql_free_statement(status, st.handle(), DSQL_close);
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kRounds;
}

void BM_ClientSearch_Layer(benchmark::State &state)
{
    const bool bySurname = state.range(0) != 0;
    const double floor = bareSearchSeconds(bySurname);
    plat::db::Table t;
    t.setDatabase(fixture().db.get());
    t.setTableName(QStringLiteral("CLIENTS"));
    t.setIndexFieldNames(QStringLiteral("CODE_CLIENT"));
    t.setSortFiltered(false);
    t.Open();
    const QStringList keys = typedKeys(bySurname);
    const ClientSearchMode mode = bySurname ? ClientSearchMode::Surname : ClientSearchMode::Id;
    q7bench::SectionTimer timer;
    int i = 0;
    for (auto _ : state) {
        timer.start();
        const SqlCondition c = ClientSearchCondition(mode, keys[i++ % keys.size()]);
        t.setFilter(c.condition, c.params);
        plat::db::Field code = t.FieldByName(QStringLiteral("CODE_CLIENT"));
        for (int row = 0; row < kScreen && !t.Eof(); ++row, t.Next())
            benchmark::DoNotOptimize(code.asString());
        timer.stop(state);
    }
    const QString plan = t.Plan();
    if (!plan.contains(QLatin1String("_UPPER")))
        state.SkipWithError(qPrintable(QStringLiteral("the search is not served by an index: ") + plan));
    q7bench::reportRatio(state, timer.mean(), floor);
}
BENCHMARK(BM_ClientSearch_Layer)->ArgName("surname")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace


BENCHMARK(BM_OpenClients_Bare)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenClients_Layer)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FilteredTests_Bare)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_FilteredTests_Layer)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_PostTest_Bare)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_PostTest_Layer)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir lock;
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock.path()));
    benchmark::Initialize(&argc, argv);
    try {
        setUp();
    } catch (const std::exception &e) {
        fprintf(stderr, "set-up failed: %s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture().tr->Commit();
    fixture().db->Close();
    return 0;
}
