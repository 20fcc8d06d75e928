#pragma once
// The serial ports on which the colour light device is searched for.
//
// The device sits behind a USB virtual serial port. On this system those are the tty
// devices of the USB serial and modem drivers (/dev/ttyUSB*, /dev/ttyACM*). Further ports
// (an emulator's pseudo-terminal, a port with another name) are named in the environment
// variable Q7_SERIAL_PORTS, separated by ':' (also ',' or ';'), and are tried after the
// USB ports.

#include <QString>
#include <QStringList>

namespace plat {

// True for the device name of a USB serial port ("ttyUSB0", "ttyACM12"); a full path
// ("/dev/ttyUSB0") is judged by its last part.
bool isUsbSerialPortName(const QString &name);

// The ports named in Q7_SERIAL_PORTS, in their order, without empty entries.
QStringList serialPortsFromEnvironment();

// The candidate ports: the USB serial ports of the machine, in name order, then the ports
// of Q7_SERIAL_PORTS; each path once.
QStringList serialPortCandidates();

} // namespace plat
