// The kill test: the real program with the simulated probe (q7-kill-child) is killed with
// SIGKILL at the riskiest moments: right after a card is accepted or deleted, during the
// push to the shared client database and after its commit, during the first-start merge and
// inside the start-up's second pull (which mends client rows no journal saw), at
// every step of starting a new shared database in place of one gone for good,
// inside the commits that give older databases the synchronisation's tables, during and after a test
// save. After a restart nothing accepted is missing, nothing deleted is back, no committed
// test is missing, and a full validation (gfix -v -full) finds nothing in either database.
// A run of kills at random moments while cards are accepted holds to the same. A SIGTERM
// sent while the database engine starts on the warm-up's thread waits, blocked in every
// thread, until the program's own handler takes it and closes the program normally.

#include "tests/support/DbSupport.h"
#include "tests/support/DbValidation.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/SyncSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

using synctest::codes;

namespace {

const QString kClients = QStringLiteral("CLIENTS");
const QString kTable1 = QStringLiteral("TABLE1");

struct Outcome {
    bool killed = false;    // stopped at its checkpoint and killed there
    bool finished = false;  // ended by itself (normal close)
    int exitCode = -1;
    QString client;         // the current client when it stopped (or at DONE)
    QStringList passed;     // "checkpoint|client" of every checkpoint passed
    QString output;
};

// A profile folder (USERPROFILE) of the child program.
class Profile {
public:
    Profile() { QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
    QString path() const { return dir_.path(); }
    QString local() const { return path() + QStringLiteral("/Vantrel/Q7/BASE.fdb"); }
    QString shared() const { return path() + QStringLiteral("/Vantrel/Commora Base/Commora.fdb"); }
    QString owedRecord() const { return path() + QStringLiteral("/Vantrel/Q7/PendingPushes.txt"); }
    // Copies every file of another profile (no program is attached to its databases).
    void copyFrom(const Profile &other) const { copyFrom(other.path()); }
    void copyFrom(const QString &other) const
    {
        QDirIterator it(other, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString src = it.next();
            const QString dst = path() + src.mid(other.size());
            QDir().mkpath(QFileInfo(dst).absolutePath());
            QFile::copy(src, dst);
        }
    }

private:
    QTemporaryDir dir_;
};

// Runs the child; kills it (SIGKILL) as soon as it reports that it stopped at its
// checkpoint, or after killAfterMs when given (a random moment).
Outcome runChild(const Profile &profile, const QString &scenario, const QString &checkpoint,
                 const QString &argument = QString(), const QString &installedShared = QString(), int killAfterMs = -1)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("USERPROFILE"), profile.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("Q7_KILL_INSTALLED_SHARED"), installedShared);
    env.remove(QStringLiteral("Q7_PROBE_SCRIPT"));
    // The program is killed with the engine's page cache a desk has, not the tests' small one.
    env.remove(QStringLiteral("Q7_DB_CACHE_PAGES"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList args{scenario, checkpoint.isEmpty() ? QStringLiteral("-") : checkpoint};
    if (!argument.isEmpty())
        args << argument;
    p.start(QStringLiteral(Q7_KILL_CHILD), args);
    Outcome o;
    if (!p.waitForStarted(10000))
        return o;
    QElapsedTimer t;
    t.start();
    QByteArray out;
    while (p.state() != QProcess::NotRunning && t.elapsed() < 180000) {
        p.waitForReadyRead(50);
        out += p.readAllStandardOutput();
        const bool stopped = out.contains("\nAT ") || out.startsWith("AT ");
        if (stopped || (killAfterMs >= 0 && t.elapsed() >= killAfterMs)) {
            p.kill(); // SIGKILL
            p.waitForFinished(10000);
            o.killed = true;
            break;
        }
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(10000);
        ADD_FAILURE() << "the child did not end: " << out.toStdString();
    }
    out += p.readAllStandardOutput();
    o.output = QString::fromUtf8(out) + QString::fromUtf8(p.readAllStandardError());
    o.finished = !o.killed && p.exitStatus() == QProcess::NormalExit;
    o.exitCode = p.exitCode();
    for (const QString &line : QString::fromUtf8(out).split(u'\n')) {
        const QString word = line.section(u' ', 0, 0);
        const QString rest = line.section(u' ', 1);
        if (word == QLatin1String("PASS"))
            o.passed << rest;
        if (word == QLatin1String("AT") || word == QLatin1String("DONE"))
            o.client = rest.section(u'|', 1);
    }
    return o;
}

QString name(const QString &db, const QString &table, const QString &code)
{
    return synctest::client(db, table, code).name;
}

int testsOf(const Profile &p, const QString &code)
{
    return synctest::scalar(p.local(), QStringLiteral("SELECT COUNT(*) FROM TESTS WHERE CODE_CLIENT = ?"), {code}).toInt();
}

// The profile every kill test starts from: one that has run twice, two clients accepted, both
// in the shared database. Made here, or copied from Q7_KILL_STARTED_PROFILE when that folder
// holds one (ctest makes it once for every part that runs the kill tests: "kill test's started
// profile", which runs MakeStartedProfile below and leaves it there).
// Answers what went wrong, or nothing.
QString makeStartedProfile(const Profile &p)
{
    for (const char *who : {"Anna", "Berta"}) {
        const Outcome o = runChild(p, QStringLiteral("add"), QString(), QLatin1String(who));
        if (!o.finished)
            return QStringLiteral("adding %1 did not end normally:\n").arg(QLatin1String(who)) + o.output;
    }
    return {};
}

QString keptStartedProfile()
{
    return qEnvironmentVariable("Q7_KILL_STARTED_PROFILE");
}

// The file whose presence says the kept profile is whole (written last).
QString wholeMark(const QString &dir)
{
    return dir + QStringLiteral("/.whole");
}

class KillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        base_ = new Profile;
        const QString kept = keptStartedProfile();
        if (!kept.isEmpty() && QFileInfo::exists(wholeMark(kept))) {
            base_->copyFrom(kept);
            QFile::remove(wholeMark(base_->path()));
        } else {
            const QString failed = makeStartedProfile(*base_);
            ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        }
        ASSERT_EQ(codes(base_->local(), kClients).size(), 2);
        ASSERT_EQ(codes(base_->shared(), kTable1), codes(base_->local(), kClients));
    }
    static void TearDownTestSuite()
    {
        delete older_;
        older_ = nullptr;
        delete olderInstalled_;
        olderInstalled_ = nullptr;
        delete base_;
        base_ = nullptr;
    }

