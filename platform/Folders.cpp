#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
} // namespace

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

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error, QFileDevice::Permissions perms)
{
    const bool existed = QFileInfo::exists(path);
    QSaveFile f(path);
    bool ok = f.open(QIODevice::WriteOnly);
    if (ok && !existed)
        f.setPermissions(perms); // the temporary file, which becomes path
    ok = ok && f.write(bytes) == bytes.size();
    ok = ok && f.commit(); // syncs the temporary file before the rename
    if (!ok) {
        if (error)
            *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    syncFolder(QFileInfo(path).absolutePath());
    return true;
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
    QSaveFile out(dst);
    bool ok = out.open(QIODevice::WriteOnly);
    if (ok)
        out.setPermissions(in.permissions() & mask);
    char buffer[1 << 16];
    while (ok) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            if (error)
                *error = in.errorString();
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        ok = out.write(buffer, n) == n;
    }
    ok = ok && out.commit();
    if (!ok) {
        if (error)
            *error = out.errorString();
        out.cancelWriting();
        return false;
    }
    syncFolder(QFileInfo(dst).absolutePath());
    return true;
}

bool ensureDir(const QString &dir, QFileDevice::Permissions perms, QString *error)
{
    if (QFileInfo(dir).isDir())
        return true;
    const mode_t mode = perms ? mode_t(((perms & 0x7000) >> 6) | ((perms & 0x0070) >> 1) | (perms & 0x0007)) : 0777;
    if (::mkdir(QFile::encodeName(dir).constData(), mode) == 0)
        return true;
    const int code = errno; // before anything else can change it
    if (QFileInfo(dir).isDir())
        return true; // made by someone else meanwhile
    if (error)
        *error = systemError(code);
    return false;
}

} // namespace plat
