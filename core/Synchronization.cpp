#include "core/Synchronization.h"

#include "core/CardSync.h"
#include "core/CardStore.h"
#include "core/Data.h"
#include "core/DataModule1.h"
#include "core/Form1.h"
#include "core/PullJournal.h"
#include "core/SessionLog.h"
#include "core/SharedBaseLock.h"
#include "core/SharedIdentity.h"
#include "core/SyncSchema.h"
#include "core/UserFolders.h"
#include "core/WaitForm.h"
#include "platform/Checkpoint.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/db/Cursor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

using plat::db::Table;

namespace {

// How the pull goes (SetPullIncremental) and how the last one went.
bool pullIncrementalOn = true;
bool lastPullWasIncremental = false;

// The last problem ReportSharedBaseProblem was given (StartNewSharedBase tells it).
QString lastProblem;

// The codes the last synchronisation gave to local cards in place of codes another client
// holds in the shared database (old code -> new code).
QHash<QString, QString> lastRenamed;

LanguageText owedRecordNotWritten(const QString &localPath, const QString &error)
{
    return {"OwedRecordNotWritten", "The record of pushes owed to the shared client database %1 cannot be written: %2",
            {OwedRecordPath(localPath), error}};
}

// HoldWorkingDatabaseAfterPull asked for the next pull; the connection is held.
bool holdNext = false;
bool held = false;
// The road and file of the held connection.
QString heldPrefix;
QString heldPath;

// The working databases' connections kept from one call to the next (LetGoOfKeptWorkingDatabase),
// by path, each with the file it attached (device and inode): one at a desk, a few where one
// process synchronises several working databases in turn (the tests). Each belongs to the data
// module (and goes with it).
struct KeptWorking {
    QPointer<plat::db::Database> db;
    plat::FileId file;
    quint64 keptAt = 0; // the oldest goes first
};
std::map<QString, KeptWorking> keptWorking;
constexpr size_t kMostKeptWorking = 4;
quint64 keptSoFar = 0;

// Whether path still names the file k attached.
bool stillThere(const QString &path, const KeptWorking &k)
{
    return k.db && k.db->Connected() && plat::fileIdOf(path) == k.file;
}

void letGo(std::map<QString, KeptWorking>::iterator it)
{
    if (it->second.db) {
        try {
            it->second.db->Close();
        } catch (const std::exception &) {
        }
        delete it->second.db.data();
    }
    keptWorking.erase(it);
}

QString &systemSource()
{
    static QString path = QStringLiteral("/opt/Commora Base/Commora.fdb");
    return path;
}

const plat::UserFolders &folders()
{
    static plat::UserFolders fallback;
    if (!AppFolders().dataDir.isEmpty())
        return AppFolders();
    fallback = plat::userFolders();
    return fallback;
}

QString sharedBasePath()
{
    return folders().sharedBaseDir + QStringLiteral("/Commora.fdb");
}

// The first value of a one-row select on the working database, in its transaction.
qint64 localValue(TData *d, const QString &select, const QVariantList &params = {})
{
    plat::db::Query q;
    q.setObjectName(QStringLiteral("LocalTable"));
    q.setDatabase(d->LokalDatabase);
    q.setTransaction(d->LokalTransaction);
    q.setSql(select);
    q.setParams(params);
    q.Open();
    const qint64 value = q.Fields(0).asLargeInt();
    q.Close();
    return value;
}

qint64 clientKey(TData *d)
{
    return localValue(d, QStringLiteral("SELECT GEN_ID(GEN_CLIENTS_ID, 0) FROM RDB$DATABASE"));
}

// Rows handled by narrowing to one code at a time beyond which the journals are not read:
// the whole lists are compared instead.
constexpr int kMostRowsNarrowed = 2000;

// Cards written between two commits of a long synchronisation (the first comparison of two
// large lists): an interruption keeps what was done. A part of 25,000 cards is a second or two
// of work; each commit writes the pages of the records' indexes anew.
int cardsPerPart = 25000;

// How long a shared database in use by another desk is waited for (SetSharedBaseInUseWait),
// and the pauses between two attempts: short at first (another desk's start takes a second or
// so), then longer, so that a long wait costs next to nothing.
std::chrono::milliseconds inUseWait = kSharedBaseInUseWait;
constexpr int kFirstPauseMs = 25;
constexpr int kLongestPauseMs = 500;
std::function<void(int)> inUsePause; // tests: in place of the time between two attempts
// How a wait was ended (EndSharedBaseWait): from then on no synchronisation of this run waits.
std::optional<SharedBaseWaitEnd> waitEnded;

// Synchronisations running (one asked for while another waits does not run), and what runs once
// none does (AfterSynchronisation).
int running = 0;
std::vector<std::function<void()>> afterRunning;

void abandon(plat::db::Transaction *tr, plat::db::Database *db)
{
    try {
        tr->Rollback();
    } catch (const std::exception &) {
    }
    try {
        db->Close();
    } catch (const std::exception &) {
    }
}

// ---- The synchronisation ---------------------------------------------------------------------

// What an attempt says it decided and did (the engine's lines and the synchronisation's own),
// held until the work they tell of has committed: an attempt that is rolled back (an error, a
// wait for another desk) never names a code it did not give. They go to the session log (which
// writes each line straight to its file) right after each commit of the working database, a
// part's or the last, before anything else runs: from then on that work holds (what the shared
// database then lacks, the next synchronisation gives again).
class AttemptLines : public cards::Log {
public:
    void line(const QString &text) override { held_ << text; }
    void committed()
    {
        for (const QString &text : std::exchange(held_, {}))
            WriteLog(text);
    }
    // The attempt was rolled back: its lines go, the log saying only how many.
    void rolledBack()
    {
        if (held_.isEmpty())
            return;
        WriteLog(QStringLiteral("SYNCHR. The attempt was rolled back: %1 lines of what it had decided are left out, the "
                                "next attempt decides anew")
                     .arg(held_.size()));
        held_.clear();
    }

private:
    QStringList held_;
};

// The synchronisation's own writes are not changes of a card's writers: the triggers leave
// them alone (core/CardStore.h). The mark lasts for the transaction.
void markSynchronising(plat::db::Database *db, plat::db::Transaction *tr)
{
    plat::db::selectRows(db, tr, QStringLiteral("Synchronisation"),
                         QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'Q7_SYNC', '1') FROM RDB$DATABASE"));
}

cards::Report &lastReport()
{
    static cards::Report report;
    return report;
}

// Where the synchronisation reports how far it is (SetSynchronisationProgress).
std::function<void(qint64, qint64)> &progressReporter()
{
    static std::function<void(qint64, qint64)> f;
    return f;
}

void progress(qint64 done, qint64 total)
{
    if (progressReporter() && total > 0)
        progressReporter()(done, total);
}

// The journals of both databases as a pull uses them: what it read before anything else
// (the new marks) and the marks of the last pull that set them.
struct Journals {
    bool usable = false; // both databases have the journal
    bool added = false;  // ... since now: this pull cannot trust them yet
    pulljournal::Facts local, general;
    pulljournal::Marks last;