    // The started profile with both databases as a version before the synchronisation's tables
    // made them, and a fresh shared database of that version: made at their first use, once for
    // every test of this program (a run of metadata changes on each file), and copied from here.
    static const Profile &olderBase()
    {
        if (!older_) {
            older_ = new Profile;
            older_->copyFrom(*base_);
            synctest::asMadeBeforeTheJournal(older_->local());
            synctest::asMadeBeforeTheJournal(older_->shared(), kTable1);
        }
        return *older_;
    }
    static QString olderInstalled()
    {
        if (!olderInstalled_) {
            olderInstalled_ = new QTemporaryDir;
            synctest::asMadeBeforeTheJournal(q7test::freshSharedDatabase(olderInstalled_->path()), kTable1);
        }
        return olderInstalled_->path() + QStringLiteral("/Commora.fdb");
    }
    // Kills at each moment of the upgrade of the older working database (else the older shared
    // one); each start after it leaves no copy beside either database.
    void upgradeKilledLeavesNoCopy(bool working);

    // A database file copied over another (the helpers let go of theirs first).
    static void copyDatabase(const QString &from, const QString &to)
    {
        q7test::releaseAttachments();
        QFile::remove(to);
        ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString() << " -> " << to.toStdString();
    }

    // After a kill: a normal restart, then both databases validated.
    void restartAndValidate(const Profile &p)
    {
        const Outcome again = runChild(p, QStringLiteral("start"), QString());
        ASSERT_TRUE(again.finished) << again.output.toStdString();
        EXPECT_EQ(again.exitCode, 0);
        EXPECT_EQ(q7test::validationComplaints({p.local(), p.shared()}), QString());
        EXPECT_FALSE(QFileInfo::exists(p.owedRecord())) << "every owed push was made";
    }

    static Profile *base_;
    static Profile *older_;
    static QTemporaryDir *olderInstalled_;
};

Profile *KillTest::base_ = nullptr;
Profile *KillTest::older_ = nullptr;
QTemporaryDir *KillTest::olderInstalled_ = nullptr;

} // namespace

