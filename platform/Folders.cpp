#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace plat {
namespace {
QString &programDirOverride()
{
    static QString dir;
    return dir;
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

bool copyIfMissing(const QString &src, const QString &dst)
{
    if (QFileInfo::exists(dst) || !QFileInfo(src).isFile())
        return false;
    return QFile::copy(src, dst);
}

bool ensureDir(const QString &dir)
{
    QDir d(dir);
    if (d.exists())
        return true;
    return QDir().mkdir(dir);
}

} // namespace plat
