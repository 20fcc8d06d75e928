#pragma once
// The 120 measuring points of Dots.INI (beside the program, never written by it).
//
// Sections "1" to "120" define the records 0 to 119: 1-30 the yang points of the right
// hand, 31-60 the yin points of the right hand, 61-90 the yang points of the left hand,
// 91-120 the yin points of the left hand. Within a quadrant every cell (col 1-5, row 0-5)
// of the 120-point grid belongs to exactly one record; rows are the quadrant's meridians in
// grid order (yin A I E L D H, yang B J F C K G).

#include <QString>
#include <QtGlobal>
#include <QStringList>
#include <array>

struct TDotPoint {
    QString name;     // key name
    QString meridian; // key meridian
    QString energy;   // key energy
    int value = 0;    // the stored value of a 120-point test; 0 = none
    int x = -4;       // cx - 5: left edge of the 10-pixel marker on the hand picture
    int y = -3;       // cy - 4: top edge of the marker
    int col = 1;      // cell column 1..5 of the 120-point grid
    int row = 1;      // cell row 0..5
    bool yin = true;  // inyan != 0
    bool left = true; // leftright != 0
    QString picture;  // key picture: the hand picture the point is drawn on
};

inline constexpr int kDotCount = 120;
using TDotPoints = std::array<TDotPoint, kDotCount>;

// Where a quadrant's records start in Dots: yang right 0, yin right 30, yang left 60,
// yin left 90.
int QuadrantFirstDot(bool yin, bool left);

struct DotsReadResult {
    bool fileFound = false;
    qint64 tooLargeBytes = 0; // the file's size when it is too large to be read (else 0)
    QStringList problems; // one line per damaged section, empty when the file is sound
    bool ok() const { return fileFound && !tooLargeBytes && problems.isEmpty(); }
};

// Whether a point's position (cx, cy of Dots.INI) lies on the hand picture or at most one
// picture's size beside it; others are refused (the record keeps the default position).
bool DotPositionInRange(qint64 cx, qint64 cy);

// Reads path into dots: every record gets its keys, or the defaults for missing keys and
// sections (empty texts, cx = cy = col = row = inyan = leftright = 1), value 0. A file larger
// than plat::IniFile::kMaxFileBytes is not read (tooLargeBytes). Checks that
// each section exists, its position is in range, its cell lies in the grid, its quadrant matches its section number
// and no two records of a quadrant claim one cell.
DotsReadResult ReadDotsIni(const QString &path, TDotPoints &dots);

// The program's Dots.INI: the program folder + "/Dots.INI".
QString DotsIniPath();

// The start-up step: reads DotsIniPath() into dots; a missing or damaged file is reported
// in a message box that names the file, and the program goes on with what could be read.
bool LoadDotPoints(TDotPoints &dots);

// The message for a failed read (empty when the result is sound).
QString DotsProblemMessage(const QString &path, const DotsReadResult &result);
