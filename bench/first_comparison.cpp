// The synchronisation of the client list at 100,000 clients, in-process (SynchronizeTable with
// the data module of core/Data.h, as the program's start-up pull runs it), each next to a
// floor measured in the same run on copies of the same databases:
//
// BM_FirstComparison/100000: the first synchronisation of a working database and a shared
//   client database that hold the same 100,000 clients as an older version left them (no
//   record of any card, no replica row, empty journals: bench/fill-older-pair.sh, made once
//   and kept in build/bench/data-100k/older). Every card gets its record on both sides, then
//   both lists are compared. Floor: a bare isc program (libfbclient alone) that reads both
//   lists in full (every column, the blobs' contents), hashes each row once (SHA-256: a
//   16-byte id and a 16-byte digest) and writes one row per card into each database's scratch
//   table BENCH_CARDS (id, code, digest, a short version text; keyed by the id), one
//   transaction per database, committed. Goal: ratio within 2.
// BM_NextStart/100000: the next synchronisation after that one (a pull that goes by the
//   change journals, nothing changed). Floor: a bare isc program that attaches both databases,
//   reads every code of both client tables in one transaction each and detaches.
//
// Each iteration works on fresh copies of the databases (copied and synced to disk outside
// the measured time). After each run both databases must hold 100,000 records with the
// replica prepared, and the session log no line with "ERROR".
// Counters: ratio (program / floor, means), floor (ms), cards_written (cards the comparison
// wrote on either side: none for two equal lists).

#include "BareIsc.h"
#include "BenchSupport.h"
#include "core/Data.h"
#include "core/DataModule1.h"
#include "core/SessionLog.h"
#include "core/Synchronization.h"
#include "core/UserFolders.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/db/Db.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kClients = 100000;

// ---- Files ---------------------------------------------------------------------------------

// The older pair: made once by bench/fill-older-pair.sh, kept beside the large databases.
QString olderDir()
{
    return q7bench::largeDataDir() + QStringLiteral("/older");
}

void ensureOlderPair()
{
    const QString dir = olderDir();
    if (QFileInfo::exists(dir + QStringLiteral("/BASE.fdb")) && QFileInfo::exists(dir + QStringLiteral("/Commora.fdb")))
        return;
    std::fprintf(stderr, "making the older 100,000-client pair in %s (once)...\n", qPrintable(dir));
    const int rc = q7bench::runScript(QStringLiteral(Q7_SOURCE_DIR "/bench/fill-older-pair.sh"),
                                      {q7bench::binDir(), dir, QString::number(kClients)});
    if (rc != 0)
        throw std::runtime_error("bench/fill-older-pair.sh failed");
}

