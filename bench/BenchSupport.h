#pragma once
// Small helpers shared by the benchmarks: the ratio of a measurement to its floor as the
// user counter "ratio", timing of a measured section with manual time, and the large
// databases (100,000 clients, 1,000,000 tests) some benchmarks run on.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace q7bench {

// Times one section of an iteration; reported as the iteration's time (benchmarks that use
// it are registered with UseManualTime) and summed for the ratio.
class SectionTimer {
public:
    void start() { t0_ = std::chrono::steady_clock::now(); }
    void stop(benchmark::State &state)
    {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count();
        state.SetIterationTime(s);
        total_ += s;
        ++count_;
    }
    double mean() const { return count_ ? total_ / double(count_) : 0.0; }

private:
    std::chrono::steady_clock::time_point t0_;
    double total_ = 0;
    long count_ = 0;
};

// Reports measured / floor as the counter "ratio" and the floor itself (in the unit given,
// e.g. 1e3 for milliseconds) as "floor".
inline void reportRatio(benchmark::State &state, double measured, double floor, double unit = 1e3)
{
    state.counters["ratio"] = floor > 0 ? measured / floor : 0.0;
    state.counters["floor"] = floor * unit;
}

// The built program folder (build/bin beside build/bench).
inline QString binDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
}

// The folder of the large databases: Q7_BENCH_DATA, default build/bench/data-100k.
inline QString largeDataDir()
{
    const QString dir = qEnvironmentVariable("Q7_BENCH_DATA");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/data-100k") : dir;
}

// Makes BASE.fdb and Commora.fdb of the large databases with bench/fill-database.sh when
// the folder lacks them (once; they are kept for later runs). Throws when that fails.
inline void ensureLargeData()
{
    const QString dir = largeDataDir();
    if (QFileInfo::exists(dir + QStringLiteral("/BASE.fdb")) && QFileInfo::exists(dir + QStringLiteral("/Commora.fdb")))
        return;
    std::fprintf(stderr, "making the 100,000-client databases in %s (once)...\n", qPrintable(dir));
    const int rc = QProcess::execute(QStringLiteral("sh"), {QStringLiteral(Q7_SOURCE_DIR "/bench/fill-database.sh"), binDir(), dir});
    if (rc != 0)
        throw std::runtime_error("bench/fill-database.sh failed");
}

// Puts the working and the shared database into a profile (Vantrel/Q7/BASE.fdb and
// Vantrel/Commora Base/Commora.fdb), readable by the owner alone: the large ones (made first
// when missing) or the built, empty ones. Answers the working database's path.
inline QString installDatabases(const QString &profile, bool large)
{
    const QString data = profile + QStringLiteral("/Vantrel/Q7");
    const QString shared = profile + QStringLiteral("/Vantrel/Commora Base");
    QDir().mkpath(data);
    QDir().mkpath(shared);
    const QString base = data + QStringLiteral("/BASE.fdb");
    const QString commora = shared + QStringLiteral("/Commora.fdb");
    if (large) {
        ensureLargeData();
        QFile::copy(largeDataDir() + QStringLiteral("/BASE.fdb"), base);
        QFile::copy(largeDataDir() + QStringLiteral("/Commora.fdb"), commora);
    } else {
        QFile::copy(binDir() + QStringLiteral("/Q7/BASE.fdb"), base);
        QFile::copy(binDir() + QStringLiteral("/defCommoraDB/Commora.fdb"), commora);
    }
    for (const QString &f : {base, commora})
        QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
    return base;
}

} // namespace q7bench
