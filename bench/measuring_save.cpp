// Saving a finished 24-point test the way the measuring page does (the main window's
// StoreTest24: the client checked, insert into TESTS, a key from SP_GEN_TESTS_ID, date,
// client and the 24 values, post, commit retaining, with its log lines) next to a bare
// INSERT of the same row with isc statements, on the same connection in the same run.
// Target: within 2x of the bare insert. The program's windows run offscreen on a temporary
// profile that holds the large databases (1,000,000 tests, 100,000 clients;
// bench/fill-database.sh, made once) or, with Q7_BENCH_SMALL set, the built empty ones. The
// profile, its databases and the windows are made when the first benchmark runs: a listing of
// the benchmarks (--benchmark_list_tests) or a filter that selects none makes nothing.
//
// The first save after start-up is measured on its own (BM_FirstStoreTest24, run first,
// once per process: run the program a few times), on the measuring page opened on the
// client as the practitioner does before a test: the store (StoreTest24, up to its commit,
// TESTS left on the posted row) against a first bare insert and commit on the same
// connection just before it (its statement prepared then too), with the memory the store
// keeps as kept_MB. The rest of the page path of a finished test, the results page shown on
// the stored test (made on first use, its chart drawn and painted), is reported beside it:
// page_ms, page_kept_MB, and ratio_with_page for the whole path against the same floor.
// Goal: the store within 2x of the floor, memory flat. Every benchmark reports its ratio to
// the bare insert as the counter "ratio".

#include "BareIsc.h"
#include "BenchSupport.h"
#include "core/Application.h"
#include "core/DataModule1.h"
#include "core/Form1.h"
#include "core/SessionLog.h"
#include "core/SharedTypes.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/Process.h"

#include <ibase.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

// The program on its profile, made by the first benchmark that runs (see Program below).
bool programReady(benchmark::State &state);

// The INSERT INTO TESTS of the program's save, with its 27 input values bound from the caller's
// buffers, on the program's own connection and transaction.
QByteArray insertIntoTests()
{
    QString sql = QStringLiteral("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE");
    for (const char *c : kTestLayout)
        sql += QStringLiteral(", ") + QLatin1String(c);
    sql += QStringLiteral(") VALUES (?, ?, ?");
    for (size_t i = 0; i < kTestLayout.size(); ++i)
        sql += QStringLiteral(", ?");
    sql += u')';
    return sql.toUtf8();
}

class BareInsert {
public:
    BareInsert()
        : st_(reinterpret_cast<isc_db_handle *>(DataModule1->IBDatabase1->handlePtr()),
              reinterpret_cast<isc_tr_handle *>(DataModule1->IBTransaction1->handlePtr()), insertIntoTests())
    {
    }
    void run(int code, const QByteArray &client, const ISC_TIMESTAMP &when, const int *values)
    {
        st_.bindRaw(0, SQL_LONG, &code, 4);
        st_.bindText(1, client);
        st_.bindRaw(2, SQL_TIMESTAMP, const_cast<ISC_TIMESTAMP *>(&when), short(sizeof when));
        for (int v = 0; v < 24; ++v)
            st_.bindRaw(3 + v, SQL_LONG, const_cast<int *>(values + v), 4);
        st_.execute();
    }

private:
    q7bench::BareStatement st_;
};

Test24Row benchRow()
{
    Test24Row row;
    row.clientCode = QStringLiteral("Q71");
    for (int i = 0; i < 24; ++i)
        row.values[size_t(i)] = 80 + i;
    return row;
}

double residentMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

ISC_TIMESTAMP benchTime()
{
    ISC_TIMESTAMP when;
    when.timestamp_date = ISC_DATE(QDate(2026, 12, 11).toJulianDay() - 2400001);
    when.timestamp_time = ISC_TIME(QTime(9, 30, 15).msecsSinceStartOfDay()) * 10;
    return when;
}

int nextBareCode()
{
    static int next = 90000000;
    return next++;
}

