#include "core/UserFolders.h"

#include <QDir>
#include <QCursor>
#include <QGuiApplication>

namespace {

void copyAllMissing(const QString &srcDir, const QString &pattern, const QString &dstDir)
{
    const QStringList names = QDir(srcDir).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        plat::copyIfMissing(srcDir + u'/' + name, dstDir + u'/' + name);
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

bool PrepareUserFolders(plat::UserFolders &f)
{
    const bool cursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (cursor)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));

    f = plat::userFolders();
    SetAppFolders(f);
    const QString prog = plat::programDir();

    if (!QDir(f.dataDir).exists()) {
        plat::ensureDir(f.makerDir);
        plat::ensureDir(f.dataDir);
    }
    plat::ensureDir(f.dataDir + QStringLiteral("/Color"));
    plat::copyIfMissing(prog + QStringLiteral("/Q7/Options.ini"), f.dataDir + QStringLiteral("/Options.ini"));
    plat::copyIfMissing(prog + QStringLiteral("/Q7/BASE.fdb"), f.dataDir + QStringLiteral("/BASE.fdb"));
    plat::ensureDir(f.makerDir + QStringLiteral("/Data"));
    for (const char *name : {"Skin.dat", "hands.jpg", "hands2.jpg"})
        plat::copyIfMissing(prog + u'/' + QLatin1String(name), f.dataDir + u'/' + QLatin1String(name));
    plat::ensureDir(f.dataDir + QStringLiteral("/languages"));
    copyAllMissing(prog + QStringLiteral("/Q7/languages"), QStringLiteral("*.lang"), f.dataDir + QStringLiteral("/languages"));
    copyAllMissing(prog + QStringLiteral("/DeviceDll"), QStringLiteral("*.so"), f.makerDir + QStringLiteral("/Data"));

    if (cursor)
        QGuiApplication::restoreOverrideCursor();
    return QDir(f.dataDir).exists();
}
