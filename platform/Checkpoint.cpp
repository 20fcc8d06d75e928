/*
 * Holds one process-wide hook that checkpoint calls with its name; with no hook installed,
 * checkpoint does nothing.
 */
#include "platform/Checkpoint.h"

namespace plat {
namespace {
std::function<void(const char *)> &hook()
{
    static std::function<void(const char *)> h;
    return h;
}
} // namespace

void checkpoint(const char *name)
{
    if (hook())
        hook()(name);
}

void setCheckpointHook(std::function<void(const char *name)> h)
{
    hook() = std::move(h);
}

} // namespace plat
