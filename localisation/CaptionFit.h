#pragma once
// Controls placed by hand take the width their caption needs in the language shown.

class QAbstractButton;
class QWidget;

namespace lang {

// What a button's caption needs and the room its style gives it, in pixels, as laid out now
// (both 0 for a button that shows no caption).
struct CaptionSpace {
    int needs = 0;
    int room = 0;
};
CaptionSpace ButtonCaptionSpace(QAbstractButton *button);

// How many pixels the caption of a button or label lacks in its control as the style lays it
// out now (0 when it fits, or for other controls and for labels that wrap or show a picture).
int CaptionLack(QWidget *control);

// Widens a button or label that no layout places by what its caption lacks, within its parent:
// a label grows away from the side it is aligned to, a button to the right (to the left where
// its parent ends). A control a layout places is left to the layout.
void FitCaption(QWidget *control);

} // namespace lang
