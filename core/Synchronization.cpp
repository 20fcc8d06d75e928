#include "core/Synchronization.h"

void SynchronizeTable(const QString &localPath, const QString &tableName, const QString &clientCode)
{
    (void)localPath;
    (void)tableName;
    (void)clientCode;
}
