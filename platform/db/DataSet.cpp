/*
 * Implements buffered data sets over prepared statements. A DataSet keeps its rows as packed byte
 * rows in rows_, reads them from its select's cursor in chunks as navigation needs them, and edits
 * the current row in an unpacked buffer (edit_) that Post hands to insertRow, updateRow or
 * deleteRow of a subclass. Field pairs a data set with a column index and reads and writes through
 * the set's field methods. Table builds its statements from a table name, filter, order fields and
 * a primary key read from the system tables; Query runs given SQL. Prepared statements are cached
 * per data set, the most recently used last.
 */
#include "platform/db/DataSet.h"

#include "platform/db/Cursor.h"
#include "platform/db/FbInternal.h"

#include <algorithm>
#include <cstring>

namespace plat::db {

using detail::Cell;
using detail::CellRef;
using detail::Column;
using detail::Param;
using detail::Statement;

namespace {
constexpr int kReadAhead = 64;      // rows read at a time (a screen of a grid and some)
constexpr int kBulkChunk = 10000;   // rows read at a time when every row is wanted
// When the cache is full, the oldest statement other than the open select is dropped.
constexpr size_t kCacheLimit = 12;  // prepared statements kept per data set

[[noreturn]] void invalidField()
{
    throw Error(QStringLiteral("The field is not valid"));
}

// The i-th value binds to the i-th '?' of the statement.
std::vector<Param> paramsOf(const QVariantList &values)
{
    std::vector<Param> out;
    out.reserve(size_t(values.size()));
    for (const QVariant &v : values)
        out.push_back(detail::paramFromVariant(v));
    return out;
}

// Trims the text and removes trailing semicolons with the blanks around them: "SELECT 1 ; ;"
// becomes "SELECT 1". setSql compares the stripped text, so texts that differ only in a terminator
// do not close the set.
QString stripTerminator(const QString &sql)
{
    QString s = sql.trimmed();
    while (s.endsWith(u';'))
        s = s.chopped(1).trimmed();
    return s;
}

} // namespace

FieldType detail::typeOf(const Column &c)
{
    // A negative scale marks a fixed-point column, so a SHORT, LONG or INT64 with scale -2 holding
    // 1234 stands for 12.34 and is typed Float; blob sub-type 1 is text.
    switch (c.sqltype) {
    case SQL_TEXT:
    case SQL_VARYING:
        return FieldType::String;
    case SQL_SHORT:
    case SQL_LONG:
        return c.scale < 0 ? FieldType::Float : FieldType::Integer;
    case SQL_INT64:
        return c.scale < 0 ? FieldType::Float : FieldType::LargeInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldType::Float;
    case SQL_TYPE_DATE:
        return FieldType::Date;
    case SQL_TYPE_TIME:
        return FieldType::Time;
    case SQL_TIMESTAMP:
        return FieldType::DateTime;
    case SQL_BLOB:
        return c.subtype == 1 ? FieldType::TextBlob : FieldType::Blob;
    case SQL_BOOLEAN:
        return FieldType::Boolean;
    default:
        return FieldType::Unknown;
    }
}

// ---------------------------------------------------------------------------------------
// Field

detail::FieldOwner &Field::checked() const
{
    // A Field with no data set throws on every value access, while the metadata getters below
    // answer empty, Unknown, 0 or false instead.
    if (!owner_)
        invalidField();
    return *owner_;
}

QString Field::fieldName() const
{
    return owner_ ? owner_->fieldColumn(col_).name : QString();
}

FieldType Field::dataType() const
{
    return owner_ ? detail::typeOf(owner_->fieldColumn(col_)) : FieldType::Unknown;
}

int Field::size() const
{
    return owner_ ? owner_->fieldColumn(col_).charLength : 0;
}

bool Field::required() const
{
    // A column is required when it does not accept NULL; a Field with no set is never required.
    return owner_ && !owner_->fieldColumn(col_).nullable;
}

bool Field::isNull() const
{
    return checked().fieldIsNull(col_);
}

QString Field::asString() const
{
    return checked().fieldText(col_);
}

int Field::asInteger() const
{
    // The 64-bit value is narrowed to int.
    return int(checked().fieldInt(col_));
}

qint64 Field::asLargeInt() const
{
    return checked().fieldInt(col_);
}

double Field::asFloat() const
{
    return checked().fieldDouble(col_);
}

bool Field::asBoolean() const
{
    // Any nonzero integer reads as true.
    return checked().fieldInt(col_) != 0;
}

QDate Field::asDate() const
{
    return checked().fieldDateTime(col_).date();
}

QTime Field::asTime() const
{
    return checked().fieldDateTime(col_).time();
}

QDateTime Field::asDateTime() const
{
    return checked().fieldDateTime(col_);
}

QByteArray Field::asBytes() const
{
    return checked().fieldBytes(col_);
}

QVariant Field::value() const
{
    return checked().fieldValue(col_);
}

void Field::setValue(const QVariant &v)
{
    checked().setFieldValue(col_, v);
}

void Field::setAsString(const QString &v)
{
    // The string goes through the column's own conversion in setFieldValue, so it suits any column
    // type that conversion accepts.
    setValue(v);
}

void Field::setAsInteger(qint64 v)
{
    setValue(QVariant(v));
}

void Field::setAsFloat(double v)
{
    setValue(QVariant(v));
}

void Field::setAsBoolean(bool v)
{
    setValue(QVariant(v));
}

void Field::setAsDate(const QDate &v)
{
    // An invalid date is stored as NULL.
    setValue(v.isValid() ? QVariant(v) : QVariant());
}

void Field::setAsDateTime(const QDateTime &v)
{
    setValue(v.isValid() ? QVariant(v) : QVariant());
}

void Field::setAsBytes(const QByteArray &v)
{
    setValue(QVariant(v));
}

void Field::clear()
{
    // Like every setter this needs the set in edit or insert state, or setFieldValue throws.
    setValue(QVariant());
}

// ---------------------------------------------------------------------------------------
// DataSet: set-up

DataSet::DataSet(QObject *parent) : QObject(parent) {}

DataSet::~DataSet()
{
    // select_ points at a statement owned by cache_, so it is dropped before the cache is emptied.
    select_ = nullptr;
    cache_.clear();
    if (openTr_)
        openTr_->unregisterDataSet(this);
    if (db_)
        db_->unregisterDataSet(this);
}

// The open set is closed and its statements dropped before the database changes, since each
// statement was made for the old database; the set then registers with the new one.
void DataSet::setDatabase(Database *db)
{
    if (db_ == db)
        return;
    Close();
    invalidateStatements();
    if (db_)
        db_->unregisterDataSet(this);
    db_ = db;
    if (db_)
        db_->registerDataSet(this);
    resetMetadata();
}

// Closes the open set; the prepared statements stay in the cache.
void DataSet::setTransaction(Transaction *tr)
{
    if (tr_ == tr)
        return;
    Close();
    tr_ = tr;
}

Transaction *DataSet::transaction() const
{
    // A set without a transaction of its own works in its database's default transaction.
    if (tr_)
        return tr_;
    return db_ ? db_->defaultTransaction() : nullptr;
}

void DataSet::invalidateStatements()
{
    select_ = nullptr;
    cache_.clear();
}

// Unlike Close, this closes no statement cursor, unregisters from neither the transaction nor the
// database and emits no signal; it only forgets the rows, the statements and the database.
void DataSet::databaseGone()
{
    rows_.clear();
    state_ = dsInactive;
    select_ = nullptr;
    cache_.clear();
    db_ = nullptr;
}

void DataSet::transactionGone()
{
    Close();
}

// The statements are dropped as well as the rows, so the next Open prepares again.
void DataSet::connectionClosed()
{
    Close();
    select_ = nullptr;
    cache_.clear();
    resetMetadata();
}

// Looks the text up among the cached statements; a hit moves to the back, so the front always
// holds the least recently used one.
Statement *DataSet::statement(const QString &sql)
{
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if ((*it)->sql() == sql && (*it)->isPrepared()) {
            Statement *st = it->get();
            if (it + 1 != cache_.end()) {
                std::unique_ptr<Statement> keep = std::move(*it);
                cache_.erase(it);
                cache_.push_back(std::move(keep));
            }
            return st;
        }
    }
    // The connection and transaction are checked only when a statement must be prepared.
    if (!db_ || !db_->Connected())
        throw Error(QStringLiteral("%1: the database is not connected").arg(owner()));
    Transaction *tr = transaction();
    if (!tr)
        throw Error(QStringLiteral("%1: no transaction").arg(owner()));
    // Evicts the first statement that is not the open select: with 12 cached and the select at the
    // front, the second one goes.
    if (cache_.size() >= kCacheLimit) {
        for (auto it = cache_.begin(); it != cache_.end(); ++it) {
            if (it->get() != select_) {
                cache_.erase(it);
                break;
            }
        }
    }
    auto st = std::make_unique<Statement>(db_, owner());
    st->prepare(tr, sql);
    cache_.push_back(std::move(st));
    return cache_.back().get();
}

