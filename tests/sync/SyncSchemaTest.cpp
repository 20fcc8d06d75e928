// The synchronisation's own tables: the shipped databases have them, and a database made by an
// older version is given what it lacks, on a copy that takes the file's place where the
// program alone has it open (never replacing a file put there meanwhile, and keeping the
// file's owner, group, mode and ACL), in place otherwise: where others have it open, where
// the file system refuses the exchange (played by a preloaded stand-in for renameat2) and
// where the copy cannot keep the file's group (a run as another user). What an interrupted
// copy left beside the file goes, unless a live writer still holds it.

#include "core/SyncSchema.h"
#include "platform/Checkpoint.h"
#include "platform/Folders.h"
#include "tests/support/DbSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/SyncSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

using syncschema::Side;

namespace {

struct Case {
    const char *what;
    Side side;
    QString table;
};

const QList<Case> kSides = {{"working database", Side::Working, QStringLiteral("CLIENTS")},
                            {"shared database", Side::Shared, QStringLiteral("TABLE1")}};

class SyncSchema : public ::testing::Test {
protected:
    QString fresh(Side side)
    {
        return side == Side::Working ? q7test::freshWorkingDatabase(dir.path()) : q7test::freshSharedDatabase(dir.path());
    }
    std::unique_ptr<plat::db::Database> connect(const QString &path)
    {
        auto db = std::make_unique<plat::db::Database>();
        db->setObjectName(QStringLiteral("SyncSchemaTest"));
        db->setDatabaseName(path);
        db->setLogin(QStringLiteral("SYSDBA"), QString());
        db->Open();
        return db;
    }
    static ino_t inode(const QString &path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }
    static QStringList names(Side side)
    {
        QStringList out;
        for (const syncschema::Statement &s : syncschema::statements(side))
            out << s.name;
        return out;
    }
    // The files beside path (path itself not counted).
    static QStringList beside(const QString &path)
    {
        QStringList files = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        files.removeAll(QFileInfo(path).fileName());
        return files;
    }
    static int objects(const QString &path, const QString &table)
    {
        return synctest::scalar(path, QStringLiteral("SELECT (SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                                                     "('CLIENT_JOURNAL', 'PULL_MARKS', 'SHARED_BASES', 'SHARED_OWED', 'SHARED_IDENTITY')) "
                                                     "+ (SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'CLIENT_JOURNAL_TRANS') "
                                                     "+ (SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?) FROM RDB$DATABASE"),
                                {table + QStringLiteral("_JOURNAL")})
            .toInt();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SyncSchema, TheScriptsNameEveryObjectAndTheShippedDatabasesHaveThemAll)
{
    // The trigger's body holds semicolons: it ends where SET TERM says.
    const QStringList both{"CLIENT_JOURNAL",        "CLIENT_JOURNAL_TRANS", "PULL_MARKS", "CARD_VERSIONS",
                           "CARD_VERSIONS_CODE",    "CARD_VERSIONS_PERSON", "CARD_VERSIONS_DIRTY",
                           "REPLICA",               "REPLICA_PEERS"};
    const auto withCards = [&both](const QString &table) {
        QStringList out = both;
        out.insert(7, table + QStringLiteral("_CARD"));
        return out + QStringList{table + QStringLiteral("_JOURNAL"), table + QStringLiteral("_CARD_ID"), table + QStringLiteral("_ROW_WRITES")};
    };
    QStringList rowTables{"DOTS", "TESTS", "INQUIRER_CLIENT", "TEST_RESULTS", "COLOR", "NEEDLE", "INQUIRER_BUFER", "INQUIRER_TREATMENT"};
    QStringList working = withCards(QStringLiteral("CLIENTS")) +
                          QStringList{"SHARED_BASES", "SHARED_OWED", "INQUIRER_CLIENT_CODE", "INQUIRER_BUFER_CODE", "INQUIRER_TREATMENT_CODE"};
    for (const QString &t : rowTables)
        working << t + QStringLiteral("_CARD");
    for (const QString &t : rowTables)
        working << t + QStringLiteral("_CARD_ID");
    working << QStringLiteral("CLIENTS_CODE_NUMBER");
    EXPECT_EQ(names(Side::Working), working);
    EXPECT_EQ(names(Side::Shared), withCards(QStringLiteral("TABLE1")) + QStringList{"SHARED_IDENTITY"});
    for (int i : {11, 12})
        EXPECT_TRUE(syncschema::statements(Side::Working)[i].sql.endsWith(QLatin1String("END")));
    EXPECT_TRUE(syncschema::statements(Side::Working).last().sql.contains(QLatin1String("COMPUTED BY")));
    EXPECT_TRUE(syncschema::statements(Side::Working)[syncschema::statements(Side::Working).size() - 2].sql.endsWith(QLatin1String("END")));
    for (const Case &c : kSides) {
        SCOPED_TRACE(c.what);
        const QString path = fresh(c.side);
        const ino_t before = inode(path);
        auto db = connect(path);
        QString why;
        bool added = true;
        EXPECT_TRUE(syncschema::ensure(db.get(), c.side, path, &why, &added)) << why.toStdString();
        EXPECT_FALSE(added) << "a new database never runs this DDL";
        EXPECT_EQ(inode(path), before);
        db->Close();
        EXPECT_EQ(objects(path, c.table), c.side == Side::Working ? 6 : 5);
        QFile::remove(path);
    }
}

TEST_F(SyncSchema, AnOlderDatabaseIsUpgradedOnACopyThatTakesItsPlace)
{
    for (const Case &c : kSides) {
        SCOPED_TRACE(c.what);
        const QString path = fresh(c.side);
        synctest::addClient(path, c.table, {QStringLiteral("Q71"), QStringLiteral("Anna"), QDate(1980, 5, 17), synctest::binaryPhoto()});
        synctest::asMadeBeforeTheJournal(path, c.table);
        const ino_t before = inode(path);
        auto db = connect(path);
        QString why;
        bool added = false;
        ASSERT_TRUE(syncschema::ensure(db.get(), c.side, path, &why, &added)) << why.toStdString();
        EXPECT_TRUE(added);
        EXPECT_TRUE(db->Connected());
        EXPECT_EQ(db->databaseName(), path);
        db->Close();
        EXPECT_NE(inode(path), before) << "made on a copy";
        EXPECT_EQ(beside(path), QStringList()) << "no copy left";
        EXPECT_EQ(objects(path, c.table), c.side == Side::Working ? 6 : 5);
        EXPECT_EQ(synctest::client(path, c.table, QStringLiteral("Q71")).photo, synctest::binaryPhoto());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(path);
    }
}

// A database whose records were made before a long version had a column of its own (the
// version then at 8,000 bytes in VERSION) is given that column, and keeps its records.
TEST_F(SyncSchema, RecordsMadeBeforeTheLongVersionsColumnAreGivenItAndKept)
{
    for (const Case &c : kSides) {
        SCOPED_TRACE(c.what);
        const QString path = fresh(c.side);
        synctest::exec(path, QStringLiteral("ALTER TABLE CARD_VERSIONS DROP VERSION_MORE"));
        synctest::exec(path, QStringLiteral("ALTER TABLE CARD_VERSIONS DROP VERSION"));
        synctest::exec(path, QStringLiteral("ALTER TABLE CARD_VERSIONS ADD VERSION VARCHAR(8000) CHARACTER SET OCTETS"));
        const QByteArray version(5000, 'v');
        synctest::exec(path, QStringLiteral("INSERT INTO CARD_VERSIONS (CARD_ID, CODE, VERSION) VALUES (?, 'Q71', ?)"),
                       {QByteArray(16, 'i'), version});
        // Another desk has the file open and is reading the records meanwhile: the column is
        // added in place.
        const ino_t before = inode(path);
        auto other = connect(path);
        plat::db::Transaction reading;
        reading.setObjectName(QStringLiteral("SyncSchemaTest"));
        reading.setDefaultDatabase(other.get());
        EXPECT_EQ(plat::db::selectRows(other.get(), &reading, QStringLiteral("SyncSchemaTest"),
                                       QStringLiteral("SELECT COUNT(*) FROM CARD_VERSIONS"))
                      .value(0)
                      .value(0)
                      .toInt(),
                  1);
        auto db = connect(path);
        QString why;
        bool added = false;
        ASSERT_TRUE(syncschema::ensure(db.get(), c.side, path, &why, &added)) << why.toStdString();
        EXPECT_TRUE(added);
        db->Close();
        reading.Commit();
        other->Close();
        EXPECT_EQ(inode(path), before);
        EXPECT_EQ(synctest::rows(path, QStringLiteral("SELECT CODE, VERSION, VERSION_MORE FROM CARD_VERSIONS")),
                  (QList<QVariantList>{{QStringLiteral("Q71"), version, QVariant()}}));
        db = connect(path);
        EXPECT_TRUE(syncschema::ensure(db.get(), c.side, path, &why, &added)) << why.toStdString();
        EXPECT_FALSE(added) << "given once";
        db->Close();
        QFile::remove(path);
    }
}

TEST_F(SyncSchema, AWorkingDatabaseAnOlderVersionSynchronisedKeepsHavingMetASharedOne)
{
    // An older version made the journal at its first pull; the shared databases met are new.
    for (const bool synchronised : {true, false}) {
        SCOPED_TRACE(synchronised);
        const QString path = fresh(Side::Working);
        if (synchronised) {
            synctest::exec(path, QStringLiteral("DROP TABLE SHARED_OWED"));
            synctest::exec(path, QStringLiteral("DROP TABLE SHARED_BASES"));
        } else {
            synctest::asMadeBeforeTheJournal(path);
        }
        auto db = connect(path);
        QString why;
        bool added = false;
        ASSERT_TRUE(syncschema::ensure(db.get(), Side::Working, path, &why, &added)) << why.toStdString();
        db->Close();
        const QList<QVariantList> met = synchronised ? QList<QVariantList>{{QString(), 1}} : QList<QVariantList>();
        EXPECT_EQ(synctest::rows(path, QStringLiteral("SELECT IDENTITY, LAST_MET FROM SHARED_BASES")), met);
        QFile::remove(path);
    }
}

TEST_F(SyncSchema, AnotherConnectionMeansInPlaceAndAFilePutInPlaceMeanwhileIsKept)
{
    {
        SCOPED_TRACE("another connection open");
        const QString path = fresh(Side::Shared);
        synctest::asMadeBeforeTheJournal(path, QStringLiteral("TABLE1"));
        const ino_t before = inode(path);
        auto other = connect(path);
        auto db = connect(path);
        QString why;
        bool added = false;
        ASSERT_TRUE(syncschema::ensure(db.get(), Side::Shared, path, &why, &added)) << why.toStdString();
        EXPECT_TRUE(added);
        db->Close();
        other->Close();
        EXPECT_EQ(inode(path), before);
        EXPECT_EQ(objects(path, QStringLiteral("TABLE1")), 5);
    }
    {
        SCOPED_TRACE("a file put in its place while the copy was upgraded");
        const QString path = fresh(Side::Shared);
        synctest::asMadeBeforeTheJournal(path, QStringLiteral("TABLE1"));
        const QString other = q7test::freshSharedDatabase(dir.path(), QStringLiteral("other.fdb"));
        synctest::addClient(other, QStringLiteral("TABLE1"), {QStringLiteral("Q79"), QStringLiteral("Put there")});
        auto db = connect(path);
        plat::setCheckpointHook([&](const char *name) {
            if (qstrcmp(name, "sync schema copy made") == 0) {
                ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
            }
        });
        QString why;
        bool added = false;
        EXPECT_FALSE(syncschema::ensure(db.get(), Side::Shared, path, &why, &added));
        plat::setCheckpointHook({});
        EXPECT_TRUE(why.contains(QLatin1String("changed"))) << why.toStdString();
        EXPECT_TRUE(db->Connected());
        db->Close();
        EXPECT_EQ(synctest::codes(path, QStringLiteral("TABLE1")), QStringList{QStringLiteral("Q79")});
        EXPECT_EQ(beside(path), QStringList()) << "no copy left";
    }
}

namespace {

// In a run of one test in a child process (runInChild), what the child is for.
constexpr const char *kChild = "Q7_SYNC_SCHEMA_CHILD";

bool inChild()
{
    return qEnvironmentVariableIsSet(kChild);
}

// Runs the current test again in a child process of this program (that test alone) with env
// added, as another user where asUser gives the setpriv command; the child's failures are
// reported here. Answers why the child cannot run as that user (no setpriv, a program that
// user cannot start), or nothing.
QString runInChild(const QMap<QString, QString> &env, const QStringList &asUser = {})
{
    if (!asUser.isEmpty() && QStandardPaths::findExecutable(asUser.first()).isEmpty())
        return asUser.first() + QStringLiteral(" is not installed");
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QLatin1String(kChild), QStringLiteral("1"));
    // The child runs this one test whichever part of a sharded run this process is.
    for (const char *name : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"})
        e.remove(QLatin1String(name));
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        e.insert(it.key(), it.value());
    QProcess p;
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QCoreApplication::applicationFilePath(),
                     QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))};
    if (!asUser.isEmpty())
        args = asUser + QStringList{QStringLiteral("--")} + args;
    p.start(args.takeFirst(), args);
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << p.errorString().toStdString();
        return {};
    }
    if (!p.waitForFinished(180000))
        q7test::stopProcess(p);
    const QString out = QString::fromLocal8Bit(p.readAll());
    // setpriv's own exit codes when it cannot start the program.
    if (!asUser.isEmpty() && p.exitStatus() == QProcess::NormalExit && (p.exitCode() == 126 || p.exitCode() == 127))
        return QStringLiteral("this program cannot be started as another user: ") + out.trimmed();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.toStdString();
    return {};
}

