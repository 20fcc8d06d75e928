// The start-up pull compares the two client lists card by card by their digests; once they were
// equal, it reads only the clients the change journals of both databases name. Both ways
// must come to the same result: the same rows written on each side, the same values, the
// same client key, the same log lines. Each case runs both ways on fresh databases that
// first agreed on a list, and compares.

#include "core/Data.h"
#include "core/PullJournal.h"
#include "core/SessionLog.h"
#include "core/Synchronization.h"
#include "core/UserFolders.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/db/Db.h"
#include "tests/support/DbSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/SyncFixture.h"
#include "tests/sync/SyncSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>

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
    qint64 clientKey = 0;
    bool incremental = false;
};

enum class Mode { Full, Incremental };

class PullByDigests : public synctest::SyncProfile {
protected:
    void TearDown() override
    {
        pulljournal::setPruneThreshold(1000);
        SetPullIncremental(true);
        SyncProfile::TearDown();
    }

    void pull(Mode mode = Mode::Incremental)
    {
        SetPullIncremental(mode == Mode::Incremental);
        SynchronizeTable(local(), kClients, QString());
    }
    void expectEqualLists()
    {
        const QString all = QStringLiteral("SELECT * FROM %1 ORDER BY CODE_CLIENT");
        EXPECT_EQ(synctest::rows(local(), all.arg(kClients)), synctest::rows(shared(), all.arg(kTable1)));
    }
    void setName(const QString &path, const QString &table, const QString &code, const QString &name)
    {
        synctest::exec(path, QStringLiteral("UPDATE %1 SET NAME = ? WHERE CODE_CLIENT = ?").arg(table), {name, code});
    }
    QString nameOf(const QString &path, const QString &table, const QString &code)
    {
        return synctest::client(path, table, code).name;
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
        QList<Client> base;              // both lists, agreed on by a first pull
        QList<Client> local, shared;     // then added on each side
        QStringList localSql, sharedSql; // then run on each side
        QStringList owed;                // codes whose push is owed
        QStringList localWritten;        // what the pull must write locally
        QStringList sharedWritten;       // ... and in the shared database
        bool incremental = true;         // whether the journals can decide
        bool whichWritten = true;        // whether what is written does not depend on the cards' ids
    };

