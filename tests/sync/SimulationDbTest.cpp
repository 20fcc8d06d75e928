// The synchronisation's rules proven by simulation through the real databases: the scenarios
// of tests/sync/Simulation.h, each desk a working database of its own and each shared database
// a file, the cards written as the card editor writes them (the owed record first, then the
// row), every synchronisation the program's own (SynchronizeTable: the start-up pull, the push
// of a card), kills between the commits of a synchronisation, copies of the shared file put
// back and backups made and restored with gbak. A failing seed prints its shortest scenario.

#include "core/CardStore.h"
#include "core/SessionLog.h"
#include "core/Synchronization.h"
#include "core/UserFolders.h"
#include "platform/Checkpoint.h"
#include "platform/Clock.h"
#include "platform/db/Db.h"
#include "tests/support/DbSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/Simulation.h"
#include "tests/sync/SyncFixture.h"
#include "tests/sync/SyncSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

using namespace simtest;
using cards::Id;
using cards::Values;

namespace {

struct Killed {};

// One attachment per database file, kept between the steps of a scenario (the program's own
// attachments then find the database open), let go before a file is copied or replaced.
class Files {
public:
    QList<QVariantList> rows(const QString &path, const QString &sql, const QVariantList &params = {})
    {
        Conn &c = conn(path);
        auto out = plat::db::selectRows(&c.db, &c.tr, QStringLiteral("Simulation"), sql, params);
        c.tr.Commit();
        return out;
    }
    void exec(const QString &path, const QString &sql, const QVariantList &params = {})
    {
        Conn &c = conn(path);
        plat::db::execute(&c.db, &c.tr, QStringLiteral("Simulation"), sql, params);
        c.tr.Commit();
    }
    void release() { conns_.clear(); }

private:
    struct Conn {
        plat::db::Database db;
        plat::db::Transaction tr;
    };
    Conn &conn(const QString &path)
    {
        auto &c = conns_[path];
        if (!c) {
            c = std::make_unique<Conn>();
            c->db.setObjectName(QStringLiteral("Simulation"));
            c->db.setDatabaseName(path);
            c->db.setLogin(QStringLiteral("SYSDBA"), QString());
            c->tr.setDefaultDatabase(&c->db);
            c->db.Open();
        }
        return *c;
    }
    std::map<QString, std::unique_ptr<Conn>> conns_;
};

class DbDriver : public Driver {
public:
    DbDriver(const QString &root, const plat::UserFolders &folders) : root_(root), folders_(folders) {}
    ~DbDriver() override
    {
        files_.release();
        plat::setCheckpointHook({});
    }

    void open(int desks) override
    {
        for (int i = 0; i < desks; ++i) {
            const QString dir = root_ + QStringLiteral("/desk%1").arg(i);
            paths_.push_back(q7test::freshWorkingDatabase(dir));
            view_.push_back(-1);
        }
    }
    int newShared() override
    {
        const int n = int(paths_.size());
        paths_.push_back(q7test::freshSharedDatabase(root_ + QStringLiteral("/shared%1").arg(n)));
        return n;
    }
    int copyOf(int shared, bool gbak) override
    {
        files_.release();
        const int n = int(paths_.size());
        const QString dir = root_ + QStringLiteral("/shared%1").arg(n);
        QDir().mkpath(dir);
        const QString to = dir + QStringLiteral("/Commora.fdb");
        if (gbak) {
            const QString backup = dir + QStringLiteral("/Commora.fbk");
            run({QStringLiteral("-b"), paths_[size_t(shared)], backup});
            run({QStringLiteral("-c"), backup, to});
            QFile::remove(backup);
        } else {
            QFile::copy(paths_[size_t(shared)], to);
        }
        paths_.push_back(to);
        return n;
    }
    void putBack(int shared, int copy) override
    {
        files_.release();
        QFile::remove(paths_[size_t(shared)]);
        QFile::copy(paths_[size_t(copy)], paths_[size_t(shared)]);
    }
    void see(int desk, int shared) override { view_[size_t(desk)] = shared; }

