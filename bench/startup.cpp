// Warm start-up and idle memory of the real program (build/bin/q7) next to the floor, a bare
// Qt Widgets window that attaches the same working database with the embedded engine and
// shows the first screen of clients (q7-floor-window), both run in the same way in the same
// run: a fresh process on a warmed-up profile (see Case), timed from its start until it
// reports the client list drawn (Q7_READY_FD), then left idle and its proportional set size
// (PSS) read, then ended.
//
// Two databases: "small" (the built, empty working database) and "large" (100,000 clients,
// 1,000,000 tests, the same clients in the shared client database; made once by
// bench/fill-database.sh into Q7_BENCH_DATA, default build/bench/data-100k, and kept there).
// Goals: start-up and idle memory within 2x of the floor.
//
// BM_StartupX11: the same start-up on a real X display (a virtual X server of its own, the
// program and the floor on Qt's xcb platform), timed from exec to the main window's first
// drawing as the X server reports it (XDamage): what a practitioner waits for, with the X
// connection, the fonts and the first real paint that the offscreen runs do not pay.
//
// BM_StartupLanguage: the program on the small database with the shipped Russian language
// file chosen, against the same program with English in the same run (goal: ratio 1.1 at most).
//
// Counters: ratio (program / floor), floor (the floor in ms or MB), peak_MB (the program's
// peak resident memory), pss_MB.

#include "BenchSupport.h"
#include "platform/IniFile.h"
#include "x11/FirstDrawing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

QString benchDir()
{
    return QCoreApplication::applicationDirPath();
}

using q7bench::binDir;

struct Measured {
    double readySeconds = 0; // to the client list drawn (offscreen), or the first drawing (X)
    double pssMB = 0;
    double peakMB = 0;
};

double procValueMB(pid_t pid, const char *file, const char *key)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key)) {
            const QList<QByteArray> parts = line.mid(int(std::strlen(key))).simplified().split(' ');
            return parts.value(0).toDouble() / 1024.0; // kB
        }
    }
    return 0;
}

// The X display of the runs on xcb (made on first use, ended with the benchmark).
struct XRun {
    q7bench::VirtualDisplay display;
    q7bench::FirstDrawingWatcher watcher{display.name()};
};

XRun &xRun()
{
    static XRun run;
    return run;
}

// How long a run is waited for once asked to end (SIGTERM closes the main window by its
// normal path, in the program and in the floor window alike) before it is killed: a measured run 10 s; a warm-up run two minutes, since the
// work its ending does (the engine writing the pages it changed) would otherwise fall on the
// next start.
constexpr int kEndWaitMs = 10000;
constexpr int kWarmUpEndWaitMs = 120000;

// How long a run is waited for until it reports ready: a measured run two minutes; a warm-up
// run ten, since the program's first start on the large databases gives 100,000 cards their
// records and compares both lists in full (one to two minutes at a load of 13, more under a
// load of twice the cores; once per data folder, see Case).
constexpr int kReadyWaitMs = 120000;
constexpr int kWarmUpReadyWaitMs = 600000;

// One process, started on the profile, until it reports ready; then idle for idleMs, its
// memory read, and ended (waited for up to endWaitMs, then killed). With x, it runs on that
// display and its time is that of its main window's first drawing.
Measured runOnce(const QString &program, const QStringList &args, const QString &profile, const QString &lock, int idleMs,
                 XRun *x = nullptr, int endWaitMs = kEndWaitMs, int readyWaitMs = kReadyWaitMs)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe");
    QList<QByteArray> argv8;
    std::vector<char *> argv = q7bench::execArgs(program, args, &argv8);
    const QByteArray profile8 = QFile::encodeName(profile);
    const QByteArray lock8 = QFile::encodeName(lock);
    const QByteArray fd8 = QByteArray::number(fds[1]);
    const QByteArray platform = x ? QByteArray("xcb")
                                  : qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? QByteArray("offscreen")
                                                                                   : qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = x ? QByteArray::fromStdString(x->display.name()) : qgetenv("DISPLAY");
    if (x)
        x->watcher.reset();

    const auto t0 = std::chrono::steady_clock::now();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // It dies with the benchmark, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::close(fds[0]);
        ::setenv("USERPROFILE", profile8.constData(), 1);
        ::setenv("FIREBIRD_LOCK", lock8.constData(), 1);
        ::setenv("Q7_READY_FD", fd8.constData(), 1);
        ::setenv("QT_QPA_PLATFORM", platform.constData(), 1);
        ::setenv("DISPLAY", display.constData(), 1);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    Measured m;
    if (x) {
        if (const auto drawn = x->watcher.waitForFirstDrawing(pid, std::chrono::milliseconds(readyWaitMs)))
            m.readySeconds = std::chrono::duration<double>(*drawn - t0).count();
    }
    pollfd p{fds[0], POLLIN, 0};
    char buf[16] = {};
    const bool ready = ::poll(&p, 1, readyWaitMs) == 1 && ::read(fds[0], buf, sizeof buf) > 0;
    if (!x)
        m.readySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ::close(fds[0]);
    if (ready) {
        std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
        m.pssMB = procValueMB(pid, "smaps_rollup", "Pss:");
        m.peakMB = procValueMB(pid, "status", "VmHWM:");
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited <= endWaitMs; waited += 50) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    if (!ready)
        throw std::runtime_error(qPrintable(program + QStringLiteral(" did not report ready")));
    if (x && m.readySeconds == 0)
        throw std::runtime_error(qPrintable(program + QStringLiteral(" drew no main window")));
    return m;
}

