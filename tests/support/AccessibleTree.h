#pragma once
// The accessibility tree of a window as screen readers and GUI test tools walk it.

#include <QStringList>

class QWidget;

namespace q7test {

// The interactive controls in root's accessibility tree that have no accessible name (nor a
// label whose buddy they are), one
// line each: the control's objectName (or its class and the objectName of the nearest
// named parent), its role. Interactive: buttons, radio and check boxes, text, combo and
// spin boxes, sliders and free-standing scroll bars, lists, tables and trees, tabs, menu
// entries, and pictures that react to a click (those with the pointing-hand cursor).
// Hidden pages are walked too; a control that is hidden and disabled itself is out of
// reach and not judged. What a list, table, combo or spin box holds inside is the
// control's own business and not walked.
QStringList UnnamedInteractiveControls(QWidget *root);

// The controls in root's accessibility tree whose accessible name leaves out the caption they
// show in words (the text of a button, a check or radio box, a tab, the title of a group; a
// caption that is only a sign, such as "<", stands for a picture and the hint names it), or whose
// accessible description leaves out their hint (tool tip): a screen reader says the caption a
// practitioner sees, and the hint after it. One line each: the control, its name or
// description, and the caption or hint missing from it. Walked as UnnamedInteractiveControls
// walks.
QStringList CaptionsMissingFromNames(QWidget *root);

} // namespace q7test
