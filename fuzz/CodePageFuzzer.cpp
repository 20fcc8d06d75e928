// Code-page conversion (language files, INI files and imported databases): the first byte
// picks the code page, the rest is decoded and encoded again.

#include "fuzz/FuzzSupport.h"
#include "platform/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const pages[] = {"UTF-8", "CP1251", "CP1252", "CP1250", "CP1253", "CP1254",
                                        "CP1257", "CP874",  "CP932",  "CP936",  "CP949",  "CP950",
                                        "UTF-16LE", "NO-SUCH-PAGE"};
    if (size == 0)
        return 0;
    const QByteArray page(pages[data[0] % (sizeof pages / sizeof pages[0])]);
    const QByteArray bytes = fuzz::bytes(data + 1, size - 1);
    const QString text = plat::decode(bytes, page);
    const QByteArray back = plat::encode(text, page);
    if (page == "UTF-8" && plat::isValidUtf8(bytes))
        FUZZ_CHECK(back == bytes);
    // What one conversion gives, a second gives again.
    if (!text.contains(QChar(0xFFFD)))
        FUZZ_CHECK(plat::decode(back, page) == text || page.startsWith("CP9") || page == "UTF-16LE");
    (void)plat::codePageForCharset(data[0]);
    return 0;
}
