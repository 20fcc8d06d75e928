#include "platform/db/EngineWarmUp.h"

#include "platform/Checkpoint.h"
#include "platform/TerminationSignals.h"
#include "platform/db/Attachments.h"
#include "platform/db/EngineIcu.h"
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
        const QByteArray config = detail::embeddedConfig();
        dpb.append(char(isc_dpb_config)).append(char(config.size())).append(config);
        ISC_STATUS_ARRAY status;
        prepareEngineIcuLookup();
        for (size_t i = 0; i < attachments_.size(); ++i) {
            QByteArray path;
            {
                std::lock_guard lock(mutex_);
                if (endAsked_)
                    break;
                path = attachments_[i].path.toUtf8();
            }
            isc_db_handle h = 0;
            isc_attach_database(status, 0, path.constData(), &h, short(dpb.size()), dpb.constData());
            // The engine has started, with signal handlers of its own in place of the program's;
            // those come back when the main thread has seen this attempt (wait).
            if (i == 0)
                plat::checkpoint("engine started");
            std::lock_guard lock(mutex_);
            attachments_[i].handle = detail::failed(status) ? 0 : h;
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
