#include "core/Synchronization.h"

#include "core/Data.h"
#include "core/DataModule1.h"
#include "core/Form1.h"
#include "core/PullJournal.h"
#include "core/SharedIdentity.h"
#include "core/SyncSchema.h"
#include "core/SessionLog.h"
#include "core/UserFolders.h"
#include "platform/Checkpoint.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/db/Cursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QUuid>

#include <exception>
#include <tuple>
#include <utility>
#include <vector>

using plat::db::Table;

namespace {

// How the full pull goes (SetPullByDigests, SetPullIncremental) and how the last one went.
bool pullByDigestsOn = true;
bool lastPullWasByDigests = false;
bool pullIncrementalOn = true;
bool lastPullWasIncremental = false;

// The last problem ReportSharedBaseProblem was given (StartNewSharedBase tells it).
QString lastProblem;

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

QString codeOf(Table *t)
{
    return t->Fields(0).asString().trimmed();
}

// A code without its trailing spaces, which Firebird's '=' ignores.
QString withoutTrailingSpaces(const QString &stored)
{
    qsizetype n = stored.size();
    while (n > 0 && stored[n - 1] == u' ')
        --n;
    return stored.left(n);
}

// Whether Firebird's '=' pairs the code with exactly the codes the pull pairs it with
// (equal without surrounding blanks): no blank before it, none but spaces after it.
bool plainCode(const QString &stored)
{
    const QString s = withoutTrailingSpaces(stored);
    return s == s.trimmed();
}

// Sets the columns names[first..] of to's current row from from's (by name, values as
// they are: dates as dates, blobs byte for byte).
void copyColumns(Table *from, Table *to, const QStringList &names, int first)
{
    for (int i = first; i < names.size(); ++i)
        to->FieldByName(names[i]).assign(from->FieldByName(names[i]));
}

bool sameColumns(Table *a, Table *b, const QStringList &names, int first)
{
    for (int i = first; i < names.size(); ++i) {
        const plat::db::Field fa = a->FieldByName(names[i]);
        const plat::db::Field fb = b->FieldByName(names[i]);
        if (fa.isNull() != fb.isNull() || fa.value() != fb.value())
            return false;
    }
    return true;
}

// A digest of the columns after the code of one row, as rowSelect reads them: equal rows
// of two tables whose columns have the same types have equal digests; rows that differ
// have equal digests with a chance of about 2^-128.
struct RowDigest {
    size_t a = 0;
    size_t b = 0;
    friend bool operator==(const RowDigest &, const RowDigest &) = default;
};

QString quoted(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// What the comparison of two client lists reads of a table: the code, then the columns
// names[1..] as they are stored, in no particular order (a sort would cost more than the
// comparison). A blob column comes as two: its bytes when it is short (else NULL), then its
// id, read only when the blob is long. blobIds marks the ids.
QString rowSelect(Table *t, const QStringList &names, std::vector<bool> *blobIds)
{
    QStringList columns{quoted(t->Fields(0).fieldName())};
    blobIds->assign(1, false);
    for (qsizetype i = 1; i < names.size(); ++i) {
        const plat::db::Field f = t->FieldByName(names[i]); // a missing column fails here
        const QString c = quoted(f.fieldName());
        if (f.dataType() == plat::db::FieldType::Blob || f.dataType() == plat::db::FieldType::TextBlob) {
            columns << QStringLiteral("IIF(OCTET_LENGTH(%1) <= 2000, CAST(%1 AS VARCHAR(2000) CHARACTER SET OCTETS), NULL)").arg(c) << c;
            blobIds->insert(blobIds->end(), {false, true});
        } else {
            columns << c;
            blobIds->push_back(false);
        }
    }
    return QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1String(", ")), quoted(t->tableName()));
}

