/*
 * Compares dotted version texts and downloads an update. DownloadUpdate clears the folder's update
 * files, fetches update.ini and reads its [settings] version. Only when that version is newer than
 * the local one does it fetch update.bat and then update.exe and save both. UpdaterStartCommand
 * only builds the shell command for the saved script; nothing here runs it.
 */
#include "online/ProgramUpdate.h"

#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>

namespace {

// The number of the part's leading digits (0 without any) and what follows them.
std::pair<qulonglong, QString> splitPart(const QString &part)
{
    qsizetype digits = 0;
    while (digits < part.size() && part.at(digits).isDigit() && part.at(digits).unicode() < 128)
        ++digits;
    qulonglong number = 0;
    for (qsizetype i = 0; i < digits; ++i) {
        const qulonglong d = qulonglong(part.at(i).unicode() - '0');
        // On overflow the number sticks at the largest value, so "99999999999999999999" equals the
        // maximum and still compares above any smaller part.
        number = number > (~0ULL - d) / 10 ? ~0ULL : number * 10 + d; // saturates
    }
    return {number, part.mid(digits)};
}

bool saveFile(const QString &path, const QByteArray &data, QString *error)
{
    QString why;
    if (plat::writeFileAtomically(path, data, &why))
        return true;
    *error = path + QStringLiteral(": ") + why;
    return false;
}

} // namespace

int CompareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.trimmed().split(u'.');
    const QStringList pb = b.trimmed().split(u'.');
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        // A side that has run out of parts compares as an empty part, number 0 and no text, so "1"
        // equals "1.0".
        const auto [na, ra] = splitPart(i < pa.size() ? pa.at(i) : QString());
        const auto [nb, rb] = splitPart(i < pb.size() ? pb.at(i) : QString());
        if (na != nb)
            return na < nb ? -1 : 1;
        // Equal numbers fall back to the rest as text: "1.2a" against "1.2b" gives -1.
        if (const int c = ra.compare(rb); c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

UpdateOutcome DownloadUpdate(const QString &updateBase, const QString &folder, const QString &localVersion,
                             const ProxySettings &proxy)
{
    UpdateOutcome out;
    if (!QDir().mkpath(folder)) {
        out.kind = UpdateOutcome::LocalError;
        out.error = QStringLiteral("the folder %1 cannot be created").arg(folder);
        return out;
    }
    const QString ini = folder + QStringLiteral("/update.ini");
    const QString bat = folder + QStringLiteral("/update.bat");
    const QString exe = folder + QStringLiteral("/update.exe");
    // Earlier files go first, so a failed run never leaves an old updater beside a new update.ini.
    for (const QString &f : {ini, exe, bat})
        QFile::remove(f);

    const HttpResult version = HttpGet(JoinUrl(updateBase, QStringLiteral("update/update.ini")), proxy);
    if (!version.ok) {
        out.kind = UpdateOutcome::CheckFailed;
        out.error = version.error;
        return out;
    }
    if (!saveFile(ini, version.body, &out.error)) {
        out.kind = UpdateOutcome::LocalError;
        return out;
    }
    out.remoteVersion = plat::IniFile(ini).readString(QStringLiteral("settings"), QStringLiteral("version"),
                                                      QStringLiteral("1"));
    // A local version equal to or above the remote one ends here; when update.ini names no
    // version, the remote counts as "1".
    if (CompareVersions(localVersion, out.remoteVersion) >= 0) {
        out.kind = UpdateOutcome::UpToDate;
        return out;
    }

    const HttpResult script = HttpGet(JoinUrl(updateBase, QStringLiteral("update/update.bat")), proxy);
    // update.exe is requested only after update.bat arrived; a default HttpResult stands for the
    // skipped request, and its error is never read.
    const HttpResult program =
        script.ok ? HttpGet(JoinUrl(updateBase, QStringLiteral("update/update.exe")), proxy) : HttpResult{};
    if (!script.ok || !program.ok) {
        out.kind = UpdateOutcome::DownloadFailed;
        out.error = !script.ok ? script.error : program.error;
        return out;
    }
    // Short-circuit: update.exe is not written when update.bat fails, and both are removed so no
    // lone file stays.
    if (!saveFile(bat, script.body, &out.error) || !saveFile(exe, program.body, &out.error)) {
        QFile::remove(bat);
        QFile::remove(exe);
        out.kind = UpdateOutcome::LocalError;
        return out;
    }
    out.kind = UpdateOutcome::Downloaded;
    out.files = {bat, exe};
    return out;
}

UpdaterCommand UpdaterStartCommand(const QString &folder)
{
    return {QStringLiteral("/bin/sh"), {folder + QStringLiteral("/update.bat")}, folder};
}
