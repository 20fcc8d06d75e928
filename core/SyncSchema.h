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
// open through the embedded engine, the objects are made on a copy beside it
// (file + ".upgrade"), which is synced and then exchanged with the file in one rename; a
// kill at any moment leaves the file as it was or the upgraded copy in its place, and a
// leftover copy is removed by the next try. Where others may have it open (a database
// server, another connection of this program), the objects are made in place, all in one
// transaction.

#include <QList>
#include <QString>

namespace plat::db {
class Database;
}

namespace syncschema {

enum class Side { Working, Shared };

struct Statement {
    QString kind; // "TABLE", "INDEX" or "TRIGGER"
    QString name;
    QString table; // the trigger's table
    QString sql;
};

// The CREATE statements of a script as isql runs it: statements end with the terminator in
// force (";", or what SET TERM makes it), comments are dropped, SET and COMMIT lines skipped.
QList<Statement> parseScript(const QString &script);

// Every object of the side, in the order they are made: the journal of CLIENTS and the
// shared databases met (working), the journal of TABLE1 and the identity (shared).
QList<Statement> statements(Side side);

// Gives the connected database (file: its path, for the copy) the objects of side it lacks.
// True when it has them all afterwards (*added: some were made now, and db is connected
// again); false with *why when they could not be made (the database is left as it was and
// connected).
bool ensure(plat::db::Database *db, Side side, const QString &file, QString *why, bool *added);

} // namespace syncschema
