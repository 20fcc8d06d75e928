#pragma once
// The table of the language loader: which key of a language file's [language] section goes
// into which caption, hint, list item, grid title or memo of which window, with the key's
// built-in English text. Entries are applied in table order; a key may feed several
// targets, and where a target is named twice the later entry wins.

#include <vector>

namespace lang {

enum class TargetKind {
    Text,      // a language text only (read through Lang() by the code that shows it)
    Caption,   // caption of a control, a menu item or the window itself
    EditText,  // text shown in an edit or combo box
    Hint,      // tool tip (and accessible name) of a control
    Name,      // accessible name of a control that shows no caption of its own
    GridTitle, // title of column `arg` of a grid (column 0 unless given)
    Item,      // item `arg` of a combo or list box, replaced in place
    Memo,      // the whole text of a multi-line box
};

struct KeyEntry {
    const char *holder;  // the window: "Form1", "Form2", ... (for a Text, the text's holder)
    const char *key;     // key of [language]
    const char *english; // built-in text; nullptr: the target's design caption
    const char *target;  // control's object name; the holder's own name: the window caption
    TargetKind kind;
    int arg = 0;
    const char *prefix = nullptr; // composed text: prefix + text + suffix
    const char *suffix = nullptr;
};

// The table, in application order.
const std::vector<KeyEntry> &KeyTable();

// The holders that own windows (every holder of the table but the data module).
const std::vector<const char *> &WindowHolders();
// The windows that take the language font and the edit font (the others keep the program's
// font, which shows every script the shipped languages use).
bool TakesLanguageFont(const char *holder);

} // namespace lang