const QString kTable1 = QStringLiteral("TABLE1");

// A POSIX ACL as the kernel keeps it in system.posix_acl_access: version 2, then entries of
// tag, permissions and id (little-endian), ordered by tag and id.
enum AclTag : quint16 { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };
struct AclEntry {
    AclTag tag;
    quint16 perm;
    quint32 id = 0xffffffff; // for User and Group only
};
QByteArray acl(std::initializer_list<AclEntry> entries)
{
    QByteArray out;
    const auto put = [&out](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xff));
    };
    put(2, 4);
    for (const AclEntry &e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return out;
}

QByteArray attribute(const QString &path, const char *name)
{
    QByteArray value(4096, '\0');
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), name, value.data(), size_t(value.size()));
    return n < 0 ? QByteArray() : value.left(n);
}

uid_t nobody()
{
    const passwd *pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

gid_t users()
{
    const group *gr = ::getgrnam("users");
    return gr ? gr->gr_gid : 100;
}

} // namespace

TEST_F(SyncSchema, WhereTheFileSystemRefusesTheExchangeTheUpgradeIsInPlace)
{
    // SMB/CIFS and FUSE file systems refuse RENAME_EXCHANGE, NFS every flag of renameat2: the
    // upgrade is made in place (in one transaction) rather than never.
    if (!inChild()) {
        for (const char *refused : {"exchange", "all"}) {
            SCOPED_TRACE(refused);
            runInChild({{QStringLiteral("LD_PRELOAD"), QStringLiteral(Q7_REFUSE_RENAME_FLAGS)},
                        {QStringLiteral("Q7_REFUSE_RENAME_FLAGS"), QLatin1String(refused)}});
        }
        return;
    }
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    ASSERT_TRUE(q7test::writeFile(a, "a") && q7test::writeFile(b, "b"));
    ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(), RENAME_EXCHANGE),
              -1)
        << "the stand-in for renameat2 is not in place";
    ASSERT_EQ(errno, EINVAL);
    QFile::remove(a);
    QFile::remove(b);

    for (const Case &c : kSides) {
        SCOPED_TRACE(c.what);
        const QString path = fresh(c.side);
        synctest::addClient(path, c.table, {QStringLiteral("Q71"), QStringLiteral("Anna"), QDate(1980, 5, 17), synctest::binaryPhoto()});
        synctest::asMadeBeforeTheJournal(path, c.table);
        const ino_t before = inode(path);
        auto db = connect(path);
        QString why;
        bool added = false;
        ASSERT_TRUE(syncschema::ensure(db.get(), c.side, path, &why, &added)) << why.toStdString();
        EXPECT_TRUE(added);
        EXPECT_TRUE(db->Connected());
        db->Close();
        EXPECT_EQ(inode(path), before) << "made in place";
        EXPECT_EQ(objects(path, c.table), c.side == Side::Working ? 6 : 5);
        EXPECT_EQ(synctest::client(path, c.table, QStringLiteral("Q71")).photo, synctest::binaryPhoto());
        EXPECT_EQ(beside(path), QStringList()) << "no copy left";

        // A new file still takes its name without replacing one (where every flag is refused:
        // as a second name).
        const QString copy = dir.filePath(QStringLiteral("Copy.fdb"));
        QString error;
        EXPECT_TRUE(plat::copyIfMissing(path, copy, &error)) << error.toStdString();
        EXPECT_EQ(synctest::codes(copy, c.table), QStringList{QStringLiteral("Q71")});
        EXPECT_EQ(beside(path), QStringList{QStringLiteral("Copy.fdb")}) << "no temporary file left";
        QFile::remove(copy);
        QFile::remove(path);
    }
}