RowDigest rowDigest(const plat::db::Cursor &c, const std::vector<bool> &blobIds)
{
    RowDigest d{0x243F6A8885A308D3u, 0x13198A2E03707344u};
    const auto add = [&d](qint64 size, const char *data) {
        d.a = qHashBits(&size, sizeof size, d.a);
        d.b = qHashBits(&size, sizeof size, d.b);
        if (size > 0) {
            d.a = qHashBits(data, size_t(size), d.a);
            d.b = qHashBits(data, size_t(size), d.b);
        }
    };
    for (int i = 1; i < c.columnCount(); ++i) {
        if (!blobIds[size_t(i)]) {
            const QByteArrayView v = c.bytes(i);
            add(c.isNull(i) ? -1 : v.size(), v.data());
        } else if (c.isNull(i - 1) && !c.isNull(i)) { // a long blob
            const QByteArray blob = c.value(i).toByteArray();
            add(blob.size(), blob.constData());
        } else {
            add(-2, nullptr); // short or NULL: the column before says which
        }
    }
    return d;
}

// Whether the rows of two selects compare by their digests: every column after the code
// has the same type on both sides.
bool sameTypes(const plat::db::Cursor &a, const plat::db::Cursor &b)
{
    if (a.columnCount() != b.columnCount())
        return false;
    for (int i = 1; i < a.columnCount(); ++i)
        if (a.typeKey(i) != b.typeKey(i))
            return false;
    return true;
}

// Rows written one by one after the digests or the journals: beyond this many, walking both
// tables is quicker than narrowing them to every row (each narrowing is one indexed select).
constexpr size_t kMostRowsNarrowed = 2000;

// The work of one synchronisation on the two open tables.
class Synchronizer {
public:
    Synchronizer(TData *d, QStringList names)
        : d_(d), local_(d->LocalTable), general_(d->GeneralTable), names_(std::move(names))
    {
    }

    // Local wins: the client's row, or its deletion, goes to the shared table. Both tables
    // are narrowed to the code for the moment (the server finds the row). An owed Push
    // whose local row is missing (its commit never happened) deletes nothing, and an owed
    // Delete whose local row is still there writes nothing.
    void push(const QString &code, OwedPush::Kind kind = OwedPush::Sync)
    {
        narrow(local_, code);
        narrow(general_, code);
        const bool inLocal = !local_->IsEmpty();
        const bool inGeneral = !general_->IsEmpty();
        if (inLocal && inGeneral) {
            if (kind != OwedPush::Delete && !sameColumns(local_, general_, names_, 1)) {
                general_->Edit();
                copyColumns(local_, general_, names_, 1);
                general_->Post();
            }
        } else if (inLocal) {
            if (kind != OwedPush::Delete) {
                general_->Append();
                copyColumns(local_, general_, names_, 0);
                general_->Post();
            }
        } else if (inGeneral) {
            if (kind != OwedPush::Push)
                general_->Delete();
        }
        local_->clearFilter();
        general_->clearFilter();
    }

    // Shared wins: changed and new clients come in, local clients the shared table lacks go
    // (but never one whose push is owed). A local row is compared with the shared row of
    // the same code (the first local one in the table's order), and written only when a
    // column differs.
    void pull(const OwedRecord &owed)
    {
        lastPullWasByDigests = pullByDigestsOn && pullChanged(owed);
        if (!lastPullWasByDigests)
            pullRowByRow(owed);
    }

