#include "core/SyncSchema.h"

#include "core/SessionLog.h"
#include "core/SyncSchemaSql.h"
#include "platform/Checkpoint.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/db/Db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace syncschema {

namespace {

using plat::db::Database;
using plat::db::Transaction;

const QString kOwner = QStringLiteral("SyncSchema");

QString withoutComments(const QString &script)
{
    static const QRegularExpression block(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression line(QStringLiteral("--[^\\n]*"));
    return QString(script).remove(block).remove(line);
}

// Columns added to a table after earlier versions had made it (the table's CREATE statement
// has them: a table made now has them already).
struct AddedColumn {
    const char *table;
    const char *column;
    const char *type;
};
constexpr const char *kCardIdType = "CHAR(16) CHARACTER SET OCTETS";
constexpr AddedColumn kAddedColumns[] = {{"CARD_VERSIONS", "VERSION_MORE", "BLOB SUB_TYPE BINARY"},
                                         {"CARD_VERSIONS", "WRITES", "BLOB SUB_TYPE BINARY"},
                                         {"CARD_VERSIONS", "ROW_TRANS", "BIGINT"},
                                         {"REPLICA", "LEARNT", "SMALLINT"},
                                         // The card every row holds: the client tables' and the rows that follow a client.
                                         {"CLIENTS", "CARD_ID", kCardIdType},
                                         {"TABLE1", "CARD_ID", kCardIdType},
                                         {"DOTS", "CARD_ID", kCardIdType},
                                         {"TESTS", "CARD_ID", kCardIdType},
                                         {"INQUIRER_CLIENT", "CARD_ID", kCardIdType},
                                         {"TEST_RESULTS", "CARD_ID", kCardIdType},
                                         {"COLOR", "CARD_ID", kCardIdType},
                                         {"NEEDLE", "CARD_ID", kCardIdType},
                                         {"INQUIRER_BUFER", "CARD_ID", kCardIdType},
                                         {"INQUIRER_TREATMENT", "CARD_ID", kCardIdType}};

// The condition on RDB$RELATION_FIELDS that reads the added columns a database has.
QString addedColumnsThere()
{
    QStringList each;
    for (const AddedColumn &a : kAddedColumns)
        each << QStringLiteral("(RDB$RELATION_NAME = '%1' AND RDB$FIELD_NAME = '%2')")
                    .arg(QLatin1String(a.table), QLatin1String(a.column));
    return each.join(QLatin1String(" OR "));
}

// The objects the connected database has, by name (trimmed, as stored): its tables, the added
// columns it has, its indexes, its active triggers as "name table", and every trigger by its
// name alone. One statement reads them all: this runs at every synchronisation.
struct Present {
    QSet<QString> tables;
    QSet<QString> columns; // "table column", of kAddedColumns
    QSet<QString> indexes;
    QSet<QString> activeTriggers;
    QSet<QString> anyTrigger;
};

Present presentObjects(Database *db, Transaction *tr)
{
    Present p;
    const QList<QVariantList> rows = plat::db::selectRows(
        db, tr, kOwner,
        QStringLiteral("SELECT 'T', RDB$RELATION_NAME, NULL FROM RDB$RELATIONS "
                       "UNION ALL SELECT 'C', RDB$FIELD_NAME, RDB$RELATION_NAME FROM RDB$RELATION_FIELDS WHERE %1 "
                       "UNION ALL SELECT 'I', RDB$INDEX_NAME, NULL FROM RDB$INDICES "
                       "UNION ALL SELECT IIF(COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0, 'A', 'N'), RDB$TRIGGER_NAME, "
                       "RDB$RELATION_NAME FROM RDB$TRIGGERS")
            .arg(addedColumnsThere()));
    for (const QVariantList &row : rows) {
        const QString kind = row.value(0).toString();
        const QString name = row.value(1).toString().trimmed();
        if (kind == QLatin1String("T")) {
            p.tables.insert(name);
        } else if (kind == QLatin1String("C")) {
            p.columns.insert(row.value(2).toString().trimmed() + u' ' + name);
        } else if (kind == QLatin1String("I")) {
            p.indexes.insert(name);
        } else {
            p.anyTrigger.insert(name);
            if (kind == QLatin1String("A"))
                p.activeTriggers.insert(name + u' ' + row.value(2).toString().trimmed());
        }
    }
    return p;
}

// Older versions' triggers: the one that kept the stamps of its rules (whose counting could
// overflow on a damaged stamp), which the versions of core/CardStore.h replaced; the one that
// marked a card's writes without a dot of each write, which the trigger of its writes replaced;
// and that one, which found a row's card by its code, which the trigger of a row's writes (by
// the card the row holds) replaced.
QStringList obsoleteTriggers(Side side)
{
    const QString table = side == Side::Working ? QStringLiteral("CLIENTS") : QStringLiteral("TABLE1");
    return {table + QStringLiteral("_STAMPS"), table + QStringLiteral("_VERSIONS"), table + QStringLiteral("_CARD_WRITES")};
}

// What ensure gives a database of the side.
QList<Statement> objectsOf(Side side)
{
    return side == Side::Shared ? statements(side) + lockStatements() : statements(side);
}

QList<Statement> missingOf(Database *db, Side side)
{
    Transaction tr;
    tr.setObjectName(kOwner);
    tr.setDefaultDatabase(db);
    try {
        const Present present = presentObjects(db, &tr);
        tr.Commit();
        QList<Statement> missing;
        for (const Statement &s : objectsOf(side)) {
            const bool there = s.kind == QLatin1String("TABLE") ? present.tables.contains(s.name)
                               : s.kind == QLatin1String("INDEX") ? present.indexes.contains(s.name)
                                                                  : present.activeTriggers.contains(s.name + u' ' + s.table);
            if (!there)
                missing << s;
        }
        // Added columns first: the indexes and triggers made after them may use them.
        auto at = missing.begin();
        for (const AddedColumn &a : kAddedColumns) {
            const QString table = QString::fromLatin1(a.table);
            const QString column = QString::fromLatin1(a.column);
            if (present.tables.contains(table) && !present.columns.contains(table + u' ' + column))
                at = std::next(missing.insert(at, Statement{QStringLiteral("COLUMN"), column, table,
                                                            QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table, column, QString::fromLatin1(a.type))}));
        }
        // The triggers of older versions that keep what no one reads any more.
        for (const QString &obsolete : obsoleteTriggers(side))
            if (present.anyTrigger.contains(obsolete))
                missing << Statement{QStringLiteral("DROP"), obsolete, QString(), QStringLiteral("DROP TRIGGER ") + obsolete};
        return missing;
    } catch (...) {
        try {
            tr.Rollback();
        } catch (const plat::db::Error &) {
        }
        throw;
    }
}

// Makes the statements in one transaction (rolled back when one fails), then runs the
// writes that need them in a second one.
void make(Database *db, const QList<Statement> &missing, const QStringList &writes)
{
    Transaction tr;
    tr.setObjectName(kOwner);
    tr.setDefaultDatabase(db);
    try {
        for (const Statement &s : missing)
            plat::db::execute(db, &tr, kOwner, s.sql);
        plat::checkpoint("sync schema committing");
        tr.Commit();
        // The writes fill in what the new objects keep, as the synchronisation's own: no
        // writer's change of a card.
        if (!writes.isEmpty())
            plat::db::selectRows(db, &tr, kOwner,
                                 QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'Q7_SYNC', '1') FROM RDB$DATABASE"));
        for (const QString &sql : writes)
            plat::db::execute(db, &tr, kOwner, sql);
        tr.Commit();
    } catch (...) {
        try {
            tr.Rollback();
        } catch (const plat::db::Error &) {
        }
        throw;
    }
}

// Whether this connection is the only one to the database.
bool soleAttachment(Database *db)
{
    Transaction tr;
    tr.setObjectName(kOwner);
    tr.setDefaultDatabase(db);
    const qint64 others = plat::db::selectRows(db, &tr, kOwner,
                                               QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                                                              "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
                              .value(0)
                              .value(0)
                              .toLongLong();
    tr.Commit();
    return others == 0;
}

// Whether the error of a statement that makes an object says that another connection has
// made the same object, or is making it now: a row of the system tables (or of the lock)
// under the same name, committed or not.
bool madeByAnother(const plat::db::Error &e)
{
    return e.inUseByAnother() || e.alreadyThere();
}

// The objects made in place, in one transaction (see the header).
void makeInPlace(Database *db, const QList<Statement> &missing, const QStringList &writes)
{
    make(db, missing, writes);
    // The engine keeps pages of new metadata in its cache past the commit: the detach makes
    // it write them.
    db->Close();
    db->Open();
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The kind of the copy's temporary name beside the file (plat::createTemporary).
const QString kCopyKind = QStringLiteral("upgrade");

// Why the copy cannot take the file's place as it is: the upgrade is made in place instead.
struct NotOnACopy {
    QString why;
};

// Errors that say that the folder's file system or its rights cannot do a step of the copy's
// road, not that something went wrong: NFS refuses every flag of renameat2, SMB/CIFS and
// FUSE file systems every flag but RENAME_NOREPLACE (EINVAL; a kernel or C library without
// the call: ENOSYS), a folder with the sticky bit refuses the exchange of another user's file
// (EPERM), a folder this user may not write in refuses the copy (EACCES).
bool refused(int code)
{
    return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP || code == EPERM || code == EACCES;
}

[[noreturn]] void fail(int code, const QString &what)
{
    const QString message = QStringLiteral("%1: %2").arg(what, systemError(code));
    if (refused(code))
        throw NotOnACopy{message};
    throw plat::db::Error(message);
}

// The extended attributes that travel with the copy: the POSIX ACL, the user's own
// attributes and the security label. The others belong to the system (file capabilities,
// trusted attributes); a file of client data has none of them.
using Attributes = QMap<QByteArray, QByteArray>;

bool travels(const QByteArray &name)
{
    return name == "system.posix_acl_access" || name.startsWith("user.") || name == "security.selinux";
}

Attributes attributesOf(int fd, const QString &path)
{
    const auto unreadable = [&path](const QString &what) {
        return NotOnACopy{QStringLiteral("%1 of %2 cannot be read: %3").arg(what, path, systemError(errno))};
    };
    QByteArray list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0 && (errno == ENOTSUP || errno == ENOSYS))
            return {}; // a file system without them
        if (size < 0)
            throw unreadable(QStringLiteral("the attributes"));
        list.resize(size);
        const ssize_t got = size ? ::flistxattr(fd, list.data(), size_t(size)) : 0;
        if (got >= 0) {
            list.resize(got);
            break;
        }
        if (errno != ERANGE)
            throw unreadable(QStringLiteral("the attributes"));
    }
    Attributes attributes;
    for (const QByteArray &name : list.split('\0')) {
        if (!travels(name))
            continue;
        for (;;) {
            const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
            QByteArray value(qMax<ssize_t>(size, 0), '\0');
            const ssize_t got = size > 0 ? ::fgetxattr(fd, name.constData(), value.data(), size_t(size)) : size;
            if (got >= 0) {
                value.resize(got);
                attributes.insert(name, value);
                break;
            }
            if (errno == ENODATA)
                break; // removed meanwhile
            if (errno != ERANGE)
                throw unreadable(QStringLiteral("the attribute ") + QString::fromLatin1(name));
        }
    }
    return attributes;
}

// Gives the copy the file's owner, group, mode, ACL and the other attributes that travel,
// and checks that it has them: the file in place keeps who may use it. Throws NotOnACopy
// when one of them cannot be given (a group this user is not in, another user as owner, an
// ACL the file system does not take).
void giveAccessOf(int fileFd, const QString &file, int copyFd, const QString &copy)
{
    struct stat want {}, have {};
    if (::fstat(fileFd, &want) != 0)
        throw plat::db::Error(QStringLiteral("%1: %2").arg(file, systemError(errno)));
    if (::fstat(copyFd, &have) != 0)
        throw plat::db::Error(QStringLiteral("%1: %2").arg(copy, systemError(errno)));
    if ((want.st_uid != have.st_uid || want.st_gid != have.st_gid) &&
        ::fchown(copyFd, want.st_uid == have.st_uid ? uid_t(-1) : want.st_uid, want.st_gid) != 0)
        throw NotOnACopy{QStringLiteral("a copy cannot be given the owner and group of %1 (%2:%3): %4")
                             .arg(file)
                             .arg(want.st_uid)
                             .arg(want.st_gid)
                             .arg(systemError(errno))};
    const Attributes wanted = attributesOf(fileFd, file);
    const Attributes had = attributesOf(copyFd, copy);
    for (auto it = had.cbegin(); it != had.cend(); ++it) {
        if (!wanted.contains(it.key()) && ::fremovexattr(copyFd, it.key().constData()) != 0 && errno != ENODATA)
            throw NotOnACopy{QStringLiteral("the attribute %1 of a copy cannot be removed: %2")
                                 .arg(QString::fromLatin1(it.key()), systemError(errno))};
    }
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (had.value(it.key()) != it.value() &&
            ::fsetxattr(copyFd, it.key().constData(), it.value().constData(), size_t(it.value().size()), 0) != 0)
            throw NotOnACopy{QStringLiteral("a copy cannot be given the attribute %1 of %2: %3")
                                 .arg(QString::fromLatin1(it.key()), file, systemError(errno))};
    }
    // After the owner (a new owner or group clears the set-id bits) and the ACL (whose mask
    // the group's bits are).
    if (::fchmod(copyFd, want.st_mode & 07777) != 0)
        throw NotOnACopy{QStringLiteral("a copy cannot be given the mode of %1 (%2): %3")
                             .arg(file)
                             .arg(want.st_mode & 07777, 0, 8)
                             .arg(systemError(errno))};
    if (::fstat(copyFd, &have) != 0)
        throw plat::db::Error(QStringLiteral("%1: %2").arg(copy, systemError(errno)));
    if (have.st_uid != want.st_uid || have.st_gid != want.st_gid || (have.st_mode & 07777) != (want.st_mode & 07777) ||
        attributesOf(copyFd, copy) != wanted)
        throw NotOnACopy{QStringLiteral("a copy does not keep the owner, group, mode and attributes of %1").arg(file)};
}

