#include "core/DatabaseMaintenance.h"

#include "core/CardSync.h"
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

// A text column of row; empty when the row has no such column (an old database's table).
QString textOf(plat::db::DataSet *row, const char *column)
{
    const plat::db::Field f = row->FindField(QLatin1String(column));
    return f.isValid() ? f.asString().trimmed() : QString();
}

// Who a client is (cards::personDigest): empty when one of name, surname and birth date is
// blank (then the client is nobody else).
QByteArray personOf(plat::db::DataSet *row)
{
    const plat::db::Field born = row->FindField(QStringLiteral("BIRTHDAY"));
    const QDate date = born.isValid() && !born.isNull() ? born.asDate() : QDate();
    const cards::Digest person = cards::personDigest(textOf(row, "NAME"), textOf(row, "SURNAME"), date);
    return person.isNull() ? QByteArray() : person.bytes();
}

// Name and surname, for the log.
QString whoOf(plat::db::DataSet *row)
{
    return (textOf(row, "NAME") + u' ' + textOf(row, "SURNAME")).trimmed();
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
    ClientCodes.clear();
    newCards_.clear();
    apart_.clear();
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

    // The new cards reach the shared table with their records in place (a push that fails
    // is owed, see SynchronizeTable); a card whose code another client there has takes a
    // new code, and its records go with it.
    for (const NewCard &card : std::as_const(newCards_)) {
        SynchronizeTable(workingDatabasePath(), QStringLiteral("CLIENTS"), card.code);
        const QString given = CodeGivenBySynchronisation(card.code);
        if (!given.isEmpty()) {
            WriteLog(QStringLiteral("Imported client %1 takes code %2: %3 is another client's in the shared client database")
                         .arg(card.who, given, card.code));
            for (auto it = ClientCodes.begin(); it != ClientCodes.end(); ++it)
                if (it.value() == card.code)
                    it.value() = given;
        }
        ImportedClients << (given.isEmpty() ? card.code : given);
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

QString PreviousBaseImport::rowCode(const QString &oldCode, int codeWidth)
{
    if (const auto it = ClientCodes.constFind(oldCode); it != ClientCodes.cend())
        return *it;
    if (const auto it = apart_.constFind(oldCode); it != apart_.cend())
        return *it;
    if (oldCode.isEmpty() || oldCode.startsWith(cards::kApartMark))
        return oldCode; // under no card, or kept apart already (under a code no client takes)
    // Records of no old client: kept apart under a code of their own, as the synchronisation
    // keeps the rows of a card deleted or not known here. Under a client code (their old one, or
    // one drawn for them) a client accepted here later, or at a desk that imports this database,
    // would draw that code and take them for its client's.
    const QString apart = cards::apartCode(cards::Id::random(), codeWidth);
    apart_.insert(oldCode, apart);
    WriteLog(QStringLiteral("Records of the imported database under %1 belong to none of its clients: they are kept apart "
                            "under %2")
                 .arg(oldCode, apart));
    return apart;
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
    QList<NewCard> imported;       // CLIENTS: the new cards
    QHash<QString, QString> codes; // CLIENTS: old code -> the code of its card here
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
        QSet<qint64> templateKeys;         // DIAGNOSTICS: keys in use
        QSet<QByteArray> templateContents; // and the templates there already
        QSet<QString> cardCodes;           // CLIENTS: codes of the cards here
        QHash<QString, QByteArray> personAt; // CLIENTS: code here -> who has it
        QHash<QByteArray, QString> cardOf;   // CLIENTS: who -> the code of their card here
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
            q.setSql(QStringLiteral("SELECT TRIM(CODE_CLIENT) AS CODE_CLIENT, NAME, SURNAME, BIRTHDAY FROM CLIENTS"));
            q.Open();
            while (!q.Eof()) {
                const QString code = q.Fields(0).asString();
                const QByteArray person = personOf(&q);
                cardCodes.insert(code);
                personAt.insert(code, person);
                if (!person.isEmpty() && !cardOf.contains(person))
                    cardOf.insert(person, code);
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
        const auto withPrefix = [&prefix](const QString &stored) {
            const QString code = stored.trimmed();
            return prefix.isEmpty() ? code : prefix + code.toUpper();
        };
        const auto oldCode = [&]() { return withPrefix(old->FieldByName(codeColumn).asString()); };

        // CLIENTS: the codes of every old client, which no new code given here may take.
        QSet<QString> oldClientCodes;
        if (clients) {
            plat::db::Query q;
            q.setDatabase(dm->OldDB);
            q.setTransaction(dm->IBTransaction2);
            q.setSql(QStringLiteral("SELECT CODE_CLIENT FROM CLIENTS"));
            q.Open();
            while (!q.Eof()) {
                oldClientCodes.insert(withPrefix(q.Fields(0).asString()));
                q.Next();
            }
            q.Close();
        }
        const auto taken = [&](const QString &code) { return cardCodes.contains(code) || oldClientCodes.contains(code); };

        // The columns both tables have; the card a row holds is not taken along: here a row holds
        // the card it comes to (a new one, or the one of its client here).
        QStringList names;
        for (const QString &n : old->fieldNames())
            if (target->FindField(n).isValid() && n.compare(QLatin1String("CARD_ID"), Qt::CaseInsensitive) != 0)
                names << n;
        // The width of the code column here, which a code kept apart fits.
        const int codeWidth = codeColumn.isEmpty() ? 0 : target->FieldByName(codeColumn).size();

        old->First();
        while (!old->Eof()) {
            QString code;
            if (!codeColumn.isEmpty())
                code = oldCode();
            if (clients) {
                if (codes.contains(code)) {
                    WriteLog(QStringLiteral("Client code %1 is in the imported database twice: client %2 is skipped")
                                 .arg(code, whoOf(old)));
                    old->Next();
                    continue;
                }
                const QByteArray person = personOf(old);
                QString card; // the card here that is this client
                if (!person.isEmpty() && cardCodes.contains(code) && personAt.value(code) == person)
                    card = code;
                else if (!person.isEmpty())
                    card = cardOf.value(person);
                if (!card.isEmpty()) {
                    codes.insert(code, card);
                    WriteLog(QStringLiteral("Imported client %1 (%2) is the card %3 here: the records go to it")
                                 .arg(whoOf(old), code, card));
                    old->Next();
                    continue;
                }
                const QString oldOne = code;
                if (cardCodes.contains(code)) {
                    code = DrawClientCode(dm->IBStoredProc1, taken);
                    WriteLog(QStringLiteral("Imported client %1 takes code %2: %3 is another client's here")
                                 .arg(whoOf(old), code, oldOne));
                }
                codes.insert(oldOne, code);
                cardCodes.insert(code);
                personAt.insert(code, person);
                if (!person.isEmpty())
                    cardOf.insert(person, code);
            } else if (!codeColumn.isEmpty()) {
                code = rowCode(code, codeWidth);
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
                imported.append({code, whoOf(old)});
            old->Next();
        }
        if (clients) // new cards take codes above the ones that came in
            MoveClientKeyPastCodes(dm->IBDatabase1, dm->IBTransaction1);
        if (target == dm->ReminderTable)
            dm->FillReminders(); // commits
        // Owed before the commit; without the record nothing is committed.
        QStringList owed;
        for (const NewCard &card : std::as_const(imported))
            owed << card.code;
        QString why;
        if (!owed.isEmpty() && !OweClientPushes(workingDatabasePath(), owed, OwedPush::Push, &why))
            throw plat::db::Error(QStringLiteral("%1 cannot be written: %2").arg(OwedRecordPath(workingDatabasePath()), why));
        dm->IBTransaction1->CommitRetaining();
        if (clients) {
            ClientCodes = codes;
            newCards_ += imported;
        }
    } catch (const std::exception &e) {
        const QString message = dynamic_cast<const plat::db::Error *>(&e)
                                    ? static_cast<const plat::db::Error &>(e).message()
                                    : QString::fromLocal8Bit(e.what());
        WriteLog(QStringLiteral("Error while importing data from prev. version DB: ") + message);
        ok = false;
        ++Errors;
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
    return ok;
}

bool ReplaceWorkingDatabase(const QString &dataDir, const QString &connectionPrefix, QString *error)
{
    TDataModule1 *dm = DataModule1;
    const QString base = dataDir + QStringLiteral("/BASE.fdb");
    try {
        dm->IBDatabase1->Close(); // commits; closes every table
        LetGoOfKeptWorkingDatabase();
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
