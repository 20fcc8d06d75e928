#pragma once
// The palette MAINCOLOR as the planner shows and edits it: the cell grid of the palette
// image and of the colour table, the colour mixer, adding a mixed colour, the preview
// countdown.
//
// Both pictures draw 16 rows of 14 cells (columns 0 to 13 of each row of 16 entries;
// columns 14 and 15 are held and saved but never shown). Cell (r, c) is an 18 x 18 frame
// at (17c, 17r): neighbouring frames share a line. Its hit box is [17c, 17c + 17) x
// [17r, 17r + 17).

#include "core/SmallFiles.h"
#include "treatment/ColorValues.h"

#include <array>
#include <cstdint>

class QImage;
class QPainter;

namespace treat {

inline constexpr int kPaletteRows = 16;
inline constexpr int kPaletteColumns = 16;
inline constexpr int kPaletteShownColumns = 14;
inline constexpr int kPaletteCellPitch = 17;

// The entry's colour value: clBtnFace for an empty (all-zero) entry.
uint32_t PaletteEntryColor(const Palette &pal, int index);
void SetPaletteEntry(Palette &pal, int index, uint8_t red, uint8_t green, uint8_t blue);
// The entry whose cell holds (x, y), searched column by column; -1 for none.
int PaletteCellAt(int x, int y);
// Draws the 16 x 14 cells (pen clBtnShadow).
void DrawPaletteCells(QPainter &p, const Palette &pal);
// The thick frame over a hovered cell (pen 2, clActiveCaption), filled with its colour.
void DrawHoverCell(QPainter &p, const Palette &pal, int index);
// Puts a colour into the first empty entry (index order 0 to 255); -1 when none is empty.
int AddPaletteColor(Palette &pal, uint8_t red, uint8_t green, uint8_t blue);

// The mixer: three track bars 0 to 255 give red, green and blue as 255 - value.
struct MixerTracks {
    int red = 0, green = 0, blue = 0; // track values
    std::array<uint8_t, 3> components() const
    {
        return {uint8_t(255 - red), uint8_t(255 - green), uint8_t(255 - blue)};
    }
};
// A component from 1 to 69 is raised to 70.
int RaiseComponent(int c);
// The mixed colour: the raised components, or clBtnFace when all three are 0.
uint32_t MixerColor(const MixerTracks &tracks);

// The preview's countdown: 255 idle; 5 down to 0 while a preview runs.
struct PreviewCountdown {
    static constexpr int kIdle = 255;
    static constexpr int kStart = 5;
    int value = kIdle;
    bool running() const { return value != kIdle; }
    enum class Tick { Idle, Counted, Ended };
    // One second: counts down, or ends the preview at 0 (the light goes off then).
    Tick tick()
    {
        if (value == kIdle)
            return Tick::Idle;
        if (value == 0) {
            value = kIdle;
            return Tick::Ended;
        }
        --value;
        return Tick::Counted;
    }
};

} // namespace treat
