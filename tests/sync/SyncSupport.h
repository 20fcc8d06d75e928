#pragma once
// Helpers of the synchronisation and maintenance tests: statements on a database file that
// attach only for the call (so that the code under test finds nothing of ours attached),
// and client rows.

#include "tests/support/DbSupport.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace synctest {

// One statement on the file (committed), the rows of a select, its first value.
inline void exec(const QString &path, const QString &sql, const QVariantList &params = {})
{
    q7test::attachedExec(path, sql, params);
}
// Statements one after the other, each committed, on one attachment made for them (a run of
// metadata changes opens the file once).
inline void execEach(const QString &path, const QStringList &statements)
{
    q7test::attachedExecEach(path, statements);
}
inline QList<QVariantList> rows(const QString &path, const QString &sql, const QVariantList &params = {})
{
    return q7test::attachedRows(path, sql, params);
}
inline QVariant scalar(const QString &path, const QString &sql, const QVariantList &params = {})
{
    return q7test::attachedScalar(path, sql, params);
}

// Makes a working database one that has never synchronised: it forgets the shared
// databases it has met and what it owes them.
inline void forgetSharedBases(const QString &path)
{
    exec(path, QStringLiteral("DELETE FROM SHARED_OWED"));
    exec(path, QStringLiteral("DELETE FROM SHARED_BASES"));
}

// Gives the card of the client under code in table (CLIENTS or TABLE1) another id: its record,
// its row and, in a working database, the rows that follow it.
void giveCardId(const QString &path, const QString &table, const QString &code, const QByteArray &id);

// Makes a database one of the version whose rows did not hold their cards: no CARD_ID in the
// client table and the rows that follow a client, no ROW_TRANS in the records, the trigger that
// found a row's card by its code and, in a working database, the rows kept named for merged
// cards (MERGED_ROWS). The other helpers below start with it.
void asMadeBeforeRowsHeldTheirCards(const QString &path, const QString &table = QStringLiteral("CLIENTS"));

// Makes a database one of an older version, without the synchronisation's tables (their
// triggers on table): a working database (CLIENTS), or a shared one (TABLE1).
void asMadeBeforeTheJournal(const QString &path, const QString &table = QStringLiteral("CLIENTS"));

// Makes a database one of the previous version (tests/sync/data/previous-sync-*.sql): the
// journal, the stamps of its rules and their trigger, and in a working database the shared
// databases met and the state agreed with them; no versions of the cards.
void asMadeByThePreviousVersion(const QString &path, const QString &table = QStringLiteral("CLIENTS"));

// Makes a database one of the version before every write had a dot of its own: the trigger
// of its card records, without the dots of writes, the mark of learnt counters and, in a
// working database, the rows kept named for merged cards.
void asMadeBeforeWritesHadDots(const QString &path, const QString &table = QStringLiteral("CLIENTS"));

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