TEST_F(KillTest, AnAcceptedCardSurvivesAKillAtEveryStepOfItsPush)
{
    for (const char *checkpoint : {"client accepted", "shared push written", "working committed", "shared committed"}) {
        SCOPED_TRACE(checkpoint);
        Profile p;
        p.copyFrom(*base_);
        const Outcome o = runChild(p, QStringLiteral("add"), QLatin1String(checkpoint), QStringLiteral("Carla"));
        ASSERT_TRUE(o.killed) << o.output.toStdString();
        ASSERT_FALSE(o.client.isEmpty());
        restartAndValidate(p);
        EXPECT_EQ(name(p.local(), kClients, o.client), "Carla");
        EXPECT_EQ(name(p.shared(), kTable1, o.client), "Carla");
        EXPECT_EQ(codes(p.local(), kClients).size(), 3);
        EXPECT_EQ(codes(p.shared(), kTable1), codes(p.local(), kClients));
    }
}

TEST_F(KillTest, AnEditAndADeletionSurviveAKillBeforeTheirPush)
{
    {
        SCOPED_TRACE("edit");
        Profile p;
        p.copyFrom(*base_);
        const Outcome o = runChild(p, QStringLiteral("edit"), QStringLiteral("client accepted"), QStringLiteral("Anette"));
        ASSERT_TRUE(o.killed) << o.output.toStdString();
        restartAndValidate(p);
        EXPECT_EQ(name(p.local(), kClients, o.client), "Anette");
        EXPECT_EQ(name(p.shared(), kTable1, o.client), "Anette");
    }
    {
        SCOPED_TRACE("delete");
        Profile p;
        p.copyFrom(*base_);
        const QStringList before = codes(p.local(), kClients);
        const Outcome o = runChild(p, QStringLiteral("delete"), QStringLiteral("client deleted"));
        ASSERT_TRUE(o.killed) << o.output.toStdString();
        restartAndValidate(p);
        EXPECT_EQ(codes(p.local(), kClients), before.mid(1));
        EXPECT_EQ(codes(p.shared(), kTable1), before.mid(1));
    }
}

TEST_F(KillTest, AKillDuringTheFirstStartMergeCostsNoClient)
{
    // This desk has clients but has never synchronised (no change journal in its working
    // database) and has no shared database yet; the one installed for the computer holds
    // another desk's client.
    Profile p;
    p.copyFrom(*base_);
    const QStringList local = codes(p.local(), kClients);
    synctest::forgetSharedBases(p.local());
    ASSERT_TRUE(QFile::remove(p.shared()));
    QTemporaryDir installedDir;
    const QString installed = q7test::freshSharedDatabase(installedDir.path());
    synctest::addClient(installed, kTable1, {QStringLiteral("Q7900"), QStringLiteral("Other desk")});

    const Outcome o = runChild(p, QStringLiteral("start"), QStringLiteral("shared merge written"), QString(), installed);
    ASSERT_TRUE(o.killed) << o.output.toStdString();
    ASSERT_TRUE(QFileInfo::exists(p.shared())) << "killed after the copy";

    const Outcome again = runChild(p, QStringLiteral("start"), QString(), QString(), installed);
    ASSERT_TRUE(again.finished) << again.output.toStdString();
    const QStringList all = QStringList(local) << QStringLiteral("Q7900");
    EXPECT_EQ(codes(p.local(), kClients), all);
    EXPECT_EQ(codes(p.shared(), kTable1), all);
    EXPECT_EQ(q7test::validationComplaints({p.local(), p.shared()}), QString());
    EXPECT_FALSE(QFileInfo::exists(p.owedRecord()));
}

TEST_F(KillTest, AKillWhileANewSharedDatabaseIsStartedCostsNoClientAndNoOwedPush)
{
    // The shared database is gone for good (damaged and removed) from a desk that has
    // synchronised with it; a card accepted since is owed to it.
    Profile gone;
    gone.copyFrom(*base_);
    ASSERT_TRUE(QFile::remove(gone.shared()));
    const Outcome added = runChild(gone, QStringLiteral("add"), QString(), QStringLiteral("Carla"));
    ASSERT_TRUE(added.finished) << added.output.toStdString();
    ASSERT_FALSE(QFileInfo::exists(gone.shared())) << "never made without being asked for";
    ASSERT_TRUE(QFileInfo::exists(gone.owedRecord()));
    const QStringList all = codes(gone.local(), kClients);
    ASSERT_EQ(all.size(), 3);

    // The practitioner starts a new one; the program is killed at each step of it.
    for (const char *checkpoint : {"new shared base owed", "shared base copied", "shared merge written", "shared committed"}) {
        SCOPED_TRACE(checkpoint);
        Profile p;
        p.copyFrom(gone);
        const Outcome o = runChild(p, QStringLiteral("newshared"), QLatin1String(checkpoint));
        ASSERT_TRUE(o.killed) << o.output.toStdString();
        restartAndValidate(p);
        EXPECT_EQ(codes(p.local(), kClients), all);
        EXPECT_EQ(codes(p.shared(), kTable1), all);
    }
}

