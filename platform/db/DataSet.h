#pragma once
// Data sets of the data-set layer (namespace plat::db): tables and queries with a cursor,
// fields and the data-set events through which the program's data module and its pages
// read and write the databases.
//
//   table->setFilter("UPPER(CODE_CLIENT) = UPPER(?)", {code});   // values are bound, never spliced
//   table->First();
//   while (!table->Eof()) {
//       names << table->FieldByName("NAME").asString();
//       table->Next();
//   }
//   table->Append();                                  // or Insert / Edit
//   table->FieldByName("NAME").setAsString("Anna");
//   table->Post();
//   transaction->CommitRetaining();
//
// Rows. A data set reads its rows through one prepared statement as they are shown or
// walked (a few dozen at a time; a view reads what it shows) and keeps what it has read;
// Last, RecordCount and Locate read the rest first. Insert and Append read nothing: the new
// row stands at the cursor or after the last row (rows read later come before it), and the
// cursor passes by rows written since it opened. Writes go to the server at once (no
// cached updates). A table identifies its rows by its primary key, or by
// RDB$DB_KEY when it has none; it reads its rows in a defined order: the index fields
// given (setIndexFieldNames), then the primary key (or RDB$DB_KEY, the order in which the
// rows are stored). An unfiltered table is read along the index of that order; a filtered
// one sorts just the rows its filter selects (fast per-client views of big tables), or
// walks the index of its order (setSortFiltered(false): searches that select many rows). A
// posted row stays where it was inserted until the next Refresh or re-open.
//
// Transactions. A data set works in its transaction (default: its database's default
// transaction) and starts it when needed. CommitRetaining keeps open data sets open (and
// their cursors reading); Commit, Rollback and closing the connection close them.
// Failures are thrown as plat::db::Error.
//
// Cursor. Bof() is true on the first row right after Open/First (or when empty); Eof() is
// true after Next() on the last row, after Last(), or when empty. The loop above therefore
// visits every row once. A data set is positioned on a row whenever it is not empty.
//
// Events (BeforeScroll, AfterScroll, AfterPost: std::function members, empty = none) fire
// on these moves and writes, and on no others:
//   Open (also the re-open of a filter change): AfterScroll once, when the set is not empty
//   First, Last, Locate:     BeforeScroll; AfterScroll (Locate: only when found)
//   Next, Prior, MoveBy:     BeforeScroll; AfterScroll unless the cursor already stood on
//                            Eof (forward) or Bof (backward)
//   setRecNo:                both, when the row changes
//   Insert, Append:          BeforeScroll, AfterScroll
//   Delete:                  BeforeScroll, AfterScroll
//   Cancel of an insert:     BeforeScroll, AfterScroll (a cancelled edit fires none)
//   Post:                    AfterPost only
//   Edit, Refresh, Close:    none
// Moving while a row is being edited or inserted first posts it (when a field was set) or
// cancels it (when none was), so that a move never loses a value typed in and never leaves
// an empty row behind; Close and a filter change discard it.
//
// Fields. FieldByName (case-insensitive) and Fields(i) give a Field handle onto the current
// row (onto the edit buffer while editing). Reading never fails on a NULL: text reads "",
// numbers 0, dates an invalid QDate/QDateTime, blobs an empty QByteArray. Text forms: a
// date reads "yyyy-MM-dd", a date-time "yyyy-MM-dd HH:mm:ss" (".zzz" added when it has
// milliseconds); setAsString accepts these and "dd.MM.yyyy[ HH:mm[:ss]]". Setting the empty
// text clears (NULLs) a field that is not text or blob. A blob's text is its bytes as UTF-8.
// Setting a field outside Edit/Insert throws Error. Text that does not fit its column fails
// at Post with Firebird's "string right truncation" error (nothing is cut silently).

#include "platform/db/Database.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace plat::db {

class DataSet;
using DataSetEvent = std::function<void(DataSet &DataSet)>;

namespace detail {
struct Column;
struct Cell;
class Statement;
class FieldOwner;
} // namespace detail

enum class FieldType { Unknown, String, Integer, LargeInt, Float, Date, Time, DateTime, Blob, TextBlob, Boolean };

namespace detail {
// The field type of a column of a statement.
FieldType typeOf(const Column &c);
} // namespace detail

// A handle onto one field of the current row of a data set (or an output parameter of a
// stored procedure). Cheap to copy; valid as long as its data set's fields stay the same
// (until the data set is closed or re-prepared).
class Field {
public:
    Field() = default;
    bool isValid() const { return owner_ != nullptr; }

    QString fieldName() const;
    int index() const { return col_; }
    FieldType dataType() const;
    int size() const;       // text: maximum characters; others 0
    bool required() const;  // declared NOT NULL

