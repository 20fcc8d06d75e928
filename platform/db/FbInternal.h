#pragma once

#include <csignal>
// Internals of the data-set layer: status vectors, prepared statements, the packed row
// format and the conversions between Firebird's message values and Qt values. Only the
// layer's own .cpp files include this header (it pulls in ibase.h).

#include "platform/db/Database.h"
#include "platform/db/DbError.h"

#include <ibase.h>

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <vector>

namespace plat::db::detail {

static_assert(sizeof(FB_API_HANDLE) == sizeof(unsigned int), "handles are kept as unsigned int");

inline isc_db_handle *dbh(Database *db) { return reinterpret_cast<isc_db_handle *>(db->handlePtr()); }
inline isc_tr_handle *trh(Transaction *tr) { return reinterpret_cast<isc_tr_handle *>(tr->handlePtr()); }

bool failed(const ISC_STATUS *status);
// Every GDS code of a status vector with its text arguments (Error::codes).
QList<StatusCode> statusCodes(const ISC_STATUS *status);
Error makeError(const ISC_STATUS *status);
inline void check(const ISC_STATUS *status)
{
    if (failed(status))
        throw makeError(status);
}

// The providers of an attachment to a file of this machine: the embedded engine alone. The
// client library would otherwise hand the login to its network provider first (which works
// out an SRP proof before it finds the path is not a server's) and, when the engine cannot
// open the file (another engine instance holds it), to its loopback provider, which sends the
// path, the login and the user's name to whatever listens on 127.0.0.1:3050 and waits for its
// answer as long as that listener likes. A server that holds the file is the server road's.
inline constexpr char kEmbeddedProviders[] = "Providers = Engine12";

// The configuration an embedded attachment passes (isc_dpb_config): the providers above and,
// when Q7_DB_CACHE_PAGES names a number of pages (50 to 65536), the page cache the engine
// gives a file it opens. Left unset, the engine's own default (2048 pages). The cache is
// made and freed whenever a file's first attachment opens it and its last one closes it: the
// tests, which open small files thousands of times, set a small one. A file given a cache of
// its own (PageCache.h) has that one in either case; one given it with a statement to ask, only
// on the engine's warm-up's attachment (warmUp).
QByteArray embeddedConfig(const QString &file = {}, bool warmUp = false);
// The statement a file's own cache holds only while (PageCache.h); empty when none.
QByteArray pageCacheCondition(const QString &file);
// Drops a file's own cache: it is opened with the one for every file from now on.
void dropPageCache(const QString &file);

// Appends a parameter with a value of up to 255 bytes (a longer one is cut) to a parameter
// block: of an attachment (isc_dpb_*) or of a service manager's attachment (isc_spb_*).
void appendDpb(QByteArray &block, char item, const QByteArray &value);

// Points FIREBIRD_LOCK at a per-user folder when it is not set (before the first attach).
void ensureLockFolder();
// Throws Error when the lock folder cannot take the engine's lock files (a full disk).
void checkLockFolderRoom();

// The embedded engine, when it starts (at the first attachment of the process), installs its
// own handlers of SIGTERM and SIGINT, which end every attachment at once, and starts threads
// of its own, which break when a signal interrupts them. The program closes its connections
// itself on those signals (committing first). So around an attachment the two signals are
// blocked (the engine's threads are created with them blocked and never receive them), and
// the handlers that were in place before are put back after it.
class KeepSignalHandlers {
public:
    KeepSignalHandlers();
    ~KeepSignalHandlers();
    KeepSignalHandlers(const KeepSignalHandlers &) = delete;
    KeepSignalHandlers &operator=(const KeepSignalHandlers &) = delete;

private:
    struct sigaction term_ {};
    struct sigaction interrupt_ {};
    sigset_t mask_ {};
};

// Character sets: bytes per character.
int bytesPerChar(int charsetId);
inline constexpr int kCharsetNone = 0;
inline constexpr int kCharsetOctets = 1;
inline constexpr int kCharsetUtf8 = 4;

// One column of a statement's output.
struct Column {
    QString name;       // alias as the server gives it ("MAX" for max(x))
    short sqltype = 0;  // without the null bit
    short subtype = 0;  // blob sub-type, or the character set of a text
    short scale = 0;
    short length = 0;   // bytes in the message (text: maximum bytes)
    bool nullable = true;
    int charLength = 0; // text: maximum characters
    bool hidden = false; // RDB$DB_KEY, kept for row identity
    QByteArray codePage; // text without a character set: decode non-UTF-8 bytes from it
    bool isText() const { return sqltype == SQL_TEXT || sqltype == SQL_VARYING; }
    bool isBlob() const { return sqltype == SQL_BLOB; }
};

// Packed rows. A row is one QByteArray: a header of one 32-bit word per column (the end
// offset of the column's bytes, with two flag bits), followed by the column values back to
// back. Values: text as its bytes (no padding length), blobs as their 8-byte id or (after
// a post) inline as their bytes, every other type as Firebird's native bytes.
inline constexpr quint32 kNullBit = 0x80000000u;
inline constexpr quint32 kInlineBit = 0x40000000u;
inline constexpr quint32 kOffsetMask = 0x3FFFFFFFu;

struct CellRef {
    const char *data = nullptr;
    int size = 0;
    bool null = true;
    bool inlineBlob = false;
};

// An unpacked value (edit buffers, parameters built from values).
struct Cell {
    QByteArray data;
    bool null = true;
    bool inlineBlob = false;
    CellRef ref() const { return CellRef{data.constData(), int(data.size()), null, inlineBlob}; }
};

CellRef cellOf(const QByteArray &row, int col);
QByteArray packRow(const std::vector<Cell> &cells);
std::vector<Cell> unpackRow(const QByteArray &row, int columns);
QByteArray emptyRow(int columns); // every column null

// A statement parameter.
struct Param {
    bool null = true;
    short sqltype = SQL_TEXT;
    short subtype = 0;
    short scale = 0;
    QByteArray data;     // the value in sqltype's form; for blobs the content to store
    bool blobId = false; // SQL_BLOB whose data is already an 8-byte blob id
};

// Conversions between cells and Qt values. Blob contents are read through reader.
QVariant cellToVariant(const Column &c, const CellRef &v, const std::function<QByteArray(const CellRef &)> &blob);
QString cellToString(const Column &c, const CellRef &v, const std::function<QByteArray(const CellRef &)> &blob);
qint64 cellToInt64(const Column &c, const CellRef &v);
double cellToDouble(const Column &c, const CellRef &v);
QDateTime cellToDateTime(const Column &c, const CellRef &v);
// Makes the cell of column c that holds value (a QString for text values). Throws Error
// when the value does not convert ("'abc' is not a valid integer value").
Cell cellFromVariant(const Column &c, const QVariant &value);
// The parameter that hands a cell of column c to a statement (blobs must be ids by then).
Param paramFromCell(const Column &c, const Cell &cell);
// A parameter for an outside value (filters, queries, procedure inputs).
Param paramFromVariant(const QVariant &value);

// Firebird's date and time encodings.
QDate decodeDate(ISC_DATE d);
ISC_DATE encodeDate(const QDate &d);
QTime decodeTime(ISC_TIME t);
ISC_TIME encodeTime(const QTime &t);
// Text forms used by asString and accepted by setAsString.
QString dateText(const QDate &d);
QString dateTimeText(const QDateTime &dt);
QDate parseDate(const QString &s, bool *ok);
QDateTime parseDateTime(const QString &s, bool *ok);

// Blobs.
QByteArray readBlob(Database *db, Transaction *tr, const ISC_QUAD &id);
ISC_QUAD writeBlob(Database *db, Transaction *tr, const QByteArray &data);

// A prepared DSQL statement with its input and output buffers.
class Statement {
public:
    Statement(Database *db, const QString &owner);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Prepares sql (reusing the handle). Throws Error (also sent to the monitor).
    void prepare(Transaction *tr, const QString &sql);
    bool isPrepared() const { return prepared_; }
    const QString &sql() const { return sql_; }
    int type() const { return type_; }
    bool isSelect() const { return type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd; }

