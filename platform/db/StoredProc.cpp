/*
 * Runs a stored procedure through EXECUTE PROCEDURE on a prepared statement kept between calls,
 * and serves its output parameters as fields. ExecProc prepares the statement when none is held or
 * the number of inputs differs from the last preparation, binds the inputs converted from
 * QVariants, and packs the output row into output_. ParamByName finds an output column by name and
 * returns a Field whose reads come back through the field overrides, each decoding that column's
 * cell of output_. Changing the database or the name drops the statement and the output, so the
 * next ExecProc prepares anew.
 */
#include "platform/db/StoredProc.h"

#include "platform/db/FbInternal.h"

namespace plat::db {

using detail::CellRef;

StoredProc::StoredProc(QObject *parent) : QObject(parent) {}

StoredProc::~StoredProc() = default;

void StoredProc::setDatabase(Database *db)
{
    if (db_ == db)
        return;
    // Dropping the statement makes the next ExecProc prepare on the new database; clearing the
    // output makes ParamByName fail until then.
    st_.reset();
    output_.clear();
    db_ = db;
}

Transaction *StoredProc::transaction() const
{
    // The transaction set here wins; otherwise the database's default, and null when there is no
    // database either.
    if (tr_)
        return tr_;
    return db_ ? db_->defaultTransaction() : nullptr;
}

void StoredProc::setStoredProcName(const QString &name)
{
    // Trimmed and upper-cased, so "sp_x " and "SP_X" count as the same name and keep the prepared
    // statement.
    const QString upper = name.trimmed().toUpper();
    if (upper == name_)
        return;
    name_ = upper;
    st_.reset();
    output_.clear();
}

void StoredProc::ExecProc(const QVariantList &inputs)
{
    const QString who = objectName().isEmpty() ? name_ : objectName();
    if (!db_ || !db_->Connected())
        throw Error(QStringLiteral("%1: the database is not connected").arg(who));
    Transaction *tr = transaction();
    if (!tr)
        throw Error(QStringLiteral("%1: no transaction").arg(who));
    tr->ensureStarted();
    // Prepares on the first call (inputs_ starts at -1) or when the input count changes: two
    // inputs after one gives EXECUTE PROCEDURE "P"(?, ?).
    if (!st_ || !st_->isPrepared() || inputs_ != inputs.size()) {
        QString sql = QStringLiteral("EXECUTE PROCEDURE ");
        // Dialect 3 quotes the name, doubling any quote inside (A"B becomes "A""B"); lower
        // dialects take it bare.
        if (db_->SQLDialect() >= 3)
            sql += u'"' + QString(name_).replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            sql += name_;
        if (!inputs.isEmpty()) {
            QStringList marks;
            for (int i = 0; i < inputs.size(); ++i)
                marks << QStringLiteral("?");
            sql += u'(' + marks.join(QStringLiteral(", ")) + u')';
        }
        output_.clear();
        st_ = std::make_unique<detail::Statement>(db_, who);
        st_->prepare(tr, sql);
        // Recorded only once prepare succeeds; when prepare throws, st_ holds an unprepared
        // statement, so the next call prepares again.
        inputs_ = int(inputs.size());
    }
    std::vector<detail::Param> params;
    for (const QVariant &v : inputs)
        params.push_back(detail::paramFromVariant(v));
    st_->execute(tr, params);
    output_ = st_->packOutput();
}

QStringList StoredProc::outputNames() const
{
    QStringList out;
    if (st_) {
        for (const detail::Column &c : st_->columns())
            out << c.name;
    }
    return out;
}

Field StoredProc::ParamByName(const QString &name)
{
    // Nothing is found before an ExecProc has filled output_.
    if (st_ && !output_.isEmpty()) {
        const std::vector<detail::Column> &cols = st_->columns();
        for (int i = 0; i < int(cols.size()); ++i) {
            if (cols[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
                return Field(this, i);
        }
    }
    throw Error(QStringLiteral("%1: Parameter '%2' not found").arg(objectName().isEmpty() ? name_ : objectName(), name));
}

const detail::Column &StoredProc::fieldColumn(int col) const
{
    // col is not checked; the Fields handed out carry only indices ParamByName found.
    return st_->columns()[size_t(col)];
}

QVariant StoredProc::fieldValue(int col) const
{
    return detail::cellToVariant(fieldColumn(col), detail::cellOf(output_, col), [](const CellRef &r) {
        return QByteArray(r.data, r.size);
    });
}

QString StoredProc::fieldText(int col) const
{
    return detail::cellToString(fieldColumn(col), detail::cellOf(output_, col), [](const CellRef &r) {
        return QByteArray(r.data, r.size);
    });
}

qint64 StoredProc::fieldInt(int col) const
{
    return detail::cellToInt64(fieldColumn(col), detail::cellOf(output_, col));
}

double StoredProc::fieldDouble(int col) const
{
    return detail::cellToDouble(fieldColumn(col), detail::cellOf(output_, col));
}

QDateTime StoredProc::fieldDateTime(int col) const
{
    return detail::cellToDateTime(fieldColumn(col), detail::cellOf(output_, col));
}

QByteArray StoredProc::fieldBytes(int col) const
{
    // Null gives an empty array, otherwise the value's bytes in their packed form.
    const CellRef r = detail::cellOf(output_, col);
    return r.null ? QByteArray() : QByteArray(r.data, r.size);
}

bool StoredProc::fieldIsNull(int col) const
{
    return detail::cellOf(output_, col).null;
}

void StoredProc::setFieldValue(int, const QVariant &)
{
    // Every write through a Field of a stored procedure throws.
    throw Error(QStringLiteral("%1: output parameters are read-only").arg(objectName()));
}

} // namespace plat::db
