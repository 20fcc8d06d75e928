#pragma once
// The boxes that list the saved photo-point templates.

#include <QStringList>

class QComboBox;

namespace plat::db {
class Table;
}

// The names of the saved templates, each once (without leading and trailing blanks), in
// the order they first appear.
QStringList TemplateNames(const QStringList &namesInTableOrder);

// Fills box: item 0 is the language text "saved projects", then the names given; item 0
// is selected (without the box's own signals: the caller runs its change handler).
void FillTemplateBox(QComboBox *box, const QStringList &templateNames);
// The same from the NAME column of DIAGNOSTICS (read in key order).
void FillTemplateBox(QComboBox *box, plat::db::Table *diagnostics);

// The text of item 0: no template chosen.
QString NoTemplateText();
