/*
 * Turns the names of a language file into a QLocale and keeps Qt's own translators for that locale
 * installed. QtLocaleOf tries the file name, then the display name, through localeOfName: first as
 * a locale code, then as a language name in English or in that language, then by its first word;
 * English and unrecognised names become QLocale::c(). UseQtTranslations keeps one process-wide
 * record of the locale last asked for and the translators it installed, and swaps them whenever
 * the locale changes. QtTranslationsLocale only reads that record.
 */
#include "localisation/QtTranslations.h"

#include "localisation/LanguageFile.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QTranslator>

namespace lang {
namespace {

// The catalogues of the Qt modules whose texts the program shows: the widgets, dialogs and
// printing of qtbase, and the menus of the web pages.
constexpr const char *kCatalogues[] = {"qtbase", "qtwebengine"};

// The locale starts as C, so a first call with QLocale::c() loads nothing and answers false;
// QPointer turns null if a translator is deleted elsewhere, and the removal loop then skips it.
struct InForce {
    QLocale locale = QLocale::c();
    QList<QPointer<QTranslator>> translators;
};

InForce &inForce()
{
    static InForce state;
    return state;
}

// The language of a name in English or in the language itself; AnyLanguage when none.
QLocale::Language languageNamed(const QString &name)
{
    for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l) {
        if (QLocale::languageToString(QLocale::Language(l)).compare(name, Qt::CaseInsensitive) == 0)
            return QLocale::Language(l);
    }
    for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l) {
        const QLocale locale(static_cast<QLocale::Language>(l));
        // The check on language() skips languages Qt holds no locale data for, so their entry
        // cannot match the native name of the locale Qt falls back to.
        if (locale.language() == l && locale.nativeLanguageName().compare(name, Qt::CaseInsensitive) == 0)
            return QLocale::Language(l);
    }
    return QLocale::AnyLanguage;
}

QLocale localeOfName(const QString &text)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return QLocale::c();
    static const QRegularExpression code(QStringLiteral("^[A-Za-z]{2,3}([_.-][A-Za-z]{2,4})?$"));
    // A code such as "pt-BR" becomes "pt_BR"; a code Qt does not know yields language C and falls
    // through to the name lookups.
    if (code.match(name).hasMatch()) {
        QString c = name;
        c.replace(u'.', u'_').replace(u'-', u'_');
        const QLocale locale(c);
        if (locale.language() != QLocale::C)
            return locale;
    }
    QLocale::Language language = languageNamed(name);
    if (language == QLocale::AnyLanguage) {
        static const QRegularExpression firstWord(QStringLiteral("^\\p{L}+"));
        const QRegularExpressionMatch m = firstWord.match(name);
        // Only when more text follows the first word: "Portuguese (Brazil)" is tried again as
        // "Portuguese", while a one-word name was already tried whole.
        if (m.hasMatch() && m.capturedLength() < name.size())
            language = languageNamed(m.captured());
    }
    return language == QLocale::AnyLanguage ? QLocale::c() : QLocale(language);
}

} // namespace

QLocale QtLocaleOf(const QString &fileName, const QString &displayName)
{
    if (fileName == QLatin1String(kDefaultName))
        return QLocale::c();
    for (const QString &name : {fileName, displayName}) {
        const QLocale locale = localeOfName(name);
        // English stays QLocale::c(): Qt's texts are already English, so no translator is loaded
        // and the display name is not consulted.
        if (locale.language() == QLocale::English)
            return QLocale::c();
        if (locale.language() != QLocale::C)
            return locale;
    }
    return QLocale::c();
}

bool UseQtTranslations(const QLocale &locale)
{
    InForce &state = inForce();
    // The locale is recorded before any load, so a locale with no translation on the system is not
    // retried on every call.
    if (state.locale == locale)
        return !state.translators.isEmpty();
    for (const QPointer<QTranslator> &t : std::as_const(state.translators)) {
        if (t) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    state.translators.clear();
    state.locale = locale;
    if (locale.language() == QLocale::C || !QCoreApplication::instance())
        return false;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalogue : kCatalogues) {
        auto *t = new QTranslator(QCoreApplication::instance());
        // load() finds a file such as "qtbase_de.qm" in Qt's translations folder; a translator
        // that fails to load or install is deleted straight away.
        if (t->load(locale, QLatin1String(catalogue), QStringLiteral("_"), folder) && QCoreApplication::installTranslator(t))
            state.translators.append(t);
        else
            delete t;
    }
    return !state.translators.isEmpty();
}

QLocale QtTranslationsLocale()
{
    return inForce().locale;
}

} // namespace lang
