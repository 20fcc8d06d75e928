/*
 * Sets up and opens the working database BASE.fdb, and provides the helpers other modules use to
 * connect and to number client codes. The free functions read the login and road from Options.ini,
 * connect with a fallback from prefixed name to bare path, run one-value queries, keep the client
 * key generator and new client codes within the "Q7" range, and filter or empty tables.
 * TDataModule1's constructor builds every component as a child on IBDatabase1, except the import
 * connection OldDB, and wires each table's events to the module's hooks. OpenWorkingDatabase then
 * connects, upgrades the schema, starts IBTransaction1 and opens the tables in a fixed order. On
 * failure it rolls back and closes the connection.
 */
#include "core/DataModule1.h"

#include "core/CardStore.h"
#include "core/CardSync.h"
#include "core/ClientCard.h"
#include "core/LanguageTexts.h"
#include "core/SchemaUpgrade.h"
#include "core/SessionLog.h"
#include "core/Synchronization.h"
#include "core/UserFolders.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/db/Cursor.h"

#include <QFileInfo>
#include <algorithm>

// Stays null until assigned elsewhere; the destructor resets it only when it still points at the
// module being destroyed.
TDataModule1 *DataModule1 = nullptr;

using plat::db::DataSet;
using plat::db::DataSource;
using plat::db::Table;
using plat::db::TraceFlag;

// Runs before every Open, because the login must be on the connection before it attaches.
// Options.ini is read from the application data folder, or from the platform user data folder when
// that folder is empty.
void ApplyDatabaseLogin(plat::db::Database *database)
{
    QString dataDir = AppFolders().dataDir;
    if (dataDir.isEmpty())
        dataDir = plat::userFolders().dataDir;
    const plat::IniFile ini(dataDir + QStringLiteral("/Options.ini"));
    const QString user = ReadDatabaseUser(ini);
    const QString password = ini.readString(QStringLiteral("base"), QStringLiteral("Password"),
                                            QLatin1String(kDefaultDatabasePassword));
    database->setLogin(user, password);
}

// Example: prefix "localhost:" and path "D:/data/BASE.fdb" first try "localhost:D:/data/BASE.fdb"
// and answer 1. If that throws, "D:/data/BASE.fdb" is tried and answers 0. With an empty prefix,
// both attempts use the same name.
int ConnectDatabase(plat::db::Database *database, const QString &prefix, const QString &path)
{
    ApplyDatabaseLogin(database);
    database->Close();
    database->setDatabaseName(prefix + path);
    try {
        database->Open();
        WriteLog(QStringLiteral("Connected to ") + database->databaseName());
        return 1;
    } catch (const plat::db::Error &) {
        // The first error is not reported: the bare path is tried next.
    }
    // This second Open is not guarded, so its plat::db::Error reaches the caller.
    database->setDatabaseName(path);
    database->Open();
    WriteLog(QStringLiteral("Connected to ") + database->databaseName());
    return 0;
}

// An empty prefix means the embedded engine; any other prefix is shown with the server connect
// timeout constant.
QString DatabaseRoadText(const QString &prefix)
{
    if (prefix.isEmpty())
        return QStringLiteral("Database road: embedded engine, direct access to the database files");
    return QStringLiteral("Database road: database server %1 (connect timeout %2 s, secure authentication only), "
                          "then direct access to the files")
        .arg(prefix)
        .arg(plat::db::kServerConnectTimeoutSeconds);
}

QString ReadDatabaseUser(const plat::IniFile &options)
{
    return options.readString(QStringLiteral("base"), QStringLiteral("User"), QLatin1String(kDefaultDatabaseUser));
}

QString ReadConnectionPrefix(const plat::IniFile &options)
{
    return options.readString(QStringLiteral("settings"), QStringLiteral("ConnectionPrefix"), QString());
}

// UPPER on both sides makes "q7123" match a stored "Q7123". The CAST gives the bound parameter a
// type the engine can compare against.
void FilterByClient(plat::db::Table *table, const QString &codeColumn, const QString &code)
{
    table->setFilter(QStringLiteral("UPPER(%1) = UPPER(CAST(? AS VARCHAR(100)))").arg(codeColumn), {code});
}

