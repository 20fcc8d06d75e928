/*
 * Walks a select one row at a time through a single detail::Statement it owns. open prepares the
 * text (or reuses the statement when the text is unchanged), binds the parameters and executes;
 * next fetches and packs the output into row_, replacing the previous row; the accessors decode
 * cells of row_ through the detail helpers. Blob columns are read on demand, through a reader
 * built for each call, within the cursor's transaction.
 */
#include "platform/db/Cursor.h"

#include "platform/db/FbInternal.h"

#include <cstring>

namespace plat::db {

using detail::CellRef;

namespace {

// Reads a blob of the row by its id (a blob written in this row is inline).
std::function<QByteArray(const CellRef &)> blobReader(Database *db, Transaction *tr)
{
    return [db, tr](const CellRef &r) {
        // A cell is taken as its own bytes when it is marked inline or when its size is not that
        // of a blob id.
        if (r.inlineBlob || r.size != int(sizeof(ISC_QUAD)))
            return QByteArray(r.data, r.size);
        ISC_QUAD id;
        // The id is copied out of the packed row before it is handed to readBlob.
        std::memcpy(&id, r.data, sizeof id);
        return detail::readBlob(db, tr, id);
    };
}

} // namespace

Cursor::Cursor(Database *db, Transaction *tr, const QString &name)
    : db_(db), tr_(tr), st_(std::make_unique<detail::Statement>(db, name))
{
}

Cursor::~Cursor() = default;

void Cursor::open(const QString &sql, const QVariantList &params)
{
    if (!tr_)
        throw Error(QStringLiteral("Cursor: no transaction"));
    row_.clear();
    // For unchanged text only the transaction is started and a cursor still open is closed, so the
    // statement can run again without a new prepare.
    if (st_->isPrepared() && st_->sql() == sql) {
        tr_->ensureStarted();
        st_->closeCursor();
    } else {
        st_->prepare(tr_, sql);
    }
    // The check comes after prepare, since only the prepared statement knows its type; the
    // statement stays prepared when this throws.
    if (!st_->isSelect())
        throw Error(QStringLiteral("Cursor: not a select: %1").arg(sql));
    std::vector<detail::Param> bound;
    bound.reserve(size_t(params.size()));
    for (const QVariant &v : params)
        bound.push_back(detail::paramFromVariant(v));
    st_->execute(tr_, bound);
}

bool Cursor::next()
{
    // Clearing the row makes isNull answer true and the other accessors answer empty once the walk
    // is over.
    if (!st_->fetch()) {
        row_.clear();
        return false;
    }
    row_ = st_->packOutput();
    return true;
}

void Cursor::close()
{
    st_->closeCursor();
    row_.clear();
}

int Cursor::columnCount() const
{
    return int(st_->columns().size());
}

bool Cursor::isNull(int col) const
{
    // No current row counts as null.
    return row_.isEmpty() || detail::cellOf(row_, col).null;
}

QVariant Cursor::value(int col) const
{
    if (row_.isEmpty())
        return {};
    return detail::cellToVariant(st_->columns()[size_t(col)], detail::cellOf(row_, col), blobReader(db_, tr_));
}

QString Cursor::text(int col) const
{
    if (row_.isEmpty())
        return {};
    return detail::cellToString(st_->columns()[size_t(col)], detail::cellOf(row_, col), blobReader(db_, tr_));
}

QByteArrayView Cursor::bytes(int col) const
{
    if (row_.isEmpty())
        return {};
    const CellRef r = detail::cellOf(row_, col);
    // The view points into row_, so it holds only until the next call to next, close or open.
    return r.null ? QByteArrayView() : QByteArrayView(r.data, r.size);
}

QByteArray Cursor::typeKey(int col) const
{
    const detail::Column &c = st_->columns()[size_t(col)];
    // The key reads as sqltype:subtype:scale:length:codePage; two columns with equal keys hold
    // equal values as equal bytes.
    return QByteArray::number(c.sqltype) + u':' + QByteArray::number(c.subtype) + u':' + QByteArray::number(c.scale)
           + u':' + QByteArray::number(c.length) + u':' + c.codePage;
}

FieldType Cursor::fieldType(int col) const
{
    return detail::typeOf(st_->columns()[size_t(col)]);
}

} // namespace plat::db