    // Each case pulled in full, then by the journals, from the same two files.
    void expectSameEitherWay(const QList<Case> &cases)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            prepare(c);
            keep();
            const Outcome ref = observe(Mode::Full);
            EXPECT_FALSE(ref.incremental);
            if (c.whichWritten) {
                EXPECT_EQ(ref.localWritten, c.localWritten);
                EXPECT_EQ(ref.sharedWritten, c.sharedWritten);
            }
            restore();
            const Outcome o = observe(Mode::Incremental);
            EXPECT_EQ(o.incremental, c.incremental);
            EXPECT_EQ(o.localWritten, ref.localWritten);
            EXPECT_EQ(o.sharedWritten, ref.sharedWritten);
            EXPECT_EQ(o.local, ref.local);
            EXPECT_EQ(o.shared, ref.shared);
            EXPECT_EQ(o.clientKey, ref.clientKey);
            EXPECT_EQ(o.log, ref.log);
            EXPECT_FALSE(o.log.join(u'\n').contains(QLatin1String("ERROR"))) << o.log.join(u'\n').toStdString();
        }
    }

    // The files of both databases and the owed record as they are now, and back.
    QString kept(const QString &file) const { return nowhere.path() + QStringLiteral("/kept-") + QFileInfo(file).fileName(); }
    void keep()
    {
        for (const QString &f : {local(), shared(), OwedRecordPath(local())}) {
            QFile::remove(kept(f));
            if (QFileInfo::exists(f)) {
                EXPECT_TRUE(QFile::copy(f, kept(f)));
            }
        }
    }
    void restore()
    {
        for (const QString &f : {local(), shared(), OwedRecordPath(local())}) {
            QFile::remove(f);
            if (QFileInfo::exists(kept(f))) {
                EXPECT_TRUE(QFile::copy(kept(f), f));
            }
        }
    }

    // Fresh databases that agreed on the base list at a first pull, then the case's changes.
    void prepare(const Case &c)
    {
        QFile::remove(local());
        QFile::remove(shared());
        QFile::remove(OwedRecordPath(local()));
        EXPECT_FALSE(q7test::freshWorkingDatabase(folders.dataDir).isEmpty());
        EXPECT_FALSE(q7test::freshSharedDatabase(folders.sharedBaseDir).isEmpty());
        for (const Client &x : c.base)
            synctest::addClient(local(), kClients, x);
        pull();
        EXPECT_FALSE(LastPullIncremental()); // the first pull agrees and sets the marks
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
    }

    Outcome run(const Case &c, Mode mode)
    {
        prepare(c);
        return observe(mode);
    }

    // A pull, and what it did.
    Outcome observe(Mode mode)
    {
        const auto localBefore = versions(local(), kClients);
        const auto sharedBefore = versions(shared(), kTable1);
        const qsizetype logFrom = q7test::readFile(SessionLogPath()).size();

        pull(mode);

        Outcome o;
        o.incremental = LastPullIncremental();
        o.clientKey = synctest::scalar(local(), QStringLiteral("SELECT GEN_ID(GEN_CLIENTS_ID, 0) FROM RDB$DATABASE")).toLongLong();
        const QString all = QStringLiteral("SELECT * FROM %1 ORDER BY CODE_CLIENT");
        o.local = synctest::rows(local(), all.arg(kClients));
        o.shared = synctest::rows(shared(), all.arg(kTable1));
        o.localWritten = written(localBefore, versions(local(), kClients));
        o.sharedWritten = written(sharedBefore, versions(shared(), kTable1));
        o.log = logSince(logFrom);
        return o;
    }
};

