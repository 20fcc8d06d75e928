// The synchronisation by its rules, through the events a practice meets: a shared database put
// back from a file copy or from a backup, one back after a new one was started, a desk with its
// own shared database or none meeting the practice's, and the ordinary edit and deletion. Each
// case runs with one desk and with two (two working databases beside one shared folder), each
// with a test measured on the clients involved, and then checks that every desk ends with the
// same list, that the list holds every card accepted at any desk and not deleted, and that no
// test hangs under another person.

#include "core/CardStore.h"
#include "core/CardVersion.h"
#include "core/DataModule1.h"
#include "core/Synchronization.h"
#include "tests/support/DbSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/SyncFixture.h"
#include "tests/sync/SyncSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>

using synctest::Client;

namespace {

const QString kClients = QStringLiteral("CLIENTS");
const QString kTable1 = QStringLiteral("TABLE1");

class SyncCases : public synctest::SyncProfile {
protected:
    // The working database of desk 1 (the profile's) or desk 2 or 3 (beside it).
    QString desk(int n) const
    {
        return n == 1 ? local() : nowhere.path() + QStringLiteral("/desk%1/BASE.fdb").arg(n);
    }
    QString aside(const QString &name) const { return nowhere.path() + u'/' + name; }

    // Starts a case: fresh working databases for the desks, no shared database.
    void fresh(int desks)
    {
        desks_ = desks;
        QFile::remove(shared());
        for (int n = 1; n <= 3; ++n) {
            QFile::remove(desk(n));
            QFile::remove(OwedRecordPath(desk(n)));
        }
        for (const char *name : {"copy.fdb", "away.fdb", "new.fdb", "practice.fdb", "Commora.fbk", "restored.fdb", "S1.fdb", "S2.fdb"})
            QFile::remove(aside(QLatin1String(name)));
        for (int n = 1; n <= desks; ++n) {
            QDir().mkpath(QFileInfo(desk(n)).absolutePath());
            ASSERT_FALSE(q7test::freshWorkingDatabase(QFileInfo(desk(n)).absolutePath()).isEmpty());
        }
        accepted_.clear();
    }

    // What the program does at the desk.
    void start(int n) { SynchronizeTable(desk(n), kClients, QString()); }
    void startAll()
    {
        // Twice round: what one desk gives, the other takes at its next start.
        for (int round = 0; round < 2; ++round)
            for (int n = 1; n <= desks_; ++n)
                start(n);
    }
    void accept(int n, const QString &code, const QString &name, const QDate &birthday = QDate(1980, 5, 17))
    {
        ASSERT_TRUE(OweClientPushes(desk(n), {code}, OwedPush::Push));
        synctest::addClient(desk(n), kClients, {code, name, birthday});
        SynchronizeTable(desk(n), kClients, code);
        accepted_.insert(name, true);
    }
    void edit(int n, const QString &name, const QString &newName)
    {
        const QString code = codeOf(n, name);
        ASSERT_TRUE(OweClientPushes(desk(n), {code}, OwedPush::Push));
        synctest::exec(desk(n), QStringLiteral("UPDATE CLIENTS SET NAME = ? WHERE CODE_CLIENT = ?"), {newName, code});
        SynchronizeTable(desk(n), kClients, code);
        accepted_.remove(name);
        accepted_.insert(newName, true);
        retitle(name, newName);
    }
    void remove(int n, const QString &name)
    {
        const QString code = codeOf(n, name);
        ASSERT_TRUE(OweClientPushes(desk(n), {code}, OwedPush::Delete));
        synctest::exec(desk(n), QStringLiteral("DELETE FROM CLIENTS WHERE CODE_CLIENT = ?"), {code});
        SynchronizeTable(desk(n), kClients, code);
        accepted_.insert(name, false);
    }
    // A test of the client, marked with the client's name.
    void measure(int n, const QString &name)
    {
        const QString code = codeOf(n, name);
        ASSERT_FALSE(code.isEmpty()) << name.toStdString();
        addTest(n, code, name);
    }
    // A test under code at desk n, marked so.
    void addTest(int n, const QString &code, const QString &marker)
    {
        static int key = 0;
        QStringList columns, values;
        for (const char *side : {"L", "R"})
            for (const char *m : {"LU", "PC", "HT", "SI", "TH", "LI", "SP", "LV", "KI", "BL", "GB", "ST"}) {
                columns << QLatin1String(side) + QLatin1String(m);
                values << QStringLiteral("50");
            }
        synctest::exec(desk(n),
                       QStringLiteral("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE, TYPEZONE, %1) VALUES (?, ?, "
                                      "CURRENT_TIMESTAMP, ?, %2)")
                           .arg(columns.join(u','), values.join(u',')),
                       {++key, code, marker});
    }
    // Another desk, outside the case's desks, writes to a shared database file.
    static void elsewhere(const QString &file, const QString &sql, const QVariantList &params = {})
    {
        synctest::exec(file, sql, params);
    }

    // The desk works while the shared database is away for it: its pushes stay owed.
    template <class Work> void awayFor(Work work)
    {
        ASSERT_TRUE(QFile::rename(shared(), aside("away-now.fdb")));
        work();
        ASSERT_TRUE(QFile::rename(aside("away-now.fdb"), shared()));
    }
    // The shared file now in use goes aside under name; the one kept under other comes in.
    void swapShared(const char *name, const char *other)
    {
        ASSERT_TRUE(QFile::rename(shared(), aside(QLatin1String(name))));
        ASSERT_TRUE(QFile::rename(aside(QLatin1String(other)), shared()));
    }
    // The names of a desk's list (or the shared one's), in order, each as often as it is there.
    QStringList names(const QString &path, const QString &table) const
    {
        QStringList out;
        for (const QVariantList &r : synctest::rows(path, QStringLiteral("SELECT NAME FROM %1 ORDER BY NAME").arg(table)))
            out << r[0].toString();
        return out;
    }

    QString codeOf(int n, const QString &name) const
    {
        const auto r = synctest::rows(desk(n), QStringLiteral("SELECT CODE_CLIENT FROM CLIENTS WHERE NAME = ?"), {name});
        return r.isEmpty() ? QString() : r.first().first().toString();
    }
    // The tests marked with a client's name follow the name.
    void retitle(const QString &from, const QString &to)
    {
        for (int n = 1; n <= desks_; ++n)
            synctest::exec(desk(n), QStringLiteral("UPDATE TESTS SET TYPEZONE = ? WHERE TYPEZONE = ?"), {to, from});
    }

