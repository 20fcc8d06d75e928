#include "platform/CodePage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <map>
#include <string>
#include <utility>

namespace plat {
namespace {

// The conversions opened so far on this thread, each reset to its initial state when taken
// again: opening one looks the conversion modules up, which costs far more than converting
// a line (an INI file is decoded line by line).
class Conversions {
public:
    Conversions() = default;
    Conversions(const Conversions &) = delete;
    Conversions &operator=(const Conversions &) = delete;
    ~Conversions()
    {
        for (auto &[names, cd] : open_)
            iconv_close(cd);
    }
    // The conversion from `from` to `to`, or (iconv_t)-1 when iconv knows none.
    iconv_t get(const char *to, const char *from)
    {
        const auto key = std::make_pair(std::string(to), std::string(from));
        const auto it = open_.find(key);
        if (it != open_.end()) {
            iconv(it->second, nullptr, nullptr, nullptr, nullptr);
            return it->second;
        }
        iconv_t cd = iconv_open(to, from);
        if (cd != reinterpret_cast<iconv_t>(-1))
            open_.emplace(key, cd);
        return cd;
    }

private:
    std::map<std::pair<std::string, std::string>, iconv_t> open_;
};

// Runs iconv over the whole input. On an invalid or unmappable sequence, writes the
// replacement bytes and skips one input byte.
QByteArray convert(const QByteArray &in, const char *to, const char *from, const QByteArray &replacement,
                   bool *ok)
{
    *ok = true;
    thread_local Conversions conversions;
    iconv_t cd = conversions.get(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        *ok = false;
        return {};
    }
    QByteArray out;
    out.reserve(in.size() * 2 + 16);
    std::array<char, 4096> buf;
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    while (true) {
        char *dst = buf.data();
        size_t dstLeft = buf.size();
        size_t r = srcLeft ? iconv(cd, &src, &srcLeft, &dst, &dstLeft) : iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf.data(), static_cast<qsizetype>(buf.size() - dstLeft));
        if (r != static_cast<size_t>(-1)) {
            if (srcLeft == 0)
                break;
            continue;
        }
        if (errno == E2BIG)
            continue;
        if (errno == EILSEQ || errno == EINVAL) {
            out.append(replacement);
            // Skip one unit of the source encoding (UTF-8 is byte based, UTF-16 two bytes).
            size_t skip = (qstrcmp(from, "UTF-16LE") == 0) ? 2 : 1;
            if (skip > srcLeft)
                skip = srcLeft;
            src += skip;
            srcLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (srcLeft == 0)
                break;
            continue;
        }
        break;
    }
    return out;
}

bool isUtf8Name(const QByteArray &cp)
{
    QByteArray u = cp.toUpper();
    return u == "UTF-8" || u == "UTF8";
}

bool isLatin1Name(const QByteArray &cp)
{
    const QByteArray u = cp.toUpper();
    return u == "ISO-8859-1" || u == "ISO8859-1" || u == "LATIN1";
}

} // namespace

QString decode(const QByteArray &bytes, const QByteArray &codePage)
{
    if (isUtf8Name(codePage))
        return QString::fromUtf8(bytes);
    if (isLatin1Name(codePage)) // every byte is the character of its number
        return QString::fromLatin1(bytes);
    bool ok = false;
    QByteArray utf16 = convert(bytes, "UTF-16LE", codePage.constData(), QByteArray("\xFD\xFF", 2), &ok);
    if (!ok)
        return QString::fromLatin1(bytes);
    return QString(reinterpret_cast<const QChar *>(utf16.constData()), utf16.size() / 2);
}

QByteArray encode(const QString &text, const QByteArray &codePage)
{
    if (isUtf8Name(codePage))
        return text.toUtf8();
    QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    bool ok = false;
    QByteArray out = convert(utf16, codePage.constData(), "UTF-16LE", "?", &ok);
    if (!ok)
        return text.toLatin1();
    return out;
}

bool isValidUtf8(const QByteArray &bytes)
{
    // Strictly (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF, so that
    // what passes decodes without loss.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    auto cont = [&](qsizetype k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return i + k < n && p[i + k] >= lo && p[i + k] <= hi;
    };
    while (i < n) {
        const unsigned char c = p[i];
        qsizetype len;
        if (c < 0x80)
            len = 1;
        else if (c >= 0xC2 && c <= 0xDF && cont(1))
            len = 2;
        else if (c == 0xE0 && cont(1, 0xA0) && cont(2))
            len = 3;
        else if (((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) && cont(1) && cont(2))
            len = 3;
        else if (c == 0xED && cont(1, 0x80, 0x9F) && cont(2))
            len = 3;
        else if (c == 0xF0 && cont(1, 0x90) && cont(2) && cont(3))
            len = 4;
        else if (c >= 0xF1 && c <= 0xF3 && cont(1) && cont(2) && cont(3))
            len = 4;
        else if (c == 0xF4 && cont(1, 0x80, 0x8F) && cont(2) && cont(3))
            len = 4;
        else
            return false;
        i += len;
    }
    return true;
}

QByteArray codePageForCharset(int charset)
{
    switch (charset) {
    case 0: return "CP1252";      // ANSI
    case 77: return "MACINTOSH";
    case 128: return "SHIFT_JIS";
    case 129: return "CP949";     // Hangul
    case 130: return "JOHAB";
    case 134: return "GBK";
    case 136: return "BIG5";
    case 161: return "CP1253";    // Greek
    case 162: return "CP1254";    // Turkish
    case 163: return "CP1258";    // Vietnamese
    case 177: return "CP1255";    // Hebrew
    case 178: return "CP1256";    // Arabic
    case 186: return "CP1257";    // Baltic
    case 204: return "CP1251";    // Russian
    case 222: return "CP874";     // Thai
    case 238: return "CP1250";    // East European
    case 255: return "CP437";     // OEM
    default: return legacyCodePage();
    }
}

QByteArray legacyCodePage()
{
    QByteArray env = qgetenv("Q7_LEGACY_CODEPAGE");
    return env.isEmpty() ? QByteArray("CP1252") : env;
}

} // namespace plat
