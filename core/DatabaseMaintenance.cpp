#include "core/DatabaseMaintenance.h"

#include "core/DataModule1.h"
#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "core/SharedTypes.h"
#include "core/Synchronization.h"
#include "core/UserFolders.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/Process.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>

#include <exception>

using plat::db::Table;

namespace {

// Firebird's code for a database file of another on-disk structure (an older engine's).
constexpr long kWrongOds = 335544379L;

// Runs one statement of maintenance on IBSQL1; a select answers its first column (0 for
// NULL), anything else 0.
qint64 runSql(const QString &sql)
{
    plat::db::Query *q = DataModule1->IBSQL1;
    q->setSql(sql);
    q->ExecQuery();
    qint64 value = 0;
    if (q->Active()) {
        if (!q->IsEmpty())
            value = q->Fields(0).asLargeInt();
        q->Close();
    }
    return value;
}

// The column that holds the client code in an imported table (empty: none).
QString codeColumnOf(const QString &table)
{
    if (table == QLatin1String("CLIENTS") || table == QLatin1String("TESTS") || table == QLatin1String("DOTS"))
        return QStringLiteral("CODE_CLIENT");
    if (table == QLatin1String("TEST_RESULTS") || table == QLatin1String("COLOR") || table == QLatin1String("NEEDLE"))
        return QStringLiteral("ID_CLIENT");
    return QString();
}

// What makes two zone-testing templates the same: name, thresholds, picture and points.
QByteArray templateContent(plat::db::DataSet *row)
{
    QByteArray key = row->FieldByName(QStringLiteral("NAME")).asString().toUtf8();
    for (const char *f : {"DOWN", "UP", "PICTURE", "POINTS"}) {
        const QByteArray part = row->FieldByName(QLatin1String(f)).asBytes();
        key += '\x1f' + QByteArray::number(part.size()) + ':' + part;
    }
    return key;
}

QString workingDatabasePath()
{
    QString dataDir = AppFolders().dataDir;
    if (dataDir.isEmpty())
        dataDir = plat::userFolders().dataDir;
    return dataDir + QStringLiteral("/BASE.fdb");
}

QString refusal(const QString &path, const plat::db::Error &e)
{
    if (e.gdsCode() == kWrongOds || e.message().contains(QLatin1String("on-disk structure"))) {
        return LangText("ImportOlderEngine", "The database %1 cannot be imported: it was written by an older version "
                                             "of the database engine, whose file format Firebird 3 cannot open.")
                   .arg(path) +
               QStringLiteral("\n\n") +
               LangText("ImportConvertFirst", "Convert it first: make a backup of it with the older engine's gbak (gbak -b) "
                                              "and restore that backup with Firebird 3's gbak (gbak -c), then import the "
                                              "restored file.") +
               QStringLiteral("\n\n") + LangText("FirebirdMessage", "Firebird's message: %1").arg(e.message());
    }
    return LangText("ImportNotOpened", "The database %1 cannot be imported: Firebird 3 cannot open it.").arg(path) +
           QStringLiteral("\n\n") + LangText("FirebirdMessage", "Firebird's message: %1").arg(e.message());
}

// The wait cursor while the object lives (only in a graphical application).
class WaitCursor {
public:
    WaitCursor() : on_(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (on_)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (on_)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool on_;
};

} // namespace

QString ConfirmationTitle()
{
    return LangText("ConfirmationRequest", "Confirmation request");
}

void RefineGenerator(const QString &generator, const QString &table, const QString &field)
{
    WriteLog(QStringLiteral("refining generator ") + generator + QStringLiteral(" for table ") + table +
             QStringLiteral(", field ") + field);
    const qint64 max = runSql(QStringLiteral("select max(") + field + QStringLiteral(") from ") + table + u';');
    runSql(QStringLiteral("set generator ") + generator + QStringLiteral(" to ") + QString::number(max + 1) + u';');
    DataModule1->IBTransaction1->CommitRetaining();
}

void RefineGenerators()
{
    TDataModule1 *dm = DataModule1;
    WriteLog(QStringLiteral("устанавливаем генератор id клиентов в max(id)+1"));
    dm->MaxClientId->Open();
    qint64 max = dm->MaxClientId->IsEmpty() ? 0 : dm->MaxClientId->FieldByName(QStringLiteral("MAX")).asLargeInt();
    dm->MaxClientId->Close();
    if (max >= kLargestClientNumber) {
        // A code at the top of the range (from elsewhere): new codes go on above the codes
        // below it, never past the ten characters.
        max = std::max<qint64>(0, HighestClientNumberBelowTop(dm->IBDatabase1, dm->IBTransaction1));
        WriteLog(QStringLiteral("Client code Q7%1 is at the top of the codes' range: the client key generator is set "
                                "above the codes below it")
                     .arg(kLargestClientNumber));
    }
    // Zone-testing templates take their keys from the client generator as well.
    max = std::max(max, runSql(QStringLiteral("select max(ID) from DIAGNOSTICS;")));
    // The next code drawn still fits.
    const qint64 to = std::min(max + 1, kLargestClientNumber - 1);
    runSql(QStringLiteral("set generator GEN_CLIENTS_ID to ") + QString::number(to) + u';');
    dm->IBTransaction1->CommitRetaining();

    static const char *const generators[][3] = {
        {"GEN_INQUIRER1_ID", "INQUIRER1", "ID"},
        {"GEN_TESTS_ID", "TESTS", "CODE_TEST"},
        {"GEN_DOTS_ID", "DOTS", "CODE_DOT"},
        {"GEN_REMINDER_ID", "REMINDER", "ID"},
        {"GEN_INQUIRER_CLIENT_ID", "INQUIRER_CLIENT", "ID"},
        {"GEN_INQUIRER_ID", "INQUIRER", "ID"},
        {"GEN_ADMINDATA_ID", "ADMINDATA", "ID"},
    };
    for (const auto &g : generators)
        RefineGenerator(QLatin1String(g[0]), QLatin1String(g[1]), QLatin1String(g[2]));
}

void EnableDataSources(bool on)
{
    TDataModule1 *dm = DataModule1;
    for (plat::db::DataSource *s : {dm->ClientDataSourse, dm->DiagnosticsDataSource, dm->ResultsDataSource,
                                    dm->TestDataSource1, dm->ColorNeedleDataSource, dm->DataSource1,
                                    dm->NeedleDataSourse, dm->PasswordDataSource, dm->ReminderDataSource})
        s->setEnabled(on);
}

PreviousBaseImport::Result PreviousBaseImport::ImportPreviousBase(const QString &path, bool importPassword)
{
    TDataModule1 *dm = DataModule1;
    NumericCodes = false;
    Errors = 0;
    ImportedClients.clear();
    if (!QFileInfo(path).isFile()) {
        WriteLog(QStringLiteral("Couldn't locate previous version of database at path: ") + path);
        return Missing;
    }
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(workingDatabasePath()).canonicalFilePath()) {
        WriteLog(QStringLiteral("Error while importing data from prev. version DB: ") + path +
                 QStringLiteral(" is the working database"));
        plat::messageBox(LangText("ImportWorkingBase", "The database %1 is the working database itself: choose the "
                                                       "database of the previous version.")
                             .arg(path),
                         QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Warning);
        return Refused;
    }

