#include "tests/sync/SyncSupport.h"

#include "core/SyncSchema.h"
#include "platform/db/Db.h"
#include "tests/support/TestSupport.h"

#include <QFile>

namespace synctest {

void asMadeBeforeTheJournal(const QString &path, const QString &table)
{
    QStringList drops{QStringLiteral("DROP TRIGGER %1_JOURNAL").arg(table), QStringLiteral("DROP TRIGGER %1_CARD_WRITES").arg(table),
                      QStringLiteral("DROP TABLE CLIENT_JOURNAL"),           QStringLiteral("DROP TABLE PULL_MARKS"),
                      QStringLiteral("DROP TABLE CARD_VERSIONS"),            QStringLiteral("DROP TABLE REPLICA"),
                      QStringLiteral("DROP TABLE REPLICA_PEERS")};
    if (table == QLatin1String("CLIENTS"))
        drops << QStringLiteral("DROP TABLE SHARED_OWED") << QStringLiteral("DROP TABLE SHARED_BASES") << QStringLiteral("DROP TABLE MERGED_ROWS");
    else
        drops << QStringLiteral("DROP TABLE SHARED_IDENTITY");
    for (const QString &drop : drops)
        exec(path, drop);
}

void asMadeByThePreviousVersion(const QString &path, const QString &table)
{
    QStringList drops{QStringLiteral("DROP TRIGGER %1_CARD_WRITES").arg(table), QStringLiteral("DROP TABLE CARD_VERSIONS"),
                      QStringLiteral("DROP TABLE REPLICA"), QStringLiteral("DROP TABLE REPLICA_PEERS")};
    if (table == QLatin1String("CLIENTS"))
        drops << QStringLiteral("DROP TABLE MERGED_ROWS");
    for (const QString &drop : drops)
        exec(path, drop);
    const auto script = [](const char *name) {
        QFile f(q7test::sourceDir() + QStringLiteral("/tests/sync/data/") + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    QString text = script("previous-sync-journal.sql").replace(QLatin1String("%TABLE%"), table);
    if (table == QLatin1String("CLIENTS"))
        text += u'\n' + script("previous-sync-working.sql");
    for (const syncschema::Statement &s : syncschema::parseScript(text)) {
        // What the database of the previous version had already.
        if (s.name == QLatin1String("CLIENT_JOURNAL") || s.name == QLatin1String("CLIENT_JOURNAL_TRANS") ||
            s.name == QLatin1String("PULL_MARKS") || s.name == table + QLatin1String("_JOURNAL") ||
            s.name == QLatin1String("SHARED_BASES") || s.name == QLatin1String("SHARED_OWED"))
            continue;
        exec(path, s.sql);
    }
}

void addClient(const QString &path, const QString &table, const Client &c)
{
    exec(path,
         QStringLiteral("INSERT INTO %1 (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, FOTO, DATECREATE, SKYPETYPE) "
                        "VALUES (?, ?, 'S', ?, ?, ?, 2)")
             .arg(table),
         {c.code, c.name, c.birthday, c.photo, c.created});
}

void asMadeBeforeWritesHadDots(const QString &path, const QString &table)
{
    QStringList drops{QStringLiteral("DROP TRIGGER %1_CARD_WRITES").arg(table), QStringLiteral("ALTER TABLE CARD_VERSIONS DROP WRITES"),
                      QStringLiteral("ALTER TABLE REPLICA DROP LEARNT")};
    if (table == QLatin1String("CLIENTS"))
        drops << QStringLiteral("DROP TABLE MERGED_ROWS");
    for (const QString &drop : drops)
        exec(path, drop);
    QFile f(q7test::sourceDir() + QStringLiteral("/tests/sync/data/versions-trigger-before-writes.sql"));
    const QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).replace(QLatin1String("%TABLE%"), table) : QString();
    for (const syncschema::Statement &s : syncschema::parseScript(text))
        exec(path, s.sql);
}

QStringList codes(const QString &path, const QString &table)
{
    QStringList out;
    for (const QVariantList &r : rows(path, QStringLiteral("SELECT CODE_CLIENT FROM %1 ORDER BY 1").arg(table)))
        out << r.first().toString();
    return out;
}

Client client(const QString &path, const QString &table, const QString &code)
{
    const QList<QVariantList> r =
        rows(path, QStringLiteral("SELECT CODE_CLIENT, NAME, BIRTHDAY, FOTO, DATECREATE FROM %1 WHERE CODE_CLIENT = ?").arg(table),
             {code});
    Client c;
    if (r.isEmpty())
        return c;
    c.code = r[0][0].toString();
    c.name = r[0][1].toString();
    c.birthday = r[0][2].toDate();
    c.photo = r[0][3].toByteArray();
    c.created = r[0][4].toDate();
    return c;
}

QByteArray binaryPhoto()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

int columnLength(const QString &path, const QString &table, const QString &column)
{
    return scalar(path,
                  QStringLiteral("SELECT f.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f "
                                 "ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                                 "WHERE rf.RDB$RELATION_NAME = ? AND rf.RDB$FIELD_NAME = ?"),
                  {table, column})
        .toInt();
}

bool hasConstraint(const QString &path, const QString &table, const QString &name)
{
    return scalar(path,
                  QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = ? "
                                 "AND RDB$CONSTRAINT_NAME = ?"),
                  {table, name})
               .toInt() > 0;
}

} // namespace synctest
