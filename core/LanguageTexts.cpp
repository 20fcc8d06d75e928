#include "core/LanguageTexts.h"

QString LanguageTexts::value(const QString &key, const QString &englishDefault) const
{
    auto it = texts_.constFind(key.toLower());
    return it == texts_.constEnd() ? englishDefault : *it;
}

void LanguageTexts::set(const QString &key, const QString &text)
{
    texts_.insert(key.toLower(), text);
}

void LanguageTexts::clear()
{
    texts_.clear();
}

LanguageTexts &Lang()
{
    static LanguageTexts texts;
    return texts;
}

QString LangText(const char *key, const char *english)
{
    return Lang().value(QLatin1String(key), QString::fromUtf8(english));
}
