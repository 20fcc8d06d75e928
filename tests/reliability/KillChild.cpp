// The real program (its entry routine, windows, databases and the simulated probe) driven
// through its handlers, for the kill test. It stops at the named checkpoint (see
// platform/Checkpoint.h), says so on its standard output and waits there to be killed.
//
//   q7-kill-child <scenario> <checkpoint or "-"> [argument]
//     start            only the start and a normal close: its pull, and once the client list
//                      is shown the answer of the check for client rows no journal saw that
//                      ran beside it, and the second pull that mends what it found
//     add NAME         a new client card NAME accepted
//     add-many N       N new client cards accepted, one after the other
//     edit NAME        the first client's first name becomes NAME
//     delete           the first client deleted
//     measure          a whole 24-point test of the first client with the probe, saved
//     term-at-start    SIGTERM sent while the database engine starts (at "engine started"):
//                      the program's own handler must close it through the normal path
//     newshared        a new shared client database started on the maintenance tab
//     start+add NAME2, start+edit NAME2, add+add NAME NAME2, add+edit NAME NAME2
//                      the first scenario, then "STARTED", then once the file
//                      Q7_KILL_THEN_GATE names exists (the test has taken the share away
//                      meanwhile) the second, with the last argument: a desk's next change
//                      made in the same run, owed
// A checkpoint "second pull:NAME" stops at NAME only after the start-up's second pull has
// started ("second pull starts"), not in the pull before the client list is shown.
// Lines on standard output: "PASS <checkpoint> <current client>" at every checkpoint,
// "AT <checkpoint> <current client>" where it stops, "DONE" before a normal close.
// term-at-start adds "BLOCKED <checkpoint>|<thread> <both|not>" (whether SIGTERM and SIGINT
// are blocked) for the thread at "font configuration" and for every thread of the process at
// "engine started", then "PENDING <yes|no>" (whether the SIGTERM sent then waits for a thread
// that takes it); <thread> is "<id>:<name>" as /proc has them.
// Environment: USERPROFILE as the program reads it; Q7_KILL_INSTALLED_SHARED names the
// installed shared client database (none: the template beside the program).
// Q7_KILL_AT_WRITE=N counts the engine's page writes (pwrite64) inside the commits that give
// an older database the synchronisation's tables (from "sync schema committing" to "sync
// schema committed" or "sync schema copy made", over both databases): 0 prints "WRITES <so
// far>" at the end of each; N stops at the N-th write as at the checkpoint "sync schema write".
// Q7_KILL_GATE=FILE holds the first synchronisation at its start ("synchronisation starts",
// said as "GATE") until FILE exists: desks started together synchronise at one moment.
// Q7_KILL_CLOCK=MS freezes the program's clock (platform/Clock.h) at MS milliseconds since the
// epoch (UTC): the stamps its synchronisation gives are those of a desk's clock in a scenario.

#include "core/Application.h"
#include "core/DataModule1.h"
#include "core/DateMaskEdit.h"
#include "core/Form1.h"
#include "core/Synchronization.h"
#include "device/DeviceLibrary.h"
#include "platform/Checkpoint.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QLineEdit>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray killAt;
bool armed = false; // the checkpoint stops the program only while its scenario runs
bool inSecondPull = false; // killAt is armed only once the start-up's second pull starts

std::thread::id mainThread;

bool onMainThread()
{
    return std::this_thread::get_id() == mainThread;
}

void say(const char *word, const char *checkpoint);

// Q7_KILL_AT_WRITE: the write to stop at (0: count only), whether writes are counted now.
const long stopAtWrite = qEnvironmentVariableIsSet("Q7_KILL_AT_WRITE") ? qEnvironmentVariable("Q7_KILL_AT_WRITE").toLong() : -1;
std::atomic<bool> countingWrites{false};
std::atomic<long> writes{0};

// Q7_KILL_GATE: the file whose existence opens the gate (empty: no gate).
const QString gate = qEnvironmentVariable("Q7_KILL_GATE");

// Q7_KILL_THEN_GATE: the file whose existence lets the second scenario of "first+second" run.
void waitForTheSecondScenario()
{
    std::printf("STARTED\n");
    std::fflush(stdout);
    const QString thenGate = qEnvironmentVariable("Q7_KILL_THEN_GATE");
    while (!thenGate.isEmpty() && !QFileInfo::exists(thenGate))
        QThread::msleep(5);
}

void waitAtTheGate(const char *checkpoint)
{
    static bool passed = false;
    if (gate.isEmpty() || passed || qstrcmp(checkpoint, "synchronisation starts") != 0)
        return;
    passed = true;
    std::printf("GATE\n");
    std::fflush(stdout);
    while (!QFileInfo::exists(gate))
        QThread::msleep(2);
}

