#pragma once
// Repairs of the working database, run from the "Database maintenance" tab through the data
// module DataModule1: setting the key generators above the keys in use, importing the data
// of a previous version's database, replacing the working database with the empty one.
// No widgets here: the tab's handlers (core/Form1Maintenance.cpp) call these.

#include <QHash>
#include <QList>
#include <QSet>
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
    //  - CLIENTS: nothing is deleted; every old client becomes a card as any other card
    //    does. Its code is its own when no card here has it. A card here under that code is
    //    the same card only when it is the same person (same name, surname and birth date,
    //    none blank, compared without surrounding blanks and letter case); the same person
    //    here under another code is that card too. Anyone else takes a new code from the
    //    client key generator, as a new card does, skipping the codes in use and those of the
    //    other old clients (logged: "Imported client <who> takes code <new>: <old> is another
    //    client's here"). ClientCodes holds where each old code went. The clients that
    //    became new cards are owed to the shared table before the commit;
    //  - DIAGNOSTICS: nothing is deleted (every template in the working database was made
    //    by the user); an old template that is there already (same name, thresholds,
    //    picture and points) is skipped, one whose key is taken gets a new key from
    //    SP_GEN_CLIENTS_ID;
    //  - the other tables are emptied and filled from the old ones, each row's client code
    //    taken through ClientCodes; the rows of a code no old client has, which a card here
    //    holds, are kept apart under a new code of their own (logged); REMINDER is then
    //    completed to its ten rows.
    // Then the new cards are pushed to the shared table, one synchronisation per card, with
    // their records in place: a card whose code another client of the shared database has
    // takes a new code there, its records with it (logged: "... is another client's in the
    // shared client database"); ImportedClients holds the codes they end with.
    // Client codes of an old database that numbers its clients without "Q7" (its first code
    // in CLIENTS, TESTS or DOTS is all digits) get "Q7" in front, upper-cased, in every
    // table with a code column.
    Result ImportPreviousBase(const QString &path, bool importPassword);

    // One table; false when it failed (logged, rolled back).
    bool ImportTable(const QString &tableName, plat::db::Table *target);

    bool NumericCodes = false;   // the old database numbers clients without "Q7"
    int Errors = 0;              // tables that failed
    QStringList ImportedClients; // codes of the new cards, once pushed
    // Old client code ("Q7" in front where the old database numbers without it) -> the code
    // of its card here (empty until CLIENTS is imported, and when that failed).
    QHash<QString, QString> ClientCodes;

private:
    // The code a row of an old table takes: its client's, or one apart (a code column of
    // codeWidth characters).
    QString rowCode(const QString &oldCode, int codeWidth);

    struct NewCard {
        QString code; // as imported
        QString who;  // name and surname
    };
    QList<NewCard> newCards_;        // to push once every table is imported
    QHash<QString, QString> apart_;  // old code of no old client -> the code its rows keep
};

// Replaces the working database dataDir/BASE.fdb with the empty one beside the program
// (Q7/BASE.fdb): disconnects, deletes, copies, and opens the working database and its
// tables again (a file that cannot be deleted is kept and opened again). False with the
// reason in *error when the database cannot be opened afterwards.
bool ReplaceWorkingDatabase(const QString &dataDir, const QString &connectionPrefix, QString *error);

// Shows the session log of this run with the desktop's viewer (after an error).
void OpenSessionLog();
