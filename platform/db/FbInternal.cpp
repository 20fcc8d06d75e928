/*
 * Wraps the Firebird client API for the rest of the database layer. It turns status vectors into
 * Error objects, sets up the engine's lock folder and the per-file page-cache settings, and
 * converts values between the engine's binary column form, a packed row format, QVariant and text.
 * Statement drives one DSQL handle through a fixed order of calls: prepare describes the output
 * and input into XSQLDA buffers it owns, execute binds Params (writing blob values first), fetch
 * moves to the next row, and packOutput copies the current output buffer into a packed row. cellOf
 * and the cellTo* converters read that packed row. The page-cache settings live in a mutex-guarded
 * map keyed by cleaned absolute path, and embeddedConfig and pageCacheCondition read them back.
 */
#include "platform/db/FbInternal.h"

#include "platform/db/EngineFiles.h"
#include "platform/db/PageCache.h"

#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <sys/statvfs.h>

namespace plat::db::detail {

// ---------------------------------------------------------------------------------------
// Status vectors

bool failed(const ISC_STATUS *status)
{
    // A vector reports an error only when its first entry marks a gds code (1) and that code is
    // non-zero. A zero code there means success, so a vector that carries only warnings does not
    // count as failed.
    return status[0] == 1 && status[1] != 0;
}

QList<StatusCode> statusCodes(const ISC_STATUS *status)
{
    // Each entry is a kind and its value (two values for a counted string); the texts follow
    // the code they belong to. A warning ends the error's part.
    QList<StatusCode> codes;
    // Stopping two entries short keeps the reads of a counted string (kind, length, pointer)
    // inside the ISC_STATUS_LENGTH array, even when no isc_arg_end marker turns up.
    const ISC_STATUS *end = status + ISC_STATUS_LENGTH - 2; // room for a kind and its values
    for (const ISC_STATUS *p = status; p < end && *p != isc_arg_end && *p != isc_arg_warning;) {
        const ISC_STATUS kind = *p++;
        switch (kind) {
        case isc_arg_gds:
            codes.append(StatusCode{long(*p++), {}});
            break;
        case isc_arg_string:
        case isc_arg_interpreted:
        case isc_arg_sql_state: {
            const char *text = reinterpret_cast<const char *>(*p++);
            // Only plain string arguments are attached, and only to the latest code. Interpreted
            // and SQL-state texts still use up their pointer slot but are dropped, as is any text
            // that comes before the first code.
            if (kind == isc_arg_string && !codes.isEmpty() && text)
                codes.last().texts << QString::fromUtf8(text);
            break;
        }
        case isc_arg_cstring: {
            const auto length = qsizetype(*p++);
            const char *text = reinterpret_cast<const char *>(*p++);
            if (!codes.isEmpty() && text)
                codes.last().texts << QString::fromUtf8(text, length);
            break;
        }
        default:
            // Every other kind carries exactly one value, so one slot is skipped to stay in step
            // with the vector.
            ++p; // a number, an operating system's error code
            break;
        }
    }
    return codes;
}

// fb_interpret moves p along the vector and yields one message line per call until it returns 0;
// the lines are joined with newlines. The SQL code comes from isc_sqlcode, the engine code is
// status[1] (the first gds code), and the parsed codes come from statusCodes.
Error makeError(const ISC_STATUS *status)
{
    QString message;
    // Each message line fb_interpret writes is limited to this 1024-byte buffer.
    char buf[1024];
    const ISC_STATUS *p = status;
    while (fb_interpret(buf, sizeof buf, &p) > 0) {
        if (!message.isEmpty())
            message += u'\n';
        message += QString::fromUtf8(buf);
    }
    if (message.isEmpty())
        message = QStringLiteral("Unknown database error");
    const int sqlCode = int(isc_sqlcode(status));
    return Error(message, sqlCode, long(status[1]), statusCodes(status));
}

// Saves the current SIGTERM and SIGINT dispositions and blocks both signals on the calling thread,
// keeping the previous mask. Whatever runs while the object lives therefore gets neither signal,
// and any handlers it installs are replaced when the object is destroyed.
KeepSignalHandlers::KeepSignalHandlers()
{
    sigaction(SIGTERM, nullptr, &term_);
    sigaction(SIGINT, nullptr, &interrupt_);
    sigset_t both;
    sigemptyset(&both);
    sigaddset(&both, SIGTERM);
    sigaddset(&both, SIGINT);
    pthread_sigmask(SIG_BLOCK, &both, &mask_);
}

// The handlers are put back before the mask is restored. A signal that arrived while it was
// blocked is then delivered to the restored handler, not to one installed in between.
KeepSignalHandlers::~KeepSignalHandlers()
{
    sigaction(SIGTERM, &term_, nullptr);
    sigaction(SIGINT, &interrupt_, nullptr);
    pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
}

namespace {

// The engine's orderly end: it lets go of its shared files in the lock folder. Without it
// (the process ends by _exit) each run leaves the engine's trace configuration file
// (fb_trace_*) behind, which the next run does not take up again.
void shutdownEngine()
{
    // Waits at most 3000 ms for the engine to finish its shutdown.
    fb_shutdown(3000, fb_shutrsn_app_stopped);
}

// The lock folder is the program's own (not one FIREBIRD_LOCK named before it started).
bool ownLockFolder = false;

} // namespace

namespace {

// Two spellings of one file, such as "db/a.fdb" and "./x/../db/a.fdb", give the same key. Symbolic
// links are not resolved, so two links to one file stay separate keys.
QString fileKey(const QString &file)
{
    return QDir::cleanPath(QFileInfo(file).absoluteFilePath());
}

// pages is the cache size, already clamped by setPageCache. An empty keepWhile means the size
// applies to every attachment of the file; a non-empty one means embeddedConfig uses it only for a
// warm-up attachment.
struct PageCache {
    int pages = 0;
    QByteArray keepWhile;
};

// The files given a cache of their own, by fileKey.
std::map<QString, PageCache> &pageCaches()
{
    // A function-local static is created on first use, so it is ready whenever the first call
    // comes. Every access goes through pageCachesMutex.
    static std::map<QString, PageCache> caches;
    return caches;
}

std::mutex pageCachesMutex;

} // namespace

// Builds the engine configuration text for an attachment. The shared part is computed once; a
// registered file replaces its cache line with its own page count. For example,
// Q7_DB_CACHE_PAGES=2048 adds "DefaultDbCachePages = 2048", while 20 or a non-number adds nothing.
// An empty file name always gets the shared text.
QByteArray embeddedConfig(const QString &file, bool warmUp)
{
    // The lambda runs once per process, so changing the environment variable later has no effect.
    static const QByteArray config = [] {
        QByteArray text(kEmbeddedProviders);
        bool ok = false;
        const int pages = qEnvironmentVariableIntValue("Q7_DB_CACHE_PAGES", &ok);
        if (ok && pages >= 50 && pages <= 65536)
            text += "\nDefaultDbCachePages = " + QByteArray::number(pages);
        return text;
    }();
    if (file.isEmpty())
        return config;
    std::lock_guard lock(pageCachesMutex);
    const auto it = pageCaches().find(fileKey(file));
    // A file with a keepWhile condition gets its own cache only when warmUp is true; every other
    // attachment of that file gets the shared text.
    if (it == pageCaches().end() || (!it->second.keepWhile.isEmpty() && !warmUp))
        return config;
    // The file's own cache in place of the one for every file.
    return QByteArray(kEmbeddedProviders) + "\nDefaultDbCachePages = " + QByteArray::number(it->second.pages);
}

// Returns an empty array both for an unregistered file and for one registered without a condition,
// so callers cannot tell these two cases apart.
QByteArray pageCacheCondition(const QString &file)
{
    std::lock_guard lock(pageCachesMutex);
    const auto it = pageCaches().find(fileKey(file));
    return it == pageCaches().end() ? QByteArray() : it->second.keepWhile;
}

// Erasing a file that was never registered does nothing.
void dropPageCache(const QString &file)
{
    std::lock_guard lock(pageCachesMutex);
    pageCaches().erase(fileKey(file));
}

// Appends one parameter-block item as an item byte, a length byte and the value. The length byte
// cannot exceed 255, so a 300-byte value is written as length 255 followed by its first 255 bytes.
void appendDpb(QByteArray &block, char item, const QByteArray &value)
{
    block.append(item);
    block.append(char(std::min<qsizetype>(value.size(), 255)));
    block.append(value.left(255));
}

// Runs its body once per process, before the first attachment. It registers the engine's orderly
// shutdown for exit and then, unless FIREBIRD_LOCK is already set, picks a lock folder and exports
// it so the engine reads it when it starts.
void ensureLockFolder()
{
    static bool done = false;
    if (done)
        return;
    // The flag is set before any work, so a later call returns at once even if creating the folder
    // below fails.
    done = true;
    plat::runBeforeExit(shutdownEngine); // the engine starts with the first attachment after this
    // A folder named in the environment is left as it is, and ownLockFolder stays false, so
    // removeStaleEngineFiles never touches it.
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    ownLockFolder = true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString dir;
    if (!runtime.isEmpty() && QDir(runtime).exists())
        dir = runtime + QStringLiteral("/q7-firebird");
    else
        dir = plat::profileBase() + QStringLiteral("/Vantrel/.firebird");
    QDir().mkpath(dir);
    // QFile::encodeName gives the path in the local 8-bit file-name encoding that the engine reads
    // from its environment.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
}

} // namespace plat::db::detail