TEST_F(PullByDigests, WritesTheSameInFullAndByTheJournals)
{
    const QString setCity = QStringLiteral("UPDATE %1 SET CITY = %2 WHERE CODE_CLIENT = '%3'");
    const QString local = QStringLiteral("UPDATE CLIENTS SET %1 WHERE CODE_CLIENT = '%2'");
    const QString shared = QStringLiteral("UPDATE TABLE1 SET %1 WHERE CODE_CLIENT = '%2'");
    const QList<Client> base = {{"Q71", "A"}, {"Q72", "B"}, {"Q73", "C"}};
    const QList<Case> cases = {
        {"nothing changed", base, {}, {}, {}, {}, {}, {}, {}},
        {"a name changed in the shared list", base, {}, {}, {}, {shared.arg("NAME = 'new'", "Q71")}, {}, {"Q71"}, {}},
        {"a name changed in the local list", base, {}, {}, {local.arg("NAME = 'local'", "Q72")}, {}, {}, {}, {"Q72"}},
        {"a name changed and changed back", base, {}, {}, {}, {shared.arg("NAME = 'x'", "Q72"), shared.arg("NAME = 'B'", "Q72")}, {}, {}, {}},
        {"clients added on either side", base, {{"Q74", "only here"}}, {{"Q75", "only shared"}}, {}, {}, {}, {"Q75"}, {"Q74"}},
        {"a delete on each side",
         base, {}, {},
         {"DELETE FROM CLIENTS WHERE CODE_CLIENT = 'Q73'"}, {"DELETE FROM TABLE1 WHERE CODE_CLIENT = 'Q72'"},
         {}, {"Q72"}, {"Q73"}},
        {"both sides at once, a change on one and a deletion on the other",
         base, {{"Q77", "new here"}}, {},
         {local.arg("NAME = 'here'", "Q71"), local.arg("CITY = 'here'", "Q73")},
         {shared.arg("CITY = 'there'", "Q72"), "DELETE FROM TABLE1 WHERE CODE_CLIENT = 'Q73'"},
         {}, {"Q72"}, {"Q71", "Q73", "Q77"}},
        {"NULL against empty text",
         base, {}, {},
         {setCity.arg(kClients, "''", "Q72")},
         {setCity.arg(kTable1, "''", "Q71"), setCity.arg(kTable1, "NULL", "Q73")},
         {}, {"Q71"}, {"Q72"}},
        {"names whose HASH is the same", {{"Q71", "Maq"}}, {}, {}, {}, {shared.arg("NAME = 'Mba'", "Q71")}, {}, {"Q71"}, {}},
        {"long photos whose HASH is the same",
         {{"Q71", "A", QDate(1980, 5, 17), longPhoto("aq")}, {"Q72", "B", QDate(1980, 5, 17), longPhoto("aq")}},
         {}, {}, {}, {QStringLiteral("UPDATE TABLE1 SET FOTO = '%1' WHERE CODE_CLIENT = 'Q71'").arg(QString::fromLatin1(longPhoto("ba")))},
         {}, {"Q71"}, {}},
        {"a short photo, a birthday and a creation date changed",
         {{"Q71", "A", QDate(1980, 5, 17), synctest::binaryPhoto()}, {"Q72", "B"}, {"Q73", "C"}},
         {}, {},
         {},
         {shared.arg("FOTO = 'other'", "Q71"), shared.arg("BIRTHDAY = DATE '1980-05-18'", "Q72"),
          shared.arg("DATECREATE = DATE '2024-03-01'", "Q73")},
         {}, {"Q71", "Q72", "Q73"}, {}},
        {"a blank after a shared code", {{"Q74", "C"}, {"Q75", "same"}}, {}, {},
         {}, {"UPDATE TABLE1 SET CODE_CLIENT = 'Q74 ', NAME = 'D' WHERE CODE_CLIENT = 'Q74'"}, {}, {"Q74"}, {}},
        {"owed pushes go first and are not undone",
         {{"Q71", "A"}, {"Q75", "B"}}, {{"Q77", "new here"}}, {},
         {local.arg("NAME = 'local'", "Q75")}, {},
         {"Q75", "Q77"}, {}, {"Q75", "Q77"}},
        {"a code changed in the shared list", base, {}, {}, {}, {shared.arg("CODE_CLIENT = 'Q79'", "Q71")}, {}, {"Q71", "Q79"}, {}},
        {"a blank before a new shared code", base, {}, {{" Q78", "D"}}, {}, {}, {}, {" Q78"}, {}},
        {"the client key past a code that came in", base, {}, {{"Q7500", "D"}}, {}, {}, {}, {"Q7500"}, {}},
        {"the client key set back by a repair", base, {}, {}, {"SET GENERATOR GEN_CLIENTS_ID TO 1"}, {}, {}, {}, {}},
        // Two cards of one person: the one with the lower id stays, wherever it was made.
        {"the client key past a code made on both sides alike", base, {{"Q7600", "alike"}}, {{"Q7600", "alike"}}, {}, {}, {}, {}, {},
         true, false},
    };
    expectSameEitherWay(cases);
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

TEST_F(PullByDigests, ManyChangedRowsAreComparedInFull)
{
    // Another desk added more clients than the journals are read for: the lists are compared
    // in full, and every new client comes in.
    Case c{"many new clients", {{"Q7", "in both lists"}}, {}, {}, {}, {}, {}, {}, {}, false};
    const QString insert = QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 2100) DO BEGIN "
        "INSERT INTO TABLE1 (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) VALUES ('Q7' || :I, 'N' || :I, 'S', DATE '1980-01-01', DATE '2024-01-01'); "
        "I = I + 1; END END");
    c.sharedSql = {insert};
    const Outcome o = run(c, Mode::Incremental);
    EXPECT_FALSE(o.incremental);
    EXPECT_EQ(o.localWritten.size(), 2100);
    EXPECT_EQ(o.local.size(), 2101);
}

