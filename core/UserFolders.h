#pragma once
// The per-user folders and the first-run copies of the installed defaults.

#include "platform/Folders.h"

#include <QMap>

// Fixes DataDir, MakerDir and SharedBaseDir, creates the folders that are missing and copies
// the installed defaults that are not there yet from the program folder; never overwrites a
// file. The folders it creates, the data folder, the options file (it holds the database
// login) and the working database are for the owner alone. The shared client database and
// its folder are closed to others but keep their group and its rights: the other accounts
// of a practice share them through a group. Nothing is shown here: the answer
// says whether DataDir exists afterwards, and *failedCopies (when given) receives, per target
// file, why its first-run copy failed.
bool PrepareUserFolders(plat::UserFolders &folders, QMap<QString, QString> *failedCopies = nullptr);

// The folders fixed at start-up, for code outside the main window (dialogs, data modules).
// PrepareUserFolders sets them; before that they are empty.
const plat::UserFolders &AppFolders();
void SetAppFolders(const plat::UserFolders &folders);
