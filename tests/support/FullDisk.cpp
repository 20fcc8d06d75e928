/*
 * Mounts a tmpfs limited to the given size on a folder and lets a test use up its space. fill()
 * appends to a hidden .filler file until even one byte is refused, and room() deletes that file to
 * give the space back. The mount lasts as long as the object, and the destructor unmounts it only
 * when the mount succeeded.
 */
#include "tests/support/FullDisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace q7test {

SmallFileSystem::SmallFileSystem(const QString &dir, int kib) : dir_(dir)
{
    const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0700";
    // nosuid and nodev keep the mount to plain files, and mode=0700 is the permission of its root
    // folder; on failure error_ holds the reason and mounted() answers false.
    if (::mount("q7test", QFile::encodeName(dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
        error_ = QStringLiteral("a tmpfs cannot be mounted on %1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
}

SmallFileSystem::~SmallFileSystem()
{
    // MNT_DETACH unmounts lazily, so a file still open on the tmpfs does not make the unmount
    // fail.
    if (mounted())
        ::umount2(QFile::encodeName(dir_).constData(), MNT_DETACH);
}

void SmallFileSystem::fill()
{
    const QByteArray path = QFile::encodeName(dir_ + QStringLiteral("/.filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const QByteArray block(4096, 'x');
    // Writes of the same size go on while they succeed. Each ENOSPC halves the size, so the last
    // partial block is filled: 4096 refused, then 2048, …, then 1 refused ends the loop.
    for (qsizetype size = block.size(); size > 0;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(size));
        if (n < 0) {
            ASSERT_EQ(errno, ENOSPC) << std::strerror(errno);
            if (size == 1)
                break;
            size /= 2; // the last partial block
        }
    }
    ::close(fd);
}

void SmallFileSystem::room()
{
    QFile::remove(dir_ + QStringLiteral("/.filler"));
}

} // namespace q7test
