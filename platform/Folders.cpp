#include "platform/Folders.h"

#include "platform/Checkpoint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace plat {
namespace {
QString &programDirOverride()
{
    static QString dir;
    return dir;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

mode_t modeOf(QFileDevice::Permissions perms)
{
    return mode_t(((perms & 0x7000) >> 6) | ((perms & 0x0070) >> 1) | (perms & 0x0007));
}

// The byte a temporary file's lock covers (see Folders.h).
constexpr off_t kHeldByte = off_t(1) << 62;

// Takes the lock of a temporary file at once: F_WRLCK for its writer, F_RDLCK for a
// clean-up that wants to know it is free (both fail while a writer holds it).
bool takeLock(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kHeldByte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether the descriptor and the name are the same file.
bool stillNamed(int fd, const QByteArray &name)
{
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

bool isTemporaryName(const QString &name, const QString &of)
{
    // "<of>.q7<kind>-XXXXXX": mkostemp's six letters and digits.
    const QString prefix = of + QStringLiteral(".q7");
    if (!name.startsWith(prefix) || name.size() < prefix.size() + 8)
        return false;
    const QStringView rest = QStringView(name).mid(prefix.size());
    const qsizetype dash = rest.size() - 7;
    if (rest[dash] != u'-')
        return false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const char16_t c = rest[i].unicode();
        const bool letter = c >= u'a' && c <= u'z';
        const bool random = letter || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (i < dash ? !letter : (i > dash && !random))
            return false;
    }
    return true;
}

// Removes a temporary file when no writer holds it, keeping the lock until it is gone.
bool removeUnheld(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool removed = takeLock(fd, F_RDLCK) && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && stillNamed(fd, name) &&
                         ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}
} // namespace

int createTemporary(const QString &path, const QString &kind, QString *name)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        QByteArray temp = QFile::encodeName(path) + ".q7" + kind.toLatin1() + "-XXXXXX";
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // A clean-up that opened it before the lock was taken is removing it now (it holds the
        // lock, or has taken the name away): another name.
        if (!takeLock(fd, F_WRLCK) && (errno == EAGAIN || errno == EACCES)) {
            ::close(fd);
            continue;
        }
        if (!stillNamed(fd, temp)) {
            ::close(fd);
            continue;
        }
        *name = QFile::decodeName(temp);
        return fd;
    }
    errno = EAGAIN;
    return -1;
}

QStringList removeLeftovers(const QString &path)
{
    const QFileInfo file(path);
    const QString dir = file.absolutePath();
    QStringList removed;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (isTemporaryName(name, file.fileName()) && removeUnheld(dir + u'/' + name))
            removed << name;
    }
    if (!removed.isEmpty())
        syncFolder(dir);
    return removed;
}

QString profileBase()
{
    QString base = qEnvironmentVariable("USERPROFILE");
    if (!base.isEmpty())
        return QDir::cleanPath(base);
    base = qEnvironmentVariable("XDG_DATA_HOME");
    if (!base.isEmpty())
        return QDir::cleanPath(base);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share"));
}

UserFolders userFolders()
{
    UserFolders f;
    f.makerDir = profileBase() + QStringLiteral("/Vantrel");
    f.dataDir = f.makerDir + QStringLiteral("/Q7");
    f.sharedBaseDir = f.makerDir + QStringLiteral("/Commora Base");
    return f;
}

QString programDir()
{
    if (!programDirOverride().isEmpty())
        return programDirOverride();
    return QCoreApplication::applicationDirPath();
}

void setProgramDir(const QString &dir)
{
    programDirOverride() = QDir::cleanPath(dir);
}

void syncFolder(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

AtomicFile::AtomicFile(const QString &path, QFileDevice::Permissions perms) : path_(path), perms_(perms) {}

AtomicFile::~AtomicFile()
{
    release();
}

// The temporary file goes (while still locked), then its descriptors.
void AtomicFile::release()
{
    if (!temp_.isEmpty())
        ::unlink(QFile::encodeName(temp_).constData());
    temp_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (held_ >= 0)
        ::close(held_);
    held_ = -1;
}

bool AtomicFile::fail(int code)
{
    error_ = systemError(code);
    release();
    return false;
}

bool AtomicFile::open()
{
    const QFileInfo link(path_);
    if (link.isSymLink() && link.exists())
        path_ = link.canonicalFilePath();
    mode_t mode = modeOf(perms_);
    struct stat st;
    if (::stat(QFile::encodeName(path_).constData(), &st) == 0)
        mode = st.st_mode & 07777; // an existing file keeps its own
    fd_ = createTemporary(path_, QStringLiteral("new"), &temp_);
    if (fd_ < 0)
        return fail(errno);
    if (::fchmod(fd_, mode) != 0)
        return fail(errno);
    return true;
}

bool AtomicFile::write(const char *data, qint64 size)
{
    if (fd_ < 0)
        return false;
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        data += n;
        size -= n;
    }
    return true;
}

