#pragma once
// Texts shown to the user that follow the current language file. Each text has a key (the
// key of the language file's `language` section, matched without regard to case) and a
// built-in English default, given where it is used; the language loader fills the current
// values.

#include <QHash>
#include <QString>

class LanguageTexts {
public:
    // The current text of key, or englishDefault when the language gives none.
    QString value(const QString &key, const QString &englishDefault) const;
    void set(const QString &key, const QString &text);
    void clear();
    bool contains(const QString &key) const { return texts_.contains(key.toLower()); }

private:
    QHash<QString, QString> texts_; // keys in lower case
};

// The language texts of the running program.
LanguageTexts &Lang();
// Lang().value for a key and an English default written in the code.
QString LangText(const char *key, const char *english);