TEST_F(KillTest, AKillInsideTheStartUpsSecondPullLosesNoClient)
{
    // Rows of the shared client table written where its journal did not see them (a repair
    // with the triggers off): a client added there, and Anna's row removed. The start-up's pull
    // goes by the journals; the check beside it finds them, and the second pull, once the list
    // is shown, takes the new client in and gives Anna back. Killed at each of its commits.
    Profile unseen;
    unseen.copyFrom(*base_);
    const QStringList before = codes(unseen.local(), kClients);
    ASSERT_EQ(before.size(), 2);
    for (const char *sql : {"ALTER TRIGGER TABLE1_JOURNAL INACTIVE", "ALTER TRIGGER TABLE1_ROW_WRITES INACTIVE", "ALTER TRIGGER TABLE1_CARD_ID INACTIVE",
                            "INSERT INTO TABLE1 (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) VALUES ('Q7900', 'Dora', "
                            "'Unseen', DATE '1970-01-01', DATE '2024-01-01')",
                            "ALTER TRIGGER TABLE1_JOURNAL ACTIVE", "ALTER TRIGGER TABLE1_ROW_WRITES ACTIVE", "ALTER TRIGGER TABLE1_CARD_ID ACTIVE"})
        synctest::exec(unseen.shared(), QLatin1String(sql));
    for (const char *sql : {"ALTER TRIGGER TABLE1_JOURNAL INACTIVE", "ALTER TRIGGER TABLE1_ROW_WRITES INACTIVE", "ALTER TRIGGER TABLE1_CARD_ID INACTIVE",
                            "DELETE FROM TABLE1 WHERE NAME = 'Anna'", "ALTER TRIGGER TABLE1_JOURNAL ACTIVE",
                            "ALTER TRIGGER TABLE1_ROW_WRITES ACTIVE", "ALTER TRIGGER TABLE1_CARD_ID ACTIVE"})
        synctest::exec(unseen.shared(), QLatin1String(sql));
    ASSERT_EQ(name(unseen.local(), kClients, before[0]), "Anna");
    const QStringList all = QStringList(before) << QStringLiteral("Q7900");

    for (const char *checkpoint : {"synchronisation starts", "working committed", "shared committed"}) {
        SCOPED_TRACE(checkpoint);
        Profile p;
        p.copyFrom(unseen);
        const Outcome o = runChild(p, QStringLiteral("start"), QStringLiteral("second pull:") + QLatin1String(checkpoint));
        ASSERT_TRUE(o.killed) << o.output.toStdString();
        ASSERT_FALSE(o.passed.filter(QRegularExpression(QStringLiteral("^second pull starts\\|"))).isEmpty())
            << "killed inside the second pull\n"
            << o.output.toStdString();
        restartAndValidate(p);
        EXPECT_EQ(codes(p.local(), kClients), all);
        EXPECT_EQ(codes(p.shared(), kTable1), all);
        EXPECT_EQ(name(p.local(), kClients, QStringLiteral("Q7900")), "Dora");
        EXPECT_EQ(name(p.shared(), kTable1, before[0]), "Anna");
        // The start after that finds nothing left to mend.
        const Outcome next = runChild(p, QStringLiteral("start"), QString());
        ASSERT_TRUE(next.finished) << next.output.toStdString();
        EXPECT_EQ(next.exitCode, 0);
        EXPECT_TRUE(next.passed.filter(QRegularExpression(QStringLiteral("^second pull starts\\|"))).isEmpty())
            << next.output.toStdString();
        EXPECT_EQ(codes(p.local(), kClients), all);
        EXPECT_EQ(codes(p.shared(), kTable1), all);
    }
}