    std::pair<Id, QString> accept(int desk, const Values &v, qint64 at) override
    {
        const QString base = paths_[size_t(desk)];
        QString code;
        do
            code = QStringLiteral("Q7%1").arg(files_.rows(base, QStringLiteral("SELECT GEN_ID(GEN_CLIENTS_ID, 1) FROM RDB$DATABASE"))
                                                  .value(0)
                                                  .value(0)
                                                  .toLongLong());
        while (!files_.rows(base, QStringLiteral("SELECT 1 FROM CLIENTS WHERE CODE_CLIENT = ?"), {code}).isEmpty());
        if (!OweClientPushes(base, {code}, OwedPush::Push))
            throw std::runtime_error("the owed record cannot be written");
        files_.exec(base,
                    QStringLiteral("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, CITY, SEX, DATECREATE, SKYPETYPE) "
                                   "VALUES (?, ?, ?, ?, ?, '1', DATE '2026-01-01', 0)"),
                    {code, v[0], v[1], v[2], v[3]});
        changedAt(base, code, at);
        return {idAt(desk, code), code};
    }
    void edit(int desk, const QString &code, const Values &v, qint64 at) override
    {
        const QString base = paths_[size_t(desk)];
        OweClientPushes(base, {code}, OwedPush::Push);
        files_.exec(base, QStringLiteral("UPDATE CLIENTS SET NAME = ?, SURNAME = ?, BIRTHDAY = ?, CITY = ? WHERE CODE_CLIENT = ?"),
                    {v[0], v[1], v[2], v[3], code});
        changedAt(base, code, at);
    }
    void remove(int desk, const QString &code, qint64 at) override
    {
        const QString base = paths_[size_t(desk)];
        OweClientPushes(base, {code}, OwedPush::Delete);
        const QString id = idAt(desk, code).hex();
        files_.exec(base, QStringLiteral("DELETE FROM CLIENTS WHERE CODE_CLIENT = ?"), {code});
        files_.exec(base, QStringLiteral("UPDATE CARD_VERSIONS SET CHANGED_AT = ? WHERE CARD_ID = ?"),
                    {QDateTime::fromMSecsSinceEpoch(at), QByteArray::fromHex(id.toLatin1())});
    }
    void measure(int desk, const QString &code, int test) override
    {
        QStringList columns, values;
        for (const char *side : {"L", "R"})
            for (const char *m : {"LU", "PC", "HT", "SI", "TH", "LI", "SP", "LV", "KI", "BL", "GB", "ST"}) {
                columns << QLatin1String(side) + QLatin1String(m);
                values << QStringLiteral("50");
            }
        files_.exec(paths_[size_t(desk)],
                    QStringLiteral("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE, TYPEZONE, %1) VALUES (?, ?, CURRENT_TIMESTAMP, "
                                   "?, %2)")
                        .arg(columns.join(u','), values.join(u',')),
                    {test + 1, code, QString::number(test)});
    }

    Outcome sync(int desk, const QString &push, qint64 now, int killAt) override
    {
        Outcome out;
        const int shared = view_[size_t(desk)];
        if (shared < 0)
            return out;
        out.reached = true;
        plat::UserFolders f = folders_;
        f.sharedBaseDir = QFileInfo(paths_[size_t(shared)]).absolutePath();
        SetAppFolders(f);
        plat::Clock::set(QDateTime::fromMSecsSinceEpoch(now));
        // The kill: after the working database's commit of a part (killAt even), or after both
        // of a part (odd), at part killAt / 2.
        int parts = 0;
        bool workingCommitted = false;
        plat::setCheckpointHook([&](const char *reached) {
            const QByteArray name(reached);
            if (name == "working part committed") {
                workingCommitted = true;
                if (killAt >= 0 && killAt % 2 == 0 && parts == killAt / 2)
                    throw Killed{};
            } else if (name == "shared part committed") {
                if (killAt >= 0 && killAt % 2 == 1 && parts == killAt / 2)
                    throw Killed{};
                ++parts;
            }
        });
        const qsizetype logFrom = QFile(SessionLogPath()).size();
        try {
            SynchronizeTable(paths_[size_t(desk)], QStringLiteral("CLIENTS"), push);
            out.ended = true;
        } catch (const Killed &) {
            // As a killed process leaves it: nothing more committed, both connections gone.
            Data->GeneralTransaction->Rollback();
            Data->LokalTransaction->Rollback();
            Data->GeneralDatabase->Close();
            Data->LokalDatabase->Close();
        }
        plat::setCheckpointHook({});
        plat::Clock::reset();
        out.settled = workingCommitted;
        out.report = LastSynchronisationReport();
        const QString log = QString::fromUtf8(q7test::readFile(SessionLogPath()).mid(logFrom));
        if (log.contains(QLatin1String("ERROR")))
            throw std::runtime_error(("the synchronisation failed: " + log).toStdString());
        return out;
    }

