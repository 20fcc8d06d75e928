#include "tests/support/DbSupport.h"

#include "core/Synchronization.h"
#include "platform/Folders.h"
#include "platform/db/Attachments.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <map>
#include <stdexcept>

namespace q7test {

QString builtWorkingDatabase()
{
    return programDir() + QStringLiteral("/Q7/BASE.fdb");
}

QString builtSharedDatabase()
{
    return programDir() + QStringLiteral("/defCommoraDB/Commora.fdb");
}

namespace {

using plat::FileId;

// Whether a database name names a server ("host:path"), as plat::db tells them.
bool isServerName(const QString &name)
{
    if (name.startsWith(u'/'))
        return false;
    const qsizetype colon = name.indexOf(u':');
    const qsizetype slash = name.indexOf(u'/');
    return colon >= 2 && (slash < 0 || colon < slash);
}

// A file's identity on the disk; an invalid one for a missing file or a server's name.
FileId fileIdOf(const QString &name)
{
    return isServerName(name) ? FileId() : plat::fileIdOf(name);
}

struct Attached {
    Attached(const QString &database, const QString &password) : password(password), file(fileIdOf(database))
    {
        db.setObjectName(QStringLiteral("TestHelperDatabase"));
        db.setDatabaseName(database);
        db.setLogin(QStringLiteral("SYSDBA"), password);
        tr.setDefaultDatabase(&db);
        db.Open();
    }
    ~Attached()
    {
        try {
            db.Close();
        } catch (const plat::db::Error &) {
        }
    }
    QString password;
    FileId file; // the file when it was attached
    plat::db::Database db;
    plat::db::Transaction tr;
};

// The attachments the helpers hold, by database name as given.
std::map<QString, std::unique_ptr<Attached>> &held()
{
    static std::map<QString, std::unique_ptr<Attached>> map;
    return map;
}

int letGoScopes = 0;        // LetGoOfAttachments alive
int holdScopes = 0;         // HoldWhatTheCodeAttaches alive
bool ownAttachment = false; // the helpers are attaching: not a connection of the code under test

// The file of a database name (a server's name without its host), as a clean absolute path.
QString pathOf(const QString &database)
{
    QString path = database;
    if (isServerName(database))
        path = database.mid(database.indexOf(u':') + 1);
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Whether a held attachment's file is still the one under its name (a server's name cannot
// be looked at: it always is).
bool sameFile(const FileId &attached, const FileId &now)
{
    return attached.valid ? attached == now : !now.valid;
}

// Lets go of the held attachments whose name stands for another file by now (renamed,
// replaced, removed): the engine knows an open file by the name it was opened under.
void releaseMoved()
{
    LetGoOfKeptWorkingDatabaseIfMoved();
    for (auto it = held().begin(); it != held().end();) {
        if (!sameFile(it->second->file, fileIdOf(pathOf(it->first))))
            it = held().erase(it);
        else
            ++it;
    }
}

void releaseFile(const FileId &file)
{
    if (!file.valid)
        return;
    for (auto it = held().begin(); it != held().end();) {
        if (it->second->file == file)
            it = held().erase(it);
        else
            ++it;
    }
}

// Before another connection of this process attaches a database, lets go of the helpers'
// attachments that would give it the wrong file: those whose name stands for another file by
// now, the one under its name when the file there is another, the one to its file under
// another name. The one to the same file under the same name stays: the other connection
// joins the open file, and its attach and detach do not open and close the file anew.
void watchAttachments()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    plat::db::setBeforeAttach([](const QString &database) {
        if (ownAttachment)
            return;
        const QString path = pathOf(database);
        const FileId file = fileIdOf(path);
        releaseMoved();
        for (auto it = held().begin(); it != held().end();) {
            // The same file under the same name: the other connection joins the open file.
            if (pathOf(it->first) == path && it->second->file == file && file.valid)
                ++it;
            else if (pathOf(it->first) == path || it->second->file == file)
                it = held().erase(it);
            else
                ++it;
        }
        // A file of this machine the code under test opens on the main thread, held from now
        // on: its later attachments join the open file.
        if (holdScopes > 0 && letGoScopes == 0 && file.valid && held().find(database) == held().end() &&
            QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ownAttachment = true;
            try {
                held()[database] = std::make_unique<Attached>(database, QString());
            } catch (const plat::db::Error &) {
                // The code under test meets the same error itself.
            }
            ownAttachment = false;
        }
    });
}

// Whether a statement changes metadata: DDL, or a write into the system tables.
bool changesMetadata(const QString &sql)
{
    static const QStringList ddl{QStringLiteral("CREATE"),   QStringLiteral("ALTER"),   QStringLiteral("DROP"),
                                 QStringLiteral("RECREATE"), QStringLiteral("COMMENT"), QStringLiteral("GRANT"),
                                 QStringLiteral("REVOKE"),   QStringLiteral("DECLARE"), QStringLiteral("SET")};
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QString first = sql.trimmed().section(space, 0, 0).toUpper();
    if (ddl.contains(first))
        return true;
    return sql.contains(QLatin1String("RDB$"), Qt::CaseInsensitive) &&
           (first == QLatin1String("UPDATE") || first == QLatin1String("INSERT") || first == QLatin1String("DELETE") ||
            first == QLatin1String("EXECUTE"));
}

// Whether an attachment still answers.
bool answers(Attached &a)
{
    try {
        a.tr.StartTransaction();
        plat::db::Query q;
        q.setDatabase(&a.db);
        q.setTransaction(&a.tr);
        q.setSql(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
        q.Open();
        q.Close();
        a.tr.Commit();
        return true;
    } catch (const plat::db::Error &) {
        return false;
    }
}
// An attachment of the test's own (not kept for later calls): the watch lets it through.
std::unique_ptr<Attached> attachOwn(const QString &database, const QString &password)
{
    ownAttachment = true;
    try {
        auto a = std::make_unique<Attached>(database, password);
        ownAttachment = false;
        return a;
    } catch (...) {
        ownAttachment = false;
        throw;
    }
}


// Runs work on an attachment to database in a transaction of its own, committed at its end.
// The attachment is the one held, else one made for the call, which is held from then on
// unless a LetGoOfAttachments lives or the statement changed metadata. An error lets go of the held one; when it no longer answers
// (the database was shut down, its server stopped), the work is done once more on a new one.
template <class Work> auto onAttachment(const QString &database, const QString &password, const QString &sql, Work work)
{
    watchAttachments();
    releaseMoved();
    const FileId file = fileIdOf(database);
    const bool metadata = changesMetadata(sql);
    const bool hold = letGoScopes == 0 && !metadata;
    if (metadata)
        LetGoOfKeptWorkingDatabase(); // its statements hold the objects a change of metadata may touch
    auto it = held().find(database);
    if (it != held().end() && (!hold || it->second->password != password || !sameFile(it->second->file, file) ||
                               !it->second->db.Connected())) {
        held().erase(it);
        it = held().end();
    }
    if (it != held().end()) {
        Attached &a = *it->second;
        try {
            a.tr.StartTransaction();
            auto result = work(a.db, a.tr);
            a.tr.Commit();
            return result;
        } catch (const plat::db::Error &) {
            try {
                a.tr.Rollback();
            } catch (const plat::db::Error &) {
            }
            const bool alive = answers(a);
            held().erase(database);
            if (alive)
                throw;
        } catch (...) {
            try {
                a.tr.Rollback();
            } catch (const plat::db::Error &) {
            }
            held().erase(database);
            throw;
        }
    }
    std::unique_ptr<Attached> a = attachOwn(database, password);
    try {
        a->tr.StartTransaction();
        auto result = work(a->db, a->tr);
        a->tr.Commit();
        if (hold)
            held()[database] = std::move(a);
        return result;
    } catch (...) {
        try {
            a->tr.Rollback();
        } catch (const plat::db::Error &) {
        }
        throw;
    }
}

} // namespace

void releaseAttachments()
{
    held().clear();
    LetGoOfKeptWorkingDatabase();
}

void releaseAttachment(const QString &database)
{
    held().erase(database);
    LetGoOfKeptWorkingDatabase();
}

void releaseAttachmentsUnder(const QString &folder)
{
    LetGoOfKeptWorkingDatabase();
    const QString prefix = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + u'/';
    for (auto it = held().begin(); it != held().end();) {
        const QString name = it->first;
        if (!isServerName(name) && QDir::cleanPath(QFileInfo(name).absoluteFilePath()).startsWith(prefix))
            it = held().erase(it);
        else
            ++it;
    }
}

int heldAttachments()
{
    return int(held().size());
}

HoldWhatTheCodeAttaches::HoldWhatTheCodeAttaches()
{
    watchAttachments();
    ++holdScopes;
}

HoldWhatTheCodeAttaches::~HoldWhatTheCodeAttaches()
{
    --holdScopes;
}

LetGoOfAttachments::LetGoOfAttachments()
{
    ++letGoScopes;
    releaseAttachments();
}

LetGoOfAttachments::~LetGoOfAttachments()
{
    --letGoScopes;
}

namespace {

QString copyTo(const QString &src, const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    const QString dst = folder + u'/' + name;
    QFile::remove(dst);
    if (!QFile::copy(src, dst))
        return QString();
    QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return dst;
}
} // namespace

QString freshWorkingDatabase(const QString &folder, const QString &name)
{
    releaseFile(fileIdOf(folder + u'/' + name));
    return copyTo(QStringLiteral(Q7_TEST_DATABASES_DIR "/BASE.fdb"), folder, name);
}

QString freshSharedDatabase(const QString &folder, const QString &name)
{
    releaseFile(fileIdOf(folder + u'/' + name));
    return copyTo(QStringLiteral(Q7_TEST_DATABASES_DIR "/Commora.fdb"), folder, name);
}

void attachedExec(const QString &database, const QString &sql, const QVariantList &params, const QString &password)
{
    onAttachment(database, password, sql, [&](plat::db::Database &db, plat::db::Transaction &tr) {
        plat::db::Query q;
        q.setDatabase(&db);
        q.setTransaction(&tr);
        q.setSql(sql);
        q.ExecQuery(params);
        q.Close();
        return true;
    });
}

void attachedExecEach(const QString &database, const QStringList &statements, const QString &password)
{
    watchAttachments();
    releaseMoved();
    releaseFile(fileIdOf(database));
    held().erase(database);
    LetGoOfKeptWorkingDatabase();
    std::unique_ptr<Attached> a = attachOwn(database, password);
    for (const QString &sql : statements) {
        try {
            a->tr.StartTransaction();
            plat::db::Query q;
            q.setDatabase(&a->db);
            q.setTransaction(&a->tr);
            q.setSql(sql);
            q.ExecQuery();
            q.Close();
            a->tr.Commit();
        } catch (...) {
            try {
                a->tr.Rollback();
            } catch (const plat::db::Error &) {
            }
            throw;
        }
    }
}

QList<QVariantList> attachedRows(const QString &database, const QString &sql, const QVariantList &params,
                                 const QString &password)
{
    return onAttachment(database, password, sql, [&](plat::db::Database &db, plat::db::Transaction &tr) {
        plat::db::Query q;
        q.setDatabase(&db);
        q.setTransaction(&tr);
        q.setSql(sql);
        q.setParams(params);
        q.Open();
        const QList<QVariantList> out = readRows(q);
        q.Close();
        return out;
    });
}

QList<QVariantMap> readNamedRows(plat::db::Query &q)
{
    QList<QVariantMap> out;
    for (; !q.Eof(); q.Next()) {
        QVariantMap row;
        for (const QString &name : q.fieldNames())
            row.insert(name, q.FieldByName(name).value());
        out << row;
    }
    return out;
}

QVariant attachedScalar(const QString &database, const QString &sql, const QVariantList &params, const QString &password)
{
    const QList<QVariantList> r = attachedRows(database, sql, params, password);
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

TempDatabase::TempDatabase(Kind kind)
{
    switch (kind) {
    case Working:
        path_ = freshWorkingDatabase(dir_.path());
        break;
    case Shared:
        path_ = freshSharedDatabase(dir_.path());
        break;
    case Empty:
        path_ = dir_.path() + QStringLiteral("/EMPTY.fdb");
        plat::db::Database::createDatabase(path_, QStringLiteral("SYSDBA"), QString());
        break;
    }
    if (path_.isEmpty())
        throw std::runtime_error("cannot copy the built database (is the build complete?)");
    db_ = std::make_unique<plat::db::Database>();
    db_->setObjectName(QStringLiteral("TestDatabase"));
    db_->setDatabaseName(path_);
    db_->setLogin(QStringLiteral("SYSDBA"), QString());
    tr_ = std::make_unique<plat::db::Transaction>();
    tr_->setObjectName(QStringLiteral("TestTransaction"));
    tr_->setDefaultDatabase(db_.get());
    db_->Open();
    tr_->StartTransaction();
}

TempDatabase::~TempDatabase()
{
    releaseAttachmentsUnder(dir_.path());
    try {
        db_->Close();
    } catch (const plat::db::Error &) {
    }
    tr_.reset();
    db_.reset();
}

void TempDatabase::exec(const QString &sql, const QVariantList &params)
{
    plat::db::Query q;
    q.setDatabase(db_.get());
    q.setSql(sql);
    q.ExecQuery(params);
    q.Close();
    tr_->CommitRetaining();
}

int userAttachments(plat::db::Database &db)
{
    releaseFile(fileIdOf(db.databaseName()));
    plat::db::Transaction tr;
    tr.setDefaultDatabase(&db);
    tr.StartTransaction();
    plat::db::Query q;
    q.setDatabase(&db);
    q.setTransaction(&tr);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0"));
    q.Open();
    const int n = q.Fields(0).asInteger();
    q.Close();
    tr.Commit();
    return n;
}

QVariant TempDatabase::scalar(const QString &sql, const QVariantList &params)
{
    plat::db::Query q;
    q.setDatabase(db_.get());
    q.setSql(sql);
    q.setParams(params);
    q.Open();
    const QVariant v = q.IsEmpty() ? QVariant() : q.Fields(0).value();
    q.Close();
    return v;
}

std::unique_ptr<plat::db::Table> TempDatabase::table(const QString &name, const QString &indexFields)
{
    auto t = std::make_unique<plat::db::Table>();
    t->setObjectName(name);
    t->setDatabase(db_.get());
    t->setTableName(name);
    if (!indexFields.isEmpty())
        t->setIndexFieldNames(indexFields);
    return t;
}

} // namespace q7test