    static bool gbak(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("gbak"), QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA")} + args);
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    static void copyFile(const QString &from, const QString &to)
    {
        QFile::remove(to);
        ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString() << " -> " << to.toStdString();
    }

    // Code -> name of a client table.
    static QMap<QString, QString> list(const QString &path, const QString &table)
    {
        QMap<QString, QString> out;
        for (const QVariantList &r : synctest::rows(path, QStringLiteral("SELECT TRIM(CODE_CLIENT), NAME FROM %1").arg(table)))
            out.insert(r[0].toString(), r[1].toString());
        return out;
    }

    // R4: the same list at every desk and in the shared database, every card accepted and not
    // deleted in it once, nothing deleted in it, and every test under its own client.
    void expectOneListWithEveryoneInPlace()
    {
        const qsizetype logFrom = logText().size();
        startAll();
        const QMap<QString, QString> sharedList = list(shared(), kTable1);
        QStringList names = sharedList.values();
        names.sort();
        QStringList expected;
        for (auto it = accepted_.cbegin(); it != accepted_.cend(); ++it)
            if (it.value())
                expected << it.key();
        expected.sort();
        EXPECT_EQ(names, expected) << "the clients of the shared database";
        for (int n = 1; n <= desks_; ++n) {
            SCOPED_TRACE(QStringLiteral("desk %1").arg(n).toStdString());
            EXPECT_EQ(list(desk(n), kClients), sharedList);
            for (const QVariantList &t :
                 synctest::rows(desk(n), QStringLiteral("SELECT TRIM(T.CODE_CLIENT), T.TYPEZONE, C.NAME FROM TESTS T "
                                                        "LEFT JOIN CLIENTS C ON C.CODE_CLIENT = T.CODE_CLIENT"))) {
                const QString person = t[1].toString();
                if (accepted_.value(person, false)) {
                    EXPECT_EQ(t[2].toString(), person) << "the test of " << person.toStdString() << " under " << t[0].toString().toStdString();
                } else {
                    EXPECT_TRUE(t[2].isNull() || t[2].toString().isEmpty())
                        << "the test of the deleted " << person.toStdString() << " under " << t[2].toString().toStdString();
                }
            }
            EXPECT_TRUE(PendingPushes(desk(n)).isEmpty());
        }
        const QString log = logText().mid(logFrom);
        EXPECT_FALSE(log.contains(QLatin1String("ERROR"))) << log.toStdString();
    }
    QString logText() const { return QString::fromUtf8(q7test::readFile(SessionLogPath())); }

    // A value of a client's card changed at the desk, as the card editor writes it.
    void update(int n, const QString &name, const QString &column, const QVariant &value)
    {
        const QString code = codeOf(n, name);
        ASSERT_FALSE(code.isEmpty()) << name.toStdString();
        ASSERT_TRUE(OweClientPushes(desk(n), {code}, OwedPush::Push));
        synctest::exec(desk(n), QStringLiteral("UPDATE CLIENTS SET %1 = ? WHERE CODE_CLIENT = ?").arg(column), {value, code});
        SynchronizeTable(desk(n), kClients, code);
    }
    // A desk's working database (and the record of what it owes) as a copy of another's.
    void copyDesk(int from, int to)
    {
        copyFile(desk(from), desk(to));
        QFile::remove(OwedRecordPath(desk(to)));
        if (QFileInfo::exists(OwedRecordPath(desk(from))))
            copyFile(OwedRecordPath(desk(from)), OwedRecordPath(desk(to)));
    }
    // The card of a client not counted yet at the desk takes the id given.
    void giveId(int n, const QString &name, const QByteArray &id)
    {
        synctest::giveCardId(desk(n), kClients, codeOf(n, name), id);
    }
    // A card accepted at desk n while the share is away, given the card id id (and the city,
    // where one is given).
    void acceptAway(int n, const char *code, const char *name, const QByteArray &id, const char *city = nullptr)
    {
        awayFor([&] {
            accept(n, code, name);
            giveId(n, name, id);
            if (city)
                update(n, QLatin1String(name), QStringLiteral("CITY"), QLatin1String(city));
        });
    }
    // The files of every desk and the shared database, to start again from.
    QStringList everyFile() const
    {
        QStringList files{shared()};
        for (int n = 1; n <= desks_; ++n)
            files << desk(n) << OwedRecordPath(desk(n));
        return files;
    }
    // A column of every client of a table, by name.
    static QMap<QString, QString> column(const QString &path, const QString &table, const QString &name)
    {
        QMap<QString, QString> out;
        for (const QVariantList &r : synctest::rows(path, QStringLiteral("SELECT NAME, %1 FROM %2").arg(name, table)))
            out.insert(r[0].toString(), r[1].toString());
        return out;
    }

    // The cases; each runs with one desk and with two.
    void runCases(int desks)
    {
        struct Case {
            const char *what;
            std::function<void()> run;
            QStringList logSays = {}; // what the log says of it, by the end
        };
        const bool two = desks == 2;
        const QList<Case> cases = {
            {"a file copy put back after an add, a deletion and a test",
             [&] {
                 accept(1, "Q71", "Ann");
                 accept(1, "Q72", "Bob");
                 if (two)
                     start(2);
                 copyFile(shared(), aside("copy.fdb"));
                 accept(1, "Q73", "Carl");
                 remove(1, "Ann");
                 measure(1, "Carl");
                 if (two) {
                     start(2);
                     accept(2, "Q74", "Dora");
                     measure(2, "Dora");
                     edit(2, "Bob", "Robert");
                 }
                 copyFile(aside("copy.fdb"), shared());
             },
             {"went back since the last synchronisation"}},
            {"a backup restored with gbak, its content unchanged",
             [&] {
                 accept(1, "Q71", "Ann");
                 accept(1, "Q72", "Bob");
                 measure(1, "Bob");
                 if (two) {
                     start(2);
                     edit(2, "Bob", "Robert");
                     remove(2, "Ann");
                 } else {
                     edit(1, "Bob", "Robert");
                     remove(1, "Ann");
                 }
                 ASSERT_TRUE(gbak({"-b", shared(), aside("Commora.fbk")}));
                 ASSERT_TRUE(gbak({"-c", aside("Commora.fbk"), aside("restored.fdb")}));
                 QFile::remove(shared());
                 ASSERT_TRUE(QFile::rename(aside("restored.fdb"), shared()));
             }},
            {"a backup restored with gbak after changes",
             [&] {
                 accept(1, "Q71", "Ann");
                 accept(1, "Q72", "Bob");
                 if (two)
                     start(2);
                 ASSERT_TRUE(gbak({"-b", shared(), aside("Commora.fbk")}));
                 accept(1, "Q73", "Carl");
                 measure(1, "Carl");
                 edit(1, "Bob", "Robert");
                 remove(1, "Ann");
                 if (two) {
                     start(2);
                     accept(2, "Q74", "Dora");
                     measure(2, "Dora");
                 }
                 ASSERT_TRUE(gbak({"-c", aside("Commora.fbk"), aside("restored.fdb")}));
                 QFile::remove(shared());
                 ASSERT_TRUE(QFile::rename(aside("restored.fdb"), shared()));
             }},
            {"the real shared database back in place of a new one started meanwhile",
             [&] {
                 for (const auto &[code, name] : {std::pair{"Q71", "Ann"}, {"Q72", "Bob"}, {"Q73", "Cleo"}})
                     accept(1, code, name);
                 measure(1, "Bob");
                 if (two)
                     start(2);
                 ASSERT_TRUE(QFile::rename(shared(), aside("away.fdb")));
                 accept(1, "Q74", "Dora");
                 remove(1, "Ann");
                 edit(1, "Bob", "Robert");
                 // Another desk goes on with the real one.
                 elsewhere(aside("away.fdb"), "UPDATE TABLE1 SET NAME = 'Cleopatra' WHERE CODE_CLIENT = 'Q73'");
                 elsewhere(aside("away.fdb"), "INSERT INTO TABLE1 (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE) "
                                              "VALUES ('Q75', 'Erik', 'S', DATE '1970-01-01', DATE '2024-01-01')");
                 accepted_.remove("Cleo");
                 accepted_.insert("Cleopatra", true);
                 accepted_.insert("Erik", true);
                 ASSERT_EQ(StartNewSharedBase(desk(1)), NewSharedBase::Done);
                 accept(1, "Q76", "Fred");
                 measure(1, "Fred");
                 if (two) {
                     start(2);
                     accept(2, "Q77", "Gina");
                 }
                 ASSERT_TRUE(QFile::remove(shared()));
                 ASSERT_TRUE(QFile::rename(aside("away.fdb"), shared()));
             }},
            {"the new shared database back after the real one returned",
             [&] {
                 accept(1, "Q71", "Ann");
                 accept(1, "Q72", "Bob");
                 if (two)
                     start(2);
                 ASSERT_TRUE(QFile::rename(shared(), aside("away.fdb")));
                 ASSERT_EQ(StartNewSharedBase(desk(1)), NewSharedBase::Done);
                 accept(1, "Q73", "Carl");
                 measure(1, "Carl");
                 if (two)
                     accept(2, "Q74", "Dora");
                 // The real one back; then, by mistake, the new one again.
                 ASSERT_TRUE(QFile::rename(shared(), aside("new.fdb")));
                 ASSERT_TRUE(QFile::rename(aside("away.fdb"), shared()));
                 startAll();
                 remove(1, "Ann");
                 if (two)
                     edit(2, "Bob", "Robert");
                 ASSERT_TRUE(QFile::rename(shared(), aside("away.fdb")));
                 ASSERT_TRUE(QFile::rename(aside("new.fdb"), shared()));
             }},
            {"a desk with its own shared database pointed at the practice's",
             [&] {
                 // The practice's database, with Ann and Bob (at desk 2, or made elsewhere).
                 if (two) {
                     accept(2, "Q71", "Ann");
                     accept(2, "Q72", "Bob");
                     measure(2, "Ann");
                 } else {
                     ASSERT_FALSE(q7test::freshSharedDatabase(folders.sharedBaseDir).isEmpty());
                     synctest::addClient(shared(), kTable1, {"Q71", "Ann"});
                     synctest::addClient(shared(), kTable1, {"Q72", "Bob"});
                     accepted_.insert("Ann", true);
                     accepted_.insert("Bob", true);
                 }
                 ASSERT_TRUE(QFile::rename(shared(), aside("practice.fdb")));
                 // Desk 1 with a shared database of its own.
                 accept(1, "Q71", "Mia");
                 accept(1, "Q72", "Max");
                 measure(1, "Mia");
                 QFile::remove(shared());
                 ASSERT_TRUE(QFile::rename(aside("practice.fdb"), shared()));
             },
             {"is another shared client database than the one last met", "Code Q71 given to Mia S as", "Code Q72 given to Max S as"}},
            {"a desk that never synchronised, with cards, meeting the practice's database",
             [&] {
                 if (two) {
                     accept(2, "Q71", "Ann");
                     accept(2, "Q72", "Bob");
                     measure(2, "Bob");
                 } else {
                     ASSERT_FALSE(q7test::freshSharedDatabase(folders.sharedBaseDir).isEmpty());
                     synctest::addClient(shared(), kTable1, {"Q71", "Ann"});
                     synctest::addClient(shared(), kTable1, {"Q72", "Bob"});
                     accepted_.insert("Ann", true);
                     accepted_.insert("Bob", true);
                 }
                 synctest::addClient(desk(1), kClients, {"Q71", "Mia"});
                 synctest::addClient(desk(1), kClients, {"Q72", "Max"});
                 accepted_.insert("Mia", true);
                 accepted_.insert("Max", true);
                 measure(1, "Mia");
             },
             {"Code Q71 given to Mia S as", "Code Q72 given to Max S as"}},
            {"the same, the practice's database away at that desk's first start",
             [&] {
                 if (two) {
                     accept(2, "Q71", "Ann");
                     accept(2, "Q72", "Bob");
                 } else {
                     ASSERT_FALSE(q7test::freshSharedDatabase(folders.sharedBaseDir).isEmpty());
                     synctest::addClient(shared(), kTable1, {"Q71", "Ann"});
                     synctest::addClient(shared(), kTable1, {"Q72", "Bob"});
                     accepted_.insert("Ann", true);
                     accepted_.insert("Bob", true);
                 }
                 ASSERT_TRUE(QFile::rename(shared(), aside("practice.fdb")));
                 synctest::addClient(desk(1), kClients, {"Q71", "Mia"});
                 synctest::addClient(desk(1), kClients, {"Q72", "Max"});
                 accepted_.insert("Mia", true);
                 accepted_.insert("Max", true);
                 measure(1, "Max");
                 start(1); // the share is not mounted: an empty folder, where a new database is made
                 accept(1, "Q73", "Nina");
                 QFile::remove(shared());
                 ASSERT_TRUE(QFile::rename(aside("practice.fdb"), shared()));
             },
             {"is a new shared client database", "is another shared client database than the one last met",
              "Code Q71 given to Mia S as"}},
            {"the ordinary deletion and edit reaching the other desk",
             [&] {
                 accept(1, "Q71", "Ann");
                 accept(1, "Q72", "Bob");
                 measure(1, "Bob");
                 if (two) {
                     start(2);
                     measure(2, "Ann");
                     measure(2, "Bob");
                 }
                 remove(1, "Ann");
                 edit(1, "Bob", "Robert");
                 if (two) {
                     // Both desks draw the next code at the same time.
                     accept(2, "Q73", "Carl");
                     accept(1, "Q73", "Dora");
                     measure(1, "Dora");
                 }
             }},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            fresh(desks);
            const qsizetype logFrom = logText().size();
            c.run();
            for (const QString &line : logText().mid(logFrom).split(QStringLiteral("\r\n")))
                if (line.contains(QLatin1String("ERROR")))
                    std::cout << "  (" << c.what << ") " << line.toStdString() << std::endl;
            if (HasFatalFailure())
                return;
            expectOneListWithEveryoneInPlace();
            const QString log = logText().mid(logFrom);
            for (const QString &says : c.logSays)
                EXPECT_TRUE(log.contains(says)) << "the log does not say: " << says.toStdString();
            EXPECT_FALSE(log.contains(QLatin1String("new or empty")));
        }
    }

    int desks_ = 1;
    QMap<QString, bool> accepted_; // name -> still accepted (false: deleted by a practitioner)
};

// Every file of a practice (the desks' working databases and owed records, the shared
// database) as it is now, to start from it again.
class Snapshot {
public:
    explicit Snapshot(const QStringList &files) : files_(files)
    {
        for (const QString &f : files_) {
            QFile::remove(f + QStringLiteral(".kept"));
            if (QFileInfo::exists(f))
                QFile::copy(f, f + QStringLiteral(".kept"));
        }
    }
    void restore() const
    {
        for (const QString &f : files_) {
            QFile::remove(f);
            if (QFileInfo::exists(f + QStringLiteral(".kept")))
                QFile::copy(f + QStringLiteral(".kept"), f);
        }
    }

private:
    QStringList files_;
};

} // namespace

TEST_F(SyncCases, OneDesk)
{
    runCases(1);
}

TEST_F(SyncCases, TwoDesks)
{
    runCases(2);
}

// A desk that meets two shared databases in turn (a share away for a while, a new one started
// in its place and left under the mount point, shown again at every outage) never makes a
// card twice: cards are paired by their ids wherever they went.
TEST_F(SyncCases, ADeskMeetingTwoSharedDatabasesInTurnMakesNoCardTwice)
{
    fresh(3);
    accept(3, "Q71", "Ann"); // desk 3 stays on the practice's database, S1
    startAll();
    // S1 away for desks 1 and 2: desk 1 starts a new one, S2, which desk 2 meets too.
    ASSERT_TRUE(QFile::rename(shared(), aside("S1.fdb")));
    ASSERT_EQ(StartNewSharedBase(desk(1)), NewSharedBase::Done);
    start(2);
    accept(1, "Q73", "Dora");
    swapShared("S2.fdb", "S1.fdb");
    accept(3, "Q73", "Erik");
    measure(3, "Erik");
    start(1); // S1 back for desk 1: its Dora takes a new code there
    EXPECT_FALSE(CodeGivenBySynchronisation("Q73").isEmpty());
    measure(1, "Dora");
    for (int outage = 0; outage < 2; ++outage) {
        SCOPED_TRACE(outage);
        swapShared("S1.fdb", "S2.fdb"); // desks 1 and 2 meet S2 again
        start(1);
        start(2);
        swapShared("S2.fdb", "S1.fdb"); // all back on S1
        expectOneListWithEveryoneInPlace();
        EXPECT_EQ(names(shared(), kTable1), (QStringList{"Ann", "Dora", "Erik"}));
    }
}

// Three desks; a copy of the shared file is taken; one desk works away from it while the others
// go on; the copy is put back and the desk returns. Whichever desk starts first, every desk ends
// with the same list: the change made beside a deletion wins (Anneke), each deletion without
// one stays (Dan, Cleo), and each card is there once, under a code of its own.
TEST_F(SyncCases, AfterACopyIsPutBackTheEndIsTheSameWhicheverDeskStartsFirst)
{
    fresh(3);
    for (const auto &[code, name] : {std::pair{"Q71", "Ann"}, {"Q72", "Bob"}, {"Q73", "Cleo"}, {"Q74", "Dan"}})
        accept(1, code, name);
    startAll();
    copyFile(shared(), aside("copy.fdb"));
    awayFor([&] {
        edit(3, "Ann", "Anneke");
        remove(3, "Dan");
        accept(3, "Q75", "Carla");
        measure(3, "Carla");
    });
    remove(1, "Ann");
    accept(1, "Q75", "Emil");
    measure(1, "Emil");
    edit(2, "Bob", "Bobby");
    remove(2, "Cleo");
    startAll();
    copyFile(aside("copy.fdb"), shared());
    QStringList files{shared()};
    for (int n = 1; n <= 3; ++n)
        files << desk(n) << OwedRecordPath(desk(n));
    const Snapshot before(files);
    QList<QMap<QString, QString>> ends;
    for (const QList<int> &order : {QList<int>{1, 2, 3}, QList<int>{3, 1, 2}, QList<int>{2, 3, 1}}) {
        SCOPED_TRACE(QStringLiteral("desk %1 first").arg(order.first()).toStdString());
        before.restore();
        for (int round = 0; round < 2; ++round)
            for (int n : order)
                start(n);
        EXPECT_EQ(names(shared(), kTable1), (QStringList{"Anneke", "Bobby", "Carla", "Emil"}));
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(list(desk(n), kClients), list(shared(), kTable1)) << "desk " << n;
        ends << list(shared(), kTable1);
        accepted_ = {{"Anneke", true}, {"Bobby", true}, {"Carla", true}, {"Emil", true}};
        expectOneListWithEveryoneInPlace();
    }
}

// The same person (name, surname and birth date) made at two desks is one card, whatever codes
// the desks gave; a desk that joins the practice with a list of its own brings no one twice.
TEST_F(SyncCases, TheSamePersonMadeAtTwoDesksIsOneCard)
{
    fresh(2);
    accept(1, "Q71", "Ann");
    start(2);
    awayFor([&] {
        accept(1, "Q72", "Mia");
        accept(1, "Q73", "Zoe");
        accept(2, "Q72", "Zoe");
        measure(2, "Zoe");
    });
    expectOneListWithEveryoneInPlace();
    EXPECT_EQ(names(shared(), kTable1), (QStringList{"Ann", "Mia", "Zoe"}));

    // A desk with a list of its own joins: its Ann is the practice's Ann, its Zoe under Q71
    // another code than the practice's Ann's.
    fresh(2);
    accept(1, "Q71", "Ann");
    accept(1, "Q72", "Bob");
    synctest::addClient(desk(2), kClients, {"Q71", "Zoe"});
    synctest::addClient(desk(2), kClients, {"Q72", "Ann"});
    accepted_.insert("Zoe", true);
    measure(2, "Ann");
    measure(2, "Zoe");
    expectOneListWithEveryoneInPlace();
    EXPECT_EQ(names(shared(), kTable1), (QStringList{"Ann", "Bob", "Zoe"}));
}

// Two different people of one name and surname, made under one code at two desks, stay two.
TEST_F(SyncCases, TwoPeopleOfOneNameBornOnOtherDaysStayTwo)
{
    fresh(2);
    start(1);
    start(2);
    awayFor([&] {
        accept(1, "Q71", "Ann", QDate(1980, 5, 17));
        accept(2, "Q71", "Ann", QDate(1981, 1, 1));
    });
    startAll();
    const auto born = synctest::rows(shared(), QStringLiteral("SELECT BIRTHDAY FROM TABLE1 WHERE NAME = 'Ann' ORDER BY 1"));
    EXPECT_EQ(born, (QList<QVariantList>{{QDate(1980, 5, 17)}, {QDate(1981, 1, 1)}}));
    EXPECT_EQ(list(desk(1), kClients), list(shared(), kTable1));
    EXPECT_EQ(list(desk(2), kClients), list(shared(), kTable1));
}

// A change made at one desk and a deletion made at another without knowledge of it: the
// change wins, whichever came first; a deletion made after the change was seen stays.
TEST_F(SyncCases, AChangeMadeBesideADeletionWinsAndADeletionAfterItStays)
{
    fresh(2);
    accept(1, "Q71", "Ann");
    accept(1, "Q72", "Bob");
    measure(1, "Ann");
    start(2);
    // Changed at desk 1, deleted at desk 2 meanwhile.
    awayFor([&] { remove(2, "Ann"); });
    edit(1, "Ann", "Anna");
    // Deleted at desk 1, changed at desk 2 meanwhile.
    awayFor([&] { edit(2, "Bob", "Bobby"); });
    remove(1, "Bob");
    accepted_ = {{"Anna", true}, {"Bobby", true}};
    expectOneListWithEveryoneInPlace();
    // Changed at desk 1, seen at desk 2, then deleted there.
    edit(1, "Anna", "Annette");
    start(2);
    remove(2, "Annette");
    expectOneListWithEveryoneInPlace();
    EXPECT_EQ(names(shared(), kTable1), QStringList{"Bobby"});
}

// A desk whose first start met an empty shared database (it agreed on nothing with any other)
// meeting the practice's: another client deleted there under its card's code never deletes its
// card, and the practice's cards come in under codes of their own.
TEST_F(SyncCases, ADeskThatMetOnlyAnEmptySharedDatabaseLosesNothingToThePractices)
{
    fresh(2);
    accept(2, "Q71", "Ann");
    accept(2, "Q72", "Bob");
    remove(2, "Ann"); // the practice's database records Ann's deletion under Q71
    measure(2, "Bob");
    ASSERT_TRUE(QFile::rename(shared(), aside("practice.fdb")));
    start(1); // an empty folder: a new shared database
    accept(1, "Q71", "Mia");
    measure(1, "Mia");
    QFile::remove(shared());
    ASSERT_TRUE(QFile::rename(aside("practice.fdb"), shared()));
    expectOneListWithEveryoneInPlace();
    EXPECT_EQ(names(shared(), kTable1), (QStringList{"Bob", "Mia"}));
}

// The order of two changes of one card is what each desk had seen, not what its clock says: a
// desk whose clock is a day behind changes a card after it took another desk's change, and its
// change is the one kept everywhere.
TEST_F(SyncCases, ADeskWhoseClockIsBehindKeepsItsLaterChange)
{
    fresh(2);
    accept(1, "Q71", "Ann");
    start(2);
    edit(1, "Ann", "Anna");
    start(2);
    // Desk 2 writes as its clock says: a day before desk 1's change.
    const QString code = codeOf(2, "Anna");
    ASSERT_TRUE(OweClientPushes(desk(2), {code}, OwedPush::Push));
    synctest::exec(desk(2), QStringLiteral("UPDATE CLIENTS SET NAME = 'Annie' WHERE CODE_CLIENT = ?"), {code});
    synctest::exec(desk(2), QStringLiteral("UPDATE CARD_VERSIONS SET CHANGED_AT = DATEADD(-1 DAY TO CURRENT_TIMESTAMP) "
                                           "WHERE CODE = ? AND LIVE = 1"),
                   {code});
    SynchronizeTable(desk(2), kClients, code);
    accepted_ = {{"Annie", true}};
    expectOneListWithEveryoneInPlace();
}

// ---- A desk's history told right: a computer put back, a copied working database, merges of
// one person, and records that cannot be counted on -----------------------------------------------

namespace {

class SyncHistory : public SyncCases {
protected:
    // Every desk started in the order given, twice round, from the files kept before; each
    // order must end alike.
    void everyOrder(const QList<QList<int>> &orders, const std::function<void()> &check)
    {
        const Snapshot before(everyFile());
        for (const QList<int> &order : orders) {
            SCOPED_TRACE(QStringLiteral("desk %1 first").arg(order.first()).toStdString());
            before.restore();
            for (int round = 0; round < 2; ++round)
                for (int n : order)
                    start(n);
            check();
            for (int n = 1; n <= desks_; ++n)
                EXPECT_EQ(list(desk(n), kClients), list(shared(), kTable1)) << "desk " << n;
        }
    }
    // The codes a desk's tests are under.
    QStringList testedUnder(int n) const
    {
        QStringList out;
        for (const QVariantList &r : synctest::rows(desk(n), QStringLiteral("SELECT TRIM(CODE_CLIENT) FROM TESTS")))
            out << r[0].toString();
        return out;
    }
    // Rows of a client marked with marker, in a table with a key of its own (tests) and in
    // tables without one (results, colour plans, answers kept for the treatment).
    void rowsFor(int n, const QString &name, const QString &marker)
    {
        const QString code = codeOf(n, name);
        ASSERT_FALSE(code.isEmpty()) << name.toStdString();
        addTest(n, code, marker);
        synctest::exec(desk(n), QStringLiteral("INSERT INTO TEST_RESULTS (TEST_DATE, RESULTS, ID_CLIENT) VALUES (CURRENT_TIMESTAMP, ?, ?)"),
                       {marker, code});
        synctest::exec(desk(n), QStringLiteral("INSERT INTO COLOR (ID_CLIENT, \"DATE\", RESULTS_COLOR) VALUES (?, CURRENT_TIMESTAMP, ?)"),
                       {code, marker});
        synctest::exec(desk(n), QStringLiteral("INSERT INTO INQUIRER_BUFER (ID_INQUIRER, ID_CLIENT, DATE_INQUIRER, LANGUAGE) VALUES (1, ?, "
                                               "CURRENT_TIMESTAMP, ?)"),
                       {code, marker});
    }
    // The rows marked so removed (as the program deletes a result).
    void removeRowsMarked(int n, const QString &marker)
    {
        synctest::exec(desk(n), QStringLiteral("DELETE FROM TESTS WHERE TYPEZONE = ?"), {marker});
        synctest::exec(desk(n), QStringLiteral("DELETE FROM TEST_RESULTS WHERE CAST(RESULTS AS VARCHAR(100)) = ?"), {marker});
        synctest::exec(desk(n), QStringLiteral("DELETE FROM COLOR WHERE RESULTS_COLOR = ?"), {marker});
        synctest::exec(desk(n), QStringLiteral("DELETE FROM INQUIRER_BUFER WHERE LANGUAGE = ?"), {marker});
    }
    // For each marker of a desk's rows, the name of the client each of its rows is under ("-":
    // under no client), in the tables' order.
    QMap<QString, QStringList> rowsUnder(int n) const
    {
        QMap<QString, QStringList> out;
        for (const char *sql : {"SELECT T.TYPEZONE, C.NAME FROM TESTS T LEFT JOIN CLIENTS C ON C.CODE_CLIENT = T.CODE_CLIENT",
                                "SELECT CAST(T.RESULTS AS VARCHAR(100)), C.NAME FROM TEST_RESULTS T LEFT JOIN CLIENTS C ON C.CODE_CLIENT = "
                                "T.ID_CLIENT",
                                "SELECT T.RESULTS_COLOR, C.NAME FROM COLOR T LEFT JOIN CLIENTS C ON C.CODE_CLIENT = T.ID_CLIENT",
                                "SELECT T.LANGUAGE, C.NAME FROM INQUIRER_BUFER T LEFT JOIN CLIENTS C ON C.CODE_CLIENT = T.ID_CLIENT"})
            for (const QVariantList &r : synctest::rows(desk(n), QLatin1String(sql)))
                out[r[0].toString()] << (r[1].isNull() ? QStringLiteral("-") : r[1].toString());
        return out;
    }
    // The version of a shared card, changed by f, written back as another program would.
    void forgeSharedVersion(const QString &code, const std::function<void(cards::Version &)> &f)
    {
        const QByteArray bytes = synctest::scalar(shared(), QStringLiteral("SELECT VERSION FROM CARD_VERSIONS WHERE CODE = ? AND LIVE = 1"),
                                                  {code})
                                     .toByteArray();
        std::optional<cards::Version> v = cards::decode(bytes);
        ASSERT_TRUE(v.has_value()) << code.toStdString();
        f(*v);
        synctest::exec(shared(), QStringLiteral("UPDATE CARD_VERSIONS SET VERSION = ? WHERE CODE = ? AND LIVE = 1"), {cards::encode(*v), code});
    }
};

class SyncRows : public SyncHistory {};

const QByteArray kLowId = QByteArray(15, '\0') + '\x01';
const QByteArray kHighId = QByteArray(15, '\xfe') + '\x01';

} // namespace

// The computer that holds the shared database is put back from its backup (a disk replaced):
// the change made there afterwards is a change of its own, later than the one the backup
// lost, and it is kept at every desk, the other's values in the log; whichever desk starts
// first. The same with the working database put back alone.
TEST_F(SyncHistory, AComputerPutBackFromItsBackupKeepsTheChangeMadeAfterwards)
{
    for (const bool withShared : {true, false}) {
        SCOPED_TRACE(withShared ? "the working and the shared database put back together" : "the working database put back alone");
        fresh(2);
        accept(1, "Q71", "Ann");
        start(2);
        copyFile(desk(1), aside("backup-base.fdb"));
        copyFile(shared(), aside("backup-shared.fdb"));
        edit(1, "Ann", "Anna");
        edit(1, "Anna", "Annabel");
        start(2);
        copyFile(aside("backup-base.fdb"), desk(1));
        if (withShared)
            copyFile(aside("backup-shared.fdb"), shared());
        retitle("Annabel", "Ann");
        edit(1, "Ann", "Annie");
        accepted_ = {{"Annie", true}};
        const qsizetype from = logText().size();
        everyOrder({{1, 2}, {2, 1}}, [&] { EXPECT_EQ(names(shared(), kTable1), QStringList{"Annie"}); });
        EXPECT_TRUE(logText().mid(from).contains(QLatin1String("were: NAME=Annabel"))) << logText().mid(from).toStdString();
        expectOneListWithEveryoneInPlace();
    }
}

// A second computer prepared from a copy of a desk's working database (both stay in use): what
// the copy changes is a change of its own. A deletion there never takes back the rename made at
// the desk it was copied from, though the shared database went back meanwhile (restored with
// gbak, put back from a file copy, or started anew); of two renames the later is kept and the
// other logged.
TEST_F(SyncHistory, AWorkingDatabaseCopiedToASecondComputerMakesChangesOfItsOwn)
{
    enum Back { Gbak, FileCopy, NewOne };
    struct Case {
        const char *what;
        Back back;
        bool deletes;
    };
    for (const Case &c : {Case{"the shared database restored with gbak, the copy deletes", Gbak, true},
                          Case{"the shared database put back from a file copy, the copy deletes", FileCopy, true},
                          Case{"a new shared database in its place, the copy deletes", NewOne, true},
                          Case{"the shared database restored with gbak, the copy renames", Gbak, false}}) {
        SCOPED_TRACE(c.what);
        fresh(3);
        accept(1, "Q71", "Ann");
        accept(1, "Q72", "Bob");
        start(2);
        copyDesk(2, 3);
        if (c.back == Gbak)
            ASSERT_TRUE(gbak({"-b", shared(), aside("Commora.fbk")}));
        else if (c.back == FileCopy)
            copyFile(shared(), aside("copy.fdb"));
        edit(2, "Ann", "Anna");
        if (c.back == Gbak) {
            QFile::remove(aside("restored.fdb"));
            ASSERT_TRUE(gbak({"-c", aside("Commora.fbk"), aside("restored.fdb")}));
            QFile::remove(shared());
            ASSERT_TRUE(QFile::rename(aside("restored.fdb"), shared()));
        } else if (c.back == FileCopy) {
            copyFile(aside("copy.fdb"), shared());
        } else {
            ASSERT_TRUE(QFile::remove(shared()));
            ASSERT_EQ(StartNewSharedBase(desk(3)), NewSharedBase::Done);
        }
        retitle("Anna", "Ann");
        if (c.deletes) {
            remove(3, "Ann");
            accepted_ = {{"Anna", true}, {"Bob", true}};
        } else {
            edit(3, "Ann", "Annie");
            accepted_ = {{"Annie", true}, {"Bob", true}};
        }
        const qsizetype from = logText().size();
        everyOrder({{2, 3, 1}, {3, 1, 2}}, [&] {
            EXPECT_EQ(names(shared(), kTable1), (c.deletes ? QStringList{"Anna", "Bob"} : QStringList{"Annie", "Bob"}));
        });
        if (c.deletes) {
            retitle("Ann", "Anna");
        } else {
            EXPECT_TRUE(logText().mid(from).contains(QLatin1String("were: NAME=Anna,"))) << logText().mid(from).toStdString();
        }
        expectOneListWithEveryoneInPlace();
    }
}

// A card accepted while the share is away, then a second computer prepared from a copy of that
// desk's working database, which deletes it: the deletion holds once the first desk pushes the
// card, at every desk.
TEST_F(SyncHistory, ADeletionAtACopyOfAWorkingDatabaseHolds)
{
    fresh(3);
    accept(1, "Q71", "Ann");
    startAll();
    awayFor([&] {
        accept(1, "Q72", "Bob");
        copyDesk(1, 3);
    });
    remove(3, "Bob");
    start(3);
    start(1);
    everyOrder({{1, 2, 3}, {3, 2, 1}}, [&] { EXPECT_EQ(names(shared(), kTable1), QStringList{"Ann"}); });
    accepted_ = {{"Ann", true}};
    expectOneListWithEveryoneInPlace();
}

// A repair with the triggers off removes a client's row and leaves its card's record claiming
// the code. A client written under that code since and then deleted is the only card the
// deletion reaches: the repaired card lives on at the other desks and comes back here.
TEST_F(SyncHistory, ADeletionAfterARepairReachesOnlyTheCardOfTheRowDeleted)
{
    fresh(2);
    accept(1, "Q71", "Ann");
    startAll();
    synctest::exec(desk(2), QStringLiteral("EXECUTE BLOCK AS BEGIN RDB$SET_CONTEXT('USER_TRANSACTION', 'Q7_SYNC', '1'); "
                                           "DELETE FROM CLIENTS WHERE CODE_CLIENT = 'Q71'; "
                                           "DELETE FROM CLIENT_JOURNAL WHERE TRANS = CURRENT_TRANSACTION; END"));
    synctest::addClient(desk(2), kClients, {"Q71", "Mia", QDate(1990, 1, 2)});
    remove(2, "Mia");
    startAll();
    accepted_ = {{"Ann", true}, {"Mia", false}};
    expectOneListWithEveryoneInPlace();
    EXPECT_EQ(names(shared(), kTable1), QStringList{"Ann"});
}

// Repairs with the triggers off remove two clients' rows at a desk and leave their records. The
// desk's next pull finds records without their rows and mends them, then is cut short (killed)
// once its first part has committed in both databases: the start after it still gives every row
// back, though its own check then finds nothing to mend.
TEST_F(SyncHistory, RowsRemovedPastTheTriggersComeBackAfterThePullThatMendedThemWasCutShort)
{
    fresh(2);
    accept(1, "Q71", "Ann");
    accept(1, "Q72", "Bob");
    startAll();
    synctest::exec(desk(2), QStringLiteral("EXECUTE BLOCK AS BEGIN RDB$SET_CONTEXT('USER_TRANSACTION', 'Q7_SYNC', '1'); "
                                           "DELETE FROM CLIENTS; DELETE FROM CLIENT_JOURNAL WHERE TRANS = CURRENT_TRANSACTION; END"));
    const int partSize = SetSynchronisationPartSize(1);
    const auto restore = qScopeGuard([partSize] { SetSynchronisationPartSize(partSize); });
    killedAt("shared part committed", [&] { start(2); });
    SetSynchronisationPartSize(partSize);
    start(2);
    EXPECT_EQ(names(desk(2), kClients), (QStringList{"Ann", "Bob"}));
    startAll();
    accepted_ = {{"Ann", true}, {"Bob", true}};
    expectOneListWithEveryoneInPlace();
}

// One person accepted at two desks apart is one card: the card with the lower id stays, with
// the values of the later change of the two, whichever desk's card that is; the other values
// go to the log.
TEST_F(SyncHistory, ThePersonMadeAtTwoDesksKeepsTheLaterChangeWhicheverCardStays)
{
    for (const bool firstLower : {true, false}) {
        SCOPED_TRACE(firstLower ? "desk 1's card has the lower id" : "desk 2's card has the lower id");
        fresh(2);
        start(1);
        start(2);
        const qsizetype from = logText().size();
        awayFor([&] {
            accept(1, "Q71", "Zoe");
            update(1, "Zoe", "CITY", "Oslo");
            accept(2, "Q71", "Bea");
            accept(2, "Q72", "Zoe");
            giveId(1, "Zoe", firstLower ? kLowId : kHighId);
            giveId(2, "Zoe", firstLower ? kHighId : kLowId);
            update(2, "Zoe", "CITY", "Riga");
            update(2, "Zoe", "TEL1", "555 0101");
        });
        everyOrder({{1, 2}, {2, 1}}, [&] {
            EXPECT_EQ(names(shared(), kTable1), (QStringList{"Bea", "Zoe"}));
            for (int n = 1; n <= 2; ++n) {
                EXPECT_EQ(column(desk(n), kClients, QStringLiteral("CITY")).value("Zoe"), "Riga") << "desk " << n;
                EXPECT_EQ(column(desk(n), kClients, QStringLiteral("TEL1")).value("Zoe"), "555 0101") << "desk " << n;
            }
        });
        const QString log = logText().mid(from);
        EXPECT_TRUE(log.contains(QLatin1String("CITY=Oslo"))) << log.toStdString();
        expectOneListWithEveryoneInPlace();
    }
}

// A merge undone: a card that went into another card of the same person comes back (its first
// name corrected at a desk that had not heard of the merge), and the tests that went with it
// come back with it, at every desk.
TEST_F(SyncHistory, ACardThatComesBackOutOfAMergeTakesItsTestsBack)
{
    fresh(3);
    start(1);
    start(2);
    acceptAway(2, "Q71", "Zoe", kHighId);
    start(2);
    measure(2, "Zoe");
    start(3);
    acceptAway(1, "Q72", "Zoe", kLowId);
    // Desk 3 away: it corrects the first name of desk 2's card.
    ASSERT_TRUE(QFile::rename(shared(), aside("away-now.fdb")));
    edit(3, "Zoe", "Zoey");
    ASSERT_TRUE(QFile::rename(aside("away-now.fdb"), shared()));
    retitle("Zoey", "Zoe"); // the test was measured on Zoe, whose card is now Zoey's
    start(1); // desk 1's Zoe and desk 2's are one card: desk 2's goes into desk 1's
    start(2); // desk 2's test follows the merge
    EXPECT_EQ(names(desk(2), kClients), QStringList{"Zoe"});
    EXPECT_EQ(synctest::rows(desk(2), QStringLiteral("SELECT COUNT(*) FROM TESTS T JOIN CLIENTS C ON C.CODE_CLIENT = T.CODE_CLIENT "
                                                     "WHERE C.NAME = 'Zoe'")),
              (QList<QVariantList>{{1}}));
    retitle("Zoe", "Zoey");
    accepted_ = {{"Zoe", true}, {"Zoey", true}};
    start(3); // the correction wins over the merge's deletion: Zoey is back
    expectOneListWithEveryoneInPlace();
    EXPECT_EQ(names(shared(), kTable1), (QStringList{"Zoe", "Zoey"}));
}

// A merge undone, then the same two cards one person again and merged anew: a change of the
// card that stayed made without knowledge of the second merge undoes it, though the desk that
// made it had once known of the first one (its earlier change, written beside the undoing of the
// first merge, named the card taken in then). Both cards stand again, at every desk.
TEST_F(SyncHistory, AChangeThatKnewOnlyOfAMergeUndoneSinceUndoesTheNextMergeOfTheSameCards)
{
    fresh(3);
    start(1);
    start(2);
    start(3);
    acceptAway(1, "Q71", "Ann", kLowId);
    start(1);
    acceptAway(2, "Q72", "Ann", kHighId);
    start(2); // one person: desk 2's card goes into desk 1's
    start(3);
    // Desk 1, which has not heard of the merge, corrects its card; desk 3, which has, too.
    awayFor([&] { edit(1, "Ann", "Bea"); });
    awayFor([&] { edit(3, "Ann", "Cleo"); });
    start(1); // the merge is undone: desk 2's Ann stands again
    start(2);
    start(3); // desk 3's change stands beside the undoing
    ASSERT_EQ(names(desk(3), kClients), (QStringList{"Ann", "Cleo"}));
    edit(3, "Cleo", "Dora"); // written over both
    // Desk 2, which has seen the undoing only, corrects its Ann into the same person; desk 3
    // changes its card again before it hears of the merge that makes of them.
    awayFor([&] { edit(2, "Ann", "Dora"); });
    awayFor([&] { edit(3, "Dora", "Eve"); });
    start(2); // one person again: a second merge
    EXPECT_EQ(names(shared(), kTable1), QStringList{"Dora"});
    accepted_ = {{"Dora", true}, {"Eve", true}};
    expectOneListWithEveryoneInPlace();
    EXPECT_EQ(names(shared(), kTable1), (QStringList{"Dora", "Eve"}));
}

// The rows that follow a client (tests, results, plans, answers) carry the card they were made
// for. The same person accepted at two desks apart is one card; a third desk, away, corrects the
// card it holds, which undoes the merge: both cards stand again, each with its own values, and
// every row is under the card it was made for: also after the working database was put back
// from a gbak backup (every row placed anew in the file) with rows written and deleted
// meanwhile; whichever card has the lower id, and whether the desk away corrects the card that
// stays or the one that goes.
TEST_F(SyncRows, ACorrectionUndoesAMergeAndEveryRowStaysWithItsCard)
{
    for (const bool bLower : {true, false}) {
        SCOPED_TRACE(bLower ? "desk 2's card has the lower id" : "desk 1's card has the lower id");
        fresh(3);
        for (int n = 1; n <= 3; ++n)
            start(n);
        accept(2, "Q75", "Bob");
        rowsFor(2, "Bob", "bob-old");
        rowsFor(2, "Bob", "bob-kept");
        awayFor([&] {
            accept(2, "Q71", "Zoe");
            giveId(2, "Zoe", bLower ? kLowId : kHighId);
            update(2, "Zoe", "CITY", "Riga");
        });
        start(2);
        rowsFor(2, "Zoe", "measured-at-2");
        start(3); // desk 3 takes desk 2's Zoe and goes away
        awayFor([&] {
            accept(1, "Q72", "Zoe");
            giveId(1, "Zoe", bLower ? kHighId : kLowId);
            update(1, "Zoe", "CITY", "Oslo");
            rowsFor(1, "Zoe", "measured-at-1");
        });
        start(1); // one person: the cards merge
        start(2);
        ASSERT_EQ(names(desk(2), kClients), (QStringList{"Bob", "Zoe"}));
        ASSERT_EQ(rowsUnder(2).value("measured-at-2"), QStringList(4, QStringLiteral("Zoe")));
        rowsFor(2, "Zoe", "after-the-merge-at-2");
        removeRowsMarked(2, "bob-old");
        ASSERT_TRUE(gbak({"-b", desk(2), aside("desk2.fbk")}));
        ASSERT_TRUE(gbak({"-c", aside("desk2.fbk"), aside("desk2.fdb")}));
        QFile::remove(desk(2));
        ASSERT_TRUE(QFile::rename(aside("desk2.fdb"), desk(2)));
        QFile::remove(aside("desk2.fbk"));
        awayFor([&] { edit(3, "Zoe", "Zoey"); }); // it has not heard of the merge
        const qsizetype from = logText().size();
        for (int round = 0; round < 2; ++round)
            for (int n = 1; n <= 3; ++n)
                start(n);
        for (const QString &path : {shared(), desk(1), desk(2), desk(3)}) {
            SCOPED_TRACE(path.toStdString());
            const QString table = path == shared() ? kTable1 : kClients;
            EXPECT_EQ(names(path, table), (QStringList{"Bob", "Zoe", "Zoey"}));
            EXPECT_EQ(column(path, table, QStringLiteral("CITY")).value("Zoe"), "Oslo") << "desk 1's card keeps its own values";
            EXPECT_EQ(column(path, table, QStringLiteral("CITY")).value("Zoey"), "Riga") << "desk 2's card keeps its own values";
        }
        const QStringList zoe(4, QStringLiteral("Zoe")), zoey(4, QStringLiteral("Zoey"));
        const QMap<QString, QStringList> atTwo = rowsUnder(2);
        EXPECT_EQ(atTwo.value("measured-at-2"), zoey);
        // Made for the card that stayed: desk 2's where its id is the lower.
        EXPECT_EQ(atTwo.value("after-the-merge-at-2"), bLower ? zoey : zoe);
        EXPECT_EQ(atTwo.value("bob-kept"), QStringList(4, QStringLiteral("Bob")));
        EXPECT_FALSE(atTwo.contains("bob-old"));
        EXPECT_EQ(rowsUnder(1).value("measured-at-1"), zoe);
        const QString log = logText().mid(from);
        EXPECT_TRUE(log.contains(QLatin1String("both stand again"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QLatin1String("ERROR"))) << log.toStdString();
        for (int n = 1; n <= 3; ++n)
            EXPECT_TRUE(PendingPushes(desk(n)).isEmpty());
    }
}

// A working database of the version whose rows did not hold their cards, upgraded: its rows
// take the card that holds their code, or the card that version named them for (rows that went
// with a card into another, MERGED_ROWS) where that name still leads to the card they are
// under; when the merge is undone afterwards, they go back with their own card.
TEST_F(SyncRows, AnUpgradedWorkingDatabaseGivesEachRowTheCardItWasMadeFor)
{
    fresh(3);
    for (int n = 1; n <= 3; ++n)
        start(n);
    acceptAway(2, "Q71", "Zoe", kHighId, "Riga");
    start(2);
    rowsFor(2, "Zoe", "measured-at-2");
    start(3);
    acceptAway(1, "Q72", "Zoe", kLowId, "Oslo");
    start(1);
    start(2); // desk 2's Zoe went into desk 1's: her rows are under Q72 here
    rowsFor(2, "Zoe", "after-the-merge-at-2");
    // Desk 2's database as that version left it: its rows carry no card, and those that went
    // with desk 2's card are named for it.
    synctest::asMadeBeforeRowsHeldTheirCards(desk(2), kClients);
    const QByteArray went = kHighId;
    synctest::exec(desk(2), QStringLiteral("INSERT INTO MERGED_ROWS (CARD_ID, TABLE_NAME, ROW_KEY) SELECT ?, 'TESTS', CAST(CAST(CODE_TEST AS "
                                           "VARCHAR(60)) AS VARCHAR(64) CHARACTER SET OCTETS) FROM TESTS WHERE TYPEZONE = 'measured-at-2'"),
                   {went});
    for (const auto &[table, marker] : {std::pair{"TEST_RESULTS", "CAST(RESULTS AS VARCHAR(100))"}, {"COLOR", "RESULTS_COLOR"},
                                        {"INQUIRER_BUFER", "LANGUAGE"}})
        synctest::exec(desk(2),
                       QStringLiteral("INSERT INTO MERGED_ROWS (CARD_ID, TABLE_NAME, ROW_KEY) SELECT ?, '%1', CAST(RDB$DB_KEY AS "
                                      "VARCHAR(64) CHARACTER SET OCTETS) FROM %1 WHERE %2 = 'measured-at-2'")
                           .arg(QLatin1String(table), QLatin1String(marker)),
                       {went});
    start(2); // upgraded
    const QStringList zoe(4, QStringLiteral("Zoe")), zoey(4, QStringLiteral("Zoey"));
    EXPECT_EQ(rowsUnder(2).value("measured-at-2"), zoe);
    EXPECT_EQ(synctest::rows(desk(2), QStringLiteral("SELECT COUNT(*) FROM TESTS WHERE TYPEZONE = 'measured-at-2' AND CARD_ID = ?"), {went}),
              (QList<QVariantList>{{1}}));
    EXPECT_TRUE(synctest::rows(desk(2), QStringLiteral("SELECT 1 FROM MERGED_ROWS")).isEmpty());
    awayFor([&] { edit(3, "Zoe", "Zoey"); }); // desk 3 has not heard of the merge
    const qsizetype from = logText().size();
    for (int round = 0; round < 2; ++round)
        for (int n = 1; n <= 3; ++n)
            start(n);
    EXPECT_EQ(names(desk(2), kClients), (QStringList{"Zoe", "Zoey"}));
    EXPECT_EQ(rowsUnder(2).value("measured-at-2"), zoey);
    EXPECT_EQ(rowsUnder(2).value("after-the-merge-at-2"), zoe);
    EXPECT_FALSE(logText().mid(from).contains(QLatin1String("ERROR"))) << logText().mid(from).toStdString();
}

// A correction made knowing of the merge keeps it: the one card takes the new name, with the
// rows of both.
TEST_F(SyncRows, ACorrectionMadeKnowingOfAMergeKeepsIt)
{
    fresh(2);
    start(1);
    start(2);
    awayFor([&] {
        accept(1, "Q71", "Zoe");
        giveId(1, "Zoe", kLowId);
        rowsFor(1, "Zoe", "of-1");
        accept(2, "Q72", "Zoe");
        giveId(2, "Zoe", kHighId);
        rowsFor(2, "Zoe", "of-2");
    });
    start(1);
    start(2); // desk 2's card went into desk 1's
    edit(2, "Zoe", "Zoey");
    for (int round = 0; round < 2; ++round)
        for (int n = 1; n <= 2; ++n)
            start(n);
    for (int n = 1; n <= 2; ++n)
        EXPECT_EQ(names(desk(n), kClients), QStringList{"Zoey"});
    EXPECT_EQ(rowsUnder(1).value("of-1"), QStringList(4, QStringLiteral("Zoey")));
    EXPECT_EQ(rowsUnder(2).value("of-2"), QStringList(4, QStringLiteral("Zoey")));
}

namespace {

// One damaged record, and what a desk does after it (see the tests below).
class SyncDamage : public SyncHistory {
protected:
    struct Case {
        const char *what;
        bool working;  // desk 1's working database, else the shared one
        bool heldBack; // Ann's card stays as it is on both sides until mended
        QStringList sql; // run with the triggers as they are
        // The rename was made where the records and their triggers were gone: without a
        // history, it is written over by the change the shared database counted, and logged.
        bool unrecorded = false;
    };
    QStringList quietly(const QString &table, const QString &sql) const
    {
        const QString off = QStringLiteral("ALTER TRIGGER %1_ROW_WRITES INACTIVE;ALTER TRIGGER %1_CARD_ID INACTIVE;ALTER TRIGGER %1_JOURNAL INACTIVE");
        const QString on = QStringLiteral("ALTER TRIGGER %1_ROW_WRITES ACTIVE;ALTER TRIGGER %1_CARD_ID ACTIVE;ALTER TRIGGER %1_JOURNAL ACTIVE");
        return (off + u';' + sql + u';' + on).arg(table).split(u';');
    }
    void run(const QList<Case> &cases)
    {
        // Every case starts from the same practice: made once, then its files put back.
        std::optional<Snapshot> practice;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            q7test::releaseAttachments();
            if (practice) {
                practice->restore();
            } else {
                fresh(2);
                accept(1, "Q71", "Ann");
                measure(1, "Ann");
                accept(1, "Q72", "Bob");
                accept(1, "Q73", "Cleo");
                start(2);
                start(1);
                if (HasFatalFailure())
                    return;
                q7test::releaseAttachments();
                practice.emplace(everyFile());
            }
            for (const QString &sql : c.sql)
                synctest::exec(c.working ? desk(1) : shared(), sql);
            const qsizetype from = logText().size();
            edit(1, "Ann", "Annabel");
            accept(1, "Q74", "Nia");
            for (int round = 0; round < 2; ++round)
                for (int n = 1; n <= 2; ++n)
                    start(n);
            const QString log = logText().mid(from);
            EXPECT_FALSE(log.contains(QLatin1String("ERROR"))) << log.toStdString();
            const QString ann = c.unrecorded ? QStringLiteral("Ann") : QStringLiteral("Annabel");
            const QStringList all{ann, "Bob", "Cleo", "Nia"};
            if (c.unrecorded) {
                EXPECT_TRUE(log.contains(QLatin1String("had no history here")) && log.contains(QLatin1String("NAME=Annabel")))
                    << log.toStdString();
            }
            for (const QString &path : {desk(1), desk(2), shared()}) {
                SCOPED_TRACE(path.toStdString());
                const QStringList there = names(path, path == shared() ? kTable1 : kClients);
                if (!c.heldBack) {
                    EXPECT_EQ(there, all);
                    continue;
                }
                // Ann's card as each side had it; the others everywhere.
                EXPECT_EQ(there.filter(QRegularExpression(QStringLiteral("^Ann"))).size(), 1) << there.join(u' ').toStdString();
                for (const char *name : {"Bob", "Cleo", "Nia"})
                    EXPECT_TRUE(there.contains(QLatin1String(name))) << name;
            }
            EXPECT_EQ(synctest::rows(desk(1), QStringLiteral("SELECT C.NAME FROM TESTS T JOIN CLIENTS C ON C.CODE_CLIENT = T.CODE_CLIENT")),
                      (QList<QVariantList>{{ann}}));
            EXPECT_TRUE(PendingPushes(desk(1)).isEmpty()) << "nothing owed";
        }
    }
};

} // namespace

// One damaged record of the shared database holds back at most the card it names, or is mended
// from the rows and the desks' own records: every other card goes on, later changes reach the
// other desk, no synchronisation ends in an error (a unique key of a client code above all), and
// no person stands twice. Desk 1 renames Ann (who has a test) and accepts Nia after each damage.
TEST_F(SyncDamage, OfTheSharedDatabaseHoldsBackAtMostItsCardAndNeverMakesOnePersonTwo)
{
    run({
        {"Ann's record takes Bob's code", false, false, {"UPDATE CARD_VERSIONS SET CODE = 'Q72' WHERE CODE = 'Q71'"}},
        {"Ann's record takes a code no row has", false, false, {"UPDATE CARD_VERSIONS SET CODE = 'Q799' WHERE CODE = 'Q71'"}},
        {"Ann's record names another card", false, false,
         {"UPDATE CARD_VERSIONS SET CARD_ID = GEN_UUID() WHERE CODE = 'Q71'"}},
        {"Ann's record gone", false, false, {"DELETE FROM CARD_VERSIONS WHERE CODE = 'Q71'"}},
        {"Ann's record without its row", false, false, quietly(kTable1, QStringLiteral("DELETE FROM TABLE1 WHERE CODE_CLIENT = 'Q71'"))},
        {"Ann's row without its card", false, false, quietly(kTable1, QStringLiteral("UPDATE TABLE1 SET CARD_ID = NULL WHERE CODE_CLIENT = 'Q71'"))},
        {"Ann's row with Bob's card", false, false,
         quietly(kTable1, QStringLiteral("UPDATE TABLE1 SET CARD_ID = (SELECT CARD_ID FROM TABLE1 WHERE CODE_CLIENT = 'Q72') WHERE "
                                         "CODE_CLIENT = 'Q71'"))},
        {"Ann's person", false, false, {"UPDATE CARD_VERSIONS SET PERSON = (SELECT PERSON FROM CARD_VERSIONS WHERE CODE = 'Q72') WHERE CODE = 'Q71'"}},
        {"Ann's writes", false, false, {"UPDATE CARD_VERSIONS SET WRITES = x'0102030405' WHERE CODE = 'Q71'"}},
        {"Ann's kept values", false, false, {"UPDATE CARD_VERSIONS SET SIBLINGS = x'ff00ff' WHERE CODE = 'Q71'"}},
        {"Ann's rows code", false, false, {"UPDATE CARD_VERSIONS SET ROWS_CODE = 'Q72' WHERE CODE = 'Q71'"}},
        {"Ann's LIVE", false, false, {"UPDATE CARD_VERSIONS SET LIVE = 0 WHERE CODE = 'Q71'"}},
        {"Ann's changed-at", false, false, {"UPDATE CARD_VERSIONS SET CHANGED_AT = TIMESTAMP '0001-01-01 00:00:00' WHERE CODE = 'Q71'"}},
        {"Ann's version of bytes that are no version", false, true, {"UPDATE CARD_VERSIONS SET VERSION = x'0102' WHERE CODE = 'Q71'"}},
        {"Ann's version NULL", false, true, {"UPDATE CARD_VERSIONS SET VERSION = NULL WHERE CODE = 'Q71'"}},
        {"the records emptied", false, false, {"DELETE FROM CARD_VERSIONS"}},
        {"the records and their triggers dropped", false, false,
         {"DROP TRIGGER TABLE1_ROW_WRITES", "DROP TRIGGER TABLE1_CARD_ID", "DROP TABLE CARD_VERSIONS"}},
        {"the trigger of the records dropped", false, false, {"DROP TRIGGER TABLE1_ROW_WRITES", "DROP TRIGGER TABLE1_CARD_ID"}},
    });
}

// The same of a desk's working database.
TEST_F(SyncDamage, OfAWorkingDatabaseHoldsBackAtMostItsCardAndNeverMakesOnePersonTwo)
{
    run({
        {"desk 1's record of Ann takes Bob's code", true, false, {"UPDATE CARD_VERSIONS SET CODE = 'Q72' WHERE CODE = 'Q71'"}},
        {"desk 1's record of Ann names another card", true, false, {"UPDATE CARD_VERSIONS SET CARD_ID = GEN_UUID() WHERE CODE = 'Q71'"}},
        {"desk 1's record of Ann gone", true, false, {"DELETE FROM CARD_VERSIONS WHERE CODE = 'Q71'"}},
        {"desk 1's record of Ann without LIVE", true, false, {"UPDATE CARD_VERSIONS SET LIVE = 0 WHERE CODE = 'Q71'"}},
        {"desk 1's writes of Ann, bytes that are no whole dot", true, false,
         {"UPDATE CARD_VERSIONS SET WRITES = x'0102030405' WHERE CODE = 'Q71'"}},
        {"desk 1's row of Ann without its card", true, false,
         quietly(kClients, QStringLiteral("UPDATE CLIENTS SET CARD_ID = NULL WHERE CODE_CLIENT = 'Q71'"))},
        {"desk 1's version of Ann NULL", true, true, {"UPDATE CARD_VERSIONS SET VERSION = NULL WHERE CODE = 'Q71'"}},
        {"desk 1's records emptied", true, false, {"DELETE FROM CARD_VERSIONS"}},
        {"desk 1's records and their triggers dropped", true, false,
         {"DROP TRIGGER CLIENTS_ROW_WRITES", "DROP TRIGGER CLIENTS_CARD_ID", "DROP TABLE CARD_VERSIONS"},
         true},
    });
}

// Two cards one desk holds as one person (a duplicate the practitioner keeps, or namesakes born
// on one day, accepted or corrected so there) stay two at every desk.
TEST_F(SyncHistory, TwoCardsOneDeskHoldsAsOnePersonStayTwo)
{
    fresh(2);
    accept(1, "Q71", "Ann");
    accept(1, "Q72", "Ann");
    accept(1, "Q73", "Anja");
    start(2);
    edit(1, "Anja", "Ann");
    for (int round = 0; round < 2; ++round)
        for (int n = 1; n <= 2; ++n)
            start(n);
    EXPECT_EQ(names(shared(), kTable1), (QStringList{"Ann", "Ann", "Ann"}));
    EXPECT_EQ(list(desk(1), kClients), list(shared(), kTable1));
    EXPECT_EQ(list(desk(2), kClients), list(shared(), kTable1));
    EXPECT_FALSE(logText().contains(QLatin1String("is the same person as")));
}

// Every shared record's stored person set to one value (damage, or another program) makes no
// two people one card: the cards' own values say who they are.
TEST_F(SyncHistory, AStoredPersonNeverMakesTwoPeopleOne)
{
    fresh(2);
    accept(1, "Q71", "Ann");
    accept(1, "Q72", "Cleo");
    accept(1, "Q73", "Dora");
    start(2);
    synctest::exec(shared(), QStringLiteral("UPDATE CARD_VERSIONS SET PERSON = ?"), {kLowId});
    edit(2, "Dora", "Dorothea");
    synctest::forgetSharedBases(desk(2)); // and a full comparison, as a desk that joins makes
    accepted_ = {{"Ann", true}, {"Cleo", true}, {"Dorothea", true}};
    expectOneListWithEveryoneInPlace();
    EXPECT_FALSE(logText().contains(QLatin1String("is the same person as")));
}

// A shared record that cannot be counted on, as another program or a damage leaves it: a
// version whose counters claim more changes than were ever counted, or none where the card has
// a row and a history. That card stays as it is on both sides, said in the log at every start
// (the rename made here, and the deletion made at the other desk, are not taken back); every
// other card goes on, and no start ends in an error.
TEST_F(SyncHistory, ASharedRecordThatCannotBeCountedOnStopsOnlyItsCard)
{
    struct Case {
        const char *what;
        std::function<void()> damage;
    };
    const QList<Case> cases = {
        {"its counters raised as far as they go",
         [this] {
             forgeSharedVersion("Q71", [](cards::Version &v) {
                 cards::VersionVector raised;
                 for (const auto &e : v.vector.entries())
                     raised.set(e.replica, cards::kMaxCounter);
                 v.vector = raised;
             });
         }},
        {"no version",
         [this] { synctest::exec(shared(), QStringLiteral("UPDATE CARD_VERSIONS SET VERSION = NULL WHERE CODE = 'Q71'")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh(2);
        accept(1, "Q71", "Ann");
        accept(1, "Q72", "Bob");
        start(2);
        c.damage();
        const qsizetype from = logText().size();
        edit(1, "Ann", "Anna");
        edit(1, "Bob", "Bobby");
        remove(2, "Ann");
        accept(1, "Q73", "Carl");
        for (int round = 0; round < 2; ++round)
            for (int n = 1; n <= 2; ++n)
                start(n);
        EXPECT_EQ(names(desk(1), kClients), (QStringList{"Anna", "Bobby", "Carl"}));
        EXPECT_EQ(names(desk(2), kClients), (QStringList{"Bobby", "Carl"}));
        const QString log = logText().mid(from);
        EXPECT_GE(log.count(QLatin1String("Q71 is left as it is on both sides: its version in the shared client database cannot be "
                                          "counted on")),
                  4)
            << log.toStdString();
        EXPECT_FALSE(log.contains(QLatin1String("ERROR"))) << log.toStdString();
    }
}

// A card that went into a card this desk cannot take (its shared record damaged, and never held
// here): the tests that went with it wait for that card, and are under it here at the first
// start after the record is mended, though that start looks only at what changed.
TEST_F(SyncHistory, TestsOfACardThatWentIntoACardRefusedHereFollowItOnceItIsMended)
{
    fresh(2);
    start(1);
    start(2);
    awayFor([&] {
        accept(1, "Q71", "Cleo");
        giveId(1, "Cleo", kHighId);
        accept(2, "Q71", "Cleo");
        giveId(2, "Cleo", kLowId);
    });
    start(2);
    const QVariant version = synctest::scalar(shared(), QStringLiteral("SELECT VERSION FROM CARD_VERSIONS WHERE CODE = 'Q71'"));
    synctest::exec(shared(), QStringLiteral("UPDATE CARD_VERSIONS SET VERSION = NULL WHERE CODE = 'Q71'"));
    start(1); // desk 1's Cleo takes another code: the card refused holds Q71
    start(2); // desk 1's Cleo goes into desk 2's
    measure(1, "Cleo");
    start(1); // the test has no card here to go to yet
    synctest::exec(shared(), QStringLiteral("UPDATE CARD_VERSIONS SET VERSION = ? WHERE CODE = 'Q71'"), {version});
    start(1);
    EXPECT_EQ(list(desk(1), kClients), (QMap<QString, QString>{{"Q71", "Cleo"}}));
    EXPECT_EQ(testedUnder(1), QStringList{"Q71"});
    accepted_ = {{"Cleo", true}};
    expectOneListWithEveryoneInPlace();
}

// The values a card gone into another had are kept in its record beside the row, and a merge
// undone needs them. Unreadable there, they hold the card back as a version that cannot be read
// does: it is never written deleted by itself nor given other values, and once its record is
// put right, the correction made without knowledge of the merge undoes it at every desk.
TEST_F(SyncHistory, ValuesKeptBesideThatCannotBeReadHoldTheirCardBackUntilPutRight)
{
    fresh(3);
    for (int n = 1; n <= 3; ++n)
        start(n);
    acceptAway(1, "Q71", "Zoe", kLowId, "Oslo");
    start(1);
    start(3); // desk 3 takes desk 1's Zoe and goes away
    acceptAway(2, "Q72", "Zoe", kHighId, "Riga");
    start(2); // one person: desk 2's card goes into desk 1's
    start(1);
    const QString went = QStringLiteral("SELECT SIBLINGS FROM CARD_VERSIONS WHERE CARD_ID = ?");
    const QVariant kept = synctest::scalar(shared(), went, {kHighId});
    ASSERT_FALSE(kept.toByteArray().isEmpty()) << "the values desk 2's card had are kept beside";
    synctest::exec(shared(), QStringLiteral("UPDATE CARD_VERSIONS SET SIBLINGS = x'ff00ff07' WHERE CARD_ID = ?"), {kHighId});
    awayFor([&] { edit(3, "Zoe", "Zoey"); }); // it has not heard of the merge
    const qsizetype from = logText().size();
    for (int n = 1; n <= 3; ++n)
        start(n);
    EXPECT_TRUE(logText().mid(from).contains(QLatin1String("cannot be counted on"))) << logText().mid(from).toStdString();
    synctest::exec(shared(), QStringLiteral("UPDATE CARD_VERSIONS SET SIBLINGS = ? WHERE CARD_ID = ?"), {kept, kHighId});
    accepted_ = {{"Zoe", true}, {"Zoey", true}};
    expectOneListWithEveryoneInPlace();
    for (const QString &path : {shared(), desk(1), desk(2), desk(3)}) {
        SCOPED_TRACE(path.toStdString());
        const QString table = path == shared() ? kTable1 : kClients;
        EXPECT_EQ(column(path, table, QStringLiteral("CITY")), (QMap<QString, QString>{{"Zoe", "Riga"}, {"Zoey", "Oslo"}}));
    }
}

// A card at the end of the code space (Q799999999 in a column of ten) never stops the
// synchronisation: a card that meets another client under its code takes a code no database
// holds or has held.
TEST_F(SyncHistory, ACardAtTheEndOfTheCodesNeverStopsTheNumbering)
{
    fresh(2);
    start(1);
    start(2);
    synctest::addClient(shared(), kTable1, {"Q799999999", "Top"});
    accepted_.insert("Top", true);
    startAll();
    awayFor([&] {
        accept(1, "Q71", "Ann");
        accept(2, "Q71", "Bob");
        measure(2, "Bob");
    });
    expectOneListWithEveryoneInPlace();
    const QStringList codes = list(shared(), kTable1).keys();
    EXPECT_EQ(codes.size(), 3);
    for (const QString &code : codes)
        EXPECT_LE(code.size(), 10) << code.toStdString();
    EXPECT_TRUE(logText().contains(QLatin1String("given to Bob S as"))) << logText().toStdString();
}

// Databases the version before synchronised, whose versions count the changes of a desk under
// its id: upgraded, they keep those versions, and a desk that meets a new shared database first
// brings its cards along (the counters its versions hold are learnt, not refused); later
// changes go everywhere; a counter above what was counted is still refused.
TEST_F(SyncHistory, VersionsCountedByTheVersionBeforeGoOnAfterTheUpgrade)
{
    fresh(2);
    accept(1, "Q71", "Ann");
    accept(1, "Q72", "Bob");
    accept(2, "Q73", "Carl");
    startAll();
    // Every version as the version before wrote it: desk 1 counted every change.
    const cards::Id deskOne = cards::Id::fromBytes(QByteArray(16, '\x11'));
    quint64 counted = 0;
    for (const QString &code : list(shared(), kTable1).keys()) {
        ++counted;
        for (const QString &path : {shared(), desk(1), desk(2)}) {
            const QByteArray bytes =
                synctest::scalar(path, QStringLiteral("SELECT VERSION FROM CARD_VERSIONS WHERE CODE = ? AND LIVE = 1"), {code}).toByteArray();
            std::optional<cards::Version> v = cards::decode(bytes);
            ASSERT_TRUE(v.has_value());
            cards::Sibling s = *v->shown();
            s.dot = {deskOne, counted};
            cards::Version old;
            old.vector.set(deskOne, counted);
            old.siblings = {s};
            synctest::exec(path, QStringLiteral("UPDATE CARD_VERSIONS SET VERSION = ? WHERE CODE = ? AND LIVE = 1"), {cards::encode(old), code});
        }
    }
    synctest::exec(desk(1), QStringLiteral("UPDATE REPLICA SET ID = ?, COUNTER = ?"), {deskOne.bytes(), qint64(counted)});
    synctest::exec(shared(), QStringLiteral("DELETE FROM REPLICA_PEERS"));
    synctest::exec(shared(), QStringLiteral("INSERT INTO REPLICA_PEERS (ID, COUNTER, HELD) VALUES (?, ?, 1)"), {deskOne.bytes(), qint64(counted)});
    for (const QString &path : {desk(1), desk(2)})
        synctest::asMadeBeforeWritesHadDots(path, kClients);
    synctest::asMadeBeforeWritesHadDots(shared(), kTable1);
    const qsizetype from = logText().size();
    // Desk 2 meets a new shared database first: it has never met desk 1.
    ASSERT_TRUE(QFile::rename(shared(), aside("practice.fdb")));
    ASSERT_EQ(StartNewSharedBase(desk(2)), NewSharedBase::Done) << logText().mid(from).toStdString();
    EXPECT_EQ(names(shared(), kTable1), (QStringList{"Ann", "Bob", "Carl"}));
    edit(2, "Ann", "Anna");
    QFile::remove(shared());
    ASSERT_TRUE(QFile::rename(aside("practice.fdb"), shared()));
    edit(1, "Bob", "Bobby");
    accepted_ = {{"Anna", true}, {"Bobby", true}, {"Carl", true}};
    expectOneListWithEveryoneInPlace();
    EXPECT_FALSE(logText().mid(from).contains(QLatin1String("cannot be counted on"))) << logText().mid(from).toStdString();
    EXPECT_EQ(synctest::scalar(shared(), QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TABLE1_VERSIONS'")).toInt(), 0);
    // A counter above what desk 1 counted is refused.
    forgeSharedVersion("Q73", [&](cards::Version &v) { v.vector.set(deskOne, counted + 5); });
    edit(1, "Carl", "Carlo");
    EXPECT_TRUE(logText().contains(QLatin1String("Q73 is left as it is on both sides")));
}
