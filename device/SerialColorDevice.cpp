/*
 * Drives a colour light device over a serial port with fixed 4-byte frames, one at a time on the
 * calling thread. FindColorDevice opens each candidate port through OpenComPort and sends the
 * handshake through Transfer. Transfer and SetColorDeviceColor first wait out the pause since the
 * last frame, then empty the receive queue and write; Transfer then reads a reply. linkOpen_ is
 * the shared health flag: a failed write or a port error while reading clears it, while the port
 * handle stays held until the next open or close. The free functions at the end forward to one
 * process-wide instance.
 */
#include "device/SerialColorDevice.h"

#include "platform/SerialPorts.h"

#include <QSerialPort>
#include <QThread>
#include <algorithm>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// The handshake request and the exact reply FindColorDevice compares it with, byte for byte.
constexpr uint8_t kHandshake[4] = {0xFF, 0xFF, 0xFF, 0x01};
constexpr uint8_t kHandshakeReply[4] = {0x02, 0x01, 0x01, 0x00};
constexpr qint64 kReceiveQueue = 32768;
// Write time-out: 1 ms per byte + 250 ms.
constexpr int kWriteTimeoutBaseMs = 250;

int msUntil(Clock::time_point t)
{
    // Rounds the time left up to whole milliseconds, so 0.3 ms left becomes 1 rather than 0; a
    // deadline already past gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

bool failed(const QSerialPort &port)
{
    // A timeout only means no data came in time, so it is not a port failure; callers end their
    // waits by their own deadlines.
    return port.error() != QSerialPort::NoError && port.error() != QSerialPort::TimeoutError;
}

} // namespace

SerialColorDevice::SerialColorDevice() = default;

SerialColorDevice::~SerialColorDevice() = default;

void SerialColorDevice::setPortLister(PortLister lister)
{
    lister_ = std::move(lister);
}

bool SerialColorDevice::portHeld() const
{
    return port_ && port_->isOpen();
}

bool SerialColorDevice::FindColorDevice()
{
    if (linkOpen_)
        return true;
    ClosePort(false); // a handle kept after a failed transfer
    // A lister set through setPortLister replaces the platform's candidate list.
    const QStringList ports = lister_ ? lister_() : plat::serialPortCandidates();
    for (const QString &port : ports) {
        // path_ follows the port being tried, so after a failed search portPath() names the last
        // candidate.
        path_ = port;
        if (!OpenComPort())
            continue;
        uint8_t reply[4];
        Transfer(kHandshake, reply);
        if (linkOpen_ && std::memcmp(reply, kHandshakeReply, 4) == 0)
            return true;
        ClosePort(false);
    }
    // Every path that reaches here has closed the link, so this returns false.
    return linkOpen_;
}

bool SerialColorDevice::OpenComPort()
{
    linkOpen_ = false;
    // A handle kept after a failed transfer is given up before the port is opened anew.
    ClosePort(false);
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(path_);
    // On failure the local port object is destroyed here and port_ stays empty.
    if (!port->open(QIODevice::ReadWrite))
        return false;
    if (!port->setBaudRate(kBaudRate) || !port->setDataBits(QSerialPort::Data8)
        || !port->setParity(QSerialPort::NoParity) || !port->setStopBits(QSerialPort::OneStop)) {
        port->close();
        return false;
    }
    port->setReadBufferSize(kReceiveQueue);
    port_ = std::move(port);
    // A fresh port owes no pause, so its first frame goes out without waiting.
    frameSent_ = false;
    linkOpen_ = true;
    return true;
}

bool SerialColorDevice::ReadColorDeviceId(uint8_t *id)
{
    if (!linkOpen_)
        return false;
    // Parts 0x08, 0x09 and 0x0A each fetch three bytes; a reply counts only when its first byte is
    // the part minus 5 (3, 4, 5), and its data bytes go to id offsets 0, 3 and 6.
    for (uint8_t part = 0x08; part <= 0x0A; ++part) {
        const uint8_t request[4] = {0xFF, 0xFF, 0xFF, part};
        for (int retries = 0;; ++retries) {
            // Each request clears the receive queue, so that a reply that came too late
            // for the request before is not taken as the reply to this one.
            uint8_t reply[4];
            Transfer(request, reply);
            if (!linkOpen_)
                return false;
            if (reply[0] == part - 5) {
                std::memcpy(id + 3 * (part - 0x08), reply + 1, 3);
                break;
            }
            // With kIdRequestRetries at 3, a part gets at most four requests (retries 0 to 3)
            // before the whole read fails.
            if (retries >= kIdRequestRetries)
                return false;
        }
    }
    return true;
}