// Whether the folder can exchange two files' names, tried on the copy (still empty) and a
// second temporary file. Each keeps its descriptor, so after the exchange their names have
// simply swapped.
void tryExchange(const QString &file, QString *copy)
{
    QString probe;
    const int fd = plat::createTemporary(file, kCopyKind, &probe);
    if (fd < 0)
        fail(errno, QStringLiteral("no copy can be made beside %1").arg(file));
    const int code = ::renameat2(AT_FDCWD, QFile::encodeName(*copy).constData(), AT_FDCWD,
                                 QFile::encodeName(probe).constData(), RENAME_EXCHANGE) == 0
                         ? 0
                         : errno;
    if (code == 0)
        std::swap(*copy, probe);
    ::unlink(QFile::encodeName(probe).constData());
    ::close(fd);
    if (code != 0)
        fail(code, QStringLiteral("the folder of %1 cannot exchange two files").arg(file));
}

void copyBytes(int from, const QString &file, int to, const QString &copy)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw plat::db::Error(QStringLiteral("%1 cannot be read: %2").arg(file, systemError(errno)));
        if (n == 0)
            break;
        for (const char *p = buffer.data(); n > 0;) {
            const ssize_t written = ::write(to, p, size_t(n));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw plat::db::Error(
                    QStringLiteral("%1 cannot be written: %2").arg(copy, systemError(written < 0 ? errno : ENOSPC)));
            p += written;
            n -= written;
        }
    }
    if (::fsync(to) != 0)
        throw plat::db::Error(QStringLiteral("%1 cannot be synced: %2").arg(copy, systemError(errno)));
}

