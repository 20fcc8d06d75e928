#pragma once
// Repairs of the working database, run from the "Database maintenance" tab through the data
// module DataModule1: setting the key generators above the keys in use, importing the data
// of a previous version's database, replacing the working database with the empty one.
// No widgets here: the tab's handlers (core/Form1Maintenance.cpp) call these.

#include <QString>
#include <QStringList>

namespace plat::db {
class Table;
}

// The title of the maintenance's questions, "Confirmation request", in the language shown.
QString ConfirmationTitle();

// Sets generator to one above the highest field of table ("refining generator ..." in the
// session log). Errors are thrown (plat::db::Error).
void RefineGenerator(const QString &generator, const QString &table, const QString &field);

// The client generator (above the highest number of the "Q7" client codes and the highest
// key of DIAGNOSTICS, whose rows draw their keys from it too; a code at the top of the
// range is left out, and the generator never goes where its next code would not fit the
// ten characters), then the generators of
// INQUIRER1, TESTS, DOTS, REMINDER, INQUIRER_CLIENT, INQUIRER and ADMINDATA, each committed
// at once. Errors are thrown; generators not yet reached keep their values.
void RefineGenerators();

// Switches the nine data sources of the imported tables (clients, templates, result texts,
// tests, colour and needle marks, 120-point tests, password, reminders) on or off.
void EnableDataSources(bool on);

// The import of a previous version's working database.
//
// Each table is copied in a transaction of its own: the work before it is committed first,
// and an error rolls back what the table's import had done (its emptying included), is
// logged ("Error while importing data from prev. version DB: " + message) and the import
// goes on with the next table. Columns are copied by name. The old database must be one
// that Firebird 3 opens; any other is refused with a message saying why, before anything
// is changed, and so is the working database itself. The user confirms before the first
// table of the working database is emptied.
class PreviousBaseImport {
public:
    enum Result {
        Done,      // the tables were imported (some may have failed: Errors)
        Missing,   // no file at the path (logged)
        Refused,   // the file cannot be imported (the user was told why)
        Cancelled  // the user did not confirm; nothing changed
    };

    // Imports CLIENTS, DIAGNOSTICS, TEST_RESULTS, TESTS, COLOR, ADMINDATA, DOTS, NEEDLE,
    // PASSWORD (only with importPassword) and REMINDER, in this order:
    //  - CLIENTS: nothing is deleted; a client already in the shared table, or already in
    //    the working database, is skipped; every imported client is pushed to the shared
    //    table once the table is committed;
    //  - DIAGNOSTICS: nothing is deleted (every template in the working database was made
    //    by the user); an old template that is there already (same name, thresholds,
    //    picture and points) is skipped, one whose key is taken gets a new key from
    //    SP_GEN_CLIENTS_ID;
    //  - the other tables are emptied and filled from the old ones; REMINDER is then
    //    completed to its ten rows.
    // Client codes of an old database that numbers its clients without "Q7" (its first code
    // in CLIENTS, TESTS or DOTS is all digits) get "Q7" in front, upper-cased, in every
    // table with a code column.
    Result ImportPreviousBase(const QString &path, bool importPassword);

    // One table; false when it failed (logged, rolled back).
    bool ImportTable(const QString &tableName, plat::db::Table *target);

    bool NumericCodes = false;   // the old database numbers clients without "Q7"
    int Errors = 0;              // tables that failed
    QStringList ImportedClients; // codes of the clients imported
};

// Replaces the working database dataDir/BASE.fdb with the empty one beside the program
// (Q7/BASE.fdb): disconnects, deletes, copies, and opens the working database and its
// tables again (a file that cannot be deleted is kept and opened again). False with the
// reason in *error when the database cannot be opened afterwards.
bool ReplaceWorkingDatabase(const QString &dataDir, const QString &connectionPrefix, QString *error);

// Shows the session log of this run with the desktop's viewer (after an error).
void OpenSessionLog();