// Copies from to to (replacing it), for the owner alone, and syncs it to disk: no write-back
// of the copy is left to fall into the measured time.
void copySynced(const QString &from, const QString &to)
{
    QFile::remove(to);
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        throw std::runtime_error(qPrintable(QStringLiteral("%1 cannot be copied to %2").arg(from, to)));
    std::vector<char> buf(4 << 20);
    for (qint64 n; (n = in.read(buf.data(), qint64(buf.size()))) > 0;)
        if (out.write(buf.data(), n) != n)
            throw std::runtime_error(qPrintable(QStringLiteral("%1 cannot be written").arg(to)));
    out.flush();
    ::fsync(out.handle());
    out.close();
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

struct Pair {
    QString base, commora;
};

void copyPair(const Pair &from, const Pair &to)
{
    copySynced(from.base, to.base);
    copySynced(from.commora, to.commora);
}

// ---- The program's side ----------------------------------------------------------------------

// A profile as the program has it at start-up: the user folders made, direct access to the
// databases (no database server tried first), the session log started, the data module made.
class Profile {
public:
    Profile()
    {
        qputenv("USERPROFILE", QFile::encodeName(dir_.path()));
        plat::setProgramDir(q7bench::binDir());
        if (!PrepareUserFolders(folders_))
            throw std::runtime_error("the user folders cannot be made");
        // The shared database's folder, as a desk that has met one has it.
        QDir().mkpath(folders_.sharedBaseDir);
        plat::IniFile ini(folders_.dataDir + QStringLiteral("/Options.ini"));
        ini.writeString(QStringLiteral("settings"), QStringLiteral("ConnectionPrefix"), QString());
        if (!StartLog(folders_.dataDir))
            throw std::runtime_error("the session log cannot be started");
        SetSystemSharedBaseSource(dir_.path() + QStringLiteral("/nowhere/Commora.fdb"));
        // The working database is opened with the engine's default cache, as the program opens
        // one whose cards have no records yet (core/Form1.cpp).
        data_ = std::make_unique<TData>();
        Data = data_.get();
    }
    ~Profile()
    {
        Data = nullptr;
        data_.reset();
        CloseLog();
    }
    Pair pair() const
    {
        return {folders_.dataDir + QStringLiteral("/BASE.fdb"), folders_.sharedBaseDir + QStringLiteral("/Commora.fdb")};
    }
    QString scratch() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    plat::UserFolders folders_;
    std::unique_ptr<TData> data_;
};

Profile &profile()
{
    static Profile p;
    return p;
}

void synchronise()
{
    SynchronizeTable(profile().pair().base, QStringLiteral("CLIENTS"), QString());
}

// The lines of the session log since offset that say "ERROR".
QStringList errorsSince(qint64 offset)
{
    QFile f(SessionLogPath());
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("the session log cannot be read")};
    f.seek(offset);
    QStringList out;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n'))
        if (line.contains(QLatin1String("ERROR")))
            out << line;
    return out;
}

qint64 logSize()
{
    return QFileInfo(SessionLogPath()).size();
}

// What the first comparison must leave in a database: a record of every card, the replica
// prepared. Empty when it did, else what is wrong.
QString checkPrepared(const QString &path)
{
    plat::db::Database db;
    db.setDatabaseName(path);
    plat::db::Transaction tr;
    tr.setDefaultDatabase(&db);
    ApplyDatabaseLogin(&db);
    db.Open();
    tr.StartTransaction();
    const QVariantList r =
        plat::db::selectRows(&db, &tr, QStringLiteral("Check"),
                             QStringLiteral("SELECT (SELECT COUNT(*) FROM CARD_VERSIONS), "
                                            "(SELECT COUNT(*) FROM REPLICA WHERE PREPARED = 1) FROM RDB$DATABASE"))
            .value(0);
    tr.Commit();
    db.Close();
    if (r.value(0).toLongLong() != kClients || r.value(1).toLongLong() != 1)
        return QStringLiteral("%1: %2 records, %3 prepared replica rows").arg(path).arg(r.value(0).toLongLong()).arg(r.value(1).toLongLong());
    return QString();
}

// ---- The floor: libfbclient alone -------------------------------------------------------------


// One attachment with one transaction, as the program attaches (embedded engine, UTF8).
class BareDb {
public:
    explicit BareDb(const QString &path)
    {
        const QByteArray user = kDefaultDatabaseUser;
        const QByteArray config = "Providers = Engine12";
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
        dpb.append(char(isc_dpb_lc_ctype)).append(char(4)).append("UTF8");
        dpb.append(char(isc_dpb_sql_dialect)).append(char(1)).append(char(3));
        dpb.append(char(isc_dpb_utf8_filename)).append(char(0));
        dpb.append(char(isc_dpb_config)).append(char(config.size())).append(config);
        const QByteArray name = path.toUtf8();
        ISC_STATUS_ARRAY st;
        isc_attach_database(st, 0, name.constData(), &db_, short(dpb.size()), dpb.constData());
        q7bench::check(st);
        isc_start_transaction(st, &tr_, 1, &db_, 0, nullptr);
        q7bench::check(st);
    }
    ~BareDb()
    {
        ISC_STATUS_ARRAY st;
        if (tr_)
            isc_rollback_transaction(st, &tr_);
        if (db_)
            isc_detach_database(st, &db_);
    }
    void commit()
    {
        ISC_STATUS_ARRAY st;
        isc_commit_transaction(st, &tr_);
        q7bench::check(st);
    }
    void detach()
    {
        ISC_STATUS_ARRAY st;
        isc_detach_database(st, &db_);
        q7bench::check(st);
    }
    isc_db_handle *db() { return &db_; }
    isc_tr_handle *tr() { return &tr_; }

private:
    isc_db_handle db_ = 0;
    isc_tr_handle tr_ = 0;
};

