/*
 * Reads the CREATE INDEX statements embedded in kWorkingIndexesSql and creates, on the given
 * database, those whose names are not in its RDB$INDICES. WorkingIndexes parses the embedded SQL
 * into name and statement pairs. UpgradeWorkingDatabase first collects the existing index names
 * and commits. It then reuses the same Transaction object for each missing index, committing or
 * rolling back that index alone.
 */
#include "core/SchemaUpgrade.h"

#include "core/SessionLog.h"
#include "core/WorkingIndexes.h"
#include "platform/db/Db.h"

#include <QRegularExpression>
#include <QSet>

QList<IndexStatement> WorkingIndexes()
{
    // A statement is matched only when it sits on one line and ends with a semicolon; group 1 is
    // the index name.
    static const QRegularExpression create(QStringLiteral("^CREATE\\s+INDEX\\s+(\\w+)\\s.*;\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    QList<IndexStatement> out;
    for (const QString &line : QString::fromUtf8(kWorkingIndexesSql).split(u'\n')) {
        const QRegularExpressionMatch m = create.match(line.trimmed());
        if (m.hasMatch())
            out.append({m.captured(1).toUpper(), line.trimmed().chopped(1)});
    }
    return out;
}

QStringList UpgradeWorkingDatabase(plat::db::Database *db)
{
    QStringList created;
    plat::db::Transaction tr;
    tr.setObjectName(QStringLiteral("SchemaUpgrade"));
    tr.setDefaultDatabase(db);
    QSet<QString> present;
    {
        plat::db::Query q;
        q.setObjectName(QStringLiteral("SchemaUpgrade"));
        q.setDatabase(db);
        q.setTransaction(&tr);
        // RDB$INDEX_NAME is padded with spaces, so without TRIM no name would ever equal one from
        // WorkingIndexes.
        q.setSql(QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES"));
        q.Open();
        for (; !q.Eof(); q.Next())
            present.insert(q.Fields(0).asString());
        q.Close();
        // Ends the reading work on tr before the DDL statements below run in it.
        tr.Commit();
    }
    for (const IndexStatement &index : WorkingIndexes()) {
        if (present.contains(index.name))
            continue;
        plat::db::Query ddl;
        ddl.setObjectName(QStringLiteral("SchemaUpgrade"));
        ddl.setDatabase(db);
        ddl.setTransaction(&tr);
        ddl.setSql(index.sql);
        try {
            ddl.ExecQuery();
            tr.Commit();
            WriteLog(QStringLiteral("Index %1 created").arg(index.name));
            created << index.name;
        } catch (const plat::db::Error &e) {
            // A failing rollback is swallowed so the loop goes on to the next index; the log line
            // carries the first error.
            try {
                tr.Rollback();
            } catch (const plat::db::Error &) {
            }
            WriteLog(QStringLiteral("ERROR ") + e.message());
        }
    }
    return created;
}