    std::vector<cards::Record> records(int db) override
    {
        std::vector<cards::Record> out;
        const QString table = db < int(view_.size()) ? QStringLiteral("CLIENTS") : QStringLiteral("TABLE1");
        for (const QVariantList &r :
             files_.rows(paths_[size_t(db)], QStringLiteral("SELECT V.CARD_ID, V.CODE, COALESCE(V.VERSION_MORE, V.VERSION), IIF(EXISTS (SELECT 1 FROM %1 T "
                                                            "WHERE T.CODE_CLIENT = V.CODE), 1, 0) FROM CARD_VERSIONS V WHERE "
                                                            "V.VERSION IS NOT NULL")
                                                 .arg(table))) {
            cards::Record rec;
            rec.id = Id::fromBytes(r[0].toByteArray());
            rec.code = r[1].toString();
            if (const auto v = cards::decode(r[2].toByteArray()))
                rec.version = *v;
            else
                rec.damaged = true;
            rec.rowMissing = !rec.damaged && !rec.version.deleted() && r[3].toInt() == 0;
            out.push_back(rec);
        }
        return out;
    }
    std::map<QString, Values> rows(int db) override
    {
        std::map<QString, Values> out;
        const QString table = db < int(view_.size()) ? QStringLiteral("CLIENTS") : QStringLiteral("TABLE1");
        for (const QVariantList &r :
             files_.rows(paths_[size_t(db)], QStringLiteral("SELECT TRIM(CODE_CLIENT), NAME, SURNAME, BIRTHDAY, CITY FROM %1").arg(table)))
            out[r[0].toString()] = {r[1], r[2], r[3].toDate(), r[4]};
        return out;
    }
    std::multimap<QString, int> tests(int desk) override
    {
        std::multimap<QString, int> out;
        for (const QVariantList &r : files_.rows(paths_[size_t(desk)], QStringLiteral("SELECT TRIM(CODE_CLIENT), TYPEZONE FROM TESTS")))
            out.emplace(r[0].toString(), r[1].toInt());
        return out;
    }
    Values worldValues(const Values &written) override
    {
        // The columns of CLIENTS after the code: NAME, SURNAME, BIRTHDAY, WEIGHT, HEIGHT, SEX, CITY, ...
        return {written.value(0), written.value(1), written.value(2).toDate(), written.value(6)};
    }
    Id idAt(int desk, const QString &code) override
    {
        return Id::fromBytes(files_.rows(paths_[size_t(desk)], QStringLiteral("SELECT CARD_ID FROM CARD_VERSIONS WHERE CODE = ? AND LIVE = 1"),
                                         {code})
                                 .value(0)
                                 .value(0)
                                 .toByteArray());
    }

private:
    void changedAt(const QString &base, const QString &code, qint64 at)
    {
        files_.exec(base, QStringLiteral("UPDATE CARD_VERSIONS SET CHANGED_AT = ? WHERE CODE = ? AND LIVE = 1"),
                    {QDateTime::fromMSecsSinceEpoch(at), code});
    }
    static void run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("gbak"), QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA")} + args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw std::runtime_error(("gbak failed: " + p.readAllStandardError()).toStdString());
    }

    QString root_;
    plat::UserFolders folders_;
    Files files_;
    std::vector<QString> paths_;
    std::vector<int> view_;
};

class SimulationThroughDatabases : public synctest::SyncProfile {
protected:
    QString runOne(const Scenario &s)
    {
        QTemporaryDir root;
        DbDriver driver(root.path(), folders);
        QString failure;
        try {
            failure = runScenario(s, driver);
        } catch (const std::exception &e) {
            failure = QStringLiteral("broke: %1").arg(QString::fromLocal8Bit(e.what()));
        }
        SetAppFolders(folders);
        return failure;
    }
};

// Seeds that once failed.
const std::uint64_t kSeedsThatFailed[] = {0};

} // namespace

TEST_F(SimulationThroughDatabases, RandomSeeds)
{
    const int count = qEnvironmentVariableIsSet("Q7_SIM_DB_SEEDS") ? qEnvironmentVariableIntValue("Q7_SIM_DB_SEEDS") : 30;
    const std::uint64_t first = qEnvironmentVariableIsSet("Q7_SIM_FIRST") ? qEnvironmentVariable("Q7_SIM_FIRST").toULongLong() : 1;
    // The seeds that once failed go with the run from the first seed on.
    std::vector<std::uint64_t> seeds;
    if (first == 1)
        seeds.assign(std::begin(kSeedsThatFailed), std::end(kSeedsThatFailed));
    for (std::uint64_t seed = first; seed < first + std::uint64_t(count); ++seed)
        seeds.push_back(seed);
    for (const std::uint64_t seed : seeds) {
        const Scenario s = scenarioOf(seed, 30);
        const QString failure = runOne(s);
        if (failure.isEmpty())
            continue;
        const Scenario shortest = simtest::shortest(s, [this](const Scenario &t) { return runOne(t); });
        ADD_FAILURE() << "seed " << seed << ": " << failure.toStdString() << "\nshortest scenario (" << runOne(shortest).toStdString()
                      << "):\n"
                      << shortest.text().toStdString();
        return;
    }
}