// A profile holding the working and the shared database of one case, warmed up so that the
// runs measured are steady starts: the program started twice and the floor once, each left
// to end normally.
//
// The program's first start makes its folders and files. On the large databases it also runs
// the full pull that sets the journals' marks, and prunes both change journals: the fill's
// inserts journaled 100,000 rows in each database. The engine collects the rows deleted by
// the prune only when something reads them again: the working database's with its
// background collector while the main connection stays attached (a start ended at once
// leaves most of them); the shared database's only at the next start, when its pull's
// prune counts the journal rows below the marks, and the shared database's detach then
// writes the freed pages one by one (forced writes), all before the first screen. That is
// 0.5 s once on a quiet machine (about 3,000 M instructions of the main thread) and several
// seconds under load; it falls on the second start, the warm-up's own. Every start ends
// normally: the engine writes what it collected when the database is closed, so a start that
// is killed leaves the working database's collection to be done again by the next.
//
// The first start on the large databases is by far the longest of the run (the first
// comparison: see kWarmUpReadyWaitMs): the databases it leaves, once the warm-up's starts have
// ended, are kept in the data folder (warmed/) and every later large case, of this run and of
// the runs after it, starts from them. Their first start is then a start like any other, and
// the warm-up's two starts still bring them to the steady state. (They go with the data folder
// after a schema change.)
struct Case {
    QTemporaryDir profile;
    QTemporaryDir lock;
    QString base;

    // language: the value chosen in Options.ini after the first run (empty: English).
    explicit Case(bool large, const QString &language = {})
        : base(q7bench::installDatabases(profile.path(), large, large && isWarmed() ? warmedDir() : QString()))
    {
        const bool fromWarmed = large && isWarmed();
        const Measured first = warmUp();
        const Measured second = warmUp();
        runOnce(benchDir() + QStringLiteral("/q7-floor-window"), {base}, profile.path(), lock.path(), 0, nullptr,
                kWarmUpEndWaitMs, kWarmUpReadyWaitMs);
        if (large && !fromWarmed)
            keepWarmed();
        if (!language.isEmpty()) {
            plat::IniFile(QFileInfo(base).absolutePath() + QStringLiteral("/Options.ini"))
                .writeString(QStringLiteral("language"), QStringLiteral("value"), language);
            warmUp();
        }
        std::fprintf(stderr, "warm-up on the %s database%s%s: the program's first start %.0f ms, second %.0f ms\n",
                     large ? "large" : "small", fromWarmed ? " (kept from an earlier warm-up)" : "",
                     language.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + language + QStringLiteral(")")),
                     first.readySeconds * 1e3, second.readySeconds * 1e3);
    }
    Measured warmUp()
    {
        return runOnce(binDir() + QStringLiteral("/q7"), {}, profile.path(), lock.path(), 0, nullptr, kWarmUpEndWaitMs,
                       kWarmUpReadyWaitMs);
    }
    Measured program(int idleMs, XRun *x = nullptr)
    {
        return runOnce(binDir() + QStringLiteral("/q7"), {}, profile.path(), lock.path(), idleMs, x);
    }
    Measured floor(int idleMs, XRun *x = nullptr)
    {
        return runOnce(benchDir() + QStringLiteral("/q7-floor-window"), {base}, profile.path(), lock.path(), idleMs, x);
    }

    static QString warmedDir() { return q7bench::largeDataDir() + QStringLiteral("/warmed"); }
    static bool isWarmed()
    {
        return QFileInfo::exists(warmedDir() + QStringLiteral("/BASE.fdb")) &&
               QFileInfo::exists(warmedDir() + QStringLiteral("/Commora.fdb"));
    }
    // The warmed databases into the data folder: copied under other names, then renamed,
    // the shared one last (isWarmed looks for both).
    void keepWarmed() const
    {
        QDir().mkpath(warmedDir());
        const QString commora = profile.path() + QStringLiteral("/Vantrel/Commora Base/Commora.fdb");
        for (const auto &[from, name] : {std::pair{base, QStringLiteral("BASE.fdb")}, std::pair{commora, QStringLiteral("Commora.fdb")}}) {
            const QString to = warmedDir() + u'/' + name;
            QFile::remove(to + QStringLiteral(".copying"));
            if (!QFile::copy(from, to + QStringLiteral(".copying")))
                return;
            QFile::remove(to);
            QFile::rename(to + QStringLiteral(".copying"), to);
        }
    }
};