// The journals are trusted only for the files and the moment the last pull left: a file put
// back from an older copy, one from elsewhere, a crash between the two commits, a desk's
// marks pruned away make the next pull a full one, which sets the marks again.
TEST_F(PullByDigests, AReplacedFileOrACrashMakesTheNextPullAFullOne)
{
    const QList<Client> base = {{"Q71", "A"}, {"Q72", "B"}};
    const auto start = [&] {
        QFile::remove(local());
        QFile::remove(shared());
        ASSERT_FALSE(q7test::freshWorkingDatabase(folders.dataDir).isEmpty());
        ASSERT_FALSE(q7test::freshSharedDatabase(folders.sharedBaseDir).isEmpty());
        for (const Client &x : base)
            synctest::addClient(local(), kClients, x);
        pull();
        pull();
        ASSERT_TRUE(LastPullIncremental());
    };
    const QString aside = nowhere.path() + QStringLiteral("/aside.fdb");
    const auto putAside = [&](const QString &file) {
        QFile::remove(aside);
        ASSERT_TRUE(QFile::copy(file, aside));
    };
    const auto putBack = [&](const QString &file) {
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(aside, file));
    };
    const auto expectFullThenIncremental = [&](const QString &name) {
        pull();
        EXPECT_FALSE(LastPullIncremental());
        EXPECT_EQ(nameOf(local(), kClients, QStringLiteral("Q71")), name);
        expectEqualLists();
        setName(shared(), kTable1, QStringLiteral("Q72"), QStringLiteral("later"));
        pull();
        EXPECT_TRUE(LastPullIncremental());
        EXPECT_EQ(nameOf(local(), kClients, QStringLiteral("Q72")), QStringLiteral("later"));
    };
    // An older copy of either file put back: the full pull keeps the later name, which the
    // older copy of the shared file is given back.
    for (const auto &[file, name] : {std::pair{local(), QStringLiteral("second")}, std::pair{shared(), QStringLiteral("second")}}) {
        SCOPED_TRACE(file == local() ? "an older copy of the working database" : "an older copy of the shared database");
        start();
        putAside(file);
        setName(shared(), kTable1, QStringLiteral("Q71"), QStringLiteral("second"));
        pull();
        putBack(file);
        expectFullThenIncremental(name);
    }
    {
        SCOPED_TRACE("the shared database of another practice");
        start();
        QFile::remove(shared());
        ASSERT_FALSE(q7test::freshSharedDatabase(folders.sharedBaseDir).isEmpty());
        synctest::addClient(shared(), kTable1, {"Q71", "other"});
        synctest::addClient(shared(), kTable1, {"Q72", "B"});
        // Another database than the one last met: nothing is trusted from the marks; its Q71 is
        // another client than this desk's, which takes a new code.
        pull();
        EXPECT_FALSE(LastPullIncremental());
        EXPECT_EQ(nameOf(shared(), kTable1, QStringLiteral("Q71")), QStringLiteral("other"));
        EXPECT_FALSE(CodeGivenBySynchronisation(QStringLiteral("Q71")).isEmpty());
        expectEqualLists();
        // That pull left both lists equal: the next one reads the journals.
        setName(shared(), kTable1, QStringLiteral("Q72"), QStringLiteral("later"));
        pull();
        EXPECT_TRUE(LastPullIncremental());
        EXPECT_EQ(nameOf(local(), kClients, QStringLiteral("Q72")), QStringLiteral("later"));
    }
    {
        SCOPED_TRACE("a crash between the commits of the working and the shared database");
        start();
        setName(shared(), kTable1, QStringLiteral("Q71"), QStringLiteral("second"));
        setName(local(), kClients, QStringLiteral("Q72"), QStringLiteral("here"));
        // The process is gone after the working database committed the first part of the
        // writing, before the shared database did.
        killedAtNth("working part committed", 2, [this] { pull(); });
        EXPECT_EQ(nameOf(local(), kClients, QStringLiteral("Q71")), QStringLiteral("second"));
        EXPECT_EQ(nameOf(shared(), kTable1, QStringLiteral("Q72")), QStringLiteral("B"));
        // The marks did not move; what the working database committed is in its journal.
        pull();
        EXPECT_EQ(nameOf(shared(), kTable1, QStringLiteral("Q72")), QStringLiteral("here")); // given again
        expectEqualLists();
        setName(shared(), kTable1, QStringLiteral("Q71"), QStringLiteral("later"));
        pull();
        EXPECT_TRUE(LastPullIncremental());
        EXPECT_EQ(nameOf(local(), kClients, QStringLiteral("Q71")), QStringLiteral("later"));
    }
    {
        SCOPED_TRACE("this desk's marks pruned by another desk");
        start();
        synctest::exec(shared(), QStringLiteral("UPDATE PULL_MARKS SET PULLED_AT = DATEADD(-40 DAY TO CURRENT_TIMESTAMP)"));
        synctest::exec(shared(), QStringLiteral("INSERT INTO PULL_MARKS (DESK, TOKEN, LOCAL_MARK, SHARED_MARK, PULLED_AT) "
                                                "VALUES ('another desk', 't', 0, 2147483647, CURRENT_TIMESTAMP)"));
        setName(shared(), kTable1, QStringLiteral("Q71"), QStringLiteral("second"));
        // The other desk's pull drops this desk's row and prunes the journal below its own mark.
        synctest::exec(shared(), QStringLiteral("DELETE FROM PULL_MARKS WHERE PULLED_AT < DATEADD(-30 DAY TO CURRENT_TIMESTAMP)"));
        synctest::exec(shared(), QStringLiteral("DELETE FROM CLIENT_JOURNAL WHERE TRANS < (SELECT MIN(SHARED_MARK) FROM PULL_MARKS)"));
        expectFullThenIncremental(QStringLiteral("second"));
    }
    {
        SCOPED_TRACE("a journal trigger dropped and made again");
        start();
        synctest::exec(shared(), QStringLiteral("DROP TRIGGER TABLE1_JOURNAL"));
        setName(shared(), kTable1, QStringLiteral("Q71"), QStringLiteral("second"));
        expectFullThenIncremental(QStringLiteral("second"));
    }
}

