// The engine's first attachments made on a thread of its own while the windows are built:
// only when the program allows it, of files that exist and with room for the engine's lock
// files (every embedded connection checks that room, the one that would take the warm-up's
// attachment over too); the program's connections wait for the first, the first connection
// that would make the same attachment (file, user, character set) takes it over, it is
// otherwise held until ended, and the signal handlers and mask of the building thread are
// those from before (the engine installs its own at its first attachment).
//
// The warm-up runs once per process, at the engine's first attachment: one test of it. The
// page cache a file is given (PageCache.h) is the one its opening attachment passes, the
// warm-up's too (unless the file's statement answers 0), and no later attachment changes it.

#include "platform/db/Db.h"
#include "platform/db/EngineWarmUp.h"
#include "platform/db/PageCache.h"
#include "tests/support/DbSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>

namespace {

void onTerm(int) {}

int pageBuffers(const QString &database)
{
    return q7test::attachedScalar(database, QStringLiteral("SELECT MON$PAGE_BUFFERS FROM MON$DATABASE")).toInt();
}

} // namespace

TEST(EngineWarmUp, AttachesOnItsThreadHoldsUntilEndedAndKeepsTheSignalHandlers)
{
    QTemporaryDir dir;
    const QString base = q7test::freshWorkingDatabase(dir.path());
    const QString shared = q7test::freshSharedDatabase(dir.path());
    ASSERT_FALSE(base.isEmpty());
    ASSERT_FALSE(shared.isEmpty());

    struct sigaction mine {};
    mine.sa_handler = onTerm;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGTERM, &mine, nullptr), 0);

    // Not allowed (tests, tools): nothing is attached.
    plat::db::startEngineWarmUp({base, shared}, QStringLiteral("SYSDBA"));
    EXPECT_FALSE(plat::db::waitForEngineWarmUp());

    plat::db::allowEngineWarmUp();
    plat::db::startEngineWarmUp({dir.path() + QStringLiteral("/missing.fdb")}, QStringLiteral("SYSDBA"));
    EXPECT_FALSE(plat::db::waitForEngineWarmUp()) << "a missing file is not attached (nor made)";
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/missing.fdb")));
    plat::db::setRequiredLockFolderRoom(qint64(1) << 60);
    plat::db::startEngineWarmUp({base, shared}, QStringLiteral("SYSDBA"));
    EXPECT_FALSE(plat::db::waitForEngineWarmUp()) << "the engine was started without room for its lock files";
    plat::db::setRequiredLockFolderRoom(16 * 1024 * 1024);

    // The warm-up's attachment opens each file with its own cache and asks its statement: the
    // working one keeps it, the shared one is opened again with the cache for every file.
    plat::db::setPageCache(base, 140, "SELECT COUNT(*) FROM RDB$DATABASE");
    plat::db::setPageCache(shared, 150, "SELECT COUNT(*) FROM RDB$DATABASE WHERE 1 = 0");
    plat::db::startEngineWarmUp({base, shared}, QStringLiteral("SYSDBA"));
    {
        // SIGTERM is held back on this thread until the attachment is made.
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        EXPECT_TRUE(sigismember(&mask, SIGTERM));
    }
    plat::db::setRequiredLockFolderRoom(qint64(1) << 60);
    {
        plat::db::Database full;
        full.setDatabaseName(base);
        EXPECT_THROW(full.Open(), plat::db::Error) << "the warm-up's attachment was taken over without room";
    }
    plat::db::setRequiredLockFolderRoom(16 * 1024 * 1024);
    // A connection in another character set makes an attachment of its own.
    plat::db::Database other;
    other.setDatabaseName(base);
    other.setCharacterSet("NONE");
    other.Open(); // waits for the warm-up first
    EXPECT_EQ(q7test::userAttachments(other), 2) << "the warm-up's attachment is held";

    // One in the same takes the warm-up's over.
    plat::db::Database db;
    db.setDatabaseName(base);
    db.Open();
    EXPECT_EQ(q7test::userAttachments(db), 2) << "a third attachment was made";
    EXPECT_EQ(db.SQLDialect(), 3);
    EXPECT_EQ(pageBuffers(base), 140);

    // The second file's attachment, made after the first, is taken over as well.
    plat::db::Database second;
    second.setDatabaseName(shared);
    second.Open();
    EXPECT_EQ(q7test::userAttachments(second), 1) << "the warm-up's attachment of the second file was left";
    EXPECT_EQ(pageBuffers(shared), 256) << "its statement answered 0: the cache for every file (the tests' 256 pages)";
    second.Close();

    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &onTerm) << "the engine's own SIGTERM handler was left in place";
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGTERM)) << "SIGTERM still held back after the warm-up";

    // A second start in the same process does nothing; the end finds nothing left to detach.
    plat::db::startEngineWarmUp({base, shared}, QStringLiteral("SYSDBA"));
    plat::db::endEngineWarmUp(true);
    EXPECT_EQ(q7test::userAttachments(db), 2);
    other.Close();
    EXPECT_EQ(q7test::userAttachments(db), 1);
    db.Close();
}

// After the warm-up's test: the engine's first attachment of the process is the warm-up's.
TEST(PageCache, AFileGivenACacheIsOpenedWithItAndKeepsIt)
{
    QTemporaryDir dir;
    const QString base = q7test::freshWorkingDatabase(dir.path());
    const QString shared = q7test::freshSharedDatabase(dir.path());
    plat::db::setPageCache(dir.path() + QStringLiteral("/./BASE.fdb"), 120); // the same file, however named
    {
        plat::db::Database db;
        db.setDatabaseName(base);
        db.Open();
        EXPECT_EQ(pageBuffers(base), 120);
        EXPECT_NE(pageBuffers(shared), 120) << "another file";
        q7test::releaseAttachments();
        // An attachment made while the file is open changes nothing: the cache is the file's.
        plat::db::setPageCache(base, 300);
        plat::db::Database again;
        again.setDatabaseName(base);
        again.Open();
        EXPECT_EQ(pageBuffers(base), 120);
        q7test::releaseAttachments();
    }
    // Opened anew, with the cache given last.
    EXPECT_EQ(pageBuffers(base), 300);
    // A cache given with a statement to ask is the warm-up's alone: any other connection opens
    // the file with the cache for every file (the tests' 256 pages).
    plat::db::setPageCache(shared, 90, "SELECT COUNT(*) FROM RDB$DATABASE");
    EXPECT_EQ(pageBuffers(shared), 256);
}
