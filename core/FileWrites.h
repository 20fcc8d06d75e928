#pragma once
// What the user is told when a file could not be written (a full disk, a folder without
// access): the file kept what it held before (plat::AtomicFile), and the message says which
// file and why, in the current language.

#include <QString>

class QWidget;

// The message's text (why: the system's reason).
QString FileNotWrittenText(const QString &path, const QString &why);

// Logs the failure and shows the message.
void SayFileNotWritten(const QString &path, const QString &why, QWidget *parent = nullptr);
