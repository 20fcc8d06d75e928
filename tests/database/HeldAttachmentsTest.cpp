// The attachments the test helpers keep from call to call (tests/support/DbSupport.h): what
// they read and write is what the file holds for everyone else, and they give way to every
// other user of the file: another connection of the process, a file put in the place of the
// one they hold, a child process, the next test.

#include "platform/db/Db.h"
#include "tests/support/DbSupport.h"
#include "tests/support/DbValidation.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

using namespace q7test;

namespace {

const QString kCount = QStringLiteral("SELECT COUNT(*) FROM CLIENTS");

void addClient(const QString &database, const QString &code)
{
    attachedExec(database,
                 QStringLiteral("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, FOTO, DATECREATE) "
                                "VALUES (?, 'Anna', 'Berger', DATE '1971-03-14', '2', '0', DATE '2024-01-01')"),
                 {code});
}

class HeldAttachments : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = freshWorkingDatabase(dir.path());
        ASSERT_FALSE(file.isEmpty());
    }

    // A connection of the code under test, as the program makes one.
    static std::unique_ptr<plat::db::Database> connect(const QString &path)
    {
        auto db = std::make_unique<plat::db::Database>();
        db->setDatabaseName(path);
        db->setLogin(QStringLiteral("SYSDBA"), QString());
        db->Open();
        return db;
    }
    static int count(plat::db::Database &db)
    {
        plat::db::Transaction tr;
        tr.setDefaultDatabase(&db);
        tr.StartTransaction();
        plat::db::Query q;
        q.setDatabase(&db);
        q.setTransaction(&tr);
        q.setSql(kCount);
        q.Open();
        const int n = q.Fields(0).asInteger();
        q.Close();
        tr.Commit();
        return n;
    }

    QTemporaryDir dir;
    QString file;
};

} // namespace

TEST_F(HeldAttachments, OneAttachmentPerFileSeesAndShowsEveryCommittedRow)
{
    addClient(file, QStringLiteral("Q71"));
    EXPECT_EQ(attachedScalar(file, kCount).toInt(), 1);
    const QString other = freshWorkingDatabase(dir.path(), QStringLiteral("OTHER.fdb"));
    EXPECT_EQ(attachedScalar(other, kCount).toInt(), 0);
    EXPECT_EQ(heldAttachments(), 2);

    // Rows of another process are seen by the held attachment as soon as they are committed
    // (isql, one transaction per statement); and that process sees the helpers' rows.
    releaseAttachment(other);
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        GTEST_SKIP() << "isql-fb is not installed";
    addClient(file, QStringLiteral("Q72"));
    EXPECT_EQ(heldAttachments(), 1);
    QProcess p; // started while the helpers hold the file: they let go of it first
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), file});
    ASSERT_TRUE(p.waitForStarted());
    EXPECT_EQ(heldAttachments(), 0);
    p.write("SET LIST ON; SELECT COUNT(*) AS SEEN FROM CLIENTS; "
            "INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, FOTO, DATECREATE) "
            "VALUES ('Q73', 'Berta', 'Brunner', DATE '1971-03-14', '2', '0', DATE '2024-01-01'); COMMIT; QUIT;\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    const QByteArray out = p.readAll();
    EXPECT_TRUE(out.simplified().contains("SEEN 2")) << out.toStdString();
    EXPECT_EQ(attachedScalar(file, kCount).toInt(), 3) << out.toStdString();
}

// A connection of the code under test joins the file the helpers hold open; each sees what
// the other committed, and counting the file's attachments lets go of the helpers' first.
TEST_F(HeldAttachments, StayBesideAConnectionOfTheCodeUnderTest)
{
    addClient(file, QStringLiteral("Q71"));
    ASSERT_EQ(heldAttachments(), 1);
    {
        const auto db = connect(file);
        EXPECT_EQ(heldAttachments(), 1);
        addClient(file, QStringLiteral("Q72"));
        EXPECT_EQ(heldAttachments(), 1);
        EXPECT_EQ(count(*db), 2);
        EXPECT_EQ(userAttachments(*db), 1);
        EXPECT_EQ(heldAttachments(), 0);
    }
    EXPECT_EQ(attachedScalar(file, kCount).toInt(), 2);
    EXPECT_EQ(heldAttachments(), 1);
}

