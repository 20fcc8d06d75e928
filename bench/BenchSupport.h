#pragma once
// Small helpers shared by the benchmarks: the ratio of a measurement to its floor as the
// user counter "ratio", timing of a measured section with manual time, and the large
// databases (100,000 clients, 1,000,000 tests) some benchmarks run on.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Runs `sh script args...` to its end and answers its exit code (-1 when it could not run or
// was ended by a signal). The script and whatever it starts (isql-fb) form a process group of
// their own, which a watchdog process kills when the benchmark ends before the script, however
// it ends (even by SIGKILL): the watchdog waits on a pipe whose writing end only the benchmark
// holds, and reading its end of file kills the group. No process of the script outlives the
// benchmark.
// The arguments of a program as exec takes them, ended by a null; their bytes are kept in *keep
// (made before fork: nothing is allocated in the child).
inline std::vector<char *> execArgs(const QString &program, const QStringList &args, QList<QByteArray> *keep)
{
    *keep = {QFile::encodeName(program)};
    for (const QString &a : args)
        *keep << QFile::encodeName(a);
    std::vector<char *> argv;
    for (QByteArray &a : *keep)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

inline int runScript(const QString &script, const QStringList &args)
{
    QList<QByteArray> argv8;
    std::vector<char *> argv = execArgs(QStringLiteral("sh"), QStringList{script} + args, &argv8);
    int alive[2];
    if (::pipe2(alive, O_CLOEXEC) != 0)
        return -1;
    const pid_t parent = ::getpid();
    const pid_t group = ::fork();
    if (group == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::execvp("sh", argv.data());
        ::_exit(127);
    }
    if (group < 0) {
        ::close(alive[0]);
        ::close(alive[1]);
        return -1;
    }
    ::setpgid(group, group); // also here: the group exists before the watchdog may kill it
    const pid_t watchdog = ::fork();
    if (watchdog == 0) {
        ::close(alive[1]);
        char c = 0;
        ssize_t n;
        while ((n = ::read(alive[0], &c, 1)) < 0 && errno == EINTR) {
        }
        if (n == 0) // the benchmark is gone
            ::kill(-group, SIGKILL);
        ::_exit(0);
    }
    ::close(alive[0]);
    int status = 0;
    while (::waitpid(group, &status, 0) < 0 && errno == EINTR) {
    }
    const char done = 1;
    [[maybe_unused]] const ssize_t n = ::write(alive[1], &done, 1);
    ::close(alive[1]);
    if (watchdog > 0)
        ::waitpid(watchdog, nullptr, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    const int rc = runScript(QStringLiteral(Q7_SOURCE_DIR "/bench/fill-database.sh"), {binDir(), dir});
    if (rc != 0)
        throw std::runtime_error("bench/fill-database.sh failed");
}

// Puts the working and the shared database into a profile (Vantrel/Q7/BASE.fdb and
// Vantrel/Commora Base/Commora.fdb), readable by the owner alone: those of the folder from when
// given, else the large ones (made first when missing) or the built, empty ones. Answers the
// working database's path.
inline QString installDatabases(const QString &profile, bool large, const QString &from = {})
{
    const QString data = profile + QStringLiteral("/Vantrel/Q7");
    const QString shared = profile + QStringLiteral("/Vantrel/Commora Base");
    QDir().mkpath(data);
    QDir().mkpath(shared);
    const QString base = data + QStringLiteral("/BASE.fdb");
    const QString commora = shared + QStringLiteral("/Commora.fdb");
    if (!from.isEmpty()) {
        QFile::copy(from + QStringLiteral("/BASE.fdb"), base);
        QFile::copy(from + QStringLiteral("/Commora.fdb"), commora);
    } else if (large) {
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
