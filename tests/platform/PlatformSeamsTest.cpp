/*
 * Tests the platform seams the program reaches the system through: packing of colour references, a
 * freezable clock with a separate monotonic side, scripted and recorded dialogs, a shell hook that
 * takes program starts and exits, profile folders, dynamic libraries, session-bus setup and the
 * blocking of termination signals. Several seams hold process-wide state: the frozen clock, the
 * before-wait hook, the dismissed flag, the shell hook and the environment. The tests that set
 * such state put it back before they end. MindPermissions lowers the calling thread's
 * capabilities, so that permission failures show even when the tests run as root.
 */
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/DynLib.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/SessionBus.h"
#include "platform/TerminationSignals.h"
#include "platform/WinColor.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <linux/capability.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// For its lifetime this thread minds the permission bits of files even as root (the
// capabilities that override them are dropped from its effective set).
class MindPermissions {
public:
    // Reads the thread's capability sets into saved_, then writes back a copy with only the two
    // override bits cleared from the effective set. The permitted set is left as it was, so the
    // destructor can raise them again.
    MindPermissions()
    {
        ::syscall(SYS_capget, &header_, saved_);
        // Version 3 spreads 64 capability bits over two structs. Both capabilities here are
        // numbered below 32, so only word 0 changes.
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ::syscall(SYS_capset, &header_, lowered);
    }
    // Writes the saved sets back, which restores the effective bits when the scope ends.
    ~MindPermissions() { ::syscall(SYS_capset, &header_, saved_); }

private:
    // Version 3 with pid 0 addresses the calling thread.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    // Filled by capget in the constructor and written back by the destructor.
    __user_cap_data_struct saved_[2] = {};
};

} // namespace

