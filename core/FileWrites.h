#pragma once
// What the user is told when a file could not be written (a full disk, a folder without
// access): the file kept what it held before (plat::AtomicFile), and the message says which
// file and why, in the current language. Also what is said of a settings file too large to
// be one of the program's (plat::IniFile::kMaxFileBytes): it was not read, and no write
// replaces it.

#include "platform/IniFile.h"

#include <QString>

class QWidget;

// The message's text (why: the system's reason).
QString FileNotWrittenText(const QString &path, const QString &why);

// Logs the failure and shows the message.
void SayFileNotWritten(const QString &path, const QString &why, QWidget *parent = nullptr);

// The reason a refused write of a settings or language file gives (plat::IniFile::errorString):
// the file too large to be read, a write that would make it so, letters its code page lacks.
// It follows the language.
QString FileWriteRefusedReason(plat::IniFile::Refusal refusal, const QString &codePage, const QString &letters);

// A size in whole KB, rounded up (a file of one byte is 1 KB), as the messages give it.
constexpr qint64 WholeKb(qint64 bytes)
{
    return (bytes + 1023) / 1024;
}

// When the settings file Options.ini at path is larger than the limit: logs and says that
// it was not read, so that every setting is at its default and none can be saved until the
// file is mended or removed. Answers whether it was too large.
bool SayIfSettingsFileTooLarge(const QString &path, QWidget *parent = nullptr);