namespace {

// Uses a fresh query on the given connection and transaction. It answers the first column of the
// first row, or an invalid QVariant when there is no row or the value is NULL. An Open error
// propagates before Close.
QVariant scalarOf(plat::db::Database *database, plat::db::Transaction *tr, const QString &sql,
                  const QVariantList &params = {})
{
    plat::db::Query q;
    q.setDatabase(database);
    q.setTransaction(tr);
    q.setSql(sql);
    q.setParams(params);
    q.Open();
    const QVariant v = q.IsEmpty() || q.Fields(0).isNull() ? QVariant() : q.Fields(0).value();
    q.Close();
    return v;
}

} // namespace

// The zero-padding makes string order numeric order. "Q7123" becomes "00000000000000123", and the
// top 99999999 becomes "00000000099999999". Codes that do not match the pattern yield NULL, so
// either comparison drops them.
qint64 HighestClientNumberBelowTop(plat::db::Database *database, plat::db::Transaction *tr, QString *atTop)
{
    // The codes' numbers, zero-padded, as the index CLIENTS_CODE_NUMBER holds them
    // (sync-working.sql): the highest below the top and the highest at the top are each the
    // first of that index, not a walk of every client.
    static const QString number =
        QStringLiteral("IIF(TRIM(CODE_CLIENT) SIMILAR TO 'Q7[0-9]{1,17}', LPAD(SUBSTRING(TRIM(CODE_CLIENT) FROM 3), 17, '0'), NULL)");
    // Answers -1 when no row qualifies. FIRST 1 with a descending ORDER BY returns only the
    // highest qualifying code.
    const auto highest = [&](const char *compare) {
        plat::db::Cursor c(database, tr, QStringLiteral("ClientCodes"));
        c.open(QStringLiteral("SELECT FIRST 1 TRIM(CODE_CLIENT) FROM CLIENTS WHERE %1 %2 LPAD('%3', 17, '0') ORDER BY %1 DESC")
                   .arg(number, QLatin1String(compare))
                   .arg(kLargestClientNumber));
        const qint64 n = c.next() && !c.isNull(0) ? cards::codeNumber(c.text(0)) : -1;
        c.close();
        return n;
    };
    if (atTop) {
        // Runs only when the caller asked for the code at the top; the answer is rebuilt as "Q7"
        // and the number, or empty when none.
        const qint64 top = highest(">=");
        *atTop = top < 0 ? QString() : QStringLiteral("Q7%1").arg(top);
    }
    return highest("<");
}

// The top code is logged before the early return, so it is reported even when no code lies below
// the top.
void MoveClientKeyPastCodes(plat::db::Database *database, plat::db::Transaction *tr)
{
    QString top;
    const qint64 highest = HighestClientNumberBelowTop(database, tr, &top);
    if (!top.isEmpty())
        WriteLog(QStringLiteral("Client code %1 is at the top of the codes' range: the client key generator is not moved up "
                                "to it, new codes go on above the codes below it")
                     .arg(top));
    if (highest < 0)
        return;
    // GEN_ID with step 0 reads the generator without changing it.
    const qint64 current =
        scalarOf(database, tr, QStringLiteral("SELECT GEN_ID(GEN_CLIENTS_ID, 0) FROM RDB$DATABASE")).toLongLong();
    // Example: highest 1500 and generator 1200 step it by 300 to 1500, so the next key drawn is
    // 1501. A generator at 1600 is left alone.
    if (current < highest)
        scalarOf(database, tr, QStringLiteral("SELECT GEN_ID(GEN_CLIENTS_ID, CAST(? AS BIGINT)) FROM RDB$DATABASE"),
                 {highest - current});
}

// Every ExecProc consumes a key, including keys rejected as taken. For example, if key 1501 yields
// a code that taken reports in use, 1502 is drawn next. The loop ends only by returning a free
// code or by throwing.
QString DrawClientCode(plat::db::StoredProc *proc, const std::function<bool(const QString &)> &taken)
{
    for (;;) {
        proc->ExecProc();
        const qint64 key = proc->ParamByName(QStringLiteral("ID")).asLargeInt();
        // A key above the top cannot become a ten-character code, so the call stops here instead
        // of drawing further.
        if (key > kLargestClientNumber) {
            WriteLog(QStringLiteral("The client key %1 is past the codes' range (\"Q7\" and eight digits): no new client "
                                    "code is left")
                         .arg(key));
            throw plat::db::Error(LangText("msgnoclientcode", "No new client code is left: new cards are numbered upward, "
                                                              "and the numbers have reached Q799999999, the last code "
                                                              "that fits."));
        }
        const QString code = NewClientCode(QString::number(key));
        // Without a taken predicate, the first key in range is accepted unchecked.
        if (!taken || !taken(code))
            return code;
    }
}