    bool isNull() const;
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDate asDate() const;
    QTime asTime() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const; // blob contents; text as UTF-8
    QVariant value() const;     // null: an invalid QVariant

    void setAsString(const QString &v);
    void setAsInteger(qint64 v);
    void setAsFloat(double v);
    void setAsBoolean(bool v);
    void setAsDate(const QDate &v);     // an invalid date clears the field
    void setAsDateTime(const QDateTime &v);
    void setAsBytes(const QByteArray &v); // blobs: the bytes; text: the bytes as they are
    void setValue(const QVariant &v);   // an invalid QVariant clears the field
    void clear();                       // NULL
    // Copies the value of another field (of any data set) as it is: blobs byte for byte,
    // dates and numbers as values. Copying through asString would decode binary blobs as
    // text; use this to copy rows between tables.
    void assign(const Field &source) { setValue(source.value()); }

private:
    friend class DataSet;
    friend class StoredProc;
    Field(detail::FieldOwner *owner, int col) : owner_(owner), col_(col) {}
    detail::FieldOwner &checked() const; // the owner; throws Error for an invalid field
    detail::FieldOwner *owner_ = nullptr;
    int col_ = -1;
};

namespace detail {
// What a Field reads from and writes to.
class FieldOwner {
public:
    virtual ~FieldOwner() = default;
    virtual const Column &fieldColumn(int col) const = 0;
    virtual QVariant fieldValue(int col) const = 0;
    virtual QString fieldText(int col) const = 0;
    virtual qint64 fieldInt(int col) const = 0;
    virtual double fieldDouble(int col) const = 0;
    virtual QDateTime fieldDateTime(int col) const = 0;
    virtual QByteArray fieldBytes(int col) const = 0;
    virtual bool fieldIsNull(int col) const = 0;
    virtual void setFieldValue(int col, const QVariant &v) = 0;
};
} // namespace detail

enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

class DataSet : public QObject, protected detail::FieldOwner {
    Q_OBJECT
public:
    enum State { dsInactive, dsBrowse, dsEdit, dsInsert };

    ~DataSet() override;

    // The connection, and the transaction (default: the database's default transaction).
    void setDatabase(Database *db);
    Database *database() const { return db_; }
    void setTransaction(Transaction *tr);
    Transaction *transaction() const;

    // Opens the data set (starting its transaction when needed). Does nothing when open.
    // Throws Error (with Firebird's message) when the database is not connected or the
    // statement fails.
    void Open();
    // Open as far as anyone can tell, but read at the first use: the statement is prepared and
    // run by the first read, move, edit or view of the data set (a filter or order set before
    // that is simply taken then). A commit, rollback or Close ends it as it ends an open set.
    void OpenOnFirstUse();
    bool openPending() const { return pending_; }
    void Close();
    bool Active() const { return state_ != dsInactive || pending_; }
    void setActive(bool on) { on ? Open() : Close(); }
    State state() const
    {
        use();
        return state_;
    }

    int FieldCount() const
    {
        use();
        return visibleColumns_;
    }
    Field Fields(int i);             // throws Error when out of range
    Field FieldByName(const QString &name); // throws Error "Field 'X' not found"
    Field FindField(const QString &name);   // invalid Field when there is none
    QStringList fieldNames() const;

    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Eof() const
    {
        use();
        return eof_;
    }
    bool Bof() const
    {
        use();
        return bof_;
    }
    bool IsEmpty() const;
    int RecordCount();     // all rows of the set (reads the rest of them)
    int RecNo() const;     // 1-based position; 0 when empty or closed
    void setRecNo(int recNo);
    // Moves to the first row (from the top) whose fields (names separated by ';') equal
    // the values. Case-insensitive and partial (prefix) comparison apply to text.
    bool Locate(const QString &keyFields, const QVariantList &values, LocateOptions options = {});

    // Editing (tables only; a query is read-only and throws Error).
    void Insert();
    void Append();
    void Edit();   // on an empty set: Insert
    void Post();   // does nothing outside Edit/Insert; on failure the row stays in edit
    void Cancel();
    void Delete(); // throws Error on an empty set
    bool Modified() const { return modified_; }
    // Firebird's plan of the statement the open data set reads through ("PLAN ..."); empty
    // when closed. Tests check with it that a query is served by an index.
    QString Plan() const;

    // Re-reads the rows, keeping the cursor on the same row when it still exists (the rows
    // up to it are read again).
    void Refresh();
    // Re-reads the rows and stands on the first: what Refresh then First do (BeforeScroll on
    // the row left, AfterScroll on the first), without reading up to the row left.
    void RefreshFirst();

    DataSetEvent BeforeScroll;
    DataSetEvent AfterScroll;
    DataSetEvent AfterPost;

