/*
 * Checks that the file exists, then hands its absolute path to QLibrary with every symbol resolved
 * at load; resolve answers nullptr until loading succeeds.
 */
#include "platform/DynLib.h"

#include <QFileInfo>

namespace plat {

bool DynLib::load(const QString &path)
{
    // Any earlier library is unloaded first; path_ keeps the name asked for even when loading
    // fails.
    unload();
    path_ = path;
    if (!QFileInfo(path).isFile())
        return false;
    lib_.setFileName(QFileInfo(path).absoluteFilePath());
    lib_.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    return lib_.load();
}

void DynLib::unload()
{
    if (lib_.isLoaded())
        lib_.unload();
}

QFunctionPointer DynLib::resolve(const char *name) const
{
    if (!lib_.isLoaded())
        return nullptr;
    return lib_.resolve(name);
}

} // namespace plat
