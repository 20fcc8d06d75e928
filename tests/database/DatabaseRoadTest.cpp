// Which road the connections take: the embedded engine by default (the shipped options), a
// database server only when asked, and then with a short connect timeout and secure
// authentication only; a file of this machine that another engine instance holds is
// unreachable at once, never asked of whatever listens on the loopback's database port; a
// full disk under the engine's lock folder is an error, not a crash.

#include "core/DataModule1.h"
#include "core/SessionLog.h"
#include "core/Synchronization.h"
#include "platform/Clock.h"
#include "platform/db/Db.h"
#include "platform/db/EngineWarmUp.h"
#include "tests/support/AppFixture.h"
#include "tests/support/DbSupport.h"
#include "tests/support/PrivateNamespace.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A listener on a free port of 127.0.0.1 that accepts and never answers.
class SilentListener {
public:
    SilentListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0) {
            socklen_t len = sizeof a;
            ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
            port_ = ntohs(a.sin_port);
        }
    }
    ~SilentListener() { ::close(fd_); }
    int port() const { return port_; }
    // What the first client sent (the kernel accepted and buffered it).
    QByteArray received() const
    {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (c < 0)
            return {};
        QByteArray out;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(c, buf, sizeof buf)) > 0)
            out.append(buf, n);
        ::close(c);
        return out;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A listener on 127.0.0.1:port that, on a thread of its own, takes every client, reads what
// it sends and never answers; it hangs up on each after holdMs (a client waiting for an
// answer fails then rather than after minutes).
class MuteServer {
public:
    MuteServer(quint16 port, int holdMs) : holdMs_(holdMs)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
            ::pipe2(stop_, O_CLOEXEC) != 0) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        thread_ = std::thread(&MuteServer::serve, this);
    }
    ~MuteServer()
    {
        if (thread_.joinable()) {
            [[maybe_unused]] ssize_t n = ::write(stop_[1], "x", 1);
            thread_.join();
            ::close(stop_[0]);
            ::close(stop_[1]);
        }
        ::close(fd_);
    }
    QString error() const { return error_; }
    int clients() const
    {
        std::lock_guard lock(mutex_);
        return clients_;
    }
    QByteArray received() const
    {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    // Waits for fd to be readable (or the end); false at the end.
    bool readable(int fd, int timeoutMs)
    {
        pollfd p[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        return ::poll(p, 2, timeoutMs) > 0 && !(p[1].revents & POLLIN) && (p[0].revents & POLLIN);
    }
    void serve()
    {
        pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        while (::poll(p, 2, -1) > 0 && !(p[1].revents & POLLIN)) {
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            {
                std::lock_guard lock(mutex_);
                ++clients_;
            }
            QElapsedTimer held;
            held.start();
            char buf[4096];
            while (held.elapsed() < holdMs_ && readable(c, int(holdMs_ - held.elapsed()))) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0)
                    break;
                std::lock_guard lock(mutex_);
                received_.append(buf, n);
            }
            ::close(c);
        }
    }

    int fd_ = -1;
    int stop_[2] = {-1, -1};
    const int holdMs_;
    QString error_;
    std::thread thread_;
    mutable std::mutex mutex_;
    int clients_ = 0;
    QByteArray received_;
};

class DatabaseRoad : public q7test::AppFixture {};

} // namespace

TEST_F(DatabaseRoad, TheShippedOptionsAndTheBuiltInDefaultsTakeTheEmbeddedEngine)
{
    // Options.ini as shipped, empty, missing: no road goes to a network port.
    for (const char *options : {"shipped", "empty", "missing"}) {
        SCOPED_TRACE(options);
        const QString path = profile.dataDir() + "/Options.ini";
        if (QLatin1String(options) != QLatin1String("shipped")) {
            ASSERT_TRUE(q7test::writeFile(path, "")); // the first run copies only a missing file
            createForms();
            if (QLatin1String(options) == QLatin1String("missing")) {
                ASSERT_TRUE(QFile::remove(path));
            }
        } else {
            createForms();
        }
        showMainWindow();
        const QStringList log = logLines();
        EXPECT_TRUE(log.contains("ConnectionPrefix=")) << log.join(u'\n').toStdString();
        EXPECT_TRUE(log.contains("Database road: embedded engine, direct access to the database files"));
        EXPECT_TRUE(log.contains("Connected to " + profile.dataDir() + "/BASE.fdb"));
        for (const QString &l : log)
            EXPECT_FALSE(l.startsWith("Connected to localhost:")) << l.toStdString();
        DestroyApplicationForms();
        CloseLog();
    }
    EXPECT_EQ(DatabaseRoadText("localhost:"), "Database road: database server localhost: (connect timeout 5 s, secure "
                                              "authentication only), then direct access to the files");
}