    // Whether both databases have their journal; a database that cannot have one is logged.
    // schemaAdded: either database was given its journal just now (changes before it went
    // unjournaled).
    void check(TData *d, bool schemaAdded)
    {
        QString why;
        usable = pulljournal::keyed(d->LokalDatabase, d->LocalTable->tableName(), &why) &&
                 pulljournal::keyed(d->GeneralDatabase, d->GeneralTable->tableName(), &why);
        added = schemaAdded;
        if (!usable)
            WriteLog(QStringLiteral("SYNCHR. The client lists are compared in full: no change journal (%1)").arg(why));
    }

    // Right after both transactions started, before anything else is read.
    void readFacts(TData *d)
    {
        if (!usable)
            return;
        local = pulljournal::facts(d->LokalDatabase, d->LokalTransaction);
        general = pulljournal::facts(d->GeneralDatabase, d->GeneralTransaction);
        usable = local.mark >= 0 && general.mark >= 0 && !local.created.isEmpty() && !general.created.isEmpty();
    }

    // The codes changed on each side since the last marks (as stored). False when the journals
    // cannot be trusted or say too little (see PullJournal.h).
    bool changedCodes(TData *d, int most, QStringList *localCodes, QStringList *sharedCodes)
    {
        if (!usable)
            return false;
        try {
            last = pulljournal::read(d->LokalDatabase, d->LokalTransaction);
            if (!last.found || added)
                return false;
            const pulljournal::Marks shared = pulljournal::read(d->GeneralDatabase, d->GeneralTransaction, last.desk);
            if (!shared.found || shared.token != last.token || last.localCreated != local.created ||
                last.sharedCreated != general.created || shared.localMark != last.localMark || shared.sharedMark != last.sharedMark)
                return false;
            if (!pulljournal::changedCodes(d->LokalDatabase, d->LokalTransaction, last.localMark, most, localCodes) ||
                !pulljournal::changedCodes(d->GeneralDatabase, d->GeneralTransaction, last.sharedMark, most, sharedCodes))
                return false;
            // A prune that went past this desk's mark deleted its row first.
            const pulljournal::Marks again = pulljournal::read(d->GeneralDatabase, d->GeneralTransaction, last.desk);
            return again.found && again.token == last.token;
        } catch (const plat::db::Error &) {
            return false; // the journal's tables are not what they should be
        }
    }

    // Writes the new marks with a fresh token on both sides, drops the journal rows of the
    // pull's own local writes and journals the codes of the cards left as they were, for the
    // next pull to look at again. Answers the token written (empty: none).
    bool marked = false;
    QList<qint64> ownTransactions; // the working database's transactions of this pull
    QString setMarks(TData *d, qint64 clientKey, const QStringList &lookAgain)
    {
        pulljournal::Marks m;
        m.desk = last.found ? last.desk : QUuid::createUuid().toString(QUuid::WithoutBraces);
        m.token = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m.localMark = local.mark;
        m.sharedMark = general.mark;
        m.localCreated = local.created;
        m.sharedCreated = general.created;
        m.clientKey = clientKey;
        try {
            pulljournal::write(d->GeneralDatabase, d->GeneralTransaction, m, false);
            pulljournal::write(d->LokalDatabase, d->LokalTransaction, m, true);
            pulljournal::dropOwnRows(d->LokalDatabase, d->LokalTransaction, ownTransactions);
            pulljournal::nameAgain(d->LokalDatabase, d->LokalTransaction, lookAgain);
            marked = true;
            return m.token;
        } catch (const plat::db::Error &) {
            // Whatever was written leaves the tokens unequal: the next pull is a full one.
            return QString();
        }
    }
};

// CODE_CLIENT of TABLE1 becomes ten characters wide, its key PK_TABLE1 made again, in one
// transaction of its own that is rolled back when any step fails.
void widenGeneralKey(TData *d)
{
    // The table's prepared statements use the key's index, which Firebird then refuses to
    // drop ("object INDEX PK_TABLE1 is in use"): they are released with the table's
    // connection to the database and made again when it opens.
    d->GeneralTable->Close();
    d->GeneralTable->setDatabase(nullptr);
    d->GeneralTable->setDatabase(d->GeneralDatabase);
    d->GeneralTransaction->Commit(); // nothing written yet; ends the reading of TABLE1
    d->GeneralTransaction->StartTransaction();
    try {
        d->DropIndex->ExecQuery();
        d->EnlargeField0->ExecQuery();
        d->CreateIndex->ExecQuery();
        d->GeneralTransaction->Commit();
    } catch (...) {
        try {
            d->GeneralTransaction->Rollback();
        } catch (const std::exception &) {
        }
        throw;
    }
    d->GeneralTransaction->StartTransaction();
    d->GeneralTable->Open();
}

} // namespace

namespace {
std::optional<QString> templateInstead;
} // namespace

QString SharedBaseTemplate()
{
    return templateInstead ? *templateInstead : plat::programDir() + QStringLiteral("/defCommoraDB/Commora.fdb");
}

void SetSharedBaseTemplate(const std::optional<QString> &path)
{
    templateInstead = path;
}

namespace {

// Where a missing Commora.fdb is copied from: the installed shared database, else the
// template beside the program; empty when neither exists.
QString sharedBaseSource()
{
    QString source = SystemSharedBaseSource();
    if (source.isEmpty() || !QFileInfo(source).isFile())
        source = SharedBaseTemplate();
    return QFileInfo(source).isFile() ? source : QString();
}

// Whether this working database has synchronised with a shared client database before
// (core/SharedIdentity.h). An error answers yes: nothing is made in the shared database's
// place on a guess.
bool synchronisedBefore(TData *d, const QString &localPath)
{
    try {
        d->LokalDatabase->Close();
        ConnectDatabase(d->LokalDatabase, CurrentConnectionPrefix(), localPath);
        const bool met = sharedidentity::metAny(d->LokalDatabase, d->LokalTransaction);
        d->LokalTransaction->Commit();
        d->LokalDatabase->Close();
        return met;
    } catch (const std::exception &) {
        abandon(d->LokalTransaction, d->LokalDatabase);
        return true;
    }
}

// Says in the main window's status bar which codes the last synchronisation gave to local
// cards (and writes nothing when none).
void reportRenamed(const QList<cards::Renamed> &renamed)
{
    if (renamed.isEmpty() || !Form1)
        return;
    if (renamed.size() == 1)
        Form1->ShowSharedBaseNotice(CodeGivenCaption(), CodeGivenNotice(renamed[0].from, renamed[0].who, renamed[0].to));
    else
        Form1->ShowSharedBaseNotice({"ClientCodesGivenCaption", "Clients given new codes"},
                                    {"ClientCodesGiven",
                                     "%1 clients given new codes: the shared client database holds other clients under their "
                                     "codes (see the session log)",
                                     {QString::number(renamed.size())}});
}

} // namespace

