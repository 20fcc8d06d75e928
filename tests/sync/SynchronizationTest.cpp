// The synchronisation of CLIENTS with the shared client database: the full pull and the push
// of one client, the template copy, the widening of the shared key, errors, and the rules
// that keep clients from being deleted (new or empty shared database, owed pushes, codes
// with blanks). Also its place at start-up.

#include "core/CardSync.h"
#include "core/Data.h"
#include "core/DataModule1.h"
#include "core/SessionLog.h"
#include "core/Synchronization.h"
#include "core/UserFolders.h"
#include "core/WaitForm.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/db/Attachments.h"
#include "tests/support/AppFixture.h"
#include "tests/support/DbSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/SyncFixture.h"
#include "tests/sync/SyncSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QLineEdit>
#include <QComboBox>
#include <QDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

using synctest::addClient;
using synctest::Client;
using synctest::codes;

namespace {

class Sync : public synctest::SyncProfile {
protected:
    // A shared database made from the template, with these clients.
    void makeShared(const QList<Client> &clients)
    {
        ASSERT_FALSE(q7test::freshSharedDatabase(folders.sharedBaseDir).isEmpty());
        for (const Client &c : clients)
            addClient(shared(), QStringLiteral("TABLE1"), c);
    }
    void addLocal(const QList<Client> &clients)
    {
        for (const Client &c : clients)
            addClient(local(), QStringLiteral("CLIENTS"), c);
    }
    void pull() { SynchronizeTable(local(), QStringLiteral("CLIENTS"), QString()); }
    // Both databases hold these clients and have agreed on them (one pull).
    void agreeOn(const QList<Client> &clients)
    {
        makeShared(clients);
        addLocal(clients);
        pull();
    }
    void push(const QString &code) { SynchronizeTable(local(), QStringLiteral("CLIENTS"), code); }
    QStringList syncErrors() const
    {
        QStringList out;
        for (const QString &l : QString::fromUtf8(q7test::readFile(SessionLogPath())).split(QStringLiteral("\r\n")))
            if (l.contains(QLatin1String("ERROR DURING SYNCHR. ")))
                out << l;
        return out;
    }
    bool attached() const { return Data->LokalDatabase->Connected() || Data->GeneralDatabase->Connected(); }

};

const QString kClients = QStringLiteral("CLIENTS");
const QString kTable1 = QStringLiteral("TABLE1");

} // namespace

TEST_F(Sync, PullTakesWhatChangedInTheSharedListAndCopiesValuesExactly)
{
    agreeOn({{"Q71", "A"}, {"Q72", "B"}, {"Q74", "C"}});
    // "Q74 " of the shared table is the local "Q74": one card.
    synctest::exec(shared(), QStringLiteral("UPDATE TABLE1 SET CODE_CLIENT = 'Q74 ' WHERE CODE_CLIENT = 'Q74'"));
    pull();
    ASSERT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q72", "Q74"}));

    // Another desk changes Q71 (a photo no text conversion survives, other dates), deletes
    // Q72, adds Q73 and renames the client of "Q74 ".
    const QByteArray photo = synctest::binaryPhoto();
    synctest::exec(shared(), QStringLiteral("UPDATE TABLE1 SET NAME = 'B', BIRTHDAY = ?, FOTO = ?, DATECREATE = ? WHERE CODE_CLIENT = 'Q71'"),
                   {QDate(2000, 1, 2), photo, QDate(2019, 7, 8)});
    synctest::exec(shared(), QStringLiteral("DELETE FROM TABLE1 WHERE CODE_CLIENT = 'Q72'"));
    addClient(shared(), kTable1, {"Q73", "C"});
    synctest::exec(shared(), QStringLiteral("UPDATE TABLE1 SET NAME = 'D' WHERE CODE_CLIENT = 'Q74'"));

    pull();

    EXPECT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q73", "Q74"}));
    const Client q71 = synctest::client(local(), kClients, "Q71");
    EXPECT_EQ(q71.name, "B");
    EXPECT_EQ(q71.birthday, QDate(2000, 1, 2));
    EXPECT_EQ(q71.created, QDate(2019, 7, 8));
    EXPECT_EQ(q71.photo, photo);
    EXPECT_EQ(synctest::client(local(), kClients, "Q74").name, "D");
    EXPECT_EQ(codes(shared(), kTable1), (QStringList{"Q71", "Q73", "Q74 "}));
    EXPECT_TRUE(syncErrors().isEmpty()) << syncErrors().join(u'\n').toStdString();
    EXPECT_FALSE(attached());
}

TEST_F(Sync, PushWritesOneClientOrItsDeletion)
{
    struct Case {
        const char *what;
        QList<Client> local, shared; // agreed on by a first pull
        QString change;              // then made here
        const char *code;
        QStringList sharedAfter;
        const char *name; // NAME of the pushed client in TABLE1 afterwards
    };
    const QString rename = QStringLiteral("UPDATE CLIENTS SET NAME = 'new' WHERE CODE_CLIENT = '%1'");
    const QList<Case> cases = {
        {"edited client", {{"Q71", "old"}}, {{"Q71", "old"}}, rename.arg("Q71"), "Q71", {"Q71"}, "new"},
        {"new client",
         {{"Q71", "a"}},
         {{"Q71", "a"}},
         QStringLiteral("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) VALUES ('Q74', 'new', 'S', "
                        "DATE '1980-05-17', DATE '2024-02-29')"),
         "Q74",
         {"Q71", "Q74"},
         "new"},
        {"deleted client", {{"Q71", "a"}, {"Q73", "x"}}, {{"Q71", "a"}, {"Q73", "x"}},
         QStringLiteral("DELETE FROM CLIENTS WHERE CODE_CLIENT = 'Q73'"), "Q73", {"Q71"}, ""},
        {"unknown code", {{"Q71", "a"}}, {{"Q71", "a"}}, QString(), "Q79", {"Q71"}, ""},
        {"shared code with a blank", {{"Q75", "old"}}, {{"Q75 ", "old"}}, rename.arg("Q75"), "Q75", {"Q75 "}, "new"},
        {"local code with a blank", {{"Q76 ", "old"}}, {{"Q76", "old"}}, rename.arg("Q76"), "Q76", {"Q76"}, "new"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(shared());
        QFile::remove(local());
        ASSERT_FALSE(q7test::freshWorkingDatabase(folders.dataDir).isEmpty());
        makeShared(c.shared);
        addLocal(c.local);
        pull();
        if (!c.change.isEmpty())
            synctest::exec(local(), c.change);
        const int localCount = int(codes(local(), kClients).size());

        push(QLatin1String(c.code));

        // Cards made apart in both databases are two cards of one person, which became one at
        // the first pull: under the code as either side stored it.
        const auto trimmed = [](QStringList l) {
            for (QString &x : l)
                x = x.trimmed();
            return l;
        };
        EXPECT_EQ(trimmed(codes(shared(), kTable1)), trimmed(c.sharedAfter));
        if (*c.name) {
            EXPECT_EQ(synctest::scalar(shared(), QStringLiteral("SELECT NAME FROM TABLE1 WHERE TRIM(CODE_CLIENT) = ?"),
                                       {QLatin1String(c.code)})
                          .toString(),
                      QLatin1String(c.name));
        }
        EXPECT_EQ(codes(local(), kClients).size(), localCount); // the local side is only read
        EXPECT_TRUE(PendingPushes(local()).isEmpty());
    }
    EXPECT_TRUE(syncErrors().isEmpty()) << syncErrors().join(u'\n').toStdString();
}

TEST_F(Sync, NewOrEmptySharedDatabaseNeverCostsLocalClients)
{
    // No shared file: the template (an empty TABLE1) is copied, and the local clients are
    // written to it instead of being deleted.
    addLocal({{"Q71", "A", QDate(1990, 3, 4), synctest::binaryPhoto()}, {"Q72", "B"}});
    ASSERT_FALSE(QFileInfo::exists(shared()));
    pull();
    EXPECT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q72"}));
    EXPECT_EQ(codes(shared(), kTable1), (QStringList{"Q71", "Q72"}));
    EXPECT_EQ(synctest::client(shared(), kTable1, "Q71").photo, synctest::binaryPhoto());

    // Another empty shared database in its place: the same.
    QFile::remove(shared());
    ASSERT_FALSE(q7test::freshSharedDatabase(folders.sharedBaseDir).isEmpty());
    addLocal({{"Q73", "C"}});
    pull();
    EXPECT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q72", "Q73"}));
    EXPECT_EQ(codes(shared(), kTable1), (QStringList{"Q71", "Q72", "Q73"}));

    // A shared file copied from the installed one (it already holds clients) for a desk that
    // has never synchronised: nothing is deleted, and its Q71, another client than this
    // desk's Q71, keeps its code: this desk's Q71 takes a new one.
    QFile::remove(shared());
    synctest::forgetSharedBases(local());
    const QString installed = q7test::freshSharedDatabase(nowhere.path());
    addClient(installed, kTable1, {"Q71", "installed"});
    addClient(installed, kTable1, {"Q79", "other"});
    pull();
    EXPECT_EQ(CodeGivenBySynchronisation("Q71"), "Q710"); // above Q79, the highest code of either side
    EXPECT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q710", "Q72", "Q73", "Q79"}));
    EXPECT_EQ(codes(shared(), kTable1), codes(local(), kClients));
    EXPECT_EQ(synctest::client(shared(), kTable1, "Q71").name, "installed");
    EXPECT_EQ(synctest::client(shared(), kTable1, "Q710").name, "A");

    // A push into a newly copied shared database brings every local client along, so that
    // no other desk takes a code this desk's clients have.
    QFile::remove(shared());
    synctest::forgetSharedBases(local());
    SetSystemSharedBaseSource(QString());
    push(QStringLiteral("Q72"));
    EXPECT_EQ(codes(shared(), kTable1), (QStringList{"Q71", "Q710", "Q72", "Q73", "Q79"}));
    pull();
    EXPECT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q710", "Q72", "Q73", "Q79"}));
    EXPECT_TRUE(syncErrors().isEmpty()) << syncErrors().join(u'\n').toStdString();
}

TEST_F(Sync, AVanishedSharedDatabaseIsReportedMissingNotReplaced)
{
    makeShared({{"Q71", "A"}});
    addLocal({{"Q71", "A"}});
    pull(); // this desk has synchronised with it

    // The share is not mounted: a card accepted meanwhile stays owed, and nothing takes the
    // shared database's place, at its push as at the next start.
    const QString away = nowhere.path() + QStringLiteral("/away.fdb");
    ASSERT_TRUE(QFile::rename(shared(), away));
    addLocal({{"Q72", "new"}});
    ASSERT_TRUE(OweClientPushes(local(), {"Q72"}, OwedPush::Push));
    push(QStringLiteral("Q72"));
    pull();
    EXPECT_FALSE(QFileInfo::exists(shared()));
    EXPECT_EQ(PendingPushes(local()), QStringList{"Q72"});
    EXPECT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q72"}));
    ASSERT_EQ(syncErrors().size(), 2);
    EXPECT_TRUE(syncErrors()[1].contains(shared())) << syncErrors()[1].toStdString();

    // Back again: the card reaches it, nothing is deleted.
    ASSERT_TRUE(QFile::rename(away, shared()));
    pull();
    EXPECT_EQ(codes(shared(), kTable1), (QStringList{"Q71", "Q72"}));
    EXPECT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q72"}));
    EXPECT_TRUE(PendingPushes(local()).isEmpty());
}

TEST_F(Sync, ASharedFileThatIsALinkToNothingIsUnreachableFromTheFirstStartOn)
{
    // The share is not mounted: Commora.fdb links to a folder that is not there. Nothing is made
    // in its place or at its target, at the first start as at a later one.
    addLocal({{"Q71", "A"}});
    ASSERT_TRUE(QDir().mkpath(folders.sharedBaseDir));
    const QString target = nowhere.path() + QStringLiteral("/share/Commora Base/Commora.fdb");
    ASSERT_TRUE(QFile::link(target, shared()));
    pull();
    push(QStringLiteral("Q71"));
    pull();
    ASSERT_EQ(syncErrors().size(), 3);
    for (const QString &e : syncErrors())
        EXPECT_TRUE(e.contains("cannot be reached") && e.contains("is a link to " + target)) << e.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(shared()).isSymLink());
    EXPECT_EQ(codes(local(), kClients), QStringList{"Q71"});
    EXPECT_EQ(PendingPushes(local()), QStringList{"Q71"});

    // Mounted: the pushes owed reach it.
    ASSERT_FALSE(q7test::freshSharedDatabase(QFileInfo(target).absolutePath()).isEmpty());
    pull();
    EXPECT_EQ(codes(target, kTable1), QStringList{"Q71"});
    EXPECT_TRUE(PendingPushes(local()).isEmpty());
}