Case &theCase(bool large)
{
    static std::unique_ptr<Case> cases[2];
    auto &c = cases[large ? 1 : 0];
    if (!c)
        c = std::make_unique<Case>(large);
    return *c;
}

// Every iteration runs the floor, then the program, each left idle for idleMs once ready;
// the program's time to ready is the iteration's time. `add` sums what the benchmark reports.
template <class Add> void measureAgainstFloor(benchmark::State &state, int idleMs, Add add, XRun *x = nullptr)
{
    Case &c = theCase(state.range(0) != 0);
    for (auto _ : state) {
        const Measured f = c.floor(idleMs, x);
        const Measured p = c.program(idleMs, x);
        state.SetIterationTime(p.readySeconds);
        add(f, p);
    }
}

// The program to the client list drawn; the floor measured in the same iteration.
void startupAgainstFloor(benchmark::State &state, XRun *x)
{
    double floorTotal = 0, programTotal = 0, peak = 0;
    measureAgainstFloor(
        state, 0,
        [&](const Measured &f, const Measured &p) {
            floorTotal += f.readySeconds;
            programTotal += p.readySeconds;
            peak = std::max(peak, p.peakMB);
        },
        x);
    q7bench::reportRatio(state, programTotal, floorTotal, 1e3 / double(state.iterations()));
    state.counters["peak_MB"] = peak;
}

void BM_Startup(benchmark::State &state)
{
    startupAgainstFloor(state, nullptr);
}
BENCHMARK(BM_Startup)->ArgName("large")->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The same on the virtual X display, to the main window's first drawing.
void BM_StartupX11(benchmark::State &state)
{
    startupAgainstFloor(state, &xRun());
}
BENCHMARK(BM_StartupX11)->ArgName("large")->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The memory of the program idle on the client page, against the floor's.
void BM_IdleMemory(benchmark::State &state)
{
    double floorPss = 0, programPss = 0;
    measureAgainstFloor(state, 1500, [&](const Measured &f, const Measured &p) {
        floorPss += f.pssMB;
        programPss += p.pssMB;
    });
    const double n = double(state.iterations());
    q7bench::reportRatio(state, programPss, floorPss, 1.0 / n);
    state.counters["pss_MB"] = programPss / n;
}
BENCHMARK(BM_IdleMemory)->ArgName("large")->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The program with the Russian language file against the program in English, both on the
// small database, alternating in each iteration; the English start-up is the floor.
void BM_StartupLanguage(benchmark::State &state)
{
    static Case russian(false, QStringLiteral("Russian"));
    Case &english = theCase(false);
    double englishTotal = 0, russianTotal = 0;
    for (auto _ : state) {
        const Measured e = english.program(0);
        const Measured r = russian.program(0);
        state.SetIterationTime(r.readySeconds);
        englishTotal += e.readySeconds;
        russianTotal += r.readySeconds;
    }
    q7bench::reportRatio(state, russianTotal, englishTotal, 1e3 / double(state.iterations()));
}
BENCHMARK(BM_StartupLanguage)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "startup: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
