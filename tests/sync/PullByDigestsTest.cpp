// The start-up pull compares the two client lists by row digests and reads in full only the
// rows that differ. Its result must be the one of the pull that walks both tables row by
// row: the same rows written on each side, the same values, the same log lines. Each case
// runs both ways on fresh databases and compares.

#include "core/Data.h"
#include "core/SessionLog.h"
#include "core/Synchronization.h"
#include "core/UserFolders.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "tests/support/DbSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/SyncFixture.h"
#include "tests/sync/SyncSupport.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using synctest::Client;

namespace {

const QString kClients = QStringLiteral("CLIENTS");
const QString kTable1 = QStringLiteral("TABLE1");

// 3000 bytes (a long blob, read in full) with two bytes at 1500 that can be "aq" or "ba":
// Firebird's HASH gives both the same value.
QByteArray longPhoto(const char *middle)
{
    QByteArray photo(3000, 'x');
    photo.replace(1500, 2, middle);
    return photo;
}

// What one pull did: both tables afterwards, the codes written (changed, added or deleted)
// in each, and the log lines it wrote (without their time).
struct Outcome {
    QList<QVariantList> local, shared;
    QStringList localWritten, sharedWritten;
    QStringList log;
    bool byDigests = false;
};

class PullByDigests : public synctest::SyncProfile {
protected:
    void TearDown() override
    {
        SetPullByDigests(true);
        SyncProfile::TearDown();
    }