TEST_F(Sync, ANewSharedDatabaseIsMadeOnlyWhenAskedForAndAKillOnTheWayCostsNoClient)
{
    makeShared({{"Q71", "A"}});
    addLocal({{"Q71", "A"}});
    pull();
    ASSERT_TRUE(QFile::remove(shared())); // damaged and removed: gone for good
    addLocal({{"Q72", "new"}});
    ASSERT_TRUE(OweClientPushes(local(), {"Q72"}, OwedPush::Push));

    // Nothing to copy a new one from: nothing is done or recorded.
    plat::setProgramDir(nowhere.path());
    EXPECT_EQ(StartNewSharedBase(local()), NewSharedBase::NoSource);
    EXPECT_FALSE(ReadOwedRecord(local()).merge);
    plat::setProgramDir(q7test::programDir());

    // Asked for, and the process killed right after the copy: the merge is owed, and the next
    // synchronisation makes it with the owed push.
    killedAt("shared base copied", [this] { StartNewSharedBase(local()); });
    EXPECT_TRUE(ReadOwedRecord(local()).merge);
    pull();
    EXPECT_EQ(codes(shared(), kTable1), (QStringList{"Q71", "Q72"}));
    EXPECT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q72"}));
    EXPECT_FALSE(QFileInfo::exists(OwedRecordPath(local())));
    EXPECT_EQ(StartNewSharedBase(local()), NewSharedBase::Exists);
    EXPECT_TRUE(syncErrors().isEmpty()) << syncErrors().join(u'\n').toStdString();
}

// The practitioner starts a new shared database while the share holding the real one is away;
// another desk goes on with the real one, which later comes back in place of the new one.
TEST_F(Sync, ASharedDatabaseThatComesBackAfterANewOneWasStartedLosesNothing)
{
    makeShared({{"Q71", "Ann"}, {"Q72", "Bob"}, {"Q73", "Cleo"}});
    addLocal({{"Q71", "Ann"}, {"Q72", "Bob"}, {"Q73", "Cleo"}});
    pull();

    const QString away = nowhere.path() + QStringLiteral("/away.fdb");
    ASSERT_TRUE(QFile::rename(shared(), away));
    // While it is away, on this desk: Dora accepted, Ann deleted, Bob edited; all owed.
    addLocal({{"Q74", "Dora"}});
    ASSERT_TRUE(OweClientPushes(local(), {"Q74"}, OwedPush::Push));
    push(QStringLiteral("Q74"));
    synctest::exec(local(), QStringLiteral("DELETE FROM CLIENTS WHERE CODE_CLIENT = 'Q71'"));
    ASSERT_TRUE(OweClientPushes(local(), {"Q71"}, OwedPush::Delete));
    push(QStringLiteral("Q71"));
    synctest::exec(local(), QStringLiteral("UPDATE CLIENTS SET NAME = 'Robert' WHERE CODE_CLIENT = 'Q72'"));
    ASSERT_TRUE(OweClientPushes(local(), {"Q72"}, OwedPush::Push));
    push(QStringLiteral("Q72"));
    // ... and on another desk, in the real one: Erik added, Cleo edited.
    addClient(away, kTable1, {"Q75", "Erik"});
    synctest::exec(away, QStringLiteral("UPDATE TABLE1 SET NAME = 'Cleopatra' WHERE CODE_CLIENT = 'Q73'"));

    // A new one is started; Fred is accepted while this desk synchronises with it.
    ASSERT_EQ(StartNewSharedBase(local()), NewSharedBase::Done);
    EXPECT_EQ(codes(shared(), kTable1), (QStringList{"Q72", "Q73", "Q74"}));
    EXPECT_TRUE(PendingPushes(local()).isEmpty());
    addLocal({{"Q76", "Fred"}});
    ASSERT_TRUE(OweClientPushes(local(), {"Q76"}, OwedPush::Push));
    push(QStringLiteral("Q76"));
    EXPECT_EQ(codes(shared(), kTable1), (QStringList{"Q72", "Q73", "Q74", "Q76"}));

    // The real one comes back in place of the new one: everything accepted here reaches it,
    // nothing is lost here, and the other desk's work arrives.
    ASSERT_TRUE(QFile::remove(shared()));
    ASSERT_TRUE(QFile::rename(away, shared()));
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        pull();
        const QStringList all{"Q72", "Q73", "Q74", "Q75", "Q76"};
        EXPECT_EQ(codes(local(), kClients), all);
        EXPECT_EQ(codes(shared(), kTable1), all);
        for (const QString &db : {local(), shared()}) {
            const QString table = db == local() ? kClients : kTable1;
            EXPECT_EQ(synctest::client(db, table, "Q72").name, "Robert");
            EXPECT_EQ(synctest::client(db, table, "Q73").name, "Cleopatra");
        }
    }
    // Only the three pushes while it was away found no shared database.
    EXPECT_EQ(syncErrors().size(), 3) << syncErrors().join(u'\n').toStdString();
}

