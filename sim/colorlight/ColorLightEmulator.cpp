/*
 * Serves one end of a pseudo-terminal as a colour light that speaks in four-byte frames. start
 * opens the master end, grants and unlocks it, opens the slave end raw and makes a wake pipe, then
 * starts the reader thread in run. That thread gathers bytes into frames and hands each to handle.
 * handle records the frame, stores a colour or builds a reply under the mutex, then sends the
 * reply and wakes the waiters. Settings, frames and colour are shared with other threads through
 * mutex_, and waitForFrames sleeps on received_.
 */
#include "sim/colorlight/ColorLightEmulator.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace q7sim {

namespace {

// In Normal mode this request is answered with 02 01 01 00, and in Wrong mode with 02 01 01 01.
constexpr Frame kHandshake{0xFF, 0xFF, 0xFF, 0x01};
// A partial frame older than this is dropped when the next bytes come.
constexpr auto kFrameGap = std::chrono::milliseconds(50);

// Setting fd to -1 makes a second call harmless, so stop after a failed start, or the destructor
// after stop, closes nothing twice.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

ColorLightEmulator::ColorLightEmulator() = default;

ColorLightEmulator::~ColorLightEmulator()
{
    stop();
}

bool ColorLightEmulator::start()
{
    if (running())
        return true;
    error_.clear();
    // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error_ = std::string("no pseudo-terminal: ") + std::strerror(errno);
        closeFd(master_);
        return false;
    }
    const char *name = ::ptsname(master_);
    slavePath_ = name ? name : "";
    slave_ = slavePath_.empty() ? -1 : ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // The wake pipe is the only way stop can end the poll in run, which waits without a timeout.
    if (slave_ < 0 || ::pipe(wake_) != 0) {
        error_ = std::string("pseudo-terminal not usable: ") + std::strerror(errno);
        closeFd(slave_);
        closeFd(master_);
        return false;
    }
    // A raw line, as a serial port carries bytes: no echo, no line editing.
    termios t{};
    if (::tcgetattr(slave_, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    stopping_ = false;
    // The thread starts only once every descriptor is set, because run reads master_ and wake_
    // without the lock.
    thread_ = std::thread([this] { run(); });
    return true;
}

void ColorLightEmulator::stop()
{
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        const char c = 's';
        // The byte makes poll in run report POLLIN on wake_[0], and that is what ends the loop.
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
        thread_.join();
    }
    // Descriptors are closed only after join, so the thread never polls a closed one.
    closeFd(wake_[0]);
    closeFd(wake_[1]);
    std::lock_guard<std::mutex> lock(mutex_);
    closeFd(slave_);
    closeFd(master_);
}

bool ColorLightEmulator::running() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return master_ >= 0;
}

void ColorLightEmulator::vanish()
{
    stop();
}

void ColorLightEmulator::setMode(Mode mode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = mode;
}

void ColorLightEmulator::setIdentifier(const std::string &id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    id_.fill(0);
    // For "ABC", the bytes are 'A', 'B', 'C' and six zeros; text past nine bytes is ignored.
    for (std::size_t i = 0; i < id_.size() && i < id.size(); ++i)
        id_[i] = uint8_t(id[i]);
}

void ColorLightEmulator::setWrongIdentifierReplies(int n)
{
    std::lock_guard<std::mutex> lock(mutex_);
    wrongIdReplies_ = n;
}

std::vector<ReceivedFrame> ColorLightEmulator::frames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

std::vector<Frame> ColorLightEmulator::frameBytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Frame> out;
    for (const ReceivedFrame &f : frames_)
        out.push_back(f.bytes);
    return out;
}

void ColorLightEmulator::clearFrames()
{
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.clear();
}

bool ColorLightEmulator::waitForFrames(std::size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers spurious wakeups, and handle notifies after every frame.
    return received_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return frames_.size() >= n; });
}

std::array<uint8_t, 3> ColorLightEmulator::color() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return color_;
}

void ColorLightEmulator::setColorCallback(std::function<void(uint8_t, uint8_t, uint8_t)> callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    colorCallback_ = std::move(callback);
}

bool ColorLightEmulator::lineSettings(termios &t) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return slave_ >= 0 && ::tcgetattr(slave_, &t) == 0;
}

void ColorLightEmulator::run()
{
    for (;;) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        const int r = ::poll(fds, 2, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || (fds[1].revents & POLLIN))
            break;
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        uint8_t buf[256];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // Nobody holds the port (cannot happen while the emulator holds its own end
            // open); wait a moment rather than spin.
            ::poll(fds + 1, 1, 20);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        // For example, 08 FF arrives, then 00 00 08 01 02 03 arrives 60 ms later: 08 FF is
        // dropped, frame 00 00 08 01 is handled, and 02 03 waits.
        if (!pending_.empty() && now - lastByte_ > kFrameGap)
            pending_.clear();
        lastByte_ = now;
        pending_.insert(pending_.end(), buf, buf + n);
        // Fewer than four bytes stay pending for the next read.
        while (pending_.size() >= 4) {
            Frame f{pending_[0], pending_[1], pending_[2], pending_[3]};
            pending_.erase(pending_.begin(), pending_.begin() + 4);
            handle(f);
        }
    }
}

void ColorLightEmulator::handle(const Frame &f)
{
    std::function<void(uint8_t, uint8_t, uint8_t)> callback;
    Frame answer{};
    bool answering = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back({f, std::chrono::steady_clock::now()});
        // A colour frame is stored in every mode, Silent included, and gets no reply.
        if (f[0] == 0x08) {
            color_ = {f[1], f[2], f[3]};
            callback = colorCallback_;
        } else if (mode_ != Mode::Silent && f == kHandshake) {
            answer = {0x02, 0x01, 0x01, uint8_t(mode_ == Mode::Wrong ? 0x01 : 0x00)};
            answering = true;
        } else if (mode_ != Mode::Silent && f[0] == 0xFF && f[1] == 0xFF && f[2] == 0xFF && f[3] >= 0x08
                   && f[3] <= 0x0A) {
            // For example, FF FF FF 09 gives part 1, number 04 and identifier bytes 3 to 5. In
            // Wrong mode, or while wrong replies are counted, the number becomes 05.
            const int part = f[3] - 0x08;
            uint8_t number = uint8_t(f[3] - 5);
            if (mode_ == Mode::Wrong || wrongIdReplies_ > 0) {
                number = uint8_t(number + 1);
                if (wrongIdReplies_ > 0)
                    --wrongIdReplies_;
            }
            answer = {number, id_[3 * part], id_[3 * part + 1], id_[3 * part + 2]};
            answering = true;
        }
    }
    // The reply and the callback run after the lock is released, so the callback may call color()
    // or frames() without deadlock.
    if (answering)
        reply(answer);
    received_.notify_all();
    if (callback)
        callback(f[1], f[2], f[3]);
}

void ColorLightEmulator::reply(const Frame &r)
{
    // The loop keeps writing after short writes; on an error it drops the rest of the reply.
    std::size_t done = 0;
    while (done < r.size()) {
        const ssize_t n = ::write(master_, r.data() + done, r.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += std::size_t(n);
    }
}

} // namespace q7sim
