// Plays a file system that refuses the flags of renameat2, preloaded (LD_PRELOAD) into a test
// or into the program: Q7_REFUSE_RENAME_FLAGS=exchange refuses every flag but
// RENAME_NOREPLACE (SMB/CIFS and FUSE file systems), =all refuses every flag (NFS); both with
// EINVAL, as those file systems do. Unset, every call goes to the kernel.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) int renameat2(int fromDir, const char *from, int toDir, const char *to,
                                                                 unsigned int flags) noexcept
{
    static const char *const refuse = std::getenv("Q7_REFUSE_RENAME_FLAGS");
    if (flags != 0 && refuse &&
        (std::strcmp(refuse, "all") == 0 || (std::strcmp(refuse, "exchange") == 0 && (flags & ~unsigned(RENAME_NOREPLACE))))) {
        errno = EINVAL;
        return -1;
    }
    return int(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}
