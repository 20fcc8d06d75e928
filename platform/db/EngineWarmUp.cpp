#include "platform/db/EngineWarmUp.h"

#include "platform/Checkpoint.h"
#include "platform/TerminationSignals.h"
#include "platform/db/Attachments.h"
#include "platform/db/EngineMemory.h"
#include "platform/db/FbInternal.h"

#include <QFileInfo>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace plat::db {

namespace {

class WarmUp {
public:
    ~WarmUp() { finish(true); }

    void start(const QStringList &files, const QString &user)
    {
        if (!allowed_ || started_)
            return;
        for (const QString &file : files) {
            if (QFileInfo(file).isFile())
                attachments_.push_back({QFileInfo(file).absoluteFilePath(), false, 0});
        }
        if (attachments_.empty())
            return;
        detail::ensureLockFolder(); // sets the environment: before the thread exists
        try {
            // The engine maps its lock files into memory: on a full disk it would die of SIGBUS
            // on this thread. Without the room the program's first connection says so instead.
            detail::checkLockFolderRoom();
        } catch (const Error &) {
            attachments_.clear();
            return;
        }
        started_ = true;
        user_ = user;
        // The thread and the engine's threads, started from it, inherit the signals blocked.
        hold_ = std::make_unique<plat::TerminationSignalHold>();
        handlers_ = std::make_unique<detail::KeepSignalHandlers>();
        thread_ = std::thread(&WarmUp::run, this);
    }

    unsigned int take(const QString &file, const QString &user, const QByteArray &charset, int dialect)
    {
        if (!thread_.joinable())
            return 0;
        wait();
        if (user != user_ || charset != kCharset || dialect != 3)
            return 0;
        const QString path = QFileInfo(file).absoluteFilePath();
        std::unique_lock lock(mutex_);
        for (Attachment &a : attachments_) {
            if (a.path == path) {
                changed_.wait(lock, [&a] { return a.attempted; });
                return std::exchange(a.handle, 0);
            }
        }
        return 0;
    }

    bool wait()
    {
        if (!thread_.joinable())
            return false;
        bool attached = false;
        {
            std::unique_lock lock(mutex_);
            Attachment &first = attachments_.front();
            changed_.wait(lock, [&first] { return first.attempted; });
            attached = first.handle != 0;
        }
        handlers_.reset(); // the handlers from before the engine started
        hold_.reset();     // and the signals let through
        return attached;
    }

    void finish(bool join)
    {
        if (!thread_.joinable())
            return;
        wait();
        {
            std::lock_guard lock(mutex_);
            endAsked_ = true;
            changed_.notify_all();
        }
        if (join)
            thread_.join();
    }

    bool allowed_ = false;

private:
    static constexpr const char *kCharset = "UTF8";

    struct Attachment {
        QString path;
        bool attempted = false;
        isc_db_handle handle = 0;
    };

    // An attachment of path with dpb and, last, the configuration of that file (its cache).
    static isc_db_handle attach(const QByteArray &path, const QByteArray &dpb, ISC_STATUS *status)
    {
        QByteArray withConfig = dpb;
        const QByteArray config = detail::embeddedConfig(QString::fromUtf8(path), true);
        withConfig.append(char(isc_dpb_config)).append(char(config.size())).append(config);
        isc_db_handle h = 0;
        isc_attach_database(status, 0, path.constData(), &h, short(withConfig.size()), withConfig.constData());
        return detail::failed(status) ? 0 : h;
    }