TEST_F(PullByDigests, AChangeCommittedWhileThePullRanComesWithTheNext)
{
    ASSERT_FALSE(q7test::freshWorkingDatabase(folders.dataDir).isEmpty());
    ASSERT_FALSE(q7test::freshSharedDatabase(folders.sharedBaseDir).isEmpty());
    for (const Client &x : QList<Client>{{"Q71", "A"}, {"Q72", "B"}})
        synctest::addClient(local(), kClients, x);
    pull();
    // Another desk's transaction, begun before the pull and committed after it.
    plat::db::Database other;
    other.setDatabaseName(shared());
    other.setLogin(QStringLiteral("SYSDBA"), QString());
    other.Open();
    plat::db::Transaction tr;
    tr.setDefaultDatabase(&other);
    tr.StartTransaction();
    plat::db::Query q;
    q.setDatabase(&other);
    q.setTransaction(&tr);
    q.setSql(QStringLiteral("UPDATE TABLE1 SET NAME = 'late' WHERE CODE_CLIENT = 'Q71'"));
    q.ExecQuery();
    pull();
    EXPECT_TRUE(LastPullIncremental());
    EXPECT_EQ(nameOf(local(), kClients, QStringLiteral("Q71")), QStringLiteral("A"));
    // A later transaction, committed before the next pull, and a third after that pull.
    setName(shared(), kTable1, QStringLiteral("Q72"), QStringLiteral("soon"));
    tr.Commit();
    other.Close();
    pull();
    EXPECT_TRUE(LastPullIncremental());
    EXPECT_EQ(nameOf(local(), kClients, QStringLiteral("Q71")), QStringLiteral("late"));
    EXPECT_EQ(nameOf(local(), kClients, QStringLiteral("Q72")), QStringLiteral("soon"));
    expectEqualLists();
}

