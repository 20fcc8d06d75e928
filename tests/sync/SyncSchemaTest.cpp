// The synchronisation's own tables: the shipped databases have them, and a database made by an
// older version is given what it lacks, on a copy that takes the file's place where the
// program alone has it open (never replacing a file put there meanwhile), in place otherwise.

#include "core/SyncSchema.h"
#include "platform/Checkpoint.h"
#include "tests/support/DbSupport.h"
#include "tests/sync/SyncSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sys/stat.h>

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
    EXPECT_EQ(names(Side::Working), (QStringList{"CLIENT_JOURNAL", "CLIENT_JOURNAL_TRANS", "PULL_MARKS", "CARD_STAMPS",
                                                 "CLIENTS_JOURNAL", "CLIENTS_STAMPS", "SHARED_BASES", "SHARED_OWED",
                                                 "AGREED_BASES", "SHARED_AGREED"}));
    EXPECT_EQ(names(Side::Shared), (QStringList{"CLIENT_JOURNAL", "CLIENT_JOURNAL_TRANS", "PULL_MARKS", "CARD_STAMPS",
                                                "TABLE1_JOURNAL", "TABLE1_STAMPS", "SHARED_IDENTITY"}));
    EXPECT_TRUE(syncschema::statements(Side::Working)[4].sql.endsWith(QLatin1String("END")));
    EXPECT_TRUE(syncschema::statements(Side::Working)[5].sql.endsWith(QLatin1String("END")));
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
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".upgrade")));
        EXPECT_EQ(objects(path, c.table), c.side == Side::Working ? 6 : 5);
        EXPECT_EQ(synctest::client(path, c.table, QStringLiteral("Q71")).photo, synctest::binaryPhoto());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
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
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".upgrade")));
    }
}
