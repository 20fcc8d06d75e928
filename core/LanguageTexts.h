#pragma once
// Texts shown to the user that follow the current language file. Each text has a key (the
// key of the language file's `language` section, matched without regard to case) and a
// built-in English default, given where it is used; the language loader fills the current
// values.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

class LanguageTexts {
public:
    // The current text of key, or englishDefault when the language gives none.
    QString value(const QString &key, const QString &englishDefault) const;
    void set(const QString &key, const QString &text);
    void clear();
    bool contains(const QString &key) const { return texts_.contains(key.toLower()); }

    // Called with every key asked for through value() (tests check that the shipped
    // language files hold each key the program reads); empty: nothing is called.
    static void setKeyRecorder(std::function<void(const QString &key)> recorder);

private:
    QHash<QString, QString> texts_; // keys in lower case
};

// The language texts of the running program.
LanguageTexts &Lang();
// Lang().value for a key and an English default written in the code.
QString LangText(const char *key, const char *english);

// A text kept to be shown again after a change of language: a keyed text whose %1, %2 ...
// take the arguments, or a plain text shown as it is (a system's or the engine's own words).
class LanguageText {
public:
    LanguageText() = default;
    LanguageText(const QString &plain) : english_(plain) {} // NOLINT: a plain text is a text
    LanguageText(const char *key, const char *english, QStringList args = {});

    // In the current language, and in English (for the session log).
    QString text() const;
    QString english() const;
    bool isEmpty() const { return key_.isEmpty() && english_.isEmpty(); }

private:
    QString key_;
    QString english_;
    QStringList args_;
};

// Texts of the file dialogs that several windows open, in the language in force: the titles
// "Open file" and "Save file", and the filters "All files|*.*" and "JPEG Image (*.jpg)|*.jpg".
QString OpenFileTitle();
QString SaveFileTitle();
QString AllFilesFilter();
QString JpegFilter();

// Texts that a window or page composes or sets in code: setTexts runs now and again after
// every run of the language loader, as long as owner exists. A page made after a change of
// language sets its texts in the language of that moment, and keeps following it.
void FollowLanguage(QObject *owner, std::function<void()> setTexts);
// Runs every step of FollowLanguage whose owner still exists (the language loader, at the
// end of every run).
void RunLanguageFollowers();