// A descriptor that closes itself, and a temporary file that goes while its lock is still
// held (a copy never finished, or the old file after the exchange).
struct Descriptor {
    Descriptor() = default;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
};
struct Temporary : Descriptor {
    ~Temporary()
    {
        if (!name.isEmpty())
            ::unlink(QFile::encodeName(name).constData());
    }
    QString name;
};

enum class OnCopy { Made, InPlace, Failed };

// The objects made on a copy of the file, which then takes the file's place (see the header):
// Made, InPlace with *why when the copy cannot take its place as it is, Failed with *why.
// db is closed on entry and connected to file on return, whatever happens.
OnCopy makeOnCopy(Database *db, const QString &file, const QList<Statement> &missing, const QStringList &writes, QString *why)
{
    const QString name = db->databaseName();
    const QByteArray fileName = QFile::encodeName(file);
    OnCopy result = OnCopy::Failed;
    {
        Descriptor source;
        Temporary copy;
        try {
            struct stat before {};
            source.fd = ::open(fileName.constData(), O_RDONLY | O_CLOEXEC);
            if (source.fd < 0 || ::fstat(source.fd, &before) != 0)
                throw plat::db::Error(QStringLiteral("%1: %2").arg(file, systemError(errno)));
            copy.fd = plat::createTemporary(file, kCopyKind, &copy.name);
            if (copy.fd < 0)
                fail(errno, QStringLiteral("no copy can be made beside %1").arg(file));
            // Both before the copy's bytes: where the copy cannot take the file's place, it is
            // not made.
            tryExchange(file, &copy.name);
            giveAccessOf(source.fd, file, copy.fd, copy.name);
            copyBytes(source.fd, file, copy.fd, copy.name);
            plat::checkpoint("sync schema copy synced");
            db->setDatabaseName(copy.name);
            db->Open();
            make(db, missing, writes);
            db->Close(); // the engine writes every page at the detach
            if (::fsync(copy.fd) != 0)
                throw plat::db::Error(QStringLiteral("%1 cannot be synced: %2").arg(copy.name, systemError(errno)));
            giveAccessOf(source.fd, file, copy.fd, copy.name); // whatever changed meanwhile
            plat::checkpoint("sync schema copy made");
            // Nothing may have written the file since it was copied, and nothing may have taken
            // its place: the exchange then puts back the very file that was copied.
            const QByteArray copyName = QFile::encodeName(copy.name);
            struct stat now {};
            if (::stat(fileName.constData(), &now) != 0 || !sameFile(before, now))
                throw plat::db::Error(QStringLiteral("%1 changed while it was upgraded").arg(file));
            if (::renameat2(AT_FDCWD, copyName.constData(), AT_FDCWD, fileName.constData(), RENAME_EXCHANGE) != 0)
                fail(errno, QStringLiteral("%1 cannot take the place of %2").arg(copy.name, file));
            plat::checkpoint("sync schema exchanged");
            struct stat old {};
            if (::stat(copyName.constData(), &old) != 0 || !sameFile(before, old)) {
                ::renameat2(AT_FDCWD, copyName.constData(), AT_FDCWD, fileName.constData(), RENAME_EXCHANGE);
                throw plat::db::Error(QStringLiteral("%1 changed while it was upgraded").arg(file));
            }
            plat::syncFolder(QFileInfo(file).absolutePath());
            result = OnCopy::Made; // the old file, now under the copy's name, goes with it
        } catch (const NotOnACopy &e) {
            *why = e.why;
            result = OnCopy::InPlace;
        } catch (const plat::db::Error &e) {
            *why = e.message();
        }
        if (db->Connected()) {
            try {
                db->Close();
            } catch (const plat::db::Error &) {
            }
        }
    }
    plat::syncFolder(QFileInfo(file).absolutePath());
    db->setDatabaseName(name);
    db->Open();
    return result;
}