TEST_F(Sync, ASharedDatabaseRestoredFromABackupGetsThisDesksLaterWork)
{
    makeShared({{"Q71", "Ann"}, {"Q72", "Bob"}});
    addLocal({{"Q71", "Ann"}, {"Q72", "Bob"}});
    pull();
    const QString backup = nowhere.path() + QStringLiteral("/Commora.fbk");
    const auto gbak = [](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral("gbak"), QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA")} + args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    ASSERT_TRUE(gbak({QStringLiteral("-b"), shared(), backup}));

    // Later work of this desk reaches the shared database, which is then restored from the
    // backup.
    addLocal({{"Q73", "Cleo"}});
    push(QStringLiteral("Q73"));
    synctest::exec(local(), QStringLiteral("UPDATE CLIENTS SET NAME = 'Robert' WHERE CODE_CLIENT = 'Q72'"));
    push(QStringLiteral("Q72"));
    const QString restored = nowhere.path() + QStringLiteral("/restored.fdb");
    ASSERT_TRUE(gbak({QStringLiteral("-c"), backup, restored}));
    ASSERT_TRUE(QFile::remove(shared()));
    ASSERT_TRUE(QFile::rename(restored, shared()));

    pull();
    EXPECT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q72", "Q73"}));
    EXPECT_EQ(codes(shared(), kTable1), (QStringList{"Q71", "Q72", "Q73"}));
    EXPECT_EQ(synctest::client(shared(), kTable1, "Q72").name, "Robert");
    EXPECT_TRUE(syncErrors().isEmpty()) << syncErrors().join(u'\n').toStdString();
}

TEST_F(Sync, NoSharedFileAndNoSourceChangesNothingSilently)
{
    addLocal({{"Q71", "A"}});
    plat::setProgramDir(nowhere.path()); // no template beside the program either
    const QByteArray logBefore = q7test::readFile(SessionLogPath());
    pull();
    EXPECT_EQ(codes(local(), kClients), QStringList{"Q71"});
    EXPECT_FALSE(QFileInfo::exists(shared()));
    EXPECT_EQ(q7test::readFile(SessionLogPath()), logBefore);
}

TEST_F(Sync, AFailedPushIsMadeAtTheNextStartBeforeThePull)
{
    agreeOn({{"Q71", "A"}, {"Q72", "B"}});

    // The shared file is away (and cannot be copied) while a client is added and another
    // deleted: both pushes are owed.
    const QString away = nowhere.path() + QStringLiteral("/away.fdb");
    ASSERT_TRUE(QFile::rename(shared(), away));
    plat::setProgramDir(nowhere.path());
    addLocal({{"Q73", "new"}});
    push(QStringLiteral("Q73"));
    synctest::exec(local(), QStringLiteral("DELETE FROM CLIENTS WHERE CODE_CLIENT = 'Q72'"));
    push(QStringLiteral("Q72"));
    EXPECT_EQ(PendingPushes(local()), (QStringList{"Q73", "Q72"}));

    // Next start: the file is back. The owed pushes go first, so the pull keeps Q73 and
    // does not bring Q72 back.
    ASSERT_TRUE(QFile::rename(away, shared()));
    plat::setProgramDir(q7test::programDir());
    pull();
    EXPECT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q73"}));
    EXPECT_EQ(codes(shared(), kTable1), (QStringList{"Q71", "Q73"}));
    EXPECT_TRUE(PendingPushes(local()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(OwedRecordPath(local())));
}

TEST_F(Sync, OwedPushesKeepWhatTheyOwe)
{
    // An owed push names what the local commit meant: a card whose commit never happened
    // deletes nothing, and a deletion whose commit never happened writes nothing.
    struct Case {
        const char *what;
        OwedPush::Kind kind;
        bool agreed;      // Q75 agreed on by both sides first
        bool local, shared; // Q75 present before the synchronisation (local: deleted if agreed)
        bool sharedAfter; // Q75 in TABLE1 afterwards
    };
    const Case cases[] = {
        {"accepted card", OwedPush::Push, false, true, false, true},
        {"accepted card, commit never made", OwedPush::Push, false, false, true, true},
        {"deleted card", OwedPush::Delete, true, false, true, false},
        {"deleted card, commit never made", OwedPush::Delete, true, true, true, true},
        {"failed push of earlier versions", OwedPush::Sync, true, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(shared());
        QFile::remove(local());
        ASSERT_FALSE(q7test::freshWorkingDatabase(folders.dataDir).isEmpty());
        agreeOn(c.agreed ? QList<Client>{{"Q71", "A"}, {"Q75", "x"}} : QList<Client>{{"Q71", "A"}});
        if (c.agreed && !c.local)
            synctest::exec(local(), QStringLiteral("DELETE FROM CLIENTS WHERE CODE_CLIENT = 'Q75'"));
        if (!c.agreed && c.local)
            addLocal({{"Q75", "local"}});
        if (!c.agreed && c.shared)
            addClient(shared(), kTable1, {"Q75", "shared"});
        ASSERT_TRUE(OweClientPushes(local(), {"Q75"}, c.kind));
        pull();
        EXPECT_EQ(codes(shared(), kTable1).contains("Q75"), c.sharedAfter);
        EXPECT_EQ(codes(local(), kClients).contains("Q75"), c.sharedAfter);
        EXPECT_FALSE(QFileInfo::exists(OwedRecordPath(local())));
    }
    EXPECT_TRUE(syncErrors().isEmpty()) << syncErrors().join(u'\n').toStdString();
}

TEST_F(Sync, ACrashDuringTheFirstMergeMergesAgainAtTheNextStart)
{
    addLocal({{"Q71", "A"}, {"Q72", "B"}});
    const QString installed = q7test::freshSharedDatabase(nowhere.path());
    addClient(installed, kTable1, {"Q79", "other desk"});
    SetSystemSharedBaseSource(installed);

    // The process is gone after it wrote the merge: what it committed in parts stays.
    killedAt("shared merge written", [this] { pull(); });
    ASSERT_TRUE(QFileInfo::exists(shared())); // the copy was made
    EXPECT_TRUE(codes(shared(), kTable1).contains("Q79"));

    pull(); // the next start
    EXPECT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q72", "Q79"}));
    EXPECT_EQ(codes(shared(), kTable1), (QStringList{"Q71", "Q72", "Q79"}));
    EXPECT_FALSE(QFileInfo::exists(OwedRecordPath(local())));
    EXPECT_TRUE(syncErrors().isEmpty()) << syncErrors().join(u'\n').toStdString();

    // Later starts pull again: a client gone from the shared list goes here too.
    synctest::exec(shared(), QStringLiteral("DELETE FROM TABLE1 WHERE CODE_CLIENT = 'Q72'"));
    pull();
    EXPECT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q79"}));
}

TEST_F(Sync, APullMovesTheClientKeyPastTheCodesItBringsIn)
{
    makeShared({{"Q71", "A"}, {"Q7120", "from another desk"}, {"Q7ABC", "not a number"}, {"Q9999", "other prefix"}});
    addLocal({{"Q71", "A"}});
    pull();
    EXPECT_EQ(synctest::scalar(local(), QStringLiteral("SELECT GEN_ID(GEN_CLIENTS_ID, 0) FROM RDB$DATABASE")).toInt(), 120);
    // A generator already beyond stays where it is.
    synctest::exec(local(), QStringLiteral("SET GENERATOR GEN_CLIENTS_ID TO 500"));
    pull();
    EXPECT_EQ(synctest::scalar(local(), QStringLiteral("SELECT GEN_ID(GEN_CLIENTS_ID, 0) FROM RDB$DATABASE")).toInt(), 500);
}

TEST_F(Sync, AnUnreachableSharedDatabaseAndAnUnwritableRecordAreReported)
{
    addLocal({{"Q71", "A"}});
    // The shared database's folder cannot be created (a file stands in its place).
    ASSERT_TRUE(q7test::writeFile(folders.sharedBaseDir, "not a folder"));
    pull();
    push(QStringLiteral("Q71"));
    ASSERT_EQ(syncErrors().size(), 2);
    EXPECT_TRUE(syncErrors()[0].contains(folders.sharedBaseDir)) << syncErrors()[0].toStdString();
    EXPECT_EQ(codes(local(), kClients), QStringList{"Q71"});
    EXPECT_EQ(PendingPushes(local()), QStringList{"Q71"}); // still owed

    // The owed-push record cannot be written: said, not swallowed.
    QFile::remove(OwedRecordPath(local()));
    ASSERT_TRUE(QDir().mkpath(OwedRecordPath(local()) + QStringLiteral("/in the way")));
    EXPECT_FALSE(OweClientPushes(local(), {"Q72"}, OwedPush::Push));
    ASSERT_EQ(syncErrors().size(), 3);
    EXPECT_TRUE(syncErrors()[2].contains(OwedRecordPath(local()))) << syncErrors()[2].toStdString();
}

TEST_F(Sync, ErrorsAreLoggedRolledBackAndLeaveNothingAttached)
{
    // TABLE1 lacks a column of CLIENTS.
    agreeOn({{"Q71", "shared"}});
    synctest::exec(shared(), QStringLiteral("ALTER TABLE TABLE1 DROP SKYPETYPE"));
    synctest::exec(local(), QStringLiteral("UPDATE CLIENTS SET NAME = 'local' WHERE CODE_CLIENT = 'Q71'"));
    addLocal({{"Q72", "only local"}});

    push(QStringLiteral("Q72"));
    ASSERT_EQ(syncErrors().size(), 1);
    EXPECT_TRUE(syncErrors().first().contains(QLatin1String("SKYPETYPE")));
    EXPECT_EQ(PendingPushes(local()), QStringList{"Q72"});
    EXPECT_FALSE(attached());

    pull();
    EXPECT_EQ(syncErrors().size(), 2);
    EXPECT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q72"})); // nothing deleted
    EXPECT_EQ(synctest::client(local(), kClients, "Q71").name, "local");
    EXPECT_EQ(codes(shared(), kTable1), QStringList{"Q71"});
    EXPECT_FALSE(attached());

    // A sound shared database again: the owed push is made and the change made here meanwhile
    // reaches it.
    synctest::exec(shared(), QStringLiteral("ALTER TABLE TABLE1 ADD SKYPETYPE INTEGER"));
    pull();
    EXPECT_EQ(syncErrors().size(), 2);
    EXPECT_EQ(codes(shared(), kTable1), (QStringList{"Q71", "Q72"}));
    EXPECT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q72"}));
    EXPECT_EQ(synctest::client(shared(), kTable1, "Q71").name, "local");
}

TEST_F(Sync, ASharedFileCopiedInAFailedSynchronisationIsNotKept)
{
    // The installed shared database holds clients but cannot be synchronised (it lacks a
    // column): the copy goes again, and nothing local is lost.
    const QString installed = q7test::freshSharedDatabase(nowhere.path());
    addClient(installed, kTable1, {"Q79", "other"});
    synctest::exec(installed, QStringLiteral("ALTER TABLE TABLE1 DROP SKYPETYPE"));
    addLocal({{"Q71", "A"}});
    pull();
    EXPECT_EQ(syncErrors().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(shared()));
    EXPECT_EQ(codes(local(), kClients), QStringList{"Q71"});
}

TEST_F(Sync, NarrowSharedCodesAreWidenedInOneTransaction)
{
    auto makeNarrowShared = [&](const QString &keyName) {
        QFile::remove(shared());
        QDir().mkpath(folders.sharedBaseDir);
        plat::db::Database::createDatabase(shared(), QStringLiteral("SYSDBA"), QString());
        QString ddl = QString::fromUtf8(q7test::readFile(q7test::sourceDir() + QStringLiteral("/data/sql/commora.sql")));
        ddl = ddl.mid(ddl.indexOf(QLatin1String("CREATE TABLE")));
        ddl = ddl.left(ddl.indexOf(QLatin1String(");")) + 1);
        ddl.replace(QLatin1String("CODE_CLIENT VARCHAR(10)"), QLatin1String("CODE_CLIENT VARCHAR(8)"));
        ddl.replace(QLatin1String("PK_TABLE1"), keyName);
        synctest::exec(shared(), ddl);
        addClient(shared(), kTable1, {"Q71", "shared"});
        ASSERT_EQ(synctest::columnLength(shared(), kTable1, "CODE_CLIENT"), 8);
    };
    addLocal({{"Q71", "shared"}});

    makeNarrowShared(QStringLiteral("PK_TABLE1"));
    pull();
    EXPECT_EQ(synctest::columnLength(shared(), kTable1, "CODE_CLIENT"), 10);
    EXPECT_TRUE(synctest::hasConstraint(shared(), kTable1, "PK_TABLE1"));
    EXPECT_EQ(synctest::client(local(), kClients, "Q71").name, "shared");
    addClient(local(), kClients, {"Q712345678", "ten characters"});
    push(QStringLiteral("Q712345678"));
    EXPECT_EQ(codes(shared(), kTable1), (QStringList{"Q71", "Q712345678"}));
    EXPECT_TRUE(syncErrors().isEmpty()) << syncErrors().join(u'\n').toStdString();

    // When a step fails (the key has another name), everything of the widening is rolled
    // back: the key stays, the column keeps its width, nothing is copied.
    makeNarrowShared(QStringLiteral("PK_OTHER"));
    pull();
    ASSERT_EQ(syncErrors().size(), 1);
    EXPECT_TRUE(synctest::hasConstraint(shared(), kTable1, "PK_OTHER"));
    EXPECT_EQ(synctest::columnLength(shared(), kTable1, "CODE_CLIENT"), 8);
    EXPECT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q712345678"}));
}

TEST_F(Sync, IsInGeneralTableComparesTrimmedCodes)
{
    makeShared({{"Q71", "A"}, {"Q72 ", "B"}});
    EXPECT_TRUE(IsInGeneralTable(QStringLiteral("Q71")));
    EXPECT_TRUE(IsInGeneralTable(QStringLiteral("Q72")));
    EXPECT_TRUE(IsInGeneralTable(QStringLiteral(" Q71 ")));
    EXPECT_FALSE(IsInGeneralTable(QStringLiteral("Q7")));
    EXPECT_FALSE(attached());
    QFile::remove(shared());
    EXPECT_FALSE(IsInGeneralTable(QStringLiteral("Q71"))); // no shared database at all
}

// ---------------------------------------------------------------------------------------

class SyncAtStartUp : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        withSharedDatabase();
    }
};

TEST_F(SyncAtStartUp, TheFirstShowingPullsBeforeTheWorkingDatabaseOpens)
{
    SetSystemSharedBaseSource(QString());
    createForms();
    ASSERT_NE(Data, nullptr);
    // Created in its place: after the data module (the windows between are made on first use).
    const QObjectList children = Form1->children();
    const auto at = [&](const char *name) {
        for (int i = 0; i < children.size(); ++i)
            if (children[i]->objectName() == QLatin1String(name))
                return i;
        return -1;
    };
    EXPECT_GE(at("DataModule1"), 0);
    EXPECT_LT(at("DataModule1"), at("Data"));

    const QString local = profile.dataDir() + QStringLiteral("/BASE.fdb");
    addClient(local, kClients, {"Q71", "Anna"});
    showMainWindow();

    const QString shared = profile.makerDir() + QStringLiteral("/Commora Base/Commora.fdb");
    EXPECT_EQ(codes(shared, kTable1), QStringList{"Q71"});
    EXPECT_EQ(Form1->CurrentClientCode(), "Q71");
    EXPECT_FALSE(Data->LokalDatabase->Connected());
    EXPECT_FALSE(Data->GeneralDatabase->Connected());
    const QStringList log = logLines();
    const qsizetype sharedConnect = log.indexOf("Connected to " + shared);
    ASSERT_GE(sharedConnect, 0) << log.join(u'\n').toStdString();
    EXPECT_LT(sharedConnect, log.lastIndexOf("Connected to " + local));

    DestroyApplicationForms();
    EXPECT_EQ(Data, nullptr);
}

TEST_F(SyncAtStartUp, AnAcceptedCardWhosePushNeverRanSurvivesTheNextStart)
{
    // The program ends between the local commit and the push (a kill, or a push that hangs
    // and the window is killed): the new card and the edit must survive the next start's
    // pull.
    SetSystemSharedBaseSource(QString());
    const QString local = profile.dataDir() + QStringLiteral("/BASE.fdb");
    const QString shared = profile.makerDir() + QStringLiteral("/Commora Base/Commora.fdb");
    createForms();
    showMainWindow();
    ASSERT_TRUE(QFileInfo::exists(shared));
    addClient(shared, kTable1, {"Q71", "Anna"});
    DestroyApplicationForms();
    createForms();
    showMainWindow(); // pulls Q71
    ASSERT_EQ(Form1->CurrentClientCode(), "Q71");
    Form1->SynchronizeClientTable = [](const QString &, const QString &, const QString &) {}; // never runs

    Form1->EditClientCard();
    ctl<QLineEdit>("crName")->setText("Anne");
    ctl<QComboBox>("spSkinComboBox1")->setCurrentIndex(2);
    Form1->AcceptClientCard();
    enterNewCard();
    Form1->AcceptClientCard();
    ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'\n').toStdString();
    const QString added = Form1->CurrentClientCode();
    ASSERT_NE(added, "Q71");
    DestroyApplicationForms();

    createForms();
    showMainWindow();
    EXPECT_EQ(codes(local, kClients), (QStringList{"Q71", added}));
    EXPECT_EQ(codes(shared, kTable1), (QStringList{"Q71", added}));
    EXPECT_EQ(synctest::client(local, kClients, "Q71").name, "Anne");
    EXPECT_EQ(synctest::client(shared, kTable1, "Q71").name, "Anne");
    EXPECT_TRUE(PendingPushes(local).isEmpty());
}

