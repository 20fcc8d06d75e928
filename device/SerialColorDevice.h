#pragma once
// The colour light device on a USB virtual serial port: finding its port, the 4-byte
// request frames and their replies, the identifier, sending a colour, closing.
//
// Wire format (every request is 4 bytes; a reply is 4 bytes):
//   FF FF FF 01  handshake              -> 02 01 01 00
//   FF FF FF 08  identifier bytes 1-3   -> 03 b1 b2 b3
//   FF FF FF 09  identifier bytes 4-6   -> 04 b4 b5 b6
//   FF FF FF 0A  identifier bytes 7-9   -> 05 b7 b8 b9
//   08 c1 c2 c3  light the three LED channels (0-255 each); no reply
// The port runs at 921600 baud, 8 data bits, no parity, one stop bit.
//
// Timing: the device is given a pause of frameDelay() (100 ms) per frame. A reply is
// awaited at most that long after its request and taken as soon as it is complete;
// successive frames are sent at least that far apart (the wait falls before the next
// frame, or before the port is closed). So each frame holds the caller up for at most
// one pause, and a silent device never holds it longer.
//
// Everything runs on the calling (user-interface) thread. The program uses one device,
// ColorDevice(), through the free functions at the end; tests may make their own.

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QSerialPort;

class SerialColorDevice {
public:
    static constexpr int kFrameDelayMs = 100;
    static constexpr int kBaudRate = 921600;
    // An identifier request whose reply carries the wrong part number (or none) is sent
    // again at most this many times.
    static constexpr int kIdRequestRetries = 3;
    static constexpr int kIdSize = 9;

    using PortLister = std::function<QStringList()>;

    SerialColorDevice();
    ~SerialColorDevice();
    SerialColorDevice(const SerialColorDevice &) = delete;
    SerialColorDevice &operator=(const SerialColorDevice &) = delete;

    // True when a colour device is connected: at once when the link is open, otherwise
    // after trying the candidate ports in turn with the handshake; the first port that
    // answers 02 01 01 00 stays open. No other port stays open.
    bool FindColorDevice();
    // Opens portPath() with the device's line settings; true when the link is open.
    bool OpenComPort();
    // Asks for the three parts of the identifier into id (kIdSize bytes). False when the
    // link is closed or fails, or when a part does not come after kIdRequestRetries
    // repetitions of its request.
    bool ReadColorDeviceId(uint8_t *id);
    // Sends 08 c1 c2 c3. False when the link is closed or the write fails (the link is
    // then closed).
    bool SetColorDeviceColor(uint8_t c1, uint8_t c2, uint8_t c3);
    // Closes the port (after the pause owed to the last frame) and the link.
    void CloseComPort();

    // The port is open and the last transfer succeeded.
    bool ComLinkOpen() const { return linkOpen_; }
    // The port in use or being tried.
    QString portPath() const { return path_; }
    void setPortPath(const QString &path) { path_ = path; }
    // The port is held open (possibly after a failed transfer).
    bool portHeld() const;

    // The candidate ports; by default plat::serialPortCandidates().
    void setPortLister(PortLister lister);
    // The pause per frame, and with it the wait for a reply; kFrameDelayMs unless a test
    // changes them. setReplyWait then sets the wait for a reply alone.
    void setFrameDelay(int ms) { frameDelay_ = replyWait_ = std::chrono::milliseconds(ms); }
    void setReplyWait(int ms) { replyWait_ = std::chrono::milliseconds(ms); }
    int frameDelay() const { return int(frameDelay_.count()); }

private:
    // One request frame: clears the receive queue, sends the 4 bytes, waits for the reply
    // into reply (4 bytes, zeroed first). Returns the number of reply bytes.
    int Transfer(const uint8_t *request, uint8_t *reply);
    bool WriteComFrame(const uint8_t *buffer, int count);
    int ReadComFrame(uint8_t *buffer, int count);
    void ClearReceiveQueue();
    void WaitForPause();
    void ClosePort(bool keepPause);

    std::unique_ptr<QSerialPort> port_;
    bool linkOpen_ = false;
    QString path_;
    PortLister lister_;
    std::chrono::milliseconds frameDelay_{kFrameDelayMs};
    std::chrono::milliseconds replyWait_{kFrameDelayMs};
    std::chrono::steady_clock::time_point lastFrame_{};
    bool frameSent_ = false;
};

// The program's colour light device.
SerialColorDevice &ColorDevice();

// The operations on ColorDevice().
bool FindColorDevice();
bool OpenComPort();
bool ReadColorDeviceId(uint8_t *id);
bool SetColorDeviceColor(uint8_t c1, uint8_t c2, uint8_t c3);
void CloseComPort();
bool ComLinkOpen();
