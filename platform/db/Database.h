#pragma once
// Connections, transactions and the SQL monitor of the data-set layer (namespace plat::db).
//
// The layer talks to Firebird through libfbclient's isc API. A database name without a
// host ("/home/u/BASE.fdb") opens the file in-process through the embedded engine and only
// so: a file the engine cannot open (another engine instance holds it) is an error at once,
// never asked of a server on this machine. A name with a host ("localhost:/home/u/BASE.fdb")
// goes to a database server. Before the first attachment of the process the layer points
// FIREBIRD_LOCK at a per-user folder when it is not set, so that the embedded engine works
// for every user. Before an embedded attach it makes sure that folder has room for the
// engine's lock files: the engine maps them into memory and would crash (SIGBUS) on a full
// disk, so a full disk is reported as an error instead. A server attach gives up after
// kServerConnectTimeoutSeconds and authenticates by SRP only (no legacy password hash goes
// over the wire).
//
// Everything here runs on one thread (the user-interface thread).
//
//   plat::db::Database db;
//   db.setDatabaseName(path);
//   db.setLogin(user, password);
//   db.Open();                       // throws plat::db::Error with Firebird's message
//   plat::db::Transaction tr;
//   tr.setDefaultDatabase(&db);      // also makes tr the database's default transaction
//   tr.StartTransaction();
//   ... tables, queries, stored procedures ...
//   tr.CommitRetaining();            // commits and keeps the transaction (and open cursors)
//   db.Close();                      // commits what is still open, closes every data set

#include "platform/db/DbError.h"

#include <QByteArray>
#include <QDateTime>
#include <QFlags>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace plat::db {

inline constexpr int kServerConnectTimeoutSeconds = 5;

// The free space the lock folder must have before an embedded attach (default 16 MiB);
// tests set it to see the error.
void setRequiredLockFolderRoom(qint64 bytes);

class Database;
class DataSet;
class Transaction;
namespace detail {
class Statement;
}

// Categories of monitor events. A database sends the categories in its trace flags to every
// SqlMonitor whose own trace flags contain them too.
enum class TraceFlag {
    Prepare = 0x001,     // a statement is prepared: its text
    Execute = 0x002,     // a statement runs: its text
    Fetch = 0x004,       // a cursor has delivered its last row
    Error = 0x008,       // a statement failed: the statement and Firebird's message
    Statement = 0x010,   // statement handles allocated and released
    Connect = 0x020,     // attach and detach
    Transaction = 0x040, // start, commit, commit retaining, rollback
    Blob = 0x080,        // blob reads and writes
    Service = 0x100,     // database creation
    Misc = 0x200,        // anything else (the dialect downgrade)
};
Q_DECLARE_FLAGS(TraceFlags, TraceFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TraceFlags)
inline constexpr TraceFlags kAllTraceFlags = TraceFlags(0x3FF);

