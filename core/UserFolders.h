#pragma once
// The per-user folders and the first-run copies of the installed defaults.

#include "platform/Folders.h"

// Fixes DataDir, MakerDir and SharedBaseDir, creates the folders that are missing and copies
// the installed defaults that are not there yet from the program folder; never overwrites a
// file. Every failure is silent: the answer only says whether DataDir exists afterwards.
bool PrepareUserFolders(plat::UserFolders &folders);

// The folders fixed at start-up, for code outside the main window (dialogs, data modules).
// PrepareUserFolders sets them; before that they are empty.
const plat::UserFolders &AppFolders();
void SetAppFolders(const plat::UserFolders &folders);
