// Language files (.lang): an INI file in the code page of its [Font] charset, whose
// [language] section holds the texts, read as the language loader and editor read it.

#include "fuzz/FuzzSupport.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::asFile(fuzz::bytes(data, size), "Russian.lang");
    const plat::IniFile probe(path);
    const int charset = probe.readInteger(QStringLiteral("Font"), QStringLiteral("charset"), 1);
    const plat::IniFile lang(path, plat::codePageForCharset(charset));
    (void)lang.readString(QStringLiteral("Font"), QStringLiteral("name"), QStringLiteral("Arial"));
    (void)lang.readInteger(QStringLiteral("Font"), QStringLiteral("size"), 8);
    for (const auto &[key, value] : lang.readSectionValues(QStringLiteral("language")))
        FUZZ_CHECK(lang.readString(QStringLiteral("language"), key, QStringLiteral("\x01")) != QLatin1String("\x01"));
    return 0;
}