// A file renamed away while the helpers hold it: a connection that then attaches a new file
// under the old name gets the new file, not the one the helpers held.
TEST_F(HeldAttachments, AFileRenamedAwayIsNotGivenUnderItsOldName)
{
    addClient(file, QStringLiteral("Q71"));
    ASSERT_EQ(heldAttachments(), 1);
    const QString away = dir.path() + QStringLiteral("/away.fdb");
    ASSERT_TRUE(QFile::rename(file, away));
    addClient(away, QStringLiteral("Q72"));
    ASSERT_TRUE(QFile::copy(builtWorkingDatabase(), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    {
        const auto db = connect(file);
        EXPECT_EQ(count(*db), 0);
    }
    EXPECT_EQ(attachedScalar(away, kCount).toInt(), 2);
    EXPECT_EQ(attachedScalar(file, kCount).toInt(), 0);
}

// A file put in the place of the one the helpers hold: the helpers, and every other
// connection of the process, open the new one (the engine would give both the open one).
TEST_F(HeldAttachments, AFileReplacedUnderItsNameIsOpenedAnew)
{
    addClient(file, QStringLiteral("Q71"));
    ASSERT_EQ(heldAttachments(), 1);
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(builtWorkingDatabase(), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(attachedScalar(file, kCount).toInt(), 0);
    addClient(file, QStringLiteral("Q72"));

    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(builtWorkingDatabase(), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(count(*connect(file)), 0);

    // The helpers' own fresh copy in the place of a held file.
    addClient(file, QStringLiteral("Q73"));
    ASSERT_FALSE(freshWorkingDatabase(dir.path()).isEmpty());
    EXPECT_EQ(count(*connect(file)), 0);
    EXPECT_EQ(attachedScalar(file, kCount).toInt(), 0);
}

// A copy of the file made right after tables, an index and a column were added is whole (made
// on a held attachment, the engine keeps pages of the new metadata in its cache, and gfix finds
// a damaged pointer page in a copy of some rounds).
TEST_F(HeldAttachments, AMetadataChangeIsOnTheDiskAfterTheCall)
{
    for (int round = 0; round < 6; ++round) {
        addClient(file, QStringLiteral("Q%1").arg(round));
        attachedExec(file, QStringLiteral("CREATE TABLE NEWLY_MADE%1 (N INTEGER NOT NULL PRIMARY KEY, T VARCHAR(20))").arg(round));
        attachedExec(file, QStringLiteral("CREATE INDEX NEWLY_MADE_T%1 ON NEWLY_MADE%1 (T)").arg(round));
        attachedExec(file, QStringLiteral("ALTER TABLE CLIENTS ADD EXTRA%1 INTEGER").arg(round));
        attachedExec(file, QStringLiteral("INSERT INTO NEWLY_MADE%1 (N, T) VALUES (7, 'seven')").arg(round));
        const QString copy = dir.filePath(QStringLiteral("COPY%1.fdb").arg(round));
        ASSERT_TRUE(QFile::copy(file, copy));
        EXPECT_EQ(attachedScalar(copy, QStringLiteral("SELECT N FROM NEWLY_MADE%1 WHERE T = 'seven'").arg(round)).toInt(), 7);
        EXPECT_EQ(attachedScalar(copy, QStringLiteral("SELECT COUNT(EXTRA%1) + COUNT(*) FROM CLIENTS").arg(round)).toInt(), round + 1);
        QProcess gfix;
        gfix.setProcessChannelMode(QProcess::MergedChannels);
        gfix.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), copy});
        ASSERT_TRUE(gfix.waitForFinished(30000));
        EXPECT_EQ(QString::fromLocal8Bit(gfix.readAll()), QString()) << "round " << round;
    }
}

// The validation the kill tests rely on (run in this process) finds nothing in a whole file,
// even one the helpers hold, and finds a damaged index page, as gfix -v -full does.
TEST_F(HeldAttachments, TheValidationFindsADamagedPageAndNothingElse)
{
    addClient(file, QStringLiteral("Q71"));
    EXPECT_EQ(validationComplaints({file}), QString());

    // A b-tree page in the middle of the file, its first nodes overwritten.
    releaseAttachments();
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    constexpr qint64 kPage = 8192;
    constexpr char kBtreePage = 7;
    QList<qint64> btree;
    for (qint64 page = 0; page * kPage < damaged.size(); ++page) {
        ASSERT_TRUE(damaged.seek(page * kPage));
        if (damaged.read(1) == QByteArray(1, kBtreePage))
            btree << page;
    }
    ASSERT_FALSE(btree.isEmpty());
    ASSERT_TRUE(damaged.seek(btree.at(btree.size() / 2) * kPage + 24));
    ASSERT_EQ(damaged.write(QByteArray(16, '\x07')), 16);
    damaged.close();

    const QString said = validationComplaints({file});
    EXPECT_TRUE(said.startsWith(file + QStringLiteral(": "))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("index page errors"))) << said.toStdString();
}