// The start-up shows the client list without waiting for the check for client rows no journal
// saw: the check runs beside the pull and is answered once the first showing is done. Rows
// removed from the shared table with the triggers off and a row added there are then mended by
// a second pull, and the list shown takes them in; with nothing found, no second pull runs.
TEST_F(SyncAtStartUp, RowsNoJournalSawAreFoundBesideTheStartUpPullAndMendedAfterIt)
{
    SetSystemSharedBaseSource(QString());
    const QString local = profile.dataDir() + QStringLiteral("/BASE.fdb");
    const QString shared = profile.makerDir() + QStringLiteral("/Commora Base/Commora.fdb");
    createForms();
    for (const char *code : {"Q71", "Q72", "Q73"})
        addClient(local, kClients, {code, QStringLiteral("Ann")});
    for (int start = 0; start < 2; ++start) { // the second start's pull sets the journals' marks
        showMainWindow();
        DestroyApplicationForms();
        createForms();
    }
    ASSERT_EQ(codes(shared, kTable1), (QStringList{"Q71", "Q72", "Q73"}));

    for (const char *sql : {"ALTER TRIGGER TABLE1_JOURNAL INACTIVE", "ALTER TRIGGER TABLE1_ROW_WRITES INACTIVE", "ALTER TRIGGER TABLE1_CARD_ID INACTIVE",
                            "DELETE FROM TABLE1 WHERE CODE_CLIENT = 'Q72'",
                            "INSERT INTO TABLE1 (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) VALUES ('Q79', 'Eve', "
                            "'S', DATE '1970-01-01', DATE '2024-01-01')",
                            "ALTER TRIGGER TABLE1_JOURNAL ACTIVE", "ALTER TRIGGER TABLE1_ROW_WRITES ACTIVE", "ALTER TRIGGER TABLE1_CARD_ID ACTIVE"})
        synctest::exec(shared, QLatin1String(sql));
    const QString found = QStringLiteral("The shared client database holds client rows written where its journal does not show them");
    Form1->show(); // the first showing, its events not run yet
    ASSERT_TRUE(LastPullIncremental());
    EXPECT_TRUE(logLines().filter(found).isEmpty());
    EXPECT_EQ(DataModule1->ClientIBTable->RecordCount(), 3);
    {
        // Behind a box the answer is taken and the check's connections go at once (the other
        // desks wait while the shared database is attached); the pull waits for the box.
        QDialog box(Form1);
        box.setModal(true);
        box.show();
        Form1->FinishStartupRowsCheck();
        EXPECT_TRUE(logLines().filter(found).isEmpty());
        for (const plat::db::Database *db : plat::db::attachedDatabases())
            EXPECT_FALSE(db->databaseName().endsWith(QLatin1String("Commora.fdb"))) << db->databaseName().toStdString();
    }
    Form1->FinishStartupRowsCheck();
    const QStringList log = logLines();
    EXPECT_EQ(log.filter(found).size(), 1) << log.join(u'\n').toStdString();
    EXPECT_FALSE(LastPullIncremental());
    EXPECT_EQ(codes(shared, kTable1), (QStringList{"Q71", "Q72", "Q73", "Q79"}));
    EXPECT_EQ(codes(local, kClients), (QStringList{"Q71", "Q72", "Q73", "Q79"}));
    EXPECT_EQ(DataModule1->ClientIBTable->RecordCount(), 4);
    EXPECT_FALSE(Data->LokalDatabase->Connected()) << "the second pull holds no connection";
    EXPECT_FALSE(WaitForm.existing() && WaitForm.existing()->isVisible());
    DestroyApplicationForms();

    createForms();
    Form1->show();
    Form1->FinishStartupRowsCheck();
    EXPECT_TRUE(LastPullIncremental());
    EXPECT_TRUE(logLines().filter(QStringLiteral("compared in full")).isEmpty()) << logLines().join(u'\n').toStdString();
}

