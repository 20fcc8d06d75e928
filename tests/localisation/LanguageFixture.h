#pragma once
// The program's windows in a temporary profile with language files of the test's own.

#include "core/Form1.h"
#include "localisation/LanguageLoader.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "tests/support/AppFixture.h"

#include <QDir>

namespace q7test {

class LanguageFixture : public AppFixture {
protected:
    QString languagesDir() const { return profile.dataDir() + QStringLiteral("/languages/"); }
    QString optionsPath() const { return profile.dataDir() + QStringLiteral("/Options.ini"); }
    // Writes a language file: its [language] lines given as text, stored in codePage.
    void writeLanguage(const QString &name, const QString &fontSection, const QString &languageLines,
                       const QByteArray &codePage = "CP1251")
    {
        QDir().mkpath(languagesDir());
        const QString text = QStringLiteral("[settings]\r\nname=") + name + QStringLiteral("\r\n[Font]\r\n") + fontSection +
                             QStringLiteral("\r\n[language]\r\n") + languageLines;
        writeFile(languagesDir() + name + QStringLiteral(".lang"), plat::encode(text, codePage));
    }
    void chooseLanguage(const QString &value)
    {
        QDir().mkpath(profile.dataDir());
        plat::IniFile(optionsPath()).writeString(QStringLiteral("language"), QStringLiteral("value"), value);
    }
    template <class T> T *in(const char *holder, const char *name) const
    {
        QWidget *w = lang::HolderWindow(QLatin1String(holder), true);
        return w ? w->findChild<T *>(QLatin1String(name)) : nullptr;
    }
};

} // namespace q7test