    // For views (TableModel): rows read so far, reading more, values of any row.
    int fetchedRowCount() const
    {
        use();
        return int(rows_.size());
    }
    bool allFetched() const;
    void fetchMore(int rows = 0); // 0: a screenful and some
    QVariant valueAt(int row, int col) const;
    QString textAt(int row, int col) const;
    FieldType fieldTypeAt(int col) const;
    int currentIndex() const // 0-based; -1 when empty or closed
    {
        use();
        return cur_;
    }

    // Internals of the layer.
    void databaseGone();      // the database object is being destroyed
    void transactionGone();   // the transaction object is being destroyed
    void connectionClosed();  // the database disconnects: close, forget prepared statements

signals:
    void dataReset();                         // opened, closed, refreshed, re-filtered
    void rowsAppended(int first, int last);   // rows read
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentRowChanged(int row);

protected:
    explicit DataSet(QObject *parent = nullptr);

    // Subclasses provide the statement and the writes.
    virtual void prepareOpen() {}           // before the statement is built
    virtual QString selectSql() const = 0;
    virtual QVariantList selectParams() const { return {}; }
    virtual bool canModify() const { return false; }
    virtual void insertRow(std::vector<detail::Cell> &cells, const std::vector<bool> &assigned);
    virtual void updateRow(const QByteArray &original, std::vector<detail::Cell> &cells,
                           const std::vector<bool> &assigned);
    virtual void deleteRow(const QByteArray &original);
    // The columns that identify a row (indexes into columns()).
    virtual std::vector<int> identityColumns() const { return {}; }
    virtual int hiddenColumns() const { return 0; } // trailing columns that are not fields
    // Whether writing these fields can move the row within the order of the rows.
    virtual bool movesInOrder(const std::vector<bool> &) const { return true; }
    virtual void resetMetadata() {}

    const std::vector<detail::Column> &columns() const;
    int columnIndex(const QString &name) const; // -1 when missing (hidden columns included)
    QString owner() const { return objectName().isEmpty() ? QStringLiteral("DataSet") : objectName(); }
    detail::Statement *statement(const QString &sql); // a cached prepared statement
    void openWith(const QString &sql, const QVariantList &params);
    void invalidateStatements();
    void reopenFilter(); // Close + Open as a filter change does
    void checkActive() const; // opens a set left to its first use
    void use() const
    {
        if (pending_)
            const_cast<DataSet *>(this)->Open();
    }
    void beginInsert(bool atEnd); // Insert (at the cursor) and Append (after the last row)
    void fetchAll();
    QByteArray readBlobOf(const char *data, int size) const;

    // FieldOwner
    const detail::Column &fieldColumn(int col) const override;
    QVariant fieldValue(int col) const override;
    QString fieldText(int col) const override;
    qint64 fieldInt(int col) const override;
    double fieldDouble(int col) const override;
    QDateTime fieldDateTime(int col) const override;
    QByteArray fieldBytes(int col) const override;
    bool fieldIsNull(int col) const override;
    void setFieldValue(int col, const QVariant &v) override;

private:
    // The set's transaction, started; throws Error when the database is not connected or the
    // set has no transaction.
    Transaction *startedTransaction();
    void ensureRow(int index);
    bool fetchChunk(int n);
    // After the select has run: forgets the rows held and reads the first few.
    void readFirstRows();
    int readRowCount() const; // rows in order read from the cursor (rows_ without the tail)
    QByteArray identityKey(const QByteArray &row) const;
    void checkBrowseMode();
    void fireBefore();
    void fireAfter();
    void setCursor(int index);
    void discardEdit();
    bool matches(int row, const std::vector<int> &cols, const QVariantList &values, LocateOptions o) const;
    const QByteArray &currentRowBytes() const;

    QPointer<Database> db_;
    QPointer<Transaction> tr_;
    QPointer<Transaction> openTr_;
    detail::Statement *select_ = nullptr; // one of cache_
    std::vector<std::unique_ptr<detail::Statement>> cache_;
    std::vector<detail::Column> cols_;
    int visibleColumns_ = 0;
    QHash<QString, int> byName_;
    QList<QByteArray> rows_;
    // While the cursor still reads: the rows appended since it opened (the last tail_ of
    // rows_), and the identities of rows written since it opened, which it passes by.
    int tail_ = 0;
    QSet<QByteArray> written_;
    int cur_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    State state_ = dsInactive;
    bool pending_ = false; // OpenOnFirstUse: open, not read yet
    std::vector<detail::Cell> edit_;
    std::vector<bool> assigned_;
    bool modified_ = false;
};

// A table of the database. setTableName names it; the rows come in the defined order (see
// above) and can be narrowed by a server-side filter.
class Table : public DataSet {
    Q_OBJECT
public:
    explicit Table(QObject *parent = nullptr);

