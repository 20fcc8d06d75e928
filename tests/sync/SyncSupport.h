#pragma once
// Helpers of the synchronisation and maintenance tests: statements on a database file that
// attach only for the call (so that the code under test finds nothing of ours attached),
// and client rows.

#include "tests/support/DbSupport.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace synctest {

// One statement on the file (committed), the rows of a select, its first value.
inline void exec(const QString &path, const QString &sql, const QVariantList &params = {})
{
    q7test::attachedExec(path, sql, params);
}
inline QList<QVariantList> rows(const QString &path, const QString &sql, const QVariantList &params = {})
{
    return q7test::attachedRows(path, sql, params);
}
inline QVariant scalar(const QString &path, const QString &sql, const QVariantList &params = {})
{
    return q7test::attachedScalar(path, sql, params);
}

// Takes the change journal a pull leaves in a database (its trigger on table): a working
// database then is one that has never synchronised, a shared one one that no desk pulled
// from yet.
inline void dropChangeJournal(const QString &path, const QString &table = QStringLiteral("CLIENTS"))
{
    for (const QString &drop : {QStringLiteral("DROP TRIGGER %1_JOURNAL").arg(table), QStringLiteral("DROP TABLE CLIENT_JOURNAL"),
                                QStringLiteral("DROP TABLE PULL_MARKS")})
        exec(path, drop);
}

struct Client {
    QString code;
    QString name;
    QDate birthday = QDate(1980, 5, 17);
    QByteArray photo = QByteArray("0");
    QDate created = QDate(2024, 2, 29);
};

// Inserts a client into CLIENTS (table "CLIENTS") or TABLE1.
void addClient(const QString &path, const QString &table, const Client &c);
// The codes of a client table, in code order.
QStringList codes(const QString &path, const QString &table);
// One client of the table (code compared exactly); an empty code when missing.
Client client(const QString &path, const QString &table, const QString &code);

// 256 bytes 0..255: a photo that any text conversion would damage.
QByteArray binaryPhoto();

// The declared length of a text column and whether a constraint of that name exists.
int columnLength(const QString &path, const QString &table, const QString &column);
bool hasConstraint(const QString &path, const QString &table, const QString &name);

} // namespace synctest
