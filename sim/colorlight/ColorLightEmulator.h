#pragma once
// A colour light device on a pseudo-terminal.
//
// The emulator opens a pseudo-terminal and serves its far end on its own thread as the
// colour light would: it answers the handshake FF FF FF 01 with 02 01 01 00, the
// identifier requests FF FF FF 08 / 09 / 0A with 03 / 04 / 05 and three identifier bytes
// each, and takes 08 c1 c2 c3 as the new colour of its three LED channels (no reply).
// The program opens slavePath() as its serial port. Every frame received is recorded
// with its arrival time. For tests it can be told to stay silent, to answer wrongly, or
// to vanish (its end of the pseudo-terminal is closed, so the port fails).

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct termios;

namespace q7sim {

using Frame = std::array<uint8_t, 4>;

struct ReceivedFrame {
    Frame bytes{};
    std::chrono::steady_clock::time_point at;
};

class ColorLightEmulator {
public:
    enum class Mode {
        Normal, // answers as the device does
        Silent, // records every frame, answers nothing
        Wrong,  // handshake 02 01 01 01; identifier replies carry the next part's number
    };

    ColorLightEmulator();
    ~ColorLightEmulator();
    ColorLightEmulator(const ColorLightEmulator &) = delete;
    ColorLightEmulator &operator=(const ColorLightEmulator &) = delete;

    // Opens the pseudo-terminal and starts serving it. False when no pseudo-terminal
    // could be had (errorText() says why).
    bool start();
    // Stops serving and closes the pseudo-terminal.
    void stop();
    bool running() const;
    const std::string &slavePath() const { return slavePath_; }
    const std::string &errorText() const { return error_; }

    void setMode(Mode mode);
    // The nine identifier bytes (a shorter text is filled up with zero bytes).
    void setIdentifier(const std::string &id);
    // The next n identifier requests are answered with the wrong part number (the next
    // part's), then the device answers correctly again.
    void setWrongIdentifierReplies(int n);
    // Closes the emulator's end: the port fails from now on, as when the device is
    // unplugged.
    void vanish();

    std::vector<ReceivedFrame> frames() const;
    std::vector<Frame> frameBytes() const;
    void clearFrames();
    // Waits until at least n frames were received (true) or timeoutMs passed (false).
    bool waitForFrames(std::size_t n, int timeoutMs) const;

    // The colour set by the last colour frame (channel 1, 2, 3); 0, 0, 0 at start.
    std::array<uint8_t, 3> color() const;
    // Called on the emulator's thread after every colour frame.
    void setColorCallback(std::function<void(uint8_t, uint8_t, uint8_t)> callback);

    // The line settings of the port as the program left them; false when not running.
    bool lineSettings(termios &t) const;

private:
    void run();
    void handle(const Frame &f);
    void reply(const Frame &r);

    mutable std::mutex mutex_;
    mutable std::condition_variable received_;
    std::thread thread_;
    int master_ = -1;
    int slave_ = -1;   // held open so that the port stays usable between the program's opens
    int wake_[2] = {-1, -1};
    bool stopping_ = false;
    std::string slavePath_;
    std::string error_;

    Mode mode_ = Mode::Normal;
    std::array<uint8_t, 9> id_{};
    int wrongIdReplies_ = 0;
    std::vector<ReceivedFrame> frames_;
    std::array<uint8_t, 3> color_{};
    std::function<void(uint8_t, uint8_t, uint8_t)> colorCallback_;

    std::vector<uint8_t> pending_;
    std::chrono::steady_clock::time_point lastByte_;
};

} // namespace q7sim
