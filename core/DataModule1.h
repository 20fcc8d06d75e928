#pragma once
// The data module of the working database BASE.fdb: one connection with its one
// transaction, the seventeen tables and their data sources, the key procedures, the
// statements of maintenance, the SQL monitor that feeds the session log, and the second
// connection through which maintenance imports a previous version's database.
//
// Components are members under the names the rest of the program uses
// (DataModule1->ClientIBTable->FieldByName("NAME").asString()); they are children of the
// module and live as long as it does. Data sets and statements are those of the data-set
// layer (platform/db, namespace plat::db).
//
// Data-set events. The scroll events of the tables belong to the pages that show them;
// each is a hook below (empty until the owning page assigns it) that the table calls:
//   ClientIBTableAfterScroll      CLIENTS (and OldTable) after scroll: the client card
//   TestsTableBeforeScroll        TESTS before scroll: the treatment page saves its marks
//   TestsTableAfterScroll         TESTS after scroll: results chart, treatment page
//   DotsTableAfterScroll          DOTS after scroll: the 120-point charts
//   Inquirer_TreatmentBeforeScroll / Inquirer_TreatmentAfterScroll   INQUIRER_TREATMENT
//   StencilTableBeforeScroll / StencilTableAfterScroll               STENCIL
//   Inquirer1TableBeforeScroll / Inquirer1TableAfterScroll           INQUIRER1
// ClientIBTableAfterPost (CLIENTS and OldTable after post) does nothing.

#include "platform/db/Db.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

// A node of the inquiry history (defined by the questionnaire's inquiry history).
struct InquiryHistoryRow;

// The default database password when Options.ini [base] has none (embedded access ignores
// it; a database server checks it).
inline constexpr const char *kDefaultDatabaseUser = "SYSDBA";
inline constexpr const char *kDefaultDatabasePassword = "plumtrove";

// Gives database the user and password of Options.ini [base] User and Password in the data
// folder (defaults "SYSDBA" and kDefaultDatabasePassword). Neither is ever logged.
void ApplyDatabaseLogin(plat::db::Database *database);

// Connects a database of the program (every connection goes through here): the login of
// Options.ini (ApplyDatabaseLogin), then the name prefix + path; on success writes
// "Connected to " + name to the session log and answers 1. When that fails, the bare path
// is tried once more ("Connected to " + path, answer 0); an error of that second attempt is
// thrown (plat::db::Error) to the caller. prefix is ConnectionPrefix: "" for direct access
// to the file, "localhost:" for the database server of this computer.
int ConnectDatabase(plat::db::Database *database, const QString &prefix, const QString &path);

namespace plat {
class IniFile;
}

// Options.ini [settings] ConnectionPrefix. Without the key (a missing or empty file) the
// embedded road: "", as the shipped file has it; no default goes to a network port.
QString ReadConnectionPrefix(const plat::IniFile &options);
// The database user of the options ("base", "User"; SYSDBA by default).
QString ReadDatabaseUser(const plat::IniFile &options);

// The log line that says which road the connections take with this prefix: the embedded
// engine (direct access to the files), or a database server first, with its connect timeout
// and secure authentication, then the files directly.
QString DatabaseRoadText(const QString &prefix);

// The per-client view of a table: the rows whose code column (CODE_CLIENT or ID_CLIENT)
// equals code without regard to case. The code is bound, never spliced into the SQL; the
// table is re-opened as every filter change does.
void FilterByClient(plat::db::Table *table, const QString &codeColumn, const QString &code);

// Deletes every row of an open table (from its first row, as filtered) and commits retaining.
void EmptyTable(plat::db::Table *table);

// "Q7" and eight digits fill the ten characters of a client code: the highest number a
// code carries. New codes count upward from the client key generator and stop there.
inline constexpr qint64 kLargestClientNumber = 99999999;

// The highest number n of the client codes "Q7<digits>" in CLIENTS that a new code can
// follow (n < kLargestClientNumber; -1: none). *atTop (when given) is the highest code at
// the top of the range, whose next would not fit ("Q799999999"; empty: none). Throws
// plat::db::Error.
qint64 HighestClientNumberBelowTop(plat::db::Database *database, plat::db::Transaction *tr, QString *atTop = nullptr);