TEST_F(PullByDigests, TheJournalsKeepOnlyWhatAPullStillNeeds)
{
    ASSERT_FALSE(q7test::freshWorkingDatabase(folders.dataDir).isEmpty());
    ASSERT_FALSE(q7test::freshSharedDatabase(folders.sharedBaseDir).isEmpty());
    synctest::addClient(local(), kClients, {"Q71", "A"});
    pulljournal::setPruneThreshold(1);
    pull();
    const QString journal = QStringLiteral("SELECT COUNT(*) FROM CLIENT_JOURNAL");
    // The clients written here by a pull are not journaled for the next one.
    synctest::addClient(shared(), kTable1, {"Q72", "B"});
    pull();
    EXPECT_EQ(synctest::scalar(local(), journal).toInt(), 0);
    // The shared journal keeps what a desk that has not pulled since needs.
    synctest::exec(shared(), QStringLiteral("INSERT INTO PULL_MARKS (DESK, TOKEN, LOCAL_MARK, SHARED_MARK, PULLED_AT) "
                                            "VALUES ('behind', 't', 0, 0, CURRENT_TIMESTAMP)"));
    setName(shared(), kTable1, QStringLiteral("Q71"), QStringLiteral("x"));
    setName(local(), kClients, QStringLiteral("Q72"), QStringLiteral("y"));
    pull();
    pull();
    EXPECT_TRUE(LastPullIncremental());
    EXPECT_EQ(synctest::scalar(local(), journal).toInt(), 0);
    // (Q71 changed there, Q72 here and given to it.)
    EXPECT_EQ(synctest::rows(shared(), QStringLiteral("SELECT DISTINCT CODE FROM CLIENT_JOURNAL ORDER BY 1")),
              (QList<QVariantList>{{QStringLiteral("Q71")}, {QStringLiteral("Q72")}}));
    // A desk that has not pulled for long is dropped, and with it what only it needed.
    synctest::exec(shared(), QStringLiteral("UPDATE PULL_MARKS SET PULLED_AT = DATEADD(-40 DAY TO CURRENT_TIMESTAMP) WHERE DESK = 'behind'"));
    pull();
    EXPECT_TRUE(LastPullIncremental());
    EXPECT_EQ(synctest::scalar(shared(), journal).toInt(), 0);
    EXPECT_EQ(synctest::scalar(shared(), QStringLiteral("SELECT COUNT(*) FROM PULL_MARKS")).toInt(), 1);
    expectEqualLists();
}

TEST_F(PullByDigests, APrunedJournalLeavesNoDeletedRowsForTheNextStart)
{
    // Many clients written (a fill, an import): the pull that gives them to the shared database
    // prunes the journal entries no one needs any more and frees them at once, not at the next
    // start; the next pull, those of the shared database that only the first one still needed.
    ASSERT_FALSE(q7test::freshWorkingDatabase(folders.dataDir).isEmpty());
    ASSERT_FALSE(q7test::freshSharedDatabase(folders.sharedBaseDir).isEmpty());
    synctest::exec(local(), QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1500) DO BEGIN "
                                           "INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) VALUES ('Q7' || :I, "
                                           "'N' || :I, 'S', DATE '1980-01-01', DATE '2024-01-01'); I = I + 1; END END"));
    pull();
    pull();
    for (const QString &db : {local(), shared()}) {
        SCOPED_TRACE(db.toStdString());
        QProcess stat;
        stat.start(QStringLiteral("fbstat"), {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("CLIENT_JOURNAL"), db});
        ASSERT_TRUE(stat.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(stat.readAllStandardOutput());
        static const QRegularExpression records(QStringLiteral("total records: (\\d+)"));
        static const QRegularExpression versions(QStringLiteral("total versions: (\\d+)"));
        ASSERT_TRUE(records.match(out).hasMatch()) << out.toStdString();
        EXPECT_EQ(records.match(out).captured(1).toInt(), 0) << out.toStdString();
        EXPECT_EQ(versions.match(out).captured(1).toInt(), 0) << out.toStdString();
    }
}