    // The pull through the digests of the rows: both lists are read once (codes and
    // digests only, the local one kept as an index by code, the shared one walked), and
    // only the rows whose digests differ are read in full, compared and written. Answers
    // false, having written nothing, when the result could depend on the order of the rows
    // (a code, without blanks, twice in one table), when the columns' types differ between
    // the tables, or when so many rows differ that walking both tables is quicker.
    bool pullChanged(const OwedRecord &owed)
    {
        plainCodes_ = true;
        plat::db::Cursor localRows(d_->LokalDatabase, d_->LokalTransaction, QStringLiteral("LocalTable"));
        plat::db::Cursor generalRows(d_->GeneralDatabase, d_->GeneralTransaction, QStringLiteral("GeneralTable"));
        std::vector<bool> blobIds, generalBlobIds;
        localRows.open(rowSelect(local_, names_, &blobIds));
        generalRows.open(rowSelect(general_, names_, &generalBlobIds));
        if (blobIds != generalBlobIds || !sameTypes(localRows, generalRows))
            return false;

        struct LocalRow {
            QString code; // as stored
            RowDigest digest;
            bool inGeneral = false;
        };
        QHash<QString, LocalRow> byCode; // by the code without blanks: the first row
        while (localRows.next()) {
            const QString stored = localRows.text(0);
            const QString code = stored.trimmed();
            plainCodes_ = plainCodes_ && plainCode(stored);
            if (byCode.contains(code))
                return false; // which row is the first of the code is a matter of order
            byCode.insert(code, {stored, rowDigest(localRows, blobIds)});
        }

        struct Change {
            QString general; // code as stored in the shared table
            QString local;   // code as stored locally; empty: a new client
        };
        std::vector<Change> changes;
        while (generalRows.next()) {
            const QString stored = generalRows.text(0);
            plainCodes_ = plainCodes_ && plainCode(stored);
            const auto it = byCode.find(stored.trimmed());
            if (it == byCode.end()) {
                changes.push_back({stored, QString()});
            } else {
                if (it->inGeneral)
                    return false; // the later row of a code wins: a matter of order
                if (it->digest != rowDigest(generalRows, blobIds))
                    changes.push_back({stored, it->code});
                it->inGeneral = true;
            }
            if (changes.size() > kMostRowsNarrowed)
                return false;
        }
        std::vector<QString> gone; // codes as stored locally
        for (auto it = byCode.cbegin(); it != byCode.cend(); ++it)
            if (!it->inGeneral && !owed.owes(it.key()))
                gone.push_back(it->code);
        if (changes.size() + gone.size() > kMostRowsNarrowed)
            return false;
        byCode.clear();

        for (const Change &c : changes) {
            narrowExactly(general_, c.general);
            if (c.local.isEmpty()) {
                narrowExactly(local_, c.general);
                local_->Append();
                copyColumns(general_, local_, names_, 0);
                local_->Post();
            } else {
                narrowExactly(local_, c.local);
                if (!sameColumns(general_, local_, names_, 1)) {
                    local_->Edit();
                    copyColumns(general_, local_, names_, 1);
                    local_->Post();
                }
            }
        }
        for (const QString &code : gone) {
            narrowExactly(local_, code);
            local_->Delete();
        }
        local_->clearFilter();
        general_->clearFilter();
        return true;
    }

    // Whether every code the last pull by digests read was plain (plainCode).
    bool codesPlain() const { return plainCodes_; }

    // The pull of the clients whose codes changed on either side since the lists were last
    // equal (the journals, core/PullJournal.h): each code is looked up on both sides through
    // the key and written as the pull by digests writes it. codes: plain, without trailing
    // spaces, each once; the caller has made sure no owed push is pending. Answers the
    // highest number of the codes "Q7<digits>" among them that the local list holds
    // afterwards (-1: none).
    qint64 pullJournaled(const QStringList &codes)
    {
        static const QRegularExpression numbered(QStringLiteral("^Q7([0-9]{1,17})$"));
        qint64 highest = -1;
        for (const QString &code : codes) {
            narrowExactly(general_, code);
            narrowExactly(local_, code);
            const bool inGeneral = !general_->IsEmpty();
            const bool inLocal = !local_->IsEmpty();
            if (const QRegularExpressionMatch m = numbered.match(code); inGeneral && m.hasMatch())
                highest = qMax(highest, m.captured(1).toLongLong());
            if (inGeneral && inLocal) {
                if (!sameColumns(general_, local_, names_, 1)) {
                    local_->Edit();
                    copyColumns(general_, local_, names_, 1);
                    local_->Post();
                }
            } else if (inGeneral) {
                local_->Append();
                copyColumns(general_, local_, names_, 0);
                local_->Post();
            } else if (inLocal) {
                local_->Delete();
            }
        }
        local_->clearFilter();
        general_->clearFilter();
        return highest;
    }