// A value written into the shared table past its triggers (a repair with the triggers off, or
// a writer that sets the context the triggers leave alone) is a change of the shared database:
// the start-up's check finds it (it covers what each row was written by), the second pull
// counts it as a change and logs it, and every desk ends with it, a desk that joins later too.
TEST_F(SyncAtStartUp, AValueWrittenPastTheTriggersIsAChangeEveryDeskTakes)
{
    struct Case {
        const char *what;
        QStringList sql;
    };
    const QList<Case> cases = {
        {"with the triggers off",
         {"ALTER TRIGGER TABLE1_JOURNAL INACTIVE", "ALTER TRIGGER TABLE1_ROW_WRITES INACTIVE", "ALTER TRIGGER TABLE1_CARD_ID INACTIVE",
          "UPDATE TABLE1 SET NAME = 'Robert' WHERE CODE_CLIENT = 'Q72'", "ALTER TRIGGER TABLE1_JOURNAL ACTIVE",
          "ALTER TRIGGER TABLE1_ROW_WRITES ACTIVE", "ALTER TRIGGER TABLE1_CARD_ID ACTIVE"}},
        {"by a writer that sets the synchronisation's context",
         {"EXECUTE BLOCK AS BEGIN RDB$SET_CONTEXT('USER_TRANSACTION', 'Q7_SYNC', '1'); UPDATE TABLE1 SET NAME = 'Robert' WHERE "
          "CODE_CLIENT = 'Q72'; END"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetSystemSharedBaseSource(QString());
        const QString local = profile.dataDir() + QStringLiteral("/BASE.fdb");
        const QString shared = profile.makerDir() + QStringLiteral("/Commora Base/Commora.fdb");
        QFile::remove(local);
        QFile::remove(shared);
        QFile::remove(OwedRecordPath(local));
        createForms();
        for (const auto &[code, name] : {std::pair{"Q71", "Ann"}, {"Q72", "Bob"}})
            addClient(local, kClients, {QLatin1String(code), QLatin1String(name)});
        for (int start = 0; start < 2; ++start) { // the second start's pull sets the journals' marks
            showMainWindow();
            DestroyApplicationForms();
            createForms();
        }
        for (const QString &sql : c.sql)
            synctest::exec(shared, sql);
        const qsizetype from = logLines().size();
        Form1->show();
        Form1->FinishStartupRowsCheck();
        const QStringList log = logLines().mid(from);
        EXPECT_EQ(synctest::client(local, kClients, "Q72").name, "Robert") << log.join(u'\n').toStdString();
        EXPECT_EQ(synctest::client(shared, kTable1, "Q72").name, "Robert");
        EXPECT_EQ(log.filter(QStringLiteral("Q72 was written in the shared client database past its triggers")).size(), 1)
            << log.join(u'\n').toStdString();
        DestroyApplicationForms();
        // A desk that joins now takes Robert; the next start finds nothing more.
        QFile::remove(local);
        QFile::remove(OwedRecordPath(local));
        createForms();
        showMainWindow();
        Form1->FinishStartupRowsCheck();
        EXPECT_EQ(synctest::client(local, kClients, "Q72").name, "Robert");
        DestroyApplicationForms();
        createForms();
        Form1->show();
        Form1->FinishStartupRowsCheck();
        EXPECT_TRUE(LastPullIncremental());
        DestroyApplicationForms();
    }
}

TEST_F(SyncAtStartUp, AnUnreachableSharedDatabaseIsShownInTheStatusBar)
{
    SetSystemSharedBaseSource(QString());
    ASSERT_TRUE(q7test::writeFile(profile.makerDir() + QStringLiteral("/Commora Base"), "not a folder"));
    createForms();
    showMainWindow();
    auto *panel = ctl<QLabel>("spSkinStatusPanel2");
    EXPECT_EQ(panel->text(), "Shared client database not reached");
    EXPECT_TRUE(panel->toolTip().contains(profile.makerDir() + QStringLiteral("/Commora Base"))) << panel->toolTip().toStdString();
    EXPECT_TRUE(logLines().join(u'\n').contains("ERROR DURING SYNCHR. The shared client database cannot be reached."));

    // Reached again: the caption comes back.
    QFile::remove(profile.makerDir() + QStringLiteral("/Commora Base"));
    Form1->SynchronizeClients();
    EXPECT_EQ(panel->text(), Form1->windowTitle());
    EXPECT_TRUE(panel->toolTip().isEmpty());
}

TEST_F(SyncAtStartUp, AcceptAndDeleteOfACardReachTheSharedDatabaseWhileTheWorkingOneIsOpen)
{
    SetSystemSharedBaseSource(QString());
    const QString shared = profile.makerDir() + QStringLiteral("/Commora Base/Commora.fdb");
    createForms();
    showMainWindow();
    ASSERT_TRUE(DataModule1->IBDatabase1->Connected());
    ASSERT_TRUE(QFileInfo::exists(shared));

    // A new card, accepted: the client is in TABLE1 at once.
    enterNewCard();
    ctl<QLineEdit>("crCity")->setText("Graz");
    Form1->AcceptClientCard();
    ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'\n').toStdString();
    const QString code = Form1->CurrentClientCode();
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(codes(shared, kTable1), QStringList{code});
    Client pushed = synctest::client(shared, kTable1, code);
    EXPECT_EQ(pushed.name, "Berta");
    EXPECT_EQ(pushed.birthday, QDate(1971, 3, 14));
    EXPECT_EQ(synctest::scalar(shared, "SELECT CITY FROM TABLE1 WHERE CODE_CLIENT = ?", {code}).toString(), "Graz");
    EXPECT_TRUE(DataModule1->IBDatabase1->Connected());

    // An edit reaches it too.
    Form1->EditClientCard();
    ctl<QLineEdit>("crName")->setText("Bertha");
    Form1->AcceptClientCard();
    EXPECT_EQ(synctest::client(shared, kTable1, code).name, "Bertha");

    // Deleted: gone from both.
    dialogs.setResult(plat::MsgResult::Yes);
    Form1->DeleteClientCard();
    EXPECT_TRUE(codes(shared, kTable1).isEmpty());
    EXPECT_TRUE(codes(profile.dataDir() + QStringLiteral("/BASE.fdb"), kClients).isEmpty());
    EXPECT_TRUE(PendingPushes(profile.dataDir() + QStringLiteral("/BASE.fdb")).isEmpty());
    EXPECT_TRUE(DataModule1->IBDatabase1->Connected());
    EXPECT_FALSE(logLines().join(u'\n').contains("ERROR DURING SYNCHR."));
}

TEST_F(SyncAtStartUp, ACardWhoseCodeAnotherDeskTookMeanwhileTakesANewOneAndTheStatusBarSaysSo)
{
    SetSystemSharedBaseSource(QString());
    const QString local = profile.dataDir() + QStringLiteral("/BASE.fdb");
    const QString shared = profile.makerDir() + QStringLiteral("/Commora Base/Commora.fdb");
    createForms();
    showMainWindow();
    ASSERT_TRUE(QFileInfo::exists(shared));
    // Another desk accepts a card under the code this desk draws next.
    addClient(shared, kTable1, {"Q71", "Other"});

    enterNewCard();
    Form1->AcceptClientCard();
    ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'\n').toStdString();

    EXPECT_EQ(Form1->CurrentClientCode(), "Q72");
    EXPECT_EQ(ctl<QLineEdit>("crName")->text(), "Berta");
    for (const auto &[db, table] : {std::pair{local, kClients}, std::pair{shared, kTable1}}) {
        EXPECT_EQ(codes(db, table), (QStringList{"Q71", "Q72"}));
        EXPECT_EQ(synctest::client(db, table, "Q71").name, "Other");
        EXPECT_EQ(synctest::client(db, table, "Q72").name, "Berta");
    }
    auto *panel = ctl<QLabel>("spSkinStatusPanel2");
    EXPECT_EQ(panel->text(), "Client given a new code");
    EXPECT_TRUE(panel->toolTip().startsWith("Code Q71 given to Berta")) << panel->toolTip().toStdString();
    EXPECT_TRUE(panel->toolTip().contains("as Q72")) << panel->toolTip().toStdString();
    EXPECT_EQ(panel->accessibleDescription(), panel->toolTip());
    EXPECT_TRUE(logLines().join(u'\n').contains("SYNCHR. Code Q71 given to Berta")) << logLines().join(u'\n').toStdString();
    useLanguage("Russian");
    EXPECT_EQ(panel->text(), QString::fromUtf8("Клиенту присвоен новый код"));
    EXPECT_TRUE(panel->toolTip().contains(QString::fromUtf8("заменён на Q72"))) << panel->toolTip().toStdString();
}

