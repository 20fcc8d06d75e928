#include "core/Synchronization.h"

#include "core/Data.h"
#include "core/DataModule1.h"
#include "core/Form1.h"
#include "core/SessionLog.h"
#include "core/UserFolders.h"
#include "platform/Checkpoint.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <exception>

using plat::db::Table;

namespace {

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

// The work of one synchronisation on the two open tables.
class Synchronizer {
public:
    Synchronizer(TData *d, QStringList names)
        : local_(d->LocalTable), general_(d->GeneralTable), names_(std::move(names))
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
    // (but never one whose push is owed).
    void pull(const OwedRecord &owed)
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

    // The two lists become one without deleting anything: every local client is written to
    // the shared table (local values win); with intoLocal, clients only in the shared table
    // come into the local one. Answers the number of clients written to the shared table.
    int merge(bool intoLocal)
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
                    general_->Edit();
                    copyColumns(local_, general_, names_, 1);
                    general_->Post();
                    ++written;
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

    Table *local_;
    Table *general_;
    QStringList names_;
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

void ReportSharedBaseProblem(const QString &text)
{
    if (!text.isEmpty())
        WriteLog(QStringLiteral("ERROR DURING SYNCHR. ") + text);
    if (Form1)
        Form1->ShowSharedBaseStatus(text);
}

bool OweClientPushes(const QString &localPath, const QStringList &codes, OwedPush::Kind kind)
{
    QString error;
    OwedRecord record = ReadOwedRecord(localPath, &error);
    if (error.isEmpty()) {
        for (const QString &code : codes)
            record.owe(code, kind);
        if (WriteOwedRecord(localPath, record, &error))
            return true;
    }
    ReportSharedBaseProblem(QStringLiteral("The record of pushes owed to the shared client database %1 cannot be written: %2")
                                .arg(OwedRecordPath(localPath), error));
    return false;
}

QString CurrentConnectionPrefix()
{
    if (Form1 && Form1->Created())
        return Form1->ConnectionPrefix;
    const plat::IniFile ini(folders().dataDir + QStringLiteral("/Options.ini"));
    return ini.readString(QStringLiteral("settings"), QStringLiteral("ConnectionPrefix"), QStringLiteral("localhost:"));
}

bool EnsureGeneralBaseFile(const QString &folder, bool *copied, QString *error)
{
    if (copied)
        *copied = false;
    if (error)
        error->clear();
    QString dir = folder;
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    const QString target = dir + QStringLiteral("/Commora.fdb");
    if (QFileInfo(target).isFile())
        return true;
    QString source = SystemSharedBaseSource();
    if (source.isEmpty() || !QFileInfo(source).isFile())
        source = plat::programDir() + QStringLiteral("/defCommoraDB/Commora.fdb");
    QString why;
    if (!plat::ensureDir(dir, plat::kOwnerOnlyFolder, &why)) {
        if (error)
            *error = QStringLiteral("The folder %1 cannot be created: %2").arg(dir, why);
        return false;
    }
    if (!QFileInfo(source).isFile())
        return false;
    // The user's copy holds client data: for the owner alone, and writable even when the
    // installed source is read-only.
    if (!plat::copyIfMissing(source, target, &why, plat::kOwnerOnly)) {
        if (error && !why.isEmpty())
            *error = QStringLiteral("%1 cannot be copied to %2: %3").arg(source, target, why);
        return QFileInfo(target).isFile() && why.isEmpty();
    }
    QFile::setPermissions(target, plat::kOwnerOnly);
    if (copied)
        *copied = true;
    return true;
}

void SynchronizeTable(const QString &localPath, const QString &tableName, const QString &clientCode)
{
    TData *d = Data;
    if (!d)
        return;
    const QString code = clientCode.trimmed();
    const bool pull = code.isEmpty() || code == QLatin1String("0");
    QString error;
    OwedRecord owed = ReadOwedRecord(localPath, &error);
    if (!error.isEmpty()) {
        // Without the record a pull could delete a client whose push is owed.
        ReportSharedBaseProblem(QStringLiteral("The record of pushes owed to the shared client database %1 cannot be read: %2")
                                    .arg(OwedRecordPath(localPath), error));
        return;
    }
    // Whatever happens below, this push stays owed until the shared database has it.
    auto owe = [&] {
        if (!pull && !owed.owes(code))
            OweClientPushes(localPath, {code}, OwedPush::Sync);
    };

    // A shared file about to be copied is merged, not pulled from: that is owed from
    // before the copy until the merge has committed.
    if (!QFileInfo(sharedBasePath()).isFile() && !owed.merge) {
        owed.merge = true;
        if (!WriteOwedRecord(localPath, owed, &error)) {
            ReportSharedBaseProblem(QStringLiteral("The record of pushes owed to the shared client database %1 cannot be written: %2")
                                        .arg(OwedRecordPath(localPath), error));
            return;
        }
    }
    bool copied = false;
    if (!EnsureGeneralBaseFile(folders().sharedBaseDir, &copied, &error)) {
        if (!error.isEmpty())
            ReportSharedBaseProblem(QStringLiteral("The shared client database cannot be reached. ") + error);
        owe();
        return;
    }

    try {
        const QString prefix = CurrentConnectionPrefix();
        d->LokalDatabase->Close();
        ConnectDatabase(d->LokalDatabase, prefix, localPath);
        d->LokalTransaction->StartTransaction();
        d->LocalTable->setTableName(tableName);
        d->LocalTable->clearFilter();
        d->GeneralTable->clearFilter();

        d->GeneralDatabase->Close();
        ConnectDatabase(d->GeneralDatabase, prefix, sharedBasePath());
        d->GeneralTransaction->StartTransaction();

        d->LocalTable->Open();
        d->GeneralTable->Open();

        if (d->GeneralTable->FieldByName(QStringLiteral("CODE_CLIENT")).size() < 10)
            widenGeneralKey(d);

        Synchronizer sync(d, d->LocalTable->fieldNames());
        // Decided before the owed pushes, which may put the first rows into TABLE1.
        const bool merge = owed.merge || copied || d->GeneralTable->IsEmpty();
        for (const OwedPush &p : owed.pushes)
            sync.push(p.code, p.kind);
        if (merge) {
            const int written = sync.merge(pull);
            WriteLog(QStringLiteral("SYNCHR. The shared client database is new or empty: local clients kept, %1 written to it")
                         .arg(written));
            plat::checkpoint("shared merge written");
        }
        if (!pull)
            sync.push(code);
        else if (!merge)
            sync.pull(owed);
        if (!pull)
            plat::checkpoint("shared push written");
        // New cards take codes above every code that came in.
        if (pull && tableName.compare(QLatin1String("CLIENTS"), Qt::CaseInsensitive) == 0)
            MoveClientKeyPastCodes(d->LokalDatabase, d->LokalTransaction);

        d->LocalTable->Close();
        d->GeneralTable->Close();
        d->GeneralTransaction->Commit();
        plat::checkpoint("shared committed");
        d->LokalTransaction->Commit();
        d->LokalDatabase->Close();
        d->GeneralDatabase->Close();
        if (!owed.isEmpty() && !WriteOwedRecord(localPath, {}, &error))
            ReportSharedBaseProblem(QStringLiteral("The record of pushes owed to the shared client database %1 cannot be cleared: %2")
                                        .arg(OwedRecordPath(localPath), error));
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
