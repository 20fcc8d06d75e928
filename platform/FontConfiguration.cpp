#include "platform/FontConfiguration.h"

#include "platform/Checkpoint.h"

#include <dlfcn.h>
#include <thread>

namespace plat {

namespace {

// Joined at the end of the process at the latest.
struct Loader {
    std::thread thread;
    ~Loader()
    {
        if (thread.joinable())
            thread.join();
    }
};

std::thread &loader()
{
    static Loader l;
    return l.thread;
}

bool started = false;

} // namespace

void startFontConfigurationLoad()
{
    if (started)
        return;
    started = true;
    // Qt's font database calls FcInit as well; once the configuration is loaded that call
    // returns at once. fontconfig is a library Qt's GUI module loads, so it is looked up here
    // rather than linked.
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init)
        return;
    loader() = std::thread([init] {
        plat::checkpoint("font configuration");
        init();
    });
}

void waitForFontConfiguration()
{
    if (loader().joinable())
        loader().join();
}

} // namespace plat
