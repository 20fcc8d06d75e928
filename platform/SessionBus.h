#pragma once
// The desktop's session bus (D-Bus), as this process finds it.
//
// Without a running session bus, libdbus (through Qt's accessibility bridge, QtKeychain and
// whatever else asks for the bus) starts one of its own on an X display ("autolaunch":
// dbus-launch and a dbus-daemon), which holds no keyring and no screen reader's bus and
// outlives the program. The program starts none: at its start, where the environment names
// no bus (or asks for an autolaunched one) and the user's bus socket is not there, it gives
// D-Bus an address that can never be connected to ("disabled:", a transport that neither
// libdbus nor GLib knows: asking for the bus fails at once, as on a machine without D-Bus).
// Its own children inherit it and start none either. Any other address is left as it is.

namespace plat {

// The address the program gives D-Bus when no session bus runs.
inline constexpr char kNoSessionBus[] = "disabled:";

// Whether the desktop's session bus runs: its address is in DBUS_SESSION_BUS_ADDRESS (other
// than one asking for an autolaunch, or kNoSessionBus), or the user's bus socket
// $XDG_RUNTIME_DIR/bus exists.
bool sessionBusRunning();

// Where DBUS_SESSION_BUS_ADDRESS is unset, empty or asks for an autolaunch: sets it to
// kNoSessionBus when the user's bus socket is not there, and names that socket in place of an
// autolaunch when it is (libdbus finds it by itself where the address is unset). Called
// before anything may ask for the bus.
void forbidSessionBusAutolaunch();

} // namespace plat