const std::vector<Column> &DataSet::columns() const
{
    return cols_;
}

// Visible columns are found through byName_ (the first column of a name wins); hidden columns only
// by a case-insensitive scan of the columns past the visible ones; -1 when none matches.
int DataSet::columnIndex(const QString &name) const
{
    const auto it = byName_.constFind(name.toUpper());
    if (it != byName_.constEnd())
        return it.value();
    for (int i = visibleColumns_; i < int(cols_.size()); ++i) {
        if (cols_[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void DataSet::checkActive() const
{
    use();
    // Operations on a closed set throw.
    if (state_ == dsInactive)
        throw Error(QStringLiteral("%1: cannot perform this operation on a closed dataset").arg(owner()));
}

// ---------------------------------------------------------------------------------------
// Opening and reading

void DataSet::Open()
{
    // Opening an open set does nothing.
    if (state_ != dsInactive)
        return;
    // A set marked by OpenOnFirstUse is unregistered first, because openWith registers it again
    // with the transaction it opens under.
    if (pending_) {
        pending_ = false;
        if (openTr_)
            openTr_->unregisterDataSet(this);
        openTr_ = nullptr;
    }
    // The transaction is started before prepareOpen, which may read the system tables through it.
    startedTransaction();
    prepareOpen();
    openWith(selectSql(), selectParams());
}

void DataSet::openWith(const QString &sql, const QVariantList &params)
{
    Transaction *tr = transaction();
    Statement *st = statement(sql);
    select_ = st;
    cols_ = st->columns();
    // Hidden columns are the last ones: with 5 columns and 1 hidden, visibleColumns_ is 4 and
    // column 4 is hidden.
    const int hidden = std::min<int>(hiddenColumns(), int(cols_.size()));
    visibleColumns_ = int(cols_.size()) - hidden;
    byName_.clear();
    for (int i = 0; i < int(cols_.size()); ++i) {
        cols_[size_t(i)].hidden = i >= visibleColumns_;
        // A later column of the same name, as a join may give, is reached by index only.
        if (i < visibleColumns_ && !byName_.contains(cols_[size_t(i)].name.toUpper()))
            byName_.insert(cols_[size_t(i)].name.toUpper(), i);
    }
    // select_ is set before the rows are read, because fetchChunk reads through it.
    st->execute(tr, paramsOf(params));
    state_ = dsBrowse;
    // The transaction is remembered so that Close unregisters from the one the set opened under.
    openTr_ = tr;
    tr->registerDataSet(this);
    readFirstRows();
    cur_ = rows_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.isEmpty();
    modified_ = false;
    emit dataReset();
    emit currentRowChanged(cur_);
    // AfterScroll fires only when there is a current row.
    if (!rows_.isEmpty())
        fireAfter();
}

// Throws when there is no connected database or no transaction, else starts the transaction when
// it is not running and returns it.
Transaction *DataSet::startedTransaction()
{
    if (!db_ || !db_->Connected())
        throw Error(QStringLiteral("%1: the database is not connected").arg(owner()));
    Transaction *tr = transaction();
    if (!tr)
        throw Error(QStringLiteral("%1: no transaction").arg(owner()));
    tr->ensureStarted();
    return tr;
}

// Runs no query: the set only marks itself pending and registers with the started transaction;
// Open later clears the mark and opens for real.
void DataSet::OpenOnFirstUse()
{
    if (Active())
        return;
    Transaction *tr = startedTransaction();
    // Registered as an open set is, so that the transaction's end closes it.
    pending_ = true;
    openTr_ = tr;
    tr->registerDataSet(this);
}

void DataSet::Close()
{
    // A pending set holds no rows or cursor, so unregistering is all its closing needs, and no
    // signal is sent.
    if (pending_) {
        pending_ = false;
        if (openTr_)
            openTr_->unregisterDataSet(this);
        openTr_ = nullptr;
        return;
    }
    if (state_ == dsInactive)
        return;
    // Only the cursor is closed; the statement stays prepared in the cache, so opening the same
    // SQL again skips preparation.
    if (select_)
        select_->closeCursor();
    rows_.clear();
    tail_ = 0;
    written_.clear();
    edit_.clear();
    assigned_.clear();
    modified_ = false;
    cur_ = -1;
    bof_ = eof_ = true;
    state_ = dsInactive;
    if (openTr_)
        openTr_->unregisterDataSet(this);
    openTr_ = nullptr;
    emit dataReset();
    emit currentRowChanged(-1);
}

void DataSet::reopenFilter()
{
    if (!Active() || pending_) // a set not read yet takes the change when it opens
        return;
    Close();
    Open();
}

// Reads up to n rows and returns whether more may come. tail_ counts rows appended at the end
// while the cursor still reads; fetched rows go in before them. With 100 rows read and 2 appended,
// fetched rows go in at index 100, and a current row at 101 moves down by the count added. The
// answer is false once the cursor is done and nothing was added, which ends the loops of ensureRow
// and fetchAll.
bool DataSet::fetchChunk(int n)
{
    if (!select_ || !select_->cursorOpen())
        return false;
    // Rows appended while the cursor still reads stay after every row it delivers.
    const int at = int(rows_.size()) - tail_;
    int added = 0;
    while (added < n && select_->fetch()) {
        QByteArray row = select_->packOutput();
        // A row written since the cursor opened is in the buffer already (the cursor may
        // meet it again at its new place in the order).
        if (!written_.isEmpty() && written_.contains(identityKey(row)))
            continue;
        rows_.insert(at + added, std::move(row));
        ++added;
    }
    // Once the cursor is done, appended rows are ordinary rows at the end and no later row can
    // repeat a written one, so both records are cleared.
    if (!select_->cursorOpen()) {
        tail_ = 0;
        written_.clear();
    }
    if (added > 0) {
        if (cur_ >= at)
            cur_ += added;
        // rowsAppended names the first and last index added.
        emit rowsAppended(at, at + added - 1);
    }
    return added > 0 || select_->cursorOpen();
}

// Empties the buffer and reads the first chunk of a freshly executed statement.
void DataSet::readFirstRows()
{
    rows_.clear();
    tail_ = 0;
    written_.clear();
    if (!select_->isSelect() && !cols_.empty())
        rows_.append(select_->packOutput()); // EXECUTE PROCEDURE: its one output row
    fetchChunk(kReadAhead);
}

int DataSet::readRowCount() const
{
    // Rows the cursor delivered plus those inserted among them; the appended tail is left out.
    return int(rows_.size()) - tail_;
}

// Asking for index 200 with 64 rows read fetches max(64, 137) = 137 rows in one chunk, giving 201.
void DataSet::ensureRow(int index)
{
    // Read up to the row asked for, a little ahead (a walk reads its next rows in one go).
    while (readRowCount() <= index && fetchChunk(std::max(kReadAhead, index + 1 - readRowCount()))) {
    }
}

void DataSet::fetchAll()
{
    // Reads chunks of 10000 rows until the cursor is done.
    while (fetchChunk(kBulkChunk)) {
    }
}

bool DataSet::allFetched() const
{
    use();
    // A set with no select counts as fully read.
    return !select_ || !select_->cursorOpen();
}

void DataSet::fetchMore(int rows)
{
    use();
    if (Active())
        fetchChunk(rows > 0 ? rows : kReadAhead);
}

// Each identity cell adds a null flag byte, the raw bytes of its size, then its data; the size
// keeps the cells "ab","c" apart from "a","bc".
QByteArray DataSet::identityKey(const QByteArray &row) const
{
    QByteArray key;
    for (int c : identityColumns()) {
        const CellRef r = detail::cellOf(row, c);
        key.append(r.null ? '\0' : '\1');
        key.append(reinterpret_cast<const char *>(&r.size), sizeof r.size);
        if (!r.null)
            key.append(r.data, r.size);
    }
    return key;
}

const QByteArray &DataSet::currentRowBytes() const
{
    // The caller must have a current row; cur_ is not checked.
    return rows_[cur_];
}

// ---------------------------------------------------------------------------------------
// Navigation

void DataSet::fireBefore()
{
    if (BeforeScroll)
        BeforeScroll(*this);
}

void DataSet::fireAfter()
{
    if (AfterScroll)
        AfterScroll(*this);
}

// Before any move a pending edit is posted when modified and cancelled otherwise, so moving away
// from an untouched inserted row removes it.
void DataSet::checkBrowseMode()
{
    if (state_ == dsEdit || state_ == dsInsert) {
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void DataSet::First()
{
    checkActive();
    checkBrowseMode();
    fireBefore();
    // Reads the first row when none has been read yet.
    ensureRow(0);
    cur_ = rows_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.isEmpty();
    emit currentRowChanged(cur_);
    fireAfter();
}

void DataSet::Last()
{
    checkActive();
    checkBrowseMode();
    fireBefore();
    // Last reads every remaining row first; bof stays false unless the set is empty.
    fetchAll();
    cur_ = int(rows_.size()) - 1;
    eof_ = true;
    bof_ = rows_.isEmpty();
    emit currentRowChanged(cur_);
    fireAfter();
}

int DataSet::MoveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    fireBefore();
    // Moving forward from eof, backward from bof, or by 0 moves nothing and answers 0.
    if (!((distance > 0 && !eof_) || (distance < 0 && !bof_)))
        return 0;
    int moved;
    if (distance > 0) {
        ensureRow(cur_ + distance);
        // With 10 rows read in all, cur_ 7 and distance 5: target min(12, 9) = 9, moved 2, and eof
        // is set since 2 < 5.
        const int target = std::min(cur_ + distance, int(rows_.size()) - 1);
        moved = target - cur_;
        cur_ = target;
        bof_ = false;
        eof_ = moved < distance;
    } else {
        // Backwards from cur_ 2 by 5: target 0, moved -2, and bof is set since -2 > -5.
        const int target = std::max(cur_ + distance, 0);
        moved = target - cur_;
        cur_ = target;
        eof_ = false;
        bof_ = moved > distance;
    }
    // currentRowChanged is sent only for a real move; AfterScroll fires either way.
    if (moved != 0)
        emit currentRowChanged(cur_);
    fireAfter();
    return moved;
}

bool DataSet::IsEmpty() const
{
    use();
    // Only rows read so far count; after an open the first chunk is read, so a non-empty result is
    // never empty here.
    return rows_.isEmpty();
}

int DataSet::RecordCount()
{
    use();
    if (!Active())
        return 0;
    // Counting reads the whole result.
    fetchAll();
    return int(rows_.size());
}

int DataSet::RecNo() const
{
    use();
    // 1-based: 0 when there is no current row.
    return cur_ + 1;
}

void DataSet::setRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    // The number is clamped: 0 becomes 1, and 500 on 300 rows becomes 300; an empty set gives
    // min(1, 0) = 0, equal to RecNo(), so nothing happens.
    if (recNo < 1)
        recNo = 1;
    ensureRow(recNo - 1);
    recNo = std::min(recNo, int(rows_.size()));
    if (recNo == RecNo())
        return;
    fireBefore();
    cur_ = recNo - 1;
    bof_ = eof_ = false;
    emit currentRowChanged(cur_);
    fireAfter();
}

// NULL (an invalid QVariant or a nullptr) matches NULL only. Text and blob cells compare as
// strings, by prefix with PartialKey; other types are converted into the column's cell form and
// compared byte for byte, and a value that cannot be converted matches nothing.
bool DataSet::matches(int row, const std::vector<int> &cols, const QVariantList &values, LocateOptions o) const
{
    for (size_t i = 0; i < cols.size(); ++i) {
        const Column &c = cols_[size_t(cols[i])];
        const CellRef cell = detail::cellOf(rows_[row], cols[i]);
        const QVariant &want = values[qsizetype(i)];
        const bool wantNull = !want.isValid() || want.userType() == QMetaType::Nullptr;
        if (wantNull || cell.null) {
            if (wantNull != cell.null)
                return false;
            continue;
        }
        if (c.isText() || c.isBlob()) {
            const QString have = detail::cellToString(c, cell, [this](const CellRef &r) {
                return readBlobOf(r.data, r.size);
            });
            const QString w = want.toString();
            const Qt::CaseSensitivity cs =
                o.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if (o.testFlag(LocateOption::PartialKey) ? !have.startsWith(w, cs) : have.compare(w, cs) != 0)
                return false;
            continue;
        }
        Cell target;
        try {
            target = detail::cellFromVariant(c, want);
        } catch (const Error &) {
            return false;
        }
        if (target.null || target.data.size() != cell.size ||
            std::memcmp(target.data.constData(), cell.data, size_t(cell.size)) != 0)
            return false;
    }
    return true;
}

bool DataSet::Locate(const QString &keyFields, const QVariantList &values, LocateOptions options)
{
    checkActive();
    checkBrowseMode();
    std::vector<int> cols;
    // Field names are split on ';'; an unknown name throws through FieldByName.
    for (const QString &name : keyFields.split(u';', Qt::SkipEmptyParts))
        cols.push_back(FieldByName(name.trimmed()).index());
    if (int(cols.size()) != values.size())
        throw Error(QStringLiteral("%1: Locate got %2 fields and %3 values")
                        .arg(owner())
                        .arg(cols.size())
                        .arg(values.size()));
    // Every row is read and the search starts at row 0, so the first match of the whole result
    // wins; without one the current row stays and AfterScroll does not fire.
    fetchAll();
    fireBefore();
    for (int row = 0; row < int(rows_.size()); ++row) {
        if (matches(row, cols, values, options)) {
            cur_ = row;
            bof_ = eof_ = false;
            emit currentRowChanged(cur_);
            fireAfter();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Editing

void DataSet::setCursor(int index)
{
    cur_ = index;
    emit currentRowChanged(cur_);
}

void DataSet::Insert()
{
    beginInsert(false);
}

void DataSet::Append()
{
    beginInsert(true);
}

// Adds an empty placeholder row and switches to insert state; the values set go to edit_, and
// assigned_ records which columns were set.
void DataSet::beginInsert(bool atEnd)
{
    checkActive();
    checkBrowseMode();
    if (!canModify())
        throw Error(QStringLiteral("%1: cannot modify a read-only dataset").arg(owner()));
    fireBefore();
    // Nothing more is read: Insert puts the row at the cursor, Append after the last row
    // (while the cursor still reads, rows it delivers later come before it).
    const int pos = atEnd ? int(rows_.size()) : (cur_ < 0 ? 0 : cur_);
    // A row placed past the rows the cursor has delivered, while it still reads, joins the tail:
    // with 64 rows read and the cursor open, Append puts the row at 64 and sets tail_ to 1, and
    // later rows go in before it.
    if (!allFetched() && pos >= readRowCount())
        ++tail_;
    rows_.insert(pos, detail::emptyRow(int(cols_.size())));
    emit rowInserted(pos);
    edit_.assign(cols_.size(), Cell());
    assigned_.assign(cols_.size(), false);
    modified_ = false;
    state_ = dsInsert;
    bof_ = eof_ = false;
    setCursor(pos);
    fireAfter();
}

void DataSet::Edit()
{
    checkActive();
    if (state_ == dsEdit || state_ == dsInsert)
        return;
    // Editing an empty set starts an insert instead.
    if (rows_.isEmpty()) {
        Insert();
        return;
    }
    if (!canModify())
        throw Error(QStringLiteral("%1: cannot modify a read-only dataset").arg(owner()));
    // The edit buffer starts as a copy of the current row's cells.
    edit_ = detail::unpackRow(rows_[cur_], int(cols_.size()));
    assigned_.assign(cols_.size(), false);
    modified_ = false;
    state_ = dsEdit;
}

void DataSet::Post()
{
    checkActive();
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    const bool inserting = state_ == dsInsert;
    // The subclass writes to the server first; when it throws, the state stays edit or insert and
    // the buffered row is unchanged.
    if (inserting)
        insertRow(edit_, assigned_);
    else if (modified_)
        updateRow(rows_[cur_], edit_, assigned_);
    // The row takes the edited cells, including any key values insertRow filled from the server.
    rows_[cur_] = detail::packRow(edit_);
    // A cursor still reading could meet the row again: at its place in the order (an
    // insert) or at its new place (an edit that moves it). It then passes it by.
    if ((inserting || (modified_ && movesInOrder(assigned_))) && !allFetched())
        written_.insert(identityKey(rows_[cur_]));
    state_ = dsBrowse;
    modified_ = false;
    edit_.clear();
    assigned_.clear();
    emit rowChanged(cur_);
    // AfterPost runs after the set is back in browse state.
    if (AfterPost)
        AfterPost(*this);
}

void DataSet::discardEdit()
{
    edit_.clear();
    assigned_.clear();
    modified_ = false;
    state_ = dsBrowse;
}

void DataSet::Cancel()
{
    if (state_ == dsInsert) {
        fireBefore();
        const int row = cur_;
        // A placeholder in the appended tail shrinks the tail as it goes.
        if (row >= readRowCount())
            --tail_;
        rows_.removeAt(row);
        discardEdit();
        emit rowRemoved(row);
        if (rows_.isEmpty()) {
            bof_ = eof_ = true;
            setCursor(-1);
        } else {
            // The current row keeps its index, or becomes the last row when the removed row was
            // the last.
            setCursor(std::min(row, int(rows_.size()) - 1));
        }
        fireAfter();
    } else if (state_ == dsEdit) {
        discardEdit();
        // Nothing was written; rowChanged lets views show the row's stored values again.
        emit rowChanged(cur_);
    }
}

void DataSet::Delete()
{
    checkActive();
    // Deleting an unposted insert only drops the placeholder.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (rows_.isEmpty())
        throw Error(QStringLiteral("%1: cannot perform this operation on an empty dataset").arg(owner()));
    if (!canModify())
        throw Error(QStringLiteral("%1: cannot modify a read-only dataset").arg(owner()));
    if (state_ == dsEdit)
        discardEdit();
    fireBefore();
    // The server row is deleted first; when that throws, the buffered row stays.
    deleteRow(rows_[cur_]);
    const int row = cur_;
    if (row >= readRowCount())
        --tail_;
    rows_.removeAt(row);
    emit rowRemoved(row);
    if (rows_.isEmpty()) {
        bof_ = eof_ = true;
        setCursor(-1);
    } else {
        bof_ = eof_ = false;
        setCursor(std::min(row, int(rows_.size()) - 1));
    }
    fireAfter();
}

// Runs the select again from the start and looks for the old current row by its identity values,
// reading as far as needed; when it is not found, the same index is kept, clamped to the rows
// there are.
void DataSet::Refresh()
{
    checkActive();
    checkBrowseMode();
    const std::vector<int> ids = identityColumns();
    std::vector<QByteArray> key;
    // Without identity columns the key stays empty and only the index is kept.
    if (cur_ >= 0 && !ids.empty()) {
        for (int c : ids) {
            const CellRef r = detail::cellOf(rows_[cur_], c);
            key.push_back(r.null ? QByteArray() : QByteArray(r.data, r.size));
        }
    }
    const int oldIndex = cur_;
    Transaction *tr = transaction();
    select_->execute(tr, paramsOf(selectParams()));
    readFirstRows();
    int found = -1;
    if (!key.empty()) {
        for (int i = 0;; ++i) {
            ensureRow(i);
            if (i >= readRowCount())
                break;
            bool same = true;
            for (size_t k = 0; k < ids.size() && same; ++k) {
                const CellRef r = detail::cellOf(rows_[i], ids[k]);
                // A NULL identity cell never matches, so a row whose key holds NULL is found by
                // index only.
                same = !r.null && key[k].size() == r.size &&
                       std::memcmp(key[k].constData(), r.data, size_t(r.size)) == 0;
            }
            if (same) {
                found = i;
                break;
            }
        }
    }
    if (rows_.isEmpty()) {
        cur_ = -1;
        bof_ = eof_ = true;
    } else if (found >= 0) {
        cur_ = found;
    } else {
        // For an old index of 120, rows are read up to index 120 when there are that many, and
        // cur_ is clamped to the last row otherwise.
        ensureRow(oldIndex);
        cur_ = std::clamp(oldIndex, 0, int(rows_.size()) - 1);
    }
    emit dataReset();
    emit currentRowChanged(cur_);
}

QString DataSet::Plan() const
{
    use();
    // Empty when the set is closed.
    return Active() && select_ ? select_->plan() : QString();
}

// Runs the select again and puts the current row on the first, without searching for the old one.
void DataSet::RefreshFirst()
{
    checkActive();
    checkBrowseMode();
    fireBefore();
    select_->execute(transaction(), paramsOf(selectParams()));
    readFirstRows();
    cur_ = rows_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.isEmpty();
    emit dataReset();
    emit currentRowChanged(cur_);
    fireAfter();
}

// A plain data set cannot write rows; Table overrides these three.
void DataSet::insertRow(std::vector<Cell> &, const std::vector<bool> &)
{
    throw Error(QStringLiteral("%1: cannot modify a read-only dataset").arg(owner()));
}

void DataSet::updateRow(const QByteArray &, std::vector<Cell> &, const std::vector<bool> &)
{
    throw Error(QStringLiteral("%1: cannot modify a read-only dataset").arg(owner()));
}

void DataSet::deleteRow(const QByteArray &)
{
    throw Error(QStringLiteral("%1: cannot modify a read-only dataset").arg(owner()));
}

// ---------------------------------------------------------------------------------------
// Fields

Field DataSet::Fields(int i)
{
    use();
    // Only visible columns are fields; a hidden column's index throws.
    if (i < 0 || i >= visibleColumns_)
        throw Error(QStringLiteral("%1: field index %2 out of range").arg(owner()).arg(i));
    return Field(this, i);
}

Field DataSet::FieldByName(const QString &name)
{
    use();
    // Names are matched case-insensitively through the upper-cased keys; a missing name throws
    // here, while FindField answers an invalid Field.
    const auto it = byName_.constFind(name.toUpper());
    if (it == byName_.constEnd())
        throw Error(QStringLiteral("%1: Field '%2' not found").arg(owner(), name));
    return Field(this, it.value());
}

Field DataSet::FindField(const QString &name)
{
    use();
    const auto it = byName_.constFind(name.toUpper());
    if (it == byName_.constEnd())
        return Field();
    return Field(this, it.value());
}

QStringList DataSet::fieldNames() const
{
    use();
    QStringList out;
    for (int i = 0; i < visibleColumns_; ++i)
        out << cols_[size_t(i)].name;
    return out;
}

QByteArray DataSet::readBlobOf(const char *data, int size) const
{
    ISC_QUAD id;
    // A cell whose size is not that of a blob id is taken as its own bytes; otherwise the blob is
    // read in the set's current transaction.
    if (size != int(sizeof id))
        return QByteArray(data, size);
    std::memcpy(&id, data, sizeof id);
    Transaction *tr = transaction();
    if (!db_ || !tr)
        throw Error(QStringLiteral("%1: the database is not connected").arg(owner()));
    return detail::readBlob(db_, tr, id);
}

namespace {
CellRef nullCell()
{
    return CellRef{};
}
} // namespace

const Column &DataSet::fieldColumn(int col) const
{
    return cols_[size_t(col)];
}

// While editing or inserting, field reads come from the edit buffer; otherwise from the current
// row, and a set without a current row reads as NULL.
#define CURRENT_CELL(col)                                                                                    \
    ((state_ == dsEdit || state_ == dsInsert) ? edit_[size_t(col)].ref()                                     \
                                              : (cur_ >= 0 ? detail::cellOf(rows_[cur_], col) : nullCell()))

QVariant DataSet::fieldValue(int col) const
{
    return detail::cellToVariant(cols_[size_t(col)], CURRENT_CELL(col), [this](const CellRef &r) {
        return r.inlineBlob ? QByteArray(r.data, r.size) : readBlobOf(r.data, r.size);
    });
}

QString DataSet::fieldText(int col) const
{
    return detail::cellToString(cols_[size_t(col)], CURRENT_CELL(col), [this](const CellRef &r) {
        return r.inlineBlob ? QByteArray(r.data, r.size) : readBlobOf(r.data, r.size);
    });
}

qint64 DataSet::fieldInt(int col) const
{
    const Column &c = cols_[size_t(col)];
    const CellRef r = CURRENT_CELL(col);
    // A blob is read as text and parsed: " 42 " gives 42, text that is not a number gives 0.
    if (c.isBlob())
        return QString::fromUtf8(fieldBytes(col)).trimmed().toLongLong();
    return detail::cellToInt64(c, r);
}

double DataSet::fieldDouble(int col) const
{
    return detail::cellToDouble(cols_[size_t(col)], CURRENT_CELL(col));
}

QDateTime DataSet::fieldDateTime(int col) const
{
    return detail::cellToDateTime(cols_[size_t(col)], CURRENT_CELL(col));
}

QByteArray DataSet::fieldBytes(int col) const
{
    const Column &c = cols_[size_t(col)];
    const CellRef r = CURRENT_CELL(col);
    if (r.null)
        return {};
    if (c.isBlob())
        return r.inlineBlob ? QByteArray(r.data, r.size) : readBlobOf(r.data, r.size);
    // Text columns give the UTF-8 of the decoded text rather than the stored bytes; other types
    // give their native bytes, NULL an empty array.
    if (c.isText())
        return fieldText(col).toUtf8();
    return QByteArray(r.data, r.size);
}

bool DataSet::fieldIsNull(int col) const
{
    return CURRENT_CELL(col).null;
}

#undef CURRENT_CELL

void DataSet::setFieldValue(int col, const QVariant &v)
{
    if (state_ != dsEdit && state_ != dsInsert)
        throw Error(QStringLiteral("%1: dataset not in edit or insert mode").arg(owner()));
    // The conversion may throw, leaving the buffer unchanged; a value stored marks the column
    // assigned and the row modified, which decide what Post writes.
    edit_[size_t(col)] = detail::cellFromVariant(cols_[size_t(col)], v);
    assigned_[size_t(col)] = true;
    modified_ = true;
    emit rowChanged(cur_);
}

QVariant DataSet::valueAt(int row, int col) const
{
    use();
    if (row < 0 || row >= int(rows_.size()) || col < 0 || col >= int(cols_.size()))
        return {};
    // During an edit the current row shows the edit buffer, so unposted values show in a grid;
    // rows and columns out of range give an invalid QVariant.
    const CellRef r = ((state_ == dsEdit || state_ == dsInsert) && row == cur_) ? edit_[size_t(col)].ref()
                                                                                : detail::cellOf(rows_[row], col);
    return detail::cellToVariant(cols_[size_t(col)], r, [this](const CellRef &c) {
        return c.inlineBlob ? QByteArray(c.data, c.size) : readBlobOf(c.data, c.size);
    });
}

QString DataSet::textAt(int row, int col) const
{
    use();
    if (row < 0 || row >= int(rows_.size()) || col < 0 || col >= int(cols_.size()))
        return {};
    const CellRef r = ((state_ == dsEdit || state_ == dsInsert) && row == cur_) ? edit_[size_t(col)].ref()
                                                                                : detail::cellOf(rows_[row], col);
    return detail::cellToString(cols_[size_t(col)], r, [this](const CellRef &c) {
        return c.inlineBlob ? QByteArray(c.data, c.size) : readBlobOf(c.data, c.size);
    });
}

FieldType DataSet::fieldTypeAt(int col) const
{
    use();
    if (col < 0 || col >= int(cols_.size()))
        return FieldType::Unknown;
    return detail::typeOf(cols_[size_t(col)]);
}

// ---------------------------------------------------------------------------------------
// Table

Table::Table(QObject *parent) : DataSet(parent) {}

void Table::setTableName(const QString &name)
{
    // Names are kept trimmed and upper-cased; a new name closes the set, drops its statements and
    // makes the key be read again.
    const QString upper = name.trimmed().toUpper();
    if (upper == table_)
        return;
    Close();
    invalidateStatements();
    table_ = upper;
    metaLoaded_ = false;
}

void Table::setIndexFieldNames(const QString &names)
{
    QStringList list;
    // "a; b" becomes ["A", "B"]; the set reopens only when the list changes.
    for (const QString &n : names.split(u';', Qt::SkipEmptyParts))
        list << n.trimmed().toUpper();
    if (list == index_)
        return;
    index_ = list;
    reopenFilter();
}

void Table::setSortFiltered(bool sort)
{
    if (sort == sortFiltered_)
        return;
    sortFiltered_ = sort;
    reopenFilter();
}

void Table::setFilter(const QString &condition, const QVariantList &params)
{
    const QString c = condition.trimmed();
    // An unchanged condition with unchanged parameters does not reopen the set.
    if (c == filter_ && params == filterParams_)
        return;
    filter_ = c;
    filterParams_ = params;
    reopenFilter();
}

QStringList Table::keyFields() const
{
    use();
    return pk_;
}

// Dialects below 3 leave names bare; otherwise a name is double-quoted with inner quotes doubled,
// so a"b becomes "a""b".
QString Table::ident(const QString &name) const
{
    if (database() && database()->SQLDialect() < 3)
        return name;
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

void Table::prepareOpen()
{
    insertSql_.clear(); // the fields may have changed
    if (table_.isEmpty())
        throw Error(QStringLiteral("%1: no table name").arg(owner()));
    // The key is read once for each table name.
    if (metaLoaded_)
        return;
    Transaction *tr = transaction();
    if (!tr)
        throw Error(QStringLiteral("%1: no transaction").arg(owner()));
    // The keys of every table are read at once, by the first table opened on the connection
    // (a statement costs about as much to prepare as to read them all). A table missing from
    // them (one without a key, or made since) is asked for on its own. Each through a cursor
    // of its own, freed right after (a prepared statement holds engine memory for as long as
    // it lives).
    Database *db = database();
    const QString keysSql =
        QStringLiteral("SELECT TRIM(c.RDB$RELATION_NAME), TRIM(s.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS c JOIN "
                       "RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME WHERE c.RDB$CONSTRAINT_TYPE = "
                       "'PRIMARY KEY'");
    const QString order = QStringLiteral(" ORDER BY c.RDB$RELATION_NAME, s.RDB$FIELD_POSITION");
    // The key map and its flag live on the Database, shared by every table opened on it.
    if (!db->primaryKeysRead) {
        Cursor keys(db, tr, owner());
        keys.open(keysSql + order);
        db->primaryKeys.clear();
        while (keys.next())
            db->primaryKeys[keys.text(0)] << keys.text(1);
        db->primaryKeysRead = true;
    }
    if (!db->primaryKeys.contains(table_)) {
        Cursor keys(db, tr, owner());
        keys.open(keysSql + QStringLiteral(" AND c.RDB$RELATION_NAME = ?") + order, {table_});
        QStringList columns;
        while (keys.next())
            columns << keys.text(1);
        // A table without a key stores an empty list, so it is not asked for again.
        db->primaryKeys.insert(table_, columns);
    }
    pk_ = db->primaryKeys.value(table_);
    metaLoaded_ = true;
}

// For table CLIENTS with key CODE_CLIENT, index field NAME, filter CITY = ? and sorting of the
// filtered rows: SELECT "CLIENTS".* FROM "CLIENTS" WHERE (CITY = ?) ORDER BY COALESCE("NAME",
// "NAME"), COALESCE("CODE_CLIENT", "CODE_CLIENT").
QString Table::selectSql() const
{
    const QString t = ident(table_);
    QString sql = QStringLiteral("SELECT ") + t + QStringLiteral(".*");
    // Without a key, RDB$DB_KEY is added as the last column and serves as the row's identity.
    if (pk_.isEmpty())
        sql += QStringLiteral(", ") + t + QStringLiteral(".RDB$DB_KEY");
    sql += QStringLiteral(" FROM ") + t;
    if (!filter_.isEmpty())
        sql += QStringLiteral(" WHERE (") + filter_ + u')';
    // An unfiltered table is read along the index of its order. A filtered one sorts the
    // rows its filter selects instead (COALESCE(x, x) orders as x but keeps the server from
    // walking the whole order index), which keeps per-client views of big tables fast.
    const bool sortSelected = !filter_.isEmpty() && sortFiltered_;
    auto orderBy = [&](const QString &field) {
        const QString f = ident(field);
        return sortSelected ? QStringLiteral("COALESCE(%1, %1)").arg(f) : f;
    };
    QStringList order;
    for (const QString &f : index_)
        order << orderBy(f);
    if (pk_.isEmpty()) {
        // Without a key the rows are ordered by where they are stored; an unfiltered table
        // without index fields is read in that order anyway, without a sort.
        if (!order.isEmpty() || !filter_.isEmpty())
            order << t + QStringLiteral(".RDB$DB_KEY");
    } else {
        // Key fields not already among the index fields follow them, so rows with equal index
        // values still come in one fixed order.
        for (const QString &k : pk_) {
            if (!index_.contains(k))
                order << orderBy(k);
        }
    }
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return sql;
}

// True when a visible column set by the edit is an index or key field, that is, when the row may
// take a new place in the order.
bool Table::movesInOrder(const std::vector<bool> &assigned) const
{
    for (int i = 0; i < FieldCount() && i < int(assigned.size()); ++i) {
        if (!assigned[size_t(i)])
            continue;
        const QString name = columns()[size_t(i)].name.toUpper();
        if (index_.contains(name) || pk_.contains(name))
            return true;
    }
    return false;
}

std::vector<int> Table::identityColumns() const
{
    std::vector<int> out;
    if (pk_.isEmpty()) {
        // Without a key the identity is the last column, RDB$DB_KEY.
        if (!columns().empty())
            out.push_back(int(columns().size()) - 1);
        return out;
    }
    for (const QString &k : pk_) {
        // A key field not found among the columns is left out.
        const int i = columnIndex(k);
        if (i >= 0)
            out.push_back(i);
    }
    return out;
}

QString Table::whereIdentity() const
{
    // The conditions follow the key's order, the order in which identity values are bound.
    if (pk_.isEmpty())
        return QStringLiteral("RDB$DB_KEY = ?");
    QStringList parts;
    for (const QString &k : pk_)
        parts << ident(k) + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

void Table::insertRow(std::vector<Cell> &cells, const std::vector<bool> &assigned)
{
    const std::vector<Column> &cols = columns();
    std::vector<Param> params;
    params.reserve(cols.size());
    // Parameters are bound for the assigned columns only, in column order, the order of the names
    // in the statement.
    for (int i = 0; i < FieldCount(); ++i) {
        if (assigned[size_t(i)])
            params.push_back(detail::paramFromCell(cols[size_t(i)], cells[size_t(i)]));
    }
    // The statement's text depends on the fields set only (a form posts the same fields
    // each time): it is made once per set of fields until the table re-opens.
    const std::vector<int> ids = identityColumns();
    // The text is rebuilt only when another set of columns was assigned; the statement itself
    // comes from the cache.
    if (insertSql_.isEmpty() || insertAssigned_ != assigned) {
        QStringList names;
        QStringList marks;
        for (int i = 0; i < FieldCount(); ++i) {
            if (!assigned[size_t(i)])
                continue;
            names << ident(cols[size_t(i)].name);
            marks << QStringLiteral("?");
        }
        QString sql = QStringLiteral("INSERT INTO ") + ident(table_);
        if (names.isEmpty())
            sql += QStringLiteral(" DEFAULT VALUES");
        else
            sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                   marks.join(QStringLiteral(", ")) + u')';
        // The row's identity comes back as the server stored it (a key set by a trigger too).
        QStringList returning;
        if (pk_.isEmpty())
            returning << QStringLiteral("RDB$DB_KEY");
        else
            for (int c : ids)
                returning << ident(cols[size_t(c)].name);
        if (!returning.isEmpty())
            sql += QStringLiteral(" RETURNING ") + returning.join(QStringLiteral(", "));
        insertSql_ = sql;
        insertAssigned_ = assigned;
    }
    // Without a key RDB$DB_KEY is returned; with a key none of whose fields was found, nothing is
    // returned.
    const bool returning = pk_.isEmpty() || !ids.empty();
    const QString &sql = insertSql_;
    Statement *st = statement(sql);
    st->execute(transaction(), params);
    if (!returning)
        return;
    const QByteArray out = st->packOutput();
    // The k-th output column is the k-th identity column; its value goes into the cells, so Post's
    // packed row carries the identity the server stored.
    for (size_t k = 0; k < ids.size(); ++k) {
        const CellRef key = detail::cellOf(out, int(k));
        Cell &cell = cells[size_t(ids[k])];
        cell.null = key.null;
        cell.inlineBlob = false;
        cell.data = QByteArray(key.data, key.size);
    }
}

void Table::updateRow(const QByteArray &original, std::vector<Cell> &cells, const std::vector<bool> &assigned)
{
    const std::vector<Column> &cols = columns();
    QStringList sets;
    std::vector<Param> params;
    // Only assigned columns go into SET; an edit that assigned none writes nothing.
    for (int i = 0; i < FieldCount(); ++i) {
        if (!assigned[size_t(i)])
            continue;
        sets << ident(cols[size_t(i)].name) + QStringLiteral(" = ?");
        params.push_back(detail::paramFromCell(cols[size_t(i)], cells[size_t(i)]));
    }
    if (sets.isEmpty())
        return;
    // The WHERE values come from the row as read before the edit, so a row whose key was changed
    // is still found.
    for (int c : identityColumns()) {
        const CellRef r = detail::cellOf(original, c);
        Cell cell;
        cell.null = r.null;
        cell.data = QByteArray(r.data, r.size);
        params.push_back(detail::paramFromCell(cols[size_t(c)], cell));
    }
    const QString sql = QStringLiteral("UPDATE ") + ident(table_) + QStringLiteral(" SET ") +
                        sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + whereIdentity();
    Statement *st = statement(sql);
    st->execute(transaction(), params);
    // Zero rows touched means the row is gone, or its identity changed on the server, and the
    // update throws.
    if (st->rowsAffected() == 0)
        throw Error(QStringLiteral("%1: the row to update no longer exists in %2").arg(owner(), table_));
}

void Table::deleteRow(const QByteArray &original)
{
    const std::vector<Column> &cols = columns();
    std::vector<Param> params;
    for (int c : identityColumns()) {
        const CellRef r = detail::cellOf(original, c);
        Cell cell;
        cell.null = r.null;
        cell.data = QByteArray(r.data, r.size);
        params.push_back(detail::paramFromCell(cols[size_t(c)], cell));
    }
    const QString sql = QStringLiteral("DELETE FROM ") + ident(table_) + QStringLiteral(" WHERE ") + whereIdentity();
    // The number of rows deleted is not checked.
    statement(sql)->execute(transaction(), params);
}

// ---------------------------------------------------------------------------------------
// Query

Query::Query(QObject *parent) : DataSet(parent) {}

void Query::setSql(const QString &sql)
{
    // A changed text closes the set and forgets its parameters.
    const QString s = stripTerminator(sql);
    if (s == sql_)
        return;
    Close();
    sql_ = s;
    params_.clear();
}

void Query::ExecQuery()
{
    if (!database() || !database()->Connected())
        throw Error(QStringLiteral("%1: the database is not connected").arg(owner()));
    Transaction *tr = transaction();
    if (!tr)
        throw Error(QStringLiteral("%1: no transaction").arg(owner()));
    tr->ensureStarted();
    Statement *st = statement(sql_);
    rowsAffected_ = 0;
    // Selects, and executable procedures with outputs, open as a data set through Close and Open,
    // which execute the statement again in openWith; other statements run once here.
    if (st->isSelect() || (!st->columns().empty() && st->type() == isc_info_sql_stmt_exec_procedure)) {
        Close();
        Open();
        return;
    }
    st->execute(tr, paramsOf(params_));
    const int t = st->type();
    // rowsAffected_ is kept only for inserts, updates and deletes and only when countsRows_ is
    // set; otherwise it stays 0.
    if (countsRows_ && (t == isc_info_sql_stmt_insert || t == isc_info_sql_stmt_update || t == isc_info_sql_stmt_delete))
        rowsAffected_ = st->rowsAffected();
}

} // namespace plat::db

namespace plat::db {

// Collects the values of every visible field from the current row to the end, advancing the query.
QList<QVariantList> readRows(Query &q)
{
    QList<QVariantList> rows;
    for (; !q.Eof(); q.Next()) {
        QVariantList row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row << q.Fields(i).value();
        rows << row;
    }
    return rows;
}

// Runs the select on a throwaway Query, reads every row and closes it.
QList<QVariantList> selectRows(Database *db, Transaction *tr, const QString &owner, const QString &sql, const QVariantList &params)
{
    Query q;
    q.setObjectName(owner);
    q.setDatabase(db);
    q.setTransaction(tr);
    q.setSql(sql);
    q.setParams(params);
    q.Open();
    QList<QVariantList> rows = readRows(q);
    q.Close();
    return rows;
}

// Runs one statement with its parameters on a throwaway Query.
void execute(Database *db, Transaction *tr, const QString &owner, const QString &sql, const QVariantList &params)
{
    Query q;
    q.setObjectName(owner);
    q.setDatabase(db);
    q.setTransaction(tr);
    q.setSql(sql);
    q.ExecQuery(params);
}

} // namespace plat::db