bool AtomicFile::sync()
{
    if (fd_ < 0)
        return false;
    // A file system that allocates late reports a full disk only here (one that cannot
    // sync at all says so with EINVAL or ENOTSUP: nothing to check there).
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != ENOTSUP && errno != ENOSYS)
        return fail(errno);
    // The lock stays with a second descriptor of the same open file until the publish.
    held_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (held_ < 0)
        return fail(errno);
    if (::close(std::exchange(fd_, -1)) != 0)
        return fail(errno);
    return true;
}

bool AtomicFile::commit()
{
    if (!sync())
        return false;
    if (::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(path_).constData()) != 0)
        return fail(errno);
    temp_.clear();
    release();
    syncFolder(QFileInfo(path_).absolutePath());
    return true;
}

bool AtomicFile::commitNew()
{
    if (!sync())
        return false;
    checkpoint("new file synced");
    const QByteArray temp = QFile::encodeName(temp_);
    const QByteArray path = QFile::encodeName(path_);
    int code = ::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (code == EINVAL || code == ENOSYS) {
        // A file system (or kernel) that cannot rename without replacing: the file gets its
        // second name, which fails when one is there, then loses the temporary one.
        code = ::link(temp.constData(), path.constData()) == 0 ? 0 : errno;
        if (code == 0)
            ::unlink(temp.constData());
    }
    if (code == EEXIST) {
        fail(code);
        error_.clear(); // what is there now stays: no error
        return false;
    }
    if (code != 0)
        return fail(code);
    temp_.clear();
    release();
    syncFolder(QFileInfo(path_).absolutePath());
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error, QFileDevice::Permissions perms)
{
    AtomicFile f(path, perms);
    if (f.open() && f.write(bytes.constData(), bytes.size()) && f.commit())
        return true;
    if (error)
        *error = f.errorString();
    return false;
}

bool removeFileDurably(const QString &path, QString *error)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    QFile f(path);
    if (!f.remove()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

bool copyIfMissing(const QString &src, const QString &dst, QString *error, QFileDevice::Permissions mask)
{
    if (error)
        error->clear();
    if (QFileInfo::exists(dst) || !QFileInfo(src).isFile())
        return false;
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    AtomicFile out(dst, in.permissions() & mask);
    bool ok = out.open();
    char buffer[1 << 16];
    while (ok) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            if (error)
                *error = in.errorString();
            return false;
        }
        if (n == 0)
            break;
        ok = out.write(buffer, n);
    }
    if (ok && out.commitNew())
        return true;
    if (error)
        *error = out.errorString();
    return false;
}

bool takeRights(const QString &path, QFileDevice::Permissions rights, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    const mode_t taken = modeOf(rights) & (S_IRWXG | S_IRWXO);
    if (S_ISLNK(st.st_mode) || !(st.st_mode & taken))
        return true;
    // Through chmod with the bits read, not QFile::setPermissions: that one knows no
    // set-group-id bit and would take it from a shared folder.
    if (::chmod(name.constData(), mode_t(st.st_mode & 07777 & ~taken)) == 0)
        return true;
    if (error)
        *error = systemError(errno);
    return false;
}

namespace {
// The group dir passes on when it is shared with one.
bool folderGroup(const QString &dir, gid_t *group)
{
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        !(st.st_mode & (S_IWGRP | S_ISGID)))
        return false;
    *group = st.st_gid;
    return true;
}
} // namespace

bool sharedWithGroup(const QString &dir)
{
    gid_t group;
    return folderGroup(dir, &group);
}

bool takeFolderAccess(const QString &file, QString *error)
{
    const QByteArray name = QFile::encodeName(file);
    mode_t mode = S_IRUSR | S_IWUSR;
    gid_t group;
    struct stat st {};
    // In a set-group-id folder the file has the folder's group from the start; elsewhere it
    // has the process's, and only a member of the folder's group (or root) can give it that.
    if (folderGroup(QFileInfo(file).absolutePath(), &group) && ::stat(name.constData(), &st) == 0 &&
        (st.st_gid == group || ::chown(name.constData(), uid_t(-1), group) == 0))
        mode |= S_IRGRP | S_IWGRP;
    if (::chmod(name.constData(), mode) == 0)
        return true;
    if (error)
        *error = systemError(errno);
    return false;
}

bool ensureDir(const QString &dir, QFileDevice::Permissions perms, QString *error)
{
    if (QFileInfo(dir).isDir())
        return true;
    const mode_t mode = perms ? modeOf(perms) : 0777;
    if (::mkdir(QFile::encodeName(dir).constData(), mode) == 0)
        return true;
    const int code = errno; // before anything else can change it
    if (QFileInfo(dir).isDir())
        return true; // made by someone else meanwhile
    if (error)
        *error = systemError(code);
    return false;
}

FileId fileIdOf(const QString &path)
{
    FileId id;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        id.device = quint64(st.st_dev);
        id.inode = quint64(st.st_ino);
        id.valid = true;
    }
    return id;
}

} // namespace plat
