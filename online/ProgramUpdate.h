#pragma once
// The program update: the update server's update.ini names the version it offers; when that
// is newer than the installed one (Options.ini [settings] version), its updater files
// update.bat and update.exe are downloaded into DataDir/UpDate over https. Nothing downloaded
// is ever run here: the update form shows the practitioner what arrived and where, and starts
// it only when asked to.

#include "online/WebAccess.h"

#include <QString>
#include <QStringList>

// Compares two version texts as numbers, part by part between the dots ("1.10" is after
// "1.9", "10" after "9"); a missing part counts as 0 ("1" equals "1.0", "" equals "0"). A part
// is compared by its leading digits as a number, then by what follows them as text.
// Answers <0, 0 or >0.
int CompareVersions(const QString &a, const QString &b);

// The largest answers taken: update.ini names a version, the updater is a script and one
// program.
inline constexpr qint64 kUpdateIniLimit = 64 * 1024;
inline constexpr qint64 kUpdaterLimit = 64 * 1024 * 1024;

// A version the program takes from the server: digits and dots, a digit first and last, at
// most 32 characters ("2.10"). Nothing else of the server's text is ever shown.
bool IsPlainVersion(const QString &version);

struct UpdateOutcome {
    enum Kind {
        UpToDate,       // the server offers nothing newer
        CheckFailed,    // update.ini could not be fetched, or names no plain version
        DownloadFailed, // a newer version is offered but its files could not be fetched
        Downloaded,     // the updater files are in the folder
        LocalError,     // the folder or a file in it could not be written
        TooLarge,       // the server sent more than the file's limit (tooLargeFile, tooLargeLimit)
        NotSecure       // a newer version is offered by a server without https: nothing fetched
    };
    Kind kind = CheckFailed;
    QString remoteVersion; // as update.ini names it ("1" when it names none)
    QString error;         // the reason of a failure, for the log
    QStringList files;     // Downloaded: full paths of update.bat and update.exe
    QString tooLargeFile;  // TooLarge: the name of the file refused
    qint64 tooLargeLimit = 0;
};

// Fetches update.ini from updateBase + "update/update.ini" into folder (created when missing;
// earlier update files in it are deleted first), compares its version with localVersion and,
// when it is newer, fetches update.bat and update.exe next to it. A file is written only when
// its whole answer arrived; when one of the two updater files fails, neither is kept.
// The updater is a program the practitioner runs: it is fetched only over https, with the
// server's certificate verified (Qt's default; a redirection never leads to http). An update
// server without https may tell its version, but nothing more is fetched from it.
UpdateOutcome DownloadUpdate(const QString &updateBase, const QString &folder, const QString &localVersion,
                             const ProxySettings &proxy);

// The command that starts a downloaded updater: the shell with the script's path as one
// argument (no quoting problem with blanks in the path), working in the update folder.
struct UpdaterCommand {
    QString program;
    QStringList args;
    QString workDir;
};
UpdaterCommand UpdaterStartCommand(const QString &folder);
