/*
 * Maps a colour value to its on-screen colour, reading system colours from the application palette
 * at each call.
 */
#include "treatment/ColorValues.h"

#include <QApplication>
#include <QPalette>

namespace treat {

QColor ScreenColor(uint32_t value)
{
    if (!isSystemColor(value))
        return plat::fromColorRef(value);
    const QPalette pal = QApplication::palette();
    switch (value) {
    case clBtnFace:
        return pal.color(QPalette::Button);
    case clBtnShadow:
        return pal.color(QPalette::Dark);
    case clActiveCaption:
        return pal.color(QPalette::Highlight);
    case cl3DDkShadow:
        return pal.color(QPalette::Shadow);
    // Any other system colour falls back to the window background.
    default:
        return pal.color(QPalette::Window);
    }
}

} // namespace treat
