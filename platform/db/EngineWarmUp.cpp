#include "platform/db/EngineWarmUp.h"

#include "platform/db/FbInternal.h"

#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace plat::db {

namespace {

class WarmUp {
public:
    ~WarmUp() { finish(true); }

    void start(const QString &file, const QString &user)
    {
        if (!allowed_ || started_ || !QFileInfo(file).isFile())
            return;
        started_ = true;
        file_ = QFileInfo(file).absoluteFilePath();
        user_ = user;
        detail::ensureLockFolder(); // sets the environment: before the thread exists
        held_ = std::make_unique<detail::KeepSignalHandlers>();
        thread_ = std::thread(&WarmUp::run, this, file_.toUtf8(), user_.toUtf8());
    }

    unsigned int take(const QString &file, const QString &user, const QByteArray &charset, int dialect)
    {
        if (!thread_.joinable() || !wait())
            return 0;
        if (QFileInfo(file).absoluteFilePath() != file_ || user != user_ || charset != kCharset || dialect != 3)
            return 0;
        std::lock_guard lock(mutex_);
        return std::exchange(handle_, 0);
    }

    bool wait()
    {
        if (!thread_.joinable())
            return false;
        bool attached = false;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return attempted_; });
            attached = handle_ != 0;
        }
        held_.reset(); // the handlers from before the engine started, and the signals let through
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

    void run(QByteArray path, QByteArray user)
    {
        // The parameters of the program's own embedded connections (Database::Open).
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
        const QByteArray charset(kCharset);
        dpb.append(char(isc_dpb_lc_ctype)).append(char(charset.size())).append(charset);
        dpb.append(char(isc_dpb_sql_dialect)).append(char(1)).append(char(3));
        dpb.append(char(isc_dpb_utf8_filename)).append(char(0));
        const QByteArray config = QByteArrayLiteral("Providers = Engine12, Loopback");
        dpb.append(char(isc_dpb_config)).append(char(config.size())).append(config);
        ISC_STATUS_ARRAY status;
        isc_db_handle h = 0;
        isc_attach_database(status, 0, path.constData(), &h, short(dpb.size()), dpb.constData());
        std::unique_lock lock(mutex_);
        handle_ = detail::failed(status) ? 0 : h;
        attempted_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return endAsked_; });
        if (handle_) {
            isc_detach_database(status, &handle_);
            handle_ = 0;
        }
    }

    bool started_ = false;
    QString file_;
    QString user_;
    std::unique_ptr<detail::KeepSignalHandlers> held_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool attempted_ = false;
    bool endAsked_ = false;
    isc_db_handle handle_ = 0;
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

void startEngineWarmUp(const QString &file, const QString &user)
{
    warmUp().start(file, user);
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
