// A closing program for the tests that start the real program: notes the signal mask it was
// started with ("SigBlk: <hex mask>", its own line of /proc/self/status) in the file
// "$USERPROFILE/closing program", then ends.
//
// It reads its own status and starts nothing: a shell script that read its shell's status
// through a child (grep) could see the mask that the shell holds while it starts that child,
// not the one it was started with. The file is written beside its final name and renamed, so
// that a reader finds the whole line or nothing.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool readAll(const char *path, std::string &out)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0) {
            ::close(fd);
            return false;
        }
        out.append(buffer, size_t(n));
    }
    ::close(fd);
    return true;
}

bool writeAll(const std::string &path, const std::string &data)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            ::close(fd);
            return false;
        }
        done += size_t(n);
    }
    return ::close(fd) == 0;
}

} // namespace

int main()
{
    // Read first, before anything else this process does.
    std::string status;
    if (!readAll("/proc/self/status", status))
        return 2;

    const char *profile = std::getenv("USERPROFILE");
    if (!profile)
        return 3;
    const size_t start = status.find("\nSigBlk:");
    if (start == std::string::npos)
        return 4;
    const size_t end = status.find('\n', start + 1);
    const std::string line = status.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1) + '\n';

    const std::string target = std::string(profile) + "/closing program";
    const std::string partial = target + ".part";
    if (!writeAll(partial, line) || std::rename(partial.c_str(), target.c_str()) != 0)
        return 5;
    return 0;
}
