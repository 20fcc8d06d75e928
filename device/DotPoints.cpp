/*
 * Loads the measuring points from Dots.INI in the program folder and checks them. ReadDotsIni
 * fills every TDotPoint whatever state the file is in, so the points always hold defined values.
 * It then collects problems: missing sections, positions off the picture, cells off the grid,
 * points in the wrong quadrant and cells taken twice. DotsProblemMessage turns the result into one
 * text, and LoadDotPoints logs that text and shows it.
 */
#include "device/DotPoints.h"

#include "core/FileWrites.h"
#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "device/MeasuringLayout.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

bool DotPositionInRange(qint64 cx, qint64 cy)
{
    // One picture's width or height of slack on each side: with width W, cx runs from -W to 2W.
    return cx >= -kHandPictureWidth && cx <= 2 * kHandPictureWidth && cy >= -kHandPictureHeight &&
           cy <= 2 * kHandPictureHeight;
}

int QuadrantFirstDot(bool yin, bool left)
{
    // The zero-based index of the quadrant's first point: yang right 0, yin right 30, yang left
    // 60, yin left 90.
    return (left ? 60 : 0) + (yin ? 30 : 0);
}

DotsReadResult ReadDotsIni(const QString &path, TDotPoints &dots)
{
    DotsReadResult result;
    // Found only when the path is a regular file that can be read.
    result.fileFound = QFileInfo(path).isFile() && QFileInfo(path).isReadable();
    const plat::IniFile ini(path);
    ini.freeze(); // 1,300 values read in one pass
    if (result.fileFound && ini.tooLarge())
        result.tooLargeBytes = QFileInfo(path).size(); // nothing read: no section is missing, the file is too large
    QSet<int> cells[4];
    QStringList missing;
    for (int j = 1; j <= kDotCount; ++j) {
        const QString section = QString::number(j);
        TDotPoint &d = dots[size_t(j - 1)];
        // Every point is reset and refilled, even from an absent file, so nothing of an earlier
        // load survives.
        d.value = 0;
        d.name = ini.readString(section, QStringLiteral("name"));
        d.meridian = ini.readString(section, QStringLiteral("meridian"));
        d.energy = ini.readString(section, QStringLiteral("energy"));
        // Wide arithmetic: any integer of the file may stand here.
        const qint64 cx = ini.readInteger(section, QStringLiteral("cx"), 1);
        const qint64 cy = ini.readInteger(section, QStringLiteral("cy"), 1);
        const bool placeable = DotPositionInRange(cx, cy);
        // Shifted by (5, 4): cx = 100, cy = 50 gives x = 95, y = 46. An out-of-range position
        // falls back to the default 1, giving (-4, -3).
        d.x = placeable ? int(cx - 5) : 1 - 5;
        d.y = placeable ? int(cy - 4) : 1 - 4;
        d.col = ini.readInteger(section, QStringLiteral("col"), 1);
        d.row = ini.readInteger(section, QStringLiteral("row"), 1);
        // Any nonzero value counts as true; a missing key gives 1, so such a point is yin and
        // left.
        d.yin = ini.readInteger(section, QStringLiteral("inyan"), 1) != 0;
        d.left = ini.readInteger(section, QStringLiteral("leftright"), 1) != 0;
        d.picture = ini.readString(section, QStringLiteral("picture"));

        // The checks run only on a file that was actually read, so an absent or oversized file
        // yields no per-point problems.
        if (!result.fileFound || result.tooLargeBytes)
            continue;
        // A missing section is not checked further; all missing sections go into one combined
        // line.
        if (!ini.sectionExists(section)) {
            missing.append(section);
            continue;
        }
        if (!placeable)
            result.problems.append(QStringLiteral("[%1]: position cx=%2 cy=%3 lies outside the hand picture").arg(j).arg(cx).arg(cy));
        // Example: point 45 gives block 1, so it must be yin and right, in sections 31 to 60.
        const int block = (j - 1) / 30; // 0 yang right, 1 yin right, 2 yang left, 3 yin left
        const bool wantYin = block % 2 == 1;
        const bool wantLeft = block >= 2;
        // The checks are chained, so each point reports at most its first problem.
        if (d.col < 1 || d.col > 5 || d.row < 0 || d.row > 5)
            result.problems.append(QStringLiteral("[%1]: cell col=%2 row=%3 lies outside the grid").arg(j).arg(d.col).arg(d.row));
        else if (d.yin != wantYin || d.left != wantLeft)
            result.problems.append(QStringLiteral("[%1]: a %2 point of the %3 hand belongs to sections %4-%5")
                                       .arg(j)
                                       .arg(d.yin ? QStringLiteral("yin") : QStringLiteral("yang"))
                                       .arg(d.left ? QStringLiteral("left") : QStringLiteral("right"))
                                       .arg(QuadrantFirstDot(d.yin, d.left) + 1)
                                       .arg(QuadrantFirstDot(d.yin, d.left) + 30));
        else if (cells[block].contains(d.row * 10 + d.col))
            result.problems.append(QStringLiteral("[%1]: cell col=%2 row=%3 is already taken").arg(j).arg(d.col).arg(d.row));
        else
            cells[block].insert(d.row * 10 + d.col);
    }
    // Put first, ahead of the per-point problems.
    if (!missing.isEmpty())
        result.problems.prepend(QStringLiteral("missing sections: ") + missing.join(QStringLiteral(", ")));
    return result;
}

QString DotsIniPath()
{
    return plat::programDir() + QStringLiteral("/Dots.INI");
}

QString DotsProblemMessage(const QString &path, const DotsReadResult &result)
{
    // The missing file is shown in native separators.
    if (!result.fileFound)
        return LangText("FileNotFound", "Not found file: %1").arg(QDir::toNativeSeparators(path)) + u'\n' +
               LangText("DotsNotDefined", "The measuring points are not defined; the measuring page cannot show where "
                                          "the points lie.");
    // Gives the file's size in KB next to the limit of kMaxFileBytes / 1024.
    if (result.tooLargeBytes)
        return LangText("DotsFileTooLarge", "The point definitions in %1 were not read: the file is %2 KB, larger "
                                            "than %3 KB. The measuring page cannot show where the points lie.")
            .arg(QDir::toNativeSeparators(path))
            .arg(WholeKb(result.tooLargeBytes))
            .arg(plat::IniFile::kMaxFileBytes / 1024);
    // No problems give an empty text.
    if (result.problems.isEmpty())
        return {};
    // At most eight lines are shown: 11 problems give eight lines plus "... and 3 more".
    QStringList shown = result.problems.mid(0, 8);
    if (result.problems.size() > shown.size())
        shown.append(LangText("DotsMoreProblems", "... and %1 more").arg(result.problems.size() - shown.size()));
    return LangText("DotsDamaged", "The point definitions in %1 are damaged:").arg(QDir::toNativeSeparators(path)) +
           u'\n' + shown.join(u'\n') + u'\n' +
           LangText("DotsMisplaced", "The measuring page may show these points in the wrong place.");
}

bool LoadDotPoints(TDotPoints &dots)
{
    const QString path = DotsIniPath();
    const DotsReadResult r = ReadDotsIni(path, dots);
    // Written to the log before the message box appears.
    if (!r.ok()) {
        const QString said = DotsProblemMessage(path, r);
        WriteLog(said);
        plat::showMessage(said);
    }
    // The points are filled even when the answer is false.
    return r.ok();
}