// At start-up the pull's connection to the working database, held for the main connection,
// becomes that connection: taken only on the same road to the same file, and then nothing is
// left to release.
TEST_F(Sync, TheHeldPullConnectionBecomesTheMainConnection)
{
    HoldWorkingDatabaseAfterPull();
    pull();
    ASSERT_TRUE(Data->LokalDatabase->Connected()) << "the pull's connection was not held";

    plat::db::Database main;
    ApplyDatabaseLogin(&main);
    EXPECT_FALSE(TakeHeldWorkingDatabase(&main, QStringLiteral("localhost:"), local())) << "another road";
    EXPECT_FALSE(TakeHeldWorkingDatabase(&main, QString(), shared())) << "another file";
    EXPECT_TRUE(Data->LokalDatabase->Connected());

    ASSERT_TRUE(TakeHeldWorkingDatabase(&main, QString(), local()));
    EXPECT_TRUE(main.Connected());
    EXPECT_FALSE(Data->LokalDatabase->Connected());
    ReleaseWorkingDatabase();
    EXPECT_TRUE(main.Connected()) << "the release ended the connection handed over";
    EXPECT_FALSE(TakeHeldWorkingDatabase(&main, QString(), local())) << "handed over twice";
    main.Close();
}

// A synchronisation keeps its connection to the working database for the next one: the next
// takes it again for the same file, and works on the file under the name as it is now where
// another file was put in its place meanwhile (here a copy put back, by another program).
TEST_F(Sync, TheWorkingConnectionKeptForTheNextSynchronisationFollowsTheFileUnderItsName)
{
    const auto keptConnections = [this] {
        int n = 0;
        for (plat::db::Database *db : plat::db::attachedDatabases())
            n += db->objectName() == QLatin1String("KeptWorkingDatabase") && db->databaseName() == local();
        return n;
    };
    agreeOn({{"Q71", "A"}});
    EXPECT_EQ(keptConnections(), 1);
    pull();
    EXPECT_EQ(keptConnections(), 1) << "taken again and kept again";

    // A copy of the working database as it is now (let go of, as before any copy), with a
    // client of its own.
    LetGoOfKeptWorkingDatabase();
    EXPECT_EQ(keptConnections(), 0);
    q7test::releaseAttachments();
    const QString copy = folders.dataDir + QStringLiteral("/copy.fdb");
    ASSERT_TRUE(QFile::copy(local(), copy));
    addClient(copy, kClients, {"Q73", "C"});
    q7test::releaseAttachments();
    addLocal({{"Q72", "B"}});
    push(QStringLiteral("Q72"));
    ASSERT_EQ(keptConnections(), 1);

    // The copy in the working database's place while the connection is kept.
    ASSERT_TRUE(QFile::remove(local()));
    ASSERT_TRUE(QFile::copy(copy, local()));
    push(QStringLiteral("Q73"));
    EXPECT_EQ(synctest::client(shared(), kTable1, "Q73").name, "C");
    pull();
    EXPECT_EQ(codes(local(), kClients), (QStringList{"Q71", "Q72", "Q73"}));
    EXPECT_TRUE(syncErrors().isEmpty()) << syncErrors().join(u'\n').toStdString();
}

// ---- Damaged or hostile shared rows ------------------------------------------------------------

// A value that cannot be counted on stops its card alone, with a log line; every other card,
// and every later synchronisation, goes on.
// A card left as it is (its shared version cannot be counted on) holds back nothing else: a
// pull that meets it still sets the journals' marks, naming that card for the next pull to look
// at again, so that the next pull compares it alone, not every card changed since.
TEST_F(Sync, ARefusedCardNeverHoldsTheJournalsMarksBack)
{
    addLocal({{"Q71", "A"}, {"Q72", "B"}, {"Q73", "C"}});
    pull();
    pull();
    ASSERT_TRUE(LastPullIncremental());
    const auto token = [this] { return synctest::scalar(local(), QStringLiteral("SELECT TOKEN FROM PULL_MARKS")).toString(); };
    synctest::exec(shared(), QStringLiteral("UPDATE CARD_VERSIONS SET VERSION = X'01FF' WHERE CODE = 'Q71'"));
    synctest::exec(local(), QStringLiteral("UPDATE CLIENTS SET NAME = 'A2' WHERE CODE_CLIENT = 'Q71'"));
    synctest::exec(local(), QStringLiteral("UPDATE CLIENTS SET NAME = 'B2' WHERE CODE_CLIENT = 'Q72'"));
    const QString before = token();
    pull();
    EXPECT_TRUE(LastPullIncremental());
    EXPECT_EQ(LastSynchronisationReport().refusedIds.size(), 1u);
    EXPECT_NE(token(), before) << "the marks moved";
    EXPECT_EQ(synctest::client(shared(), QStringLiteral("TABLE1"), "Q72").name, "B2");
    pull(); // (looks again at what the last pull wrote)
    pull();
    EXPECT_TRUE(LastPullIncremental());
    EXPECT_EQ(LastSynchronisationReport().compared.size(), 1u) << "only the card left as it is is looked at again";
    EXPECT_EQ(LastSynchronisationReport().refusedIds.size(), 1u);
}

TEST_F(Sync, AValueThatCannotBeCountedOnStopsOnlyItsCard)
{
    const auto logSince = [](qsizetype from) { return QString::fromUtf8(q7test::readFile(SessionLogPath()).mid(from)); };
    addLocal({{"Q71", "A"}, {"Q72", "B"}, {"Q73", "C"}});
    pull();
    // A shared database of the previous version (with the ids of the cards) whose stamp of Q71
    // is the largest BIGINT.
    synctest::asMadeByThePreviousVersion(shared(), QStringLiteral("TABLE1"));
    for (const QVariantList &r : synctest::rows(local(), QStringLiteral("SELECT CODE, CARD_ID FROM CARD_VERSIONS")))
        synctest::exec(shared(), QStringLiteral("UPDATE OR INSERT INTO CARD_STAMPS (CODE, STAMP, DELETED, CARD_ID) VALUES (?, ?, 0, ?) "
                                                "MATCHING (CODE)"),
                       {r[0], r[0].toString() == QLatin1String("Q71") ? std::numeric_limits<qint64>::max() : 1, r[1]});
    qsizetype from = q7test::readFile(SessionLogPath()).size();
    synctest::exec(local(), QStringLiteral("UPDATE CLIENTS SET NAME = 'A2' WHERE CODE_CLIENT = 'Q71'"));
    synctest::exec(local(), QStringLiteral("UPDATE CLIENTS SET NAME = 'B2' WHERE CODE_CLIENT = 'Q72'"));
    pull();
    EXPECT_TRUE(logSince(from).contains(QLatin1String("The stamp of Q71's last change cannot be counted on"))) << logSince(from).toStdString();
    EXPECT_EQ(synctest::client(shared(), QStringLiteral("TABLE1"), "Q71").name, "A2");
    EXPECT_EQ(synctest::client(shared(), QStringLiteral("TABLE1"), "Q72").name, "B2");
    // Changes made in the shared database by another program afterwards still count.
    synctest::exec(shared(), QStringLiteral("UPDATE TABLE1 SET NAME = 'A3' WHERE CODE_CLIENT = 'Q71'"));
    pull();
    EXPECT_EQ(synctest::client(local(), QStringLiteral("CLIENTS"), "Q71").name, "A3");

    // A damaged version of Q72 in the shared database: Q72 stays as it is on both sides, with a
    // log line, and Q73's change goes through.
    synctest::exec(shared(), QStringLiteral("UPDATE CARD_VERSIONS SET VERSION = X'01FF' WHERE CODE = 'Q72'"));
    synctest::exec(local(), QStringLiteral("UPDATE CLIENTS SET NAME = 'B4' WHERE CODE_CLIENT = 'Q72'"));
    synctest::exec(local(), QStringLiteral("UPDATE CLIENTS SET NAME = 'C4' WHERE CODE_CLIENT = 'Q73'"));
    from = q7test::readFile(SessionLogPath()).size();
    pull();
    EXPECT_TRUE(logSince(from).contains(QLatin1String("Q72 is left as it is on both sides: its version in the shared client database "
                                                      "cannot be counted on")))
        << logSince(from).toStdString();
    EXPECT_EQ(synctest::client(shared(), QStringLiteral("TABLE1"), "Q72").name, "B2");
    EXPECT_EQ(synctest::client(shared(), QStringLiteral("TABLE1"), "Q73").name, "C4");

    // A desk whose count of synchronisations is at the end of its range goes on: every change
    // has a dot of its own, and nothing overflows.
    synctest::exec(local(), QStringLiteral("UPDATE REPLICA SET COUNTER = 9007199254740991"));
    synctest::exec(local(), QStringLiteral("UPDATE CLIENTS SET NAME = 'C5' WHERE CODE_CLIENT = 'Q73'"));
    from = q7test::readFile(SessionLogPath()).size();
    pull();
    pull();
    EXPECT_FALSE(logSince(from).contains(QLatin1String("ERROR"))) << logSince(from).toStdString();
    EXPECT_EQ(synctest::client(shared(), QStringLiteral("TABLE1"), "Q73").name, "C5");
}

