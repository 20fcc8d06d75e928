#include "tests/sync/SyncSupport.h"

#include "platform/db/Db.h"

namespace synctest {

void addClient(const QString &path, const QString &table, const Client &c)
{
    exec(path,
         QStringLiteral("INSERT INTO %1 (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, FOTO, DATECREATE, SKYPETYPE) "
                        "VALUES (?, ?, 'S', ?, ?, ?, 2)")
             .arg(table),
         {c.code, c.name, c.birthday, c.photo, c.created});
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
