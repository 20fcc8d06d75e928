#pragma once
// Keeps the client list of the working database (CLIENTS) in step with the shared client
// database (SharedBaseDir/Commora.fdb, TABLE1) through the data module Data (core/Data.h): the
// start-up's pull of the whole list, and the push of a card after the card editor saved it.
//
// Cards are paired by their id, never by their code. Each carries a version
// (core/CardVersion.h), and the engine (core/CardSync.h, over both databases through
// core/CardStore.h) decides card by card: the newer version goes across, changes made apart
// are decided alike at every desk, a missing card is never a deletion, of two cards under one
// code the other takes a new code with its rows (CodeGivenBySynchronisation), a card whose
// record cannot be counted on is left as it is on both sides.
// A pull compares only the cards the change journals of both databases name since the last
// pull's marks (core/PullJournal.h), unless a row was written where no journal saw it (which
// the start-up's pull looks for beside it, CheckRowsBesideNextPull); the
// cards it left as they were are named in the journal again for the next pull. A push
// compares its card, and the owed ones. After a pull new codes count on past every code that
// came in.
// One synchronisation at a time for each shared database, on every road: before it reads
// anything, a synchronisation takes the shared database's lock (core/SharedBaseLock.h), which
// it holds until its work has committed or rolled back; where desks open the file themselves,
// another desk's embedded engine holding the file keeps it out before that. A shared database
// in use by another desk's synchronisation is waited for in the event loop (the windows drawn,
// the wait box saying for how long and offering to go on without it, nothing else taking
// input), up to kSharedBaseInUseWait; then it is reported as any error: logged ("ERROR DURING
// SYNCHR. " + the message) and shown in the status bar in the practitioner's words. The
// practitioner going on without it, or the program closing, ends the wait at once: the
// synchronisation ends as one that failed, and the later ones of this run do not wait.
// What an attempt decided reaches the session log only once its work has committed: an
// attempt that is rolled back (an error, a wait for another desk) leaves none of it there.
// The owed-push record (core/OwedPushes.h) is written by the callers before the local commit
// that needs it (OweClientPushes); every synchronisation makes the owed pushes, a push that
// fails stays owed, and the record is cleared only after both databases committed.
// One transaction per database (long work in committed parts), the working database committed
// first: an error rolls both back, a crash between the two commits leaves the working database
// with a newer version, which the next synchronisation gives again. The shared database's
// connection is closed when a call ends; the working database's is kept for the next call
// (LetGoOfKeptWorkingDatabase), or held by the start-up's pull (HoldWorkingDatabaseAfterPull).
// A missing shared file is copied only for a working database that never met one
// (core/SharedIdentity.h); otherwise it is reported as away, and a new one is started only when
// the practitioner asks (StartNewSharedBase).

#include "core/CardSync.h"
#include "core/LanguageTexts.h"
#include "core/OwedPushes.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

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
// A synchronisation on the embedded road keeps its connection to the working database for the
// next one (committed, nothing open): the engine reads the metadata of every table a
// statement touches again in each fresh attachment, and a synchronisation touches a dozen.
// The next one takes it again only for the same file under the same path (the kept
// attachment holds that file open, so no other file can take its inode meanwhile); else it
// lets go of it and attaches anew. The program lets go of it wherever it lets go of the
// working database (ReleaseWorkingDatabase, the main connection opened or closed, the file
// replaced): while it is open, the engine gives every attachment of that path in this process
// the file it holds, and no other process can open the file.
void LetGoOfKeptWorkingDatabase();
// The same, only where the file under its path is no longer the one it holds.
void LetGoOfKeptWorkingDatabaseIfMoved();
// Hands the held connection over to database when it was made to path on the road prefix
// with database's login (ApplyDatabaseLogin first): the main connection is then the pull's
// own, and no second attachment is made. Answers whether it was handed over. Throws
// plat::db::Error when the held connection's commit fails.
bool TakeHeldWorkingDatabase(plat::db::Database *database, const QString &prefix, const QString &path);