// A card met by many desks has a long version: longer than the column that holds the usual
// one, and longer than the 8,000 bytes it once had (where the synchronisation stopped). It
// goes across whole and is read back the same at both ends.
TEST_F(Sync, ALongVersionGoesAcrossWhole)
{
    const auto stored = [](const QString &path) {
        const QList<QVariantList> r =
            synctest::rows(path, QStringLiteral("SELECT VERSION, VERSION_MORE FROM CARD_VERSIONS WHERE CODE = 'Q71'"));
        return r.size() == 1 ? (r[0][0].toByteArray().isEmpty() ? r[0][1].toByteArray() : r[0][0].toByteArray()) : QByteArray();
    };
    addLocal({{"Q71", "A"}, {"Q72", "B"}});
    pull();
    std::optional<cards::Version> v = cards::decode(stored(shared()));
    ASSERT_TRUE(v);
    // 480 desks that each changed the card once.
    std::vector<cards::Id> desks;
    for (int i = 0; i < 480; ++i) {
        desks.push_back(cards::Id::random());
        v->vector.set(desks.back(), 1);
    }
    const QByteArray longer = cards::encode(*v);
    ASSERT_GT(longer.size(), 8000);
    synctest::exec(shared(), QStringLiteral("UPDATE CARD_VERSIONS SET VERSION = '', VERSION_MORE = ? WHERE CODE = 'Q71'"), {longer});
    // Changed here: the version written to both sides is the join of both.
    synctest::exec(local(), QStringLiteral("UPDATE CLIENTS SET NAME = 'A2' WHERE CODE_CLIENT = 'Q71'"));
    pull();
    EXPECT_EQ(synctest::client(shared(), QStringLiteral("TABLE1"), "Q71").name, "A2");
    const QByteArray written = stored(shared());
    EXPECT_EQ(stored(local()), written);
    const std::optional<cards::Version> w = cards::decode(written);
    ASSERT_TRUE(w);
    for (const cards::Id &d : desks)
        EXPECT_EQ(w->vector.get(d), 1u);
    EXPECT_TRUE(w->vector.includes(v->vector));
    EXPECT_NE(written, longer) << "the change made here is counted";
    for (const QString &path : {local(), shared()})
        EXPECT_EQ(synctest::scalar(path, QStringLiteral("SELECT COUNT(*) FROM CARD_VERSIONS WHERE CODE = 'Q71' AND VERSION = '' "
                                                        "AND VERSION_MORE IS NOT NULL"))
                      .toInt(),
                  1);
    // The usual short version stays in its column.
    EXPECT_EQ(synctest::scalar(shared(), QStringLiteral("SELECT COUNT(*) FROM CARD_VERSIONS WHERE CODE = 'Q72' AND VERSION_MORE IS NULL "
                                                        "AND CHAR_LENGTH(VERSION) > 0"))
                  .toInt(),
              1);
    // And a change made at the shared database comes back over it.
    synctest::exec(shared(), QStringLiteral("UPDATE TABLE1 SET NAME = 'A3' WHERE CODE_CLIENT = 'Q71'"));
    pull();
    EXPECT_EQ(synctest::client(local(), QStringLiteral("CLIENTS"), "Q71").name, "A3");
    EXPECT_EQ(stored(local()), stored(shared()));
}

// Rows removed from the shared client table where no trigger saw them (a repair with the
// triggers off, a damage) are found by the count and check sum of the codes and given back
// by a desk that has them; a desk that joins afterwards gets them.
TEST_F(Sync, SharedRowsRemovedWhereNoTriggerSawThemAreGivenBack)
{
    addLocal({{"Q71", "A"}, {"Q72", "B"}, {"Q73", "C"}, {"Q74", "D"}});
    pull();
    pull();
    ASSERT_TRUE(LastPullIncremental());
    for (const char *sql : {"ALTER TRIGGER TABLE1_JOURNAL INACTIVE", "ALTER TRIGGER TABLE1_ROW_WRITES INACTIVE", "ALTER TRIGGER TABLE1_CARD_ID INACTIVE",
                            "DELETE FROM TABLE1 WHERE CODE_CLIENT IN ('Q72', 'Q73')", "ALTER TRIGGER TABLE1_JOURNAL ACTIVE",
                            "ALTER TRIGGER TABLE1_ROW_WRITES ACTIVE", "ALTER TRIGGER TABLE1_CARD_ID ACTIVE"})
        synctest::exec(shared(), QLatin1String(sql));
    pull();
    EXPECT_FALSE(LastPullIncremental());
    EXPECT_EQ(codes(shared(), QStringLiteral("TABLE1")), (QStringList{"Q71", "Q72", "Q73", "Q74"}));
    // A desk that joins now.
    QFile::remove(local());
    ASSERT_FALSE(q7test::freshWorkingDatabase(folders.dataDir).isEmpty());
    pull();
    EXPECT_EQ(codes(local(), QStringLiteral("CLIENTS")), (QStringList{"Q71", "Q72", "Q73", "Q74"}));
    // A row added to the shared table where no trigger saw it comes in too.
    for (const char *sql : {"ALTER TRIGGER TABLE1_ROW_WRITES INACTIVE", "ALTER TRIGGER TABLE1_CARD_ID INACTIVE",
                            "INSERT INTO TABLE1 (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) VALUES ('Q79', 'E', 'S', "
                            "DATE '1970-01-01', DATE '2024-01-01')",
                            "ALTER TRIGGER TABLE1_ROW_WRITES ACTIVE", "ALTER TRIGGER TABLE1_CARD_ID ACTIVE"})
        synctest::exec(shared(), QLatin1String(sql));
    pull();
    EXPECT_EQ(codes(local(), QStringLiteral("CLIENTS")), (QStringList{"Q71", "Q72", "Q73", "Q74", "Q79"}));
    EXPECT_TRUE(syncErrors().isEmpty()) << syncErrors().join(u'\n').toStdString();
}