    static QMap<QString, qint64> versions(const QString &path, const QString &table)
    {
        QMap<QString, qint64> out;
        for (const QVariantList &r : synctest::rows(path, QStringLiteral("SELECT CODE_CLIENT, RDB$RECORD_VERSION FROM %1").arg(table)))
            out.insert(r[0].toString(), r[1].toLongLong());
        return out;
    }
    static QStringList written(const QMap<QString, qint64> &before, const QMap<QString, qint64> &after)
    {
        QStringList out;
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (before.value(it.key(), -1) != it.value())
                out << it.key();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (!after.contains(it.key()))
                out << it.key();
        out.sort();
        return out;
    }
    QStringList logSince(qsizetype from) const
    {
        static const QRegularExpression time(QStringLiteral("^\\[[0-9:]+\\] "));
        QStringList out;
        const QString text = QString::fromUtf8(q7test::readFile(SessionLogPath()).mid(from));
        for (QString l : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            out << l.remove(time);
        return out;
    }

    struct Case {
        const char *what;
        QList<Client> local, shared;
        QStringList localSql, sharedSql; // run after the rows are in
        QStringList owed;                // codes whose push is owed
        QStringList localWritten;        // what the pull must write locally
        bool byDigests = true;           // whether the digests can decide
    };

    Outcome run(const Case &c, bool byDigests)
    {
        QFile::remove(local());
        QFile::remove(shared());
        QFile::remove(OwedRecordPath(local()));
        EXPECT_FALSE(q7test::freshWorkingDatabase(folders.dataDir).isEmpty());
        EXPECT_FALSE(q7test::freshSharedDatabase(folders.sharedBaseDir).isEmpty());
        for (const Client &x : c.local)
            synctest::addClient(local(), kClients, x);
        for (const Client &x : c.shared)
            synctest::addClient(shared(), kTable1, x);
        for (const QString &sql : c.localSql)
            synctest::exec(local(), sql);
        for (const QString &sql : c.sharedSql)
            synctest::exec(shared(), sql);
        if (!c.owed.isEmpty()) {
            EXPECT_TRUE(OweClientPushes(local(), c.owed, OwedPush::Push));
        }
        const auto localBefore = versions(local(), kClients);
        const auto sharedBefore = versions(shared(), kTable1);
        const qsizetype logFrom = q7test::readFile(SessionLogPath()).size();

        SetPullByDigests(byDigests);
        SynchronizeTable(local(), kClients, QString());

        Outcome o;
        o.byDigests = LastPullByDigests();
        const QString all = QStringLiteral("SELECT * FROM %1 ORDER BY CODE_CLIENT");
        o.local = synctest::rows(local(), all.arg(kClients));
        o.shared = synctest::rows(shared(), all.arg(kTable1));
        o.localWritten = written(localBefore, versions(local(), kClients));
        o.sharedWritten = written(sharedBefore, versions(shared(), kTable1));
        o.log = logSince(logFrom);
        return o;
    }
};

TEST_F(PullByDigests, WritesWhatTheRowByRowPullWrites)
{
    const QString setCity = QStringLiteral("UPDATE %1 SET CITY = %2 WHERE CODE_CLIENT = '%3'");
    const QList<Case> cases = {
        {"equal lists", {{"Q71", "A"}, {"Q72", "B"}}, {{"Q71", "A"}, {"Q72", "B"}}, {}, {}, {}, {}},
        {"a name changed in the shared list", {{"Q71", "A"}, {"Q72", "B"}}, {{"Q71", "new"}, {"Q72", "B"}}, {}, {}, {}, {"Q71"}},
        {"a name changed in the local list", {{"Q71", "A"}, {"Q72", "local"}}, {{"Q71", "A"}, {"Q72", "B"}}, {}, {}, {}, {"Q72"}},
        {"clients only on one side", {{"Q71", "A"}, {"Q72", "only here"}}, {{"Q71", "A"}, {"Q73", "only shared"}}, {}, {}, {}, {"Q72", "Q73"}},
        {"NULL against empty text",
         {{"Q71", "A"}, {"Q72", "B"}, {"Q73", "C"}},
         {{"Q71", "A"}, {"Q72", "B"}, {"Q73", "C"}},
         {setCity.arg(kClients, "NULL", "Q71"), setCity.arg(kClients, "''", "Q72"), setCity.arg(kClients, "''", "Q73")},
         {setCity.arg(kTable1, "''", "Q71"), setCity.arg(kTable1, "NULL", "Q72"), setCity.arg(kTable1, "''", "Q73")},
         {},
         {"Q71", "Q72"}},
        {"names whose HASH is the same", {{"Q71", "Maq"}}, {{"Q71", "Mba"}}, {}, {}, {}, {"Q71"}},
        {"long photos whose HASH is the same",
         {{"Q71", "A", QDate(1980, 5, 17), longPhoto("aq")}, {"Q72", "B", QDate(1980, 5, 17), longPhoto("aq")}},
         {{"Q71", "A", QDate(1980, 5, 17), longPhoto("ba")}, {"Q72", "B", QDate(1980, 5, 17), longPhoto("aq")}},
         {}, {}, {}, {"Q71"}},
        {"a short photo, a birthday and a creation date changed",
         {{"Q71", "A", QDate(1980, 5, 17), synctest::binaryPhoto()}, {"Q72", "B"}, {"Q73", "C"}},
         {{"Q71", "A", QDate(1980, 5, 17), QByteArray("other")}, {"Q72", "B", QDate(1980, 5, 18)}, {"Q73", "C", QDate(1980, 5, 17), "0", QDate(2024, 3, 1)}},
         {}, {}, {}, {"Q71", "Q72", "Q73"}},
        {"a blank after a shared code", {{"Q74", "C"}, {"Q75", "same"}}, {{"Q74 ", "D"}, {"Q75 ", "same"}}, {}, {}, {}, {"Q74"}},
        {"owed pushes go first and are not undone",
         {{"Q71", "A"}, {"Q75", "local"}, {"Q77", "new here"}},
         {{"Q71", "A"}, {"Q75", "shared"}},
         {}, {}, {"Q75", "Q77"}, {}},
        {"a code twice in the shared list", {{"Q76", "A"}}, {{" Q76", "B"}, {"Q76", "C"}}, {}, {}, {}, {"Q76"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome rowByRow = run(c, false);
        const Outcome byDigests = run(c, true);
        EXPECT_FALSE(rowByRow.byDigests);
        EXPECT_EQ(byDigests.byDigests, c.byDigests);
        EXPECT_EQ(byDigests.localWritten, c.localWritten);
        EXPECT_EQ(byDigests.localWritten, rowByRow.localWritten);
        EXPECT_EQ(byDigests.sharedWritten, rowByRow.sharedWritten);
        EXPECT_EQ(byDigests.local, rowByRow.local);
        EXPECT_EQ(byDigests.shared, rowByRow.shared);
        EXPECT_EQ(byDigests.log, rowByRow.log);
        EXPECT_FALSE(byDigests.log.join(u'\n').contains(QLatin1String("ERROR"))) << byDigests.log.join(u'\n').toStdString();
    }
}

TEST_F(PullByDigests, TheTestedNamesAndPhotosCollideInFirebirdsHash)
{
    // The two cases above would pass unseen by a comparison of HASH values.
    ASSERT_FALSE(q7test::freshSharedDatabase(folders.sharedBaseDir).isEmpty());
    synctest::addClient(shared(), kTable1, {"Q71", "Maq", QDate(1980, 5, 17), longPhoto("aq")});
    synctest::addClient(shared(), kTable1, {"Q72", "Mba", QDate(1980, 5, 17), longPhoto("ba")});
    const auto r = synctest::rows(shared(), QStringLiteral("SELECT HASH(NAME), HASH(FOTO) FROM TABLE1 ORDER BY CODE_CLIENT"));
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0], r[1]);
}

TEST_F(PullByDigests, ManyChangedRowsAreWalkedRowByRow)
{
    // A shared list that is new to this desk: every row is written, through the walk.
    Case c{"many new clients", {{"Q7", "not in the shared list"}}, {}, {}, {}, {}, {QStringLiteral("Q7")}, false};
    for (int i = 1; i <= 2100; ++i)
        c.localWritten << QStringLiteral("Q7%1").arg(i);
    c.localWritten.sort();
    const QString insert = QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 2100) DO BEGIN "
        "INSERT INTO TABLE1 (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) VALUES ('Q7' || :I, 'N', 'S', DATE '1980-01-01', DATE '2024-01-01'); "
        "I = I + 1; END END");
    c.sharedSql = {insert};
    const Outcome o = run(c, true);
    EXPECT_FALSE(o.byDigests);
    EXPECT_EQ(o.localWritten, c.localWritten);
    EXPECT_EQ(o.local.size(), 2100);
}

} // namespace
