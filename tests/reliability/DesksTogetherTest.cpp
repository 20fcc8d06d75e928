// Desks of one practice on one shared client database, each running the real program
// (q7-kill-child) with its embedded engine in a process of its own: while one desk
// synchronises, its engine holds the shared file, and another desk's attachment fails with an
// I/O error of the "lock" operation. Such a shared database is waited for, and the wait box
// says so; only after the limit is it reported, with the push still owed. Any other error is
// reported at once.
//
// The desks start together round after round, each having accepted or changed cards while the
// share was away (their changes owed): every start goes through without an error, nothing owed
// is left, and in the end every desk holds the same list, every accepted card in it.

#include "core/DataModule1.h"
#include "core/Form1.h"
#include "core/SessionLog.h"
#include "core/Synchronization.h"
#include "core/WaitForm.h"
#include "platform/Clock.h"
#include "platform/db/Db.h"
#include "tests/support/AppFixture.h"
#include "tests/support/DbSupport.h"
#include "tests/support/DbValidation.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/SyncSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

using synctest::codes;

namespace {

const QString kClients = QStringLiteral("CLIENTS");
const QString kTable1 = QStringLiteral("TABLE1");

// One desk: a profile folder (USERPROFILE) whose Commora Base/Commora.fdb is a link to the
// practice's shared database, or to nothing while the share is away; an engine lock folder of
// its own, as on a computer of its own.
class Desk {
public:
    explicit Desk(const QString &shared) : shared_(shared)
    {
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(path() + QStringLiteral("/Vantrel/Commora Base"));
        QDir().mkpath(path() + QStringLiteral("/lock"));
        reach(true);
    }
    QString path() const { return dir_.path(); }
    QString local() const { return path() + QStringLiteral("/Vantrel/Q7/BASE.fdb"); }
    QString owedRecord() const { return path() + QStringLiteral("/Vantrel/Q7/PendingPushes.txt"); }
    QString logs() const { return path() + QStringLiteral("/Vantrel/Q7/logs"); }
    void reach(bool reachable) const
    {
        const QString link = path() + QStringLiteral("/Vantrel/Commora Base/Commora.fdb");
        QFile::remove(link);
        QFile::link(reachable ? shared_ : shared_ + QStringLiteral(".away"), link);
    }
    // The session log's lines since the logs were last cleared.
    QStringList logLines() const
    {
        QStringList lines;
        QDirIterator it(logs(), QDir::Files);
        while (it.hasNext())
            lines << QString::fromUtf8(q7test::readFile(it.next())).split(QStringLiteral("\r\n"));
        return lines;
    }
    void clearLogs() const { QDir(logs()).removeRecursively(); }

private:
    QTemporaryDir dir_;
    QString shared_;
};

// The program of a desk, started: q7-kill-child <scenario> <checkpoint> [argument].
class DeskRun {
public:
    DeskRun(const Desk &desk, const QString &scenario, const QString &argument = QString(), const QString &gate = QString(),
            const QString &stopAt = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("USERPROFILE"), desk.path());
        env.insert(QStringLiteral("FIREBIRD_LOCK"), desk.path() + QStringLiteral("/lock"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("Q7_KILL_INSTALLED_SHARED"), QString());
        env.remove(QStringLiteral("Q7_PROBE_SCRIPT"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (!gate.isEmpty())
            env.insert(QStringLiteral("Q7_KILL_GATE"), gate);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        QStringList args{scenario, stopAt.isEmpty() ? QStringLiteral("-") : stopAt};
        if (!argument.isEmpty())
            args << argument;
        process_.start(QStringLiteral(Q7_KILL_CHILD), args);
    }
    ~DeskRun()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    DeskRun(const DeskRun &) = delete;
    DeskRun &operator=(const DeskRun &) = delete;

    // Reads the output until a line starts with word (false when the program ended first or
    // after three minutes).
    bool reached(const QByteArray &word)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            out_ += process_.readAllStandardOutput();
            if (out_.startsWith(word) || out_.contains('\n' + word))
                return true;
            if (process_.state() == QProcess::NotRunning || t.elapsed() > 180000)
                return false;
            process_.waitForReadyRead(50);
        }
    }
    // Waits for the normal end; true when it ended by itself with exit code 0 after "DONE".
    bool finished()
    {
        if (!process_.waitForFinished(180000))
            process_.kill();
        process_.waitForFinished(10000);
        out_ += process_.readAllStandardOutput();
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0 && out_.contains("\nDONE ");
    }
    void kill()
    {
        process_.kill();
        process_.waitForFinished(10000);
    }
    std::string output() { return (QString::fromUtf8(out_) + QString::fromUtf8(process_.readAllStandardError())).toStdString(); }

private:
    QProcess process_;
    QByteArray out_;
};

// The clients of a database: code -> name.
QMap<QString, QString> namesByCode(const QString &db, const QString &table)
{
    QMap<QString, QString> out;
    for (const QVariantList &r : synctest::rows(db, QStringLiteral("SELECT TRIM(CODE_CLIENT), NAME FROM %1").arg(table)))
        out.insert(r.value(0).toString(), r.value(1).toString());
    return out;
}

// count desks on one shared database, started together for rounds rounds; before each, the
// share is away while each desk accepts a new card (odd rounds) or edits its first client,
// the card every desk holds under the lowest code (even rounds).
void startTogether(int count, int rounds)
{
    QTemporaryDir share;
    QFile::setPermissions(share.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString shared = q7test::freshSharedDatabase(share.path());
    ASSERT_FALSE(shared.isEmpty());
    std::vector<std::unique_ptr<Desk>> desks;
    for (int i = 0; i < count; ++i)
        desks.push_back(std::make_unique<Desk>(shared));

    // Each desk's first start, one after the other, accepts a card: desk 1's has the lowest code.
    QStringList accepted, lastEdits;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Setup%1").arg(i + 1);
        DeskRun run(*desks[size_t(i)], QStringLiteral("add"), name);
        ASSERT_TRUE(run.finished()) << run.output();
        accepted << name;
    }
    const QString first = codes(shared, kTable1).value(0);
    ASSERT_EQ(namesByCode(shared, kTable1).value(first), "Setup1");
    accepted.removeAll(QStringLiteral("Setup1")); // renamed by the edits

    int waits = 0;
    const auto together = [&](const QString &what) {
        SCOPED_TRACE(what.toStdString());
        QTemporaryDir gateDir;
        const QString gate = gateDir.path() + QStringLiteral("/open");
        std::vector<std::unique_ptr<DeskRun>> runs;
        for (const auto &desk : desks) {
            desk->reach(true);
            desk->clearLogs();
        }
        for (const auto &desk : desks)
            runs.push_back(std::make_unique<DeskRun>(*desk, QStringLiteral("start"), QString(), gate));
        // All at the start of their synchronisation, then on together.
        for (const auto &run : runs)
            ASSERT_TRUE(run->reached("GATE")) << run->output();
        ASSERT_TRUE(q7test::writeFile(gate, ""));
        for (size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_TRUE(runs[i]->finished()) << runs[i]->output();
            const QStringList log = desks[i]->logLines();
            EXPECT_TRUE(log.filter(QStringLiteral("ERROR")).isEmpty()) << log.join(u'\n').toStdString();
            waits += int(log.filter(QStringLiteral("is in use by another desk: waiting for it")).size());
            EXPECT_FALSE(QFileInfo::exists(desks[i]->owedRecord())) << "every owed push was made";
        }
    };

    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        // The share away: every desk's change is owed.
        std::vector<std::unique_ptr<DeskRun>> away;
        QStringList names;
        for (int i = 0; i < count; ++i) {
            desks[size_t(i)]->reach(false);
            names << QStringLiteral("%1%2R%3").arg(QLatin1String(round % 2 ? "Added" : "Edited")).arg(i + 1).arg(round);
            away.push_back(std::make_unique<DeskRun>(*desks[size_t(i)], QLatin1String(round % 2 ? "add" : "edit"), names.last()));
        }
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(away[size_t(i)]->finished()) << away[size_t(i)]->output();
            ASSERT_TRUE(QFileInfo::exists(desks[size_t(i)]->owedRecord()));
        }
        if (round % 2)
            accepted << names;
        else
            lastEdits = names;
        together(QStringLiteral("round %1").arg(round));
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // One more start of all: each desk takes what the others gave after its start.
    together(QStringLiteral("the last start"));

