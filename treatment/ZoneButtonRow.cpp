/*
 * Computes the shown rectangles of a Zone Algorithm row from its designed layout: caption and
 * button grow to their text, the button may widen for the wide view, and the Clear buttons move
 * right with it, keeping the designed gap.
 */
#include "treatment/ZoneButtonRow.h"

#include <algorithm>

namespace treat {

ZoneButtonRow LayOutZoneButtonRow(const ZoneButtonRow &design, const ZoneButtonRowNeeds &needs, bool wide,
                                  int pictureWidth, int rightEdge)
{
    ZoneButtonRow row = design;
    // The caption label as high as its text; the button below it keeps its bottom.
    row.caption.setHeight(std::max(design.caption.height(), needs.captionHeight));
    row.button.setTop(std::max(design.button.top(), row.caption.bottom() + 1));

    const int gap = design.clear.left() - design.button.right() - 1;
    const int clearWidth = std::max({design.clear.width(), design.clearAll.width(), needs.clearWidth});
    const int narrow = std::max(design.button.width(), needs.buttonWidth);
    int width = narrow + (wide ? pictureWidth : 0);
    // E.g. narrow 100, pictureWidth 150, rightEdge 600, gap 4, clearWidth 80, left 316: min(250,
    // 200) gives 200; the outer max never lets the cap shrink below narrow.
    width = std::max(narrow, std::min(width, rightEdge - gap - clearWidth - design.button.left()));
    row.button.setWidth(width);
    row.caption.setLeft(row.button.left());
    row.caption.setWidth(width);

    const int clearLeft = row.button.right() + 1 + gap;
    row.clear = QRect(clearLeft, design.clear.top(), clearWidth, design.clear.height());
    row.clearAll = QRect(clearLeft, std::max(design.clearAll.top(), row.clear.bottom() + 1), clearWidth,
                         design.clearAll.height());
    return row;
}

} // namespace treat
