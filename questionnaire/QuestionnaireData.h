#pragma once
// The questionnaire's rows in the working database, read and written without widgets:
// questions of a language, stored answers of a questionnaire treatment, the accepted
// interview, the administration password. Values from outside (language names, client
// codes) are always bound.

#include "questionnaire/QuestionImport.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class TDataModule1;
namespace plat::db {
class Table;
} // namespace plat::db

namespace quest {

// Narrows INQUIRER1 to the questions of exactly that language (its name upper-cased, as
// the rows carry it); the rows come in the order of their key ID.
void FilterQuestions(plat::db::Table *inquirer1, const QString &language);

// Appends the questions to INQUIRER1 (keys from SP_GEN_INQUIRER1_ID, LANGUAGE the name
// upper-cased, COMMENTS empty) in one unit: either all of them are committed or, on an
// error, none (the error is thrown on). Side and power other than the known codes, and
// texts or lists too long for their columns, are left out with a log line. Answers the
// number of rows added.
int AppendQuestions(TDataModule1 *dm, const QString &language, const QList<QuestionDefinition> &questions);

// Runs work so that its writes are committed together: what the shared transaction holds
// already is committed first; an exception rolls back work's writes (and is thrown on).
void InOneUnit(TDataModule1 *dm, const std::function<void()> &work);

// Runs work, which puts a row of t into insert or edit state, fills and posts it; on an
// error the row's changes are cancelled and the error is thrown on.
void WriteRow(plat::db::Table *t, const std::function<void()> &work);

// One stored answer (INQUIRER_CLIENT).
struct StoredAnswer {
    qint64 id = 0;
    qint64 question = 0; // ID_INQUIRER
    QDateTime date;
    QString language, degree, power, side;
};
// The answers of a client's questionnaire treatment: from the client's answers in the
// order of their key, the first run of consecutive answers dated exactly day.
QList<StoredAnswer> TreatmentAnswers(TDataModule1 *dm, const QString &clientCode, const QDateTime &day);

// One question (INQUIRER1) by its key, whatever language the tables show; found false
// when there is none.
struct QuestionRow {
    bool found = false;
    qint64 id = 0;
    QString text, color, needle;
};
QuestionRow QuestionById(TDataModule1 *dm, qint64 id);

// Stores an accepted interview in one unit: the client's questionnaire treatment dated day
// (LANGUAGE upper-cased, empty marks) and a copy of each of the client's rows of
// INQUIRER_BUFER (keys from SP_GEN_INQUIRER_CLIENT_ID), dated day as well, so that the
// answers stay with their treatment whenever they were given. Rows of other clients are
// left alone. Answers the number of answers stored.
int SaveInquiryResult(TDataModule1 *dm, const QString &clientCode, const QString &language, const QDateTime &day);

// Whether the client has a questionnaire treatment dated within the calendar day of day.
bool HasTreatmentOnDay(TDataModule1 *dm, const QString &clientCode, const QDate &day);

// The administration password as stored: PASSWORD.TEXT of the first row, "" without one.
QString StoredAdminPassword(TDataModule1 *dm);
// Stores text (a hash) as the password: the first row is changed, or a row added when
// there is none; committed.
void StoreAdminPassword(TDataModule1 *dm, const QString &text);

} // namespace quest