    const QMap<QString, QString> list = namesByCode(shared, kTable1);
    for (const auto &desk : desks)
        EXPECT_EQ(namesByCode(desk->local(), kClients), list);
    for (const QString &name : std::as_const(accepted))
        EXPECT_EQ(QStringList(list.values()).count(name), 1) << name.toStdString() << " is not there once";
    EXPECT_TRUE(lastEdits.contains(list.value(first))) << list.value(first).toStdString();
    EXPECT_EQ(list.size(), accepted.size() + 1);
    QStringList files{shared};
    for (const auto &desk : desks)
        files << desk->local();
    EXPECT_EQ(q7test::validationComplaints(files), QString());
    std::printf("[ desks   ] %d of the starts waited for another desk\n", waits);
}

} // namespace

TEST(DesksTogether, TwoDesksStartingTogetherRoundAfterRoundEndWithOneListAndNothingOwed)
{
    startTogether(2, 4);
}

TEST(DesksTogether, ThreeDesksStartingTogetherRoundAfterRoundEndWithOneListAndNothingOwed)
{
    startTogether(3, 4);
}

// ---- One desk in this process, another desk's program holding the shared database -----------

namespace {

class SharedBaseInUse : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        SetSystemSharedBaseSource(QString()); // the template beside the program
        createForms();
        showMainWindow(); // the start-up's pull makes the shared database
        ASSERT_TRUE(QFileInfo::exists(shared()));
    }
    void TearDown() override
    {
        SetSharedBaseWaitPause({});
        SetSharedBaseInUseWait(kSharedBaseInUseWait);
        other_.reset();
        otherDesk_.reset();
        AppFixture::TearDown();
        SetSystemSharedBaseSource(QStringLiteral("/opt/Commora Base/Commora.fdb"));
    }

    QString local() const { return profile.dataDir() + QStringLiteral("/BASE.fdb"); }
    QString shared() const { return profile.makerDir() + QStringLiteral("/Commora Base/Commora.fdb"); }

    // Another desk's program, stopped inside its start's pull: its engine holds the shared
    // database until it is killed.
    void anotherDeskHoldsIt()
    {
        if (!otherDesk_)
            otherDesk_ = std::make_unique<Desk>(shared());
        other_ = std::make_unique<DeskRun>(*otherDesk_, QStringLiteral("start"), QString(), QString(),
                                           QStringLiteral("shared merge written"));
        ASSERT_TRUE(other_->reached("AT ")) << other_->output();
    }
    void otherDeskDone() { other_->kill(); }

    // A new card accepted in the card editor (its push follows); answers its code.
    QString accept(const QString &name)
    {
        enterNewCard();
        ctl<QLineEdit>("crName")->setText(name);
        Form1->AcceptClientCard();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'\n').toStdString();
        return Form1->CurrentClientCode();
    }
    QStringList logSince(qsizetype line) const { return logLines().mid(line); }

    std::unique_ptr<Desk> otherDesk_;
    std::unique_ptr<DeskRun> other_;
};

} // namespace

