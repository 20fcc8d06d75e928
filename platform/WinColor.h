#pragma once
// Colours given as Windows colour references 0x00BBGGRR (red in the lowest byte).

#include <QColor>
#include <cstdint>

namespace plat {

inline QColor fromColorRef(uint32_t ref)
{
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

inline uint32_t toColorRef(const QColor &c)
{
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

inline uint32_t colorRef(int r, int g, int b)
{
    return uint32_t(r & 0xFF) | (uint32_t(g & 0xFF) << 8) | (uint32_t(b & 0xFF) << 16);
}

} // namespace plat