namespace plat::db {

// Any of the four lock or conflict codes counts as "in use". So does an I/O error whose first text
// is exactly "lock".
bool Error::inUseByAnother() const
{
    if (find(isc_already_opened) || find(isc_file_in_use) || find(isc_lock_conflict) || find(isc_update_conflict))
        return true;
    const StatusCode *io = find(isc_io_error);
    return io && io->texts.value(0) == QLatin1String("lock");
}

// Registers or replaces the cache setting for one file. The page count is clamped to 50..65536, so
// 10 becomes 50 and 100000 becomes 65536.
void setPageCache(const QString &file, int pages, const QByteArray &keepWhile)
{
    std::lock_guard lock(detail::pageCachesMutex);
    detail::pageCaches()[detail::fileKey(file)] = {std::clamp(pages, 50, 65536), keepWhile};
}

// True when the status holds any of the four duplicate codes: a unique key violation, a duplicate
// value in a unique index, or an existing table or index name.
bool Error::alreadyThere() const
{
    return find(isc_unique_key_violation) || find(isc_no_dup) || find(isc_dyn_dup_table) || find(isc_dyn_dup_index);
}

// Deletes fb_trace_* files that the trace storage does not name, and only in a lock folder this
// program created. The first 64 KiB of fb12_trace are read, and a file counts as in use when
// "/<name>" followed by a NUL byte appears there.
void removeStaleEngineFiles()
{
    const QString dir = qEnvironmentVariable("FIREBIRD_LOCK");
    if (!detail::ownLockFolder || dir.isEmpty())
        return;
    QFile storage(dir + QStringLiteral("/fb12_trace"));
    if (!storage.open(QIODevice::ReadOnly))
        return;
    const QByteArray header = storage.read(64 * 1024);
    // QDir::System also lists special files, so engine files that are not regular files are still
    // found.
    const QStringList files = QDir(dir).entryList({QStringLiteral("fb_trace_*")}, QDir::Files | QDir::System);
    const auto inUse = [&header](const QString &name) { return header.contains('/' + QFile::encodeName(name) + '\0'); };
    // Only when the storage names one of them is its layout the one read here.
    if (std::none_of(files.cbegin(), files.cend(), inUse))
        return;
    for (const QString &name : files)
        if (!inUse(name))
            QFile::remove(dir + u'/' + name);
}

} // namespace plat::db