bool ClientCodeInUse(plat::db::Database *database, plat::db::Transaction *tr, const QString &code)
{
    // A CLIENTS match answers true at once; the other tables are checked only when CLIENTS has no
    // such code.
    if (scalarOf(database, tr,
                 QStringLiteral("SELECT COUNT(*) FROM CLIENTS WHERE TRIM(CODE_CLIENT) = TRIM(CAST(? AS VARCHAR(100)))"), {code})
            .toLongLong() > 0)
        return true;
    // Rows that follow a client under the code (each table's index of its code): rows of a
    // client an older version deleted and left there hold no card, and would become the new
    // card's.
    return cardstore::rowsUnder(database, tr, QStringLiteral("CLIENTS"), code.trimmed());
}

// Each Delete removes the current row, and the loop stops when the table, as filtered, shows no
// rows. CommitRetaining commits while keeping the transaction and the data sets open on it.
void EmptyTable(plat::db::Table *table)
{
    table->First();
    while (!table->IsEmpty())
        table->Delete();
    table->transaction()->CommitRetaining();
}

// ---------------------------------------------------------------------------------------

TDataModule1::TDataModule1(QObject *parent) : QObject(parent)
{
    // The object names match the member names the rest of the program uses.
    setObjectName(QStringLiteral("DataModule1"));

    IBDatabase1 = new plat::db::Database(this);
    IBDatabase1->setObjectName(QStringLiteral("IBDatabase1"));
    IBDatabase1->setSqlDialect(3);
    IBDatabase1->setTraceFlags(plat::db::kAllTraceFlags);
    // Both connections route a dialect downgrade to the same logging handler.
    IBDatabase1->OnDialectDowngradeWarning = [this](plat::db::Database &db) {
        IBDatabase1DialectDowngradeWarning(db);
    };
    // The database and transaction are linked both ways, so statements on IBDatabase1 run in
    // IBTransaction1 unless given another.
    IBTransaction1 = new plat::db::Transaction(this);
    IBTransaction1->setObjectName(QStringLiteral("IBTransaction1"));
    IBTransaction1->setDefaultDatabase(IBDatabase1);
    IBDatabase1->setDefaultTransaction(IBTransaction1);

    ClientIBTable = makeTable("ClientIBTable", "CLIENTS", "CODE_CLIENT");
    // The quick search may select most clients: the list walks the code order and shows the
    // first matches at once instead of sorting every match.
    ClientIBTable->setSortFiltered(false);
    ClientDataSourse = makeSource("ClientDataSourse", ClientIBTable);
    TestsTable = makeTable("TestsTable", "TESTS", "CODE_CLIENT");
    TestDataSource1 = makeSource("TestDataSource1", TestsTable);
    DotsTable = makeTable("DotsTable", "DOTS", "CODE_CLIENT");
    DataSource1 = makeSource("DataSource1", DotsTable);
    // TEST_RESULTS and COLOR are keyed by ID_CLIENT, where the card tables use CODE_CLIENT;
    // FilterByClient receives the matching column name.
    ResultsTable = makeTable("ResultsTable", "TEST_RESULTS", "ID_CLIENT");
    ResultsDataSource = makeSource("ResultsDataSource", ResultsTable);
    ColorNeedleTable = makeTable("ColorNeedleTable", "COLOR", "ID_CLIENT");
    ColorNeedleDataSource = makeSource("ColorNeedleDataSource", ColorNeedleTable);
    // Tables created without index fields are left in the table's default order.
    NeedleTable = makeTable("NeedleTable", "NEEDLE");
    NeedleDataSourse = makeSource("NeedleDataSourse", NeedleTable);
    AdminData = makeTable("AdminData", "ADMINDATA");
    ReminderTable = makeTable("ReminderTable", "REMINDER");
    ReminderDataSource = makeSource("ReminderDataSource", ReminderTable);
    PasswordTable = makeTable("PasswordTable", "PASSWORD");
    PasswordDataSource = makeSource("PasswordDataSource", PasswordTable);
    InquirerTable = makeTable("InquirerTable", "INQUIRER", "ID");
    InquirerDataSource = makeSource("InquirerDataSource", InquirerTable);
    Inquirer1Table = makeTable("Inquirer1Table", "INQUIRER1");
    Inquirer1DataSourse = makeSource("Inquirer1DataSourse", Inquirer1Table);
    Inquirer_Client = makeTable("Inquirer_Client", "INQUIRER_CLIENT");
    Inquirer_ClientDataSource = makeSource("Inquirer_ClientDataSource", Inquirer_Client);
    Bufer = makeTable("Bufer", "INQUIRER_BUFER");
    BuferSource = makeSource("BuferSource", Bufer);
    Inquirer_Treatment = makeTable("Inquirer_Treatment", "INQUIRER_TREATMENT");
    Inquirer_TreatmentSource = makeSource("Inquirer_TreatmentSource", Inquirer_Treatment);
    StencilTable = makeTable("StencilTable", "STENCIL");
    StencilDataSource = makeSource("StencilDataSource", StencilTable);
    DiagnosticsTable = makeTable("DiagnosticsTable", "DIAGNOSTICS");
    DiagnosticsDataSource = makeSource("DiagnosticsDataSource", DiagnosticsTable);
    Bufer1Table = makeTable("Bufer1Table", "BUFER1", "ID"); // pages in key order
    Bufer1DataSource = makeSource("Bufer1DataSource", Bufer1Table);

    // Each procedure is bound to IBDatabase1 only; callers read the new key from its ID output
    // after ExecProc.
    IBStoredProc1 = makeProc("IBStoredProc1", "SP_GEN_CLIENTS_ID");
    IBStoredProc2 = makeProc("IBStoredProc2", "SP_GEN_TESTS_ID");
    IBStoredProc3 = makeProc("IBStoredProc3", "SP_GEN_DOTS_ID");
    IBStoredProc4 = makeProc("IBStoredProc4", "SP_GEN_ADMINDATA_ID");
    IBStoredProc5 = makeProc("IBStoredProc5", "SP_GEN_INQUIRER_ID");
    IBStoredProc6 = makeProc("IBStoredProc6", "SP_GEN_INQUIRER_CLIENT_ID");
    IBStoredProc7 = makeProc("IBStoredProc7", "SP_GEN_REMINDER_ID");
    IBStoredProc8 = makeProc("IBStoredProc8", "SP_GEN_INQUIRER1_ID");

    IBSQL1 = new plat::db::Query(this);
    IBSQL1->setObjectName(QStringLiteral("IBSQL1"));
    IBSQL1->setDatabase(IBDatabase1);
    MaxClientId = new plat::db::Query(this);
    MaxClientId->setObjectName(QStringLiteral("MaxClientId"));
    MaxClientId->setDatabase(IBDatabase1);
    // Takes the digits after "Q7" as an integer for each "Q7" code and answers their maximum, or
    // NULL when there is none.
    MaxClientId->setSql(QStringLiteral("select max(cast(substring(code_client from 3) as integer)) from clients "
                                       "where code_client starting with 'Q7';"));

    IBSQLMonitor1 = new plat::db::SqlMonitor(this);
    IBSQLMonitor1->setObjectName(QStringLiteral("IBSQLMonitor1"));
    // Statement-level tracing is not selected, so the session log receives only these event kinds.
    IBSQLMonitor1->setTraceFlags(TraceFlag::Error | TraceFlag::Connect | TraceFlag::Service | TraceFlag::Misc);
    IBSQLMonitor1->OnSQL = [this](const QString &text, const QDateTime &time) { IBSQLMonitor1SQL(text, time); };

    OldDB = new plat::db::Database(this);
    OldDB->setObjectName(QStringLiteral("OldDB"));
    OldDB->setSqlDialect(3);
    OldDB->setTraceFlags(plat::db::kAllTraceFlags);
    // The legacy code page applies to this connection only; the working database uses the default
    // text handling.
    OldDB->setLegacyCodePage(plat::legacyCodePage()); // 8-bit text of older databases
    OldDB->OnDialectDowngradeWarning = [this](plat::db::Database &db) { IBDatabase1DialectDowngradeWarning(db); };
    IBTransaction2 = new plat::db::Transaction(this);
    IBTransaction2->setObjectName(QStringLiteral("IBTransaction2"));
    IBTransaction2->setDefaultDatabase(OldDB);
    OldDB->setDefaultTransaction(IBTransaction2);
    // OldTable is bound explicitly to OldDB and IBTransaction2; tables from makeTable get only a
    // database.
    OldTable = new Table(this);
    OldTable->setObjectName(QStringLiteral("OldTable"));
    OldTable->setDatabase(OldDB);
    OldTable->setTransaction(IBTransaction2);

    // Data-set events: each table calls the hook of the page that owns it.
    auto forward = [](plat::db::DataSetEvent &hook) {
        return [&hook](DataSet &ds) {
            if (hook)
                hook(ds);
        };
    };
    ClientIBTable->AfterScroll = forward(ClientIBTableAfterScroll);
    ClientIBTable->AfterPost = [this](DataSet &ds) { ClientIBTableAfterPost(ds); };
    // The import table shares the CLIENTS scroll hook, so the client card follows the imported
    // rows as well.
    OldTable->AfterScroll = forward(ClientIBTableAfterScroll);
    OldTable->AfterPost = [this](DataSet &ds) { ClientIBTableAfterPost(ds); };
    TestsTable->BeforeScroll = forward(TestsTableBeforeScroll);
    TestsTable->AfterScroll = forward(TestsTableAfterScroll);
    DotsTable->AfterScroll = forward(DotsTableAfterScroll);
    Inquirer_Treatment->BeforeScroll = forward(Inquirer_TreatmentBeforeScroll);
    Inquirer_Treatment->AfterScroll = forward(Inquirer_TreatmentAfterScroll);
    StencilTable->AfterScroll = forward(StencilTableAfterScroll);
    StencilTable->BeforeScroll = forward(StencilTableBeforeScroll);
    Inquirer1Table->AfterScroll = forward(Inquirer1TableAfterScroll);
    Inquirer1Table->BeforeScroll = forward(Inquirer1TableBeforeScroll);

    // A login is set here so both connections have one before any Open. OpenWorkingDatabase and
    // ConnectDatabase set it again from the current options.
    ApplyDatabaseLogin(IBDatabase1);
    ApplyDatabaseLogin(OldDB);

    // These English defaults are in place until the language loader replaces them.
    Both = QStringLiteral("both");
    Power_L = QStringLiteral("power: ");
    Side_L = QStringLiteral("side: ");
    Degree_L = QStringLiteral("degree: ");
    MustWriteName = QStringLiteral("You must write the name");
    MustChoosePrinterValue = QStringLiteral("You must choose printer value");
}

