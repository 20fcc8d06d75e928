#pragma once
// Databases for the tests: fresh copies of the databases the build makes from the SQL
// scripts in data/sql (build/bin/Q7/BASE.fdb, build/bin/defCommoraDB/Commora.fdb), each
// in a temporary folder of its own.

#include "platform/db/Db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace q7test {

// The databases as the build made them (never open these: copy them).
QString builtWorkingDatabase();
QString builtSharedDatabase();

// Copies a fresh database into folder (created when missing) under name; answers the new
// file's path, or an empty text when the copy failed. The copy is of the tests' own copy of the
// built database (build/tests/databases): the same file with forced writes off, so that a
// test's commits do not wait for the disk.
QString freshWorkingDatabase(const QString &folder, const QString &name = QStringLiteral("BASE.fdb"));
QString freshSharedDatabase(const QString &folder, const QString &name = QStringLiteral("Commora.fdb"));

// Statements on a database outside the code under test. database is a file or a server's name
// ("localhost:/path"); the login is SYSDBA with password. Each call runs in a transaction of
// its own (read committed) and commits at its end: another connection sees its rows at once,
// and the call sees every row committed before it. Throws plat::db::Error.
//
// The helpers keep one attachment per database (by the name as given) from call to call: the
// embedded engine opens a file, starts its threads and maps its memory with the first
// attachment of the file in the process, and undoes all of it with the last, which costs
// several times a statement. While the helpers hold a file open:
//   - no other process can open it (the embedded engine locks it): not gbak, gfix, isql, the
//     program, a server;
//   - every other attachment of the process to the same name joins the open file, even when
//     the name stands for another file by now (replaced, removed and made anew);
//   - the code under test counts one attachment more (the synchronisation gives an older
//     database its new objects on a copy only as the file's sole attachment,
//     core/SyncSchema.cpp): a test of that lets go first;
//   - the engine may keep changes of metadata in its cache past the commit (a detach writes
//     them out).
// So the helpers let go by themselves:
//   - of all of them at the start and at the end of each test and suite (TestMain.cpp);
//   - of all of them before a child process starts through QProcess (ChildProcesses.cpp);
//   - right before another connection of this process attaches or creates a database
//     (plat::db::setBeforeAttach): of those whose name stands for another file by now, and
//     of the one to that file under another name or to another file under that name. They
//     keep the one to the same file under the same name, which the other connection joins:
//     the code under test then attaches and detaches without opening the file anew;
//   - of the one to a file that freshWorkingDatabase or freshSharedDatabase replace, that
//     userAttachments counts, that was replaced or removed since it was made (the call
//     attaches the file now under the name);
//   - of the one to a file after a statement that changes metadata (CREATE, ALTER, DROP,
//     SET GENERATOR, writes into the system tables), which runs on an attachment of its own;
//   - of those to the files in the folder of a TempDatabase or TempProfile that goes;
//   - of the one that met an error.
// A test lets go itself (releaseAttachments, releaseAttachment, LetGoOfAttachments):
//   - before it copies, moves, replaces or removes a database file the helpers used, or
//     removes its folder, other than through the helpers' file functions and the folders
//     above (committed rows are on the disk, but a copy made while the file is open is a copy
//     of a file in use);
//   - before a child process opens the file when the process does not start through
//     QProcess (fork, std::system);
//   - before the code under test counts the attachments of a file, or needs to be its only
//     one, through a connection of another process or one that was attached before the
//     helpers' (plat::db::Database::takeAttachmentOf) or not through plat::db.
void attachedExec(const QString &database, const QString &sql, const QVariantList &params = {},
                  const QString &password = QString());
// Statements on a database one after the other, each in a transaction of its own (committed),
// all on one attachment made for them and let go of at the end: a run of metadata changes opens
// the file once, not once per statement. The helpers let go of theirs to the file first, as
// before a single statement that changes metadata. Throws plat::db::Error (what the statements
// before the failing one did stays committed).
void attachedExecEach(const QString &database, const QStringList &statements, const QString &password = QString());
// The rows of a select, each as its column values.
QList<QVariantList> attachedRows(const QString &database, const QString &sql, const QVariantList &params = {},
                                 const QString &password = QString());
// The first column of the first row (invalid without a row).
QVariant attachedScalar(const QString &database, const QString &sql, const QVariantList &params = {},
                        const QString &password = QString());

// Detaches the helpers' attachments: every one, the one to database (a name as the helpers
// were given it), those to the files in folder (and its sub-folders).
void releaseAttachments();
void releaseAttachment(const QString &database);
void releaseAttachmentsUnder(const QString &folder);
// How many attachments the helpers hold.
int heldAttachments();

// For its lifetime the helpers hold no attachment: it lets go of theirs, and each call attaches
// for itself alone (a stretch where something else opens the files between the calls).
class LetGoOfAttachments {
public:
    LetGoOfAttachments();
    ~LetGoOfAttachments();
    LetGoOfAttachments(const LetGoOfAttachments &) = delete;
    LetGoOfAttachments &operator=(const LetGoOfAttachments &) = delete;
};

// For its lifetime the helpers also hold an attachment to each file of this machine that the
// code under test attaches on the main thread (made just before the code's own), so that the
// engine keeps the file open from one call of the code to the next, as the program's own
// connections keep the working database open. The rules above hold for these too: a test
// that runs the code under test in such a scope lets go before the code needs a file to
// itself.
class HoldWhatTheCodeAttaches {
public:
    HoldWhatTheCodeAttaches();
    ~HoldWhatTheCodeAttaches();
    HoldWhatTheCodeAttaches(const HoldWhatTheCodeAttaches &) = delete;
    HoldWhatTheCodeAttaches &operator=(const HoldWhatTheCodeAttaches &) = delete;
};

// The attachments of users (not the engine's own) to db's database, as db sees them in a
// transaction of its own (the helpers' own attachment to it let go of first).
int userAttachments(plat::db::Database &db);

// The rows an open query still has to give, each as its column values (the data-set
// layer's reader) or as column name -> value; the query stands after its last row afterwards.
using plat::db::readRows;
QList<QVariantMap> readNamedRows(plat::db::Query &q);

// A database in a temporary folder, connected (embedded, UTF8) with a started transaction
// that is also the database's default one. Everything is removed afterwards.
class TempDatabase {
public:
    enum Kind {
        Working, // a fresh BASE.fdb
        Shared,  // a fresh Commora.fdb
        Empty    // a new database without tables
    };
    explicit TempDatabase(Kind kind = Working);
    ~TempDatabase();

    QString path() const { return path_; }
    QString folder() const { return dir_.path(); }
    plat::db::Database &db() { return *db_; }
    plat::db::Transaction &tr() { return *tr_; }

    // Runs one statement with bound values and commits retaining. Throws plat::db::Error.
    void exec(const QString &sql, const QVariantList &params = {});
    // The first column of the first row of a select (invalid when there is no row).
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // A table of this database (owned by the caller).
    std::unique_ptr<plat::db::Table> table(const QString &name, const QString &indexFields = QString());

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<plat::db::Database> db_;
    std::unique_ptr<plat::db::Transaction> tr_;
};

} // namespace q7test