namespace plat::db::detail {

namespace {
// Defaults to 16 MiB; setRequiredLockFolderRoom changes it for every later check.
qint64 &requiredRoom()
{
    static qint64 bytes = 16 * 1024 * 1024;
    return bytes;
}
} // namespace

// Throws when the lock folder's disk has less free room than requiredRoom. An unset variable or a
// failed statvfs returns without a check. For example, 3000 free blocks of 4096 bytes give
// 12288000 bytes, which is below 16777216, so the error reports 12000 KiB free.
void checkLockFolderRoom()
{
    const QString dir = qEnvironmentVariable("FIREBIRD_LOCK");
    struct statvfs st {};
    if (dir.isEmpty() || ::statvfs(QFile::encodeName(dir).constData(), &st) != 0)
        return; // the engine reports a folder it cannot use itself
    // f_bavail counts the blocks an unprivileged process may use, and f_frsize is the size of
    // those blocks.
    const qint64 free = qint64(st.f_bavail) * qint64(st.f_frsize);
    if (free < requiredRoom())
        throw Error(QStringLiteral("The disk of the database engine's lock folder %1 is full (%2 KiB free): free some "
                                   "disk space and start again")
                        .arg(dir)
                        .arg(free / 1024));
}

// Gives the most bytes one character can take in a character set. Only the low byte of the id
// names the set; the high byte holds the collation. Any set not listed counts as one byte per
// character.
int bytesPerChar(int charsetId)
{
    switch (charsetId & 0xFF) {
    case 3:
        return 3; // UNICODE_FSS
    case 4:
    case 69:
        return 4; // UTF8, GB18030
    case 5:
    case 6:
    case 44:
    case 56:
    case 57:
    case 67:
    case 68:
        return 2;
    default:
        return 1;
    }
}

// ---------------------------------------------------------------------------------------
// Packed rows: [u32 column count][u32 end offset + flags per column][values]

namespace {

// memcpy reads a word at any alignment. Words use the host's byte order, so a packed row is meant
// for the process that built it.
inline quint32 word(const char *p)
{
    quint32 w;
    std::memcpy(&w, p, 4);
    return w;
}

inline void putWord(char *p, quint32 w)
{
    std::memcpy(p, &w, 4);
}

} // namespace

// Finds a column without scanning: word 0 is the column count n, and word 1+col holds the column's
// end offset together with its flags. Its start is the previous column's end, or 4*(n+1) for
// column 0. For example, two cells, 4 bytes then null, give the words [2, 16, 16|null], so column
// 1 starts and ends at 16 with size 0. col must be below n; it is not checked.
CellRef cellOf(const QByteArray &row, int col)
{
    const char *base = row.constData();
    const quint32 n = word(base);
    const quint32 e = word(base + 4 + 4 * col);
    // The previous word's flag bits are masked off before it is used as an offset.
    const quint32 begin = col == 0 ? 4 * (n + 1) : (word(base + 4 * col) & kOffsetMask);
    CellRef r;
    r.null = (e & kNullBit) != 0;
    r.inlineBlob = (e & kInlineBit) != 0;
    r.data = base + begin;
    r.size = int((e & kOffsetMask) - begin);
    return r;
}

// A null cell stores no bytes, but it still records an end offset equal to the previous one, so
// cellOf's size works out to 0. Offsets must stay below the flag bits covered by kOffsetMask.
QByteArray packRow(const std::vector<Cell> &cells)
{
    const int n = int(cells.size());
    qsizetype size = 4 * (n + 1);
    for (const Cell &c : cells)
        size += c.null ? 0 : c.data.size();
    QByteArray row(size, Qt::Uninitialized);
    char *p = row.data();
    putWord(p, quint32(n));
    quint32 off = quint32(4 * (n + 1));
    for (int i = 0; i < n; ++i) {
        const Cell &c = cells[size_t(i)];
        if (!c.null) {
            std::memcpy(p + off, c.data.constData(), size_t(c.data.size()));
            off += quint32(c.data.size());
        }
        putWord(p + 4 + 4 * i, off | (c.null ? kNullBit : 0) | (c.inlineBlob ? kInlineBit : 0));
    }
    return row;
}

// columns must not exceed the count stored in the row, since cellOf reads the offset words without
// a bounds check.
std::vector<Cell> unpackRow(const QByteArray &row, int columns)
{
    std::vector<Cell> out(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        const CellRef r = cellOf(row, i);
        Cell &c = out[size_t(i)];
        c.null = r.null;
        c.inlineBlob = r.inlineBlob;
        if (!r.null)
            c.data = QByteArray(r.data, r.size);
    }
    return out;
}

// Default-constructed cells are null, so the result is just the header of 4*(columns+1) bytes with
// every column flagged null.
QByteArray emptyRow(int columns)
{
    std::vector<Cell> cells(static_cast<size_t>(columns));
    return packRow(cells);
}

// ---------------------------------------------------------------------------------------
// Dates and times

namespace {
constexpr qint64 kMjdOffset = 2400001; // QDate's Julian day of 1858-11-17 (Firebird day 0)
constexpr ISC_TIME kTicksPerMs = 10;    // Firebird counts 1/10000 s

// Copies at most v.size bytes into a zeroed T, so a short or null cell never reads past its data.
template <typename T> T read(const CellRef &v)
{
    T x{};
    std::memcpy(&x, v.data, std::min(sizeof(T), size_t(v.size)));
    return x;
}

template <typename T> QByteArray bytesOf(const T &x)
{
    return QByteArray(reinterpret_cast<const char *>(&x), sizeof(T));
}

// The loop does not check for overflow, so results are exact only up to n = 18, the largest power
// of ten a qint64 holds.
qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

bool isIntegerType(short t)
{
    return t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64;
}

// The storage width follows sqltype: 2, 4 or otherwise 8 bytes, read as signed values.
qint64 rawInteger(const Column &c, const CellRef &v)
{
    switch (c.sqltype) {
    case SQL_SHORT:
        return read<qint16>(v);
    case SQL_LONG:
        return read<qint32>(v);
    default:
        return read<qint64>(v);
    }
}

} // namespace

// Day 0 maps to Julian day 2400001, which is 1858-11-17.
QDate decodeDate(ISC_DATE d)
{
    return QDate::fromJulianDay(qint64(d) + kMjdOffset);
}

ISC_DATE encodeDate(const QDate &d)
{
    return ISC_DATE(d.toJulianDay() - kMjdOffset);
}

// Integer division drops the fourth fraction digit. For example, 123456789 ticks give 12345678 ms,
// which is 03:25:45.678.
QTime decodeTime(ISC_TIME t)
{
    return QTime::fromMSecsSinceStartOfDay(int(t / kTicksPerMs));
}

// Always yields a multiple of 10 ticks, so a value decoded and encoded again loses its last
// fraction digit.
ISC_TIME encodeTime(const QTime &t)
{
    return ISC_TIME(t.msecsSinceStartOfDay()) * kTicksPerMs;
}

QString dateText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Milliseconds are written only when they are non-zero, so whole seconds give the shorter form.
QString dateTimeText(const QDateTime &dt)
{
    if (dt.time().msec() != 0)
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Tries the date-only formats in order, then falls back to parseDateTime and keeps its date part.
// For example, "2024-03-05 10:00" gives 2024-03-05. Because day-first formats come before any
// month-first one, "01/02/2024" means 1 February. ok must not be null.
QDate parseDate(const QString &text, bool *ok)
{
    const QString s = text.trimmed();
    static const char *const formats[] = {"yyyy-MM-dd", "dd.MM.yyyy", "d.M.yyyy", "dd/MM/yyyy", "d/M/yyyy"};
    for (const char *f : formats) {
        const QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid()) {
            *ok = true;
            return d;
        }
    }
    bool dtOk = false;
    const QDateTime dt = parseDateTime(s, &dtOk);
    *ok = dtOk;
    return dtOk ? dt.date() : QDate();
}

// Replaces the ISO 'T' separator with a space, trims the fraction to three digits, then tries the
// date-time formats. A text that matches only a date format gives midnight of that date; anything
// else sets ok to false and returns an invalid QDateTime.
QDateTime parseDateTime(const QString &text, bool *ok)
{
    QString s = text.trimmed();
    s.replace(u'T', u' ');
    // Firebird writes four fraction digits; Qt reads three.
    const qsizetype dot = s.lastIndexOf(u'.');
    // The dot must come after the last colon, so the dots of "05.03.2024 10:20" are left alone,
    // while "10:20:30.1234" becomes "10:20:30.123".
    if (dot > 0 && s.indexOf(u':') >= 0 && dot > s.lastIndexOf(u':') && s.size() - dot - 1 > 3)
        s.truncate(dot + 4);
    static const char *const formats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                                          "yyyy-MM-dd H:mm:ss",      "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm",
                                          "d.M.yyyy H:mm:ss",        "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm"};
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid()) {
            *ok = true;
            return dt;
        }
    }
    static const char *const dateFormats[] = {"yyyy-MM-dd", "dd.MM.yyyy", "d.M.yyyy", "dd/MM/yyyy", "d/M/yyyy"};
    for (const char *f : dateFormats) {
        const QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid()) {
            *ok = true;
            return QDateTime(d, QTime(0, 0));
        }
    }
    *ok = false;
    return {};
}

// ---------------------------------------------------------------------------------------
// Conversions

