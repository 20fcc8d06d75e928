#include "platform/SessionBus.h"

#include <QByteArray>
#include <QtGlobal>

#include <sys/stat.h>

namespace plat {

namespace {

// $XDG_RUNTIME_DIR/bus when it is a socket, else empty.
QByteArray userBusSocket()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    const QByteArray path = runtime + "/bus";
    struct stat sb {};
    return ::stat(path.constData(), &sb) == 0 && S_ISSOCK(sb.st_mode) ? path : QByteArray();
}

// A D-Bus address of a socket path: bytes other than those an address may carry as they are
// written %XX.
QByteArray socketAddress(const QByteArray &path)
{
    return "unix:path=" + path.toPercentEncoding("/*", "~");
}

} // namespace

bool sessionBusRunning()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS").trimmed();
    if (!address.isEmpty())
        return !address.startsWith("autolaunch:") && address != kNoSessionBus;
    return !userBusSocket().isEmpty();
}

void forbidSessionBusAutolaunch()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS").trimmed();
    const bool autolaunch = address.startsWith("autolaunch:");
    if (!address.isEmpty() && !autolaunch)
        return;
    const QByteArray socket = userBusSocket();
    if (socket.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus);
    else if (autolaunch) // where none is set, libdbus finds the socket by itself
        qputenv("DBUS_SESSION_BUS_ADDRESS", socketAddress(socket));
}

} // namespace plat
