#pragma once
// Qt's own texts in the language in force: the buttons of message boxes, the file, font,
// colour and print dialogs, the context menus of text fields and of web pages. They come from
// Qt's translations as the system installs them (Debian: qt6-translations-l10n), in
// QLibraryInfo::path(QLibraryInfo::TranslationsPath).

#include <QLocale>
#include <QString>

namespace lang {

// The locale of Qt's translations for a language known by the name of its file (the options
// value; "default" is the English reference) and by its display name ([settings] name). Each
// name is read as a locale code ("ru", "pt_BR", "pt-BR") or as the name of a language in
// English or in that language ("Russian", "Deutsch"), else by its first word ("Portuguese
// (Brazil)"). QLocale::c() for English and for names Qt knows no language by: Qt's texts
// stay English.
QLocale QtLocaleOf(const QString &fileName, const QString &displayName);

// Puts Qt's translations for locale in force in place of those of the language before;
// QLocale::c() takes them away (Qt's own English). Nothing is read while the locale stays the
// same. Answers whether Qt's texts are translated now (false also where the system holds no
// translation for the locale).
bool UseQtTranslations(const QLocale &locale);

// The locale whose Qt translations are in force (QLocale::c(): none).
QLocale QtTranslationsLocale();

} // namespace lang
