/*
 * Reads and writes the questionnaire rows through parameterised statements on the data module's
 * shared database and transaction. InOneUnit wraps each multi-row write so that it commits, or
 * rolls back and rethrows, as one step. WriteRow cancels a half-written table row before the error
 * travels on. Keys for new rows come from running the data module's stored procedures just before
 * each insert. Client codes match without regard to case, through kClientIs in SQL and a
 * case-insensitive compare when the buffer is walked.
 */
#include "questionnaire/QuestionnaireData.h"

#include "core/DataModule1.h"
#include "core/SessionLog.h"

namespace quest {

using plat::db::Query;
using plat::db::Table;

namespace {

// Both sides are upper-cased, so "ab12" matches a stored "AB12". The cast gives the bound
// parameter a string type for the comparison.
const QString kClientIs = QStringLiteral("UPPER(ID_CLIENT) = UPPER(CAST(? AS VARCHAR(100)))");

// A statement on the working database in the shared transaction.
std::unique_ptr<Query> statement(TDataModule1 *dm, const QString &sql)
{
    // Each call makes a new query owned by the caller. It is bound to IBTransaction1, so its
    // writes become part of whatever that transaction commits or rolls back.
    auto q = std::make_unique<Query>();
    q->setDatabase(dm->IBDatabase1);
    q->setTransaction(dm->IBTransaction1);
    q->setSql(sql);
    return q;
}

bool fits(const QString &text, int width)
{
    // Compares the count of UTF-16 code units with the column width, so with 1000 a text of 1000
    // characters passes and 1001 fails.
    return text.size() <= width;
}

// The known side and power codes in their one-letter form (the column pads them).
QString knownCode(const QString &value, std::initializer_list<const char *> codes)
{
    // Surrounding blanks are trimmed first, so " L " gives "L". A lower-case "l" or any other text
    // gives an empty string, which callers treat as no code.
    const QString v = value.trimmed();
    for (const char *c : codes) {
        if (v == QLatin1String(c))
            return v;
    }
    return {};
}

} // namespace

void FilterQuestions(Table *inquirer1, const QString &language)
{
    // The language is upper-cased before binding, so "English" selects rows carrying "ENGLISH".
    inquirer1->setFilter(QStringLiteral("LANGUAGE = CAST(? AS VARCHAR(200))"), {language.toUpper()});
}

void InOneUnit(TDataModule1 *dm, const std::function<void()> &work)
{
    plat::db::Transaction *tr = dm->IBTransaction1;
    tr->StartTransaction();
    // This first commit closes what the transaction already holds, so a rollback below undoes only
    // the writes of work.
    tr->CommitRetaining();
    try {
        work();
        tr->CommitRetaining();
    } catch (...) {
        // A rollback that fails is only logged, so the exception rethrown is still the one work
        // raised.
        try {
            tr->RollbackRetaining();
        } catch (const plat::db::Error &e) {
            WriteLog(QStringLiteral("ERROR ") + e.message());
        }
        throw;
    }
}

void WriteRow(Table *t, const std::function<void()> &work)
{
    try {
        work();
    } catch (...) {
        // Only a row still in insert or edit state is cancelled. A table already back in browse
        // state is left as it is.
        if (t->state() != plat::db::DataSet::dsBrowse)
            t->Cancel();
        throw;
    }
}

int AppendQuestions(TDataModule1 *dm, const QString &language, const QList<QuestionDefinition> &questions)
{
    // Columns and values must stay in the same order: eight fixed columns, then 12 meridian and 5
    // energy columns, 25 in all.
    QStringList columns{QStringLiteral("ID"),     QStringLiteral("LANGUAGE"), QStringLiteral("TEXT"),
                        QStringLiteral("COMMENTS"), QStringLiteral("SIDE"),   QStringLiteral("POWER"),
                        QStringLiteral("COLOR"),  QStringLiteral("NEEDLE")};
    for (const char *m : kMeridianColumns)
        columns << QLatin1String(m);
    for (const char *e : kEnergyColumns)
        columns << QLatin1String(e);
    // One "?" per column, so the statement binds 25 values.
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    auto insert = statement(dm, QStringLiteral("INSERT INTO INQUIRER1 (%1) VALUES (%2)")
                                    .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    int added = 0;
    InOneUnit(dm, [&] {
        int number = 0;
        for (const QuestionDefinition &q : questions) {
            // number counts skipped questions too, so the log names each question's position in
            // the given list.
            ++number;
            if (!fits(q.text, 1000) || !fits(q.color, 2000) || !fits(q.needle, 2000)) {
                WriteLog(QStringLiteral("Question %1 of %2 left out: a text or list is too long")
                             .arg(number)
                             .arg(language));
                continue;
            }
            const QString side = knownCode(q.side, {"L", "P", "LP"});
            const QString power = knownCode(q.power, {"O", "X"});
            // A side or power that is given but unknown is only logged. The question is still
            // inserted, with that column NULL.
            if (side.isEmpty() != q.side.trimmed().isEmpty() || power.isEmpty() != q.power.trimmed().isEmpty())
                WriteLog(QStringLiteral("Question %1 of %2: unknown side or power left out").arg(number).arg(language));
            // Running the procedure puts the next key into its ID parameter, which is read at once
            // for this row.
            dm->IBStoredProc8->ExecProc();
            QVariantList values{dm->IBStoredProc8->ParamByName(QStringLiteral("ID")).asLargeInt(),
                                language.toUpper(),
                                q.text,
                                QString(),
                                side.isEmpty() ? QVariant() : QVariant(side),
                                power.isEmpty() ? QVariant() : QVariant(power),
                                q.color,
                                q.needle};
            // Flags are written as the strings "1" and "0", meridians first, in column order.
            for (bool f : q.meridians)
                values << (f ? QStringLiteral("1") : QStringLiteral("0"));
            for (bool f : q.energies)
                values << (f ? QStringLiteral("1") : QStringLiteral("0"));
            insert->ExecQuery(values);
            // The count reaches the caller only if InOneUnit returns; after a rollback the caller
            // gets the exception instead.
            ++added;
        }
    });
    return added;
}

QList<StoredAnswer> TreatmentAnswers(TDataModule1 *dm, const QString &clientCode, const QDateTime &day)
{
    QList<StoredAnswer> out;
    // An empty code or an invalid date gives an empty list without running the query.
    if (clientCode.isEmpty() || !day.isValid())
        return out;
    auto q = statement(dm, QStringLiteral("SELECT ID, ID_INQUIRER, DATE_INQUIRER, LANGUAGE, DEGREE, POWER, SIDE "
                                          "FROM INQUIRER_CLIENT WHERE ") +
                               kClientIs + QStringLiteral(" ORDER BY ID"));
    q->ExecQuery({clientCode});
    // Rows come ordered by ID. The first row dated day starts the run, and the next row with
    // another date ends the walk. With dates d1, day, day, d2, day, only the second and third rows
    // are returned.
    bool inRun = false;
    for (; !q->Eof(); q->Next()) {
        const QDateTime date = q->FieldByName(QStringLiteral("DATE_INQUIRER")).asDateTime();
        if (date != day) {
            if (inRun)
                break;
            continue;
        }
        inRun = true;
        StoredAnswer a;
        a.id = q->FieldByName(QStringLiteral("ID")).asLargeInt();
        a.question = q->FieldByName(QStringLiteral("ID_INQUIRER")).asLargeInt();
        a.date = date;
        a.language = q->FieldByName(QStringLiteral("LANGUAGE")).asString();
        a.degree = q->FieldByName(QStringLiteral("DEGREE")).asString();
        a.power = q->FieldByName(QStringLiteral("POWER")).asString();
        a.side = q->FieldByName(QStringLiteral("SIDE")).asString();
        out.append(a);
    }
    return out;
}

QuestionRow QuestionById(TDataModule1 *dm, qint64 id)
{
    auto q = statement(dm, QStringLiteral("SELECT ID, TEXT, COLOR, NEEDLE FROM INQUIRER1 WHERE ID = ?"));
    q->ExecQuery({id});
    QuestionRow row;
    // No row leaves found false and every other field at its default.
    if (q->IsEmpty())
        return row;
    row.found = true;
    row.id = id;
    row.text = q->FieldByName(QStringLiteral("TEXT")).asString();
    row.color = q->FieldByName(QStringLiteral("COLOR")).asString();
    row.needle = q->FieldByName(QStringLiteral("NEEDLE")).asString();
    return row;
}

int SaveInquiryResult(TDataModule1 *dm, const QString &clientCode, const QString &language, const QDateTime &day)
{
    // The client's answers as the buffer holds them (the buffer is small; it is walked).
    struct Row {
        QVariant question;
        QString degree, power, side, language;
    };
    QList<Row> rows;
    Table *bufer = dm->Bufer;
    // The buffer's cursor is moved over all of its rows, and only rows whose ID_CLIENT equals
    // clientCode without regard to case are kept.
    for (bufer->First(); !bufer->Eof(); bufer->Next()) {
        if (bufer->FieldByName(QStringLiteral("ID_CLIENT")).asString().compare(clientCode, Qt::CaseInsensitive) != 0)
            continue;
        rows.append({bufer->FieldByName(QStringLiteral("ID_INQUIRER")).value(),
                     bufer->FieldByName(QStringLiteral("DEGREE")).asString(),
                     bufer->FieldByName(QStringLiteral("POWER")).asString(),
                     bufer->FieldByName(QStringLiteral("SIDE")).asString(),
                     bufer->FieldByName(QStringLiteral("LANGUAGE")).asString()});
    }
    auto treatment = statement(dm, QStringLiteral("INSERT INTO INQUIRER_TREATMENT (ID_CLIENT, DATE_INQUIRER, "
                                                  "LANGUAGE, ZONE, POINT, NEED) VALUES (?, ?, ?, '', '', '')"));
    auto answer = statement(dm, QStringLiteral("INSERT INTO INQUIRER_CLIENT (ID, ID_CLIENT, ID_INQUIRER, "
                                               "DATE_INQUIRER, LANGUAGE, SIDE, POWER, DEGREE) "
                                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    InOneUnit(dm, [&] {
        // The treatment row goes in first, then one answer per buffered row. Each answer gets a
        // fresh key from IBStoredProc6 and is dated day rather than any date of its own.
        treatment->ExecQuery({clientCode, day, language.toUpper()});
        for (const Row &r : rows) {
            dm->IBStoredProc6->ExecProc();
            answer->ExecQuery({dm->IBStoredProc6->ParamByName(QStringLiteral("ID")).asLargeInt(), clientCode,
                               r.question, day, r.language, r.side, r.power, r.degree});
        }
    });
    // With no buffered rows of this client the count is 0, and only the treatment row has been
    // written.
    return int(rows.size());
}

bool HasTreatmentOnDay(TDataModule1 *dm, const QString &clientCode, const QDate &day)
{
    auto q = statement(dm, QStringLiteral("SELECT COUNT(*) FROM INQUIRER_TREATMENT WHERE ") + kClientIs +
                               QStringLiteral(" AND DATE_INQUIRER >= ? AND DATE_INQUIRER < ?"));
    // The half-open range from midnight of day to midnight of the next day covers the calendar
    // day: 23:59 counts, the next midnight does not.
    q->ExecQuery({clientCode, QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))});
    return q->Fields(0).asInteger() > 0;
}

QString StoredAdminPassword(TDataModule1 *dm)
{
    Table *t = dm->PasswordTable;
    // An open table is re-read and a closed one opened, so the value is not a cached row.
    if (t->Active())
        t->Refresh(); // what the database holds now
    else
        t->Open();
    t->First();
    return t->IsEmpty() ? QString() : t->FieldByName(QStringLiteral("TEXT")).asString();
}

void StoreAdminPassword(TDataModule1 *dm, const QString &text)
{
    Table *t = dm->PasswordTable;
    if (t->Active())
        t->Refresh();
    else
        t->Open();
    InOneUnit(dm, [&] {
        WriteRow(t, [&] {
            t->First();
            t->Edit(); // an empty table: a new row
            t->FieldByName(QStringLiteral("TEXT")).setAsString(text);
            t->Post();
        });
    });
    // Re-reads the table after the commit, so it shows the row as stored.
    t->Refresh();
}

} // namespace quest