// While another desk's synchronisation holds the shared database, the wait box says so in the
// language shown: over the main window for a push (and gone with the wait), as the second line
// of the start-up's box (which stays).
TEST_F(SharedBaseInUse, TheWaitBoxSaysSoWhileTheSynchronisationWaits)
{
    const struct {
        const char *what;
        const char *language;
        bool atStartUp;
        const char *text;
    } cases[] = {
        {"a push, English", "default", false, "The shared client database is in use by another desk: waiting..."},
        {"a push, Russian", "Russian", false,
         "\xD0\x9E\xD0\xB1\xD1\x89\xD0\xB0\xD1\x8F \xD0\xB1\xD0\xB0\xD0\xB7\xD0\xB0 \xD0\xBA\xD0\xBB\xD0\xB8\xD0\xB5\xD0\xBD"
         "\xD1\x82\xD0\xBE\xD0\xB2 \xD0\xB7\xD0\xB0\xD0\xBD\xD1\x8F\xD1\x82\xD0\xB0 \xD0\xB4\xD1\x80\xD1\x83\xD0\xB3\xD0\xB8"
         "\xD0\xBC \xD1\x80\xD0\xB0\xD0\xB1\xD0\xBE\xD1\x87\xD0\xB8\xD0\xBC \xD0\xBC\xD0\xB5\xD1\x81\xD1\x82\xD0\xBE\xD0\xBC: "
         "\xD0\xBE\xD0\xB6\xD0\xB8\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xB8\xD0\xB5..."},
        {"the start-up's pull", "default", true, "The shared client database is in use by another desk: waiting..."},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        useLanguage(c.language);
        anotherDeskHoldsIt();
        const qsizetype from = logLines().size();
        QStringList seen; // what the box showed at each pause
        SetSharedBaseWaitPause([&](int) {
            TWaitForm *box = WaitForm.existing();
            seen << (box && box->isVisible() && !box->LabelProgress->isHidden() ? box->LabelProgress->text() : QStringLiteral("-"));
            otherDeskDone();
        });
        QString code;
        if (c.atStartUp) {
            WaitForm->ShowWaiting(Form1);
            Form1->SynchronizeClients();
            EXPECT_TRUE(WaitForm->isVisible());
            EXPECT_TRUE(WaitForm->LabelProgress->isHidden());
            WaitForm->close();
        } else {
            code = accept(QStringLiteral("Wait%1").arg(++n));
            EXPECT_FALSE(WaitForm.existing() && WaitForm.existing()->isVisible()) << "the box goes with the wait";
        }
        EXPECT_EQ(seen, QStringList{QString::fromUtf8(c.text)});
        const QStringList log = logSince(from);
        EXPECT_EQ(log.filter(QStringLiteral("is in use by another desk: waiting for it")).size(), 1) << log.join(u'\n').toStdString();
        EXPECT_TRUE(log.filter(QStringLiteral("ERROR")).isEmpty()) << log.join(u'\n').toStdString();
        EXPECT_TRUE(PendingPushes(local()).isEmpty());
        if (!code.isEmpty()) {
            EXPECT_TRUE(codes(shared(), kTable1).contains(code));
        }
    }
}

