#include "platform/db/EngineWarmUp.h"

#include "platform/db/FbInternal.h"

#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace plat::db {

namespace {

class WarmUp {
public:
    ~WarmUp() { finish(true); }

    void start(const QString &file)
    {
        if (!allowed_ || started_ || !QFileInfo(file).isFile())
            return;
        started_ = true;
        detail::ensureLockFolder(); // sets the environment: before the thread exists
        held_ = std::make_unique<detail::KeepSignalHandlers>();
        thread_ = std::thread(&WarmUp::run, this, QFile::encodeName(QFileInfo(file).absoluteFilePath()));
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
    void run(QByteArray path)
    {
        // The same parameters as the program's own embedded connections (Database::Open).
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        const QByteArray user = QByteArrayLiteral("SYSDBA");
        dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
        const QByteArray config = QByteArrayLiteral("Providers = Engine12, Loopback");
        dpb.append(char(isc_dpb_config)).append(char(config.size())).append(config);
        dpb.append(char(isc_dpb_utf8_filename)).append(char(0));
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

void startEngineWarmUp(const QString &file)
{
    warmUp().start(file);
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
