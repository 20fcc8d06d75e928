#pragma once
// Applying the current language file to the windows.

class TForm1;

// Shows the client page, reads the edit font and the current language from the options file
// and applies the language's texts.
void ApplyLanguage(TForm1 *form);
// Selects the current language in the language editor and loads its grid.
void PrepareLanguageEditor(TForm1 *form);
