#pragma once
// The session log: one text file per run in DataDir/logs, named after the start time
// ("yymmddhhnnss" + "log.txt"), three header lines, then one "[time] text" line per entry,
// each written straight to the file so that it survives a crash. Files of the folder older
// than 31 days are deleted at start.

#include <QDateTime>
#include <QString>

// Opens the log of this run in dataDir/logs (creating the folder), deletes old logs and
// writes the header. Every run gets a file of its own: a run started within the same
// second as an earlier one takes the next free name of LogFileName's runs. Answers false
// when the file cannot be created; the program then runs without a log.
bool StartLog(const QString &dataDir);

// Appends one line. Lines written before StartLog are kept and written after the header;
// without a log they are dropped.
void WriteLog(const QString &text);

// "yymmddhhnnss" + "log.txt"; a later run of the same second (run 2, 3 ...) gets
// "yymmddhhnnss" + "log" + run + ".txt".
QString LogFileName(const QDateTime &t, int run = 1);

// Deletes the "*.txt" files of folder whose last change lies more than days days before
// now. Failures are ignored.
void DeleteOldLogs(const QString &folder, const QDateTime &now, int days);

// The path of the open log, or empty.
QString SessionLogPath();

// Closes the log (tests, and a restart of the log in one process).
void CloseLog();

inline constexpr int kProgramVersionMajor = 2;
inline constexpr int kProgramVersionMinor = 53;
