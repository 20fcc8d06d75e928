/*
 * Attaches to Firebird databases (embedded files or servers), runs their transactions and sends
 * trace events to SQL monitors. A Database builds an attach parameter buffer from its login,
 * character set and dialect, or takes an attachment made early by the engine warm-up, then appends
 * itself to the list of attached databases. Transactions and data sets register with their
 * database, and data sets also with their transaction; that is how a commit, a rollback or a
 * disconnect reaches the data sets and closes them. Closing commits each running transaction,
 * closes the data sets, releases the prepared statements and rolls back whatever still runs, then
 * detaches. A transaction can start only on a connected database.
 */
#include "platform/db/Database.h"

#include "platform/db/Attachments.h"
#include "platform/db/DataSet.h"
#include "platform/db/EngineMemory.h"
#include "platform/db/EngineWarmUp.h"
#include "platform/db/FbInternal.h"

#include <QFile>
#include <cerrno>
#include <optional>

namespace plat::db {

namespace {

// Each SqlMonitor adds itself here in its constructor and removes itself in its destructor;
// trace() and traces() read this list.
QList<SqlMonitor *> &monitors()
{
    static QList<SqlMonitor *> list;
    return list;
}

// The databases that hold an attachment: Open and takeAttachmentOf append, endAttachment removes.
QList<Database *> &attached()
{
    static QList<Database *> list;
    return list;
}

// Called with the database name before a database is attached or created; empty means no hook.
std::function<void(const QString &)> &beforeAttach()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// The tag trace() puts in brackets before a text that does not bring its own "[...]" tag.
QString categoryName(TraceFlag f)
{
    switch (f) {
    case TraceFlag::Prepare:
        return QStringLiteral("Prepare");
    case TraceFlag::Execute:
        return QStringLiteral("Execute");
    case TraceFlag::Fetch:
        return QStringLiteral("Fetch");
    case TraceFlag::Error:
        return QStringLiteral("Error");
    case TraceFlag::Statement:
        return QStringLiteral("Statement");
    case TraceFlag::Connect:
        return QStringLiteral("Connect");
    case TraceFlag::Transaction:
        return QStringLiteral("Transaction");
    case TraceFlag::Blob:
        return QStringLiteral("Blob");
    case TraceFlag::Service:
        return QStringLiteral("Service");
    case TraceFlag::Misc:
        return QStringLiteral("Misc");
    }
    return {};
}

// Examples: "C:/db.fdb" has its colon at 1 (< 2), so it is a file; "srv:/data/db.fdb" has its
// colon (3) before the first slash (4), so it is a server; "srv/3050:/db" has a slash left of its
// colon, so it is a server; "/home/db.fdb" is a file.
bool isServerName(const QString &name)
{
    // "host:path", "host/port:path" (a drive letter "C:" is no host, a path from the root
    // never one).
    if (name.startsWith(u'/'))
        return false;
    const qsizetype colon = name.indexOf(u':');
    if (colon < 2)
        return false;
    const qsizetype slash = name.indexOf(u'/');
    return slash < 0 || colon < slash || name.left(colon).contains(u'/');
}

// Makes an SQL string literal by doubling single quotes: O'Brien becomes 'O''Brien'.
QString quoted(const QString &s)
{
    QString r = s;
    r.replace(u'\'', QStringLiteral("''"));
    return u'\'' + r + u'\'';
}

} // namespace

QList<Database *> attachedDatabases()
{
    return attached();
}

void setBeforeAttach(std::function<void(const QString &)> hook)
{
    beforeAttach() = std::move(hook);
}

void beforeAttaching(const QString &databaseName)
{
    if (beforeAttach())
        beforeAttach()(databaseName);
}

// ---------------------------------------------------------------------------------------
// Database

Database::Database(QObject *parent) : QObject(parent) {}

// A Close error cannot propagate from a destructor. The statements, data sets and transactions are
// then told the database is going, so they drop their pointers and handles to it.
Database::~Database()
{
    try {
        Close();
    } catch (const Error &) {
        // The process keeps running; the commit error has nowhere to go.
    }
    for (detail::Statement *st : std::as_const(statements_))
        st->databaseGone();
    statements_.clear();
    for (DataSet *ds : std::as_const(dataSets_))
        ds->databaseGone();
    dataSets_.clear();
    for (Transaction *tr : std::as_const(transactions_))
        tr->databaseGone();
    transactions_.clear();
}

void Database::setDatabaseName(const QString &name)
{
    name_ = name;
}

void Database::setLogin(const QString &user, const QString &password)
{
    user_ = user;
    password_ = password;
}

// A category is traced only when it is on in this database's flags and some enabled monitor also
// has it on and has an OnSQL handler.
bool Database::traces(TraceFlag flag) const
{
    if (!(traceFlags_ & flag))
        return false;
    for (const SqlMonitor *m : std::as_const(monitors())) {
        if (m->enabled() && (m->traceFlags() & flag) && m->OnSQL)
            return true;
    }
    return false;
}

// Tests each single-bit flag up to kAllTraceFlags in turn.
bool Database::tracesAny() const
{
    for (int bit = 1; bit <= int(kAllTraceFlags); bit <<= 1)
        if (traces(TraceFlag(bit)))
            return true;
    return false;
}

// Example: objectName "Orders", flag Execute, text "select 1" gives "Orders: [Execute] select 1";
// a text such as "[Commit]" keeps its own tag.
void Database::trace(TraceFlag flag, const QString &objectName, const QString &text) const
{
    if (!traces(flag))
        return;
    const QString who = objectName.isEmpty() ? QStringLiteral("Database") : objectName;
    QString event = who + QStringLiteral(": ");
    if (!text.startsWith(u'['))
        event += u'[' + categoryName(flag) + QStringLiteral("] ");
    event += text;
    const QDateTime now = QDateTime::currentDateTime();
    // A handler that creates or destroys a monitor does not disturb the loop, which walks a copy
    // of the list.
    const QList<SqlMonitor *> list = monitors();
    for (SqlMonitor *m : list) {
        if (m->enabled() && (m->traceFlags() & flag) && m->OnSQL)
            m->OnSQL(event, now);
    }
}

// Does nothing when already connected. Otherwise it runs the hook, waits for the engine warm-up
// and checks the lock folder before any engine call.
void Database::Open()
{
    if (Connected())
        return;
    beforeAttaching(name_);
    waitForEngineWarmUp();
    detail::ensureLockFolder();
    // A dialect of 0 or less means dialect 3.
    requestedDialect_ = dialect_ > 0 ? dialect_ : 3;
    const bool embedded = !isServerName(name_);
    if (embedded)
        detail::checkLockFolderRoom();
    // A file of this machine may have been attached already, while the windows were built
    // (EngineWarmUp.h): that attachment is this one.
    const unsigned int warm = embedded ? takeEngineWarmUpAttachment(name_, user_, charset_, requestedDialect_) : 0;
    ISC_STATUS_ARRAY status;
    if (warm) {
        handle_ = warm;
    } else {
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        detail::appendDpb(dpb, isc_dpb_user_name, user_.toUtf8());
        if (!password_.isEmpty())
            detail::appendDpb(dpb, isc_dpb_password, password_.toUtf8());
        if (!charset_.isEmpty())
            detail::appendDpb(dpb, isc_dpb_lc_ctype, charset_);
        // Dialect entry: tag, length 1, then the value.
        dpb.append(char(isc_dpb_sql_dialect));
        dpb.append(char(1));
        dpb.append(char(requestedDialect_));
        // A tag with length 0: the file name bytes are UTF-8, as produced by toUtf8 below.
        dpb.append(char(isc_dpb_utf8_filename));
        dpb.append(char(0));
        if (!embedded) {
            // A database server: give up after a few seconds (a silent listener on the port
            // would hold the attach for minutes) and prove the login only by SRP, never by the
            // legacy password hash.
            dpb.append(char(isc_dpb_connect_timeout));
            dpb.append(char(4));
            // The timeout is a 4-byte integer, least significant byte first.
            for (int i = 0; i < 4; ++i)
                dpb.append(char((kServerConnectTimeoutSeconds >> (8 * i)) & 0xFF));
            detail::appendDpb(dpb, isc_dpb_auth_plugin_list, QByteArrayLiteral("Srp256,Srp"));
        } else {
            // A file of this machine: the embedded engine alone (FbInternal.h).
            detail::appendDpb(dpb, isc_dpb_config, detail::embeddedConfig(name_));
        }

        const QByteArray path = name_.toUtf8();
        isc_db_handle h = 0;
        {
            detail::KeepSignalHandlers keep;
            if (embedded)
                prepareEngine();
            // Any failure is thrown before handle_ is set, so the database stays disconnected.
            errno = 0; // see Close()
            isc_attach_database(status, 0, path.constData(), &h, short(dpb.size()), dpb.constData());
        }
        if (detail::failed(status))
            throw detail::makeError(status);
        handle_ = h;
    }

    // The dialect of the database itself.
    const char items[] = {isc_info_db_sql_dialect, isc_info_end};
    char info[32] = {};
    isc_database_info(status, detail::dbh(this), short(sizeof items), items, short(sizeof info), info);
    int dbDialect = requestedDialect_;
    if (!detail::failed(status) && info[0] == isc_info_db_sql_dialect) {
        const short len = short(isc_vax_integer(info + 1, 2));
        dbDialect = int(isc_vax_integer(info + 3, len));
    }
    dialect_ = requestedDialect_;
    attached().append(this);
    trace(TraceFlag::Connect, objectName(), QStringLiteral("[Connect] ") + name_);
    // A database of a lower dialect is used at its own dialect. The warning runs after the
    // connection is registered, so the handler sees a connected database.
    if (dbDialect < requestedDialect_) {
        dialect_ = dbDialect;
        trace(TraceFlag::Misc, objectName(), QStringLiteral("[Misc] SQL dialect downgraded to %1").arg(dbDialect));
        if (OnDialectDowngradeWarning)
            OnDialectDowngradeWarning(*this);
    }
}

void Database::Close()
{
    endAttachment(true);
}

// Moves the other database's live attachment here without detaching it: this one closes first, the
// other ends its transactions and data sets and gives up the handle. User and password are not
// copied; attachesAs compares them.
void Database::takeAttachmentOf(Database &other)
{
    if (&other == this || !other.Connected())
        return;
    Close();
    const unsigned int handle = other.endAttachment(false);
    handle_ = handle;
    name_ = other.name_;
    requestedDialect_ = other.requestedDialect_;
    dialect_ = other.dialect_;
    attached().append(this);
    trace(TraceFlag::Connect, objectName(), QStringLiteral("[Connect] ") + name_);
}

// Compares the other's requested dialect with this database's setting, read as 3 when unset.
bool Database::attachesAs(const Database &other) const
{
    return user_ == other.user_ && password_ == other.password_ && charset_ == other.charset_ &&
           (dialect_ > 0 ? dialect_ : 3) == other.requestedDialect_;
}

// Returns 0 when not connected or when detaching; when handing over (detach false) it returns the
// raw handle. Only the first commit error is kept; its transaction is rolled back and the cleanup
// goes on. The error is thrown only after all state is reset.
unsigned int Database::endAttachment(bool detach)
{
    if (!Connected())
        return 0;
    std::optional<Error> commitError;
    // Copies of the registries: Commit, connectionClosed and release may unregister objects while
    // the loops run.
    const QList<Transaction *> trs = transactions_;
    for (Transaction *tr : trs) {
        if (!tr->InTransaction())
            continue;
        try {
            tr->Commit();
        } catch (const Error &e) {
            if (!commitError)
                commitError = e;
            try {
                tr->Rollback();
            } catch (const Error &) {
            }
        }
    }
    const QList<DataSet *> sets = dataSets_;
    for (DataSet *ds : sets)
        ds->connectionClosed();
    const QList<detail::Statement *> sts = statements_;
    for (detail::Statement *st : sts)
        st->release();
    // Transactions of other objects that still run on this attachment end with it.
    for (Transaction *tr : trs) {
        if (tr->InTransaction()) {
            try {
                tr->Rollback();
            } catch (const Error &) {
            }
        }
    }
    // Kept so that a handover with a commit error can still detach the handle below.
    const unsigned int handle = handle_;
    if (detach) {
        ISC_STATUS_ARRAY status;
        // The engine tests errno after calls that succeeded while it sets up its shared memory:
        // an EINTR left over from a signal that interrupted the event loop makes it spin for ever.
        errno = 0;
        isc_detach_database(status, detail::dbh(this));
    }
    handle_ = 0;
    attached().removeOne(this);
    dialect_ = requestedDialect_;
    // The cached primary keys belong to this attachment and are read again after the next connect.
    primaryKeys.clear();
    primaryKeysRead = false;
    trace(TraceFlag::Connect, objectName(),
          (detach ? QStringLiteral("[Disconnect] ") : QStringLiteral("[Handed over] ")) + name_);
    if (commitError) {
        // A handover that failed to commit detaches the handle and throws, so no caller receives
        // it.
        if (!detach) {
            ISC_STATUS_ARRAY status;
            errno = 0;
            isc_db_handle h = handle;
            isc_detach_database(status, &h);
        }
        throw *commitError;
    }
    return detach ? 0 : handle;
}

// Refuses an existing file. Executing CREATE DATABASE with null handles creates the file and
// leaves db attached to it. The statement quotes path, user and password and sets UTF8 as the
// default character set. check throws before the detach when creation fails.
void Database::createDatabase(const QString &path, const QString &user, const QString &password, int dialect,
                              int pageSize)
{
    detail::ensureLockFolder();
    if (QFile::exists(path))
        throw Error(QStringLiteral("The database file already exists: %1").arg(path));
    beforeAttaching(path);
    QString sql = QStringLiteral("CREATE DATABASE %1 USER %2").arg(quoted(path), quoted(user));
    if (!password.isEmpty())
        sql += QStringLiteral(" PASSWORD ") + quoted(password);
    sql += QStringLiteral(" PAGE_SIZE %1 DEFAULT CHARACTER SET UTF8").arg(pageSize);
    const QByteArray text = sql.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    {
        detail::KeepSignalHandlers keep;
        prepareEngine();
        isc_dsql_execute_immediate(status, &db, &tr, 0, text.constData(), static_cast<unsigned short>(dialect),
                                   nullptr);
    }
    detail::check(status);
    isc_detach_database(status, &db);
}

// Registering twice has no effect; the same holds for transactions.
void Database::registerDataSet(DataSet *ds)
{
    if (!dataSets_.contains(ds))
        dataSets_.append(ds);
}

void Database::unregisterDataSet(DataSet *ds)
{
    dataSets_.removeAll(ds);
}

void Database::registerTransaction(Transaction *tr)
{
    if (!transactions_.contains(tr))
        transactions_.append(tr);
}

// A transaction that leaves also stops being the default transaction.
void Database::unregisterTransaction(Transaction *tr)
{
    transactions_.removeAll(tr);
    if (defaultTransaction_ == tr)
        defaultTransaction_ = nullptr;
}

// No duplicate check here: each statement registers once.
void Database::registerStatement(detail::Statement *st)
{
    statements_.append(st);
}

void Database::unregisterStatement(detail::Statement *st)
{
    statements_.removeAll(st);
}

// ---------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(QObject *parent) : QObject(parent) {}

// A running transaction is rolled back with errors ignored, its data sets are told it is going,
// and it leaves its database.
Transaction::~Transaction()
{
    if (InTransaction()) {
        try {
            Rollback();
        } catch (const Error &) {
        }
    }
    const QList<DataSet *> sets = dataSets_; // closing unregisters them
    for (DataSet *ds : sets)
        ds->transactionGone();
    dataSets_.clear();
    if (db_)
        db_->unregisterTransaction(this);
}

void Transaction::databaseGone()
{
    handle_ = 0;
    db_ = nullptr;
}

// The first transaction given a database without a default becomes that database's default
// transaction.
void Transaction::setDefaultDatabase(Database *db)
{
    if (db_ == db)
        return;
    if (db_)
        db_->unregisterTransaction(this);
    db_ = db;
    if (db_) {
        db_->registerTransaction(this);
        if (!db_->defaultTransaction())
            db_->setDefaultTransaction(this);
    }
}

void Transaction::StartTransaction()
{
    if (InTransaction())
        return;
    if (!db_ || !db_->Connected())
        throw Error(QStringLiteral("%1: the database is not connected").arg(objectName()));
    // Read-committed with record versions reads the latest committed row version. nowait makes a
    // lock conflict fail at once instead of waiting.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait};
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = 0;
    isc_start_transaction(status, &h, 1, detail::dbh(db_), static_cast<unsigned short>(sizeof tpb), tpb);
    detail::check(status);
    handle_ = h;
    db_->trace(TraceFlag::Transaction, objectName(), QStringLiteral("[Start transaction]"));
}

void Transaction::ensureStarted()
{
    if (!InTransaction())
        StartTransaction();
}

void Transaction::closeDataSets()
{
    const QList<DataSet *> sets = dataSets_;
    for (DataSet *ds : sets)
        ds->connectionClosed();
}

// Data sets are closed before the commit ends their cursors. On failure check throws with handle_
// still set, so the caller can Rollback, as endAttachment does.
void Transaction::Commit()
{
    if (!InTransaction())
        return;
    closeDataSets();
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, detail::trh(this));
    detail::check(status);
    handle_ = 0;
    db_->trace(TraceFlag::Transaction, objectName(), QStringLiteral("[Commit]"));
}

