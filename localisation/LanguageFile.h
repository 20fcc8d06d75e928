#pragma once
// Language files: where they live, what a language is called, and reading one in the code
// page of its own character set.
//
// A language named N is the file N + ".lang" in the languages folder, whatever N holds (so
// "pt.BR" is "pt.BR.lang"); the name of a file is its file name without the final ".lang".
// The reference language, "default.lang", is called "English" in the program.

#include "platform/IniFile.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace lang {

inline constexpr const char *kDefaultName = "default";
inline constexpr const char *kEnglish = "English";

// Whether a name from a file, a dialog or the server may become a file name and an address:
// not empty, at most 100 characters, no path separator, no "..", no control character, not
// beginning with a dot or a blank.
bool IsSafeLanguageName(const QString &name);

// dataDir + "/languages/".
QString LanguagesDir(const QString &dataDir);
// The file of a language name (no check: callers check names from outside first).
QString LanguageFilePath(const QString &dataDir, const QString &name);
// The language name of a file: its file name without the final ".lang" (without the last
// extension when it has another one; the whole file name when it has none).
QString NameFromPath(const QString &path);

// The program's name of the language of an options value: "English" for exactly "default",
// the value otherwise. And back: the file name of a program language name.
QString CurrentLanguageOf(const QString &optionsValue);
QString FileNameOfLanguage(const QString &language);
// The file of a program language name (its file name by the rule above, "English" reading
// default.lang); empty for a name that could leave the languages folder.
QString FileOfLanguage(const QString &dataDir, const QString &language);

// A language the language editor lists: the display name of its file ([settings] name, empty
// when missing) and the file. A file too large to be a language file is not read: it is
// listed by its file name, as not loaded.
struct ListedLanguage {
    QString name;
    QString path;
    bool loaded = true;
};
// The languages the language editor lists, and the questionnaire administration's language
// box with it: every language file of the languages folder, in file-name order.
QList<ListedLanguage> ListedLanguages(const QString &dataDir);

// A character set number written as text: a decimal integer, anything else gives 1.
int ParseCharset(const QString &text);
// The code page a language file of this character set is written in (empty: UTF-8 when the
// file is valid UTF-8, else the legacy code page).
QByteArray CodePageOfCharset(int charset);

// One language file opened for reading, decoded in the code page of its [Font] charset.
class LanguageFile {
public:
    explicit LanguageFile(const QString &path);

    const QString &path() const { return path_; }
    bool exists() const { return exists_; }
    // Larger than any language file (plat::IniFile::kMaxFileBytes): read as empty.
    bool tooLarge() const { return ini_->tooLarge(); }
    // The [Font] entries as the language font reads them.
    QString fontName() const;  // default "Arial"
    int fontCharset() const;   // default 1; not a number gives 1
    int fontSize() const;      // default 0; not a number gives 0
    QString displayName() const; // [settings] name, default empty
    QByteArray codePage() const { return ini_->codePage(); }

    // The text of a key of [language] (keys match without regard to case); def when missing.
    QString text(const QString &key, const QString &def) const;
    bool has(const QString &key) const;
    // Every key of [language] (lower case) with its text.
    const QHash<QString, QString> &texts() const { return texts_; }
    plat::IniFile &ini() const { return *ini_; }

private:
    QString path_;
    bool exists_ = false;
    std::unique_ptr<plat::IniFile> ini_;
    QHash<QString, QString> texts_;
};

} // namespace lang
