#pragma once
// Keeps the client list of the working database in step with the shared client database
// (SharedBaseDir/Commora.fdb, table TABLE1) through the data module Data (core/Data.h).
//
// The shared side is the master of the list: a full pull brings new and changed clients in
// and deletes local clients that the shared table lacks; a push writes one client (or its
// deletion) to the shared table. These rules keep a client from being lost:
//  - a missing shared file is copied only when this working database has never synchronised
//    with one (core/SharedIdentity.h): otherwise it is reported as unreachable and the
//    pushes stay owed;
//  - a shared database other than the one this desk last synchronised with (told by its
//    identity: a new one started meanwhile, the old one back, a restore) first gets the
//    pushes this desk owes it, then the lists are merged and nothing is deleted
//    (core/SharedIdentity.h);
//  - when the shared file is copied (it was missing), or TABLE1 is empty, the two lists are
//    merged instead: every local client is written to TABLE1 (the local values win),
//    clients only in TABLE1 come into CLIENTS, and nothing is deleted. The merge is owed
//    ("merge" in the owed-push record, core/OwedPushes.h) from before the copy until it has
//    committed, so a crash in between merges again at the next start; a copy made by a
//    call that then fails is removed again;
//  - the callers record a push as owed before the local commit that needs it
//    (OweClientPushes); a push that cannot be made stays owed; every synchronisation makes
//    the owed pushes first, a pull never deletes a client that is owed, and a pull that
//    cannot make them does nothing at all; the record is cleared only after the shared
//    database has committed;
//  - after a pull the client key generator is moved past the highest numeric code, so
//    that a new card never takes a code that came in from the shared database;
//  - codes are compared without leading and trailing blanks on both sides.
// A shared database that is gone for good (damaged and removed) is replaced only when the
// practitioner asks for it (StartNewSharedBase, on the database maintenance tab): the merge is
// then owed as for a first copy, and made at once.
// A shared database that cannot be reached (its folder cannot be made, the copy fails, an
// error) and an owed-push record that cannot be written are logged and shown in the main
// window's status bar.
// All work of one call runs in one transaction per database: an error rolls both back and
// is logged as "ERROR DURING SYNCHR. " + the message; both connections are committed and
// closed when a call ends, so nothing stays attached between calls (but for the start-up's
// pull, HoldWorkingDatabaseAfterPull).

#include "core/LanguageTexts.h"
#include "core/OwedPushes.h"

#include <QString>
#include <QStringList>

namespace plat::db {
class Database;
}

// localPath: the working database file (DataDir + "/BASE.fdb"); tableName: "CLIENTS";
// clientCode: empty or "0" pulls the whole shared list, any other code pushes that client
// (or its deletion) to the shared table. Errors are logged; nothing is thrown.
void SynchronizeTable(const QString &localPath, const QString &tableName, const QString &clientCode);

// Asks the next pull to keep its connection to the working database (committed, nothing
// open) until ReleaseWorkingDatabase: at start-up the main connection is made right after
// the pull, and the embedded engine would otherwise close the database and open it again
// in between (a quarter of a second for a large one).
void HoldWorkingDatabaseAfterPull();
void ReleaseWorkingDatabase();
// Hands the held connection over to database when it was made to path on the road prefix
// with database's login (ApplyDatabaseLogin first): the main connection is then the pull's
// own, and no second attachment is made. Answers whether it was handed over. Throws
// plat::db::Error when the held connection's commit fails.
bool TakeHeldWorkingDatabase(plat::db::Database *database, const QString &prefix, const QString &path);

// True when TABLE1 holds the client code (compared without surrounding blanks). Uses the
// shared database the last synchronisation connected, else the one in SharedBaseDir; false
// when there is no shared database file at all. Database errors are thrown
// (plat::db::Error) to the caller.
bool IsInGeneralTable(const QString &code);

// Provides folder + "/Commora.fdb": true when it exists or was copied there now (then
// *copied is set) from the installed shared database (SystemSharedBaseSource) or, without
// one, from the template beside the program (defCommoraDB/Commora.fdb). Creates the folder
// (for the owner alone). When the folder cannot be made or the copy fails, *error says so
// and why (the status bar's notice); with no source at all the answer is false and *error
// empty.
bool EnsureGeneralBaseFile(const QString &folder, bool *copied = nullptr, LanguageText *error = nullptr);

// Starts a new shared client database in place of a missing one, for a working database
// that has synchronised before (which the synchronisation never does by itself): records
// durably that the merge is owed, then copies the installed shared database or the template
// and merges the local clients into it, as a full pull of CLIENTS (clients only in the copy
// come in, nothing is deleted, the owed pushes are made first). A kill at any moment loses
// nothing: the owed merge is made by the next synchronisation.
enum class NewSharedBase {
    Done,     // the new shared database holds the local clients
    Exists,   // the shared file is there: nothing was made or recorded
    NoSource, // neither the installed shared database nor the template exists: nothing done
    Failed    // *why says why; the merge stays owed, and the next synchronisation makes it
};
NewSharedBase StartNewSharedBase(const QString &localPath, QString *why = nullptr);

// The shared client database installed for every user of the computer, the first source of
// a missing Commora.fdb: "/opt/Commora Base/Commora.fdb". Tests point it elsewhere.
QString SystemSharedBaseSource();
// The empty shared client database beside the program, the source when none is installed.
QString SharedBaseTemplate();
void SetSystemSharedBaseSource(const QString &path);

// Records durably that the shared database owes the push of these clients (Push for an
// accepted card, Delete for a deleted one). Called before the local commit that makes the
// push necessary, which must not go on when the answer is false: the record could not be
// written (logged and shown in the status bar; *why, when given, says why).
bool OweClientPushes(const QString &localPath, const QStringList &codes, OwedPush::Kind kind, QString *why = nullptr);

// The codes whose push is still owed (the owed-push record beside the working database).
QStringList PendingPushes(const QString &localPath);

// Logs a problem of the shared client database ("ERROR DURING SYNCHR. " + its English) and
// shows it in the main window's status bar, in the language in force; an empty text clears
// the status bar's notice.
void ReportSharedBaseProblem(const LanguageText &problem);

// Whether a full pull compares the two lists by row digests and reads in full only the rows
// that differ (true, the default), or walks both tables row by row. The results are the
// same; tests compare the two, benchmarks measure them.
void SetPullByDigests(bool on);
// Whether the last full pull went by the digests (false: row by row, also when the digests
// could not decide, see Synchronization.cpp).
bool LastPullByDigests();

// Whether a pull of the clients reads only the clients that changed since the last pull
// that left both lists equal, through the change journals of both databases
// (core/PullJournal.h), when it can (true, the default), or always compares the whole
// lists. The results are the same; tests compare the two, benchmarks measure them.
void SetPullIncremental(bool on);
// Whether the last pull went by the journals.
bool LastPullIncremental();

// The connection prefix in effect (ConnectionPrefix of the main window, or Options.ini
// [settings] ConnectionPrefix before there is one).
QString CurrentConnectionPrefix();
