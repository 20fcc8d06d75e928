#pragma once
// Skin.dat (the path of the skin in use) and palette.cfg (the colour palette).

#include <QString>
#include <array>
#include <cstdint>

// The first line of Skin.dat without its line end, cut at 511 characters; empty when the
// file cannot be read.
QString ReadSkinDat(const QString &path);
// Writes the path alone, without a line end, replacing the file atomically (a crash leaves
// the old file, never an empty one). Answers false when the file cannot be written (*why
// says why).
bool WriteSkinDat(const QString &path, const QString &skinPath, QString *why = nullptr);

// MAINCOLOR: 256 entries of red, green, blue; entry i at bytes 3i..3i+2 of palette.cfg.
using Palette = std::array<uint8_t, 768>;
extern Palette MAINCOLOR;

enum class PaletteLoad { Defaults, Loaded, Unreadable };
// Fills pal from the file: missing file -> the seven default colours; a shorter file fills
// the entries it covers; an unreadable one leaves everything empty.
PaletteLoad LoadPalette(const QString &path, Palette &pal);
void SetDefaultPalette(Palette &pal);
// Writes the 768 bytes, replacing the file atomically (*why says why it could not).
bool SavePalette(const QString &path, const Palette &pal, QString *why = nullptr);