TEST_F(KillTest, AKillWhileACardTakesANewCodeLosesNothingAndMixesNoOne)
{
    // The shared database found at the start is another one, holding another client under
    // Berta's code; Berta has a test here. Killed at every step of giving her a new code.
    Profile other;
    other.copyFrom(*base_);
    const QStringList before = codes(other.local(), kClients);
    ASSERT_EQ(before.size(), 2);
    const QString berta = before[1];
    ASSERT_EQ(name(other.local(), kClients, berta), "Berta");
    QStringList columns, values;
    for (const char *side : {"L", "R"})
        for (const char *m : {"LU", "PC", "HT", "SI", "TH", "LI", "SP", "LV", "KI", "BL", "GB", "ST"}) {
            columns << QLatin1String(side) + QLatin1String(m);
            values << QStringLiteral("50");
        }
    synctest::exec(other.local(),
                   QStringLiteral("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE, TYPEZONE, %1) VALUES (9001, ?, "
                                  "CURRENT_TIMESTAMP, 'Berta', %2)")
                       .arg(columns.join(u','), values.join(u',')),
                   {berta});
    ASSERT_TRUE(QFile::remove(other.shared()));
    ASSERT_FALSE(q7test::freshSharedDatabase(QFileInfo(other.shared()).absolutePath()).isEmpty());
    synctest::addClient(other.shared(), kTable1, {berta, QStringLiteral("Other")});

    for (const char *checkpoint : {"client code given", "shared merge written", "working committed", "shared committed"}) {
        SCOPED_TRACE(checkpoint);
        Profile p;
        p.copyFrom(other);
        const Outcome o = runChild(p, QStringLiteral("start"), QLatin1String(checkpoint));
        ASSERT_TRUE(o.killed) << o.output.toStdString();
        restartAndValidate(p);
        const QStringList all = codes(p.local(), kClients);
        EXPECT_EQ(codes(p.shared(), kTable1), all);
        ASSERT_EQ(all.size(), 3);
        EXPECT_EQ(name(p.local(), kClients, berta), "Other");
        const QString given = synctest::scalar(p.local(), QStringLiteral("SELECT CODE_CLIENT FROM CLIENTS WHERE NAME = 'Berta'")).toString();
        EXPECT_NE(given, berta);
        EXPECT_EQ(name(p.shared(), kTable1, given), "Berta");
        EXPECT_EQ(synctest::scalar(p.local(), QStringLiteral("SELECT CODE_CLIENT FROM TESTS WHERE CODE_TEST = 9001")).toString(), given)
            << "Berta's test goes with her";
    }
}

TEST_F(KillTest, AKillInsideTheCommitThatGivesOlderDatabasesTheSynchronisationsTablesLeavesThemSound)
{
    // Both databases made by an older version: the start gives each the synchronisation's
    // tables in one commit. First how many pages those commits write, then a kill at some of
    // those writes, over both databases.
    const Profile &older = olderBase();
    long total = 0;
    {
        Profile p;
        p.copyFrom(older);
        qputenv("Q7_KILL_AT_WRITE", "0");
        const Outcome counted = runChild(p, QStringLiteral("start"), QString());
        ASSERT_TRUE(counted.finished) << counted.output.toStdString();
        for (const QString &line : counted.output.split(u'\n'))
            if (line.startsWith(QLatin1String("WRITES ")))
                total = line.mid(7).toLong();
        ASSERT_GT(total, 8) << counted.output.toStdString();
    }
    for (const long at : {1L, 2L, total / 4, total / 2, 3 * total / 4, total - 1}) {
        SCOPED_TRACE(at);
        Profile p;
        p.copyFrom(older);
        qputenv("Q7_KILL_AT_WRITE", QByteArray::number(qint64(at)));
        const Outcome o = runChild(p, QStringLiteral("start"), QStringLiteral("sync schema write"));
        qunsetenv("Q7_KILL_AT_WRITE");
        ASSERT_TRUE(o.killed) << o.output.toStdString();
        restartAndValidate(p);
        for (const auto &[db, table] : {std::pair{p.local(), kClients}, std::pair{p.shared(), kTable1}}) {
            EXPECT_EQ(synctest::scalar(db, QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?"),
                                       {table + QStringLiteral("_JOURNAL")})
                          .toInt(),
                      1);
            EXPECT_FALSE(QFileInfo::exists(db + QStringLiteral(".upgrade")));
        }
        EXPECT_EQ(codes(p.shared(), kTable1), codes(p.local(), kClients));
        EXPECT_EQ(codes(p.local(), kClients).size(), 2);
    }
    qunsetenv("Q7_KILL_AT_WRITE");
}

