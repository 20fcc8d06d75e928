#pragma once
// Per-user folders and the program folder.
//
// The base of the per-user folders is $USERPROFILE when set (kept so that a profile folder
// can be named explicitly, as the program always allowed), else $XDG_DATA_HOME, else
// ~/.local/share. Below it: Vantrel (the maker's folder), Vantrel/Q7 (the program's data)
// and "Vantrel/Commora Base" (the shared client database).

#include <QByteArray>
#include <QFileDevice>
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
// copy was made. The copy is made under a temporary name, synced and then renamed, so a
// crash never leaves half a file at dst. The source's permissions travel with it, limited
// by mask. When the copy fails, *error (when given) says why; a dst that exists already or
// a missing src is no error (false with *error empty).
bool copyIfMissing(const QString &src, const QString &dst, QString *error = nullptr,
                   QFileDevice::Permissions mask = QFileDevice::Permissions(0x7777));

// Replaces path with bytes at once: written under a temporary name, synced, renamed, and
// the folder synced, so that after a crash the file holds either the old or the new bytes.
// A new file gets perms (an existing one keeps its own). On failure answers false and
// *error (when given) says why.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                         QFileDevice::Permissions perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
// Removes path and syncs its folder; true when the file is gone afterwards.
bool removeFileDurably(const QString &path, QString *error = nullptr);
// Makes a rename or removal inside the folder durable.
void syncFolder(const QString &dir);

// Read and write for the owner alone (files that hold a login or a client's data).
inline constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Creates one folder level when it does not exist; answers whether it exists afterwards.
// A folder created here gets perms when given (empty: the process's default). When it
// cannot be created, *error (when given) says why.
bool ensureDir(const QString &dir, QFileDevice::Permissions perms = {}, QString *error = nullptr);

} // namespace plat