// A prepared statement of a bare connection.
class BareStatement : public q7bench::BareStatement {
public:
    BareStatement(BareDb &db, const char *sql) : q7bench::BareStatement(db.db(), db.tr(), sql), db_(db) {}
    void readBlob(int i, QByteArray *into) { q7bench::BareStatement::readBlob(db_.db(), i, into); }

private:
    BareDb &db_;
};

// What the floor writes of one card.
struct BareCard {
    QByteArray id, code, digest, version;
};

// Every row of table, every column read (blobs' contents too) and hashed once.
std::vector<BareCard> readList(BareDb &db, const char *table)
{
    const QByteArray sql = QByteArray("SELECT * FROM ") + table;
    BareStatement s(db, sql.constData());
    std::vector<BareCard> cards;
    cards.reserve(kClients);
    QByteArray blob;
    const int columns = s.out()->sqld;
    s.execute();
    while (s.fetch()) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (int i = 0; i < columns; ++i) {
            if (s.isNull(i)) {
                h.addData(QByteArrayView("N", 1));
            } else if ((s.out()->sqlvar[i].sqltype & ~1) == SQL_BLOB) {
                s.readBlob(i, &blob);
                h.addData(blob);
            } else {
                h.addData(s.bytes(i));
            }
        }
        const QByteArray sum = h.result();
        BareCard c;
        c.code = s.bytes(0).toByteArray();
        c.id = sum.left(16);
        c.digest = sum.mid(16, 16);
        c.version = QByteArray("1;") + QByteArray::number(qint64(cards.size()));
        cards.push_back(std::move(c));
    }
    return cards;
}

void writeCards(BareDb &db, const std::vector<BareCard> &cards)
{
    BareStatement s(db, "INSERT INTO BENCH_CARDS (CARD_ID, CODE, DIGEST, VERSION) VALUES (?, ?, ?, ?)");
    for (const BareCard &c : cards) {
        s.bindText(0, c.id);
        s.bindText(1, c.code);
        s.bindText(2, c.digest);
        s.bindText(3, c.version);
        s.execute();
    }
}

// The first comparison's floor on the pair: both lists read, a row per card written into
// each, each database committed.
void bareFirstComparison(const Pair &p)
{
    BareDb base(p.base);
    BareDb commora(p.commora);
    const std::vector<BareCard> local = readList(base, "CLIENTS");
    const std::vector<BareCard> shared = readList(commora, "TABLE1");
    if (local.size() != size_t(kClients) || shared.size() != size_t(kClients))
        throw std::runtime_error("the floor read the wrong number of rows");
    writeCards(base, local);
    base.commit();
    writeCards(commora, shared);
    commora.commit();
    base.detach();
    commora.detach();
}

// The next start's floor: both databases attached, every code of both lists read.
void bareReadCodes(const Pair &p)
{
    BareDb base(p.base);
    BareDb commora(p.commora);
    int rows = 0;
    for (auto [db, sql] : {std::pair{&base, "SELECT CODE_CLIENT FROM CLIENTS"}, std::pair{&commora, "SELECT CODE_CLIENT FROM TABLE1"}}) {
        BareStatement s(*db, sql);
        s.execute();
        while (s.fetch()) {
            benchmark::DoNotOptimize(s.bytes(0).data());
            ++rows;
        }
        db->commit();
    }
    base.detach();
    commora.detach();
    if (rows != 2 * kClients)
        throw std::runtime_error("the floor read the wrong number of codes");
}