TDataModule1::~TDataModule1()
{
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

// A null indexFields leaves the index unset.
Table *TDataModule1::makeTable(const char *name, const char *table, const char *indexFields)
{
    auto *t = new Table(this);
    t->setObjectName(QLatin1String(name));
    t->setDatabase(IBDatabase1);
    t->setTableName(QLatin1String(table));
    if (indexFields)
        t->setIndexFieldNames(QLatin1String(indexFields));
    return t;
}

DataSource *TDataModule1::makeSource(const char *name, Table *table)
{
    auto *s = new DataSource(this);
    s->setObjectName(QLatin1String(name));
    s->setDataSet(table);
    return s;
}

plat::db::StoredProc *TDataModule1::makeProc(const char *name, const char *proc)
{
    auto *p = new plat::db::StoredProc(this);
    p->setObjectName(QLatin1String(name));
    p->setDatabase(IBDatabase1);
    p->setStoredProcName(QLatin1String(proc));
    return p;
}

void TDataModule1::IBDatabase1DialectDowngradeWarning(plat::db::Database &Sender)
{
    WriteLog(QStringLiteral("SQL dialect downgraded to ") + QString::number(Sender.SQLDialect()));
}

void TDataModule1::IBSQLMonitor1SQL(const QString &EventText, const QDateTime &)
{
    if (!EventText.isEmpty())
        WriteLog(QStringLiteral("SQLMonitor: ") + EventText);
}

void TDataModule1::ClientIBTableAfterPost(DataSet &)
{
}

// Any plat::db::Error raised within the first block lands in the single catch and leads to the
// cleanup below. Exceptions of other types leave without that cleanup.
bool TDataModule1::OpenWorkingDatabase(const QString &connectionPrefix, const QString &dataDir, QString *error)
{
    const QString path = dataDir + QStringLiteral("/BASE.fdb");
    try {
        IBDatabase1->Close();
        LetGoOfKeptWorkingDatabase(); // this connection opens the file as it is under its name now
        // A missing file is reported under its path and no connection is attempted.
        if (!QFileInfo(path).isFile())
            throw plat::db::Error(QStringLiteral("The working database %1 does not exist.").arg(path));
        // The start-up pull's connection to the same file, held for this, becomes this one.
        ApplyDatabaseLogin(IBDatabase1);
        // When the held connection is taken over, ConnectDatabase is skipped and only the log line
        // is written here.
        if (TakeHeldWorkingDatabase(IBDatabase1, connectionPrefix, path))
            WriteLog(QStringLiteral("Connected to ") + IBDatabase1->databaseName());
        else
            ConnectDatabase(IBDatabase1, connectionPrefix, path);
        // A database of an older version gets the indexes it lacks.
        UpgradeWorkingDatabase(IBDatabase1);
        // The transaction must be active before any table is opened on it.
        IBTransaction1->StartTransaction();
        // The client list and the reminders are read now, for the first screen; the other
        // tables when first used.
        ClientIBTable->Open();
        // OpenOnFirstUse defers reading until the table is first used, unlike CLIENTS and
        // REMINDER, which are read now.
        TestsTable->OpenOnFirstUse();
        DotsTable->OpenOnFirstUse();
        ReminderTable->Open();
        // REMINDER must be open before this call, since FillReminders counts and appends to its
        // rows.
        FillReminders();
        ReminderDataSource->setEnabled(true);
        InquirerTable->OpenOnFirstUse();
        Inquirer_Client->OpenOnFirstUse();
        ClientDataSourse->setEnabled(true);
        TestDataSource1->setEnabled(true);
        AdminData->OpenOnFirstUse();
        Inquirer1Table->OpenOnFirstUse();
        Inquirer_ClientDataSource->setEnabled(true);
        Inquirer1DataSourse->setEnabled(true);
        ColorNeedleDataSource->setEnabled(true);
        ColorNeedleTable->OpenOnFirstUse();
        NeedleDataSourse->setEnabled(true);
        NeedleTable->OpenOnFirstUse();
        Bufer->OpenOnFirstUse();
        BuferSource->setEnabled(true);
        Inquirer_Treatment->OpenOnFirstUse();
        Inquirer_TreatmentSource->setEnabled(true);
        StencilTable->OpenOnFirstUse();
        StencilDataSource->setEnabled(true);
        DiagnosticsTable->OpenOnFirstUse();
        DiagnosticsDataSource->setEnabled(true);
        Bufer1Table->OpenOnFirstUse();
        // The BUFER1 table is recorded here, before zone testing can repoint Bufer1Table, so it
        // can be restored later.
        SavedBufer1Table = Bufer1Table;
        Bufer1DataSource->setEnabled(true);
        ResultsDataSource->setEnabled(true);
        ResultsTable->OpenOnFirstUse();
        if (error)
            error->clear();
        return true;
    } catch (const plat::db::Error &e) {
        if (error)
            *error = e.message();
    }
    // The rollback and the close each have their own try, so a failing rollback does not prevent
    // the close. The message stored in *error remains the first one.
    try {
        IBTransaction1->Rollback();
    } catch (const plat::db::Error &) {
    }
    try {
        IBDatabase1->Close();
    } catch (const plat::db::Error &) {
    }
    return false;
}

void TDataModule1::FillReminders()
{
    // Ten or more rows leave the table untouched.
    const int rows = ReminderTable->RecordCount();
    if (rows >= 10)
        return;
    const int idColumn = ReminderTable->FieldByName(QStringLiteral("ID")).index();
    qint64 maxId = 0;
    // The highest existing ID is found by scanning the loaded rows.
    for (int r = 0; r < rows; ++r)
        maxId = std::max(maxId, ReminderTable->valueAt(r, idColumn).toLongLong());
    for (int i = rows; i < 10; ++i) {
        qint64 id;
        // Keys not above every ID in use are drawn past and discarded. Example: 7 rows with
        // highest ID 40 and the procedure at 35: keys 36 to 40 are skipped, and the three new rows
        // get 41, 42 and 43.
        do {
            IBStoredProc7->ExecProc();
            id = IBStoredProc7->ParamByName(QStringLiteral("ID")).asLargeInt();
        } while (id <= maxId);
        maxId = id;
        ReminderTable->Append();
        ReminderTable->FieldByName(QStringLiteral("ID")).setAsInteger(id);
        ReminderTable->FieldByName(QStringLiteral("VARIANT")).setAsString(QString());
        ReminderTable->FieldByName(QStringLiteral("BTIME")).setAsString(QStringLiteral("00:00:00"));
        ReminderTable->FieldByName(QStringLiteral("LTIME")).setAsString(QStringLiteral("0"));
        ReminderTable->FieldByName(QStringLiteral("MESS")).setAsString(QStringLiteral("N"));
        ReminderTable->FieldByName(QStringLiteral("SOUND")).setAsString(QStringLiteral("N"));
        ReminderTable->Post();
    }
    // CommitRetaining keeps the transaction, and the tables open on it, alive. First then
    // positions the table at its first row.
    IBTransaction1->CommitRetaining();
    ReminderTable->First();
}