    void setTableName(const QString &name); // closes the table; names are upper-cased
    QString tableName() const { return table_; }
    // Fields that order the rows, separated by ';' ("CODE_CLIENT"). The primary key (or
    // RDB$DB_KEY) follows them.
    void setIndexFieldNames(const QString &names);
    QString indexFieldNames() const { return index_.join(u';'); }

    // The filter: an SQL condition in Firebird's syntax whose outside values are '?'
    // parameters, bound in order from params. An open table is re-opened (AfterScroll once
    // when rows remain); a pending edit is discarded. An empty condition removes the filter.
    // A '?' takes the type the server infers from its place: in UPPER(NAME) LIKE UPPER(?)
    // it is as wide as NAME, and a longer value fails with "string right truncation";
    // where typed text may be longer, cast it: UPPER(NAME) LIKE UPPER(CAST(? AS VARCHAR(200))).
    // A condition on a column that has an index of UPPER(column) - UPPER(CODE_CLIENT) =
    // UPPER(?), UPPER(NAME) STARTING WITH UPPER(?) - uses that index; LIKE does not.
    void setFilter(const QString &condition, const QVariantList &params = {});
    // How a filtered table reads its rows in its order: by sorting just the rows its filter
    // selects (true, the default: per-client views of big tables, which select few rows),
    // or by walking the index of its order and passing by the rows the filter leaves out
    // (false: searches that may select most rows of a big table; every screenful costs at
    // most one walk of the order index, about 2 ms at 100,000 rows).
    void setSortFiltered(bool sort);
    bool sortFiltered() const { return sortFiltered_; }
    void clearFilter() { setFilter(QString()); }
    QString filter() const { return filter_; }
    QVariantList filterParams() const { return filterParams_; }
    bool Filtered() const { return !filter_.isEmpty(); }

    // The primary-key fields (empty: rows are identified by RDB$DB_KEY). Valid once opened.
    QStringList keyFields() const;

protected:
    void prepareOpen() override;
    QString selectSql() const override;
    QVariantList selectParams() const override { return filterParams_; }
    bool canModify() const override { return true; }
    void insertRow(std::vector<detail::Cell> &cells, const std::vector<bool> &assigned) override;
    void updateRow(const QByteArray &original, std::vector<detail::Cell> &cells,
                   const std::vector<bool> &assigned) override;
    void deleteRow(const QByteArray &original) override;
    std::vector<int> identityColumns() const override;
    int hiddenColumns() const override { return pk_.isEmpty() ? 1 : 0; }
    bool movesInOrder(const std::vector<bool> &assigned) const override;
    void resetMetadata() override { metaLoaded_ = false; }

private:
    QString ident(const QString &name) const;
    QString whereIdentity() const;

    QString table_;
    QStringList index_;
    QString filter_;
    QVariantList filterParams_;
    bool sortFiltered_ = true;
    QStringList pk_;
    bool metaLoaded_ = false;
    QString insertSql_; // the last INSERT made, for the fields in insertAssigned_
    std::vector<bool> insertAssigned_;
};

// A statement of any kind. A select is read through the data-set interface (read-only);
// anything else (DDL, SET GENERATOR, updates) runs with ExecQuery. A trailing ';' of the
// text is ignored.
class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(QObject *parent = nullptr);

    void setSql(const QString &sql); // closes the query and clears the parameters
    QString sql() const { return sql_; }
    void setParams(const QVariantList &params) { params_ = params; }
    QVariantList params() const { return params_; }

    // Runs the statement: a select is opened (as Open does), anything else is executed.
    // Throws Error.
    void ExecQuery();
    void ExecQuery(const QVariantList &params)
    {
        setParams(params);
        ExecQuery();
    }
    // Rows changed by the last insert, update or delete run by ExecQuery (0 while rows are not
    // counted).
    qint64 RowsAffected() const { return rowsAffected_; }
    // Whether ExecQuery counts the rows it changed (the default): counting asks the engine once
    // more after each statement, which a loop of many thousand inserts can do without.
    void setCountsRows(bool on) { countsRows_ = on; }

protected:
    QString selectSql() const override { return sql_; }
    QVariantList selectParams() const override { return params_; }

private:
    QString sql_;
    QVariantList params_;
    qint64 rowsAffected_ = 0;
    bool countsRows_ = true;
};

// The rows an open query still has to give, each as its values; the query stands after its
// last row afterwards.
QList<QVariantList> readRows(Query &q);

// A statement run once in tr on db through a Query named owner (the name the monitor and the
// errors show): the rows of a select, each as its values; execute runs any other statement.
// Throw Error.
QList<QVariantList> selectRows(Database *db, Transaction *tr, const QString &owner, const QString &sql,
                               const QVariantList &params = {});
void execute(Database *db, Transaction *tr, const QString &owner, const QString &sql, const QVariantList &params = {});

} // namespace plat::db
