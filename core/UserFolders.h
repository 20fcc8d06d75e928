#pragma once
// The per-user folders and the first-run copies of the installed defaults.

#include "platform/Folders.h"

// Fixes DataDir, MakerDir and SharedBaseDir, creates the folders that are missing and copies
// the installed defaults that are not there yet from the program folder; never overwrites a
// file. Every failure is silent: the answer only says whether DataDir exists afterwards.
bool PrepareUserFolders(plat::UserFolders &folders);