TEST_F(KillTest, ACommittedTestSurvivesAndAnUncommittedOneLeavesASoundDatabase)
{
    for (const char *checkpoint : {"test stored", "test posted"}) {
        SCOPED_TRACE(checkpoint);
        Profile p;
        p.copyFrom(*base_);
        const Outcome o = runChild(p, QStringLiteral("measure"), QLatin1String(checkpoint));
        ASSERT_TRUE(o.killed) << o.output.toStdString();
        restartAndValidate(p);
        const QString first = codes(p.local(), kClients).value(0);
        EXPECT_EQ(testsOf(p, first), QByteArray(checkpoint) == "test stored" ? 1 : 0);
        EXPECT_EQ(codes(p.local(), kClients).size(), 2);
    }
}

TEST_F(KillTest, KillsAtRandomMomentsLoseNoAcceptedCard)
{
    Profile p;
    p.copyFrom(*base_);
    QRandomGenerator random(13); // a fixed seed: the moments differ only with the machine's speed
    QStringList accepted = codes(p.local(), kClients);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const Outcome o = runChild(p, QStringLiteral("add-many"), QString(), QStringLiteral("50"), QString(),
                                   2000 + int(random.bounded(3000)));
        // Every card committed here before the kill is one that must survive.
        for (const QString &pass : o.passed)
            if (pass.startsWith(QLatin1String("client accepted|")))
                accepted << pass.section(u'|', 1);
        const Outcome again = runChild(p, QStringLiteral("start"), QString());
        ASSERT_TRUE(again.finished) << again.output.toStdString();
        const QStringList local = codes(p.local(), kClients);
        for (const QString &code : accepted)
            EXPECT_TRUE(local.contains(code)) << code.toStdString() << " was lost";
        EXPECT_EQ(codes(p.shared(), kTable1), local);
    }
    EXPECT_EQ(q7test::validationComplaints({p.local(), p.shared()}), QString());
}