    // The pull walking both tables row by row.
    void pullRowByRow(const OwedRecord &owed)
    {
        const QHash<QString, int> localRows = rowsByCode(local_);
        QSet<QString> generalCodes;
        general_->First();
        while (!general_->Eof()) {
            const QString code = codeOf(general_);
            generalCodes.insert(code);
            const auto it = localRows.constFind(code);
            if (it != localRows.constEnd()) {
                local_->setRecNo(it.value());
                if (!sameColumns(general_, local_, names_, 1)) {
                    local_->Edit();
                    copyColumns(general_, local_, names_, 1);
                    local_->Post();
                }
            } else {
                local_->Append();
                copyColumns(general_, local_, names_, 0);
                local_->Post();
            }
            general_->Next();
        }
        local_->First();
        while (!local_->Eof()) {
            const QString code = codeOf(local_);
            if (generalCodes.contains(code) || owed.owes(code))
                local_->Next();
            else
                local_->Delete();
        }
    }

    // The two lists become one without deleting anything: every local client the shared
    // table lacks is written to it, and with intoLocal, clients only in the shared table come
    // into the local one. A client on both sides takes the local values (localWins) or, with
    // intoLocal, the shared ones. Answers the number of clients written to the shared table.
    int merge(bool intoLocal, bool localWins = true)
    {
        const QHash<QString, int> generalRows = rowsByCode(general_);
        QSet<QString> localCodes;
        int written = 0;
        local_->First();
        while (!local_->Eof()) {
            const QString code = codeOf(local_);
            localCodes.insert(code);
            const auto it = generalRows.constFind(code);
            if (it == generalRows.constEnd()) {
                general_->Append();
                copyColumns(local_, general_, names_, 0);
                general_->Post();
                ++written;
            } else {
                general_->setRecNo(it.value());
                if (!sameColumns(local_, general_, names_, 1)) {
                    if (localWins) {
                        general_->Edit();
                        copyColumns(local_, general_, names_, 1);
                        general_->Post();
                        ++written;
                    } else if (intoLocal) {
                        local_->Edit();
                        copyColumns(general_, local_, names_, 1);
                        local_->Post();
                    }
                }
            }
            local_->Next();
        }
        if (!intoLocal)
            return written;
        general_->First();
        while (!general_->Eof()) {
            if (!localCodes.contains(codeOf(general_))) {
                local_->Append();
                copyColumns(general_, local_, names_, 0);
                local_->Post();
            }
            general_->Next();
        }
        return written;
    }

private:
    // Only the rows whose first column, without surrounding blanks, is code.
    static void narrow(Table *t, const QString &code)
    {
        t->setFilter(QStringLiteral("TRIM(%1) = TRIM(CAST(? AS VARCHAR(100)))").arg(t->Fields(0).fieldName()), {code});
        t->First();
    }

    // Only the row whose first column is code as stored (found through the key's index).
    static void narrowExactly(Table *t, const QString &code)
    {
        t->setFilter(QStringLiteral("%1 = CAST(? AS VARCHAR(100))").arg(quoted(t->Fields(0).fieldName())), {code});
        t->First();
    }

    // Code -> record number (1-based) of the first row with that code.
    static QHash<QString, int> rowsByCode(Table *t)
    {
        QHash<QString, int> rows;
        t->First();
        while (!t->Eof()) {
            const QString code = codeOf(t);
            if (!rows.contains(code))
                rows.insert(code, t->RecNo());
            t->Next();
        }
        return rows;
    }

