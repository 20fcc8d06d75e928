#pragma once
// The upgrade of a working database made by an older version: the indexes of
// data/sql/indexes.sql that it lacks are created when the program opens it.

#include <QStringList>

namespace plat::db {
class Database;
}

// The names of the working database's indexes and their CREATE INDEX statements, in the
// order of data/sql/indexes.sql.
struct IndexStatement {
    QString name;
    QString sql;
};
QList<IndexStatement> WorkingIndexes();

// Creates, each in a transaction of its own, the indexes of WorkingIndexes() that the
// connected database lacks, writing "Index NAME created" to the session log for each.
// Answers the names created. An index that cannot be created is logged as "ERROR " with
// Firebird's message and left out (the queries it serves still work, only slower).
QStringList UpgradeWorkingDatabase(plat::db::Database *db);