// Unlike Commit, no data set is closed: open cursors keep reading in the retained context.
void Transaction::CommitRetaining()
{
    if (!InTransaction())
        return;
    ISC_STATUS_ARRAY status;
    isc_commit_retaining(status, detail::trh(this));
    detail::check(status);
    db_->trace(TraceFlag::Transaction, objectName(), QStringLiteral("[Commit retaining]"));
}

void Transaction::Rollback()
{
    if (!InTransaction())
        return;
    // Data sets close before the rollback, as in Commit.
    closeDataSets();
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, detail::trh(this));
    handle_ = 0; // a failed rollback leaves nothing to go on with either
    detail::check(status);
    if (db_)
        db_->trace(TraceFlag::Transaction, objectName(), QStringLiteral("[Rollback]"));
}

// Like CommitRetaining, this leaves data sets open.
void Transaction::RollbackRetaining()
{
    if (!InTransaction())
        return;
    ISC_STATUS_ARRAY status;
    isc_rollback_retaining(status, detail::trh(this));
    detail::check(status);
    db_->trace(TraceFlag::Transaction, objectName(), QStringLiteral("[Rollback retaining]"));
}

void Transaction::registerDataSet(DataSet *ds)
{
    if (!dataSets_.contains(ds))
        dataSets_.append(ds);
}

void Transaction::unregisterDataSet(DataSet *ds)
{
    dataSets_.removeAll(ds);
}

// ---------------------------------------------------------------------------------------
// SqlMonitor

SqlMonitor::SqlMonitor(QObject *parent) : QObject(parent)
{
    // From construction on, the monitor receives trace events from every database.
    monitors().append(this);
}

SqlMonitor::~SqlMonitor()
{
    monitors().removeAll(this);
}

} // namespace plat::db
