#pragma once
// Applying the current language file to the windows.

#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;
class TForm1;

// Finishes the page in use (as a page change does) and shows the client page, reads the edit
// font and the current language from the options file, and applies the language's texts and
// fonts to every window made so far; windows and pages made later get them when they are
// made. A failing data step (the client list, the stencil filter, the questions) is logged
// and leaves the rest of the run and of the start-up going.
void ApplyLanguage(TForm1 *form);

namespace lang {

// The start-up's early part of ApplyLanguage, before the wait box shows: reads the language
// chosen in the options file as ApplyLanguage reads it (a name that cannot be a file name, a
// missing file or one too large to be a language file give English, silently: ApplyLanguage
// says it), makes its texts the language texts (Lang()) and puts Qt's own texts of its locale
// in force (so that numbers are written as the language writes them). It puts nothing on a
// window: ApplyHolderTexts does that for a window that shows before ApplyLanguage runs. The
// next ApplyLanguage takes the file read here, unless the choice or the file changed since.
void LoadChosenLanguage(const QString &dataDir);

// The window of a holder of the key table ("Form1", "Form6", ...), made when make is true
// (when it may be made), else only when it exists.
QWidget *HolderWindow(const QString &holder, bool make);

// Applies the current texts of one holder's rows of the key table to its window, as the
// loader does. Answers the rows whose target was not found in the window.
QStringList ApplyHolderTexts(const QString &holder);

// Applies the language font and the edit font to one holder's window.
void ApplyHolderFonts(const QString &holder);

// The point size a font of this size is given: its own, or the program's default for 0 or less.
int EffectivePointSize(int size);

// The language file the last run applied ("" before the first run).
QString AppliedLanguageFile();

} // namespace lang
