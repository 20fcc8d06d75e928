#pragma once
// The row of a treatment tab's "Zone Algorithm" button: its caption label above it, and the
// Clear and Clear All buttons stacked beside it. In the test view the button keeps its designed
// width; in the inquiry view, where the tab's value picture is hidden, it also spans the
// picture's width. Either way each control takes the room its caption needs in the font shown,
// and the row stays within its tab.

#include <QRect>

namespace treat {

struct ZoneButtonRow {
    QRect caption, button, clear, clearAll;
};

// What the captions need in the font shown, in pixels.
struct ZoneButtonRowNeeds {
    int buttonWidth = 0;   // the "Zone Algorithm" button's width for its caption, padding included
    int clearWidth = 0;    // the same for the wider of the two Clear buttons
    int captionHeight = 0; // the caption label's text
};

// The row as shown: design is the row of the test view as designed; wide is the inquiry view,
// where the button is pictureWidth wider (less where the Clear buttons would pass rightEdge, the
// width of the tab's contents).
ZoneButtonRow LayOutZoneButtonRow(const ZoneButtonRow &design, const ZoneButtonRowNeeds &needs, bool wide,
                                  int pictureWidth, int rightEdge);

} // namespace treat
