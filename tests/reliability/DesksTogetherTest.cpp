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
#include "tests/reliability/DeskSupport.h"
#include "tests/support/AppFixture.h"
#include "tests/support/DbSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/SyncSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>

using synctest::codes;

namespace {

const QString kTable1 = QStringLiteral("TABLE1");

} // namespace

TEST(DesksTogether, TwoDesksStartingTogetherRoundAfterRoundEndWithOneListAndNothingOwed)
{
    desks::startTogether({}, 2, 4);
}

TEST(DesksTogether, ThreeDesksStartingTogetherRoundAfterRoundEndWithOneListAndNothingOwed)
{
    desks::startTogether({}, 3, 4);
}

// A desk whose start waits for the shared database (another desk's program holds it, stopped
// inside its synchronisation) is sent SIGTERM, as a logout sends it: the wait ends and the
// program closes through its normal path within seconds, what it owes still owed; the next
// start, the other desk gone, gives it.
TEST(DesksTogether, SigtermWhileADeskWaitsEndsItsProgramWithinSecondsAndLosesNothing)
{
    QTemporaryDir share;
    QFile::setPermissions(share.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString shared = q7test::freshSharedDatabase(share.path());
    ASSERT_FALSE(shared.isEmpty());
    desks::Desk holder(shared), waiter(shared);
    {
        // A card accepted while the share is away: owed.
        waiter.reach(false);
        desks::DeskRun run(waiter, QStringLiteral("add"), QStringLiteral("Owed"));
        ASSERT_TRUE(run.finished()) << run.output();
        waiter.reach(true);
    }
    const QByteArray owed = q7test::readFile(waiter.owedRecord());
    ASSERT_FALSE(owed.isEmpty());

    desks::DeskRun holding(holder, QStringLiteral("start"), QString(), QString(), QStringLiteral("shared merge written"));
    ASSERT_TRUE(holding.reached("AT ")) << holding.output();
    waiter.clearLogs();
    desks::DeskRun waiting(waiter, QStringLiteral("start"));
    ASSERT_TRUE(waiting.reached("PASS shared base waited for")) << waiting.output();
    QElapsedTimer t;
    t.start();
    waiting.terminate();
    EXPECT_TRUE(waiting.endedWithin(10000)) << waiting.output();
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(q7test::readFile(waiter.owedRecord()), owed) << "what was owed stays owed";
    const QStringList log = waiter.logLines();
    EXPECT_EQ(log.filter(QStringLiteral("the program closes; what this desk owes it is given at the next start")).size(), 1)
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("Closing form:")).size(), 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("ERROR")).isEmpty()) << log.join(u'\n').toStdString();

    holding.kill();
    desks::DeskRun next(waiter, QStringLiteral("start"));
    ASSERT_TRUE(next.finished()) << next.output();
    EXPECT_FALSE(QFileInfo::exists(waiter.owedRecord()));
    EXPECT_TRUE(desks::namesByCode({}, shared, kTable1).values().contains(QStringLiteral("Owed")));
}

// ---- One desk in this process, another desk's program holding the shared database -----------

namespace {

class SharedBaseInUse : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        withSharedDatabase();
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
            otherDesk_ = std::make_unique<desks::Desk>(shared());
        other_ = std::make_unique<desks::DeskRun>(*otherDesk_, QStringLiteral("start"), QString(), QString(),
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

    std::unique_ptr<desks::Desk> otherDesk_;
    std::unique_ptr<desks::DeskRun> other_;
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
        {"a push, English", "default", false, "The shared client database is in use by another desk: waiting for it (0:00)"},
        {"a push, Russian", "Russian", false, "Общая база клиентов занята другим рабочим местом: ожидание (0:00)"},
        {"the start-up's pull", "default", true, "The shared client database is in use by another desk: waiting for it (0:00)"},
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
    EXPECT_EQ(ctl<QLabel>("spSkinStatusPanel2")->toolTip(),
              "The shared client database stayed in use by another desk for longer than the desk waits: the client list is "
              "not brought in step with it. What this desk owes it is given at the next start.");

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