    // Whether sql, asked in a transaction of its own, answers a number above 0 (an error: no).
    static bool answersMoreThanNothing(isc_db_handle db, const QByteArray &sql)
    {
        ISC_STATUS_ARRAY st;
        isc_tr_handle tr = 0;
        if (isc_start_transaction(st, &tr, 1, &db, 0, nullptr), detail::failed(st))
            return false;
        isc_stmt_handle stmt = 0;
        ISC_INT64 value = 0;
        short null = 0;
        bool answered = false;
        alignas(XSQLDA) char daBuf[XSQLDA_LENGTH(1)] = {};
        auto *da = reinterpret_cast<XSQLDA *>(daBuf);
        da->version = SQLDA_VERSION1;
        da->sqln = 1;
        if (isc_dsql_allocate_statement(st, &db, &stmt), !detail::failed(st)) {
            if (isc_dsql_prepare(st, &tr, &stmt, 0, sql.constData(), 3, da), !detail::failed(st) && da->sqld == 1) {
                da->sqlvar[0].sqltype = SQL_INT64 + 1;
                da->sqlvar[0].sqlscale = 0;
                da->sqlvar[0].sqllen = sizeof value;
                da->sqlvar[0].sqldata = reinterpret_cast<char *>(&value);
                da->sqlvar[0].sqlind = &null;
                if (isc_dsql_execute(st, &tr, &stmt, SQLDA_VERSION1, nullptr), !detail::failed(st))
                    answered = isc_dsql_fetch(st, &stmt, SQLDA_VERSION1, da) == 0 && null == 0;
            }
            isc_dsql_free_statement(st, &stmt, DSQL_drop);
        }
        isc_rollback_transaction(st, &tr);
        return answered && value > 0;
    }

    void run()
    {
        // The parameters of the program's own embedded connections (Database::Open).
        const QByteArray user = user_.toUtf8();
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
        const QByteArray charset(kCharset);
        dpb.append(char(isc_dpb_lc_ctype)).append(char(charset.size())).append(charset);
        dpb.append(char(isc_dpb_sql_dialect)).append(char(1)).append(char(3));
        dpb.append(char(isc_dpb_utf8_filename)).append(char(0));
        ISC_STATUS_ARRAY status;
        prepareEngine();
        for (size_t i = 0; i < attachments_.size(); ++i) {
            QByteArray path;
            {
                std::lock_guard lock(mutex_);
                if (endAsked_)
                    break;
                path = attachments_[i].path.toUtf8();
            }
            const QString file = QString::fromUtf8(path);
            isc_db_handle h = attach(path, dpb, status);
            // The engine has started, with signal handlers of its own in place of the program's;
            // those come back when the main thread has seen this attempt (wait).
            if (i == 0)
                plat::checkpoint("engine started");
            // A file whose own cache holds only while a statement says so (PageCache.h): opened
            // again with the cache for every file when it does not.
            if (const QByteArray keepWhile = detail::pageCacheCondition(file);
                h && !keepWhile.isEmpty() && !answersMoreThanNothing(h, keepWhile)) {
                isc_detach_database(status, &h);
                h = 0;
                detail::dropPageCache(file);
                h = attach(path, dpb, status);
            }
            std::lock_guard lock(mutex_);
            attachments_[i].handle = h;
            attachments_[i].attempted = true;
            changed_.notify_all();
        }
        std::unique_lock lock(mutex_);
        for (Attachment &a : attachments_)
            a.attempted = true; // those not tried (ended early) are never made
        changed_.notify_all();
        changed_.wait(lock, [this] { return endAsked_; });
        for (Attachment &a : attachments_) {
            if (a.handle) {
                isc_detach_database(status, &a.handle);
                a.handle = 0;
            }
        }
    }

    bool started_ = false;
    QString user_;
    std::vector<Attachment> attachments_; // fixed before the thread starts
    std::unique_ptr<plat::TerminationSignalHold> hold_;
    std::unique_ptr<detail::KeepSignalHandlers> handlers_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool endAsked_ = false;
};

WarmUp &warmUp()
{
    static WarmUp w;
    return w;
}

} // namespace

void allowEngineWarmUp()
{
    warmUp().allowed_ = true;
}

void startEngineWarmUp(const QStringList &files, const QString &user)
{
    for (const QString &file : files)
        beforeAttaching(file);
    warmUp().start(files, user);
}

unsigned int takeEngineWarmUpAttachment(const QString &file, const QString &user, const QByteArray &charset,
                                        int dialect)
{
    return warmUp().take(file, user, charset, dialect);
}

bool waitForEngineWarmUp()
{
    return warmUp().wait();
}

void endEngineWarmUp(bool waitForDetach)
{
    warmUp().finish(waitForDetach);
}

} // namespace plat::db