    try {
        ConnectDatabase(dm->OldDB, CurrentConnectionPrefix(), path);
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("Error while importing data from prev. version DB: ") + e.message());
        plat::messageBox(refusal(path, e), QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Warning);
        return Refused;
    }

    const QString question =
        (importPassword
             ? LangText("ImportQuestionWithPassword",
                        "The tests, 120-point tests, treatment marks, result texts, administration data, the "
                        "administration password and reminders of the working database will be replaced with those "
                        "of %1; its clients and zone-testing templates are kept and the old ones added.")
             : LangText("ImportQuestion",
                        "The tests, 120-point tests, treatment marks, result texts, administration data and reminders "
                        "of the working database will be replaced with those of %1; its clients and zone-testing "
                        "templates are kept and the old ones added."))
            .arg(path) +
        QStringLiteral("\n\n") + LangText("ImportAsk", "Do you want to import?");
    if (plat::messageBox(question, ConfirmationTitle(), plat::MsgButtons::YesNo,
                         plat::MsgIcon::Question) != plat::MsgResult::Yes) {
        try {
            dm->OldDB->Close();
        } catch (const plat::db::Error &) {
        }
        return Cancelled;
    }

    WaitCursor wait;
    EnableDataSources(false);
    const QList<QPair<const char *, Table *>> tables = {
        {"CLIENTS", dm->ClientIBTable},    {"DIAGNOSTICS", dm->DiagnosticsTable}, {"TEST_RESULTS", dm->ResultsTable},
        {"TESTS", dm->TestsTable},         {"COLOR", dm->ColorNeedleTable},       {"ADMINDATA", dm->AdminData},
        {"DOTS", dm->DotsTable},           {"NEEDLE", dm->NeedleTable},           {"PASSWORD", dm->PasswordTable},
        {"REMINDER", dm->ReminderTable},
    };
    for (const auto &[name, target] : tables) {
        if (target == dm->PasswordTable && !importPassword)
            continue;
        ImportTable(QLatin1String(name), target);
    }
    try {
        dm->OldDB->Close();
    } catch (const plat::db::Error &) {
    }
    EnableDataSources(true);
    for (const auto &entry : tables) {
        Table *target = entry.second;
        try {
            if (target->Active())
                target->Refresh();
        } catch (const plat::db::Error &e) {
            WriteLog(QStringLiteral("ERROR ") + e.message());
        }
    }
    if (dm->ClientIBTable->Active())
        dm->ClientIBTable->First();
    return Done;
}