namespace {

// Octets become one character per byte through Latin-1. A column with a legacy code page has its
// bytes decoded through that page only when they are not valid UTF-8; everything else is read as
// UTF-8.
QString textOf(const Column &c, const CellRef &v)
{
    const int cs = c.subtype & 0xFF;
    if (cs == kCharsetOctets)
        return QString::fromLatin1(v.data, v.size);
    if (!c.codePage.isEmpty()) {
        const QByteArray raw(v.data, v.size);
        if (!plat::isValidUtf8(raw))
            return plat::decode(raw, c.codePage);
    }
    QString s = QString::fromUtf8(v.data, v.size);
    // A CHAR value arrives padded to its byte length; keep its declared character count.
    if (c.sqltype == SQL_TEXT && bytesPerChar(cs) > 1 && s.size() > c.charLength && c.charLength > 0) {
        qsizetype keep = c.charLength;
        while (keep < s.size() && s.at(keep) != u' ')
            ++keep; // never cut real characters (surrogate pairs count twice in QString)
        s.truncate(keep);
    }
    return s;
}

// Builds exact decimal text without going through double. For example, raw -12345 with scale -2
// gives "-123.45", raw -5 gives "-0.05", and raw 12 with scale 2 gives "1200". Negating as
// -(raw+1)+1 in unsigned form keeps the smallest qint64 from overflowing.
QString scaledText(qint64 raw, int scale)
{
    if (scale >= 0)
        return QString::number(raw * pow10(scale));
    const qint64 p = pow10(-scale);
    const bool neg = raw < 0;
    const quint64 a = neg ? quint64(-(raw + 1)) + 1 : quint64(raw);
    QString frac = QString::number(a % quint64(p)).rightJustified(-scale, u'0');
    return (neg ? QStringLiteral("-") : QString()) + QString::number(a / quint64(p)) + u'.' + frac;
}

[[noreturn]] void conversionError(const QString &value, const QString &kind)
{
    throw Error(QStringLiteral("'%1' is not a valid %2 value").arg(value, kind));
}

// Both an invalid QVariant and one holding nullptr stand for SQL NULL.
bool isNullVariant(const QVariant &v)
{
    return !v.isValid() || v.userType() == QMetaType::Nullptr;
}

// Dates are written as ISO text, doubles with 15 significant digits, and booleans as True/False,
// the same forms cellToString produces.
QString variantText(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::QDate:
        return dateText(v.toDate());
    case QMetaType::QDateTime:
        return dateTimeText(v.toDateTime());
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

bool isTextVariant(const QVariant &v)
{
    return v.userType() == QMetaType::QString || v.userType() == QMetaType::QByteArray;
}

} // namespace

// NULL gives an invalid QVariant. Scaled integers become double, SMALLINT and INTEGER become int,
// octet text stays bytes, and blob contents come from the caller's callback. Unknown types return
// their raw bytes.
QVariant cellToVariant(const Column &c, const CellRef &v, const std::function<QByteArray(const CellRef &)> &blob)
{
    if (v.null)
        return QVariant();
    switch (c.sqltype) {
    case SQL_TEXT:
    case SQL_VARYING:
        if ((c.subtype & 0xFF) == kCharsetOctets)
            return QByteArray(v.data, v.size);
        return textOf(c, v);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (c.scale < 0)
            return cellToDouble(c, v);
        return c.sqltype == SQL_INT64 ? QVariant(cellToInt64(c, v)) : QVariant(int(cellToInt64(c, v)));
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return cellToDouble(c, v);
    case SQL_TYPE_DATE:
        return decodeDate(read<ISC_DATE>(v));
    case SQL_TYPE_TIME:
        return decodeTime(read<ISC_TIME>(v));
    case SQL_TIMESTAMP:
        return cellToDateTime(c, v);
    case SQL_BOOLEAN:
        return read<char>(v) != 0;
    case SQL_BLOB:
        return blob(v);
    default:
        return QByteArray(v.data, v.size);
    }
}

// Numbers keep their exact decimal form through scaledText, and text blobs use the column's legacy
// code page only when the bytes are not valid UTF-8. Unknown types are shown as hex. NULL gives a
// null QString.
QString cellToString(const Column &c, const CellRef &v, const std::function<QByteArray(const CellRef &)> &blob)
{
    if (v.null)
        return QString();
    switch (c.sqltype) {
    case SQL_TEXT:
    case SQL_VARYING:
        return textOf(c, v);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return scaledText(rawInteger(c, v), c.scale);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QString::number(cellToDouble(c, v), 'g', 15);
    case SQL_TYPE_DATE:
        return dateText(decodeDate(read<ISC_DATE>(v)));
    case SQL_TYPE_TIME:
        return decodeTime(read<ISC_TIME>(v)).toString(QStringLiteral("HH:mm:ss"));
    case SQL_TIMESTAMP:
        return dateTimeText(cellToDateTime(c, v));
    case SQL_BOOLEAN:
        return read<char>(v) ? QStringLiteral("True") : QStringLiteral("False");
    case SQL_BLOB: {
        const QByteArray bytes = blob(v);
        if (!c.codePage.isEmpty() && !plat::isValidUtf8(bytes))
            return plat::decode(bytes, c.codePage);
        return QString::fromUtf8(bytes);
    }
    default:
        return QString::fromLatin1(QByteArray(v.data, v.size).toHex());
    }
}

qint64 cellToInt64(const Column &c, const CellRef &v)
{
    if (v.null)
        return 0;
    if (isIntegerType(c.sqltype)) {
        const qint64 raw = rawInteger(c, v);
        if (c.scale >= 0)
            return raw * pow10(c.scale);
        return qint64(std::llround(double(raw) / double(pow10(-c.scale))));
    }
    switch (c.sqltype) {
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return qint64(std::llround(cellToDouble(c, v)));
    case SQL_BOOLEAN:
        return read<char>(v) ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING: {
        const QString s = textOf(c, v).trimmed();
        bool ok = false;
        const qint64 r = s.toLongLong(&ok);
        if (!ok)
            conversionError(s, QStringLiteral("integer"));
        return r;
    }
    default:
        throw Error(QStringLiteral("Field %1 cannot be read as an integer").arg(c.name));
    }
}

// NULL reads as 0. Booleans fall through to cellToInt64 and give 0 or 1, while dates and times
// reach its default branch and throw there.
double cellToDouble(const Column &c, const CellRef &v)
{
    if (v.null)
        return 0;
    if (isIntegerType(c.sqltype)) {
        const qint64 raw = rawInteger(c, v);
        return c.scale >= 0 ? double(raw * pow10(c.scale)) : double(raw) / double(pow10(-c.scale));
    }
    switch (c.sqltype) {
    case SQL_FLOAT:
        return read<float>(v);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return read<double>(v);
    case SQL_TEXT:
    case SQL_VARYING: {
        const QString s = textOf(c, v).trimmed();
        bool ok = false;
        const double r = s.toDouble(&ok);
        if (!ok)
            conversionError(s, QStringLiteral("floating point"));
        return r;
    }
    default:
        return double(cellToInt64(c, v));
    }
}

// A time-only value is placed on 1899-12-30. Text is handed to parseDateTime, which trims it
// itself.
QDateTime cellToDateTime(const Column &c, const CellRef &v)
{
    if (v.null)
        return QDateTime();
    switch (c.sqltype) {
    case SQL_TIMESTAMP: {
        const ISC_TIMESTAMP ts = read<ISC_TIMESTAMP>(v);
        return QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
    }
    case SQL_TYPE_DATE:
        return QDateTime(decodeDate(read<ISC_DATE>(v)), QTime(0, 0));
    case SQL_TYPE_TIME:
        return QDateTime(QDate(1899, 12, 30), decodeTime(read<ISC_TIME>(v)));
    case SQL_TEXT:
    case SQL_VARYING: {
        const QString s = textOf(c, v);
        bool ok = false;
        const QDateTime dt = parseDateTime(s, &ok);
        if (!ok)
            conversionError(s, QStringLiteral("date and time"));
        return dt;
    }
    default:
        throw Error(QStringLiteral("Field %1 cannot be read as a date").arg(c.name));
    }
}

// Turns an input value into a cell for the column's type. NULL variants, blank strings for
// non-text fields and invalid dates or timestamps give a null cell; values out of range or
// unreadable throw. For example, "12.345" for a column with scale -2 becomes 1234.5, which rounds
// to 1235.
Cell cellFromVariant(const Column &c, const QVariant &value)
{
    Cell cell;
    if (isNullVariant(value))
        return cell;
    cell.null = false;
    const bool text = isTextVariant(value);
    const QString s = text && value.userType() == QMetaType::QString ? value.toString() : QString();
    // An empty text clears a field of any type but text and blob (as typed input does).
    if (value.userType() == QMetaType::QString && s.trimmed().isEmpty() && !c.isText() && !c.isBlob())
        return Cell();

    switch (c.sqltype) {
    case SQL_TEXT:
    case SQL_VARYING:
        // A QByteArray is stored as given; any other value goes in as its variantText in UTF-8.
        cell.data = value.userType() == QMetaType::QByteArray ? value.toByteArray() : variantText(value).toUtf8();
        return cell;
    case SQL_BLOB:
        // inlineBlob marks the data as the blob's content, not its id; bind later writes it into a
        // new blob.
        cell.inlineBlob = true;
        cell.data = value.userType() == QMetaType::QByteArray ? value.toByteArray() : variantText(value).toUtf8();
        return cell;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        qint64 raw;
        if (c.scale < 0) {
            bool ok = true;
            const double d = text ? variantText(value).trimmed().toDouble(&ok) : value.toDouble(&ok);
            if (!ok)
                conversionError(variantText(value), QStringLiteral("floating point"));
            raw = std::llround(d * double(pow10(-c.scale)));
        } else {
            bool ok = true;
            raw = text ? variantText(value).trimmed().toLongLong(&ok) : value.toLongLong(&ok);
            // A non-text value that toLongLong rejects but that converts to double is rounded to
            // the nearest integer.
            if (!ok && !text && value.canConvert<double>()) {
                raw = std::llround(value.toDouble(&ok));
            }
            if (!ok)
                conversionError(variantText(value), QStringLiteral("integer"));
        }
        // Out-of-range values throw instead of being truncated; for example, 40000 cannot go into
        // a SMALLINT.
        if (c.sqltype == SQL_SHORT) {
            if (raw < std::numeric_limits<qint16>::min() || raw > std::numeric_limits<qint16>::max())
                throw Error(QStringLiteral("%1 is not a valid value for field %2").arg(raw).arg(c.name));
            cell.data = bytesOf(qint16(raw));
        } else if (c.sqltype == SQL_LONG) {
            if (raw < std::numeric_limits<qint32>::min() || raw > std::numeric_limits<qint32>::max())
                throw Error(QStringLiteral("%1 is not a valid value for field %2").arg(raw).arg(c.name));
            cell.data = bytesOf(qint32(raw));
        } else {
            cell.data = bytesOf(qint64(raw));
        }
        return cell;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        bool ok = true;
        const double d = text ? variantText(value).trimmed().toDouble(&ok) : value.toDouble(&ok);
        if (!ok)
            conversionError(variantText(value), QStringLiteral("floating point"));
        cell.data = c.sqltype == SQL_FLOAT ? bytesOf(float(d)) : bytesOf(d);
        return cell;
    }
    case SQL_TYPE_DATE: {
        QDate d;
        if (value.userType() == QMetaType::QDate)
            d = value.toDate();
        else if (value.userType() == QMetaType::QDateTime)
            d = value.toDateTime().date();
        else {
            bool ok = false;
            d = parseDate(variantText(value), &ok);
            if (!ok)
                conversionError(variantText(value), QStringLiteral("date"));
        }
        // A default QDate passed in a variant has no valid date, so the field is stored as NULL.
        if (!d.isValid())
            return Cell();
        cell.data = bytesOf(encodeDate(d));
        return cell;
    }
    case SQL_TYPE_TIME: {
        QTime t;
        if (value.userType() == QMetaType::QTime)
            t = value.toTime();
        else if (value.userType() == QMetaType::QDateTime)
            t = value.toDateTime().time();
        else {
            // Only "H:mm:ss" and then "H:mm" are accepted, so a time with a fraction of a second
            // fails here.
            t = QTime::fromString(variantText(value).trimmed(), QStringLiteral("H:mm:ss"));
            if (!t.isValid())
                t = QTime::fromString(variantText(value).trimmed(), QStringLiteral("H:mm"));
            if (!t.isValid())
                conversionError(variantText(value), QStringLiteral("time"));
        }
        cell.data = bytesOf(encodeTime(t));
        return cell;
    }
    case SQL_TIMESTAMP: {
        QDateTime dt;
        if (value.userType() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (value.userType() == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else {
            bool ok = false;
            dt = parseDateTime(variantText(value), &ok);
            if (!ok)
                conversionError(variantText(value), QStringLiteral("date and time"));
        }
        if (!dt.isValid())
            return Cell();
        ISC_TIMESTAMP ts;
        ts.timestamp_date = encodeDate(dt.date());
        ts.timestamp_time = encodeTime(dt.time());
        cell.data = bytesOf(ts);
        return cell;
    }
    case SQL_BOOLEAN: {
        bool b;
        if (text) {
            const QString t = variantText(value).trimmed().toLower();
            // Only "true", "1" and "y" (in any case, with surrounding spaces allowed) mean true;
            // any other text means false and raises no error.
            b = t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("y");
        } else {
            b = value.toBool();
        }
        cell.data = QByteArray(1, b ? 1 : 0);
        return cell;
    }
    default:
        cell.data = value.toByteArray();
        return cell;
    }
}

// Text columns are sent as SQL_TEXT with the column's character set. A blob keeps blobId unless
// the cell holds inline content, so bind writes that content first. Every other type keeps the
// column's own type, scale and subtype.
Param paramFromCell(const Column &c, const Cell &cell)
{
    Param p;
    if (cell.null)
        return p;
    p.null = false;
    p.data = cell.data;
    if (c.isText()) {
        p.sqltype = SQL_TEXT;
        p.subtype = c.subtype;
    } else if (c.isBlob()) {
        p.sqltype = SQL_BLOB;
        p.subtype = c.subtype;
        p.blobId = !cell.inlineBlob;
    } else {
        p.sqltype = c.sqltype;
        p.scale = c.scale;
        p.subtype = c.subtype;
    }
    return p;
}

// Every integer kind, bool included, is sent as INT64, and floats are sent as double. Strings go
// as UTF-8 text, byte arrays as text with no character set, and anything else as its variantText.
Param paramFromVariant(const QVariant &value)
{
    Param p;
    if (isNullVariant(value))
        return p;
    p.null = false;
    switch (value.userType()) {
    case QMetaType::QString:
        p.sqltype = SQL_TEXT;
        p.subtype = kCharsetUtf8;
        p.data = value.toString().toUtf8();
        break;
    case QMetaType::QByteArray:
        p.sqltype = SQL_TEXT;
        p.subtype = kCharsetNone;
        p.data = value.toByteArray();
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        p.sqltype = SQL_INT64;
        p.data = bytesOf(qint64(value.toLongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        p.sqltype = SQL_DOUBLE;
        p.data = bytesOf(value.toDouble());
        break;
    case QMetaType::QDate:
        p.sqltype = SQL_TYPE_DATE;
        p.data = bytesOf(encodeDate(value.toDate()));
        break;
    case QMetaType::QTime:
        p.sqltype = SQL_TYPE_TIME;
        p.data = bytesOf(encodeTime(value.toTime()));
        break;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        ISC_TIMESTAMP ts;
        ts.timestamp_date = encodeDate(dt.date());
        ts.timestamp_time = encodeTime(dt.time());
        p.sqltype = SQL_TIMESTAMP;
        p.data = bytesOf(ts);
        break;
    }
    default:
        p.sqltype = SQL_TEXT;
        p.subtype = kCharsetUtf8;
        p.data = variantText(value).toUtf8();
        break;
    }
    return p;
}

// ---------------------------------------------------------------------------------------
// Blobs

QByteArray readBlob(Database *db, Transaction *tr, const ISC_QUAD &id)
{
    // Reads segments of up to 32768 bytes. isc_segment means only part of a segment fit and
    // reading continues; isc_segstr_eof ends the loop. On a failure the blob is closed with a
    // separate status vector, so the thrown error keeps the original codes.
    tr->ensureStarted();
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD bid = id;
    isc_open_blob2(status, dbh(db), trh(tr), &blob, &bid, 0, nullptr);
    check(status);
    QByteArray out;
    char buf[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof buf, buf);
        if (rc == isc_segstr_eof)
            break;
        if (rc != 0 && rc != isc_segment) {
            const Error e = makeError(status);
            ISC_STATUS_ARRAY s2;
            isc_close_blob(s2, &blob);
            throw e;
        }
        out.append(buf, got);
    }
    isc_close_blob(status, &blob);
    db->trace(TraceFlag::Blob, db->objectName(), QStringLiteral("[Blob read] %1 bytes").arg(out.size()));
    return out;
}

// Creates a blob in the transaction and writes it in pieces of at most 32767 bytes, since a
// segment length is an unsigned short. Empty data gives an empty blob. If a write fails, the blob
// is cancelled before the error is thrown.
ISC_QUAD writeBlob(Database *db, Transaction *tr, const QByteArray &data)
{
    tr->ensureStarted();
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    isc_create_blob2(status, dbh(db), trh(tr), &blob, &id, 0, nullptr);
    check(status);
    qsizetype pos = 0;
    while (pos < data.size()) {
        const unsigned short n = static_cast<unsigned short>(std::min<qsizetype>(data.size() - pos, 32767));
        isc_put_segment(status, &blob, n, data.constData() + pos);
        if (failed(status)) {
            const Error e = makeError(status);
            ISC_STATUS_ARRAY s2;
            isc_cancel_blob(s2, &blob);
            throw e;
        }
        pos += n;
    }
    isc_close_blob(status, &blob);
    check(status);
    db->trace(TraceFlag::Blob, db->objectName(), QStringLiteral("[Blob write] %1 bytes").arg(data.size()));
    return id;
}

// ---------------------------------------------------------------------------------------
// Statements

namespace {

XSQLDA *da(std::vector<char> &buf)
{
    return reinterpret_cast<XSQLDA *>(buf.data());
}

// Always allocates at least one slot, so sqlvar[0] can be addressed and sqln is positive even for
// n = 0. The buffer is zero-filled.
void allocDa(std::vector<char> &buf, int n)
{
    buf.assign(XSQLDA_LENGTH(std::max(n, 1)), 0);
    XSQLDA *d = da(buf);
    d->version = SQLDA_VERSION1;
    d->sqln = short(std::max(n, 1));
}

// Rounds up to the next multiple of 8; for example, 13 gives 16 and 16 stays 16.
size_t align8(size_t x)
{
    return (x + 7) & ~size_t(7);
}

} // namespace

// A null database is allowed: the statement is then neither registered nor able to prepare.
Statement::Statement(Database *db, const QString &owner) : db_(db), owner_(owner)
{
    if (db_)
        db_->registerStatement(this);
}

Statement::~Statement()
{
    release();
    if (db_)
        db_->unregisterStatement(this);
}

// The engine handle is freed only while the database is connected; otherwise it is just forgotten.
// After release, the next prepare allocates a new handle.
void Statement::release()
{
    if (handle_ != 0 && db_ && db_->Connected()) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &handle_, DSQL_drop);
    }
    handle_ = 0;
    prepared_ = false;
    cursorOpen_ = false;
}