TEST_F(KillTest, ATermWhileTheEngineStartsWaitsForTheProgramsOwnHandler)
{
    // The engine installs handlers of its own at its first attachment, made on the warm-up's
    // thread; until the main thread has put the program's back, no thread may take SIGTERM.
    Profile p;
    p.copyFrom(*base_);
    QDir(p.path() + QStringLiteral("/Vantrel/Q7/logs")).removeRecursively();
    const Outcome o = runChild(p, QStringLiteral("term-at-start"), QString());
    const std::string out = o.output.toStdString();
    QStringList blocked;
    for (const QString &line : o.output.split(u'\n'))
        if (line.startsWith(QLatin1String("BLOCKED ")))
            blocked << line.mid(8);
    ASSERT_FALSE(blocked.filter(QStringLiteral("font configuration|")).isEmpty()) << out;
    ASSERT_GE(blocked.filter(QStringLiteral("engine started|")).size(), 2) << out; // the main and the warm-up's thread
    for (const QString &thread : std::as_const(blocked))
        EXPECT_TRUE(thread.endsWith(QLatin1String(" both"))) << thread.toStdString() << " takes SIGTERM or SIGINT";
    EXPECT_TRUE(o.output.contains(QLatin1String("\nPENDING yes"))) << "a thread took the SIGTERM at once\n" << out;

    // The program's handler took it later: the main window closed through its normal path.
    ASSERT_TRUE(o.finished) << out;
    EXPECT_EQ(o.exitCode, 0);
    const QFileInfoList logs = QDir(p.path() + QStringLiteral("/Vantrel/Q7/logs")).entryInfoList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile log(logs[0].absoluteFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QLatin1String("DataModule1->IBDatabase1->Connected=false"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("ExitProcess(0)"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("ERROR"))) << text.toStdString();
    EXPECT_EQ(q7test::validationComplaints({p.local(), p.shared()}), QString());
}

// The upgrade that gives older databases the synchronisation's tables: a kill at each of its
// moments leaves no copy beside either database after the next start; where the file system
// refuses the exchange (a preloaded stand-in for renameat2 plays SMB/CIFS and NFS), the
// databases are upgraded in place and the pushes made.

namespace {

// The files beside a database whose names start with its own (copies, temporary files).
QStringList copiesBeside(const QString &db)
{
    const QFileInfo f(db);
    QStringList names = QDir(f.absolutePath()).entryList({f.fileName() + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(f.fileName());
    return names;
}

// The child programs started meanwhile run on a file system that refuses renameat2's flags
// ("exchange": every flag but RENAME_NOREPLACE, "all": every flag).
class RefusedRenameFlags {
public:
    explicit RefusedRenameFlags(const char *refused)
    {
        qputenv("LD_PRELOAD", Q7_REFUSE_RENAME_FLAGS);
        qputenv("Q7_REFUSE_RENAME_FLAGS", refused);
    }
    ~RefusedRenameFlags()
    {
        qunsetenv("LD_PRELOAD");
        qunsetenv("Q7_REFUSE_RENAME_FLAGS");
    }
    RefusedRenameFlags(const RefusedRenameFlags &) = delete;
    RefusedRenameFlags &operator=(const RefusedRenameFlags &) = delete;
};

ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

bool hasJournal(const QString &db, const QString &table)
{
    return synctest::scalar(db, QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?"),
                            {table + QStringLiteral("_JOURNAL")})
               .toInt() == 1;
}

// A profile whose shared database is missing and has never been met, with an older shared
// database installed for the computer: its start copies that one and upgrades the copy.
struct FirstStart {
    // olderShared: a fresh shared database of the older version, copied as the installed one.
    FirstStart(const Profile &from, const QString &olderShared)
    {
        p.copyFrom(from);
        synctest::forgetSharedBases(p.local());
        QFile::remove(p.shared());
        installed = installedDir.path() + QStringLiteral("/Commora.fdb");
        q7test::releaseAttachments();
        QFile::copy(olderShared, installed);
    }
    Profile p;
    QTemporaryDir installedDir;
    QString installed;
};

void KillTest::upgradeKilledLeavesNoCopy(bool working)
{
    const QStringList clients = codes(base_->local(), kClients);
    const struct {
        const char *what;
        const char *checkpoint;
        bool working; // the older one is the working database (else the shared one)
    } cases[] = {
        {"working database, its copy synced", "sync schema copy synced", true},
        {"working database, its copy upgraded", "sync schema copy made", true},
        {"working database, just after the exchange", "sync schema exchanged", true},
        {"shared database, its copy synced", "sync schema copy synced", false},
        {"shared database, its copy upgraded", "sync schema copy made", false},
        {"shared database, just after the exchange", "sync schema exchanged", false},
    };
    for (const auto &c : cases) {
        if (c.working != working)
            continue;
        SCOPED_TRACE(c.what);
        Profile p;
        p.copyFrom(*base_);
        const QString older = c.working ? p.local() : p.shared();
        const QString table = c.working ? kClients : kTable1;
        copyDatabase(c.working ? olderBase().local() : olderBase().shared(), older);
        const Outcome o = runChild(p, QStringLiteral("start"), QLatin1String(c.checkpoint));
        ASSERT_TRUE(o.killed) << o.output.toStdString();
        ASSERT_EQ(copiesBeside(older).size(), 1) << "no copy beside it when it was killed";
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            const Outcome again = runChild(p, QStringLiteral("start"), QString());
            ASSERT_TRUE(again.finished) << again.output.toStdString();
            EXPECT_EQ(copiesBeside(p.local()), QStringList());
            EXPECT_EQ(copiesBeside(p.shared()), QStringList());
        }
        EXPECT_TRUE(hasJournal(older, table));
        EXPECT_EQ(codes(p.local(), kClients), clients);
        EXPECT_EQ(codes(p.shared(), kTable1), clients);
        EXPECT_EQ(q7test::validationComplaints({p.local(), p.shared()}), QString());
        EXPECT_FALSE(QFileInfo::exists(p.owedRecord()));
    }
}

} // namespace

TEST_F(KillTest, UpgradeOfOlderDatabasesLeavesNoCopyAfterAKillInTheWorkingDatabase)
{
    upgradeKilledLeavesNoCopy(true);
}

TEST_F(KillTest, UpgradeOfOlderDatabasesLeavesNoCopyAfterAKillInTheSharedDatabase)
{
    upgradeKilledLeavesNoCopy(false);
}

TEST_F(KillTest, UpgradeOfOlderDatabasesLeavesNoCopyAfterAKillInANewSharedDatabaseCopied)
{
    const QStringList clients = codes(base_->local(), kClients);
    for (const char *refused : {"", "all"}) {
        SCOPED_TRACE(std::string("a new shared database copied, its bytes synced; renameat2's flags refused: ") + refused);
        FirstStart f(*base_, olderInstalled());
        std::optional<RefusedRenameFlags> shim;
        if (*refused)
            shim.emplace(refused);
        const Outcome o = runChild(f.p, QStringLiteral("start"), QStringLiteral("new file synced"), QString(), f.installed);
        ASSERT_TRUE(o.killed) << o.output.toStdString();
        ASSERT_FALSE(QFileInfo::exists(f.p.shared()));
        ASSERT_EQ(copiesBeside(f.p.shared()).size(), 1) << "no copy beside it when it was killed";
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            const Outcome again = runChild(f.p, QStringLiteral("start"), QString(), QString(), f.installed);
            ASSERT_TRUE(again.finished) << again.output.toStdString();
            EXPECT_EQ(copiesBeside(f.p.local()), QStringList());
            EXPECT_EQ(copiesBeside(f.p.shared()), QStringList());
        }
        shim.reset();
        EXPECT_TRUE(hasJournal(f.p.shared(), kTable1));
        EXPECT_EQ(codes(f.p.local(), kClients), clients);
        EXPECT_EQ(codes(f.p.shared(), kTable1), clients);
        EXPECT_EQ(q7test::validationComplaints({f.p.local(), f.p.shared()}), QString());
        EXPECT_FALSE(QFileInfo::exists(f.p.owedRecord()));
    }
}

TEST_F(KillTest, UpgradeOfOlderDatabasesWhereTheExchangeIsRefusedIsMadeInPlace)
{
    for (const char *refused : {"exchange", "all"}) {
        SCOPED_TRACE(refused);
        // Both databases older: a card accepted is pushed, not owed for ever.
        Profile p;
        p.copyFrom(olderBase());
        const ino_t local = inodeOf(p.local()), shared = inodeOf(p.shared());
        {
            RefusedRenameFlags shim(refused);
            const Outcome o = runChild(p, QStringLiteral("add"), QString(), QStringLiteral("Carla"));
            ASSERT_TRUE(o.finished) << o.output.toStdString();
            EXPECT_EQ(name(p.shared(), kTable1, o.client), "Carla");
        }
        EXPECT_FALSE(QFileInfo::exists(p.owedRecord())) << "the push is owed";
        EXPECT_EQ(inodeOf(p.local()), local);
        EXPECT_EQ(inodeOf(p.shared()), shared);
        EXPECT_TRUE(hasJournal(p.local(), kClients));
        EXPECT_TRUE(hasJournal(p.shared(), kTable1));
        EXPECT_EQ(codes(p.local(), kClients).size(), 3);
        EXPECT_EQ(codes(p.shared(), kTable1), codes(p.local(), kClients));
        EXPECT_EQ(copiesBeside(p.local()), QStringList());
        EXPECT_EQ(copiesBeside(p.shared()), QStringList());
        EXPECT_EQ(q7test::validationComplaints({p.local(), p.shared()}), QString());
    }
}

// Makes the started profile once for the kill tests that ctest runs side by side, into
// Q7_KILL_STARTED_PROFILE (emptied first); they copy it from there.
TEST(KillTestsStartedProfile, MakeStartedProfile)
{
    const QString kept = keptStartedProfile();
    ASSERT_FALSE(kept.isEmpty()) << "Q7_KILL_STARTED_PROFILE names no folder";
    QDir(kept).removeRecursively();
    Profile p;
    const QString failed = makeStartedProfile(p);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_EQ(codes(p.local(), kClients).size(), 2);
    ASSERT_EQ(codes(p.shared(), kTable1), codes(p.local(), kClients));
    ASSERT_TRUE(QDir().mkpath(kept));
    QDirIterator it(p.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = kept + src.mid(p.path().size());
        QDir().mkpath(QFileInfo(dst).absolutePath());
        ASSERT_TRUE(QFile::copy(src, dst)) << src.toStdString();
    }
    QFile whole(wholeMark(kept));
    ASSERT_TRUE(whole.open(QIODevice::WriteOnly));
}