std::chrono::milliseconds SetSharedBaseInUseWait(std::chrono::milliseconds wait)
{
    return std::exchange(inUseWait, wait);
}

void EndSharedBaseWait(SharedBaseWaitEnd end)
{
    if (!waitEnded || end == SharedBaseWaitEnd::ProgramCloses)
        waitEnded = end;
    EndEventLoopWait();
}

void WaitForSharedBaseAgain()
{
    waitEnded.reset();
}

bool SynchronisationRunning()
{
    return running > 0;
}

void AfterSynchronisation(std::function<void()> then)
{
    if (running > 0)
        afterRunning.push_back(std::move(then));
    else if (qApp)
        QMetaObject::invokeMethod(qApp, std::move(then), Qt::QueuedConnection);
}

void SetSharedBaseWaitPause(std::function<void(int)> pause)
{
    inUsePause = std::move(pause);
}

int SetSynchronisationPartSize(int cards)
{
    return std::exchange(cardsPerPart, std::max(1, cards));
}

void SetSynchronisationProgress(std::function<void(qint64, qint64)> progress)
{
    progressReporter() = std::move(progress);
}

const cards::Report &LastSynchronisationReport()
{
    return lastReport();
}

void SetPullIncremental(bool on)
{
    pullIncrementalOn = on;
}

bool LastPullIncremental()
{
    return lastPullWasIncremental;
}

LanguageText CodeGivenCaption()
{
    return {"ClientCodeGivenCaption", "Client given a new code"};
}

LanguageText CodeGivenNotice(const QString &from, const QString &who, const QString &to)
{
    return {"ClientCodeGiven", "Code %1 given to %2 as %3: the shared client database holds another client under %1", {from, who, to}};
}

QString CodeGivenBySynchronisation(const QString &code)
{
    return lastRenamed.value(code.trimmed());
}

QString SystemSharedBaseSource()
{
    return systemSource();
}

void SetSystemSharedBaseSource(const QString &path)
{
    systemSource() = path;
}

QStringList PendingPushes(const QString &localPath)
{
    return ReadOwedRecord(localPath).codes();
}

void ReportSharedBaseProblem(const LanguageText &problem)
{
    if (!problem.isEmpty()) {
        WriteLog(QStringLiteral("ERROR DURING SYNCHR. ") + problem.english());
        lastProblem = problem.text();
    }
    if (Form1)
        Form1->ShowSharedBaseStatus(problem);
}

bool OweClientPushes(const QString &localPath, const QStringList &codes, OwedPush::Kind kind, QString *why)
{
    QString error;
    OwedRecord record = ReadOwedRecord(localPath, &error);
    if (error.isEmpty()) {
        for (const QString &code : codes)
            record.owe(code, kind);
        if (WriteOwedRecord(localPath, record, &error))
            return true;
    }
    ReportSharedBaseProblem(owedRecordNotWritten(localPath, error));
    if (why)
        *why = error;
    return false;
}

QString CurrentConnectionPrefix()
{
    if (Form1 && Form1->Created())
        return Form1->ConnectionPrefix;
    return ReadConnectionPrefix(plat::IniFile(folders().dataDir + QStringLiteral("/Options.ini")));
}

bool EnsureGeneralBaseFile(const QString &folder, bool *copied, LanguageText *error)
{
    if (copied)
        *copied = false;
    if (error)
        *error = LanguageText();
    QString dir = folder;
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    const QString target = dir + QStringLiteral("/Commora.fdb");
    const QFileInfo targetInfo(target);
    if (targetInfo.isFile())
        return true;
    // A link to a file that is not there: a share that is not mounted. Nothing is made in its
    // place.
    if (targetInfo.isSymLink()) {
        if (error)
            *error = LanguageText("SharedBaseLinkMissing",
                                  "The shared client database cannot be reached. %1 is a link to %2, which is not there "
                                  "(a share that is not mounted?).",
                                  {target, targetInfo.symLinkTarget()});
        return false;
    }
    const QString source = sharedBaseSource();
    QString why;
    if (!plat::ensureDir(dir, plat::kOwnerOnlyFolder, &why)) {
        if (error)
            *error = LanguageText("SharedFolderNotMade",
                                  "The shared client database cannot be reached. The folder %1 cannot be created: %2",
                                  {dir, why});
        return false;
    }
    if (source.isEmpty())
        return false;
    // The user's copy holds client data: for the owner alone, or the owner and the group of a
    // folder shared with one (the practice's), and writable even when the installed source is
    // read-only.
    if (!plat::copyIfMissing(source, target, &why, plat::kOwnerOnly)) {
        if (error && !why.isEmpty())
            *error = LanguageText("SharedBaseNotCopied",
                                  "The shared client database cannot be reached. %1 cannot be copied to %2: %3",
                                  {source, target, why});
        return QFileInfo(target).isFile() && why.isEmpty();
    }
    plat::takeFolderAccess(target);
    if (copied)
        *copied = true;
    return true;
}

void HoldWorkingDatabaseAfterPull()
{
    holdNext = true;
}

bool TakeHeldWorkingDatabase(plat::db::Database *database, const QString &prefix, const QString &path)
{
    if (!held || !Data || !Data->LokalDatabase->Connected() || prefix != heldPrefix || path != heldPath ||
        !database->attachesAs(*Data->LokalDatabase))
        return false;
    held = false;
    database->takeAttachmentOf(*Data->LokalDatabase);
    return database->Connected();
}

void ReleaseWorkingDatabase()
{
    holdNext = false;
    if (held && Data)
        Data->LokalDatabase->Close();
    held = false;
    LetGoOfKeptWorkingDatabase();
}

void LetGoOfKeptWorkingDatabase()
{
    while (!keptWorking.empty())
        letGo(keptWorking.begin());
}

void LetGoOfKeptWorkingDatabaseIfMoved()
{
    for (auto it = keptWorking.begin(); it != keptWorking.end();) {
        const auto next = std::next(it);
        if (!stillThere(it->first, it->second))
            letGo(it);
        it = next;
    }
}

