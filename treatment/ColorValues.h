#pragma once
// Colour values of the treatment planner: Windows colour references (0x00BBGGRR) and the
// few system colours the planner and the palette name. A system colour has its top bit set,
// so it never equals a real colour; clBtnFace doubles as "no colour chosen".

#include "platform/WinColor.h"

#include <QColor>
#include <cstdint>

namespace treat {

inline constexpr uint32_t clBtnFace = 0x8000000F;       // no colour (swatches, empty entries)
inline constexpr uint32_t clBtnShadow = 0x80000010;     // cell and swatch frames
inline constexpr uint32_t clActiveCaption = 0x80000002; // current task row, hovered cell
inline constexpr uint32_t cl3DDkShadow = 0x80000015;    // the colour table's face

inline bool isSystemColor(uint32_t value)
{
    return (value & 0x80000000u) != 0;
}

// What a colour value looks like on the screen: a system colour as the window's palette
// shows it, any other value as its red, green and blue.
QColor ScreenColor(uint32_t value);

} // namespace treat
