// Which road the connections take: the embedded engine by default (the shipped options), a
// database server only when asked, and then with a short connect timeout and secure
// authentication only; a full disk under the engine's lock folder is an error, not a crash.

#include "core/DataModule1.h"
#include "core/SessionLog.h"
#include "platform/db/Db.h"
#include "tests/support/AppFixture.h"
#include "tests/support/DbSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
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