TEST_F(DatabaseRoad, ASilentServerIsGivenUpSoonAndNeverOfferedTheLegacyLogin)
{
    SilentListener listener;
    ASSERT_GT(listener.port(), 0);
    const QString path = q7test::freshWorkingDatabase(profile.path());
    ASSERT_FALSE(path.isEmpty());
    StartLog(profile.dataDir());
    plat::db::Database db;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(ConnectDatabase(&db, QStringLiteral("127.0.0.1/%1:").arg(listener.port()), path), 0);
    EXPECT_LT(t.elapsed(), 20000) << "the attach waited for the silent server";
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(db.databaseName(), path);
    db.Close();

    const QByteArray sent = listener.received();
    EXPECT_TRUE(sent.contains("Srp")) << sent.toHex().toStdString();
    EXPECT_FALSE(sent.contains("Legacy_Auth"));
}

// A shared database that another desk's engine holds for longer than the wait for it lasts is
// reported unreachable; nothing dials the loopback meanwhile. (The wait's pauses pass on the
// program's clock here, not in real time.)
TEST_F(DatabaseRoad, ASharedDatabaseHeldByAnotherEngineIsWaitedForThenUnreachableAndNothingDialsTheLoopback)
{
    // 127.0.0.1:3050 is the database server's port; when no server runs, any user of the
    // machine can listen there (in a network namespace of the test's own: the port is free).
    Q7_IN_PRIVATE_NAMESPACE(q7test::PrivateNamespace::Network);
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        GTEST_SKIP() << "isql-fb is not installed";
    MuteServer listener(3050, 20000);
    if (!listener.error().isEmpty())
        GTEST_SKIP() << "127.0.0.1:3050 cannot be listened on here: " << listener.error().toStdString();

    // The shared client database held by another engine instance: another desk's program on
    // a shared folder, with lock files of its own.
    const QString shared = q7test::freshSharedDatabase(profile.makerDir() + QStringLiteral("/Commora Base"));
    ASSERT_FALSE(shared.isEmpty());
    QTemporaryDir otherLocks;
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_LOCK"), otherLocks.path());
    other.setProcessEnvironment(env);
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), shared});
    ASSERT_TRUE(other.waitForStarted());
    other.write("SELECT 'ATTACHED' || 'NOW' FROM RDB$DATABASE;\n");
    QByteArray seen;
    while (!seen.contains("ATTACHEDNOW") && other.waitForReadyRead(10000))
        seen += other.readAll();
    ASSERT_TRUE(seen.contains("ATTACHEDNOW")) << seen.toStdString();

    // The start as the program makes it: both files attached on the warm-up's thread first.
    plat::db::allowEngineWarmUp();
    plat::Clock::set(QDateTime(QDate(2026, 5, 4), QTime(9, 0)));
    int pauses = 0;
    SetSharedBaseWaitPause([&pauses](int ms) {
        ++pauses;
        plat::Clock::advance(ms);
    });
    const auto wait = SetSharedBaseInUseWait(std::chrono::seconds(30));
    QElapsedTimer t;
    t.start();
    createForms();
    showMainWindow();
    SetSharedBaseWaitPause({});
    SetSharedBaseInUseWait(wait);
    plat::Clock::reset();
    EXPECT_GT(pauses, 0) << "the shared database in use was waited for";
    EXPECT_LT(t.elapsed(), 15000) << "the start waited for the listener";
    EXPECT_EQ(listener.clients(), 0) << "sent to 127.0.0.1:3050: " << listener.received().toStdString();
    EXPECT_EQ(ctl<QLabel>("spSkinStatusPanel2")->text(), "Shared client database not reached");
    EXPECT_TRUE(logLines().join(u'\n').contains("ERROR DURING SYNCHR. ")) << logLines().join(u'\n').toStdString();
    EXPECT_TRUE(DataModule1->IBDatabase1->Connected()) << "the working database is the program's own";

    other.write("QUIT;\n");
    other.closeWriteChannel();
    EXPECT_TRUE(other.waitForFinished(10000));
}

TEST_F(DatabaseRoad, AFullLockFolderIsAnErrorNotACrash)
{
    const QString path = q7test::freshWorkingDatabase(profile.path());
    plat::db::setRequiredLockFolderRoom(qint64(1) << 60);
    plat::db::Database db;
    db.setDatabaseName(path);
    db.setLogin("SYSDBA", QString());
    try {
        db.Open();
        ADD_FAILURE() << "the attach went on with no room for the lock files";
    } catch (const plat::db::Error &e) {
        EXPECT_TRUE(e.message().contains("is full")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(qEnvironmentVariable("FIREBIRD_LOCK"))) << e.message().toStdString();
    }
    plat::db::setRequiredLockFolderRoom(16 * 1024 * 1024);
    db.Open();
    EXPECT_TRUE(db.Connected());
}