// A card the card editor would refuse (no name, a birth date in year 1) stays out of the
// working database, with a log line; the card here keeps its values.
TEST_F(Sync, ASharedCardTheCardEditorWouldRefuseStaysOut)
{
    addLocal({{"Q71", "Ann"}});
    pull();
    synctest::exec(shared(), QStringLiteral("UPDATE TABLE1 SET NAME = '', BIRTHDAY = DATE '0001-01-01' WHERE CODE_CLIENT = 'Q71'"));
    synctest::exec(shared(), QStringLiteral("INSERT INTO TABLE1 (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) VALUES "
                                            "('Q79', '   ', 'S', DATE '1980-01-01', DATE '2024-01-01')"));
    const qsizetype from = q7test::readFile(SessionLogPath()).size();
    pull();
    const QString log = QString::fromUtf8(q7test::readFile(SessionLogPath()).mid(from));
    EXPECT_EQ(synctest::client(local(), QStringLiteral("CLIENTS"), "Q71").name, "Ann");
    EXPECT_EQ(codes(local(), QStringLiteral("CLIENTS")), QStringList{"Q71"});
    EXPECT_TRUE(log.contains(QLatin1String("Q71 is left as it is on both sides: the card has no name"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("Q79 is left as it is on both sides: the card has no name"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QLatin1String("ERROR"))) << log.toStdString();
}

// A card at the top of the ten-character codes that came in never draws the client key up to
// it: new cards go on numbering upward from where they were.
TEST_F(Sync, ACodeAtTheTopOfTheRangeLeavesNewCodesCountingUpward)
{
    addLocal({{"Q71", "A"}});
    makeShared({{"Q799999999", "Top"}});
    pull();
    EXPECT_EQ(codes(local(), QStringLiteral("CLIENTS")), (QStringList{"Q71", "Q799999999"}));
    const qint64 key = synctest::scalar(local(), QStringLiteral("SELECT GEN_ID(GEN_CLIENTS_ID, 0) FROM RDB$DATABASE")).toLongLong();
    EXPECT_GE(key, 1);
    EXPECT_LT(key, 99999999);
    pull(); // and again, by the journals
    EXPECT_LT(synctest::scalar(local(), QStringLiteral("SELECT GEN_ID(GEN_CLIENTS_ID, 0) FROM RDB$DATABASE")).toLongLong(), 99999999);
}

// ---- Older databases -----------------------------------------------------------------------------

// Databases of the previous version (the stamps of its rules, the ids of its cards) and of
// versions before it (neither) are given versions of their cards without losing one: the ids
// they had are kept; a card without one is given the same id at every desk.
TEST_F(Sync, OlderDatabasesAreUpgradedWithoutLosingACard)
{
    struct Case {
        const char *what;
        bool previous; // the previous version's databases, else older ones
    };
    for (const Case &c : {Case{"the previous version", true}, Case{"a version before it", false}}) {
        SCOPED_TRACE(c.what);
        QFile::remove(shared());
        QFile::remove(local());
        ASSERT_FALSE(q7test::freshWorkingDatabase(folders.dataDir).isEmpty());
        makeShared({});
        for (const auto &[path, table] : {std::pair{local(), QStringLiteral("CLIENTS")}, std::pair{shared(), QStringLiteral("TABLE1")}}) {
            if (c.previous)
                synctest::asMadeByThePreviousVersion(path, table);
            else
                synctest::asMadeBeforeTheJournal(path, table);
            // Ann on both sides, the same card; Bob here only; Cleo there only.
            addClient(path, table, {"Q71", "Ann"});
        }
        addLocal({{"Q72", "Bob"}});
        addClient(shared(), QStringLiteral("TABLE1"), {"Q73", "Cleo"});
        QByteArray annId;
        if (c.previous) {
            // The previous version gave Ann one id on both sides, and recorded Dan's deletion.
            annId = synctest::scalar(local(), QStringLiteral("SELECT CARD_ID FROM CARD_STAMPS WHERE CODE = 'Q71'")).toByteArray();
            synctest::exec(shared(), QStringLiteral("UPDATE CARD_STAMPS SET CARD_ID = ? WHERE CODE = 'Q71'"), {annId});
            synctest::exec(shared(), QStringLiteral("INSERT INTO CARD_STAMPS (CODE, STAMP, DELETED, CARD_ID) VALUES ('Q74', 1, 1, "
                                                    "X'00112233445566778899AABBCCDDEEFF')"));
        }
        pull();
        pull();
        EXPECT_EQ(codes(local(), QStringLiteral("CLIENTS")), (QStringList{"Q71", "Q72", "Q73"}));
        EXPECT_EQ(codes(shared(), QStringLiteral("TABLE1")), (QStringList{"Q71", "Q72", "Q73"}));
        const auto ids = [](const QString &path) {
            return synctest::rows(path, QStringLiteral("SELECT CARD_ID FROM CARD_VERSIONS WHERE CODE = 'Q71'"));
        };
        ASSERT_EQ(ids(local()).size(), 1);
        EXPECT_EQ(ids(local()), ids(shared()));
        if (c.previous) {
            EXPECT_EQ(ids(local()).value(0).value(0).toByteArray(), annId);
            EXPECT_EQ(synctest::scalar(local(), QStringLiteral("SELECT LIVE FROM CARD_VERSIONS WHERE CODE = 'Q74'")).toInt(), 0);
        }
        EXPECT_TRUE(syncErrors().isEmpty()) << syncErrors().join(u'\n').toStdString();
    }
}

// An older database of many cards is given its records in parts, its rows read ahead in
// batches: every card still gets the id its own values make, and both sides the same.
TEST_F(Sync, AnOlderDatabaseOfManyCardsGivesEachCardTheIdOfItsOwnValues)
{
    makeShared({});
    for (const auto &[path, table] : {std::pair{local(), QStringLiteral("CLIENTS")}, std::pair{shared(), QStringLiteral("TABLE1")}})
        synctest::asMadeBeforeTheJournal(path, table);
    synctest::exec(local(), QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 300) DO BEGIN "
                                           "INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) VALUES ('Q7' || :I, "
                                           "'N' || :I, 'S', DATE '1980-01-01', DATE '2024-01-01'); I = I + 1; END END"));
    const int partSize = SetSynchronisationPartSize(40);
    const auto restore = qScopeGuard([partSize] { SetSynchronisationPartSize(partSize); });
    // Stopped after some parts, the next start goes on from the cards without a record.
    killedAtNth("versions part committed", 3, [this] { pull(); });
    pull();
    const QString sql = QStringLiteral("SELECT CODE, CARD_ID FROM CARD_VERSIONS ORDER BY CODE");
    const QList<QVariantList> here = synctest::rows(local(), sql);
    ASSERT_EQ(here.size(), 300);
    for (const QVariantList &r : here) {
        const QString code = r.value(0).toString();
        const QStringList values{QStringLiteral("2024-01-01"), u'N' + code.mid(2), QStringLiteral("S"), QStringLiteral("1980-01-01")};
        EXPECT_EQ(r.value(1).toByteArray(), cards::idFromValues(code, values).bytes()) << code.toStdString();
    }
    EXPECT_EQ(synctest::rows(shared(), sql), here);
    EXPECT_TRUE(syncErrors().isEmpty()) << syncErrors().join(u'\n').toStdString();
}

// ---- A long first comparison ---------------------------------------------------------------------

// The first comparison of two large lists is written in parts: a kill keeps the parts written,
// the next start goes on from there, and the wait box is told how far it is.
// A first comparison of a few thousand cards, all in one part, says how far it is as it goes,
// not only when the part is done.
TEST_F(Sync, AFirstComparisonSaysHowFarItIsAsItGoesWhateverThePartSize)
{
    synctest::exec(local(), QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 2500) DO BEGIN "
                                           "INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) VALUES ('Q7' || :I, "
                                           "'N' || :I, 'S', DATE '1980-01-01', DATE '2024-01-01'); I = I + 1; END END"));
    QList<QPair<qint64, qint64>> said;
    SetSynchronisationProgress([&said](qint64 done, qint64 total) { said.append({done, total}); });
    pull();
    SetSynchronisationProgress({});
    EXPECT_EQ(codes(shared(), QStringLiteral("TABLE1")).size(), 2500);
    QList<qint64> written;
    for (const auto &[done, total] : said)
        if (total == 2500)
            written << done;
    // (The preparation of the new databases' records says its end first.)
    EXPECT_TRUE(written.contains(1000) && written.contains(2000)) << written.size();
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(written.last(), 2500);
}

TEST_F(Sync, ALongFirstComparisonKeepsItsPartsAndSaysHowFar)
{
    synctest::exec(local(), QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 300) DO BEGIN "
                                           "INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) VALUES ('Q7' || :I, "
                                           "'N' || :I, 'S', DATE '1980-01-01', DATE '2024-01-01'); I = I + 1; END END"));
    const int partSize = SetSynchronisationPartSize(50);
    QList<QPair<qint64, qint64>> said;
    SetSynchronisationProgress([&said](qint64 done, qint64 total) { said.append({done, total}); });
    killedAtNth("shared part committed", 4, [this] { pull(); });
    const qsizetype kept = codes(shared(), QStringLiteral("TABLE1")).size();
    EXPECT_GE(kept, 100);
    EXPECT_LT(kept, 300);
    said.clear();
    pull();
    SetSynchronisationProgress({});
    SetSynchronisationPartSize(partSize);
    EXPECT_EQ(codes(shared(), QStringLiteral("TABLE1")).size(), 300);
    ASSERT_FALSE(said.isEmpty());
    EXPECT_EQ(said.last().first, said.last().second);
    EXPECT_LE(said.last().second, 300 - kept); // only what was left
    EXPECT_TRUE(syncErrors().isEmpty()) << syncErrors().join(u'\n').toStdString();
}

// The first comparison prepares both databases at once, but an SQL monitor watching them (its
// window is the main thread's) is only ever called on the main thread.
TEST_F(Sync, AWatchedFirstComparisonCallsItsMonitorOnTheMainThreadOnly)
{
    synctest::exec(local(), QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 60) DO BEGIN "
                                           "INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) VALUES ('Q7' || :I, "
                                           "'N' || :I, 'S', DATE '1980-01-01', DATE '2024-01-01'); I = I + 1; END END"));
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> here{0}, elsewhere{0};
    plat::db::SqlMonitor watch;
    watch.OnSQL = [&](const QString &, const QDateTime &) { ++(std::this_thread::get_id() == mainThread ? here : elsewhere); };
    for (plat::db::Database *db : {Data->LokalDatabase, Data->GeneralDatabase})
        db->setTraceFlags(plat::db::kAllTraceFlags);
    const auto unwatch = qScopeGuard([] {
        for (plat::db::Database *db : {Data->LokalDatabase, Data->GeneralDatabase})
            db->setTraceFlags({});
    });
    pull();
    EXPECT_GT(here.load(), 0);
    EXPECT_EQ(elsewhere.load(), 0);
    EXPECT_EQ(codes(shared(), QStringLiteral("TABLE1")).size(), 60);
    EXPECT_TRUE(syncErrors().isEmpty()) << syncErrors().join(u'\n').toStdString();
}