double bareInsertSeconds(BareInsert &insert)
{
    const QByteArray client = QByteArrayLiteral("Q7BARE");
    const ISC_TIMESTAMP when = benchTime();
    int values[24];
    for (int i = 0; i < 24; ++i)
        values[i] = 80 + i;
    const auto t0 = std::chrono::steady_clock::now();
    insert.run(nextBareCode(), client, when, values);
    DataModule1->IBTransaction1->CommitRetaining();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The first save after start-up, once, through the page path of a finished test.
void BM_FirstStoreTest24(benchmark::State &state)
{
    if (!programReady(state))
        return;
    const Test24Row row = benchRow();
    for (auto _ : state) {
        // A bare statement prepared, executed and committed for the first time.
        const double floor = [] {
            const auto t0 = std::chrono::steady_clock::now();
            BareInsert fresh;
            const double prepare = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            return prepare + bareInsertSeconds(fresh);
        }();
        const double before = residentMB();
        const auto t0 = std::chrono::steady_clock::now();
        if (!Form1->StoreTest24(row)) {
            state.SkipWithError("StoreTest24 failed");
            return;
        }
        const auto t1 = std::chrono::steady_clock::now();
        const double stored = residentMB();
        Form1->ShowStoredTest24();
        QApplication::processEvents();
        const auto t2 = std::chrono::steady_clock::now();
        const double store = std::chrono::duration<double>(t1 - t0).count();
        const double page = std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(store);
        state.counters["kept_MB"] = stored - before;
        state.counters["page_ms"] = page * 1e3;
        state.counters["page_kept_MB"] = residentMB() - stored;
        state.counters["ratio_with_page"] = (store + page) / floor;
        q7bench::reportRatio(state, store, floor);
    }
}
BENCHMARK(BM_FirstStoreTest24)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Later saves, each next to a bare insert and commit of the same row (the floor, measured
// in the same iterations so that both see the same load and the same table).
void BM_StoreTest24(benchmark::State &state)
{
    if (!programReady(state))
        return;
    BareInsert insert;
    const QByteArray client = QByteArrayLiteral("Q7BARE");
    const ISC_TIMESTAMP when = benchTime();
    int values[24];
    for (int i = 0; i < 24; ++i)
        values[i] = 80 + i;
    const Test24Row row = benchRow();
    q7bench::SectionTimer timer;
    double bare = 0;
    long bareCount = 0;
    const double before = residentMB();
    for (auto _ : state) {
        const auto b0 = std::chrono::steady_clock::now();
        insert.run(nextBareCode(), client, when, values);
        DataModule1->IBTransaction1->CommitRetaining();
        bare += std::chrono::duration<double>(std::chrono::steady_clock::now() - b0).count();
        ++bareCount;
        timer.start();
        const bool stored = Form1->StoreTest24(row);
        timer.stop(state);
        if (!stored) {
            state.SkipWithError("StoreTest24 failed");
            return;
        }
    }
    state.counters["kept_MB"] = residentMB() - before;
    q7bench::reportRatio(state, timer.mean(), bareCount ? bare / double(bareCount) : 0.0);
}
BENCHMARK(BM_StoreTest24)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The program's windows on the profile, made when the first benchmark runs (a listing of the
// benchmarks makes nothing): the databases put into the profile, the main window shown and the
// measuring page opened on client Q71, as the practitioner does before a test. Answers what
// went wrong, or nothing.
class Program {
public:
    ~Program()
    {
        if (made_) {
            DestroyApplicationForms(); // closes the database before the profile folder goes
            CloseLog();
        }
    }

    QString ensure()
    {
        if (!tried_) {
            tried_ = true;
            error_ = make();
        }
        return error_;
    }

private:
    QString make()
    {
        qputenv("USERPROFILE", QFile::encodeName(profile_.path()));
        if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
            qputenv("FIREBIRD_LOCK", QFile::encodeName(lock_.path()));
        // The built program folder: build/bin beside build/bench.
        plat::setProgramDir(q7bench::binDir());
        if (qEnvironmentVariableIsEmpty("Q7_BENCH_SMALL")) {
            try {
                q7bench::installDatabases(profile_.path(), true);
            } catch (const std::exception &e) {
                return QString::fromLocal8Bit(e.what());
            }
        }
        plat::setDialogResponder([](const plat::DialogRequest &) { return plat::DialogAnswer{}; });
        plat::setShellHook([](const plat::ShellRequest &) { return true; });
        CreateApplicationForms();
        made_ = true;
        Form1->show();
        QApplication::processEvents();
        if (!DataModule1 || !DataModule1->IBDatabase1->Connected())
            return QStringLiteral("the working database did not open (build the program first)");
        // A test is stored for a client of the list.
        DataModule1->IBSQL1->setSql(
            QStringLiteral("UPDATE OR INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) "
                           "VALUES ('Q71', 'Anna', 'Bench', DATE '1980-01-01', DATE '2026-01-01') "
                           "MATCHING (CODE_CLIENT)"));
        DataModule1->IBSQL1->ExecQuery();
        DataModule1->IBTransaction1->CommitRetaining();
        // The practitioner opens the measuring page on the client (first in the list) before the
        // test. The list is read again where it did not show the client yet (the empty database).
        if (Form1->CurrentClientCode() != QLatin1String("Q71"))
            DataModule1->ClientIBTable->RefreshFirst();
        Form1->spSkinSpeedButton9Click();
        QApplication::processEvents();
        if (Form1->PageCode != pcMeasuring || Form1->CurrentClientCode() != QLatin1String("Q71"))
            return QStringLiteral("the measuring page did not open on client Q71");
        return {};
    }

    QTemporaryDir profile_;
    QTemporaryDir lock_;
    bool tried_ = false;
    bool made_ = false;
    QString error_;
};

Program *program = nullptr;

bool programReady(benchmark::State &state)
{
    const QString error = program ? program->ensure() : QStringLiteral("no program");
    if (error.isEmpty())
        return true;
    state.SkipWithError(qPrintable(error));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        Program made;
        program = &made;
        benchmark::RunSpecifiedBenchmarks();
        program = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