TEST(WinColor, ColourReferencesAreBgr)
{
    // Red sits in the low byte and blue in the third: 0x0000FF is pure red, and QColor(1, 2, 3)
    // packs to 0x030201.
    EXPECT_EQ(plat::fromColorRef(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(plat::fromColorRef(0x008000), QColor(0, 128, 0));
    EXPECT_EQ(plat::fromColorRef(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(plat::toColorRef(QColor(1, 2, 3)), 0x030201u);
    EXPECT_EQ(plat::colorRef(255, 0, 0), 0x0000FFu);
}

TEST(Clock, CanBeFrozenAndAdvanced)
{
    // set() freezes now() at t, and advance(1500) moves it by exactly 1.5 s. After reset() the
    // system time is checked within 2 s, which leaves room for scheduling.
    const QDateTime t(QDate(2026, 12, 11), QTime(6, 12, 41));
    plat::Clock::set(t);
    EXPECT_EQ(plat::Clock::now(), t);
    plat::Clock::advance(1500);
    EXPECT_EQ(plat::Clock::now(), t.addMSecs(1500));
    plat::Clock::reset();
    EXPECT_LE(qAbs(plat::Clock::now().secsTo(QDateTime::currentDateTime())), 2);
}

// Intervals are measured on the monotonic side: frozen with the clock, moved by advance() alone
// (a new time of day is no interval), and never back, not even after a frozen hour ends.
TEST(Clock, MonotonicSideMovesOnlyForwardAndOnlyWithAdvanceWhileFrozen)
{
    plat::Clock::set(QDateTime(QDate(2026, 12, 11), QTime(6, 12, 41)));
    // While the clock is frozen, two reads in a row must give the same value.
    const qint64 start = plat::Clock::monotonicMs();
    EXPECT_EQ(plat::Clock::monotonicMs(), start);
    plat::Clock::advance(250);
    EXPECT_EQ(plat::Clock::monotonicMs(), start + 250);
    // Setting a new time of day leaves the monotonic value at start + 250.
    plat::Clock::set(QDateTime(QDate(2026, 12, 10), QTime(23, 0))); // the time of day set back
    EXPECT_EQ(plat::Clock::monotonicMs(), start + 250);
    plat::Clock::advance(-1000); // the time of day goes back; an interval cannot
    EXPECT_EQ(plat::Clock::monotonicMs(), start + 250);
    // One hour forward adds 3,600,000 ms to the monotonic side.
    plat::Clock::advance(3600 * 1000);
    const qint64 frozenEnd = plat::Clock::monotonicMs();
    EXPECT_EQ(frozenEnd, start + 250 + 3600 * 1000);
    plat::Clock::reset();
    // After reset the monotonic value continues from where the frozen one ended and is not pulled
    // back below it.
    EXPECT_GE(plat::Clock::monotonicMs(), frozenEnd);
    qint64 last = plat::Clock::monotonicMs();
    // A thousand reads in a row must never decrease.
    for (int i = 0; i < 1000; ++i) {
        const qint64 now = plat::Clock::monotonicMs();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(Dialogs, SeamAnswersAndRecords)
{
    // Questions are scripted to answer No, and file dialogs to answer this path. Each call is
    // recorded in askedDialogs in order.
    q7test::DialogAnswers answers(plat::MsgResult::No, "/tmp/x.qss");
    EXPECT_FALSE(plat::askYesNo("Delete?"));
    EXPECT_EQ(plat::openFileDialog("Open file", "Skin Files|*.qss"), "/tmp/x.qss");
    ASSERT_EQ(plat::askedDialogs().size(), 2);
    EXPECT_EQ(plat::askedDialogs()[0].text, "Delete?");
    EXPECT_EQ(plat::askedDialogs()[0].buttons, plat::MsgButtons::YesNo);
    EXPECT_EQ(plat::askedDialogs()[1].filter, "Skin Files|*.qss");
    // messages() lists only the message boxes, so the file dialog is missing from it.
    EXPECT_EQ(answers.messages(), QStringList{"Delete?"});
    // Each "name|patterns" pair becomes "name (patterns)", pairs are joined by ";;", and ';'
    // between patterns becomes a space.
    EXPECT_EQ(plat::qtFileFilter("Skin Files|*.qss|Pictures|*.jpg;*.png"), "Skin Files (*.qss);;Pictures (*.jpg *.png)");
}

TEST(Dialogs, WindowsOnTopStepAsideWhileAMessageIsOpen)
{
    QWidget wait(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    QWidget main;
    wait.show();
    main.show();
    {
        // While the guard lives, stay-on-top windows are hidden and ordinary ones stay. When it
        // ends, the hidden ones are shown again.
        const plat::OnTopWindowsAside aside;
        EXPECT_FALSE(wait.isVisible());
        EXPECT_TRUE(main.isVisible());
    }
    EXPECT_TRUE(wait.isVisible());
    {
        // A window closed meanwhile stays closed.
        auto *gone = new QWidget(nullptr, Qt::WindowStaysOnTopHint);
        gone->show();
        const plat::OnTopWindowsAside aside;
        // The window is deleted before the guard ends, so the guard's end must cope with a window
        // that no longer exists.
        delete gone;
    }
}

TEST(Dialogs, DismissedDialogsAreAnsweredAsByEscapeWithoutWaiting)
{
    // The start-up's hook runs before a dialog waits for the user; a dismissal closes the
    // one open and answers later ones at once.
    int waits = 0;
    // Counts the waits, one per box that was actually shown.
    plat::setBeforeDialogWait([&waits] { ++waits; });
    const std::pair<plat::MsgButtons, plat::MsgResult> cases[] = {
        {plat::MsgButtons::Ok, plat::MsgResult::Ok},
        {plat::MsgButtons::OkCancel, plat::MsgResult::Cancel},
        {plat::MsgButtons::YesNo, plat::MsgResult::No},
        {plat::MsgButtons::YesNoCancel, plat::MsgResult::Cancel},
    };
    for (const auto &[buttons, escape] : cases) {
        SCOPED_TRACE(int(buttons));
        // Escape maps to Ok for Ok, and to Cancel or No otherwise: OkCancel gives Cancel, YesNo
        // gives No, YesNoCancel gives Cancel.
        EXPECT_EQ(plat::escapeAnswer(buttons), escape);
        // A zero-delay timer fires from the box's own event loop, that is, after the box has begun
        // to wait.
        QTimer::singleShot(0, [] { plat::setDialogsDismissed(true); }); // while the box waits
        EXPECT_EQ(plat::messageBox(QStringLiteral("Open"), QString(), buttons), escape);
        // The flag is already set, so this box answers at once without calling the hook. This
        // keeps waits at one per case, 4 in all.
        EXPECT_EQ(plat::messageBox(QStringLiteral("Asked later"), QString(), buttons), escape);
        plat::setDialogsDismissed(false);
    }
    plat::setDialogsDismissed(true);
    // With the flag set, the file dialog returns an empty path and the colour dialog reports no
    // choice.
    EXPECT_EQ(plat::openFileDialog(QStringLiteral("Open file"), QStringLiteral("Skin Files|*.qss")), QString());
    QColor colour(Qt::red);
    EXPECT_FALSE(plat::colorDialog(colour));
    plat::setDialogsDismissed(false);
    plat::setBeforeDialogWait({});
    EXPECT_EQ(waits, int(std::size(cases))) << "only the boxes that were shown waited";
}

TEST(Process, HookSeesRequestsInsteadOfTheSystem)
{
    QList<plat::ShellRequest> seen;
    // The lambda captures seen by reference, so the hook is cleared before seen goes out of scope.
    plat::setShellHook([&](const plat::ShellRequest &r) {
        seen.append(r);
        return true;
    });
    plat::startProgram("/opt/q7/WinCloseQ7", {"q7"}, ".");
    plat::exitProcess(0); // returns because of the hook
    plat::setShellHook({});
    // Both requests reach the hook in call order, a start and then an exit.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].kind, plat::ShellRequest::StartProgram);
    EXPECT_EQ(seen[0].args, QStringList{"q7"});
    EXPECT_EQ(seen[1].kind, plat::ShellRequest::Exit);
}

TEST(Folders, ProfileBaseAndCopyWithoutOverwrite)
{
    // TempProfile roots the profile in a temporary folder, and the three folders are derived under
    // it.
    q7test::TempProfile profile;
    const plat::UserFolders f = plat::userFolders();
    EXPECT_EQ(f.makerDir, profile.path() + "/Vantrel");
    EXPECT_EQ(f.dataDir, profile.path() + "/Vantrel/Q7");
    EXPECT_EQ(f.sharedBaseDir, profile.path() + "/Vantrel/Commora Base");

    const QString src = profile.path() + "/src.txt";
    const QString dst = profile.path() + "/dst.txt";
    q7test::writeFile(src, "new");
    EXPECT_TRUE(plat::copyIfMissing(src, dst));
    q7test::writeFile(src, "newer");
    // The destination already exists, so nothing is copied and it keeps "new".
    EXPECT_FALSE(plat::copyIfMissing(src, dst));
    EXPECT_EQ(q7test::readFile(dst), "new");
    // A missing source gives false.
    EXPECT_FALSE(plat::copyIfMissing(profile.path() + "/none", profile.path() + "/none2"));
}

TEST(Folders, AFolderThatCannotBeMadeSaysWhy)
{
    QTemporaryDir dir;
    // Read and execute only, so creating a subfolder fails with EACCES.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    QString error;
    {
        // Without dropping the override capabilities, root would create the folder anyway.
        MindPermissions mind;
        EXPECT_FALSE(plat::ensureDir(dir.path() + QStringLiteral("/Vantrel"), plat::kOwnerOnlyFolder, &error));
    }
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(EACCES)));
    // Gives write back, so QTemporaryDir can remove the folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(DynLib, MissingLibraryAndUnknownEntry)
{
    plat::DynLib lib;
    // After a failed load, resolve gives null.
    EXPECT_FALSE(lib.load("/nonexistent/device1.so"));
    EXPECT_EQ(lib.resolve("OPEN"), nullptr);
    // libm is always there: a known entry resolves, an unknown one gives null.
    ASSERT_TRUE(lib.load("/lib/x86_64-linux-gnu/libm.so.6"));
    // The same object can load again after a failure.
    EXPECT_NE(lib.resolve("cos"), nullptr);
    EXPECT_EQ(lib.resolve("NO_SUCH_ENTRY"), nullptr);
}

TEST(SessionBus, NoneIsAutolaunchedWhereNoneRuns)
{
    // Saved so the loop's changes can be undone at the end. A null value means the variable was
    // unset.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir dir;
    // The space and the tilde must appear as %20 and %7E in the address built from the path.
    const QString socketDir = dir.path() + QStringLiteral("/user bus~1"); // written %XX in an address
    QDir().mkpath(socketDir);
    QLocalServer userBus;
    ASSERT_TRUE(userBus.listen(socketDir + QStringLiteral("/bus")));
    const QByteArray socketAddress = "unix:path=" + QFile::encodeName(dir.path()) + "/user%20bus%7E1/bus";
    struct Case {
        const char *address; // null: unset
        QString runtime;
        QByteArray after;    // null: unset
        bool running;        // afterwards
    };
    const Case cases[] = {
        {nullptr, QString(), "disabled:", false},
        {"", dir.path(), "disabled:", false},
        {"autolaunch:", QString(), "disabled:", false},
        {"autolaunch:", socketDir, socketAddress, true},
        {nullptr, socketDir, QByteArray(), true},          // libdbus finds the socket itself
        {"unix:path=/run/user/1000/bus", QString(), "unix:path=/run/user/1000/bus", true},
        {"disabled:", socketDir, "disabled:", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.address ? c.address : "(unset)") + " " + c.runtime.toStdString());
        if (c.address)
            qputenv("DBUS_SESSION_BUS_ADDRESS", c.address);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", c.runtime.toLocal8Bit());
        plat::forbidSessionBusAutolaunch();
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), c.after);
        // qgetenv gives an empty value both for an unset variable and for an empty one, so this
        // check separates the two.
        EXPECT_EQ(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), !c.after.isNull());
        EXPECT_EQ(plat::sessionBusRunning(), c.running);
    }
    // Restores both variables, unsetting those that were unset before.
    for (const auto &[name, old] : {std::pair{"DBUS_SESSION_BUS_ADDRESS", address}, std::pair{"XDG_RUNTIME_DIR", runtime}}) {
        if (old.isNull())
            qunsetenv(name);
        else
            qputenv(name, old);
    }
}

TEST(TerminationSignals, AChildForkedOnAThreadStartedUnderAHoldTakesThem)
{
    // The thread keeps them blocked (it was started under the hold); a child it starts does
    // not inherit that: a logout ends it.
    const auto termAndInt = [](const sigset_t &mask) {
        // Encodes SIGTERM as 1 and SIGINT as 2 (both gives 3), so that the child can report its
        // mask through its exit status.
        return (sigismember(&mask, SIGTERM) ? 1 : 0) | (sigismember(&mask, SIGINT) ? 2 : 0);
    };
    int onThread = -1;
    int inChild = -1;
    // Created before the thread, so the thread starts under the hold.
    plat::TerminationSignalHold hold;
    std::thread thread([&] {
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        onThread = termAndInt(mask);
        // A forked child normally inherits its thread's mask, so a 0 from the child shows the hold
        // undoing it.
        const pid_t pid = ::fork();
        if (pid == 0) {
            pthread_sigmask(SIG_SETMASK, nullptr, &mask);
            ::_exit(termAndInt(mask));
        }
        int status = 0;
        // inChild stays -1 if fork or waitpid fails, or if the child does not exit normally.
        if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            inChild = WEXITSTATUS(status);
    });
    // Released after the thread has started. The thread's mask was fixed when it was created, and
    // join makes its results visible.
    hold.release();
    thread.join();
    EXPECT_EQ(onThread, 3) << "the thread takes SIGTERM or SIGINT";
    EXPECT_EQ(inChild, 0) << "the child has SIGTERM (1) or SIGINT (2) blocked";
}