TEST_F(HeldAttachments, AnErrorLeavesNothingHalfDone)
{
    addClient(file, QStringLiteral("Q71"));
    EXPECT_THROW(addClient(file, QStringLiteral("Q71")), plat::db::Error);
    EXPECT_THROW(attachedRows(file, QStringLiteral("SELECT NOTHING FROM NOWHERE")), plat::db::Error);
    EXPECT_EQ(attachedScalar(file, kCount).toInt(), 1);
    addClient(file, QStringLiteral("Q72"));
    EXPECT_EQ(count(*connect(file)), 2);
}

TEST_F(HeldAttachments, NoneAreHeldWhileLetGoOf)
{
    addClient(file, QStringLiteral("Q71"));
    {
        LetGoOfAttachments letGo;
        EXPECT_EQ(heldAttachments(), 0);
        addClient(file, QStringLiteral("Q72"));
        EXPECT_EQ(attachedScalar(file, kCount).toInt(), 2);
        EXPECT_EQ(heldAttachments(), 0);
    }
    EXPECT_EQ(attachedScalar(file, kCount).toInt(), 2);
    EXPECT_EQ(heldAttachments(), 1);
    releaseAttachmentsUnder(dir.path());
    EXPECT_EQ(heldAttachments(), 0);
}

// In a HoldWhatTheCodeAttaches scope the file the code under test opens stays open after the
// code closes it, and the code's next connection sees what another wrote in between; a file put
// in its place is the one the code then opens.
TEST_F(HeldAttachments, WhatTheCodeAttachesIsHeldInItsScope)
{
    releaseAttachments();
    {
        HoldWhatTheCodeAttaches hold;
        EXPECT_EQ(count(*connect(file)), 0);
        EXPECT_EQ(heldAttachments(), 1);
        addClient(file, QStringLiteral("Q71"));
        EXPECT_EQ(count(*connect(file)), 1);
        EXPECT_EQ(heldAttachments(), 1);

        const QString other = freshWorkingDatabase(dir.path(), QStringLiteral("OTHER.fdb"));
        addClient(other, QStringLiteral("Q72"));
        addClient(other, QStringLiteral("Q73"));
        releaseAttachment(other);
        ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
        EXPECT_EQ(count(*connect(file)), 2);
    }
    releaseAttachments();
    EXPECT_EQ(count(*connect(file)), 2);
    EXPECT_EQ(heldAttachments(), 0);
}

// The next test finds nothing of this one's attached.
TEST(HeldAttachmentsOfATest, AreLetGoOfAtItsEnd)
{
    static QTemporaryDir dir;
    const QString file = freshWorkingDatabase(dir.path());
    addClient(file, QStringLiteral("Q71"));
    EXPECT_EQ(heldAttachments(), 1);
}

TEST(HeldAttachmentsOfATest, AreNotFoundByTheNextTest)
{
    EXPECT_EQ(heldAttachments(), 0);
}
