#pragma once
// The text formats of a question's lists, as Inquirer.ini writes them and INQUIRER1 keeps
// them: "#" separates, the first "&" ends the list (everything after it is ignored), an
// empty text is a list without items; a list without "&" ends with the text.
//   MeridianList        MERIDIAN_A#MERIDIAN_F&   (a "#" may stand before the first name)
//   EnergyList          1#4&
//   QuestionColorList   A9#Red#E11#Green&        point name, colour name, ...
//   QuestionNeedleList  A9#1#E11#3&              point name, needle value, ...
// Plain code without widgets or database: the import, the treatment marks and the reports
// read the same lists through here.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace quest {

// The flag columns of a question, in column order.
inline constexpr std::array<const char *, 12> kMeridianColumns{
    "MERIDIAN_A", "MERIDIAN_B", "MERIDIAN_C", "MERIDIAN_D", "MERIDIAN_E", "MERIDIAN_F",
    "MERIDIAN_G", "MERIDIAN_H", "MERIDIAN_I", "MERIDIAN_J", "MERIDIAN_K", "MERIDIAN_L"};
inline constexpr std::array<const char *, 5> kEnergyColumns{"ENERGY1", "ENERGY2", "ENERGY3", "ENERGY4", "ENERGY5"};

using MeridianFlags = std::array<bool, 12>;
using EnergyFlags = std::array<bool, 5>;

// The items of a list: the text before its first "&", split at "#", empty items dropped.
QStringList ListItems(const QString &list);

// Which meridian columns a MeridianList names (exact, case-sensitive names; other items
// are ignored).
MeridianFlags ReadMeridianFlags(const QString &list);
// Which energies an EnergyList names (the digits "1" to "5"; other items are ignored).
EnergyFlags ReadEnergyFlags(const QString &list);

// One pair of a QuestionColorList or QuestionNeedleList.
struct PointPair {
    QString point; // point name as written ("A9")
    QString value; // colour name or needle value as written
    bool operator==(const PointPair &) const = default;
};
// The pairs of a colour or needle list, in order. A point name left without its value (an
// odd item at the end) is dropped.
QList<PointPair> ReadPointPairs(const QString &list);

// Colours of the colour names: Windows colour references 0x00BBGGRR.
// "Red" 0xFF, "Green" and "Greed" 0x8000, "Brown" 0x80 (maroon), "Black" 0x808080 (gray:
// black itself means an unmarked point). Exact, case-sensitive; any other name has none.
std::optional<uint32_t> ColorFromName(const QString &name);
// The PointColorCode of such a colour name: Red 4, Green/Greed 3, Brown 5, Black 6; 0 for
// an unknown name.
int ColorNameCode(const QString &name);
// The NeedleKind a needle value gives: exactly "1" gives 1, any other value 3.
int NeedleKindFromValue(const QString &value);

} // namespace quest
