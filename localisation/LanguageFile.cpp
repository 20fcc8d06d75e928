/*
 * Locates language files in the data folder, maps program language names to file names and back,
 * and reads one file's [Font], [settings] and [language] entries. LanguageFile first opens the
 * file as ISO-8859-1 to read its [Font] charset, then switches the reader to that charset's code
 * page and copies [language] into a table keyed in lower case. FileOfLanguage chains
 * FileNameOfLanguage, IsSafeLanguageName and LanguageFilePath, so an outside name that could leave
 * the folder gives an empty path. ListedLanguages builds the editor's list from the .lang files of
 * the folder.
 */
#include "localisation/LanguageFile.h"

#include "platform/CodePage.h"

#include <QDir>
#include <QFileInfo>

namespace lang {

bool IsSafeLanguageName(const QString &name)
{
    // A leading dot also refuses "." and "..".
    if (name.isEmpty() || name.size() > 100 || name.startsWith(u'.') || name.startsWith(u' '))
        return false;
    // A ".." is refused anywhere in the name, even in "a..b".
    if (name.contains(QLatin1String("..")))
        return false;
    for (QChar c : name) {
        // Both slash kinds, the drive colon, control characters and DEL are refused.
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control || c == QChar(0x7F))
            return false;
    }
    return true;
}

QString LanguagesDir(const QString &dataDir)
{
    return dataDir + QStringLiteral("/languages/");
}

QString LanguageFilePath(const QString &dataDir, const QString &name)
{
    return LanguagesDir(dataDir) + name + QStringLiteral(".lang");
}

QString NameFromPath(const QString &path)
{
    const QString file = QFileInfo(path).fileName();
    // The extension test ignores case. "Deutsch.LANG" gives "Deutsch" and "pt.BR.lang" gives
    // "pt.BR". "notes.txt" gives "notes", while ".hidden" keeps its whole name because its dot is
    // at index 0.
    if (file.endsWith(QLatin1String(".lang"), Qt::CaseInsensitive))
        return file.chopped(5);
    const qsizetype dot = file.lastIndexOf(u'.');
    return dot > 0 ? file.left(dot) : file;
}

QString CurrentLanguageOf(const QString &optionsValue)
{
    // Only exactly "default" becomes "English"; every other value passes through.
    return optionsValue == QLatin1String(kDefaultName) ? QString::fromLatin1(kEnglish) : optionsValue;
}

QString FileNameOfLanguage(const QString &language)
{
    return language == QLatin1String(kEnglish) ? QString::fromLatin1(kDefaultName) : language;
}

QString FileOfLanguage(const QString &dataDir, const QString &language)
{
    const QString name = FileNameOfLanguage(language);
    return IsSafeLanguageName(name) ? LanguageFilePath(dataDir, name) : QString();
}

QList<ListedLanguage> ListedLanguages(const QString &dataDir)
{
    QList<ListedLanguage> out;
    // Hidden files are listed too, sorted by name without regard to case.
    const QFileInfoList files = QDir(LanguagesDir(dataDir))
                                    .entryInfoList({QStringLiteral("*.lang")}, QDir::Files | QDir::Hidden,
                                                   QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fi : files) {
        const LanguageFile file(fi.absoluteFilePath());
        // A file too large is listed by its file name, marked as not loaded, and its display name
        // is not read.
        if (file.tooLarge())
            out.append({fi.fileName(), fi.absoluteFilePath(), false});
        else
            out.append({file.displayName(), fi.absoluteFilePath()});
    }
    return out;
}

int ParseCharset(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    // Base 10 only, so "", "abc" and "0x80" all give 1.
    return ok ? v : 1;
}

QByteArray CodePageOfCharset(int charset)
{
    // DEFAULT (1) names no code page of its own: the file's bytes decide.
    if ((charset & 0xFF) == 1)
        return {};
    return plat::codePageForCharset(charset & 0xFF);
}

LanguageFile::LanguageFile(const QString &path)
    : path_(path), exists_(QFileInfo(path).isFile()), ini_(std::make_unique<plat::IniFile>(path, "ISO-8859-1"))
{
    // The [Font] entries are plain ASCII: read in a code page that takes any byte, they name
    // the file's own code page, which the bytes already read are then decoded in.
    ini_->setCodePage(CodePageOfCharset(fontCharset()));
    for (const auto &[key, value] : ini_->readSectionValues(QStringLiteral("language"))) {
        // Keys are lowered here, as text() and has() lower theirs, so lookups ignore case.
        const QString k = key.toLower();
        if (!texts_.contains(k)) // the first of two equal keys wins
            texts_.insert(k, value);
    }
}

QString LanguageFile::fontName() const
{
    return ini_->readString(QStringLiteral("Font"), QStringLiteral("name"), QStringLiteral("Arial"));
}

int LanguageFile::fontCharset() const
{
    // A missing charset reads as "1".
    return ParseCharset(ini_->readString(QStringLiteral("Font"), QStringLiteral("charset"), QStringLiteral("1")));
}

int LanguageFile::fontSize() const
{
    bool ok = false;
    const int v = ini_->readString(QStringLiteral("Font"), QStringLiteral("size")).toInt(&ok, 10);
    // A missing or non-numeric size gives 0.
    return ok ? v : 0;
}

QString LanguageFile::displayName() const
{
    return ini_->readString(QStringLiteral("settings"), QStringLiteral("name"));
}

QString LanguageFile::text(const QString &key, const QString &def) const
{
    auto it = texts_.constFind(key.toLower());
    // A key that is present with an empty text returns that empty text, not def.
    return it == texts_.constEnd() ? def : *it;
}

bool LanguageFile::has(const QString &key) const
{
    return texts_.contains(key.toLower());
}

} // namespace lang