// Moves the client key generator (GEN_CLIENTS_ID) up to the highest number of the client
// codes "Q7<digits>" in CLIENTS, so that SP_GEN_CLIENTS_ID never draws a code in use; a
// generator already above stays. A code at the top of the range (one that came in from
// elsewhere) does not move it: the generator never goes where its next code would not fit
// the column; it goes up to the highest code below, and the session log says so once per
// call. Generator steps are not transactional: tr only reads. Throws plat::db::Error.
void MoveClientKeyPastCodes(plat::db::Database *database, plat::db::Transaction *tr);

// The code of a new card: "Q7" and the next key of the client key procedure proc
// (SP_GEN_CLIENTS_ID), drawn again while taken (when given) says the code is in use. Codes
// count upward only: a key past kLargestClientNumber (the generator at the top of the
// range, or drawn past it by the zone-testing templates, which take their keys from it
// too) is refused, logged, and thrown as plat::db::Error with the message "msgnoclientcode"
// in the language shown. Other database errors are thrown as they come.
QString DrawClientCode(plat::db::StoredProc *proc, const std::function<bool(const QString &)> &taken = {});

// True when CLIENTS holds the code (compared without surrounding blanks), or rows that follow a
// client stand under it.
bool ClientCodeInUse(plat::db::Database *database, plat::db::Transaction *tr, const QString &code);

class TDataModule1 : public QObject {
    Q_OBJECT
public:
    explicit TDataModule1(QObject *parent = nullptr);
    ~TDataModule1() override;

    // --- Components -------------------------------------------------------------------
    plat::db::Database *IBDatabase1;
    plat::db::Transaction *IBTransaction1;

    plat::db::Table *ClientIBTable;               // CLIENTS, by CODE_CLIENT
    plat::db::DataSource *ClientDataSourse;
    plat::db::Table *TestsTable;                  // TESTS, by CODE_CLIENT
    plat::db::DataSource *TestDataSource1;
    plat::db::Table *DotsTable;                   // DOTS, by CODE_CLIENT
    plat::db::DataSource *DataSource1;
    plat::db::Table *ResultsTable;                // TEST_RESULTS, by ID_CLIENT
    plat::db::DataSource *ResultsDataSource;
    plat::db::Table *ColorNeedleTable;            // COLOR, by ID_CLIENT
    plat::db::DataSource *ColorNeedleDataSource;
    plat::db::Table *NeedleTable;                 // NEEDLE
    plat::db::DataSource *NeedleDataSourse;
    plat::db::Table *AdminData;                   // ADMINDATA
    plat::db::Table *ReminderTable;               // REMINDER
    plat::db::DataSource *ReminderDataSource;
    plat::db::Table *PasswordTable;               // PASSWORD
    plat::db::DataSource *PasswordDataSource;
    plat::db::Table *InquirerTable;               // INQUIRER, by ID
    plat::db::DataSource *InquirerDataSource;
    plat::db::Table *Inquirer1Table;              // INQUIRER1
    plat::db::DataSource *Inquirer1DataSourse;
    plat::db::Table *Inquirer_Client;             // INQUIRER_CLIENT
    plat::db::DataSource *Inquirer_ClientDataSource;
    plat::db::Table *Bufer;                       // INQUIRER_BUFER
    plat::db::DataSource *BuferSource;
    plat::db::Table *Inquirer_Treatment;          // INQUIRER_TREATMENT
    plat::db::DataSource *Inquirer_TreatmentSource;
    plat::db::Table *StencilTable;                // STENCIL
    plat::db::DataSource *StencilDataSource;
    plat::db::Table *DiagnosticsTable;            // DIAGNOSTICS
    plat::db::DataSource *DiagnosticsDataSource;
    // BUFER1. Zone testing points this reference at DiagnosticsTable for a while and back
    // at SavedBufer1Table; the data source keeps showing the BUFER1 table itself.
    plat::db::Table *Bufer1Table;
    plat::db::DataSource *Bufer1DataSource;

    // Key procedures, each answering a new key in its output parameter ID.
    plat::db::StoredProc *IBStoredProc1; // SP_GEN_CLIENTS_ID
    plat::db::StoredProc *IBStoredProc2; // SP_GEN_TESTS_ID
    plat::db::StoredProc *IBStoredProc3; // SP_GEN_DOTS_ID
    plat::db::StoredProc *IBStoredProc4; // SP_GEN_ADMINDATA_ID
    plat::db::StoredProc *IBStoredProc5; // SP_GEN_INQUIRER_ID
    plat::db::StoredProc *IBStoredProc6; // SP_GEN_INQUIRER_CLIENT_ID
    plat::db::StoredProc *IBStoredProc7; // SP_GEN_REMINDER_ID
    plat::db::StoredProc *IBStoredProc8; // SP_GEN_INQUIRER1_ID

