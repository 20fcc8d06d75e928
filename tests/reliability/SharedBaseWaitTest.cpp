// One synchronisation at a time for each shared client database, and the wait of a desk whose
// shared database another desk's synchronisation holds. Here the other desk is another
// connection of this process that holds the synchronisation's lock, as another desk's
// synchronisation holds it whatever its road (the embedded engine of another desk's program,
// holding the file, is tested with real programs in DesksTogetherTest.cpp).
//
// The lock is held from before the synchronisation reads anything to after both commits, its
// parts' commits included, and its table is given to an older shared database even while
// another desk makes it at that moment. While a desk waits, the event loop runs between two
// attempts: the windows are drawn, the wait box says for how long it has waited, no other window
// takes the practitioner's input (nothing started there runs inside the wait), the box's button
// (or Escape) goes on without the shared database, closing the window ends the wait first. The
// session log names only the codes a synchronisation gave: what an attempt that was rolled back
// decided is not in it.

#include "core/DataModule1.h"
#include "core/Form1.h"
#include "core/SessionLog.h"
#include "core/SharedBaseLock.h"
#include "core/SyncSchema.h"
#include "core/Synchronization.h"
#include "core/WaitForm.h"
#include "platform/Checkpoint.h"
#include "platform/Clock.h"
#include "platform/db/Db.h"
#include "tests/support/AppFixture.h"
#include "tests/support/DbSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/SyncSupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using synctest::codes;

namespace {

const QString kClients = QStringLiteral("CLIENTS");
const QString kTable1 = QStringLiteral("TABLE1");

using q7test::PaintCounter;

class WaitForTheSharedBase : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        withSharedDatabase();
        SetSystemSharedBaseSource(QString()); // the template beside the program
        start();
        ASSERT_TRUE(QFileInfo::exists(shared()));
        plat::Clock::set(QDateTime(QDate(2026, 5, 4), QTime(9, 0)));
    }
    void TearDown() override
    {
        plat::setCheckpointHook({});
        SetSharedBaseWaitPause({});
        SetSharedBaseInUseWait(kSharedBaseInUseWait);
        SetSynchronisationPartSize(25000);
        letGo();
        AppFixture::TearDown();
        SetSystemSharedBaseSource(QStringLiteral("/opt/Commora Base/Commora.fdb"));
    }

    // The program started: its windows made and shown (the start-up's pull).
    void start()
    {
        createForms();
        showMainWindow();
    }
    // The next start of the program.
    void startAgain()
    {
        DestroyApplicationForms();
        start();
    }

    QString local() const { return profile.dataDir() + QStringLiteral("/BASE.fdb"); }
    QString shared() const { return profile.makerDir() + QStringLiteral("/Commora Base/Commora.fdb"); }

    // Another desk's synchronisation holds the shared database: its lock.
    void anotherDeskHoldsIt()
    {
        if (!other_.Connected()) {
            ApplyDatabaseLogin(&other_);
            other_.setDatabaseName(shared());
            other_.Open();
        }
        ASSERT_TRUE(otherLock_.take(&other_));
    }
    void letGo()
    {
        otherLock_.release();
        other_.Close();
    }
    // Whether another connection could take the shared database's lock now (it lets go at once).
    bool lockFree()
    {
        plat::db::Database db;
        ApplyDatabaseLogin(&db);
        db.setDatabaseName(shared());
        db.Open();
        bool free = false;
        {
            SharedBaseLock probe;
            free = probe.take(&db);
        }
        db.Close();
        return free;
    }

    // Each pause of the wait calls step with its number (from 1), then moves the program's
    // clock on by advanceMs; answers how many pauses there were.
    int *onEachPause(std::function<void(int)> step, int advanceMs)
    {
        pauses_ = 0;
        SetSharedBaseWaitPause([this, step = std::move(step), advanceMs](int) {
            step(++pauses_);
            plat::Clock::advance(advanceMs);
        });
        return &pauses_;
    }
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
    static TWaitForm *box() { return WaitForm.existing(); }
    static bool boxShown() { return box() && box()->isVisible(); }
    // A control of the box shows whole inside it.
    static bool showsWhole(QWidget *w)
    {
        const QRect inBox(w->mapTo(box(), QPoint(0, 0)), w->size());
        return w->isVisible() && w->width() >= w->sizeHint().width() && box()->rect().contains(inBox);
    }
    // Runs what the event loop has pending, as the wait's pause does before it.
    static void pendingRun()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    plat::db::Database other_; // before the lock, which goes first
    SharedBaseLock otherLock_;
    int pauses_ = 0;
};

} // namespace

