#pragma once
// Databases for the tests: fresh copies of the databases the build makes from the SQL
// scripts in data/sql (build/bin/Q7/BASE.fdb, build/bin/defCommoraDB/Commora.fdb), each
// in a temporary folder of its own.

#include "platform/db/Db.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace q7test {

// The databases as the build made them (never open these: copy them).
QString builtWorkingDatabase();
QString builtSharedDatabase();

// Copies a fresh database into folder (created when missing) under name; answers the new
// file's path, or an empty text when the copy failed.
QString freshWorkingDatabase(const QString &folder, const QString &name = QStringLiteral("BASE.fdb"));
QString freshSharedDatabase(const QString &folder, const QString &name = QStringLiteral("Commora.fdb"));

// Statements through an attachment made for the call alone: what another connection sees
// (committed rows), and nothing of the test's stays attached afterwards. database is a file
// or a server's name ("localhost:/path"); the login is SYSDBA with password. Throws
// plat::db::Error.
void attachedExec(const QString &database, const QString &sql, const QVariantList &params = {},
                  const QString &password = QString());
// The rows of a select, each as its column values.
QList<QVariantList> attachedRows(const QString &database, const QString &sql, const QVariantList &params = {},
                                 const QString &password = QString());
// The first column of the first row (invalid without a row).
QVariant attachedScalar(const QString &database, const QString &sql, const QVariantList &params = {},
                        const QString &password = QString());

// The attachments of users (not the engine's own) to db's database, as db sees them in a
// transaction of its own.
int userAttachments(plat::db::Database &db);

// The rows an open query still has to give, each as its column values (the data-set
// layer's reader) or as column name -> value; the query stands after its last row afterwards.
using plat::db::readRows;
QList<QVariantMap> readNamedRows(plat::db::Query &q);

// A database in a temporary folder, connected (embedded, UTF8) with a started transaction
// that is also the database's default one. Everything is removed afterwards.
class TempDatabase {
public:
    enum Kind {
        Working, // a fresh BASE.fdb
        Shared,  // a fresh Commora.fdb
        Empty    // a new database without tables
    };
    explicit TempDatabase(Kind kind = Working);
    ~TempDatabase();

    QString path() const { return path_; }
    QString folder() const { return dir_.path(); }
    plat::db::Database &db() { return *db_; }
    plat::db::Transaction &tr() { return *tr_; }

    // Runs one statement with bound values and commits retaining. Throws plat::db::Error.
    void exec(const QString &sql, const QVariantList &params = {});
    // The first column of the first row of a select (invalid when there is no row).
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // A table of this database (owned by the caller).
    std::unique_ptr<plat::db::Table> table(const QString &name, const QString &indexFields = QString());

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<plat::db::Database> db_;
    std::unique_ptr<plat::db::Transaction> tr_;
};

} // namespace q7test
