#pragma once
// The attachments of this process (namespace plat::db): which connections are attached now,
// and a hook called before each attach. Tests use them to keep attachments of their own out of
// the way of the code under test (tests/support/DbSupport.h): while one attachment of the
// process holds a file open, the embedded engine gives every further attachment of the same
// name that open file, even when the name has come to stand for another file since.

#include <QList>
#include <QString>
#include <functional>

namespace plat::db {

class Database;

// The connections of this process that are attached now, in the order they attached.
QList<Database *> attachedDatabases();

// Called with the database name right before a connection of this process attaches
// (Database::Open, not when it is connected already), a database is created
// (Database::createDatabase) or the engine's warm-up is started on a file (EngineWarmUp.h);
// none by default.
void setBeforeAttach(std::function<void(const QString &databaseName)> hook);
// Calls that hook (the layer's own use).
void beforeAttaching(const QString &databaseName);

} // namespace plat::db
