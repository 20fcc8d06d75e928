// The synchronisation's rules proven by simulation through the real databases: the scenarios
// of tests/sync/Simulation.h, each desk a working database of its own and each shared database
// a file, the cards written as the card editor writes them (the owed record first, then the
// row) and as another program writes into a shared database (the triggers make the dots),
// every synchronisation the program's own (SynchronizeTable: the start-up pull, the push of a
// card), kills between the commits of a synchronisation and failures at a write, copies of files put back (a shared or a
// working database also through gbak), a working database copied to a second computer, records
// damaged and mended, rows removed and added with the triggers off, and imports of another
// desk's working database through the program's import. A failing seed prints its shortest
// scenario and its log.
//
// Through a Firebird server (SimulationThroughAServer): desks that start at the same moment are
// the real program (q7-kill-child), each in a process of its own reaching its working database
// and the shared one through the server, all let into their synchronisations at one moment; the
// oracle takes them in in the order in which they held the shared database, as the databases
// tell it afterwards. The rest of a scenario goes in this process, with the server's
// attachments gone (its programs have ended) before a file is copied or put back.

#include "core/CardStore.h"
#include "core/DataModule1.h"
#include "core/DatabaseMaintenance.h"
#include "core/SessionLog.h"
#include "core/Synchronization.h"
#include "core/UserFolders.h"
#include "platform/Checkpoint.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/db/Db.h"
#include "tests/support/DbSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/Simulation.h"
#include "tests/sync/SyncFixture.h"
#include "tests/sync/SyncSupport.h"
#include "tests/server/FirebirdServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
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
    // Whether the rows of a client table match the card records as the synchronisation checks
    // them (a file that went through gbak does not: its pull mends it).
    bool rowsMatchRecords(const QString &path, const QString &table)
    {
        Conn &c = conn(path);
        const bool match = cardstore::rowsMatchRecords(&c.db, &c.tr, QStringLiteral("Simulation"), table);
        c.tr.Commit();
        return match;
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

const QString kTestColumns = [] {
    QStringList columns;
    for (const char *side : {"L", "R"})
        for (const char *m : {"LU", "PC", "HT", "SI", "TH", "LI", "SP", "LV", "KI", "BL", "GB", "ST"})
            columns << QLatin1String(side) + QLatin1String(m);
    return columns.join(u',');
}();

class DbDriver : public Driver {
public:
    // throughAServer: desks that start at the same moment are the real program, each in a process
    // of its own (q7-kill-child), reaching the databases through the Firebird server this process
    // started (tests/server/FirebirdServer.h).
    DbDriver(const QString &root, const plat::UserFolders &folders, bool noting, bool throughAServer = false)
        : root_(root), folders_(folders), noting_(noting), throughAServer_(throughAServer)
    {
    }
    ~DbDriver() override
    {
        files_.release();
        plat::setCheckpointHook({});
    }

    bool throughDatabases() const override { return true; }
    int newWorking() override { return add(q7test::freshWorkingDatabase(folderFor()), true); }
    int newShared() override { return add(q7test::freshSharedDatabase(folderFor()), false); }
    int copyOf(int db, bool gbak) override
    {
        letGo();
        const QString dir = folderFor();
        const QString to = dir + u'/' + QFileInfo(path(db)).fileName();
        if (gbak) {
            const QString backup = dir + QStringLiteral("/backup.fbk");
            run({QStringLiteral("-b"), path(db), backup});
            run({QStringLiteral("-c"), backup, to});
            QFile::remove(backup);
        } else if (!QFile::copy(path(db), to)) {
            throw std::runtime_error("a database cannot be copied");
        }
        const int n = add(to, working_[size_t(db)]);
        kept_[n] = kept_[db];
        return n;
    }
    void putBack(int db, int copy) override
    {
        letGo();
        QFile::remove(path(db));
        if (!QFile::copy(path(copy), path(db)))
            throw std::runtime_error("a database cannot be put back");
        kept_[db] = kept_[copy];
        if (noting_)
            note(QStringLiteral("database %1 put back from %2").arg(db).arg(copy));
    }
    int workingFrom(int copy) override { return copyOf(copy, false); }

    Written accept(int db, const Values &v, qint64 at, const QString &given) override
    {
        const QString base = path(db);
        QString code = given;
        if (working_[size_t(db)]) {
            // The card editor: a new code from the generator, owed before the row is written.
            while (code.isEmpty() || !files_.rows(base, QStringLiteral("SELECT 1 FROM CLIENTS WHERE CODE_CLIENT = ?"), {code}).isEmpty())
                code = QStringLiteral("Q7%1").arg(
                    files_.rows(base, QStringLiteral("SELECT GEN_ID(GEN_CLIENTS_ID, 1) FROM RDB$DATABASE")).value(0).value(0).toLongLong());
            if (!OweClientPushes(base, {code}, OwedPush::Push))
                throw std::runtime_error("the owed record cannot be written");
        }
        files_.exec(base,
                    QStringLiteral("INSERT INTO %1 (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, CITY, SEX, DATECREATE, SKYPETYPE) "
                                   "VALUES (?, ?, ?, ?, ?, '1', DATE '2026-01-01', 0)")
                        .arg(table(db)),
                    {code, v[0], v[1], v[2], v[3]});
        const Id card = idAt(db, code);
        if (noting_)
            note(QStringLiteral("database %1: %2 accepted as %3 (%4)").arg(db).arg(text(v), code, card.hex().left(8)));
        return {card, code, written(db, card, at)};
    }
    Id edit(int db, const QString &code, const Values &v, qint64 at) override
    {
        const QString base = path(db);
        if (working_[size_t(db)])
            OweClientPushes(base, {code}, OwedPush::Push);
        if (noting_)
            note(QStringLiteral("database %1: %2 edited: %3").arg(db).arg(code, text(v)));
        files_.exec(base, QStringLiteral("UPDATE %1 SET NAME = ?, SURNAME = ?, BIRTHDAY = ?, CITY = ? WHERE CODE_CLIENT = ?").arg(table(db)),
                    {v[0], v[1], v[2], v[3], code});
        return written(db, idAt(db, code), at);
    }
    Id remove(int db, const QString &code, qint64 at) override
    {
        const QString base = path(db);
        if (working_[size_t(db)])
            OweClientPushes(base, {code}, OwedPush::Delete);
        if (noting_)
            note(QStringLiteral("database %1: %2 deleted").arg(db).arg(code));
        const Id card = idAt(db, code);
        files_.exec(base, QStringLiteral("DELETE FROM %1 WHERE CODE_CLIENT = ?").arg(table(db)), {code});
        return written(db, card, at);
    }
    QStringList followingTables() const override
    {
        return {QStringLiteral("TESTS"),         QStringLiteral("TEST_RESULTS"),       QStringLiteral("COLOR"),
                QStringLiteral("NEEDLE"),        QStringLiteral("INQUIRER_BUFER"),     QStringLiteral("INQUIRER_TREATMENT"),
                QStringLiteral("INQUIRER_CLIENT"), QStringLiteral("DOTS")};
    }
    // A row in each table, as the program's forms write them (the table's trigger gives it the
    // card of the client under its code), the number of the measurement in a column of its own.
    void measure(int db, const QString &code, int test, const QStringList &tables) override
    {
        if (noting_)
            note(QStringLiteral("database %1: %2 measured, test %3 (%4)").arg(db).arg(code).arg(test).arg(tables.join(u' ')));
        const QString number = QString::number(test);
        for (const QString &table : tables) {
            if (table == QLatin1String("TESTS"))
                files_.exec(path(db),
                            QStringLiteral("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE, TYPEZONE, %1) VALUES (?, ?, CURRENT_TIMESTAMP, ?, %2)")
                                .arg(kTestColumns, QStringList(24, QStringLiteral("50")).join(u',')),
                            {test + 1, code, number});
            else if (table == QLatin1String("TEST_RESULTS"))
                files_.exec(path(db), QStringLiteral("INSERT INTO TEST_RESULTS (TEST_DATE, RESULTS, ID_CLIENT) VALUES (CURRENT_TIMESTAMP, ?, ?)"),
                            {number, code});
            else if (table == QLatin1String("COLOR") || table == QLatin1String("NEEDLE"))
                files_.exec(path(db), QStringLiteral("INSERT INTO %1 (ID_CLIENT, \"DATE\", RESULTS_%1) VALUES (?, CURRENT_TIMESTAMP, ?)").arg(table),
                            {code, number});
            else if (table == QLatin1String("INQUIRER_BUFER"))
                files_.exec(path(db),
                            QStringLiteral("INSERT INTO INQUIRER_BUFER (ID_INQUIRER, ID_CLIENT, DATE_INQUIRER, DEGREE, POWER, SIDE, LANGUAGE) "
                                           "VALUES (?, ?, CURRENT_TIMESTAMP, '1', '2', 'L', 'en')"),
                            {test, code});
            else if (table == QLatin1String("INQUIRER_TREATMENT"))
                files_.exec(path(db),
                            QStringLiteral("INSERT INTO INQUIRER_TREATMENT (ID_CLIENT, DATE_INQUIRER, LANGUAGE, ZONE, POINT, NEED) "
                                           "VALUES (?, CURRENT_TIMESTAMP, 'en', 'A', 'B', ?)"),
                            {code, number});
            else if (table == QLatin1String("INQUIRER_CLIENT"))
                files_.exec(path(db),
                            QStringLiteral("INSERT INTO INQUIRER_CLIENT (ID, ID_CLIENT, ID_INQUIRER, DATE_INQUIRER, SIDE, POWER, DEGREE, LANGUAGE) "
                                           "VALUES (?, ?, ?, CURRENT_TIMESTAMP, 'R', '1', '2', 'en')"),
                            {test + 1, code, test});
            else if (table == QLatin1String("DOTS"))
                files_.exec(path(db), QStringLiteral("INSERT INTO DOTS (CODE_DOT, DOT1, TEST_DATE, CODE_CLIENT) VALUES (?, ?, CURRENT_TIMESTAMP, ?)"),
                            {test + 1, number, code});
        }
    }

    void damage(int db, const Id &card, Damage how) override
    {
        const QString base = path(db);
        Kept &k = kept_[db];
        if (how == Damage::Person) {
            if (noting_)
                note(QStringLiteral("database %1: every PERSON set to one value").arg(db));
            for (const QVariantList &r : files_.rows(base, QStringLiteral("SELECT CARD_ID, PERSON FROM CARD_VERSIONS")))
                k.persons[Id::fromBytes(r[0].toByteArray())] = r[1];
            files_.exec(base, QStringLiteral("UPDATE CARD_VERSIONS SET PERSON = ?"), {kOnePerson});
            return;
        }
        if (how == Damage::Gone) {
            if (noting_)
                note(QStringLiteral("database %1: the record of %2 deleted, its row kept").arg(db).arg(card.hex().left(8)));
            k.gone[card] = files_.rows(base, QStringLiteral("SELECT %1 FROM CARD_VERSIONS WHERE CARD_ID = ?").arg(kRecordColumns), {card.bytes()}).value(0);
            files_.exec(base, QStringLiteral("DELETE FROM CARD_VERSIONS WHERE CARD_ID = ?"), {card.bytes()});
            return;
        }
        if (ofColumn(how))
            return damageColumn(db, card, how);
        if (noting_)
            note(QStringLiteral("database %1: the record of %2 damaged (%3)").arg(db).arg(card.hex().left(8)).arg(int(how)));
        const QVariantList r =
            files_.rows(base, QStringLiteral("SELECT VERSION, VERSION_MORE FROM CARD_VERSIONS WHERE CARD_ID = ?"), {card.bytes()}).value(0);
        k.versions[card] = {r.value(0), r.value(1)};
        QVariant version;
        if (how == Damage::Raised) {
            const QByteArray bytes = r.value(0).toByteArray().isEmpty() ? r.value(1).toByteArray() : r.value(0).toByteArray();
            cards::Version v = *cards::decode(bytes);
            cards::VersionVector raised;
            for (const auto &e : v.vector.entries())
                raised.set(e.replica, cards::kMaxCounter);
            v.vector = raised;
            version = cards::encode(v);
        } else if (how == Damage::Garbage) {
            version = QByteArray("\x01\x07garbage\xff\xfe", 12);
        }
        files_.exec(base, QStringLiteral("UPDATE CARD_VERSIONS SET VERSION = ?, VERSION_MORE = NULL WHERE CARD_ID = ?"),
                    {version, card.bytes()});
    }
    void mend(int db, const Id &card, Damage how) override
    {
        const QString base = path(db);
        Kept &k = kept_[db];
        if (noting_)
            note(QStringLiteral("database %1: mended (%2)").arg(db).arg(card.isNull() ? QStringLiteral("PERSON") : card.hex().left(8)));
        if (how == Damage::Person) {
            for (const auto &[id, person] : k.persons)
                files_.exec(base, QStringLiteral("UPDATE CARD_VERSIONS SET PERSON = ? WHERE CARD_ID = ? AND PERSON = ?"),
                            {person, id.bytes(), kOnePerson});
            k.persons.clear();
            return;
        }
        if (how == Damage::Gone) {
            // Where it still holds, and this database's record was kept (not that of a copy).
            if (holds(db, card, how) && k.gone.contains(card))
                files_.exec(base, QStringLiteral("INSERT INTO CARD_VERSIONS (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(kRecordColumns),
                            k.gone.at(card));
            k.gone.erase(card);
            return;
        }
        if (ofColumn(how)) {
            if (holds(db, card, how)) {
                const auto &[column, was] = k.columns.at(card);
                // A code and LIVE as the record's row has them.
                QString value = QStringLiteral("?");
                QVariantList params{was};
                if (how == Damage::Code || how == Damage::CodeTwice) {
                    value = QStringLiteral("COALESCE((SELECT FIRST 1 TRIM(CODE_CLIENT) FROM %1 WHERE CARD_ID = ?), ?)").arg(table(db));
                    params = {card.bytes(), was};
                } else if (how == Damage::Live) {
                    value = QStringLiteral("IIF(EXISTS (SELECT 1 FROM %1 WHERE CARD_ID = ?), 1, 0)").arg(table(db));
                    params = {card.bytes()};
                }
                files_.exec(base, QStringLiteral("UPDATE CARD_VERSIONS SET %1 = %2 WHERE CARD_ID = ?").arg(column, value), params << card.bytes());
            }
            k.columns.erase(card);
            k.damaged.erase(card);
            return;
        }
        const auto &[version, more] = k.versions.at(card);
        files_.exec(base, QStringLiteral("UPDATE CARD_VERSIONS SET VERSION = ?, VERSION_MORE = ? WHERE CARD_ID = ?"),
                    {version, more, card.bytes()});
        k.versions.erase(card);
    }

    bool holds(int db, const Id &card, Damage how) override
    {
        const QString base = path(db);
        if (!ofColumn(how)) {
            const Kept &k = kept_[db];
            return how == Damage::Person ? !k.persons.empty() : k.versions.contains(card);
        }
        if (how == Damage::Gone)
            return files_.rows(base, QStringLiteral("SELECT 1 FROM %1 T WHERE T.CARD_ID = ? AND NOT EXISTS (SELECT 1 FROM CARD_VERSIONS V WHERE "
                                                    "V.CARD_ID = T.CARD_ID)")
                                         .arg(table(db)),
                               {card.bytes()})
                       .size() == 1;
        const auto damaged = kept_[db].damaged.find(card);
        const QVariantList r = files_.rows(base, QStringLiteral("SELECT CODE, LIVE, IIF(EXISTS (SELECT 1 FROM %1 T WHERE T.CARD_ID = V.CARD_ID), 1, 0), "
                                                                "PERSON, CHANGED_AT, DIRTY, ROWS_CODE, SIBLINGS, WRITES FROM CARD_VERSIONS V "
                                                                "WHERE CARD_ID = ?")
                                                     .arg(table(db)),
                                              {card.bytes()})
                                   .value(0);
        if (r.isEmpty() || damaged == kept_[db].damaged.end())
            return false;
        switch (how) {
        case Damage::Code:
        case Damage::CodeTwice:
            return r[0].toString() == damaged->second.toString();
        case Damage::Live:
            return r[1].toInt() != r[2].toInt();
        case Damage::OnePerson:
            return r[3].toByteArray() == kOnePerson;
        case Damage::RowsCode:
            return r[6].toString() == damaged->second.toString();
        case Damage::Siblings:
            return r[7].toByteArray() == kNoValues;
        case Damage::Writes:
            return r[8].toByteArray() == kNoDots;
        default:
            return r[5].toInt() == 0 && r[4].toDateTime() == damaged->second.toDateTime();
        }
    }

    // With the triggers off: neither the card's record nor the change journal hears of it.
    void removeRowQuietly(int db, const QString &code) override
    {
        if (noting_)
            note(QStringLiteral("database %1: the row %2 removed with the triggers off").arg(db).arg(code));
        files_.exec(path(db),
                    QStringLiteral("EXECUTE BLOCK (C VARCHAR(100) = ?) AS BEGIN RDB$SET_CONTEXT('USER_TRANSACTION', 'Q7_SYNC', '1'); "
                                   "DELETE FROM %1 WHERE CODE_CLIENT = :C; DELETE FROM CLIENT_JOURNAL WHERE TRANS = CURRENT_TRANSACTION; END")
                        .arg(table(db)),
                    {code});
    }
    void addRowQuietly(int db, const QString &code, const Values &v) override
    {
        if (noting_)
            note(QStringLiteral("database %1: the row %2 added with the triggers off: %3").arg(db).arg(code, text(v)));
        files_.exec(path(db),
                    QStringLiteral("EXECUTE BLOCK (C VARCHAR(100) = ?, N VARCHAR(30) = ?, S VARCHAR(30) = ?, B DATE = ?, T VARCHAR(30) = ?) "
                                   "AS BEGIN RDB$SET_CONTEXT('USER_TRANSACTION', 'Q7_SYNC', '1'); "
                                   "INSERT INTO %1 (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, CITY, SEX, DATECREATE, SKYPETYPE) "
                                   "VALUES (:C, :N, :S, :B, :T, '1', DATE '2026-01-01', 0); "
                                   "DELETE FROM CLIENT_JOURNAL WHERE TRANS = CURRENT_TRANSACTION; END")
                        .arg(table(db)),
                    {code, v[0], v[1], v[2], v[3]});
    }

    // The program's import of another desk's working database (a copy of its file), with no
    // shared database in reach: the cards it makes are owed to the next synchronisation.
    std::vector<Written> importFrom(int db, int file, qint64 at) override
    {
        if (noting_)
            note(QStringLiteral("database %1 imports database %2").arg(db).arg(file));
        letGo();
        const QString dir = folderFor();
        const QString old = dir + QStringLiteral("/OLD.fdb");
        if (!QFile::copy(path(file), old))
            throw std::runtime_error("the imported database cannot be copied");
        std::set<Id> before;
        for (const QVariantList &r : files_.rows(path(db), QStringLiteral("SELECT CARD_ID FROM CARD_VERSIONS")))
            before.insert(Id::fromBytes(r[0].toByteArray()));
        files_.release();
        {
            plat::UserFolders f = folders_;
            f.dataDir = QFileInfo(path(db)).absolutePath();
            f.sharedBaseDir = dir + QStringLiteral("/nowhere");
            SetAppFolders(f);
            const QString programDir = plat::programDir();
            plat::setProgramDir(dir); // no template of a shared database there: nothing is made
            q7test::DialogAnswers yes(plat::MsgResult::Yes);
            TDataModule1 module;
            DataModule1 = &module;
            QString error;
            const bool opened = module.OpenWorkingDatabase(QString(), f.dataDir, &error);
            PreviousBaseImport import;
            const PreviousBaseImport::Result result = opened ? import.ImportPreviousBase(old, false) : PreviousBaseImport::Refused;
            module.IBDatabase1->Close();
            DataModule1 = nullptr;
            plat::setProgramDir(programDir);
            SetAppFolders(folders_);
            if (!opened || result != PreviousBaseImport::Done || import.Errors > 0)
                throw std::runtime_error(("the import failed: " + error).toStdString());
        }
        letGo();
        QFile::remove(old);
        // The cards it made, at the desk's clock.
        std::vector<Written> out;
        for (const QVariantList &r : files_.rows(path(db), QStringLiteral("SELECT CARD_ID, CODE, WRITES FROM CARD_VERSIONS WHERE DIRTY = 1"))) {
            const Id card = Id::fromBytes(r[0].toByteArray());
            if (before.contains(card))
                continue;
            files_.exec(path(db), QStringLiteral("UPDATE CARD_VERSIONS SET CHANGED_AT = ? WHERE CARD_ID = ?"),
                        {QDateTime::fromMSecsSinceEpoch(at), card.bytes()});
            out.push_back({card, r[1].toString(), Id::fromBytes(r[2].toByteArray().right(16))});
        }
        return out;
    }

    Outcome sync(int working, int shared, const QString &push, qint64 now, int killAt) override
    {
        Outcome out;
        if (noting_)
            note(syncNote(working, shared, push, killAt));
        plat::UserFolders f = folders_;
        f.sharedBaseDir = QFileInfo(path(shared)).absolutePath();
        SetAppFolders(f);
        plat::Clock::set(QDateTime::fromMSecsSinceEpoch(now));
        // The kill: after the working database's commit of a part (killAt even), or after both
        // of a part (odd), at part killAt / 2; the last commit counts as a part.
        int parts = 0;
        plat::setCheckpointHook([&](const char *reached) {
            const QByteArray name(reached);
            if (name == "working part committed" || name == "working committed") {
                out.settledWorking = true;
                if (killAt >= 0 && killAt < kFailAtWrite && killAt % 2 == 0 && parts == killAt / 2)
                    throw Killed{};
            } else if (name == "shared part committed" || name == "shared committed") {
                out.settledShared = true;
                if (killAt >= 0 && killAt < kFailAtWrite && killAt % 2 == 1 && parts == killAt / 2)
                    throw Killed{};
                ++parts;
            }
        });
        // A failure at a write (killAt from kFailAtWrite on): the statement refused before it
        // runs, as a database refuses one; the program rolls back and owes the push.
        int writesLeft = killAt >= kFailAtWrite ? killAt - kFailAtWrite : -1;
        bool failed = false;
        std::unique_ptr<plat::db::SqlMonitor> refusing;
        if (writesLeft >= 0) {
            refusing = std::make_unique<plat::db::SqlMonitor>();
            refusing->setTraceFlags(plat::db::TraceFlag::Execute);
            refusing->OnSQL = [&](const QString &event, const QDateTime &) {
                static const QRegularExpression write(QStringLiteral("\\[Execute\\]\\s*(INSERT|UPDATE|DELETE|MERGE|EXECUTE\\s+BLOCK)\\b"),
                                                      QRegularExpression::CaseInsensitiveOption);
                if (failed || !write.match(event).hasMatch() || writesLeft-- > 0)
                    return;
                failed = true;
                throw std::runtime_error("the simulation refuses this write");
            };
        }
        for (plat::db::Database *db : {Data->LokalDatabase, Data->GeneralDatabase})
            db->setTraceFlags(refusing ? plat::db::TraceFlags(plat::db::TraceFlag::Execute) : plat::db::TraceFlags());
        const qsizetype logFrom = QFile(SessionLogPath()).size();
        try {
            SynchronizeTable(path(working), QStringLiteral("CLIENTS"), push);
            out.ended = !failed;
        } catch (const Killed &) {
            // As a killed process leaves it: nothing more committed, both connections gone.
            Data->GeneralTransaction->Rollback();
            Data->LokalTransaction->Rollback();
            Data->GeneralDatabase->Close();
            Data->LokalDatabase->Close();
        }
        refusing.reset();
        for (plat::db::Database *db : {Data->LokalDatabase, Data->GeneralDatabase})
            db->setTraceFlags({});
        plat::setCheckpointHook({});
        plat::Clock::reset();
        SetAppFolders(folders_);
        const QString log = QString::fromUtf8(q7test::readFile(SessionLogPath()).mid(logFrom));
        out.log = log.split(u'\n', Qt::SkipEmptyParts);
        if (noting_)
            for (const QString &line : out.log)
                note(line);
        if (failed && noting_)
            note(QStringLiteral("the synchronisation failed at a write"));
        if (log.contains(QLatin1String("ERROR")) && !(failed && log.count(QLatin1String("ERROR")) == 1 && log.contains(QLatin1String("the simulation refuses this write"))))
            throw std::runtime_error(("the synchronisation failed: " + log).toStdString());
        return out;
    }

    bool overlaps() const override { return throughAServer_; }
    int overlapped() const { return overlapped_; } // how many times desks started at once
    int waited() const { return waited_; }         // how many of their starts waited for another

    // Each desk a profile of its own (USERPROFILE) whose data folder is the folder of its working
    // database and whose shared database is a link to the one file, its options naming the server
    // ("localhost:"), its clock the desk's: every program waits at the start of its
    // synchronisation until all are there, then all go on at once. The order in which they held
    // the shared database is read from the databases afterwards: each synchronisation counts one
    // more of the shared database's counter, and the working database keeps the counter it saw.
    std::vector<std::pair<size_t, Outcome>> startTogether(const std::vector<Start> &starts, int shared) override
    {
        if (!throughAServer_)
            return Driver::startTogether(starts, shared);
        // The program's start-up checks beside its pull for rows that do not match their records
        // (a file that went through gbak) and pulls again to mend them: a synchronisation of its
        // own that the databases do not place among the others. Such desks start in turn.
        for (const Start &s : starts)
            if (!files_.rowsMatchRecords(path(s.working), table(s.working)))
                return {};
        if (!files_.rowsMatchRecords(path(shared), table(shared)))
            return {};
        ++overlapped_;
        const QVariantList before = files_.rows(path(shared), QStringLiteral("SELECT ID, COUNTER FROM REPLICA")).value(0);
        letGo();
        const QString dir = folderFor();
        const QString gate = dir + QStringLiteral("/gate");
        std::vector<std::unique_ptr<QProcess>> programs;
        for (size_t i = 0; i < starts.size(); ++i) {
            const QString data = QFileInfo(path(starts[i].working)).absolutePath();
            if (QFileInfo(path(starts[i].working)).fileName() != QLatin1String("BASE.fdb"))
                throw std::runtime_error("a working database is not named as the program names it");
            if (noting_)
                note(syncNote(starts[i].working, shared, QString(), -1) + QStringLiteral(", with the others at once"));
            const QString profile = dir + QStringLiteral("/desk%1").arg(i);
            QDir().mkpath(profile + QStringLiteral("/Vantrel/Commora Base"));
            QDir().mkpath(profile + QStringLiteral("/lock"));
            QFile::link(data, profile + QStringLiteral("/Vantrel/Q7"));
            QFile::link(path(shared), profile + QStringLiteral("/Vantrel/Commora Base/Commora.fdb"));
            QFile::remove(data + QStringLiteral("/Options.ini"));
            QDir(data + QStringLiteral("/logs")).removeRecursively();
            if (!QFile::copy(QStringLiteral(Q7_BIN_DIR "/Q7/Options.ini"), data + QStringLiteral("/Options.ini")) ||
                !plat::IniFile(data + QStringLiteral("/Options.ini"))
                     .writeString(QStringLiteral("settings"), QStringLiteral("ConnectionPrefix"), QStringLiteral("localhost:")))
                throw std::runtime_error("a desk's options cannot be written");
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("USERPROFILE"), profile);
            env.insert(QStringLiteral("FIREBIRD_LOCK"), profile + QStringLiteral("/lock"));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("Q7_KILL_INSTALLED_SHARED"), QString());
            env.insert(QStringLiteral("Q7_KILL_GATE"), gate);
            env.insert(QStringLiteral("Q7_KILL_CLOCK"), QString::number(starts[i].now));
            env.remove(QStringLiteral("Q7_PROBE_SCRIPT"));
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            auto &p = programs.emplace_back(std::make_unique<QProcess>());
            p->setProcessEnvironment(env);
            p->start(QStringLiteral(Q7_KILL_CHILD), {QStringLiteral("start"), QStringLiteral("-")});
        }
        std::vector<QByteArray> out(programs.size());
        const auto broke = [&](const char *what) {
            QString all;
            for (size_t i = 0; i < programs.size(); ++i) {
                programs[i]->kill();
                programs[i]->waitForFinished(10000);
                all += QStringLiteral("\ndesk %1: ").arg(i) + QString::fromUtf8(out[i] + programs[i]->readAll() + programs[i]->readAllStandardError());
            }
            return std::runtime_error(what + all.toStdString());
        };
        // All at the gate, then through it at once.
        for (size_t i = 0; i < programs.size(); ++i)
            while (!out[i].contains("GATE\n")) {
                if (programs[i]->state() == QProcess::NotRunning && !programs[i]->bytesAvailable())
                    throw broke("a desk's program ended before its synchronisation");
                programs[i]->waitForReadyRead(50);
                out[i] += programs[i]->readAllStandardOutput();
            }
        QFile(gate).open(QIODevice::WriteOnly);
        std::vector<Outcome> outcomes(programs.size());
        for (size_t i = 0; i < programs.size(); ++i) {
            QProcess &p = *programs[i];
            if (!p.waitForFinished(180000))
                throw broke("a desk's program did not end");
            out[i] += p.readAllStandardOutput();
            if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !out[i].contains("\nDONE "))
                throw broke("a desk's program did not end normally");
            // The start-up's second pull (rows no journal saw) would be a synchronisation of its own.
            if (out[i].contains("second pull starts"))
                throw broke("a desk's start-up pulled twice");
            Outcome &o = outcomes[i];
            o.settledWorking = out[i].contains("PASS working committed") || out[i].contains("PASS working part committed");
            o.settledShared = out[i].contains("PASS shared committed") || out[i].contains("PASS shared part committed");
            o.ended = true;
            const QString data = QFileInfo(path(starts[i].working)).absolutePath();
            QDirIterator logs(data + QStringLiteral("/logs"), QDir::Files);
            while (logs.hasNext())
                o.log += QString::fromUtf8(q7test::readFile(logs.next())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            QDir(data + QStringLiteral("/logs")).removeRecursively();
            QFile::remove(data + QStringLiteral("/Options.ini"));
            if (!o.log.filter(QStringLiteral("is in use by another desk: waiting for it")).isEmpty())
                ++waited_;
            if (!o.log.filter(QStringLiteral("ERROR")).isEmpty())
                throw broke(("a desk's synchronisation failed: " + o.log.join(u'\n')).toUtf8().constData());
        }
        // The order: the counter of the shared database each working database saw. A shared
        // database that had gone back took a new id at the first of them: those before it saw the
        // old one.
        const QVariantList after = files_.rows(path(shared), QStringLiteral("SELECT ID, COUNTER FROM REPLICA")).value(0);
        const QByteArray was = before.value(0).toByteArray(), is = after.value(0).toByteArray();
        const qint64 counterWas = before.value(1).toLongLong();
        std::vector<std::pair<std::pair<int, qint64>, size_t>> order;
        for (size_t i = 0; i < starts.size(); ++i) {
            const auto seen = [&](const QByteArray &id) {
                return files_.rows(path(starts[i].working), QStringLiteral("SELECT COUNTER FROM REPLICA_PEERS WHERE ID = ?"), {id}).value(0).value(0);
            };
            const QVariant now = seen(is), then = was.isEmpty() || was == is ? QVariant() : seen(was);
            if (!now.isNull() && (was != is || now.toLongLong() > counterWas))
                order.push_back({{1, now.toLongLong()}, i});
            else if (!then.isNull() && then.toLongLong() > counterWas)
                order.push_back({{0, then.toLongLong()}, i});
            else
                throw std::runtime_error("a desk that started with the others did not record the shared database's counter");
        }
        std::sort(order.begin(), order.end());
        std::vector<std::pair<size_t, Outcome>> done;
        for (size_t k = 0; k < order.size(); ++k) {
            if (k > 0 && order[k].first == order[k - 1].first)
                throw std::runtime_error("two desks' synchronisations saw the shared database at one counter: they overlapped");
            const size_t i = order[k].second;
            if (noting_) {
                note(QStringLiteral("database %1 held shared database %2 as number %3 of them").arg(starts[i].working).arg(shared).arg(k + 1));
                for (const QString &line : outcomes[i].log)
                    note(line);
            }
            done.emplace_back(i, std::move(outcomes[i]));
        }
        return done;
    }

    std::vector<cards::Record> records(int db) override
    {
        std::vector<cards::Record> out;
        for (const QVariantList &r : files_.rows(
                 path(db), QStringLiteral("SELECT V.CARD_ID, COALESCE((SELECT FIRST 1 TRIM(T.CODE_CLIENT) FROM %1 T WHERE T.CARD_ID = "
                                          "V.CARD_ID), V.CODE), V.VERSION, V.VERSION_MORE, V.DIRTY, NULL, "
                                          "IIF(EXISTS (SELECT 1 FROM %1 T WHERE T.CARD_ID = V.CARD_ID), 1, 0) FROM CARD_VERSIONS V")
                               .arg(table(db)))) {
            cards::Record rec;
            rec.id = Id::fromBytes(r[0].toByteArray());
            rec.code = r[1].toString();
            rec.hasRow = r[6].toInt() != 0;
            if (r[2].isNull()) {
                if (r[4].toInt() != 0)
                    continue; // a card not counted yet
                rec.damaged = true;
            } else if (const auto v = cards::decode(r[2].toByteArray().isEmpty() ? r[3].toByteArray() : r[2].toByteArray())) {
                rec.version = *v;
            } else {
                rec.damaged = true;
            }
            rec.rowMissing = !rec.damaged && !rec.version.deleted() && r[6].toInt() == 0;
            out.push_back(rec);
        }
        return out;
    }
    std::map<QString, Values> rows(int db) override
    {
        std::map<QString, Values> out;
        for (const QVariantList &r :
             files_.rows(path(db), QStringLiteral("SELECT TRIM(CODE_CLIENT), NAME, SURNAME, BIRTHDAY, CITY FROM %1").arg(table(db))))
            out[r[0].toString()] = {r[1], r[2], r[3].toDate(), r[4]};
        return out;
    }
    std::multimap<QString, FollowingRow> following(int db) override
    {
        static const QString sql = QStringLiteral(
            "SELECT 'TESTS', TRIM(CODE_CLIENT), CAST(TYPEZONE AS VARCHAR(52)) FROM TESTS "
            "UNION ALL SELECT 'TEST_RESULTS', TRIM(ID_CLIENT), CAST(RESULTS AS VARCHAR(52)) FROM TEST_RESULTS "
            "UNION ALL SELECT 'COLOR', TRIM(ID_CLIENT), CAST(RESULTS_COLOR AS VARCHAR(52)) FROM COLOR "
            "UNION ALL SELECT 'NEEDLE', TRIM(ID_CLIENT), CAST(RESULTS_NEEDLE AS VARCHAR(52)) FROM NEEDLE "
            "UNION ALL SELECT 'INQUIRER_BUFER', TRIM(ID_CLIENT), CAST(ID_INQUIRER AS VARCHAR(52)) FROM INQUIRER_BUFER "
            "UNION ALL SELECT 'INQUIRER_TREATMENT', TRIM(ID_CLIENT), CAST(NEED AS VARCHAR(52)) FROM INQUIRER_TREATMENT "
            "UNION ALL SELECT 'INQUIRER_CLIENT', TRIM(ID_CLIENT), CAST(ID_INQUIRER AS VARCHAR(52)) FROM INQUIRER_CLIENT "
            "UNION ALL SELECT 'DOTS', TRIM(CODE_CLIENT), CAST(DOT1 AS VARCHAR(52)) FROM DOTS");
        std::multimap<QString, FollowingRow> out;
        for (const QVariantList &r : files_.rows(path(db), sql))
            out.emplace(r[1].toString(), FollowingRow{r[0].toString().trimmed(), r[2].toInt()});
        return out;
    }
    qint64 generator(int db) override
    {
        if (!working_[size_t(db)])
            return -1;
        return files_.rows(path(db), QStringLiteral("SELECT GEN_ID(GEN_CLIENTS_ID, 0) FROM RDB$DATABASE")).value(0).value(0).toLongLong();
    }
    // The card of a row: the one it holds.
    Id idAt(int db, const QString &code) override
    {
        return Id::fromBytes(
            files_.rows(path(db), QStringLiteral("SELECT CARD_ID FROM %1 WHERE CODE_CLIENT = ?").arg(table(db)), {code}).value(0).value(0).toByteArray());
    }

    bool noting() const override { return noting_; }
    QStringList notes() const override { return notes_; }
    void note(const QString &line) override { notes_ << QStringLiteral("-- ") + line; }

private:
    // What a damage replaced, to mend it: a version, the persons, a column (its name and value)
    // with the value it was damaged to, or a record deleted.
    struct Kept {
        std::map<Id, std::pair<QVariant, QVariant>> versions;
        std::map<Id, QVariant> persons;
        std::map<Id, std::pair<QString, QVariant>> columns;
        std::map<Id, QVariant> damaged;
        std::map<Id, QVariantList> gone; // a record deleted: its columns (kRecordColumns)
    };
    inline static const QString kRecordColumns = QStringLiteral(
        "CARD_ID, CODE, LIVE, VERSION, DIGEST, PERSON, ROWS_CODE, DIRTY, CHANGED_AT, SIBLINGS, VERSION_MORE, WRITES, ROW_TRANS");
    // One column of a card's record, written past everything (see Damage).
    void damageColumn(int db, const Id &card, Damage how)
    {
        const QString base = path(db);
        const QString column = columnOf(how);
        const QVariant was =
            files_.rows(base, QStringLiteral("SELECT %1 FROM CARD_VERSIONS WHERE CARD_ID = ?").arg(column), {card.bytes()}).value(0).value(0);
        QVariant to;
        switch (how) {
        case Damage::Code:
            to = QStringLiteral("ZZ") + card.hex().left(8);
            break;
        case Damage::CodeTwice:
        case Damage::RowsCode: // the lowest code of another card's row
            to = files_.rows(base, QStringLiteral("SELECT FIRST 1 TRIM(CODE_CLIENT) FROM %1 WHERE CARD_ID <> ? ORDER BY CODE_CLIENT").arg(table(db)),
                             {card.bytes()})
                     .value(0)
                     .value(0)
                     .toString();
            break;
        case Damage::Live:
            to = 1 - was.toInt();
            break;
        case Damage::OnePerson:
            to = kOnePerson;
            break;
        case Damage::Siblings:
            to = kNoValues;
            break;
        case Damage::Writes:
            to = kNoDots;
            break;
        default:
            to = QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
            break;
        }
        if (noting_)
            note(QStringLiteral("database %1: %2 of the record of %3 set to %4").arg(db).arg(column, card.hex().left(8), to.toString()));
        files_.exec(base, QStringLiteral("UPDATE CARD_VERSIONS SET %1 = ? WHERE CARD_ID = ?").arg(column), {to, card.bytes()});
        Kept &k = kept_[db];
        k.columns[card] = {column, was};
        k.damaged[card] = how == Damage::ChangedAt
                              ? QVariant(files_.rows(base, QStringLiteral("SELECT CHANGED_AT FROM CARD_VERSIONS WHERE CARD_ID = ?"), {card.bytes()}).value(0).value(0))
                              : to;
    }
    inline static const QByteArray kOnePerson = QByteArray(16, '\x55');
    // Bytes that are no values kept beside a row.
    inline static const QByteArray kNoValues = QByteArray("\xff\x00\xff\x07garbage", 11);
    // Bytes that are no whole dot of a write.
    inline static const QByteArray kNoDots = QByteArray("\x01\x02\x03\x04\x05", 5);
    static QString columnOf(Damage how)
    {
        switch (how) {
        case Damage::Code:
        case Damage::CodeTwice:
            return QStringLiteral("CODE");
        case Damage::Live:
            return QStringLiteral("LIVE");
        case Damage::OnePerson:
            return QStringLiteral("PERSON");
        case Damage::RowsCode:
            return QStringLiteral("ROWS_CODE");
        case Damage::Siblings:
            return QStringLiteral("SIBLINGS");
        case Damage::Writes:
            return QStringLiteral("WRITES");
        default:
            return QStringLiteral("CHANGED_AT");
        }
    }

    static QString text(const Values &v)
    {
        return QStringLiteral("%1 %2 %3 %4").arg(v[0].toString(), v[1].toString(), v[2].toDate().toString(Qt::ISODate), v[3].toString());
    }
    const QString &path(int db) const { return paths_[size_t(db)]; }
    QString table(int db) const { return working_[size_t(db)] ? QStringLiteral("CLIENTS") : QStringLiteral("TABLE1"); }
    QString folderFor()
    {
        const QString dir = root_ + QStringLiteral("/db%1").arg(folders_made_++);
        QDir().mkpath(dir);
        return dir;
    }
    int add(const QString &file, bool working)
    {
        paths_.push_back(file);
        working_.push_back(working);
        return int(paths_.size()) - 1;
    }
    // The dot the last write of a card made (its trigger's), the write stamped at the writer's clock.
    Id written(int db, const Id &card, qint64 at)
    {
        files_.exec(path(db), QStringLiteral("UPDATE CARD_VERSIONS SET CHANGED_AT = ? WHERE CARD_ID = ?"),
                    {QDateTime::fromMSecsSinceEpoch(at), card.bytes()});
        return Id::fromBytes(
            files_.rows(path(db), QStringLiteral("SELECT WRITES FROM CARD_VERSIONS WHERE CARD_ID = ?"), {card.bytes()}).value(0).value(0).toByteArray().right(16));
    }
    // Every attachment to the files let go (before one is copied or replaced).
    void letGo()
    {
        files_.release();
        q7test::releaseAttachmentsUnder(root_);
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
    bool noting_;
    bool throughAServer_;
    int overlapped_ = 0;
    int waited_ = 0;
    Files files_;
    std::vector<QString> paths_;
    std::vector<bool> working_;
    std::map<int, Kept> kept_;
    int folders_made_ = 0;
    QStringList notes_;
};

class SimulationThroughDatabases : public synctest::SyncProfile {
protected:
    QString runOne(const Scenario &s, QStringList *log = nullptr, bool throughAServer = false)
    {
        QTemporaryDir root;
        QString failure;
        {
            DbDriver driver(root.path(), folders, log != nullptr, throughAServer);
            try {
                failure = runScenario(s, driver);
            } catch (const std::exception &e) {
                failure = QStringLiteral("broke: %1").arg(QString::fromLocal8Bit(e.what()));
            }
            if (log)
                *log = driver.notes();
            overlapped += driver.overlapped();
            waited += driver.waited();
        }
        q7test::releaseAttachmentsUnder(root.path());
        SetAppFolders(folders);
        return failure;
    }

    int overlapped = 0; // how many times desks started at once, in every run so far
    int waited = 0;     // how many of their starts waited for another desk's synchronisation
};

// Seeds that once failed, each with what it showed (the databases make ids of their own: a
// seed fails again only most of the time).
const std::uint64_t kSeedsThatFailed[] = {
    1,  // a change that lost to another was written into the shared database without a journal line: a pull missed it
    2,  // a row added with the triggers off and taken in by the shared database: no journal line, other desks missed it
    3,  // (some runs) after a row removed with the triggers off, a client written under its code and deleted deleted the repaired card too
    16, // a record whose row was removed with the triggers off took the row of the card that came in under its code
    18, // (oracle) a row added with the triggers off is taken in as it is, without a history: it has no mark of its own
    67, // a shared row removed with the triggers off, found by one desk's pull, went unjournaled: the other desks' pulls never gave it back
    310,  // (oracle) an import of two clients of one person, the first one's code held here: a new code, though the other's is free
    344,  // (oracle) the same
    1053, // (oracle) a row added with the triggers off, taken in and given a new code in one synchronisation
    5123, // a desk's row removed with the triggers off, its record mended by a pull cut short after its first part: unjournaled, the
          // next start's pull by the journals never gave the row back
    801,  // a row added with the triggers off at a desk, under the code of a card the shared database holds: a push that brought the
          // card gave it a new code at every desk
    6298, // (oracle) a push under a code that a row added with the triggers off holds in the shared database: a new code is right
    9632, // (oracle) the same as 6298
    4278, // (oracle) a row taken in as it is, its record's counters "raised": it has none, so nothing was damaged, and a correction
          // rightly wrote over it
    4339, // a test of a deleted client imported into a desk and on into another: kept under a client code, which a client
          // accepted there later drew, and took the test for its own
    6430, // (oracle) a push of a card into a shared database put back to before its record, where the row it was taken in from
          // stands without one: the card rightly waits for the next pull's check
};

// Seeds from Q7_SIM_FIRST (1), Q7_SIM_DB_SEEDS (30) of them, and from the first seed on those
// that once failed.
std::vector<std::uint64_t> seedsToRun(const std::vector<std::uint64_t> &failedOnce)
{
    const int count = qEnvironmentVariableIsSet("Q7_SIM_DB_SEEDS") ? qEnvironmentVariableIntValue("Q7_SIM_DB_SEEDS") : 30;
    const std::uint64_t first = qEnvironmentVariableIsSet("Q7_SIM_FIRST") ? qEnvironmentVariable("Q7_SIM_FIRST").toULongLong() : 1;
    std::vector<std::uint64_t> seeds;
    if (first == 1)
        seeds = failedOnce;
    for (std::uint64_t seed = first; seed < first + std::uint64_t(count); ++seed)
        if (std::find(seeds.begin(), seeds.end(), seed) == seeds.end())
            seeds.push_back(seed);
    return seeds;
}

// The Firebird server of the runs through a server, started before anything of this process
// attaches a database.

// Seeds of the desks starting together through a server that once failed, each with what it
// showed.
const std::vector<std::uint64_t> kTogetherSeedsThatFailed = {
    16, // (driver) a working database copied through gbak: the start-up found its rows unlike their records and pulled twice
    24, // (driver) a shared database put back through gbak: the same, a second pull the databases do not place
};

// A scenario for desks starting together through a server: every few events two or three desks
// start at once. Rows removed or added with the triggers off are left out: the start-up of the
// real program finds such rows beside its pull and pulls a second time, a synchronisation the
// oracle could not place among the others.
Scenario togetherScenario(std::uint64_t seed)
{
    Scenario s = scenarioOf(seed, 30, true);
    std::vector<Event> events;
    for (const Event &e : s.events) {
        if (e.kind == Event::Repair)
            continue;
        events.push_back(e);
        if (events.size() % 4 == 3)
            events.push_back({Event::Together, e.desk + 1, int(seed % 97) + int(events.size()), e.b + 1});
    }
    s.events = std::move(events);
    return s;
}

class SimulationThroughAServer : public SimulationThroughDatabases {
protected:
    static void SetUpTestSuite() { q7test::SuiteServer::start(); }
    static void TearDownTestSuite() { q7test::SuiteServer::stop(); }
    void SetUp() override
    {
        Q7_NEEDS_SUITE_SERVER();
        SimulationThroughDatabases::SetUp();
    }
};

// Runs the seeds (scenario of each); a failing one prints its log and the shortest scenario that
// failed the same way with its log.
void runSeeds(const std::vector<std::uint64_t> &seeds, const std::function<Scenario(std::uint64_t)> &scenario,
              const std::function<QString(const Scenario &, QStringList *)> &runOne)
{
    // The databases make ids and dots of their own (GEN_UUID): a run is not repeated exactly,
    // so a failing run prints its own log, and the shortest scenario that failed the same way.
    for (const std::uint64_t seed : seeds) {
        const Scenario s = scenario(seed);
        QStringList log;
        const QString failure = runOne(s, &log);
        if (failure.isEmpty())
            continue;
        QStringList shortLog;
        QString why;
        const Scenario shortest = simtest::shortest(s, [&](const Scenario &t) {
            QStringList tried;
            const QString same = sameFailure(runOne(t, &tried), failure);
            if (!same.isEmpty()) {
                why = same;
                shortLog = tried;
            }
            return same;
        });
        ADD_FAILURE() << "seed " << seed << ": " << failure.toStdString() << "\n"
                      << s.text().toStdString() << "\nits log:\n"
                      << log.join(u'\n').toStdString() << "\nshortest scenario that failed so (" << why.toStdString() << "):\n"
                      << shortest.text().toStdString() << "\nits log:\n"
                      << shortLog.join(u'\n').toStdString();
        return;
    }
}

} // namespace