void countWrites(const char *checkpoint)
{
    if (stopAtWrite < 0)
        return;
    if (qstrcmp(checkpoint, "sync schema committing") == 0)
        countingWrites = true;
    if (countingWrites && (qstrcmp(checkpoint, "sync schema committed") == 0 || qstrcmp(checkpoint, "sync schema copy made") == 0)) {
        countingWrites = false;
        std::printf("WRITES %ld\n", writes.load());
        std::fflush(stdout);
    }
}

} // namespace

// Every page the database engine writes goes through here (the program exports it).
extern "C" ssize_t pwrite64(int fd, const void *buf, size_t n, off64_t offset)
{
    using Write = ssize_t (*)(int, const void *, size_t, off64_t);
    static const Write real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "pwrite64"));
    if (countingWrites && ++writes == stopAtWrite) {
        say("AT", "sync schema write");
        for (;;)
            ::pause(); // here the kill test kills the program
    }
    return real(fd, buf, n, offset);
}

namespace {

void say(const char *word, const char *checkpoint)
{
    // The windows belong to the main thread: elsewhere the current client is not asked.
    const QByteArray client = onMainThread() && Form1 ? Form1->CurrentClientCode().toUtf8() : QByteArray();
    std::printf("%s %s|%s\n", word, checkpoint, client.constData());
    std::fflush(stdout);
}

template <class T> T *control(const char *name)
{
    return Form1->findChild<T *>(QLatin1String(name));
}

// A field of a /proc status file ("SigBlk", "ShdPnd") as a number.
quint64 statusField(const QString &statusFile, const QByteArray &field)
{
    QFile f(statusFile);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

constexpr quint64 bit(int sig)
{
    return quint64(1) << (sig - 1);
}

const char *bothBlocked(quint64 mask)
{
    return (mask & bit(SIGTERM)) && (mask & bit(SIGINT)) ? "both" : "not";
}

void sayBlocked(const char *checkpoint, const QString &task)
{
    QFile comm(task + QStringLiteral("/comm"));
    const QByteArray name = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray("?");
    std::printf("BLOCKED %s|%s:%s %s\n", checkpoint, qPrintable(QFileInfo(task).canonicalFilePath().section(u'/', -1)),
                name.constData(), bothBlocked(statusField(task + QStringLiteral("/status"), "SigBlk")));
    std::fflush(stdout);
}

// While the engine's handlers are in place: every thread's mask, then a SIGTERM.
void termWhileTheEngineStarts()
{
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sayBlocked("engine started", tasks + u'/' + tid);
    ::kill(::getpid(), SIGTERM);
    const bool pending = statusField(QStringLiteral("/proc/self/status"), "ShdPnd") & bit(SIGTERM);
    std::printf("PENDING %s\n", pending ? "yes" : "no");
    std::fflush(stdout);
}

void fillCard(const QString &name)
{
    control<QLineEdit>("crName")->setText(name);
    control<QLineEdit>("crSurname")->setText(QStringLiteral("Kill"));
    control<DateMaskEdit>("spSkinDateEdit1")->setText(QStringLiteral("14.03.1971"));
    control<QComboBox>("spSkinComboBox1")->setCurrentIndex(2);
}

void addCard(const QString &name)
{
    Form1->AddClientCard();
    fillCard(name);
    Form1->AcceptClientCard();
}

// The probe's control entry points, on the library the program bound.
struct Probe {
    explicit Probe(const QString &path) : lib(path)
    {
        lib.load();
        reset = reinterpret_cast<void (*)()>(lib.resolve("q7probe_reset"));
        pushReading = reinterpret_cast<void (*)(int, int)>(lib.resolve("q7probe_push_reading"));
        queued = reinterpret_cast<int (*)()>(lib.resolve("q7probe_queued"));
    }
    QLibrary lib;
    void (*reset)() = nullptr;
    void (*pushReading)(int, int) = nullptr;
    int (*queued)() = nullptr;
};

void measure()
{
    Probe probe(DeviceLibraryFolder(Form1->MakerDir) + QStringLiteral("/device1.so"));
    if (!probe.reset) {
        std::printf("ERROR the simulated probe cannot be reached\n");
        return;
    }
    probe.reset();
    Form1->USB_FINDTimer();
    Form1->spSkinSpeedButton9Click();
    for (int p = 1; p <= 24; ++p) {
        probe.pushReading(100, 30);
        probe.pushReading(0, 1);
        for (int guard = 0; probe.queued() > 0 && guard < 10000; ++guard)
            Form1->TestTimerTimer();
        if (Form1->TimerAutoNext->isActive())
            Form1->TimerAutoNextTimer();
    }
}

void run(const QString &scenario, const QString &argument)
{
    if (scenario == QLatin1String("add")) {
        addCard(argument);
    } else if (scenario == QLatin1String("add-many")) {
        // Names of this run alone: cards of one name, surname and birth date are one person.
        for (int i = 0; i < argument.toInt(); ++i)
            addCard(QStringLiteral("Many%1-%2").arg(QCoreApplication::applicationPid()).arg(i));
    } else if (scenario == QLatin1String("edit")) {
        DataModule1->ClientIBTable->First();
        Form1->EditClientCard();
        control<QLineEdit>("crName")->setText(argument);
        control<QComboBox>("spSkinComboBox1")->setCurrentIndex(2);
        Form1->AcceptClientCard();
    } else if (scenario == QLatin1String("delete")) {
        DataModule1->ClientIBTable->First();
        Form1->DeleteClientCard();
    } else if (scenario == QLatin1String("measure")) {
        DataModule1->ClientIBTable->First();
        measure();
    } else if (scenario == QLatin1String("newshared")) {
        Form1->btnNewSharedBaseClick();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: q7-kill-child <scenario> <checkpoint or -> [argument]\n");
        return 2;
    }
    mainThread = std::this_thread::get_id();
    // "first+second": the second scenario, with the last argument, after the first.
    const QStringList scenarios = QString::fromLocal8Bit(argv[1]).split(u'+');
    const QString scenario = scenarios.value(0);
    const QString then = scenarios.value(1);
    killAt = argv[2];
    constexpr char kSecondPull[] = "second pull:";
    if (killAt.startsWith(kSecondPull)) {
        killAt = killAt.mid(int(sizeof kSecondPull) - 1);
        inSecondPull = true;
    }
    const QString argument = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const QString thenArgument = argc > 3 ? QString::fromLocal8Bit(argv[argc - 1]) : QString();

    plat::setProgramDir(QStringLiteral(Q7_BIN_DIR));
    SetSystemSharedBaseSource(qEnvironmentVariable("Q7_KILL_INSTALLED_SHARED"));
    if (qEnvironmentVariableIsSet("Q7_KILL_CLOCK"))
        plat::Clock::set(QDateTime::fromMSecsSinceEpoch(qEnvironmentVariable("Q7_KILL_CLOCK").toLongLong()));
    // Every question is answered Yes (the delete asks first); no box waits for a click.
    plat::setDialogResponder([](const plat::DialogRequest &) {
        plat::DialogAnswer a;
        a.result = plat::MsgResult::Yes;
        return a;
    });
    const bool termAtStart = scenario == QLatin1String("term-at-start");
    plat::setCheckpointHook([termAtStart](const char *name) {
        countWrites(name);
        waitAtTheGate(name);
        if (termAtStart && qstrcmp(name, "font configuration") == 0)
            sayBlocked(name, QStringLiteral("/proc/thread-self"));
        if (termAtStart && qstrcmp(name, "engine started") == 0)
            termWhileTheEngineStarts();
        if (inSecondPull && qstrcmp(name, "second pull starts") == 0)
            armed = true;
        if (!armed || killAt != name) {
            say("PASS", name);
            return;
        }
        say("AT", name);
        for (;;)
            ::pause(); // here the kill test kills the program
    });
    // The start itself is the scenario "start" (its synchronisation may be the moment).
    armed = scenario == QLatin1String("start") && !inSecondPull;
    char *args[] = {argv[0], nullptr};
    return RunApplication(1, args, [scenario, argument, then, thenArgument] {
        if (Form1->TerminateRequested)
            return; // the start failed: the program ends by itself
        armed = armed || !inSecondPull;
        const auto end = [then, thenArgument] {
            if (!then.isEmpty()) {
                waitForTheSecondScenario();
                run(then, thenArgument);
            }
            say("DONE", "-");
            Form1->close(); // the normal close ends the process
        };
        if (scenario == QLatin1String("start")) {
            // The start ends once the check beside its pull is over: its answer, taken now
            // rather than whenever its thread is done, and the second pull where it found rows
            // to mend (which may be running already: this call may be one of the events its
            // wait box runs).
            Form1->WhenStartupRowsCheckOver(end);
            Form1->FinishStartupRowsCheck();
            return;
        }
        run(scenario, argument);
        if (scenario == QLatin1String("term-at-start"))
            return; // the signal closes it
        end();
    });
}