// The wait lasts its limit on the program's clock, pausing a little longer each time (never
// spinning); then the error is reported as any other and the push stays owed, for the next
// start to make.
TEST_F(SharedBaseInUse, PastItsLimitTheWaitEndsInTheErrorAndThePushStaysOwed)
{
    anotherDeskHoldsIt();
    plat::Clock::set(QDateTime(QDate(2026, 5, 4), QTime(9, 0)));
    SetSharedBaseInUseWait(std::chrono::seconds(20));
    QList<int> pauses;
    SetSharedBaseWaitPause([&](int ms) {
        pauses << ms;
        plat::Clock::advance(ms);
    });
    const qsizetype from = logLines().size();
    const QString code = accept(QStringLiteral("Owed"));
    int total = 0;
    for (int i = 0; i < pauses.size(); ++i) {
        EXPECT_GE(pauses[i], 20);
        EXPECT_LE(pauses[i], 1000);
        if (i > 0) {
            EXPECT_GE(pauses[i], pauses[i - 1]);
        }
        total += pauses[i];
    }
    EXPECT_GE(total, 20000);
    EXPECT_LT(total - pauses.value(pauses.size() - 1), 20000) << "no pause after the limit";
    EXPECT_LE(pauses.size(), 60);
    const QStringList log = logSince(from);
    const QStringList errors = log.filter(QStringLiteral("ERROR DURING SYNCHR."));
    ASSERT_EQ(errors.size(), 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(errors[0].contains(QLatin1String("I/O error during \"lock\" operation"))) << errors[0].toStdString();
    EXPECT_LT(log.indexOf(log.filter(QStringLiteral("waiting for it")).value(0)), log.indexOf(errors[0]));
    EXPECT_EQ(PendingPushes(local()), QStringList{code});
    EXPECT_EQ(ctl<QLabel>("spSkinStatusPanel2")->text(), "Shared client database not reached");

    // The other desk done: the next start's pull makes the owed push, without a wait.
    otherDeskDone();
    pauses.clear();
    Form1->SynchronizeClients();
    EXPECT_TRUE(pauses.isEmpty());
    EXPECT_TRUE(PendingPushes(local()).isEmpty());
    EXPECT_TRUE(codes(shared(), kTable1).contains(code));
}

// Only a database in use is waited for: a row another connection holds is (a lock conflict,
// as through a server), a shared file that is no database is reported at once.
TEST_F(SharedBaseInUse, OnlyAnErrorOfADatabaseInUseIsWaitedFor)
{
    const QString code = accept(QStringLiteral("Held"));
    ASSERT_TRUE(codes(shared(), kTable1).contains(code));
    int pauses = 0;
    {
        // Another connection changes the card's shared row and has not committed yet.
        plat::db::Database other;
        ApplyDatabaseLogin(&other);
        other.setDatabaseName(shared());
        other.Open();
        plat::db::Transaction tr;
        tr.setDefaultDatabase(&other);
        tr.StartTransaction();
        plat::db::execute(&other, &tr, QStringLiteral("Other"), QStringLiteral("UPDATE TABLE1 SET CITY = 'Graz' WHERE CODE_CLIENT = ?"),
                          {code});
        SetSharedBaseWaitPause([&](int) {
            if (++pauses == 1)
                tr.Commit();
        });
        const qsizetype from = logLines().size();
        Form1->EditClientCard();
        ctl<QLineEdit>("crName")->setText(QStringLiteral("Held2"));
        Form1->AcceptClientCard();
        const QStringList log = logSince(from);
        EXPECT_EQ(pauses, 1) << log.join(u'\n').toStdString();
        EXPECT_TRUE(log.filter(QStringLiteral("ERROR")).isEmpty()) << log.join(u'\n').toStdString();
        EXPECT_TRUE(PendingPushes(local()).isEmpty());
        other.Close();
    }
    EXPECT_EQ(synctest::client(shared(), kTable1, code).name, "Held2");

    // A shared file that is no database: reported at once, the push owed.
    q7test::releaseAttachments();
    ASSERT_TRUE(q7test::writeFile(shared(), QByteArray(8192, 'x')));
    pauses = 0;
    const qsizetype from = logLines().size();
    const QString second = accept(QStringLiteral("Second"));
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(logSince(from).filter(QStringLiteral("ERROR DURING SYNCHR.")).size(), 1) << logSince(from).join(u'\n').toStdString();
    EXPECT_EQ(PendingPushes(local()), QStringList{second});
}