// Needs a started transaction. Any open cursor is closed first. The handle is allocated once and
// reused by later prepares, and the output area starts with 32 slots, which describe enlarges if
// more columns come back.
void Statement::prepare(Transaction *tr, const QString &sql)
{
    if (!db_ || !db_->Connected())
        throw Error(QStringLiteral("%1: the database is not connected").arg(owner_));
    tr->ensureStarted();
    closeCursor();
    ISC_STATUS_ARRAY status;
    if (handle_ == 0) {
        isc_dsql_allocate_statement(status, dbh(db_), &handle_);
        check(status);
        db_->trace(TraceFlag::Statement, owner_, QStringLiteral("[Allocate statement]"));
    }
    prepared_ = false;
    sql_ = sql;
    const QByteArray text = sql.toUtf8();
    allocDa(outDa_, 32);
    db_->trace(TraceFlag::Prepare, owner_, QStringLiteral("[Prepare] ") + sql);
    // The dialect is the database's own, so the SQL is parsed the same way as the rest of the
    // connection's statements.
    isc_dsql_prepare(status, trh(tr), &handle_, 0, text.constData(), static_cast<unsigned short>(db_->SQLDialect()),
                     da(outDa_));
    if (failed(status)) {
        const Error e = makeError(status);
        db_->trace(TraceFlag::Error, owner_, QStringLiteral("[Error] ") + sql + u'\n' + e.message());
        throw e;
    }
    describe();
    prepared_ = true;
    // A DDL statement clears the database's cached primary keys and marks them unread, so they are
    // read again later.
    if (type_ == isc_info_sql_stmt_ddl) { // the tables' keys may change
        db_->primaryKeys.clear();
        db_->primaryKeysRead = false;
    }
}