// While another desk holds the shared database, the box says for how long the desk has waited
// (minutes and seconds on the program's clock, as it goes on) in the language shown, that the
// practitioner can go on without it and what then becomes of what the desk owes, and offers the
// button, every line whole in the box: over the main window for a push (and gone with the wait),
// in the start-up's box (which stays, its lines gone with the wait).
TEST_F(WaitForTheSharedBase, TheBoxSaysHowLongItHasWaitedAndOffersToGoOnInTheLanguageShown)
{
    const QString english = QStringLiteral("The shared client database is in use by another desk: waiting for it (%1)");
    const QString russian = QStringLiteral("Общая база клиентов занята другим рабочим местом: ожидание (%1)");
    const struct {
        const char *what;
        const char *language;
        bool atStartUp;
        QString line, note, button;
    } cases[] = {
        {"a push, English", "default", false, english,
         "You can go on without it: what this desk owes it is given at the next start.", "Go on without the shared database"},
        {"a push, Russian", "Russian", false, russian,
         "Можно работать без неё: изменения этого места будут переданы в неё при следующем запуске.",
         "Продолжить без общей базы"},
        {"the start-up's pull, English", "default", true, english,
         "You can go on without it: what this desk owes it is given at the next start.", "Go on without the shared database"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        useLanguage(c.language);
        anotherDeskHoldsIt();
        const qsizetype from = logLines().size();
        QStringList lines;
        onEachPause(
            [&](int pause) {
                ASSERT_TRUE(boxShown());
                lines << box()->LabelProgress->text();
                EXPECT_EQ(box()->LabelGoOn->text(), c.note);
                EXPECT_EQ(box()->GoOnButton->text(), c.button);
                for (QWidget *w : {static_cast<QWidget *>(box()->LabelProgress), static_cast<QWidget *>(box()->LabelGoOn),
                                   static_cast<QWidget *>(box()->GoOnButton)})
                    EXPECT_TRUE(showsWhole(w)) << w->objectName().toStdString() << " in " << box()->width() << 'x' << box()->height();
                if (pause == 5)
                    letGo();
            },
            13000);
        QString code;
        if (c.atStartUp) {
            WaitForm->ShowWaiting(Form1);
            Form1->SynchronizeClients();
            EXPECT_TRUE(boxShown());
            EXPECT_TRUE(box()->LabelProgress->isHidden());
            EXPECT_TRUE(box()->GoOnButton->isHidden());
            WaitForm->close();
        } else {
            code = accept(QStringLiteral("Wait%1").arg(++n));
            EXPECT_FALSE(boxShown()) << "the box goes with the wait";
        }
        EXPECT_EQ(lines, (QStringList{c.line.arg("0:00"), c.line.arg("0:13"), c.line.arg("0:26"), c.line.arg("0:39"),
                                      c.line.arg("0:52")}));
        const QStringList log = logSince(from);
        EXPECT_EQ(log.filter(QStringLiteral("is in use by another desk: waiting for it")).size(), 1) << log.join(u'\n').toStdString();
        EXPECT_TRUE(log.filter(QStringLiteral("ERROR")).isEmpty()) << log.join(u'\n').toStdString();
        EXPECT_TRUE(PendingPushes(local()).isEmpty());
        if (!code.isEmpty()) {
            EXPECT_TRUE(codes(shared(), kTable1).contains(code));
        }
    }
}

// Between two attempts the event loop runs: what was posted is delivered and the windows are
// painted, but the main window takes no click and no key (they are dropped, not kept for
// later: the card editor does not open, nothing is typed), and the program's timers wait until
// the synchronisation is over.
TEST_F(WaitForTheSharedBase, TheWindowsAreDrawnAndTakeNoInputWhileItWaits)
{
    anotherDeskHoldsIt();
    auto *addButton = ctl<QWidget>("spSkinSpeedButton11");
    auto *search = ctl<QLineEdit>("spSkinEdit1");
    ASSERT_TRUE(addButton && search);
    ASSERT_TRUE(addButton->isVisible());
    PaintCounter painted(Form1);
    int delivered = 0, fired = 0, paintsBefore = 0;
    QTimer due;
    due.setSingleShot(true);
    QObject::connect(&due, &QTimer::timeout, [&fired] { ++fired; });
    onEachPause(
        [&](int pause) {
            if (pause == 1) {
                paintsBefore = painted.paints;
                Form1->update();
                due.start(0);
                // Run by the event loop of the next pause, as a practitioner's input would be.
                QMetaObject::invokeMethod(
                    qApp,
                    [&] {
                        ++delivered;
                        QTest::mouseClick(addButton, Qt::LeftButton);
                        QTest::keyClicks(search, QStringLiteral("Anna"));
                    },
                    Qt::QueuedConnection);
                return;
            }
            EXPECT_EQ(delivered, 1);
            EXPECT_GT(painted.paints, paintsBefore) << "the main window was painted";
            EXPECT_EQ(fired, 0) << "no timer of the program fires inside the wait";
            letGo();
        },
        100);
    const QString code = accept(QStringLiteral("Answers"));
    EXPECT_EQ(pauses_, 2);
    EXPECT_FALSE(ctl<QWidget>("CreatePanel")->isVisible()) << "the click opened the card editor";
    EXPECT_TRUE(search->text().isEmpty()) << search->text().toStdString();
    EXPECT_TRUE(PendingPushes(local()).isEmpty());
    EXPECT_TRUE(codes(shared(), kTable1).contains(code));
    // The held timer fires once the synchronisation is over; the dropped input never comes.
    pendingRun();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(ctl<QWidget>("CreatePanel")->isVisible());
    EXPECT_TRUE(search->text().isEmpty());
}

// The practitioner goes on without the shared database, by the box's button (a real click) or
// Escape: the synchronisation ends at once, the push stays owed, the status bar says so in the
// practitioner's words; this run waits no more (the next push is owed at once, without the box);
// the next start gives what is owed.
TEST_F(WaitForTheSharedBase, GoingOnWithoutTheSharedBaseKeepsWhatIsOwedForTheNextStart)
{
    const struct {
        const char *what;
        std::function<void()> goOn;
    } cases[] = {
        {"the button, clicked", [] { QTest::mouseClick(box()->GoOnButton, Qt::LeftButton); }},
        {"Escape", [] { QTest::keyClick(box(), Qt::Key_Escape); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        anotherDeskHoldsIt();
        const qsizetype from = logLines().size();
        int *pauses = onEachPause(
            [&](int pause) {
                ASSERT_EQ(pause, 1) << "the wait went on";
                ASSERT_TRUE(boxShown());
                QMetaObject::invokeMethod(qApp, c.goOn, Qt::QueuedConnection);
                pendingRun(); // the pause's time: the practitioner's answer comes in it
            },
            1000);
        const QString first = accept(QStringLiteral("First"));
        EXPECT_EQ(*pauses, 1);
        EXPECT_FALSE(boxShown());
        EXPECT_EQ(PendingPushes(local()), QStringList{first});
        auto *status = ctl<QLabel>("spSkinStatusPanel2");
        EXPECT_EQ(status->text(), "Shared client database not reached");
        EXPECT_EQ(status->toolTip(), "Working without the shared client database, which another desk has in use: what this "
                                     "desk owes it is given at the next start.");
        QStringList log = logSince(from);
        EXPECT_EQ(log.filter(QStringLiteral("went on without")).size(), 1) << log.join(u'\n').toStdString();
        EXPECT_TRUE(log.filter(QStringLiteral("ERROR")).isEmpty()) << log.join(u'\n').toStdString();

        // The rest of this run does not wait.
        const QString second = accept(QStringLiteral("Second"));
        EXPECT_EQ(*pauses, 1);
        EXPECT_FALSE(boxShown());
        EXPECT_EQ(PendingPushes(local()), (QStringList{first, second}));
        EXPECT_FALSE(codes(shared(), kTable1).contains(first));

        // The next start gives it all.
        letGo();
        startAgain();
        EXPECT_TRUE(PendingPushes(local()).isEmpty());
        const QStringList there = codes(shared(), kTable1);
        EXPECT_TRUE(there.contains(first) && there.contains(second)) << there.join(u' ').toStdString();
    }
}

// Closing the main window while a push waits: the wait ends at once and the window stays until
// the synchronisation is over (nothing of the closing runs inside it), then closes; the push stays
// owed for the next start.
TEST_F(WaitForTheSharedBase, ClosingTheWindowEndsTheWaitThenTheWindowCloses)
{
    anotherDeskHoldsIt();
    const qsizetype from = logLines().size();
    int *pauses = onEachPause(
        [&](int) {
            Form1->close();
            EXPECT_TRUE(Form1->isVisible()) << "closed inside the synchronisation";
        },
        1000);
    const QString code = accept(QStringLiteral("Closing"));
    EXPECT_EQ(*pauses, 1);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(PendingPushes(local()), QStringList{code});
    const QStringList log = logSince(from);
    EXPECT_EQ(log.filter(QStringLiteral("the program closes")).size(), 1) << log.join(u'\n').toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Closing form:")));
    pendingRun();
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_TRUE(logSince(from).contains(QStringLiteral("Closing form:")));
    EXPECT_EQ(PendingPushes(local()), QStringList{code});
}

// A synchronisation asked for while one waits (from the event loop the wait runs) does not run
// inside it: a push stays owed, and the one that waited, once done, clears only what it gave.
TEST_F(WaitForTheSharedBase, ASynchronisationAskedForWhileOneWaitsDoesNotRunInsideIt)
{
    anotherDeskHoldsIt();
    const qsizetype from = logLines().size();
    const QString later = QStringLiteral("Q7990");
    onEachPause(
        [&](int) {
            EXPECT_TRUE(SynchronisationRunning());
            ASSERT_TRUE(OweClientPushes(local(), {later}, OwedPush::Push));
            SynchronizeTable(local(), kClients, later);
            SynchronizeTable(local(), kClients, QString());
            letGo();
        },
        1000);
    const QString code = accept(QStringLiteral("Waited"));
    EXPECT_FALSE(SynchronisationRunning());
    const QStringList log = logSince(from);
    EXPECT_EQ(log.filter(QStringLiteral("asked for while another one runs is left for later")).size(), 2)
        << log.join(u'\n').toStdString();
    EXPECT_EQ(PendingPushes(local()), QStringList{later});
    EXPECT_TRUE(codes(shared(), kTable1).contains(code));
}

// The lock is held from before the synchronisation reads anything to after both commits, the
// commits of its parts included, and let go afterwards, its row as it was.
TEST_F(WaitForTheSharedBase, TheLockIsHeldAcrossEveryCommitOfTheSynchronisation)
{
    for (int i = 1; i <= 4; ++i)
        sql(QStringLiteral("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, FOTO, DATECREATE) "
                           "VALUES (?, ?, 'Parts', DATE '1971-03-14', '2', '0', CURRENT_DATE)"),
            {QStringLiteral("Q79%1").arg(i), QStringLiteral("Part%1").arg(i)});
    SetSynchronisationPartSize(1);
    const QStringList moments{"synchronisation starts", "working part committed", "shared part committed",
                              "shared merge written",   "working committed",      "shared committed"};
    QMap<QString, QList<bool>> free;
    plat::setCheckpointHook([&](const char *name) {
        if (moments.contains(QLatin1String(name)))
            free[QLatin1String(name)] << lockFree();
    });
    Form1->SynchronizeClients();
    plat::setCheckpointHook({});
    for (const QString &moment : moments) {
        SCOPED_TRACE(moment.toStdString());
        ASSERT_FALSE(free.value(moment).isEmpty()) << "not reached";
        EXPECT_EQ(free.value(moment), QList<bool>(free.value(moment).size(), moment == "synchronisation starts"));
    }
    EXPECT_GE(free.value("working part committed").size(), 3) << "the synchronisation went in parts";
    EXPECT_TRUE(lockFree());
    EXPECT_EQ(synctest::rows(shared(), QStringLiteral("SELECT ONE FROM SYNC_LOCK")), (QList<QVariantList>{{1}}));
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(codes(shared(), kTable1).contains(QStringLiteral("Q79%1").arg(i)));
}

// A shared database made by an older version is given the lock's table and row, also when
// another desk makes them at that very moment (its transaction not yet committed): that desk is
// waited for as one whose synchronisation holds the database.
TEST_F(WaitForTheSharedBase, AnOlderSharedDatabaseIsGivenTheLockEvenWhileAnotherDeskMakesIt)
{
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another desk makes it at the same moment" : "alone");
        q7test::releaseAttachments();
        synctest::exec(shared(), QStringLiteral("DROP TABLE SYNC_LOCK"));
        q7test::releaseAttachments();
        const qsizetype from = logLines().size();
        plat::db::Transaction making;
        if (another) {
            ApplyDatabaseLogin(&other_);
            other_.setDatabaseName(shared());
            other_.Open();
            making.setDefaultDatabase(&other_);
            making.StartTransaction();
            for (const syncschema::Statement &s : syncschema::lockStatements())
                plat::db::execute(&other_, &making, QStringLiteral("AnotherDesk"), s.sql);
        }
        const int *pauses = onEachPause(
            [&](int) {
                making.Commit();
                plat::db::execute(&other_, &making, QStringLiteral("AnotherDesk"), QStringLiteral("INSERT INTO SYNC_LOCK (ONE) VALUES (1)"));
                making.Commit();
                other_.Close();
            },
            1000);
        Form1->SynchronizeClients();
        const QStringList log = logSince(from);
        EXPECT_EQ(*pauses, another ? 1 : 0) << log.join(u'\n').toStdString();
        EXPECT_TRUE(log.filter(QStringLiteral("ERROR")).isEmpty()) << log.join(u'\n').toStdString();
        EXPECT_EQ(log.filter(QStringLiteral("given SYNC_LOCK")).size(), another ? 0 : 1) << log.join(u'\n').toStdString();
        EXPECT_EQ(synctest::rows(shared(), QStringLiteral("SELECT ONE FROM SYNC_LOCK")), (QList<QVariantList>{{1}}));
        EXPECT_TRUE(lockFree());
    }
}

// The log names only the codes a synchronisation gave. Another desk holds the code of this
// desk's new card in the shared database: the card is given another code. An attempt that stops
// (an error, a kill) before the part of its work that gives the code has committed leaves no line
// of it in the log, and the status bar says in the practitioner's words that the list is not in
// step (the log has the error as it came); the next synchronisation gives the code and says so.
// One that stops right after that part has committed has the line in the log already. Either way
// the log says it once in all.
TEST_F(WaitForTheSharedBase, TheLogNamesOnlyCodesThatWereGiven)
{
    const struct {
        const char *stopsAt;
        int linesAfterTheStop;
    } cases[] = {{"working part committing", 0}, {"working part committed", 1}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stopsAt);
        // Another desk gave the code this desk takes next to a client of its own.
        const QString before = accept(QStringLiteral("Before%1").arg(++n));
        const QString next = QStringLiteral("Q7%1").arg(before.mid(2).toInt() + 1);
        synctest::addClient(shared(), kTable1, {next, QStringLiteral("Theirs%1").arg(n)});
        q7test::releaseAttachments();

        const qsizetype from = logLines().size();
        // Stopped at the first commit of a part once the engine has decided to give a code.
        plat::setCheckpointHook([&c](const char *name) {
            if (qstrcmp(name, c.stopsAt) == 0 && LastSynchronisationReport().renamed > 0)
                throw plat::db::Error(QStringLiteral("stopped at %1").arg(QLatin1String(name)));
        });
        accept(QStringLiteral("Mine%1").arg(n));
        plat::setCheckpointHook({});
        QStringList log = logSince(from);
        const QRegularExpression given(QStringLiteral("Code %1 given to Mine%2 .* as (Q7\\d+)").arg(next).arg(n));
        EXPECT_EQ(log.filter(given).size(), c.linesAfterTheStop) << log.join(u'\n').toStdString();
        EXPECT_EQ(log.filter(QStringLiteral("ERROR DURING SYNCHR. stopped at")).size(), 1) << log.join(u'\n').toStdString();
        auto *status = ctl<QLabel>("spSkinStatusPanel2");
        EXPECT_EQ(status->toolTip(), "The client list could not be brought in step with the shared client database (the "
                                     "session log says why). What this desk owes it is given at the next start.");
        EXPECT_FALSE(status->toolTip().contains(QStringLiteral("stopped at")));
        EXPECT_FALSE(PendingPushes(local()).isEmpty());

        // The next synchronisation gives the card to the shared database, under the code given.
        Form1->SynchronizeClients();
        log = logSince(from);
        const QStringList lines = log.filter(given);
        ASSERT_EQ(lines.size(), 1) << log.join(u'\n').toStdString();
        const QString to = given.match(lines[0]).captured(1);
        EXPECT_EQ(synctest::client(shared(), kTable1, to).name, QStringLiteral("Mine%1").arg(n));
        EXPECT_EQ(synctest::client(local(), kClients, to).name, QStringLiteral("Mine%1").arg(n));
        EXPECT_EQ(synctest::client(shared(), kTable1, next).name, QStringLiteral("Theirs%1").arg(n));
        EXPECT_TRUE(PendingPushes(local()).isEmpty());
        EXPECT_EQ(log.filter(QStringLiteral("ERROR")).size(), 1) << log.join(u'\n').toStdString();
        q7test::releaseAttachments();
    }
}