    const std::vector<Column> &columns() const { return cols_; }
    int paramCount() const { return int(inDesc_.size()); }
    bool paramIsBlob(int i) const;
    bool paramIsText(int i) const;
    short paramSubtype(int i) const;

    // Binds the parameters (as many as the statement has) and runs the statement. A select
    // opens its cursor; a statement with output (EXECUTE PROCEDURE, RETURNING) fills the
    // output row. Throws Error.
    void execute(Transaction *tr, const std::vector<Param> &params = {});
    // Fetches the next row into the output buffer; false at the end (the cursor is closed).
    bool fetch();
    bool cursorOpen() const { return cursorOpen_; }
    void closeCursor();
    // The current output row, packed.
    QByteArray packOutput() const;
    // Rows changed by the last insert, update or delete.
    qint64 rowsAffected();
    // Firebird's plan of the statement ("PLAN (CLIENTS INDEX (...))").
    QString plan();
    // Frees the handle (the attachment is going away); prepare allocates a new one.
    void release();
    void databaseGone() { release(); db_ = nullptr; }
    Database *database() const { return db_; }

private:
    void describe();
    void bind(Transaction *tr, const std::vector<Param> &params);
    Database *db_;
    QString owner_;
    isc_stmt_handle handle_ = 0;
    bool prepared_ = false;
    bool cursorOpen_ = false;
    QString sql_;
    int type_ = 0;
    std::vector<Column> cols_;
    std::vector<char> outDa_;
    std::vector<char> outBuf_;
    std::vector<char> inDa_;
    std::vector<XSQLVAR> inDesc_;
    std::vector<Param> boundParams_;
    std::vector<ISC_SHORT> inInd_;
    std::vector<char> nullBuf_;
};

} // namespace plat::db::detail
