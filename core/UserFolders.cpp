#include "core/UserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>

namespace {

// Copies src to dst when dst is missing; a failure goes to failed (target -> reason).
void copyMissing(const QString &src, const QString &dst, QMap<QString, QString> *failed,
                 QFileDevice::Permissions mask = QFileDevice::Permissions(0x7777))
{
    QString error;
    if (!plat::copyIfMissing(src, dst, &error, mask) && !error.isEmpty() && failed)
        failed->insert(dst, error);
}

void copyAllMissing(const QString &srcDir, const QString &pattern, const QString &dstDir, QMap<QString, QString> *failed)
{
    const QStringList names = QDir(srcDir).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        copyMissing(srcDir + u'/' + name, dstDir + u'/' + name, failed);
}

plat::UserFolders &appFolders()
{
    static plat::UserFolders f;
    return f;
}

} // namespace

const plat::UserFolders &AppFolders()
{
    return appFolders();
}

void SetAppFolders(const plat::UserFolders &folders)
{
    appFolders() = folders;
}

bool PrepareUserFolders(plat::UserFolders &f, QMap<QString, QString> *failed)
{
    const bool cursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (cursor)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));

    f = plat::userFolders();
    SetAppFolders(f);
    const QString prog = plat::programDir();

    if (!QDir(f.dataDir).exists()) {
        // The XDG data folder (~/.local/share) of a new account may not exist yet; a profile
        // folder named by USERPROFILE is the user's own business.
        if (qEnvironmentVariableIsEmpty("USERPROFILE"))
            QDir().mkpath(plat::profileBase());
        plat::ensureDir(f.makerDir, plat::kOwnerOnlyFolder);
        plat::ensureDir(f.dataDir, plat::kOwnerOnlyFolder);
    }
    // The folders hold the clients' data and the database login: the owner's alone, also when
    // an earlier version left them open to others. The shared client database holds every
    // client's name, address and photo too, but it is meant for the other accounts of the
    // practice, who share it through a group: it and its folder are closed to all others and
    // keep their group and the group's rights.
    constexpr QFileDevice::Permissions others = QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    constexpr QFileDevice::Permissions group = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup;
    for (const QString &path : {f.makerDir, f.dataDir})
        plat::takeRights(path, group | others);
    for (const QString &path : {f.sharedBaseDir, f.sharedBaseDir + QStringLiteral("/Commora.fdb")})
        plat::takeRights(path, others);
    plat::ensureDir(f.dataDir + QStringLiteral("/Color"));
    copyMissing(prog + QStringLiteral("/Q7/Options.ini"), f.dataDir + QStringLiteral("/Options.ini"), failed,
                plat::kOwnerOnly);
    copyMissing(prog + QStringLiteral("/Q7/BASE.fdb"), f.dataDir + QStringLiteral("/BASE.fdb"), failed, plat::kOwnerOnly);
    plat::ensureDir(f.makerDir + QStringLiteral("/Data"));
    for (const char *name : {"Skin.dat", "hands.jpg", "hands2.jpg"})
        copyMissing(prog + u'/' + QLatin1String(name), f.dataDir + u'/' + QLatin1String(name), failed);
    plat::ensureDir(f.dataDir + QStringLiteral("/languages"));
    copyAllMissing(prog + QStringLiteral("/Q7/languages"), QStringLiteral("*.lang"), f.dataDir + QStringLiteral("/languages"),
                   failed);
    copyAllMissing(prog + QStringLiteral("/DeviceDll"), QStringLiteral("*.so"), f.makerDir + QStringLiteral("/Data"), failed);

    if (cursor)
        QGuiApplication::restoreOverrideCursor();
    return QDir(f.dataDir).exists();
}
