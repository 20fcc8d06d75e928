#pragma once
// The synchronisation's own tables in the working and the shared client database: the change
// journal of the client table (core/PullJournal.h) in both, what the working database knows
// of the shared databases it has met, and the shared database's identity
// (core/SharedIdentity.h). The shipped databases are made with them (data/sql/sync-*.sql);
// a database made by an older version is given what it lacks here, before its first
// synchronisation by this version.
//
// Why on a copy: a process killed while the engine writes the pages of new metadata (even
// inside one transaction's commit) can leave the file with pages no one owns and, for a
// while, rows whose blobs the engine cannot find. So where the program alone has the file
// open through the embedded engine, the objects are made on a copy beside it (a temporary
// file of kind "upgrade", platform/Folders.h), which is synced and then exchanged with the
// file in one rename; a kill at any moment leaves the file as it was or the upgraded copy
// in its place. The copy has the file's owner, group, mode, ACL and user attributes before
// it takes the file's place, so that the other accounts of a shared folder keep the file.
// Where others may have it open (a database server, another connection of this program),
// the objects are made in place, all in one transaction; and so they are where the copy
// cannot take the file's place as it is: a file system that refuses the exchange (NFS,
// SMB/CIFS, FUSE file systems: found by trying it on two temporary files before the copy is
// made), a folder where this user may make no file, or a file whose owner, group, mode or
// ACL a copy of this user cannot be given.
//
// What a killed copy leaves (the copy, or the old file after the exchange) is removed by the
// next ensure on that file, at this desk or another: see removeLeftovers.

#include <QList>
#include <QString>
#include <QStringList>

namespace plat::db {
class Database;
}

namespace syncschema {

enum class Side { Working, Shared };

struct Statement {
    QString kind;  // "TABLE", "INDEX", "TRIGGER", "COLUMN" (added to a table an earlier version
                   // made), or "DROP" (an older version's trigger)
    QString name;
    QString table; // the trigger's or the column's table
    QString sql;
};

// The CREATE statements of a script as isql runs it: statements end with the terminator in
// force (";", or what SET TERM makes it), comments are dropped, SET and COMMIT lines skipped.
QList<Statement> parseScript(const QString &script);

// Every object of the side, in the order they are made: the journal of CLIENTS and the
// shared databases met (working), the journal of TABLE1 and the identity (shared).
QList<Statement> statements(Side side);
// The shared database's synchronisation lock (data/sql/sync-lock.sql, core/SharedBaseLock.h),
// which ensure gives a shared database after the statements of its side.
QList<Statement> lockStatements();

// Removes what an interrupted copy left beside file: this program's temporary files (the
// copies of an upgrade and the bytes of a new file, plat::removeLeftovers) that no live
// process holds, and the copies of older versions (file + ".upgrade", file +
// ".upgrade.XXXXXX") that nothing has written for an hour. Answers the names removed. ensure
// calls it first.
QStringList removeLeftovers(const QString &file);

// Gives the connected database (file: its path, for the copy) the objects of side it lacks.
// True when it has them all afterwards (*added: some were made now, or by another connection
// while this one tried, and db is connected again); false with *why when they could not be
// made (the database is left as it was and connected). Made in place, they can meet another
// desk's connection making the same objects at that moment (two desks on an older shared
// database through a server): *madeElsewhere, when given, says so, and a later try finds
// them made.
bool ensure(plat::db::Database *db, Side side, const QString &file, QString *why, bool *added,
            bool *madeElsewhere = nullptr);

} // namespace syncschema