    TData *d_;
    Table *local_;
    Table *general_;
    QStringList names_;
    bool plainCodes_ = false;
};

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

    // The codes changed on either side since the last marks, folded as Firebird compares
    // them. False when the journals cannot be trusted or say too little (see PullJournal.h).
    bool changedCodes(TData *d, int most, QStringList *codes)
    {
        try {
            last = pulljournal::read(d->LokalDatabase, d->LokalTransaction);
            if (!last.found || added)
                return false;
            const pulljournal::Marks shared = pulljournal::read(d->GeneralDatabase, d->GeneralTransaction, last.desk);
            if (!shared.found || shared.token != last.token || last.localCreated != local.created ||
                last.sharedCreated != general.created || shared.localMark != last.localMark || shared.sharedMark != last.sharedMark)
                return false;
            QStringList stored;
            if (!pulljournal::changedCodes(d->LokalDatabase, d->LokalTransaction, last.localMark, most, &stored) ||
                !pulljournal::changedCodes(d->GeneralDatabase, d->GeneralTransaction, last.sharedMark, most, &stored))
                return false;
            // A prune that went past this desk's mark deleted its row first.
            const pulljournal::Marks again = pulljournal::read(d->GeneralDatabase, d->GeneralTransaction, last.desk);
            if (!again.found || again.token != last.token)
                return false;
            QSet<QString> seen;
            for (const QString &code : stored) {
                if (!plainCode(code))
                    return false;
                const QString folded = withoutTrailingSpaces(code);
                if (!seen.contains(folded)) {
                    seen.insert(folded);
                    *codes << folded;
                }
            }
            return codes->size() <= most;
        } catch (const plat::db::Error &) {
            return false; // the journal's tables are not what they should be
        }
    }

    // Writes the new marks with a fresh token on both sides and drops the journal rows of
    // the pull's own local writes. Answers whether they were written.
    bool setMarks(TData *d, qint64 clientKey)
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
            pulljournal::dropOwnRows(d->LokalDatabase, d->LokalTransaction);
            return true;
        } catch (const plat::db::Error &) {
            // Whatever was written leaves the tokens unequal: the next pull is a full one.
            return false;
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

// What MoveClientKeyPastCodes does after a pull by the journals, without reading every
// code: the key generator was past every code after the pull that set the marks (it stood
// at keyThen); the codes that came in or were made since are among the journaled ones, of
// which highest is the highest number. False, having done nothing, when the generator went
// back below keyThen (a repair): then only reading every code tells.
bool moveClientKeyPast(TData *d, qint64 highest, qint64 keyThen)
{
    const qint64 key = clientKey(d);
    if (keyThen < 0 || key < keyThen)
        return false;
    if (highest > key)
        localValue(d, QStringLiteral("SELECT GEN_ID(GEN_CLIENTS_ID, CAST(? AS BIGINT)) FROM RDB$DATABASE"),
                   {highest - key});
    return true;
}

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

} // namespace

void SetPullByDigests(bool on)
{
    pullByDigestsOn = on;
}

void SetPullIncremental(bool on)
{
    pullIncrementalOn = on;
}

bool LastPullIncremental()
{
    return lastPullWasIncremental;
}