// Reads the statement type, then sizes one output buffer for all columns and points each XSQLVAR
// into it, then describes the input parameters. The info answer is the item, a 2-byte length, then
// the value.
void Statement::describe()
{
    ISC_STATUS_ARRAY status;
    // Statement type.
    const char items[] = {isc_info_sql_stmt_type};
    char info[32];
    isc_dsql_sql_info(status, &handle_, short(sizeof items), items, short(sizeof info), info);
    check(status);
    type_ = 0;
    if (info[0] == isc_info_sql_stmt_type) {
        const short len = short(isc_vax_integer(info + 1, 2));
        type_ = int(isc_vax_integer(info + 3, len));
    }

    // Output.
    if (da(outDa_)->sqld > da(outDa_)->sqln) {
        const int n = da(outDa_)->sqld;
        allocDa(outDa_, n);
        isc_dsql_describe(status, &handle_, SQLDA_VERSION1, da(outDa_));
        check(status);
    }
    XSQLDA *out = da(outDa_);
    const int n = out->sqld;
    cols_.assign(size_t(n), Column());
    size_t size = 0;
    std::vector<size_t> offsets(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        XSQLVAR &v = out->sqlvar[i];
        Column &c = cols_[size_t(i)];
        c.name = QString::fromUtf8(v.aliasname, v.aliasname_length);
        if (c.name.isEmpty())
            c.name = QString::fromUtf8(v.sqlname, v.sqlname_length);
        // The low bit of sqltype is the nullable flag and is kept apart from the type.
        c.sqltype = short(v.sqltype & ~1);
        c.nullable = (v.sqltype & 1) != 0;
        c.subtype = v.sqlsubtype;
        c.scale = v.sqlscale;
        c.length = v.sqllen;
        // Characters come from bytes divided by the most bytes a character can take; for example,
        // a UTF8 CHAR(10) has sqllen 40, giving 10.
        c.charLength = c.isText() ? v.sqllen / bytesPerChar(v.sqlsubtype) : 0;
        // Text without a character set; for a text blob the server gives the character
        // set in the scale.
        if ((c.isText() && (c.subtype & 0xFF) == kCharsetNone) ||
            (c.isBlob() && c.subtype == 1 && (c.scale & 0xFF) == kCharsetNone))
            c.codePage = db_->legacyCodePage();
        // Each column's data starts at an 8-byte boundary. VARYING data has a 2-byte length
        // prefix, and the indicator follows at the next boundary. For example, a VARYING of sqllen
        // 10 at 0 uses bytes 0..12, its indicator sits at 16, and the next column starts at 24.
        size = align8(size);
        offsets[size_t(i)] = size;
        size += size_t(v.sqllen) + (c.sqltype == SQL_VARYING ? 2 : 0);
        size = align8(size);
        size += sizeof(ISC_SHORT);
    }
    // The total is rounded up and 8 spare bytes are added after the last indicator.
    outBuf_.assign(align8(size) + 8, 0);
    for (int i = 0; i < n; ++i) {
        XSQLVAR &v = out->sqlvar[i];
        // Every column is marked nullable, so the engine always writes an indicator, which
        // packOutput reads.
        v.sqltype = short(v.sqltype | 1);
        v.sqldata = outBuf_.data() + offsets[size_t(i)];
        const size_t dataLen = size_t(v.sqllen) + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0);
        v.sqlind = reinterpret_cast<ISC_SHORT *>(outBuf_.data() + align8(offsets[size_t(i)] + dataLen));
    }

    // Input.
    allocDa(inDa_, 8);
    isc_dsql_describe_bind(status, &handle_, SQLDA_VERSION1, da(inDa_));
    check(status);
    if (da(inDa_)->sqld > da(inDa_)->sqln) {
        const int m = da(inDa_)->sqld;
        allocDa(inDa_, m);
        isc_dsql_describe_bind(status, &handle_, SQLDA_VERSION1, da(inDa_));
        check(status);
    }
    const int m = da(inDa_)->sqld;
    // A copy of the parameter descriptions is kept because bind overwrites in->sqlvar on every
    // call.
    inDesc_.assign(da(inDa_)->sqlvar, da(inDa_)->sqlvar + m);
    inInd_.assign(size_t(m), 0);
    size_t maxLen = 8;
    for (const XSQLVAR &v : inDesc_)
        maxLen = std::max(maxLen, size_t(v.sqllen) + 2);
    // Null parameters point at this zeroed buffer. It is as large as the largest parameter plus 2,
    // and at least 8 bytes, so the engine always reads valid memory.
    nullBuf_.assign(maxLen, 0);
}

