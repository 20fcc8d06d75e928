#pragma once
// What the start-up leaves behind that the first screen does not need, given back once the
// main window's start-up steps are done.
//
// The skin's style sheet keeps a table of drawing rules for every widget it has styled, and
// styles every widget of the window when it is loaded, the hidden pages' too (about 7 KB a
// widget). The tables are only a cache: dropping them all lets the widgets that are drawn
// make theirs again on their next drawing, and the hidden pages make theirs when they are
// first shown. Then the memory the start-up freed (the tables, the start-up pull's rows)
// goes back to the system: that walks the whole heap, so it waits until the window has been
// drawn for the first time (the practitioner sees the page meanwhile).

class QWidget;

void ReleaseStartupMemory(QWidget *window);