// Older versions made the copy under the fixed name file + ".upgrade" (through a temporary
// file + ".upgrade.XXXXXX") and locked neither. Nothing writes such a file for long without
// a break (the copy and the engine write it all the time, and an upgrade takes minutes at
// most): one that has not been written for an hour is a leftover.
bool olderVersionsLeftover(const QString &name, const QString &of)
{
    const QString copy = of + QStringLiteral(".upgrade");
    if (name == copy)
        return true;
    if (name.size() != copy.size() + 7 || !name.startsWith(copy + u'.'))
        return false;
    for (const QChar c : QStringView(name).mid(copy.size() + 1)) {
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

} // namespace

QList<Statement> parseScript(const QString &script)
{
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression create(
        QStringLiteral("^CREATE\\s+(?:OR\\s+ALTER\\s+|(?:ASC|ASCENDING|DESC|DESCENDING)\\s+)?(TABLE|INDEX|TRIGGER)\\s+(\\w+)(?:\\s+FOR\\s+(\\w+))?"),
        QRegularExpression::CaseInsensitiveOption);
    QList<Statement> out;
    QString terminator = QStringLiteral(";");
    QString rest = withoutComments(script);
    while (!rest.trimmed().isEmpty()) {
        // SET TERM ends with the terminator in force and names the next one.
        qsizetype end = rest.indexOf(terminator);
        if (end < 0)
            end = rest.size();
        const QString text = rest.left(end).trimmed();
        rest = rest.mid(end + terminator.size());
        if (const QRegularExpressionMatch m = setTerm.match(text); m.hasMatch()) {
            terminator = m.captured(1);
            continue;
        }
        if (const QRegularExpressionMatch m = create.match(text); m.hasMatch())
            out.append({m.captured(1).toUpper(), m.captured(2).toUpper(), m.captured(3).toUpper(), text});
    }
    return out;
}

QList<Statement> lockStatements()
{
    return parseScript(QString::fromUtf8(kSyncLockSql));
}

QList<Statement> statements(Side side)
{
    const QString table = side == Side::Working ? QStringLiteral("CLIENTS") : QStringLiteral("TABLE1");
    QString script = QString::fromUtf8(kSyncJournalSql).replace(QLatin1String("%TABLE%"), table);
    script += u'\n' + QString::fromUtf8(side == Side::Working ? kSyncWorkingSql : kSyncSharedSql);
    return parseScript(script);
}

QStringList removeLeftovers(const QString &file)
{
    QStringList removed = plat::removeLeftovers(file);
    const QFileInfo info(file);
    const QDir dir = info.absoluteDir();
    const QDateTime written = plat::Clock::now().addSecs(-3600);
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (olderVersionsLeftover(f.fileName(), info.fileName()) && f.lastModified() < written &&
            QFile::remove(f.absoluteFilePath()))
            removed << f.fileName();
    }
    if (!removed.isEmpty()) {
        plat::syncFolder(dir.absolutePath());
        WriteLog(QStringLiteral("SYNCHR. Left beside %1 by a copy never finished, removed: %2")
                     .arg(file, removed.join(QStringLiteral(", "))));
    }
    return removed;
}