bool Statement::paramIsBlob(int i) const
{
    return (inDesc_[size_t(i)].sqltype & ~1) == SQL_BLOB;
}

bool Statement::paramIsText(int i) const
{
    const short t = short(inDesc_[size_t(i)].sqltype & ~1);
    return t == SQL_TEXT || t == SQL_VARYING;
}

short Statement::paramSubtype(int i) const
{
    return inDesc_[size_t(i)].sqlsubtype;
}

// The number of params must equal the statement's parameter count. They are copied into
// boundParams_, whose buffers the XSQLVARs point at, so those pointers stay valid until the next
// bind. A NULL parameter gets indicator -1.
void Statement::bind(Transaction *tr, const std::vector<Param> &params)
{
    const int m = paramCount();
    if (int(params.size()) != m)
        throw Error(QStringLiteral("%1: the statement takes %2 parameters, %3 were given")
                        .arg(owner_)
                        .arg(m)
                        .arg(params.size()));
    boundParams_ = params;
    XSQLDA *in = da(inDa_);
    in->sqld = short(m);
    for (int i = 0; i < m; ++i) {
        Param &p = boundParams_[size_t(i)];
        XSQLVAR &v = in->sqlvar[i];
        const XSQLVAR &d = inDesc_[size_t(i)];
        v = d;
        v.sqlind = &inInd_[size_t(i)];
        if (p.null) {
            v.sqltype = short(d.sqltype | 1);
            v.sqldata = nullBuf_.data();
            inInd_[size_t(i)] = -1;
            continue;
        }
        inInd_[size_t(i)] = 0;
        const short dtype = short(d.sqltype & ~1);
        if (dtype == SQL_BLOB && !p.blobId) {
            // The value goes into a new blob, whose id is the parameter.
            const ISC_QUAD id = writeBlob(db_, tr, p.data);
            p.data = QByteArray(reinterpret_cast<const char *>(&id), sizeof id);
            p.sqltype = SQL_BLOB;
            p.blobId = true;
        }
        if (p.sqltype == SQL_TEXT) {
            // sqllen is a short, so text longer than 32767 bytes is rejected instead of being cut.
            if (p.data.size() > 32767)
                throw Error(QStringLiteral("%1: a text parameter is longer than 32767 bytes").arg(owner_));
            v.sqltype = SQL_TEXT | 1;
            v.sqllen = short(p.data.size());
            v.sqlscale = 0;
            // Text for a text parameter keeps its character set; text for a number or a
            // date is read by the server as plain characters.
            const bool toText = dtype == SQL_TEXT || dtype == SQL_VARYING;
            v.sqlsubtype = toText ? (p.subtype == kCharsetNone ? d.sqlsubtype : p.subtype) : short(kCharsetNone);
        } else if (p.sqltype == SQL_INT64 && dtype == SQL_BOOLEAN) {
            qint64 x = 0;
            std::memcpy(&x, p.data.constData(), sizeof x);
            p.data = QByteArray(1, x != 0 ? 1 : 0);
            v.sqltype = SQL_BOOLEAN | 1;
            v.sqllen = 1;
        } else {
            v.sqltype = short(p.sqltype | 1);
            v.sqlscale = p.scale;
            v.sqlsubtype = p.sqltype == SQL_BLOB ? d.sqlsubtype : p.subtype;
            v.sqllen = short(p.data.size());
        }
        // data() detaches the copy in boundParams_ if needed and points the engine at it;
        // boundParams_ must not change before execute.
        v.sqldata = p.data.data();
    }
}

