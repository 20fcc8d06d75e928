/*
 * Builds the ordered list of ports to probe: USB serial devices reported by QSerialPortInfo whose
 * device name is ttyUSB or ttyACM plus digits, sorted by path, then the ports of Q7_SERIAL_PORTS,
 * each path kept at its first place.
 */
#include "platform/SerialPorts.h"

#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>

namespace plat {

bool isUsbSerialPortName(const QString &name)
{
    // Takes the text after the last '/'; a name without one is judged whole.
    const QString base = name.section(u'/', -1);
    static const QRegularExpression re(QStringLiteral("^tty(USB|ACM)[0-9]+$"));
    return re.match(base).hasMatch();
}

QStringList serialPortsFromEnvironment()
{
    // Any run of ':', ',', ';' or blanks counts as one separator.
    static const QRegularExpression sep(QStringLiteral("[:,;\\s]+"));
    QStringList ports = qEnvironmentVariable("Q7_SERIAL_PORTS").split(sep, Qt::SkipEmptyParts);
    return ports;
}

QStringList serialPortCandidates()
{
    QStringList usb;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        if (isUsbSerialPortName(info.portName()) && !info.systemLocation().isEmpty())
            usb.append(info.systemLocation());
    }
    // The sort is by string, so "/dev/ttyACM10" comes before "/dev/ttyACM2".
    std::sort(usb.begin(), usb.end());

    QStringList all;
    // A port that is both a USB port and named in the environment keeps its USB place.
    for (const QString &p : usb + serialPortsFromEnvironment()) {
        if (!all.contains(p))
            all.append(p);
    }
    return all;
}

} // namespace plat