namespace {

// ---- The steps of one call -------------------------------------------------------------------

// What the steps of one call of SynchronizeTable share: what the call was given and the
// owed-push record, read once, and what each step finds for the steps after it.
struct Call {
    TData *d = nullptr;
    QString localPath;
    QString tableName;
    QString code;         // a push: the client's code (without trailing blanks)
    bool pull = false;    // the whole list (else the push of code)
    bool clients = false; // the client table: its pulls can go by the journals
    OwedRecord owed;      // the owed-push record as the call found it
    bool copied = false;  // the shared file was copied by this call
    bool rowsBeside = false;          // a pull's check for rows no journal saw runs beside it
    std::function<void()> rowsDone;   // called when that check has its answer

    // Found by the steps.
    QString prefix;
    Journals journals;
    sharedidentity::Met met;
    QString lastMet;
    std::optional<cardstore::Columns> columns;
    QString sharedTable;
    std::optional<cardstore::DbStore> working, shared;
    cards::Options options;
    SharedBaseLock lock; // held from before anything is read to after both commits
    plat::FileId workingFile; // the working database's file, as connected (invalid: not kept after)
    AttemptLines lines;  // what the attempt decided, for the log once it committed

    // An attempt (again after a wait) begins with nothing found and nothing decided.
    void beginAttempt()
    {
        lines.rolledBack();
        lock.release();
        lastReport() = cards::Report{};
        working.reset();
        shared.reset();
        columns.reset();
        journals = Journals();
        options = cards::Options();
    }
};

// Whatever happens, a push stays owed until the shared database has it: recorded durably in
// the owed-push record (which the call read), unless it is there already.
void oweThePush(Call &c)
{
    if (c.pull || c.owed.owes(c.code))
        return;
    OwedRecord record = c.owed;
    record.owe(c.code, OwedPush::Sync);
    QString error;
    if (!WriteOwedRecord(c.localPath, record, &error)) {
        ReportSharedBaseProblem(owedRecordNotWritten(c.localPath, error));
        return;
    }
    c.owed = record;
}

// 1. The shared file is there, or copied now where this working database has never met one.
// A shared database missing where this working database has synchronised with one is away (a
// share not mounted, a file moved by another tool), not new: a copy in its place would be
// another database, and the practitioner decides whether to start one. False when it cannot be
// reached (reported).
bool reachSharedFile(Call &c)
{
    const QFileInfo sharedFile(sharedBasePath());
    if (!sharedFile.isFile() && !sharedFile.isSymLink() && !c.owed.merge && !sharedBaseSource().isEmpty() &&
        synchronisedBefore(c.d, c.localPath)) {
        ReportSharedBaseProblem({"SharedBaseMissing",
                                 "The shared client database cannot be reached. %1 is missing; this working database "
                                 "has synchronised with it before, so no new one is made in its place. If it is gone "
                                 "for good, start a new one on the tab \"Database maintenance\".",
                                 {sharedBasePath()}});
        return false;
    }
    if (LanguageText notProvided; !EnsureGeneralBaseFile(folders().sharedBaseDir, &c.copied, &notProvided)) {
        if (!notProvided.isEmpty())
            ReportSharedBaseProblem(notProvided);
        return false;
    }
    if (c.copied)
        plat::checkpoint("shared base copied");
    return true;
}

// A shared database another desk's synchronisation holds (its lock), or gives the
// synchronisation's tables now: waited for, as a file another desk's engine holds.
struct HeldByAnotherDesk {
    QString message;
};

// 2. Both databases connected, a database made by an older version given the
// synchronisation's tables first, both transactions started (the journals' facts read before
// anything else) and marked as the synchronisation's, the shared database met and its key
// widened where it is narrow. Before anything is read, the shared database's lock.
void connectBoth(Call &c)
{
    TData *d = c.d;
    c.prefix = CurrentConnectionPrefix();
    // The connection a call before kept to this file, else a new one.
    d->LokalDatabase->Close();
    ApplyDatabaseLogin(d->LokalDatabase);
    if (const auto kept = keptWorking.find(c.localPath); kept != keptWorking.end()) {
        if (c.prefix.isEmpty() && stillThere(c.localPath, kept->second) && d->LokalDatabase->attachesAs(*kept->second.db)) {
            d->LokalDatabase->takeAttachmentOf(*kept->second.db);
            WriteLog(QStringLiteral("Connected to ") + d->LokalDatabase->databaseName());
            c.workingFile = kept->second.file;
        }
        letGo(kept);
    }
    if (!d->LokalDatabase->Connected()) {
        ConnectDatabase(d->LokalDatabase, c.prefix, c.localPath);
        c.workingFile = c.prefix.isEmpty() ? plat::fileIdOf(c.localPath) : plat::FileId();
    }
    d->LocalTable->setTableName(c.tableName);
    d->LocalTable->clearFilter();
    d->GeneralTable->clearFilter();

    d->GeneralDatabase->Close();
    ConnectDatabase(d->GeneralDatabase, c.prefix, sharedBasePath());

    bool localAdded = false, generalAdded = false;
    for (auto [db, side, path, added] : {std::tuple{d->LokalDatabase, syncschema::Side::Working, c.localPath, &localAdded},
                                         std::tuple{d->GeneralDatabase, syncschema::Side::Shared, sharedBasePath(), &generalAdded}}) {
        QString why;
        bool madeElsewhere = false;
        if (syncschema::ensure(db, side, path, &why, added, &madeElsewhere))
            continue;
        // Another desk gives an older shared database the same tables at this moment.
        if (madeElsewhere)
            throw HeldByAnotherDesk{QStringLiteral("%1 is given the synchronisation's tables by another desk: %2").arg(path, why)};
        throw plat::db::Error(QStringLiteral("%1 cannot be given the synchronisation's tables: %2").arg(path, why));
    }

    // One synchronisation at a time: the shared database's lock, before anything is read.
    if (!c.lock.take(d->GeneralDatabase))
        throw HeldByAnotherDesk{QStringLiteral("%1 is in use by another desk's synchronisation").arg(sharedBasePath())};

    // A pull reads only what the journals name since the last pull, when it can.
    if (c.pull && c.clients)
        c.journals.check(d, localAdded || generalAdded);
    d->LokalTransaction->StartTransaction();
    d->GeneralTransaction->StartTransaction();
    c.journals.readFacts(d);

    markSynchronising(d->LokalDatabase, d->LokalTransaction);
    markSynchronising(d->GeneralDatabase, d->GeneralTransaction);

    c.met = sharedidentity::ofShared(d->GeneralDatabase, d->GeneralTransaction);
    c.lastMet = sharedidentity::last(d->LokalDatabase, d->LokalTransaction);
    d->LocalTable->Open();
    d->GeneralTable->Open();
    if (!c.lastMet.isEmpty() && c.lastMet != c.met.id)
        WriteLog(QStringLiteral("SYNCHR. %1 is another shared client database than the one last met").arg(sharedBasePath()));
    else if (c.met.fresh && d->GeneralTable->IsEmpty())
        WriteLog(QStringLiteral("SYNCHR. %1 is a new shared client database").arg(sharedBasePath()));
    else if (c.met.fresh)
        WriteLog(QStringLiteral("SYNCHR. %1 is a shared client database met for the first time").arg(sharedBasePath()));
    if (d->GeneralTable->FieldByName(QStringLiteral("CODE_CLIENT")).size() < 10) {
        widenGeneralKey(d);
        markSynchronising(d->GeneralDatabase, d->GeneralTransaction);
    }
    c.columns.emplace(d->LocalTable->fieldNames());
    c.sharedTable = d->GeneralTable->tableName();
    d->LocalTable->Close();
    d->GeneralTable->Close();
}

// 3. The cards of a database made by an older version are given their records first, in parts
// that stay done when the program is stopped; then the stores of both databases.
void prepareVersions(Call &c)
{
    TData *d = c.d;
    Journals &journals = c.journals;
    c.options.commit = [d, &journals, &lines = c.lines] {
        if (journals.usable)
            journals.ownTransactions << pulljournal::transactionNumber(d->LokalDatabase, d->LokalTransaction);
        plat::checkpoint("working part committing");
        d->LokalTransaction->CommitRetaining();
        lines.committed();
        markSynchronising(d->LokalDatabase, d->LokalTransaction);
        plat::checkpoint("working part committed");
        d->GeneralTransaction->CommitRetaining();
        markSynchronising(d->GeneralDatabase, d->GeneralTransaction);
        plat::checkpoint("shared part committed");
    };
    // Where both need it, the shared database is prepared on a thread of its own beside the
    // working one (unless an SQL monitor watches either: its window is this thread's). The
    // wait box tells how far the working one is, then the shared one.
    const cardstore::Columns &columns = *c.columns;
    const bool prepareWorking = !cardstore::versionsPrepared(d->LokalDatabase, d->LokalTransaction);
    const bool prepareShared = !cardstore::versionsPrepared(d->GeneralDatabase, d->GeneralTransaction);
    const auto prepareTheShared = [d, &c, &columns](const std::function<void(qint64, qint64)> &told) {
        cardstore::prepareVersions(d->GeneralDatabase, d->GeneralTransaction, false, c.sharedTable, columns, {}, cardsPerPart, told);
    };
    std::atomic<qint64> sharedDone{0}, sharedTotal{0};
    std::future<void> sharedPrepared; // waits for that thread however this one leaves
    if (prepareWorking && prepareShared && !d->LokalDatabase->tracesAny() && !d->GeneralDatabase->tracesAny())
        sharedPrepared = std::async(std::launch::async, prepareTheShared, [&sharedDone, &sharedTotal](qint64 done, qint64 total) {
            sharedTotal = total;
            sharedDone = done;
        });
    if (prepareWorking) {
        cardstore::prepareVersions(d->LokalDatabase, d->LokalTransaction, true, c.tableName, columns,
                                   cardstore::legacyOf(d->LokalDatabase, d->LokalTransaction, c.owed.codes()), cardsPerPart,
                                   progress);
        markSynchronising(d->LokalDatabase, d->LokalTransaction);
    }
    if (sharedPrepared.valid()) {
        while (sharedPrepared.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            progress(sharedDone, sharedTotal);
        sharedPrepared.get();
    } else if (prepareShared) {
        prepareTheShared(progress);
    }
    if (prepareShared)
        markSynchronising(d->GeneralDatabase, d->GeneralTransaction);
    c.working.emplace(d->LokalDatabase, d->LokalTransaction, true, c.tableName, columns, QStringLiteral("LocalTable"));
    c.shared.emplace(d->GeneralDatabase, d->GeneralTransaction, false, c.sharedTable, columns, QStringLiteral("GeneralTable"));
}

// The check for rows no journal saw that a start-up pull leaves beside it: one connection to
// each database, on which the rows and the records are read in one transaction, the two
// databases side by side. Made and ended on the synchronisation's thread.
bool rowsCheckAsked = false;
std::function<void()> rowsCheckDone;
struct RowsCheck {
    struct Side {
        plat::db::Database db;
        plat::db::Transaction tr;
        QString table;
        QString where;
    } sides[2];
    std::future<bool> matches[2];
};
std::unique_ptr<RowsCheck> runningRowsCheck;

void narrowTo(Call &c, bool incremental, const QStringList &localJournal, const QStringList &sharedJournal);

void startRowsCheck(Call &c)
{
    auto check = std::make_unique<RowsCheck>();
    const std::tuple<plat::db::Database *, QString, QString> of[2] = {
        {c.d->LokalDatabase, c.tableName, QStringLiteral("the working database")},
        {c.d->GeneralDatabase, c.sharedTable, QStringLiteral("the shared client database")}};
    for (int i = 0; i < 2; ++i) {
        RowsCheck::Side &side = check->sides[i];
        ApplyDatabaseLogin(&side.db);
        side.db.setDatabaseName(std::get<0>(of[i])->databaseName());
        side.db.Open();
        side.tr.setDefaultDatabase(&side.db);
        side.table = std::get<1>(of[i]);
        side.where = std::get<2>(of[i]);
    }
    std::shared_ptr<std::atomic<int>> left = std::make_shared<std::atomic<int>>(2);
    for (int i = 0; i < 2; ++i) {
        check->matches[i] = std::async(std::launch::async, [&side = check->sides[i], left, done = c.rowsDone] {
            const auto told = qScopeGuard([&] {
                if (--*left == 0 && done)
                    done();
            });
            return cardstore::rowsMatchRecords(&side.db, &side.tr, QStringLiteral("RowsCheck"), side.table);
        });
    }
    runningRowsCheck = std::move(check);
}

// 4. Which cards the engine looks at: a pull compares only the cards the journals of both
// databases name since the last pull that left both lists equal, when it can: unless a row
// was written where no trigger saw it (a repair with the triggers off, a damage), which the
// count and check sum of the codes tell. The owed pushes always; a push, its card.
void narrow(Call &c)
{
    QStringList localJournal, sharedJournal;
    bool incremental = c.pull && c.clients && pullIncrementalOn &&
                       c.journals.changedCodes(c.d, kMostRowsNarrowed, &localJournal, &sharedJournal);
    if (c.pull) {
        cardstore::DbStore &working = *c.working, &shared = *c.shared;
        const bool beside = working.readsBeside() && shared.readsBeside();
        if (beside && std::exchange(c.rowsBeside, false)) {
            startRowsCheck(c);
            narrowTo(c, incremental, localJournal, sharedJournal);
            return;
        }
        // The shared database is checked beside the working one where neither is watched.
        std::future<bool> sharedCheck;
        if (beside)
            sharedCheck = std::async(std::launch::async, [&shared] { return shared.rowsMatchRecords(); });
        const bool workingMatches = working.rowsMatchRecords();
        const bool sharedMatches = sharedCheck.valid() ? sharedCheck.get() : shared.rowsMatchRecords();
        for (auto [store, where, matches] : {std::tuple{&working, QStringLiteral("The working database"), workingMatches},
                                             std::tuple{&shared, QStringLiteral("The shared client database"), sharedMatches}}) {
            if (matches)
                continue;
            WriteLog(QStringLiteral("SYNCHR. %1 holds client rows written where its journal does not show them, or card "
                                    "records that do not follow them: the client lists are compared in full")
                         .arg(where));
            store->mend([](const QString &line) { WriteLog(line); });
            incremental = false;
        }
    }
    narrowTo(c, incremental, localJournal, sharedJournal);
}

// The cards named: the owed pushes always; a pull's journals (all when not incremental); a
// push, its card.
void narrowTo(Call &c, bool incremental, const QStringList &localJournal, const QStringList &sharedJournal)
{
    cards::Options &options = c.options;
    options.now = cardstore::now();
    options.part = cardsPerPart;
    options.progress = progress;
    for (const OwedPush &p : c.owed.pushes)
        options.codes << cards::withoutTrailingBlanks(p.code);
    if (c.pull) {
        options.full = !incremental;
        for (const QString &code : std::as_const(localJournal))
            options.codes << cards::withoutTrailingBlanks(code);
        for (const QString &code : std::as_const(sharedJournal))
            options.codes << cards::withoutTrailingBlanks(code);
        options.codes.removeDuplicates();
        if (options.codes.size() > kMostRowsNarrowed)
            options.full = true;
    } else {
        // A push into a shared database this desk did not synchronise with last brings every
        // card along, so that no other desk takes a code this desk's cards have.
        options.full = c.met.fresh || c.lastMet != c.met.id;
        options.codes << c.code;
    }
}

// 5. The engine decides for every card and writes (core/CardSync.h).
void runEngine(Call &c)
{
    cards::synchronise(*c.working, *c.shared, c.options, c.lines, lastReport());
}

// The codes of cards on either side (false when a card has a code on neither).
bool codesOf(Call &c, const std::vector<cards::Id> &ids, QStringList *codes)
{
    for (const cards::Id &id : ids) {
        bool named = false;
        for (cardstore::DbStore *store : {&*c.working, &*c.shared}) {
            const std::optional<cards::Record> r = store->byId(id);
            if (r && !r->code.isEmpty()) {
                *codes << r->code;
                named = true;
            }
        }
        if (!named)
            return false;
    }
    codes->removeDuplicates();
    return true;
}

// 6. What was done goes to the log; the client key moves past the codes that came in; a pull
// that left both lists equal (but for cards it names again) sets the journals' marks; the
// shared database is recorded as met.
void logAndMark(Call &c)
{
    TData *d = c.d;
    const cards::Report &report = lastReport();
    if (report.sharedWentBack && report.given > 0)
        c.lines.line(QStringLiteral("SYNCHR. %1 went back since the last synchronisation: %2 clients given back to it")
                         .arg(sharedBasePath())
                         .arg(report.given));
    if (report.anyWrite())
        c.lines.line(QStringLiteral("SYNCHR. %1 clients taken from the shared client database, %2 given to it, %3 given new "
                                    "codes, %4 gone into another card of the same person")
                         .arg(report.taken)
                         .arg(report.given)
                         .arg(report.renamed)
                         .arg(report.merged));
    plat::checkpoint(c.pull ? "shared merge written" : "shared push written");

    // New cards take codes above every code that came in.
    if (c.pull && c.clients)
        MoveClientKeyPastCodes(d->LokalDatabase, d->LokalTransaction);
    lastPullWasIncremental = c.pull && !c.options.full;

    // The marks, once both lists are equal but for the cards left as they were: those are
    // named in the journal, so that every pull looks at them again until they are taken.
    QStringList refused;
    if (c.pull && c.clients && c.journals.usable && codesOf(c, report.refusedIds, &refused))
        c.journals.setMarks(d, clientKey(d), refused);
    sharedidentity::record(d->LokalDatabase, d->LokalTransaction, c.met.id);
}

// 7. The working database first: what it holds that the shared database then lacks (a crash
// before its commit) is given again by the next synchronisation. The journals are pruned
// below the marks just committed.
void commitInOrder(Call &c)
{
    TData *d = c.d;
    d->LokalTransaction->Commit();
    c.lines.committed();
    plat::checkpoint("working committed");
    d->GeneralTransaction->Commit();
    plat::checkpoint("shared committed");
    // Both have committed: the lock goes before the journals are pruned, so that the engine
    // frees the pruned rows at once (a transaction still open holds them).
    c.lock.release();
    if (c.journals.marked) {
        pulljournal::prune(d->LokalDatabase, c.journals.local.mark, false);
        pulljournal::prune(d->GeneralDatabase, 0, true);
    }
}

// The owed-push record without what the call found in it, now given: what was owed meanwhile
// (while the synchronisation waited, the event loop ran) stays, and so does an entry of a code
// whose kind changed meanwhile.
bool clearOwed(const Call &c, QString *error)
{
    OwedRecord left = ReadOwedRecord(c.localPath, error);
    if (!error->isEmpty())
        return false;
    const OwedRecord before = left;
    if (c.owed.merge)
        left.merge = false;
    left.pushes.removeIf([&c](const OwedPush &p) { return c.owed.pushes.contains(p); });
    return left == before || WriteOwedRecord(c.localPath, left, error);
}

// The working database's connection kept for the next call to the same file (on the embedded
// road, committed: nothing of this call open), else closed.
void keepWorking(Call &c)
{
    TData *d = c.d;
    if (!c.workingFile.valid || !d->LokalDatabase->Connected() || d->LokalTransaction->InTransaction()) {
        d->LokalDatabase->Close();
        return;
    }
    while (keptWorking.size() >= kMostKeptWorking) {
        auto oldest = keptWorking.begin();
        for (auto it = keptWorking.begin(); it != keptWorking.end(); ++it)
            if (it->second.keptAt < oldest->second.keptAt)
                oldest = it;
        letGo(oldest);
    }
    auto *db = new plat::db::Database(d);
    db->setObjectName(QStringLiteral("KeptWorkingDatabase"));
    db->setSqlDialect(3);
    ApplyDatabaseLogin(db);
    db->takeAttachmentOf(*d->LokalDatabase);
    keptWorking[c.localPath] = {db, c.workingFile, ++keptSoFar};
}

// 8. Both connections closed (but for the working one: kept for the next call, or held by a
// start-up pull), the owed-push
// record cleared now that both databases have committed what it names, and the status bar
// told.
void cleanUpAndReport(Call &c)
{
    TData *d = c.d;
    held = c.pull && std::exchange(holdNext, false);
    heldPrefix = c.prefix;
    heldPath = c.localPath;
    if (!held)
        keepWorking(c);
    d->GeneralDatabase->Close();
    QString error;
    if (!c.owed.isEmpty() && !clearOwed(c, &error))
        ReportSharedBaseProblem({"OwedRecordNotCleared",
                                 "The record of pushes owed to the shared client database %1 cannot be cleared: %2",
                                 {OwedRecordPath(c.localPath), error}});
    else
        ReportSharedBaseProblem(QString());
    const cards::Report &report = lastReport();
    for (const cards::Renamed &r : report.renamedHere)
        lastRenamed.insert(r.from, r.to);
    reportRenamed(report.renamedHere);
}

// The wait for a shared database in use by another desk's synchronisation (its embedded engine
// has the file open while it works, or its synchronisation holds the lock), said in the wait
// box while it lasts, with the time waited. Between two attempts the event loop runs: the
// windows are drawn, the box's button (or the program's closing) can end the wait.
class SharedBaseWait {
public:
    SharedBaseWait() = default;
    SharedBaseWait(const SharedBaseWait &) = delete;
    SharedBaseWait &operator=(const SharedBaseWait &) = delete;
    ~SharedBaseWait() { over(); }

    // After an attempt found the shared database in use: pauses and answers true, or answers
    // false once the wait has lasted its limit or was ended (EndSharedBaseWait).
    bool again()
    {
        if (waitEnded)
            return false;
        const qint64 now = plat::Clock::monotonicMs();
        if (since_ < 0)
            since_ = now;
        if (!said_) {
            said_ = true;
            WriteLog(QStringLiteral("SYNCHR. %1 is in use by another desk: waiting for it (at most %2 s)")
                         .arg(sharedBasePath())
                         .arg(inUseWait.count() / 1000));
            plat::checkpoint("shared base waited for");
        }
        if (now - since_ >= inUseWait.count())
            return false;
        ShowSharedBaseInUse(true, now - since_);
        if (inUsePause) {
            WaitInEventLoop(0);
            if (!waitEnded)
                inUsePause(pauseMs_);
        } else {
            WaitInEventLoop(pauseMs_);
        }
        pauseMs_ = std::min(2 * pauseMs_, kLongestPauseMs);
        return !waitEnded;
    }

    // The shared database is this desk's now (or the wait has ended): the wait box says so no
    // longer.
    void over()
    {
        if (!said_)
            return;
        said_ = false;
        ShowSharedBaseInUse(false);
        const qint64 waited = plat::Clock::monotonicMs() - since_;
        if (waitEnded == SharedBaseWaitEnd::GoOnWithout)
            WriteLog(QStringLiteral("SYNCHR. The practitioner went on without %1 after %2 ms of waiting: what this desk owes it "
                                    "is given at the next start")
                         .arg(sharedBasePath())
                         .arg(waited));
        else if (waitEnded == SharedBaseWaitEnd::ProgramCloses)
            WriteLog(QStringLiteral("SYNCHR. The wait for %1 ended after %2 ms: the program closes; what this desk owes it is "
                                    "given at the next start")
                         .arg(sharedBasePath())
                         .arg(waited));
        else
            WriteLog(QStringLiteral("SYNCHR. The wait for %1 ended after %2 ms").arg(sharedBasePath()).arg(waited));
    }

private:
    qint64 since_ = -1; // when the first attempt found it in use
    bool said_ = false; // the wait box says so now
    int pauseMs_ = kFirstPauseMs;
};

// What stopped an attempt: the error's message, and whether another desk holds the shared
// database (or a row of it) for the while of its own synchronisation.
struct Failure {
    QString message;
    bool inUse = false;
};

// Steps 2 to 8. An error rolls both databases back and closes them, and is answered.
std::optional<Failure> attempt(Call &c, SharedBaseWait &wait)
{
    c.beginAttempt();
    Failure failure;
    try {
        connectBoth(c);
        wait.over();
        prepareVersions(c);
        narrow(c);
        runEngine(c);
        logAndMark(c);
        commitInOrder(c);
        cleanUpAndReport(c);
        return std::nullopt;
    } catch (const HeldByAnotherDesk &e) {
        failure = {e.message, true};
    } catch (const plat::db::Error &e) {
        failure = {e.message(), e.inUseByAnother()};
    } catch (const std::exception &e) {
        failure = {QString::fromLocal8Bit(e.what()), false};
    }
    // The shared database's work rolled back first, then its lock let go (a close would commit
    // it), then the working database's.
    try {
        c.d->GeneralTransaction->Rollback();
    } catch (const std::exception &) {
    }
    c.lock.release();
    abandon(c.d->GeneralTransaction, c.d->GeneralDatabase);
    abandon(c.d->LokalTransaction, c.d->LokalDatabase);
    c.lines.rolledBack();
    return failure;
}

// An attempt failed for good: logged with the error as it came, shown in the status bar in the
// practitioner's words, and a push stays owed. A shared file copied by this call goes again, so
// that the next call copies it anew (unless another desk uses it now).
void fail(Call &c, const Failure &failure)
{
    lastRenamed.clear();
    if (failure.inUse && waitEnded) {
        // The practitioner went on without it, or the program closes: no error, a choice.
        WriteLog(QStringLiteral("SYNCHR. Not synchronised with %1, in use by another desk: %2")
                     .arg(sharedBasePath(), failure.message));
        const LanguageText shown("SharedBaseLeftInUse",
                                 "Working without the shared client database, which another desk has in use: what this "
                                 "desk owes it is given at the next start.");
        lastProblem = shown.text();
        if (Form1)
            Form1->ShowSharedBaseStatus(shown);
    } else {
        WriteLog(QStringLiteral("ERROR DURING SYNCHR. ") + failure.message);
        const LanguageText shown =
            failure.inUse ? LanguageText("SharedBaseStayedInUse",
                                         "The shared client database stayed in use by another desk for longer than the "
                                         "desk waits: the client list is not brought in step with it. What this desk owes "
                                         "it is given at the next start.")
                          : LanguageText("SynchronisationFailed",
                                         "The client list could not be brought in step with the shared client database (the "
                                         "session log says why). What this desk owes it is given at the next start.");
        lastProblem = shown.text();
        if (Form1)
            Form1->ShowSharedBaseStatus(shown);
    }
    if (c.copied && !failure.inUse)
        QFile::remove(sharedBasePath());
    oweThePush(c);
}

// A synchronisation asked for while another one runs (from the event loop its wait runs): it
// does not run inside that one. A push stays owed, for the next synchronisation to make.
void leaveForLater(const QString &localPath, const QString &code)
{
    const bool pull = code.trimmed().isEmpty() || code.trimmed() == QLatin1String("0");
    WriteLog(QStringLiteral("SYNCHR. A synchronisation asked for while another one runs is left for later%1")
                 .arg(pull ? QString() : QStringLiteral(": the push of %1 stays owed").arg(code)));
    if (pull)
        return;
    QString error;
    OwedRecord record = ReadOwedRecord(localPath, &error);
    if (error.isEmpty() && record.owes(code))
        return;
    record.owe(code, OwedPush::Sync);
    if (!error.isEmpty() || !WriteOwedRecord(localPath, record, &error))
        ReportSharedBaseProblem(owedRecordNotWritten(localPath, error));
}

} // namespace

void SynchronizeTable(const QString &localPath, const QString &tableName, const QString &clientCode)
{
    TData *d = Data;
    if (!d)
        return;
    if (running > 0) {
        leaveForLater(localPath, cards::withoutTrailingBlanks(clientCode));
        return;
    }
    ++running;
    const auto ran = qScopeGuard([] {
        if (--running > 0)
            return;
        for (std::function<void()> &then : std::exchange(afterRunning, {}))
            QMetaObject::invokeMethod(qApp, std::move(then), Qt::QueuedConnection);
    });
    held = false;
    lastRenamed.clear();
    lastReport() = cards::Report{};
    Call c;
    c.d = d;
    c.localPath = localPath;
    c.tableName = tableName;
    c.code = cards::withoutTrailingBlanks(clientCode);
    c.pull = c.code.trimmed().isEmpty() || c.code.trimmed() == QLatin1String("0");
    if (c.pull) {
        c.rowsBeside = std::exchange(rowsCheckAsked, false);
        c.rowsDone = std::exchange(rowsCheckDone, nullptr);
    }
    c.clients = tableName.compare(QLatin1String("CLIENTS"), Qt::CaseInsensitive) == 0;
    QString error;
    c.owed = ReadOwedRecord(localPath, &error);
    if (!error.isEmpty()) {
        // Without the record a change made here could be taken for an older state.
        ReportSharedBaseProblem({"OwedRecordNotRead",
                                 "The record of pushes owed to the shared client database %1 cannot be read: %2",
                                 {OwedRecordPath(localPath), error}});
        return;
    }
    if (!reachSharedFile(c)) {
        oweThePush(c);
        return;
    }
    plat::checkpoint("synchronisation starts");
    // Another desk's synchronisation holds the shared database for a while: it is waited for.
    SharedBaseWait wait;
    for (;;) {
        const std::optional<Failure> failure = attempt(c, wait);
        if (!failure)
            return;
        if (failure->inUse && wait.again())
            continue;
        wait.over();
        fail(c, *failure);
        return;
    }
}

void CheckRowsBesideNextPull(std::function<void()> done)
{
    rowsCheckAsked = true;
    rowsCheckDone = std::move(done);
}

bool EndRowsCheck()
{
    const std::unique_ptr<RowsCheck> check = std::move(runningRowsCheck);
    if (!check)
        return false;
    bool differs = false;
    for (int i = 0; i < 2; ++i) {
        try {
            differs = !check->matches[i].get() || differs;
        } catch (const plat::db::Error &e) {
            WriteLog(QStringLiteral("SYNCHR. The client rows of %1 could not be checked: %2")
                         .arg(check->sides[i].where, e.message()));
            differs = true;
        }
    }
    return differs;
}

bool RowsCheckRunning()
{
    return runningRowsCheck != nullptr;
}

bool IsInGeneralTable(const QString &code)
{
    TData *d = Data;
    if (!d)
        throw plat::db::Error(QStringLiteral("The synchronisation module does not exist"));
    if (!QFileInfo(sharedBasePath()).isFile())
        return false;
    if (d->GeneralDatabase->databaseName().isEmpty())
        ConnectDatabase(d->GeneralDatabase, CurrentConnectionPrefix(), sharedBasePath());
    else
        d->GeneralDatabase->Open(); // as the last synchronisation connected it
    bool found = false;
    try {
        plat::db::Query q;
        q.setObjectName(QStringLiteral("IsInGeneralTable"));
        q.setDatabase(d->GeneralDatabase);
        q.setTransaction(d->GeneralTransaction);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM TABLE1 WHERE TRIM(CODE_CLIENT) = TRIM(CAST(? AS VARCHAR(100)))"));
        q.setParams({code});
        q.Open();
        found = q.Fields(0).asInteger() > 0;
        q.Close();
        d->GeneralTransaction->Commit();
        d->GeneralDatabase->Close();
    } catch (...) {
        abandon(d->GeneralTransaction, d->GeneralDatabase);
        throw;
    }
    return found;
}

NewSharedBase StartNewSharedBase(const QString &localPath, QString *why)
{
    if (why)
        why->clear();
    if (QFileInfo(sharedBasePath()).isFile())
        return NewSharedBase::Exists;
    if (sharedBaseSource().isEmpty())
        return NewSharedBase::NoSource;
    WriteLog(QStringLiteral("SYNCHR. A new shared client database is started in place of the missing %1")
                 .arg(sharedBasePath()));
    // From here on the new database is owed: whatever ends the program, the next
    // synchronisation copies it and gives it the local clients (a missing file with this
    // record is never taken for one away).
    QString error;
    OwedRecord owed = ReadOwedRecord(localPath, &error);
    if (error.isEmpty()) {
        owed.merge = true;
        WriteOwedRecord(localPath, owed, &error);
    }
    if (!error.isEmpty()) {
        const LanguageText problem = owedRecordNotWritten(localPath, error);
        ReportSharedBaseProblem(problem);
        if (why)
            *why = problem.text();
        return NewSharedBase::Failed;
    }
    plat::checkpoint("new shared base owed");
    lastProblem.clear();
    SynchronizeTable(localPath, QStringLiteral("CLIENTS"), QString());
    error.clear();
    const bool merged = !ReadOwedRecord(localPath, &error).merge && error.isEmpty();
    if (merged && QFileInfo(sharedBasePath()).isFile())
        return NewSharedBase::Done;
    if (why)
        *why = !lastProblem.isEmpty() ? lastProblem : !error.isEmpty() ? error : LangText("MergeDidNotEnd", "the merge did not end");
    return NewSharedBase::Failed;
}
