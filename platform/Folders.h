#pragma once
// Per-user folders and the program folder.
//
// The base of the per-user folders is $USERPROFILE when set (kept so that a profile folder
// can be named explicitly, as the program always allowed), else $XDG_DATA_HOME, else
// ~/.local/share. Below it: Vantrel (the maker's folder), Vantrel/Q7 (the program's data)
// and "Vantrel/Commora Base" (the shared client database).

#include <QString>

namespace plat {

QString profileBase();

struct UserFolders {
    QString dataDir;       // base/Vantrel/Q7
    QString makerDir;      // base/Vantrel
    QString sharedBaseDir; // base/Vantrel/Commora Base
};
UserFolders userFolders();

// The folder of the running executable, without a trailing slash. Tests may point it at
// another folder (the built program folder) with setProgramDir.
QString programDir();
void setProgramDir(const QString &dir);

// Copies src to dst only when dst does not exist; never overwrites. Answers true when a
// copy was made. The source's permissions travel with it.
bool copyIfMissing(const QString &src, const QString &dst);

// Creates one folder level when it does not exist; answers whether it exists afterwards.
bool ensureDir(const QString &dir);

} // namespace plat
