// Language files (.lang): an INI file in the code page of its [Font] charset, whose
// [language] section holds the texts, read as the language loader and editor read it.

#include "fuzz/FuzzSupport.h"
#include "localisation/LanguageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::asFile(fuzz::bytes(data, size), "Russian.lang");
    const lang::LanguageFile file(path);
    (void)file.fontName();
    (void)file.fontSize();
    (void)file.displayName();
    (void)lang::IsSafeLanguageName(file.displayName());
    for (auto it = file.texts().constBegin(); it != file.texts().constEnd(); ++it)
        FUZZ_CHECK(file.text(it.key(), QStringLiteral("\x01")) == it.value());
    return 0;
}