bool PreviousBaseImport::ImportTable(const QString &tableName, Table *target)
{
    TDataModule1 *dm = DataModule1;
    Table *old = dm->OldTable;
    const QString table = tableName.toUpper();
    const QString codeColumn = codeColumnOf(table);
    const bool clients = table == QLatin1String("CLIENTS");
    const bool diagnostics = table == QLatin1String("DIAGNOSTICS");
    bool openedHere = false;
    bool ok = true;
    QStringList imported;
    try {
        if (target == dm->PasswordTable && !target->Active()) {
            target->Open();
            openedHere = true;
        }
        old->setTableName(table);
        old->Open(); // a table the old database lacks fails here: logged, skipped
        // What came before is kept whatever happens to this table.
        dm->IBTransaction1->CommitRetaining();

        // Prepare the target.
        QSet<qint64> templateKeys;        // DIAGNOSTICS: keys in use
        QSet<QByteArray> templateContents; // and the templates there already
        QSet<QString> localClients;        // CLIENTS: codes in use
        if (diagnostics) {
            plat::db::Query q;
            q.setDatabase(dm->IBDatabase1);
            q.setSql(QStringLiteral("SELECT ID, NAME, DOWN, UP, PICTURE, POINTS FROM DIAGNOSTICS"));
            q.Open();
            while (!q.Eof()) {
                templateKeys.insert(q.Fields(0).asLargeInt());
                templateContents.insert(templateContent(&q));
                q.Next();
            }
            q.Close();
        } else if (clients) {
            plat::db::Query q;
            q.setDatabase(dm->IBDatabase1);
            q.setSql(QStringLiteral("SELECT TRIM(CODE_CLIENT) FROM CLIENTS"));
            q.Open();
            while (!q.Eof()) {
                localClients.insert(q.Fields(0).asString());
                q.Next();
            }
            q.Close();
        } else {
            runSql(QStringLiteral("delete from ") + table);
            target->Refresh();
        }

        // Client codes without "Q7"?
        if (codeColumn == QLatin1String("CODE_CLIENT") && !old->IsEmpty()) {
            old->First();
            const QString first = old->FieldByName(codeColumn).asString().trimmed();
            if (NumericCodes || (!first.isEmpty() && IsDigits(first)))
                NumericCodes = true;
        }
        const QString prefix = !codeColumn.isEmpty() && NumericCodes ? QStringLiteral("Q7") : QString();

        // The columns both tables have.
        QStringList names;
        for (const QString &n : old->fieldNames())
            if (target->FindField(n).isValid())
                names << n;

        old->First();
        while (!old->Eof()) {
            QString code;
            if (!codeColumn.isEmpty()) {
                code = old->FieldByName(codeColumn).asString().trimmed();
                if (!prefix.isEmpty())
                    code = prefix + code.toUpper();
            }
            if (clients && (localClients.contains(code) || IsInGeneralTable(code))) {
                old->Next();
                continue;
            }
            qint64 newKey = 0;
            if (diagnostics) {
                if (templateContents.contains(templateContent(old))) {
                    old->Next();
                    continue;
                }
                const qint64 key = old->FieldByName(QStringLiteral("ID")).asLargeInt();
                if (templateKeys.contains(key)) {
                    do {
                        dm->IBStoredProc1->ExecProc();
                        newKey = dm->IBStoredProc1->ParamByName(QStringLiteral("ID")).asLargeInt();
                    } while (templateKeys.contains(newKey));
                }
                templateKeys.insert(newKey ? newKey : key);
                templateContents.insert(templateContent(old));
            }
            target->Append();
            for (const QString &n : names)
                target->FieldByName(n).assign(old->FieldByName(n));
            if (!codeColumn.isEmpty() && target->FindField(codeColumn).isValid())
                target->FieldByName(codeColumn).setAsString(code);
            if (newKey)
                target->FieldByName(QStringLiteral("ID")).setAsInteger(newKey);
            target->Post();
            if (clients)
                imported << code;
            old->Next();
        }
        if (target == dm->ReminderTable)
            dm->FillReminders(); // commits
        // Owed before the commit; without the record nothing is committed.
        QString why;
        if (!imported.isEmpty() && !OweClientPushes(workingDatabasePath(), imported, OwedPush::Push, &why))
            throw plat::db::Error(QStringLiteral("%1 cannot be written: %2").arg(OwedRecordPath(workingDatabasePath()), why));
        dm->IBTransaction1->CommitRetaining();
    } catch (const std::exception &e) {
        const QString message = dynamic_cast<const plat::db::Error *>(&e)
                                    ? static_cast<const plat::db::Error &>(e).message()
                                    : QString::fromLocal8Bit(e.what());
        WriteLog(QStringLiteral("Error while importing data from prev. version DB: ") + message);
        ok = false;
        ++Errors;
        imported.clear();
        try {
            if (target->state() == plat::db::DataSet::dsInsert || target->state() == plat::db::DataSet::dsEdit)
                target->Cancel();
            dm->IBTransaction1->RollbackRetaining();
            if (target->Active())
                target->Refresh();
        } catch (const plat::db::Error &e2) {
            WriteLog(QStringLiteral("ERROR ") + e2.message());
        }
    }
    old->Close();
    if (openedHere)
        target->Close();

    // The imported clients reach the shared table (a push that fails is owed, see
    // SynchronizeTable).
    for (const QString &code : imported) {
        SynchronizeTable(workingDatabasePath(), QStringLiteral("CLIENTS"), code);
        // Another client of the shared database had the code: the card has a new one.
        const QString given = CodeGivenBySynchronisation(code);
        ImportedClients << (given.isEmpty() ? code : given);
    }
    return ok;
}

bool ReplaceWorkingDatabase(const QString &dataDir, const QString &connectionPrefix, QString *error)
{
    TDataModule1 *dm = DataModule1;
    const QString base = dataDir + QStringLiteral("/BASE.fdb");
    try {
        dm->IBDatabase1->Close(); // commits; closes every table
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR ") + e.message());
    }
    QFile::remove(base);
    if (!QFileInfo::exists(base)) {
        if (plat::copyIfMissing(plat::programDir() + QStringLiteral("/Q7/BASE.fdb"), base))
            QFile::setPermissions(base, QFile::permissions(base) | QFile::ReadOwner | QFile::WriteOwner);
    }
    return dm->OpenWorkingDatabase(connectionPrefix, dataDir, error);
}

void OpenSessionLog()
{
    const QString log = SessionLogPath();
    if (!log.isEmpty())
        plat::shellOpen(log);
}