bool SerialColorDevice::SetColorDeviceColor(uint8_t c1, uint8_t c2, uint8_t c3)
{
    if (!linkOpen_)
        return false;
    WaitForPause();
    ClearReceiveQueue();
    const uint8_t frame[4] = {0x08, c1, c2, c3};
    return WriteComFrame(frame, 4);
}

void SerialColorDevice::CloseComPort()
{
    ClosePort(true);
}

int SerialColorDevice::Transfer(const uint8_t *request, uint8_t *reply)
{
    // A reply that comes short keeps zeros in its missing bytes.
    std::fill(reply, reply + 4, uint8_t(0));
    WaitForPause();
    ClearReceiveQueue();
    if (!WriteComFrame(request, 4))
        return 0;
    return ReadComFrame(reply, 4);
}

bool SerialColorDevice::WriteComFrame(const uint8_t *buffer, int count)
{
    if (!linkOpen_ || !port_)
        return false;
    port_->clearError();
    bool ok = port_->write(reinterpret_cast<const char *>(buffer), count) == count;
    // 1 ms per byte plus 250 ms: 254 ms for a 4-byte frame.
    const auto deadline = Clock::now() + std::chrono::milliseconds(count + kWriteTimeoutBaseMs);
    // Each wait gets only the time left, so a stalled port ends the loop at the deadline.
    while (ok && port_->bytesToWrite() > 0) {
        const int left = msUntil(deadline);
        ok = left > 0 && port_->waitForBytesWritten(left);
    }
    if (ok && failed(*port_))
        ok = false;
    // Stamped even after a failure, so the next frame or a close still keeps the pause.
    lastFrame_ = Clock::now();
    frameSent_ = true;
    // Only the flag drops; the port stays held (portHeld()) until ClosePort.
    if (!ok)
        linkOpen_ = false;
    return ok;
}

int SerialColorDevice::ReadComFrame(uint8_t *buffer, int count)
{
    if (!linkOpen_ || !port_)
        return 0;
    // The reply is due within the pause after the request.
    const auto deadline = lastFrame_ + replyWait_;
    // The reply deadline counts from the end of the write; a plain timeout just ends the loop and
    // whatever arrived is read.
    while (port_->bytesAvailable() < count) {
        const int left = msUntil(deadline);
        if (left <= 0)
            break;
        port_->clearError();
        if (!port_->waitForReadyRead(left) && failed(*port_)) {
            linkOpen_ = false;
            return 0;
        }
    }
    // At most count bytes are taken; any extra stay queued until the next ClearReceiveQueue.
    const qint64 got = port_->read(reinterpret_cast<char *>(buffer), count);
    if (got < 0) {
        linkOpen_ = false;
        return 0;
    }
    if (got < count)
        buffer[got] = 0;
    return int(got);
}

void SerialColorDevice::ClearReceiveQueue()
{
    if (port_ && port_->isOpen())
        port_->clear(QSerialPort::Input);
}

void SerialColorDevice::WaitForPause()
{
    if (!frameSent_)
        return;
    // Sleeps only for what remains of the pause since the last frame, at most frameDelay().
    const int left = msUntil(lastFrame_ + frameDelay_);
    if (left > 0)
        QThread::msleep(std::min(left, frameDelay()));
}

void SerialColorDevice::ClosePort(bool keepPause)
{
    // Only a live link owes the device its pause; a failed one is closed at once.
    if (keepPause && linkOpen_)
        WaitForPause();
    if (port_) {
        port_->close();
        port_.reset();
    }
    frameSent_ = false;
    linkOpen_ = false;
}

SerialColorDevice &ColorDevice()
{
    // Never destroyed: the port must not be touched after the application object is gone.
    static SerialColorDevice *device = new SerialColorDevice;
    return *device;
}

// Each free function forwards to the single ColorDevice() instance.
bool FindColorDevice()
{
    return ColorDevice().FindColorDevice();
}

bool OpenComPort()
{
    return ColorDevice().OpenComPort();
}

bool ReadColorDeviceId(uint8_t *id)
{
    return ColorDevice().ReadColorDeviceId(id);
}

bool SetColorDeviceColor(uint8_t c1, uint8_t c2, uint8_t c3)
{
    return ColorDevice().SetColorDeviceColor(c1, c2, c3);
}

void CloseComPort()
{
    ColorDevice().CloseComPort();
}

bool ComLinkOpen()
{
    return ColorDevice().ComLinkOpen();
}