// Asks the next pull to leave the check for client rows written where no journal saw them (a
// scan of the client table and the card records of both databases) to a thread of its own,
// over connections of its own, and to go by the journals: the start-up shows the client list
// without waiting for the scan. done, when given, is called on that thread once the check has
// its answer. EndRowsCheck takes the answer.
void CheckRowsBesideNextPull(std::function<void()> done = {});
// Waits for the check a pull left running, if any, and ends it. Answers whether it found client
// rows no journal shows, or could not look: then a pull (which checks again, in its own
// transaction) compares both lists in full and gives those rows their cards.
bool EndRowsCheck();
// Whether a pull left a check running whose answer EndRowsCheck has not taken yet.
bool RowsCheckRunning();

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
// Tests: another template in place of the one beside the program; an empty path for none (a
// desk where neither is there: no shared client database is made, and its start synchronises
// with none), nullopt for the one beside the program again.
void SetSharedBaseTemplate(const std::optional<QString> &path);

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

// Whether a pull of the clients reads only the clients that changed since the last pull
// that left both lists equal, through the change journals of both databases
// (core/PullJournal.h), when it can (true, the default), or always compares the whole
// lists. The results are the same; tests compare the two, benchmarks measure them.
void SetPullIncremental(bool on);
// Whether the last pull went by the journals.
bool LastPullIncremental();

// The code the last synchronisation gave the local card that had code, because another
// client of the shared database has it (empty: none was given).
QString CodeGivenBySynchronisation(const QString &code);
// What the status bar says of it: the caption in its panel, the notice in the panel's tool tip.
LanguageText CodeGivenCaption();
LanguageText CodeGivenNotice(const QString &from, const QString &who, const QString &to);

// Where the synchronisation says how far a long comparison is (cards done, of cards): the
// wait box of the start-up. Empty: nowhere.
void SetSynchronisationProgress(std::function<void(qint64, qint64)> progress);

// How long a synchronisation waits for a shared client database that another desk's
// synchronisation holds (that desk's embedded engine has the file open while it works, or a
// server holds a row for it) before it reports the error as any other: long enough for the
// first comparison of a large list at another desk. The wait box says so meanwhile.
inline constexpr std::chrono::milliseconds kSharedBaseInUseWait = std::chrono::minutes(5);
// Sets the wait (tests); answers the one before.
std::chrono::milliseconds SetSharedBaseInUseWait(std::chrono::milliseconds wait);
// What stands for the ms milliseconds between two attempts while the synchronisation waits
// (tests: they move plat::Clock on, which measures the wait): the event loop then runs only for
// what is pending (WaitInEventLoop for no time) before it is called. Empty: the event loop runs
// for ms milliseconds (WaitInEventLoop, core/WaitForm.h).
void SetSharedBaseWaitPause(std::function<void(int ms)> pause);

// How a wait for a shared database in use ends before that database is free: the practitioner
// goes on without it (the wait box's button), or the program closes (its window closed,
// SIGTERM or SIGINT).
enum class SharedBaseWaitEnd { GoOnWithout, ProgramCloses };
// Ends the wait of the synchronisation that waits, at once: it ends as one that could not
// reach the shared database (a push stays owed, given at the next start). From then on the
// synchronisations of this run of the program do not wait: a shared database in use is given
// up at once, and what is owed stays owed.
void EndSharedBaseWait(SharedBaseWaitEnd end);
// The synchronisations wait again (a new run of the program's windows,
// DestroyApplicationForms).
void WaitForSharedBaseAgain();
// Whether a synchronisation runs (one that waits lets the event loop run meanwhile). One asked
// for meanwhile does not run inside it: a push stays owed, for the next synchronisation.
bool SynchronisationRunning();
// Calls then once no synchronisation runs: from the event loop, at once or after the one
// that runs has ended.
void AfterSynchronisation(std::function<void()> then);

// Cards written between two commits of a long synchronisation (tests make it small); answers
// the size before.
int SetSynchronisationPartSize(int cards);

// What the last synchronisation decided and did, as far as it came (tests).
const cards::Report &LastSynchronisationReport();

// The connection prefix in effect (ConnectionPrefix of the main window, or Options.ini
// [settings] ConnectionPrefix before there is one).
QString CurrentConnectionPrefix();
