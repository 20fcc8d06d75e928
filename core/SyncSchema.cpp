#include "core/SyncSchema.h"

#include "core/SessionLog.h"
#include "core/SyncSchemaSql.h"
#include "platform/Checkpoint.h"
#include "platform/Folders.h"
#include "platform/db/Db.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The objects of one kind the connected database has, by name (trimmed, as stored).
QSet<QString> present(Database *db, Transaction *tr, const QString &select)
{
    QSet<QString> names;
    for (const QVariantList &row : plat::db::selectRows(db, tr, kOwner, select))
        names.insert(row.value(0).toString().trimmed());
    return names;
}

QList<Statement> missingOf(Database *db, Side side)
{
    Transaction tr;
    tr.setObjectName(kOwner);
    tr.setDefaultDatabase(db);
    try {
        const QSet<QString> tables = present(db, &tr, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS"));
        const QSet<QString> indexes = present(db, &tr, QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES"));
        const QSet<QString> triggers = present(db, &tr,
                                               QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) || ' ' || TRIM(RDB$RELATION_NAME) "
                                                              "FROM RDB$TRIGGERS WHERE COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0"));
        tr.Commit();
        QList<Statement> missing;
        for (const Statement &s : statements(side)) {
            const bool there = s.kind == QLatin1String("TABLE") ? tables.contains(s.name)
                               : s.kind == QLatin1String("INDEX") ? indexes.contains(s.name)
                                                                  : triggers.contains(s.name + u' ' + s.table);
            if (!there)
                missing << s;
        }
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

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool syncFile(const QString &path, QString *why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    const int code = errno;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        *why = QStringLiteral("%1 cannot be synced: %2").arg(path, systemError(code));
    return ok;
}

// The objects made on a copy of the file, which then takes the file's place (see the header).
// db is closed on entry and connected to file on return, whatever happens.
bool makeOnCopy(Database *db, const QString &file, const QList<Statement> &missing, const QStringList &writes, QString *why)
{
    const QString name = db->databaseName();
    const QString copy = file + QStringLiteral(".upgrade");
    const QByteArray fileName = QFile::encodeName(file);
    const QByteArray copyName = QFile::encodeName(copy);
    bool ok = false;
    try {
        struct stat before {};
        if (QFileInfo::exists(copy) && !plat::removeFileDurably(copy, why))
            throw plat::db::Error(*why);
        if (::stat(fileName.constData(), &before) != 0)
            throw plat::db::Error(QStringLiteral("%1: %2").arg(file, systemError(errno)));
        if (!plat::copyIfMissing(file, copy, why))
            throw plat::db::Error(why->isEmpty() ? QStringLiteral("%1 cannot be copied").arg(file) : *why);
        db->setDatabaseName(copy);
        db->Open();
        make(db, missing, writes);
        db->Close(); // the engine writes every page at the detach
        if (!syncFile(copy, why))
            throw plat::db::Error(*why);
        plat::checkpoint("sync schema copy made");
        // Nothing may have written the file since it was copied, and nothing may have taken its
        // place: the exchange then puts back the very file that was copied.
        struct stat now {};
        if (::stat(fileName.constData(), &now) != 0 || !sameFile(before, now))
            throw plat::db::Error(QStringLiteral("%1 changed while it was upgraded").arg(file));
        if (::renameat2(AT_FDCWD, copyName.constData(), AT_FDCWD, fileName.constData(), RENAME_EXCHANGE) != 0)
            throw plat::db::Error(QStringLiteral("%1 cannot take the place of %2: %3").arg(copy, file, systemError(errno)));
        struct stat old {};
        if (::stat(copyName.constData(), &old) != 0 || !sameFile(before, old)) {
            ::renameat2(AT_FDCWD, copyName.constData(), AT_FDCWD, fileName.constData(), RENAME_EXCHANGE);
            throw plat::db::Error(QStringLiteral("%1 changed while it was upgraded").arg(file));
        }
        plat::syncFolder(QFileInfo(file).absolutePath());
        plat::removeFileDurably(copy);
        ok = true;
    } catch (const plat::db::Error &e) {
        *why = e.message();
        try {
            db->Close();
        } catch (const plat::db::Error &) {
        }
        QFile::remove(copy);
    }
    db->setDatabaseName(name);
    db->Open();
    return ok;
}

} // namespace

QList<Statement> parseScript(const QString &script)
{
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression create(
        QStringLiteral("^CREATE\\s+(?:OR\\s+ALTER\\s+)?(TABLE|INDEX|TRIGGER)\\s+(\\w+)(?:\\s+FOR\\s+(\\w+))?"),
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

QList<Statement> statements(Side side)
{
    const QString table = side == Side::Working ? QStringLiteral("CLIENTS") : QStringLiteral("TABLE1");
    QString script = QString::fromUtf8(kSyncJournalSql).replace(QLatin1String("%TABLE%"), table);
    script += u'\n' + QString::fromUtf8(side == Side::Working ? kSyncWorkingSql : kSyncSharedSql);
    return parseScript(script);
}

bool ensure(Database *db, Side side, const QString &file, QString *why, bool *added)
{
    *added = false;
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
        // On the embedded road the connection's name is the file itself.
        if (db->databaseName() == file && soleAttachment(db)) {
            db->Close();
            if (!makeOnCopy(db, file, missing, writes, why))
                return false;
        } else {
            make(db, missing, writes);
            // The engine keeps pages of new metadata in its cache past the commit: the detach
            // makes it write them.
            db->Close();
            db->Open();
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
        return false;
    }
}

} // namespace syncschema
