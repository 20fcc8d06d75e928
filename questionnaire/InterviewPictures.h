#pragma once
// The pictures of the interview page, drawn by the program: the body halves that stand
// beside the program as icons/new/{man|woman}_{left|right}_{on|off}.png (drawn at build
// time), the marks of the degree scale and of the power tick boxes, the glyphs of the
// question counter.

#include <QImage>
#include <QPixmap>
#include <QString>

namespace quest {

// "icons/new/man_left_on.png" and the like, relative to the program folder.
QString BodyPictureFile(bool man, bool left, bool chosen);
// One half of the body picture: the figure's left or right half, grey when not chosen,
// blue when chosen.
QImage DrawBodyHalf(bool man, bool left, bool chosen);

// A point of the degree scale: an open ring, or a filled disc when chosen.
QPixmap DegreeMark(bool chosen);
// The tick drawn over a power tick box.
QPixmap PowerTick();
// The glyphs of the counter row: "of" (a slash) and "remaining" (an arrow).
QPixmap CounterGlyph(bool arrow);

} // namespace quest
