#pragma once
// The boxes that list the saved photo-point templates.

#include <QStringList>

class QComboBox;

namespace plat::db {
class Table;
}

// The names of the saved templates, each once, in the order they first appear.
QStringList TemplateNames(const QStringList &namesInTableOrder);

// Fills box: item 0 is the language text "saved projects", then the saved templates of
// DIAGNOSTICS (its NAME column), each once; item 0 is selected.
void FillTemplateBox(QComboBox *box, plat::db::Table *diagnostics);
