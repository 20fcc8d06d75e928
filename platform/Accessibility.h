#pragma once
// What assistive technology (screen readers, GUI test tools) reaches through the
// accessibility interface, on top of Qt's own interfaces of the widgets:
// - every button, radio box and check box does through its press or toggle action exactly
//   what a click does (Qt's own toggle action only flips the check mark: a toolbar page
//   button would look chosen without showing its page, a radio box would be checked
//   without its handler running);
// - a picture-only button is named by its hint (tool tip) when it has no accessible name;
// - a list of check boxes (a QListWidget whose items the user ticks, marked with
//   setCheckList) offers each item as a check box whose toggle action ticks it, as a
//   click on its box does.
//
// The entry routine installs these once; tests install them the same way.

class QListWidget;

namespace plat {

void installAccessibleActions();
// Marks a list whose items are check boxes (see above).
void setCheckList(QListWidget *list);

} // namespace plat