    plat::db::Query *IBSQL1;      // statements of maintenance (SET GENERATOR, select max)
    plat::db::Query *MaxClientId; // highest number of the "Q7" client codes (column MAX)
    plat::db::SqlMonitor *IBSQLMonitor1; // errors, connections, service and misc events

    // The previous version's database during an import.
    plat::db::Database *OldDB;
    plat::db::Transaction *IBTransaction2;
    plat::db::Table *OldTable; // its AfterScroll and AfterPost are those of CLIENTS

    // --- Handlers ---------------------------------------------------------------------
    // "SQL dialect downgraded to " + the dialect now in use by Sender (IBDatabase1 or OldDB).
    void IBDatabase1DialectDowngradeWarning(plat::db::Database &Sender);
    // "SQLMonitor: " + the event text; an empty text writes nothing.
    void IBSQLMonitor1SQL(const QString &EventText, const QDateTime &EventTime);
    // Nothing happens after a post of CLIENTS.
    void ClientIBTableAfterPost(plat::db::DataSet &DataSet);

    // Hooks of the data-set events (see the top of this file).
    plat::db::DataSetEvent ClientIBTableAfterScroll;
    plat::db::DataSetEvent TestsTableBeforeScroll;
    plat::db::DataSetEvent TestsTableAfterScroll;
    plat::db::DataSetEvent DotsTableAfterScroll;
    plat::db::DataSetEvent Inquirer_TreatmentBeforeScroll;
    plat::db::DataSetEvent Inquirer_TreatmentAfterScroll;
    plat::db::DataSetEvent StencilTableBeforeScroll;
    plat::db::DataSetEvent StencilTableAfterScroll;
    plat::db::DataSetEvent Inquirer1TableBeforeScroll;
    plat::db::DataSetEvent Inquirer1TableAfterScroll;

    // --- The start-up step of the working database ------------------------------------
    // Disconnects IBDatabase1, connects dataDir + "/BASE.fdb" through ConnectDatabase with
    // connectionPrefix, starts IBTransaction1 and opens the sixteen tables in the start-up
    // order (CLIENTS, TESTS, DOTS, REMINDER, INQUIRER, INQUIRER_CLIENT, ADMINDATA,
    // INQUIRER1, COLOR, NEEDLE, INQUIRER_BUFER, INQUIRER_TREATMENT, STENCIL, DIAGNOSTICS,
    // BUFER1 - then SavedBufer1Table := Bufer1Table - and TEST_RESULTS), enabling their
    // data sources; PASSWORD stays closed. A REMINDER table with fewer than ten rows gets
    // the missing rows (FillReminders). Answers false with the reason in *error when any
    // of it fails (a missing file is named as such and not attempted; otherwise
    // Firebird's message); the transaction is then rolled back and the connection closed,
    // so a file that is not a usable working database is left as it was. The caller logs
    // "ERROR " + *error and ends the program.
    bool OpenWorkingDatabase(const QString &connectionPrefix, const QString &dataDir, QString *error);

    // Adds rows to an open REMINDER until it has ten (unnamed, "00:00:00", 0 minutes, no
    // message, no sound; keys from SP_GEN_REMINDER_ID above every key in use), commits
    // retaining and goes to the first row. The reminders keep only the first ten rows.
    void FillReminders();

    // --- Members of the subsystems ------------------------------------------------------
    plat::db::Table *SavedBufer1Table = nullptr;

    // Inquiry history (questionnaire): next row position, count, the three label lists.
    int HistoryTop = 0;
    int HistoryLeft = 0;
    int HistoryCount = 0;
    InquiryHistoryRow *HistoryLists[3] = {nullptr, nullptr, nullptr};

    // Language texts (the language loader replaces them).
    QString Both;     // "Both"
    QString Power_L;  // "Power_L"
    QString Side_L;   // "Side_L"
    QString Degree_L; // "Degree_L"

    int InquiryViewActive = 0;  // 1 while the treatment tabs show the inquiry view
    QDateTime LastTestDate;     // TEST_DATE of the client's last test (invalid: none)

    QString MustWriteName;          // "MustWriteName"
    QString MustChoosePrinterValue; // "MustChoosePrinterValue"

private:
    plat::db::Table *makeTable(const char *name, const char *table, const char *indexFields = nullptr);
    plat::db::DataSource *makeSource(const char *name, plat::db::Table *table);
    plat::db::StoredProc *makeProc(const char *name, const char *proc);
};

extern TDataModule1 *DataModule1;
