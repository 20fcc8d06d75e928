#pragma once
// Keeps the client list of the working database in step with the shared client database.

#include <QString>

// localPath: the working database file (DataDir + "/BASE.fdb"); tableName: "CLIENTS";
// clientCode: empty or "0" pulls the whole shared list, any other code pushes that client
// (or its deletion) to the shared table. Errors are logged.
void SynchronizeTable(const QString &localPath, const QString &tableName, const QString &clientCode);
