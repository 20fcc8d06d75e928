#include "core/Synchronization.h"

#include "core/CardSync.h"
#include "core/CardStore.h"
#include "core/Data.h"
#include "core/DataModule1.h"
#include "core/Form1.h"
#include "core/PullJournal.h"
#include "core/SessionLog.h"
#include "core/SharedIdentity.h"
#include "core/SyncSchema.h"
#include "core/UserFolders.h"
#include "platform/Checkpoint.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/db/Cursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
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

// The log of the engine: the session log.
class SessionLogLines : public cards::Log {
public:
    void line(const QString &text) override { WriteLog(text); }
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

    // Writes the new marks with a fresh token on both sides and drops the journal rows of
    // the pull's own local writes. Answers the token written (empty: none).
    bool marked = false;
    QList<qint64> ownTransactions; // the working database's transactions of this pull
    QString setMarks(TData *d, qint64 clientKey)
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

QString SharedBaseTemplate()
{
    return plat::programDir() + QStringLiteral("/defCommoraDB/Commora.fdb");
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
}

void SynchronizeTable(const QString &localPath, const QString &tableName, const QString &clientCode)
{
    TData *d = Data;
    if (!d)
        return;
    held = false;
    lastRenamed.clear();
    lastReport() = cards::Report{};
    const QString code = cards::withoutTrailingBlanks(clientCode);
    const bool pull = code.trimmed().isEmpty() || code.trimmed() == QLatin1String("0");
    QString error;
    OwedRecord owed = ReadOwedRecord(localPath, &error);
    if (!error.isEmpty()) {
        // Without the record a change made here could be taken for an older state.
        ReportSharedBaseProblem({"OwedRecordNotRead",
                                 "The record of pushes owed to the shared client database %1 cannot be read: %2",
                                 {OwedRecordPath(localPath), error}});
        return;
    }
    // Whatever happens below, this push stays owed until the shared database has it.
    auto owe = [&] {
        if (!pull && !owed.owes(code))
            OweClientPushes(localPath, {code}, OwedPush::Sync);
    };

    // A shared database missing where this working database has synchronised with one is
    // away (a share not mounted, a file moved by another tool), not new: a copy in its place
    // would be another database, and the practitioner decides whether to start one.
    const QFileInfo sharedFile(sharedBasePath());
    if (!sharedFile.isFile() && !sharedFile.isSymLink() && !owed.merge && !sharedBaseSource().isEmpty() &&
        synchronisedBefore(d, localPath)) {
        ReportSharedBaseProblem({"SharedBaseMissing",
                                 "The shared client database cannot be reached. %1 is missing; this working database "
                                 "has synchronised with it before, so no new one is made in its place. If it is gone "
                                 "for good, start a new one on the tab \"Database maintenance\".",
                                 {sharedBasePath()}});
        owe();
        return;
    }
    bool copied = false;
    if (LanguageText notProvided; !EnsureGeneralBaseFile(folders().sharedBaseDir, &copied, &notProvided)) {
        if (!notProvided.isEmpty())
            ReportSharedBaseProblem(notProvided);
        owe();
        return;
    }
    if (copied)
        plat::checkpoint("shared base copied");

    try {
        const QString prefix = CurrentConnectionPrefix();
        d->LokalDatabase->Close();
        ConnectDatabase(d->LokalDatabase, prefix, localPath);
        d->LocalTable->setTableName(tableName);
        d->LocalTable->clearFilter();
        d->GeneralTable->clearFilter();

        d->GeneralDatabase->Close();
        ConnectDatabase(d->GeneralDatabase, prefix, sharedBasePath());

        // A database made by an older version is given the synchronisation's tables first.
        bool localAdded = false, generalAdded = false;
        for (auto [db, side, path, added] :
             {std::tuple{d->LokalDatabase, syncschema::Side::Working, localPath, &localAdded},
              std::tuple{d->GeneralDatabase, syncschema::Side::Shared, sharedBasePath(), &generalAdded}}) {
            QString why;
            if (!syncschema::ensure(db, side, path, &why, added))
                throw plat::db::Error(QStringLiteral("%1 cannot be given the synchronisation's tables: %2").arg(path, why));
        }

        // A pull reads only what the journals name since the last pull, when it can.
        Journals journals;
        const bool clients = tableName.compare(QLatin1String("CLIENTS"), Qt::CaseInsensitive) == 0;
        if (pull && clients)
            journals.check(d, localAdded || generalAdded);
        d->LokalTransaction->StartTransaction();
        d->GeneralTransaction->StartTransaction();
        journals.readFacts(d);

        markSynchronising(d->LokalDatabase, d->LokalTransaction);
        markSynchronising(d->GeneralDatabase, d->GeneralTransaction);

        const sharedidentity::Met met = sharedidentity::ofShared(d->GeneralDatabase, d->GeneralTransaction);
        const QString lastMet = sharedidentity::last(d->LokalDatabase, d->LokalTransaction);
        d->LocalTable->Open();
        d->GeneralTable->Open();
        if (!lastMet.isEmpty() && lastMet != met.id)
            WriteLog(QStringLiteral("SYNCHR. %1 is another shared client database than the one last met").arg(sharedBasePath()));
        else if (met.fresh && d->GeneralTable->IsEmpty())
            WriteLog(QStringLiteral("SYNCHR. %1 is a new shared client database").arg(sharedBasePath()));
        else if (met.fresh)
            WriteLog(QStringLiteral("SYNCHR. %1 is a shared client database met for the first time").arg(sharedBasePath()));
        if (d->GeneralTable->FieldByName(QStringLiteral("CODE_CLIENT")).size() < 10) {
            widenGeneralKey(d);
            markSynchronising(d->GeneralDatabase, d->GeneralTransaction);
        }
        const cardstore::Columns columns(d->LocalTable->fieldNames());
        const QString sharedTable = d->GeneralTable->tableName();
        d->LocalTable->Close();
        d->GeneralTable->Close();

        // The cards of a database made by an older version are given their records first, in
        // parts that stay done when the program is stopped.
        const auto commitParts = [d, &journals] {
            if (journals.usable)
                journals.ownTransactions << pulljournal::transactionNumber(d->LokalDatabase, d->LokalTransaction);
            d->LokalTransaction->CommitRetaining();
            markSynchronising(d->LokalDatabase, d->LokalTransaction);
            plat::checkpoint("working part committed");
            d->GeneralTransaction->CommitRetaining();
            markSynchronising(d->GeneralDatabase, d->GeneralTransaction);
            plat::checkpoint("shared part committed");
        };
        // Where both need it, the shared database is prepared on a thread of its own beside the
        // working one (unless an SQL monitor watches either: its window is this thread's). The
        // wait box tells how far the working one is, then the shared one.
        const bool prepareWorking = !cardstore::versionsPrepared(d->LokalDatabase, d->LokalTransaction);
        const bool prepareShared = !cardstore::versionsPrepared(d->GeneralDatabase, d->GeneralTransaction);
        const auto prepareTheShared = [d, &sharedTable, &columns](const std::function<void(qint64, qint64)> &told) {
            cardstore::prepareVersions(d->GeneralDatabase, d->GeneralTransaction, false, sharedTable, columns, {}, cardsPerPart, told);
        };
        std::atomic<qint64> sharedDone{0}, sharedTotal{0};
        std::future<void> sharedPrepared; // waits for that thread however this one leaves
        if (prepareWorking && prepareShared && !d->LokalDatabase->tracesAny() && !d->GeneralDatabase->tracesAny())
            sharedPrepared = std::async(std::launch::async, prepareTheShared, [&sharedDone, &sharedTotal](qint64 done, qint64 total) {
                sharedTotal = total;
                sharedDone = done;
            });
        if (prepareWorking) {
            QStringList owedCodes;
            for (const OwedPush &p : owed.pushes)
                owedCodes << p.code;
            cardstore::prepareVersions(d->LokalDatabase, d->LokalTransaction, true, tableName, columns,
                                       cardstore::legacyOf(d->LokalDatabase, d->LokalTransaction, owedCodes), cardsPerPart, progress);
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
        cardstore::DbStore working(d->LokalDatabase, d->LokalTransaction, true, tableName, columns, QStringLiteral("LocalTable"));
        cardstore::DbStore shared(d->GeneralDatabase, d->GeneralTransaction, false, sharedTable, columns, QStringLiteral("GeneralTable"));

        // A pull compares only the cards the journals of both databases name since the last
        // pull that left both lists equal, when it can: unless a row was written where no
        // trigger saw it (a repair with the triggers off, a damage), which the count and check
        // sum of the codes tell.
        QStringList localJournal, sharedJournal;
        bool incremental = pull && clients && pullIncrementalOn &&
                           journals.changedCodes(d, kMostRowsNarrowed, &localJournal, &sharedJournal);
        if (pull) {
            // The shared database is checked beside the working one where neither is watched.
            std::future<bool> sharedCheck;
            if (working.readsBeside() && shared.readsBeside())
                sharedCheck = std::async(std::launch::async, [&shared] { return shared.rowsMatchRecords(); });
            const bool workingMatches = working.rowsMatchRecords();
            const bool sharedMatches = sharedCheck.valid() ? sharedCheck.get() : shared.rowsMatchRecords();
            for (auto [store, where, matches] : {std::tuple{&working, QStringLiteral("The working database"), workingMatches},
                                                 std::tuple{&shared, QStringLiteral("The shared client database"), sharedMatches}}) {
                if (matches)
                    continue;
                WriteLog(QStringLiteral("SYNCHR. %1 holds client rows written where its journal does not show them: the "
                                        "client lists are compared in full")
                             .arg(where));
                store->adoptRows();
                incremental = false;
            }
        }
        cards::Options options;
        options.now = cardstore::now();
        options.part = cardsPerPart;
        options.commit = commitParts;
        options.progress = progress;
        for (const OwedPush &p : owed.pushes)
            options.codes << cards::withoutTrailingBlanks(p.code);
        if (pull) {
            options.full = !incremental;
            for (const QString &c : std::as_const(localJournal))
                options.codes << cards::withoutTrailingBlanks(c);
            for (const QString &c : std::as_const(sharedJournal))
                options.codes << cards::withoutTrailingBlanks(c);
            options.codes.removeDuplicates();
            if (options.codes.size() > kMostRowsNarrowed)
                options.full = true;
        } else {
            // A push into a shared database this desk did not synchronise with last brings every
            // card along, so that no other desk takes a code this desk's cards have.
            options.full = met.fresh || lastMet != met.id;
            options.codes << code;
        }
        SessionLogLines lines;
        cards::Report &report = lastReport();
        cards::synchronise(working, shared, options, lines, report);
        if (report.sharedWentBack && report.given > 0)
            WriteLog(QStringLiteral("SYNCHR. %1 went back since the last synchronisation: %2 clients given back to it")
                         .arg(sharedBasePath())
                         .arg(report.given));
        if (report.anyWrite())
            WriteLog(QStringLiteral("SYNCHR. %1 clients taken from the shared client database, %2 given to it, %3 given new codes, "
                                    "%4 gone into another card of the same person")
                         .arg(report.taken)
                         .arg(report.given)
                         .arg(report.renamed)
                         .arg(report.merged));
        if (pull)
            plat::checkpoint("shared merge written");
        else
            plat::checkpoint("shared push written");

        // New cards take codes above every code that came in.
        if (pull && clients)
            MoveClientKeyPastCodes(d->LokalDatabase, d->LokalTransaction);
        lastPullWasIncremental = pull && !options.full;

        // The marks, once both lists are equal.
        if (pull && clients && journals.usable && report.refused == 0)
            journals.setMarks(d, clientKey(d));
        sharedidentity::record(d->LokalDatabase, d->LokalTransaction, met.id);

        // The working database first: what it holds that the shared database then lacks (a
        // crash before its commit) is given again by the next synchronisation.
        d->LokalTransaction->Commit();
        plat::checkpoint("working committed");
        d->GeneralTransaction->Commit();
        plat::checkpoint("shared committed");
        if (journals.marked) {
            pulljournal::prune(d->LokalDatabase, journals.local.mark, false);
            pulljournal::prune(d->GeneralDatabase, 0, true);
        }
        held = pull && std::exchange(holdNext, false);
        heldPrefix = prefix;
        heldPath = localPath;
        if (!held)
            d->LokalDatabase->Close();
        d->GeneralDatabase->Close();
        if (!owed.isEmpty() && !WriteOwedRecord(localPath, {}, &error))
            ReportSharedBaseProblem({"OwedRecordNotCleared",
                                     "The record of pushes owed to the shared client database %1 cannot be cleared: %2",
                                     {OwedRecordPath(localPath), error}});
        else
            ReportSharedBaseProblem(QString());
        for (const cards::Renamed &r : report.renamedHere)
            lastRenamed.insert(r.from, r.to);
        reportRenamed(report.renamedHere);
        return;
    } catch (const plat::db::Error &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    lastRenamed.clear();
    ReportSharedBaseProblem(error);
    abandon(d->GeneralTransaction, d->GeneralDatabase);
    abandon(d->LokalTransaction, d->LokalDatabase);
    // A shared file copied by this call goes again, so that the next call copies it anew.
    if (copied)
        QFile::remove(sharedBasePath());
    owe();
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