TEST_F(SyncSchema, TheUpgradedFileKeepsItsOwnerGroupModeAndAcl)
{
    // A shared database of a group (users, 0660; perhaps another user's, with an ACL entry for
    // one more account): after the copy took its place every account still reaches it.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a test file another user and a group of its choice";
    const struct {
        const char *what;
        uid_t owner;
        mode_t mode;
        QByteArray acl;           // system.posix_acl_access (empty: none)
        QByteArray attribute;     // user.q7test (empty: none)
        QByteArray folderDefault; // a default ACL the folder is given after the file was made
    } cases[] = {
        {"group users, 0660", 0, 0660, {}, {}, {}},
        {"another user's, group users, 0640", nobody(), 0640, {}, {}, {}},
        {"an ACL entry for another account and an attribute of the user's", 0, 0660,
         acl({{UserObj, 6}, {User, 6, nobody()}, {GroupObj, 6}, {Mask, 6}, {Other, 0}}), "kept", {}},
        {"a folder whose default ACL the file never had", 0, 0660, {}, {},
         acl({{UserObj, 7}, {User, 4, nobody()}, {GroupObj, 7}, {Mask, 7}, {Other, 0}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = q7test::freshSharedDatabase(folder.path(), QStringLiteral("Commora.fdb"));
        synctest::addClient(path, kTable1, {QStringLiteral("Q71"), QStringLiteral("Anna")});
        synctest::asMadeBeforeTheJournal(path, kTable1);
        const QByteArray name = QFile::encodeName(path);
        ASSERT_EQ(::chown(name.constData(), c.owner, users()), 0);
        ASSERT_EQ(::chmod(name.constData(), c.mode), 0);
        if (!c.acl.isEmpty() && ::setxattr(name.constData(), "system.posix_acl_access", c.acl.constData(), size_t(c.acl.size()), 0) != 0)
            GTEST_SKIP() << "this file system keeps no ACLs: " << std::strerror(errno);
        if (!c.attribute.isEmpty()) {
            ASSERT_EQ(::setxattr(name.constData(), "user.q7test", c.attribute.constData(), size_t(c.attribute.size()), 0), 0)
                << std::strerror(errno);
        }
        if (!c.folderDefault.isEmpty()) {
            ASSERT_EQ(::setxattr(QFile::encodeName(folder.path()).constData(), "system.posix_acl_default",
                                 c.folderDefault.constData(), size_t(c.folderDefault.size()), 0),
                      0)
                << std::strerror(errno);
        }
        struct stat before {};
        ASSERT_EQ(::stat(name.constData(), &before), 0);
        const QByteArray aclBefore = attribute(path, "system.posix_acl_access");
        EXPECT_EQ(aclBefore, c.acl);

        auto db = connect(path);
        QString why;
        bool added = false;
        ASSERT_TRUE(syncschema::ensure(db.get(), Side::Shared, path, &why, &added)) << why.toStdString();
        EXPECT_TRUE(added);
        db->Close();

        struct stat after {};
        ASSERT_EQ(::stat(name.constData(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "made on a copy";
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, users());
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(attribute(path, "system.posix_acl_access"), aclBefore);
        EXPECT_EQ(attribute(path, "user.q7test"), c.attribute);
        EXPECT_EQ(objects(path, kTable1), 5);
        EXPECT_EQ(synctest::codes(path, kTable1), QStringList{QStringLiteral("Q71")});
        EXPECT_EQ(beside(path), QStringList()) << "no copy left";
    }
}

TEST_F(SyncSchema, WhereACopyCannotKeepTheFilesGroupTheUpgradeIsInPlace)
{
    // Run as nobody on nobody's file of the group users, which nobody is not in: a copy of
    // nobody's cannot be given that group, so the file is upgraded in place and keeps it.
    if (inChild()) {
        const QString path = qEnvironmentVariable("Q7_SYNC_SCHEMA_FILE");
        ASSERT_NE(::geteuid(), 0u);
        auto db = connect(path);
        QString why;
        bool added = false;
        ASSERT_TRUE(syncschema::ensure(db.get(), Side::Shared, path, &why, &added)) << why.toStdString();
        EXPECT_TRUE(added);
        db->Close();
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run a part of the test as another user";
    QTemporaryDir folder, lock;
    const QString path = q7test::freshSharedDatabase(folder.path(), QStringLiteral("Commora.fdb"));
    synctest::addClient(path, kTable1, {QStringLiteral("Q71"), QStringLiteral("Anna")});
    synctest::asMadeBeforeTheJournal(path, kTable1);
    // nobody may make files in the folder: only the group stands in the copy's way.
    for (const QString &d : {folder.path(), lock.path()})
        ASSERT_EQ(::chown(QFile::encodeName(d).constData(), nobody(), users()), 0);
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::chown(name.constData(), nobody(), users()), 0);
    ASSERT_EQ(::chmod(name.constData(), 0660), 0);
    const ino_t before = inode(path);

    const QString skip =
        runInChild({{QStringLiteral("Q7_SYNC_SCHEMA_FILE"), path}, {QStringLiteral("FIREBIRD_LOCK"), lock.path()}},
                   {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(nobody()),
                    QStringLiteral("--regid=%1").arg(nobody()), QStringLiteral("--clear-groups")});
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();

    struct stat after {};
    ASSERT_EQ(::stat(name.constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before) << "made in place";
    EXPECT_EQ(after.st_uid, nobody());
    EXPECT_EQ(after.st_gid, users());
    EXPECT_EQ(after.st_mode & 07777, 0660u);
    EXPECT_EQ(objects(path, kTable1), 5);
    EXPECT_EQ(synctest::codes(path, kTable1), QStringList{QStringLiteral("Q71")});
    EXPECT_EQ(beside(path), QStringList()) << "no copy left";
}

TEST_F(SyncSchema, WhatAnInterruptedCopyLeftGoesUnlessAWriterStillHoldsIt)
{
    // Beside a shared database: this program's temporary files, held by a live writer or left
    // by a killed one; older versions' copies, old or being written; files of the user's.
    const QString path = fresh(Side::Shared);
    const QString file = QFileInfo(path).fileName();
    QList<int> held;
    const auto temporary = [&](const char *kind, bool hold) {
        QString name;
        const int fd = plat::createTemporary(path, QLatin1String(kind), &name);
        EXPECT_GE(fd, 0) << std::strerror(errno);
        q7test::writeFile(name, "a copy");
        if (hold)
            held << fd;
        else
            ::close(fd);
        return QFileInfo(name).fileName();
    };
    const auto made = [&](const QString &name, int hoursAgo) {
        const QString p = dir.filePath(name);
        q7test::writeFile(p, "a copy");
        const time_t t = ::time(nullptr) - hoursAgo * 3600;
        const struct utimbuf times {t, t};
        ::utime(QFile::encodeName(p).constData(), &times);
        return name;
    };
    const struct {
        QString name;
        bool stays;
    } cases[] = {
        {temporary("upgrade", false), false}, // the copy of a killed upgrade, or the old file after the exchange
        {temporary("new", false), false},     // a new file's bytes that never took its name
        {temporary("upgrade", true), true},   // an upgrade at another desk
        {temporary("new", true), true},       // a new shared database being copied at another desk
        {made(file + QStringLiteral(".upgrade"), 2), false},
        {made(file + QStringLiteral(".upgrade.Ab12Cd"), 2), false},
        {made(file + QStringLiteral(".upgrade.Xy34Zw"), 0), true}, // an older version writing it now
        {made(file + QStringLiteral(".backup"), 2), true},
        {made(file + QStringLiteral(".q7new-Ab12C"), 2), true},
        {made(QStringLiteral("Other.fdb.q7upgrade-Ab12Cd"), 2), true},
    };

    auto db = connect(path);
    QString why;
    bool added = true;
    ASSERT_TRUE(syncschema::ensure(db.get(), Side::Shared, path, &why, &added)) << why.toStdString();
    EXPECT_FALSE(added);
    db->Close();
    for (const auto &c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(c.name)), c.stays) << c.name.toStdString();
    for (const int fd : std::as_const(held))
        ::close(fd);
}