bool ensure(Database *db, Side side, const QString &file, QString *why, bool *added, bool *madeElsewhere)
{
    *added = false;
    if (madeElsewhere)
        *madeElsewhere = false;
    removeLeftovers(file);
    bool inPlace = false;
    try {
        const QList<Statement> missing = missingOf(db, side);
        if (missing.isEmpty())
            return true;
        QStringList names;
        for (const Statement &s : missing)
            names << s.name;
        // A working database that an older version synchronised (it made the journal at its
        // first pull) has met a shared database whose identity it never learnt.
        QStringList writes;
        if (side == Side::Working && names.contains(QLatin1String("SHARED_BASES")) &&
            !names.contains(QLatin1String("CLIENT_JOURNAL")))
            writes << QStringLiteral("INSERT INTO SHARED_BASES (IDENTITY, LAST_MET) VALUES ('', 1)");
        // Each record the transaction that wrote its row: a row of an older version holds no card
        // and is its card's by its code (a negative transaction says so; the synchronisation
        // writes the card into the row when it writes the row).
        const QString table = side == Side::Working ? QStringLiteral("CLIENTS") : QStringLiteral("TABLE1");
        if (std::any_of(missing.begin(), missing.end(), [](const Statement &s) {
                return s.kind == QLatin1String("COLUMN") && s.name == QLatin1String("ROW_TRANS");
            }))
            writes << QStringLiteral("UPDATE CARD_VERSIONS V SET V.ROW_TRANS = -(SELECT FIRST 1 C.RDB$RECORD_VERSION FROM %1 C WHERE "
                                     "C.CODE_CLIENT = V.CODE AND C.CARD_ID IS NULL) WHERE V.ROW_TRANS IS NULL AND V.LIVE = 1")
                          .arg(table);
        // The lock's one row, which every synchronisation updates.
        if (names.contains(QLatin1String("SYNC_LOCK")))
            writes << QStringLiteral("INSERT INTO SYNC_LOCK (ONE) VALUES (1)");
        // On the embedded road the connection's name is the file itself.
        if (db->databaseName() == file && soleAttachment(db)) {
            db->Close();
            QString notOnACopy;
            switch (makeOnCopy(db, file, missing, writes, &notOnACopy)) {
            case OnCopy::Made:
                break;
            case OnCopy::InPlace:
                WriteLog(QStringLiteral("SYNCHR. %1 is given the synchronisation's tables in place: %2").arg(file, notOnACopy));
                inPlace = true;
                makeInPlace(db, missing, writes);
                break;
            case OnCopy::Failed:
                *why = notOnACopy;
                return false;
            }
        } else {
            inPlace = true;
            makeInPlace(db, missing, writes);
        }
        plat::checkpoint("sync schema committed");
        WriteLog(QStringLiteral("SYNCHR. %1 given %2").arg(file, names.join(QStringLiteral(", "))));
        *added = true;
        return true;
    } catch (const plat::db::Error &e) {
        *why = e.message();
        if (!db->Connected()) {
            try {
                db->Open();
            } catch (const plat::db::Error &) {
            }
        }
        if (!inPlace || !madeByAnother(e))
            return false;
        // Another connection made them meanwhile, or makes them now (its transaction not yet
        // committed): they are there, or will be at a later try.
        try {
            if (missingOf(db, side).isEmpty()) {
                WriteLog(QStringLiteral("SYNCHR. %1 was given the synchronisation's tables by another connection meanwhile").arg(file));
                *added = true;
                why->clear();
                return true;
            }
        } catch (const plat::db::Error &) {
        }
        if (madeElsewhere)
            *madeElsewhere = true;
        return false;
    }
}

} // namespace syncschema