double seconds(const std::chrono::steady_clock::time_point &since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

Pair keptPair(const QString &dir)
{
    return {dir + QStringLiteral("/BASE.fdb"), dir + QStringLiteral("/Commora.fdb")};
}

// ---- The benchmarks ------------------------------------------------------------------------------

void BM_FirstComparison(benchmark::State &state)
{
    const Pair older = keptPair(olderDir());
    QTemporaryDir floorDir(profile().scratch() + QStringLiteral("/floor-XXXXXX"));
    const Pair floorPair = keptPair(floorDir.path());
    q7bench::SectionTimer program;
    double floorTotal = 0;
    int floorRuns = 0;
    int written = 0;
    for (auto _ : state) {
        // The floor on fresh copies.
        copyPair(older, floorPair);
        auto t0 = std::chrono::steady_clock::now();
        bareFirstComparison(floorPair);
        floorTotal += seconds(t0);
        ++floorRuns;

        // The program on fresh copies.
        copyPair(older, profile().pair());
        const qint64 from = logSize();
        program.start();
        synchronise();
        program.stop(state);
        const cards::Report &report = LastSynchronisationReport();
        written += report.taken + report.given;
        QStringList wrong = errorsSince(from);
        for (const QString &path : {profile().pair().base, profile().pair().commora})
            if (const QString why = checkPrepared(path); !why.isEmpty())
                wrong << why;
        if (report.compared.size() != size_t(kClients))
            wrong << QStringLiteral("%1 cards compared").arg(report.compared.size());
        if (!wrong.isEmpty()) {
            state.SkipWithError(qPrintable(wrong.join(QLatin1String(" | "))));
            break;
        }
    }
    state.counters["cards_written"] = written;
    q7bench::reportRatio(state, program.mean(), floorRuns ? floorTotal / floorRuns : 0.0);
}

// The pair after its first comparison (made once per run).
const Pair &afterFirst()
{
    static QTemporaryDir dir(profile().scratch() + QStringLiteral("/after-first-XXXXXX"));
    static const Pair pair = [] {
        copyPair(keptPair(olderDir()), profile().pair());
        const qint64 from = logSize();
        const auto t0 = std::chrono::steady_clock::now();
        synchronise();
        std::fprintf(stderr, "the first comparison for the next start: %.2f s\n", seconds(t0));
        if (const QStringList errors = errorsSince(from); !errors.isEmpty())
            throw std::runtime_error(qPrintable(errors.join(u'\n')));
        const Pair p = keptPair(dir.path());
        copyPair(profile().pair(), p);
        return p;
    }();
    return pair;
}

void BM_NextStart(benchmark::State &state)
{
    const Pair after = afterFirst();
    q7bench::SectionTimer program;
    double floorTotal = 0;
    int floorRuns = 0;
    int incremental = 0;
    for (auto _ : state) {
        copyPair(after, profile().pair());
        // The floor, then the program, on the same copies (the floor only reads).
        auto t0 = std::chrono::steady_clock::now();
        bareReadCodes(profile().pair());
        floorTotal += seconds(t0);
        ++floorRuns;

        const qint64 from = logSize();
        program.start();
        synchronise();
        program.stop(state);
        incremental += LastPullIncremental() ? 1 : 0;
        const QStringList errors = errorsSince(from);
        if (!errors.isEmpty()) {
            state.SkipWithError(qPrintable(errors.join(QLatin1String(" | "))));
            break;
        }
    }
    if (incremental != state.iterations())
        state.SkipWithError("a next start compared the whole lists: it did not go by the journals");
    state.counters["cards_written"] = LastSynchronisationReport().taken + LastSynchronisationReport().given;
    q7bench::reportRatio(state, program.mean(), floorRuns ? floorTotal / floorRuns : 0.0);
}

} // namespace

BENCHMARK(BM_FirstComparison)->Arg(kClients)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextStart)->Arg(kClients)->MinTime(5.0)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir lock;
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock.path()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        ensureOlderPair();
        profile();
        // The engine's first attachment in the process (its libraries found and loaded) is paid
        // here, by neither side.
        copyPair(keptPair(olderDir()), profile().pair());
        if (const QString why = checkPrepared(profile().pair().base); why.isEmpty())
            throw std::runtime_error("the kept older pair has records already: delete it");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "set-up failed: %s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