bool LastPullByDigests()
{
    return lastPullWasByDigests;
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
    if (QFileInfo(target).isFile())
        return true;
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
    // The user's copy holds client data: for the owner alone, and writable even when the
    // installed source is read-only.
    if (!plat::copyIfMissing(source, target, &why, plat::kOwnerOnly)) {
        if (error && !why.isEmpty())
            *error = LanguageText("SharedBaseNotCopied",
                                  "The shared client database cannot be reached. %1 cannot be copied to %2: %3",
                                  {source, target, why});
        return QFileInfo(target).isFile() && why.isEmpty();
    }
    QFile::setPermissions(target, plat::kOwnerOnly);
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
    const QString code = clientCode.trimmed();
    const bool pull = code.isEmpty() || code == QLatin1String("0");
    QString error;
    OwedRecord owed = ReadOwedRecord(localPath, &error);
    if (!error.isEmpty()) {
        // Without the record a pull could delete a client whose push is owed.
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
    // would take the owed pushes, and the real one, back again, would delete them here.
    if (!QFileInfo(sharedBasePath()).isFile() && !owed.merge && !sharedBaseSource().isEmpty() &&
        synchronisedBefore(d, localPath)) {
        ReportSharedBaseProblem({"SharedBaseMissing",
                                 "The shared client database cannot be reached. %1 is missing; this working database "
                                 "has synchronised with it before, so no new one is made in its place. If it is gone "
                                 "for good, start a new one on the tab \"Database maintenance\".",
                                 {sharedBasePath()}});
        owe();
        return;
    }
    // A shared file about to be copied is merged, not pulled from: that is owed from
    // before the copy until the merge has committed.
    if (!QFileInfo(sharedBasePath()).isFile() && !owed.merge) {
        owed.merge = true;
        if (!WriteOwedRecord(localPath, owed, &error)) {
            ReportSharedBaseProblem(owedRecordNotWritten(localPath, error));
            return;
        }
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

        // The pull of the clients reads only what the journals name when it can.
        Journals journals;
        if (pull && pullByDigestsOn && pullIncrementalOn && tableName.compare(QLatin1String("CLIENTS"), Qt::CaseInsensitive) == 0)
            journals.check(d, localAdded || generalAdded);
        d->LokalTransaction->StartTransaction();
        d->GeneralTransaction->StartTransaction();
        journals.readFacts(d);

        // Another shared database than the one this desk last synchronised with: what it owes
        // that one goes first, and the lists are merged (core/SharedIdentity.h).
        const sharedidentity::Met met = sharedidentity::ofShared(d->GeneralDatabase, d->GeneralTransaction);
        const QString lastMet = sharedidentity::last(d->LokalDatabase, d->LokalTransaction);
        const bool another = !lastMet.isEmpty() && lastMet != met.id;
        const bool localWins = !another || met.fresh || !met.restoreOf.isEmpty();
        QList<OwedPush> pushes = another ? sharedidentity::owedTo(d->LokalDatabase, d->LokalTransaction, met.id) : QList<OwedPush>();
        pushes += owed.pushes;
        if (another)
            WriteLog(QStringLiteral("SYNCHR. %1 is another shared client database than the one last met: %2 owed pushes made, "
                                    "the lists merged")
                         .arg(sharedBasePath())
                         .arg(pushes.size() - owed.pushes.size()));

        d->LocalTable->Open();
        d->GeneralTable->Open();

        if (d->GeneralTable->FieldByName(QStringLiteral("CODE_CLIENT")).size() < 10)
            widenGeneralKey(d);

        Synchronizer sync(d, d->LocalTable->fieldNames());
        // Decided before the owed pushes, which may put the first rows into TABLE1.
        const bool merge = owed.merge || copied || d->GeneralTable->IsEmpty() || another;
        for (const OwedPush &p : pushes)
            sync.push(p.code, p.kind);
        if (merge) {
            const int written = sync.merge(pull, localWins);
            WriteLog(QStringLiteral("SYNCHR. The shared client database is new or empty: local clients kept, %1 written to it")
                         .arg(written));
            plat::checkpoint("shared merge written");
        }
        const bool clients = tableName.compare(QLatin1String("CLIENTS"), Qt::CaseInsensitive) == 0;
        bool marksSet = false;
        bool keyMoved = false;
        lastPullWasIncremental = false;
        if (!pull) {
            sync.push(code);
        } else if (!merge) {
            QStringList changed;
            // Owed pushes can leave a client on one side only: those pulls are full ones.
            const bool trusted = journals.usable && owed.isEmpty();
            if (trusted && journals.changedCodes(d, int(kMostRowsNarrowed), &changed)) {
                keyMoved = moveClientKeyPast(d, sync.pullJournaled(changed), journals.last.clientKey);
                lastPullWasIncremental = true;
                lastPullWasByDigests = false;
            } else {
                sync.pull(owed);
            }
        }
        // New cards take codes above every code that came in.
        if (pull && clients && !keyMoved)
            MoveClientKeyPastCodes(d->LokalDatabase, d->LokalTransaction);
        if (pull && !merge && journals.usable && owed.isEmpty() &&
            (lastPullWasIncremental || (lastPullWasByDigests && sync.codesPlain())))
            marksSet = journals.setMarks(d, clientKey(d));
        if (!pull)
            plat::checkpoint("shared push written");
        QList<OwedPush> madeNow = owed.pushes;
        if (!pull)
            madeNow.append({OwedPush::Sync, code});
        sharedidentity::record(d->LokalDatabase, d->LokalTransaction, met.id, madeNow);

        d->LocalTable->Close();
        d->GeneralTable->Close();
        d->GeneralTransaction->Commit();
        plat::checkpoint("shared committed");
        d->LokalTransaction->Commit();
        if (marksSet) {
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
        return;
    } catch (const plat::db::Error &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    ReportSharedBaseProblem(error);
    abandon(d->GeneralTransaction, d->GeneralDatabase);
    abandon(d->LokalTransaction, d->LokalDatabase);
    // A shared file copied by this call goes again (the merge stays owed), so that the next
    // call copies and merges it anew.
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
    // From here on the merge is owed: whatever ends the program, the next synchronisation
    // copies and merges (a missing file with an owed merge is never taken for one away).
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
