#pragma once
// The pictures of the treatment page, our own drawings: the two hands of the "color zone"
// tab with the places of the zone shapes, the four hand pictures under the point markers of
// the "color point" and "needle point" tabs, and the three needle pictures. One geometry
// serves the drawings and the places of the shapes and markers, so every shape lies on its
// drawn zone or point. The build renders them beside the program (q7_render_hand_pictures).

#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

namespace treat {

// The zone tab's hand pictures: lhand and rhand, each kZoneHandSize, at these places in the
// tab's scroll box.
inline constexpr QSize kZoneHandSize{315, 234};
inline constexpr QPoint kZoneHandLeftAt{10, 237};
inline constexpr QPoint kZoneHandRightAt{335, 237};

// One zone shape: its object name ("Zone11_3", "Zone5a") and its place in the tab's scroll
// box.
struct ZoneShapePlace {
    QString name;
    QRect rect;
};
// The 59 zone shapes: Zone1 to Zone24 on the left hand, Zone1a to Zone24a (without Zone7a,
// Zone8a, Zone11a) and Zone25, Zone26 on the right hand; Zone11, Zone22, Zone25 and Zone22a
// in four parts each.
const std::vector<ZoneShapePlace> &ZoneShapePlaces();

QImage DrawZoneHand(bool left);

// The point tabs' hand pictures: yin and yang side of each hand at top 237: left yin at
// left 5 (154 wide), left yang at 163 (154), right yang at 333 (156), right yin at 494 (154).
// Dots are drawn under the markers of the point tables; under the lowest marker of all four
// pictures runs one row of meridian letters, and each picture ends just below that row. Places
// in the tab's scroll box.
QRect PointHandRect(bool yin, bool left);
QImage DrawPointHand(bool yin, bool left);

// The letter of a meridian column of a point picture and the room it is drawn in.
struct MeridianLetter {
    QChar letter;
    QRect rect;
};
// The six letters of a point picture, left to right.
std::vector<MeridianLetter> MeridianLetters(bool yin, bool left);
// The height of the point tabs' scroll boxes that holds their pictures whole: the lowest
// picture's bottom.
int PointTabsHeight();

// Needle kind 1 to 3: the pictures Image31_L (12 x 14, tip at the lower left), Image32_L
// (16 x 8, tip at the right) and Image33_L (17 x 17, tip at the upper right), white ground.
QImage DrawNeedle(int kind);

// The files beside the program.
QString ZoneHandFile(bool left);
QString PointHandFile(bool yin, bool left);
QString NeedleFile(int kind);

} // namespace treat