// A connection to one database file.
class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(QObject *parent = nullptr);
    ~Database() override; // disconnects (see Close)

    // The name handed to Firebird: a file path, optionally with "host:" in front.
    void setDatabaseName(const QString &name);
    QString databaseName() const { return name_; }

    // User and password of the attachment. The embedded engine ignores the password; a
    // server checks both. Neither is ever part of a monitor event or an error text.
    void setLogin(const QString &user, const QString &password);
    QString user() const { return user_; }

    // Connection character set (default "UTF8"): the encoding of every text that crosses
    // the connection.
    void setCharacterSet(const QByteArray &charset) { charset_ = charset; }

    // Databases of older programs keep 8-bit text in columns without a character set
    // (NONE), which arrive as their raw bytes. With a code page set ("CP1251"), such text
    // (text blobs included) that is not valid UTF-8 is decoded from it; without one it is
    // read as UTF-8. Set it before the data sets are opened.
    void setLegacyCodePage(const QByteArray &codePage) { legacyCodePage_ = codePage; }
    QByteArray legacyCodePage() const { return legacyCodePage_; }

    // The SQL dialect asked for (default 3). After Open it is the dialect in use: when the
    // database itself has a lower dialect, the dialect is lowered to it and
    // OnDialectDowngradeWarning is called.
    void setSqlDialect(int dialect) { dialect_ = dialect; }
    int SQLDialect() const { return dialect_; }
    std::function<void(Database &Sender)> OnDialectDowngradeWarning;

    // The transaction used by data sets and statements that name none.
    void setDefaultTransaction(Transaction *tr) { defaultTransaction_ = tr; }
    Transaction *defaultTransaction() const { return defaultTransaction_; }

    void setTraceFlags(TraceFlags flags) { traceFlags_ = flags; }
    TraceFlags traceFlags() const { return traceFlags_; }

    // Attaches. Does nothing when already connected. Throws Error on failure.
    void Open();
    // Commits every transaction of this database that is still active (rolling back when
    // the commit fails, whose error is then thrown after the detach), closes every data set
    // on it, releases its statements and detaches. Does nothing when not connected.
    void Close();
    bool Connected() const { return handle_ != 0; }
    void setConnected(bool on) { on ? Open() : Close(); }

    // Takes over the attachment of other, which is closed as by Close but not detached (its
    // transactions committed, its data sets closed, its statements released): one attachment
    // fewer to make when other is done with a database this one opens next. Only for an
    // other that attachesAs this one. Throws Error as Close does (the attachment is then
    // detached, and this one stays closed).
    void takeAttachmentOf(Database &other);
    // Whether other's attachment was made with the login, character set and dialect this
    // one would ask for.
    bool attachesAs(const Database &other) const;

    // Creates a new, empty database file (default character set UTF8, page size 8192) of
    // the given SQL dialect. Throws Error when the file exists or cannot be created. Used by
    // tools and tests.
    static void createDatabase(const QString &path, const QString &user, const QString &password,
                               int dialect = 3, int pageSize = 8192);

    // Internals of the layer.
    unsigned int *handlePtr() { return &handle_; }
    void registerDataSet(DataSet *ds);
    void unregisterDataSet(DataSet *ds);
    void registerTransaction(Transaction *tr);
    void unregisterTransaction(Transaction *tr);
    void registerStatement(detail::Statement *st);
    void unregisterStatement(detail::Statement *st);
    // Sends one monitor event when the category is traced (cheap when it is not).
    void trace(TraceFlag flag, const QString &objectName, const QString &text) const;
    bool traces(TraceFlag flag) const;
    bool tracesAny() const; // traces(flag) for any flag: an SQL monitor is watching it
    // The primary key columns of the tables, by table name, as the tables have read them on
    // this connection (forgotten when it closes); primaryKeysRead says that those of every
    // table then in the database are in.
    QHash<QString, QStringList> primaryKeys;
    bool primaryKeysRead = false;

private:
    // Close, with or without the detach; answers the handle when it was kept.
    unsigned int endAttachment(bool detach);

    QString name_;
    QString user_ = QStringLiteral("SYSDBA");
    QString password_;
    QByteArray charset_ = "UTF8";
    QByteArray legacyCodePage_;
    int dialect_ = 3;
    int requestedDialect_ = 3;
    unsigned int handle_ = 0;
    Transaction *defaultTransaction_ = nullptr;
    TraceFlags traceFlags_;
    QList<DataSet *> dataSets_;
    QList<Transaction *> transactions_;
    QList<detail::Statement *> statements_;
};

// A transaction on one database. Its parameters are fixed: read committed (record
// versions), no wait on lock conflicts, read-write. Hard commits and rollbacks close every
// data set that uses the transaction; CommitRetaining and RollbackRetaining keep the
// transaction context and the open cursors, so that one transaction can last a whole run.
class Transaction : public QObject {
    Q_OBJECT
public:
    explicit Transaction(QObject *parent = nullptr);
    ~Transaction() override; // rolls back when still active

    // The database of the transaction. When the database has no default transaction yet,
    // this transaction becomes it.
    void setDefaultDatabase(Database *db);
    Database *defaultDatabase() const { return db_; }

    // Starts the transaction; does nothing when it is active already. Throws Error when
    // the database is not connected. Data sets and statements start their transaction
    // themselves when they need it.
    void StartTransaction();
    // Each of these does nothing when the transaction is not active.
    void Commit();
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();
    bool InTransaction() const { return handle_ != 0; }
    bool Active() const { return InTransaction(); }

    // Internals of the layer.
    unsigned int *handlePtr() { return &handle_; }
    void ensureStarted(); // StartTransaction when not active
    void registerDataSet(DataSet *ds);
    void unregisterDataSet(DataSet *ds);
    void databaseGone(); // the database object is being destroyed

private:
    void closeDataSets();
    Database *db_ = nullptr;
    unsigned int handle_ = 0;
    QList<DataSet *> dataSets_;
};

// Receives the monitor events of every database of the process (as far as the trace flags
// of both allow).
class SqlMonitor : public QObject {
    Q_OBJECT
public:
    explicit SqlMonitor(QObject *parent = nullptr);
    ~SqlMonitor() override;

    void setTraceFlags(TraceFlags flags) { flags_ = flags; }
    TraceFlags traceFlags() const { return flags_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    // Called with the event text ("<object>: [<category>] <text>") and the time it happened.
    std::function<void(const QString &EventText, const QDateTime &EventTime)> OnSQL;

private:
    TraceFlags flags_ = kAllTraceFlags;
    bool enabled_ = true;
};

} // namespace plat::db
