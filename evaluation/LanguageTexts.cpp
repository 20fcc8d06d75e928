/*
 * Finds the current and reference language files of a data folder and opens each as an INI file in
 * the code page of its [Font] charset. LanguageTextReader looks a key up in section language of
 * the current file first, then of the reference file, then falls back to the given default.
 */
#include "evaluation/LanguageTexts.h"

#include "localisation/LanguageFile.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <QFileInfo>

namespace eval {

QString CurrentLanguageFilePath(const QString &dataDir)
{
    const plat::IniFile options(dataDir + QStringLiteral("/Options.ini"));
    const QString value =
        options.readString(QStringLiteral("language"), QStringLiteral("value"), QLatin1String(lang::kDefaultName));
    // A name that fails the check gives an empty path. The reader then opens a nonexistent file,
    // finds none of its keys there and falls through to the reference file.
    return lang::IsSafeLanguageName(value) ? lang::LanguageFilePath(dataDir, value) : QString();
}

QString ReferenceLanguageFilePath(const QString &dataDir)
{
    return lang::LanguageFilePath(dataDir, QLatin1String(lang::kDefaultName));
}

std::unique_ptr<plat::IniFile> OpenLanguageFile(const QString &file)
{
    QByteArray codePage;
    if (QFileInfo(file).isFile()) {
        const plat::IniFile probe(file);
        // A charset of 1, or a missing file, leaves codePage empty.
        const int charset = probe.readInteger(QStringLiteral("Font"), QStringLiteral("charset"), 1);
        if (charset != 1)
            codePage = plat::codePageForCharset(charset);
    }
    return std::make_unique<plat::IniFile>(file, codePage);
}

LanguageTextReader::LanguageTextReader(const QString &dataDir)
    : LanguageTextReader(CurrentLanguageFilePath(dataDir), ReferenceLanguageFilePath(dataDir))
{
}

LanguageTextReader::LanguageTextReader(const QString &currentFile, const QString &referenceFile)
    : current_(OpenLanguageFile(currentFile))
{
    // When both paths are equal the file is opened only once, and reference_ stays null, which
    // text checks for.
    if (referenceFile != currentFile)
        reference_ = OpenLanguageFile(referenceFile);
}

LanguageTextReader::~LanguageTextReader() = default;

QString LanguageTextReader::text(const QString &key, const QString &def) const
{
    const QString section = QStringLiteral("language");
    // The check uses presence rather than content, so an empty entry in the current file still
    // wins over the reference.
    if (current_->valueExists(section, key))
        return current_->readString(section, key);
    if (reference_ && reference_->valueExists(section, key))
        return reference_->readString(section, key);
    return def;
}

} // namespace eval
