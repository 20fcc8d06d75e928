#include "tests/support/DbSupport.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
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

struct Attached {
    Attached(const QString &database, const QString &password)
    {
        db.setDatabaseName(database);
        db.setLogin(QStringLiteral("SYSDBA"), password);
        tr.setDefaultDatabase(&db);
        db.Open();
        tr.StartTransaction();
    }
    ~Attached()
    {
        try {
            db.Close();
        } catch (const plat::db::Error &) {
        }
    }
    plat::db::Database db;
    plat::db::Transaction tr;
};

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
    return copyTo(builtWorkingDatabase(), folder, name);
}

QString freshSharedDatabase(const QString &folder, const QString &name)
{
    return copyTo(builtSharedDatabase(), folder, name);
}

void attachedExec(const QString &database, const QString &sql, const QVariantList &params, const QString &password)
{
    Attached a(database, password);
    plat::db::Query q;
    q.setDatabase(&a.db);
    q.setSql(sql);
    q.ExecQuery(params);
    q.Close();
    a.tr.Commit();
}

QList<QVariantList> attachedRows(const QString &database, const QString &sql, const QVariantList &params,
                                 const QString &password)
{
    Attached a(database, password);
    plat::db::Query q;
    q.setDatabase(&a.db);
    q.setSql(sql);
    q.setParams(params);
    q.Open();
    const QList<QVariantList> out = readRows(q);
    q.Close();
    a.tr.Commit();
    return out;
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
