#pragma once
// Reading language texts of the current language file (section `language`), with the
// English reference file default.lang standing in for keys the current file lacks.
//
// Language files live in DataDir/languages; Options.ini [language] value names the
// current one ("default" when missing). A file's text is in the code page of its [Font]
// charset.

#include <QString>
#include <memory>

namespace plat {
class IniFile;
}

namespace eval {

// The file named by Options.ini [language] value, by the language files' rule (none for a
// name that could leave the languages folder).
QString CurrentLanguageFilePath(const QString &dataDir);
// DataDir/languages/default.lang
QString ReferenceLanguageFilePath(const QString &dataDir);

class LanguageTextReader {
public:
    // Reads from the current language file of dataDir, then from the reference file.
    explicit LanguageTextReader(const QString &dataDir);
    LanguageTextReader(const QString &currentFile, const QString &referenceFile);
    ~LanguageTextReader();

    // The text of key: the current file's entry (an empty one included), else the
    // reference file's, else def.
    QString text(const QString &key, const QString &def = QString()) const;

private:
    std::unique_ptr<plat::IniFile> current_;
    std::unique_ptr<plat::IniFile> reference_;
};

// A language file opened in the code page of its [Font] charset.
std::unique_ptr<plat::IniFile> OpenLanguageFile(const QString &file);

} // namespace eval