// A card whose version cannot be counted on is left as it is on both sides: the other cards
// go on, and so do the marks. The journal names it, so that every later pull goes by the
// journals and still looks at it; once its record is mended it is taken as any card.
TEST_F(PullByDigests, ARefusedCardLetsTheMarksMoveAndEveryPullLooksAtItAgain)
{
    // Another desk gave the shared database its cards (and their versions).
    QTemporaryDir otherDesk;
    const QString other = q7test::freshWorkingDatabase(otherDesk.path());
    ASSERT_FALSE(q7test::freshSharedDatabase(folders.sharedBaseDir).isEmpty());
    for (const Client &x : QList<Client>{{"Q71", "A"}, {"Q72", "B"}, {"Q73", "C"}})
        synctest::addClient(other, kClients, x);
    SynchronizeTable(other, kClients, QString());
    ASSERT_EQ(synctest::codes(shared(), kTable1), (QStringList{"Q71", "Q72", "Q73"}));
    // Its version in the shared database is damaged.
    const QString versionOf = QStringLiteral("SELECT VERSION FROM CARD_VERSIONS WHERE CODE = 'Q72'");
    const QByteArray version = synctest::scalar(shared(), versionOf).toByteArray();
    ASSERT_FALSE(version.isEmpty());
    synctest::exec(shared(), QStringLiteral("UPDATE CARD_VERSIONS SET VERSION = X'FF00' WHERE CODE = 'Q72'"));

    ASSERT_FALSE(q7test::freshWorkingDatabase(folders.dataDir).isEmpty());
    const QString leftAsItIs = QStringLiteral("SYNCHR. Q72 is left as it is on both sides");
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const qsizetype from = q7test::readFile(SessionLogPath()).size();
        pull();
        EXPECT_EQ(LastPullIncremental(), n > 1);
        EXPECT_EQ(logSince(from).filter(leftAsItIs).size(), 1) << logSince(from).join(u'\n').toStdString();
        EXPECT_EQ(synctest::codes(local(), kClients), (QStringList{"Q71", "Q73"}));
        // Meanwhile the other cards go on.
        setName(shared(), kTable1, QStringLiteral("Q73"), QStringLiteral("C%1").arg(n));
    }

    // The record mended: the next pull, by the journals, takes the card; the one after that
    // looks at it no more.
    synctest::exec(shared(), QStringLiteral("UPDATE CARD_VERSIONS SET VERSION = ? WHERE CODE = 'Q72'"), {version});
    qsizetype from = q7test::readFile(SessionLogPath()).size();
    pull();
    EXPECT_TRUE(LastPullIncremental());
    EXPECT_TRUE(logSince(from).filter(leftAsItIs).isEmpty()) << logSince(from).join(u'\n').toStdString();
    EXPECT_EQ(nameOf(local(), kClients, QStringLiteral("Q72")), QStringLiteral("B"));
    EXPECT_EQ(nameOf(local(), kClients, QStringLiteral("Q73")), QStringLiteral("C3"));
    expectEqualLists();
    from = q7test::readFile(SessionLogPath()).size();
    pull();
    EXPECT_TRUE(LastPullIncremental());
    EXPECT_EQ(LastSynchronisationReport().compared.size(), 0u);
    expectEqualLists();
}

} // namespace