// Needs a prepared statement. The order is: start the transaction, close any open cursor, bind,
// then execute. A select opens a cursor for fetch; a non-select with output columns uses execute2,
// which fills the output area with its single row; anything else runs plainly.
void Statement::execute(Transaction *tr, const std::vector<Param> &params)
{
    if (!prepared_)
        throw Error(QStringLiteral("%1: the statement is not prepared").arg(owner_));
    tr->ensureStarted();
    closeCursor();
    bind(tr, params);
    ISC_STATUS_ARRAY status;
    const XSQLDA *in = paramCount() > 0 ? da(inDa_) : nullptr;
    if (db_->traces(TraceFlag::Execute))
        db_->trace(TraceFlag::Execute, owner_, QStringLiteral("[Execute] ") + sql_);
    if (isSelect()) {
        isc_dsql_execute(status, trh(tr), &handle_, SQLDA_VERSION1, in);
        if (!failed(status))
            cursorOpen_ = true;
    } else if (!cols_.empty()) {
        isc_dsql_execute2(status, trh(tr), &handle_, SQLDA_VERSION1, in, da(outDa_));
    } else {
        isc_dsql_execute(status, trh(tr), &handle_, SQLDA_VERSION1, in);
    }
    if (failed(status)) {
        const Error e = makeError(status);
        db_->trace(TraceFlag::Error, owner_, QStringLiteral("[Error] ") + sql_ + u'\n' + e.message());
        throw e;
    }
}

bool Statement::fetch()
{
    if (!cursorOpen_)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &handle_, SQLDA_VERSION1, da(outDa_));
    // 100 is the end-of-rows code. The cursor is closed, so later calls return false without
    // asking the engine.
    if (rc == 100) {
        closeCursor();
        if (db_->traces(TraceFlag::Fetch))
            db_->trace(TraceFlag::Fetch, owner_, QStringLiteral("[Fetch] end of ") + sql_);
        return false;
    }
    if (failed(status)) {
        const Error e = makeError(status);
        // The cursor is closed on an error too, so the next fetch returns false instead of
        // repeating the error.
        closeCursor();
        db_->trace(TraceFlag::Error, owner_, QStringLiteral("[Error] ") + sql_ + u'\n' + e.message());
        throw e;
    }
    return true;
}

// DSQL_close ends only the cursor. The prepared statement and its handle stay usable for another
// execute.
void Statement::closeCursor()
{
    if (!cursorOpen_)
        return;
    cursorOpen_ = false;
    if (handle_ != 0 && db_ && db_->Connected()) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &handle_, DSQL_close);
    }
}

// Copies the current output row into the packed layout that cellOf reads. A first pass sizes the
// row and a second copies the data. NULL columns take no bytes. A VARYING column copies only as
// many bytes as its length prefix gives, while every other type copies its full sqllen.
QByteArray Statement::packOutput() const
{
    const XSQLDA *out = reinterpret_cast<const XSQLDA *>(outDa_.data());
    const int n = int(cols_.size());
    qsizetype size = 4 * (n + 1);
    for (int i = 0; i < n; ++i) {
        const XSQLVAR &v = out->sqlvar[i];
        if (*v.sqlind == -1)
            continue;
        if (cols_[size_t(i)].sqltype == SQL_VARYING) {
            ISC_SHORT len;
            std::memcpy(&len, v.sqldata, 2);
            size += len;
        } else {
            size += v.sqllen;
        }
    }
    QByteArray row(size, Qt::Uninitialized);
    char *p = row.data();
    putWord(p, quint32(n));
    quint32 off = quint32(4 * (n + 1));
    for (int i = 0; i < n; ++i) {
        const XSQLVAR &v = out->sqlvar[i];
        quint32 flags = 0;
        if (*v.sqlind == -1) {
            flags = kNullBit;
        } else if (cols_[size_t(i)].sqltype == SQL_VARYING) {
            ISC_SHORT len;
            std::memcpy(&len, v.sqldata, 2);
            std::memcpy(p + off, v.sqldata + 2, size_t(len));
            off += quint32(len);
        } else {
            std::memcpy(p + off, v.sqldata, size_t(v.sqllen));
            off += quint32(v.sqllen);
        }
        putWord(p + 4 + 4 * i, off | flags);
    }
    return row;
}

// Adds up the insert, update and delete counts from isc_info_sql_records; select counts are
// ignored. Parsing starts at info+3 to skip the item byte and its 2-byte length, and each sub-item
// is a byte, a 2-byte length and a value.
qint64 Statement::rowsAffected()
{
    ISC_STATUS_ARRAY status;
    const char items[] = {isc_info_sql_records};
    char info[128];
    isc_dsql_sql_info(status, &handle_, short(sizeof items), items, short(sizeof info), info);
    check(status);
    if (info[0] != isc_info_sql_records)
        return 0;
    qint64 total = 0;
    const char *p = info + 3;
    const char *end = info + sizeof info;
    while (p < end && *p != isc_info_end) {
        const char item = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        const qint64 value = isc_vax_integer(p, len);
        p += len;
        if (item == isc_info_req_insert_count || item == isc_info_req_update_count ||
            item == isc_info_req_delete_count)
            total += value;
    }
    return total;
}

// Returns an empty string before prepare or when the engine gives no plan. The length read from
// the answer is capped at the 4096-byte buffer, less its 3-byte header.
QString Statement::plan()
{
    if (!prepared_)
        return QString();
    ISC_STATUS_ARRAY status;
    const char items[] = {isc_info_sql_get_plan};
    std::vector<char> info(4096);
    isc_dsql_sql_info(status, &handle_, short(sizeof items), items, short(info.size()), info.data());
    check(status);
    if (info[0] != isc_info_sql_get_plan)
        return QString();
    const int len = int(isc_vax_integer(info.data() + 1, 2));
    return QString::fromUtf8(info.data() + 3, std::min<int>(len, int(info.size()) - 3)).trimmed();
}

} // namespace plat::db::detail

namespace plat::db {
// Sets the free room checkLockFolderRoom requires. Free room is never negative, so 0 or less turns
// the check off.
void setRequiredLockFolderRoom(qint64 bytes)
{
    detail::requiredRoom() = bytes;
}
} // namespace plat::db