TEST_F(SimulationThroughDatabases, RandomSeeds)
{
    runSeeds(seedsToRun({std::begin(kSeedsThatFailed), std::end(kSeedsThatFailed)}),
             [](std::uint64_t seed) { return scenarioOf(seed, 30, true); },
             [this](const Scenario &s, QStringList *log) { return runOne(s, log); });
}

// The scenario of a seed with every damage drawn as draw (its place, the working or the shared
// database, as drawn): a damage the random draws make seldom, made wherever one is drawn.
Scenario everyDamageAs(std::uint64_t seed, int draw)
{
    Scenario s = scenarioOf(seed, 30, true);
    for (Event &e : s.events)
        if (e.kind == Event::Damage)
            e.b = draw + e.b % 2;
    return s;
}

// Values a record keeps beside its row (from before a merge, of a card gone into another)
// damaged: every damage of the scenario is one of SIBLINGS where the record keeps values there
// (draws 998 and 999), which holds the card back until mended.
TEST_F(SimulationThroughDatabases, ValuesKeptBesideDamaged)
{
    const std::vector<std::uint64_t> failedOnce = {
        328, // unreadable values kept beside read as none kept: the card was not held back, and a merge undone took it for
             // another person
    };
    runSeeds(seedsToRun(failedOnce), [](std::uint64_t seed) { return everyDamageAs(seed, 998); },
             [this](const Scenario &s, QStringList *log) { return runOne(s, log); });
}

// Every record of a database gone at once, the table emptied (draws 992 and 993): the rows are
// taken in as they are, and what the other databases hold of each card is written over them.
TEST_F(SimulationThroughDatabases, EveryRecordGone)
{
    runSeeds(seedsToRun({}), [](std::uint64_t seed) { return everyDamageAs(seed, 992); },
             [this](const Scenario &s, QStringList *log) { return runOne(s, log); });
}

// Desks starting together through a Firebird server: their synchronisations overlap for real,
// and the oracle takes them in in the order in which they held the shared database.
TEST_F(SimulationThroughAServer, DesksStartingTogether)
{
    const std::vector<std::uint64_t> seeds = seedsToRun(kTogetherSeedsThatFailed);
    runSeeds(seeds, togetherScenario, [this](const Scenario &s, QStringList *log) { return runOne(s, log, true); });
    // Desks did start at once (not where a record was damaged or a desk was away); how many of
    // them met another's synchronisation holding the shared database is a matter of timing.
    EXPECT_GT(overlapped, 0) << "desks never started at once";
    std::printf("desks started at once %d times in %zu seeds; %d of their starts waited for another desk\n", overlapped,
                seeds.size(), waited);
}
