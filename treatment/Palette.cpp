/*
 * Reads and edits a palette stored as three bytes per entry (red, green, blue), hit-tests and
 * paints its cells in a square grid, and derives a colour from the mixer tracks. An entry of three
 * zeros counts as empty: PaletteEntryColor reports it as clBtnFace, and AddPaletteColor fills the
 * first such entry. Cell index r × kPaletteColumns + c is used in every function, so drawing,
 * hovering and hit-testing agree on which entry a cell shows.
 */
#include "treatment/Palette.h"

#include <QPainter>

namespace treat {

uint32_t PaletteEntryColor(const Palette &pal, int index)
{
    // Entry i occupies bytes 3i to 3i + 2, so index must lie within the palette.
    const auto at = std::size_t(index) * 3;
    if (pal[at] == 0 && pal[at + 1] == 0 && pal[at + 2] == 0)
        return clBtnFace;
    return plat::colorRef(pal[at], pal[at + 1], pal[at + 2]);
}

void SetPaletteEntry(Palette &pal, int index, uint8_t red, uint8_t green, uint8_t blue)
{
    const auto at = std::size_t(index) * 3;
    pal[at] = red;
    pal[at + 1] = green;
    pal[at + 2] = blue;
}

int PaletteCellAt(int x, int y)
{
    for (int c = 0; c < kPaletteShownColumns; ++c) {
        for (int r = 0; r < kPaletteRows; ++r) {
            // Only the shown columns can be hit, but the index uses the full column count. With a
            // pitch of 17, the point (20, 40) is row 2, column 1.
            if (x >= kPaletteCellPitch * c && x < kPaletteCellPitch * (c + 1) && y >= kPaletteCellPitch * r
                && y < kPaletteCellPitch * (r + 1))
                return r * kPaletteColumns + c;
        }
    }
    return -1;
}

void DrawPaletteCells(QPainter &p, const Palette &pal)
{
    p.setPen(QPen(ScreenColor(clBtnShadow), 1));
    for (int r = 0; r < kPaletteRows; ++r) {
        for (int c = 0; c < kPaletteShownColumns; ++c) {
            p.setBrush(ScreenColor(PaletteEntryColor(pal, r * kPaletteColumns + c)));
            // The frame covers x 17c .. 17c + 17 inclusive.
            p.drawRect(kPaletteCellPitch * c, kPaletteCellPitch * r, kPaletteCellPitch, kPaletteCellPitch);
        }
    }
}

void DrawHoverCell(QPainter &p, const Palette &pal, int index)
{
    const int r = index / kPaletteColumns;
    const int c = index % kPaletteColumns;
    QPen pen(ScreenColor(clActiveCaption), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(ScreenColor(PaletteEntryColor(pal, index)));
    // The 2-pixel pen is inset by 2 so it stays inside the cell's frame.
    p.drawRect(QRect(kPaletteCellPitch * c + 2, kPaletteCellPitch * r + 2, kPaletteCellPitch - 2,
                     kPaletteCellPitch - 2));
}

int AddPaletteColor(Palette &pal, uint8_t red, uint8_t green, uint8_t blue)
{
    for (int i = 0; i < kPaletteRows * kPaletteColumns; ++i) {
        if (PaletteEntryColor(pal, i) == clBtnFace) {
            SetPaletteEntry(pal, i, red, green, blue);
            return i;
        }
    }
    // -1 when no entry is empty.
    return -1;
}

int RaiseComponent(int c)
{
    // Components 1 to 69 become 70, while 0 and values of 70 or more stay: (0, 30, 200) becomes
    // (0, 70, 200).
    return c >= 1 && c <= 69 ? 70 : c;
}

uint32_t MixerColor(const MixerTracks &tracks)
{
    const auto c = tracks.components();
    // All three at zero reads like an empty palette entry.
    if (c[0] == 0 && c[1] == 0 && c[2] == 0)
        return clBtnFace;
    return plat::colorRef(RaiseComponent(c[0]), RaiseComponent(c[1]), RaiseComponent(c[2]));
}

} // namespace treat
