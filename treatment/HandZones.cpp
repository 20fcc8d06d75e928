/*
 * Converts the 52 zone codes to and from colours, names and the TYPEZONE digit string, and marks
 * zones red from a test's values. Both colour lookups search the one table kLooks, so a code and
 * its swatch cannot drift apart. ComputeZoneCodes finds each meridian's value through
 * layoutPosition and turns a chosen meridian and side into zone positions through zonesOf, whose
 * lists are written with Z and Za. ReadTypeZone and WriteTypeZone undo each other for codes 0 to
 * 9, so a stored row read and written back keeps its digits.
 */
#include "treatment/HandZones.h"

#include "core/SharedTypes.h"

#include <initializer_list>
#include <span>

namespace treat {

namespace {

// One swatch: a code and its opaque RGB. Lookups compare only the low 24 bits.
struct ZoneLook {
    int code;
    QRgb rgb;
};
// Each code and each colour appears once, so either lookup has at most one match.
constexpr ZoneLook kLooks[] = {
    {zcWhite, qRgb(255, 255, 255)}, {zcMaroon, qRgb(128, 0, 0)}, {zcRed, qRgb(255, 0, 0)},
    {zcGreen, qRgb(0, 128, 0)},     {zcBlack, qRgb(0, 0, 0)},    {zcYellow, qRgb(255, 255, 0)},
};

// The TestLayout position of a meridian letter on one side (left 0..11, right 12..23).
int layoutPosition(char letter, bool left)
{
    // Only the first twelve layout entries are searched. A letter found at i gives i on the left
    // and 12 + i on the right: a letter at 3 gives 15 for the right side.
    for (int i = 0; i < 12; ++i) {
        if (kTestLayoutMeridians[size_t(i)] == letter)
            return left ? i : 12 + i;
    }
    return -1;
}

// Zone positions by name: n (1..26) -> n - 1, n with "a" -> n + 25.
constexpr int Z(int n) { return n - 1; }
// Za(1) is 26 and Za(26) is 51, so the a zones follow the plain ones. For example, Za(10) is 35
// and Z(10) is 9.
constexpr int Za(int n) { return n + 25; }

// The zones a chosen meridian and side mark red.
std::span<const int> zonesOf(char letter, bool left)
{
    // The lists are static, so the returned span still points at live data after the call. Only A,
    // H and B have different lists for the two sides.
    static constexpr int lungL[] = {Z(11)};
    static constexpr int lungR[] = {Z(25)};
    static constexpr int heart[] = {Z(10), Za(10)};
    static constexpr int spleen[] = {Z(26)};
    static constexpr int liver[] = {Z(8)};
    static constexpr int kidneyL[] = {Z(21), Za(21)};
    static constexpr int kidneyR[] = {Z(18), Za(18)};
    static constexpr int smallInt[] = {Z(5), Za(5), Z(17), Za(17)};
    static constexpr int tripleHeater[] = {Z(19), Za(19), Z(20), Za(20), Z(22), Za(22), Z(23), Za(23), Z(24), Za(24)};
    static constexpr int largeIntL[] = {Z(6), Za(6), Z(3), Za(3)};
    static constexpr int largeIntR[] = {Z(4), Za(4), Z(2), Za(2)};
    static constexpr int bladder[] = {Z(1), Za(1)};
    static constexpr int gallBladder[] = {Z(7)};
    static constexpr int stomach[] = {Z(9), Za(9), Z(17), Za(17)};
    auto list = [](const auto &a) { return std::span<const int>(a); };
    switch (letter) {
    case 'A': return left ? list(lungL) : list(lungR);
    case 'I':
    case 'E': return list(heart);
    case 'D': return list(spleen);
    case 'L': return list(liver);
    case 'H': return left ? list(kidneyL) : list(kidneyR);
    case 'F': return list(smallInt);
    case 'J': return list(tripleHeater);
    case 'B': return left ? list(largeIntL) : list(largeIntR);
    case 'G': return list(bladder);
    case 'K': return list(gallBladder);
    case 'C': return list(stomach);
    // Any other letter gives an empty span, so the caller's loop marks nothing.
    default: return {};
    }
}

} // namespace

QColor ZoneCodeColor(int code)
{
    for (const ZoneLook &l : kLooks) {
        if (l.code == code)
            return QColor::fromRgb(l.rgb);
    }
    // Any code without an entry, negative ones included, falls through to white.
    return QColor(255, 255, 255);
}

int ZoneColorToCode(const QColor &color)
{
    // Alpha is masked off, so a translucent colour still matches its swatch.
    const QRgb rgb = color.rgb() & 0xFFFFFF;
    for (const ZoneLook &l : kLooks) {
        if ((l.rgb & 0xFFFFFF) == rgb)
            return l.code;
    }
    return -1;
}

QString ZoneName(int position)
{
    if (position < 0 || position >= kZoneCount)
        return {};
    if (position < 26)
        return QStringLiteral("Zone%1").arg(position + 1);
    // Positions 26 to 51 name the a zones: 26 gives Zone1a and 51 gives Zone26a.
    return QStringLiteral("Zone%1a").arg(position - 25);
}

int ZonePosition(QStringView zoneName)
{
    if (!zoneName.startsWith(u"Zone"))
        return -1;
    QStringView rest = zoneName.mid(4);
    bool suffixA = false;
    // The suffix is cut before the digit check, so "Zone22a" leaves "22" and gives 47.
    if (rest.endsWith(u'a')) {
        suffixA = true;
        rest.chop(1);
    }
    if (rest.isEmpty() || rest.size() > 2)
        return -1;
    for (QChar c : rest) {
        if (!c.isDigit())
            return -1;
    }
    const int n = rest.toInt();
    // A leading zero is refused so each position has exactly one name: "Zone05" gives -1 while
    // "Zone5" gives 4.
    if (n < 1 || n > 26 || rest.startsWith(u'0'))
        return -1;
    return suffixA ? n + 25 : n - 1;
}

bool ZoneHasShape(int position)
{
    switch (position) {
    case 32:
    case 33:
    case 36:
    case 50:
    case 51: return false;
    default: return position >= 0 && position < kZoneCount;
    }
}

bool IsFourPartZone(int position)
{
    // True for positions 10, 21, 24 and 47.
    return position == Z(11) || position == Z(22) || position == Z(25) || position == Za(22);
}

ZoneCodeArray ReadTypeZone(QStringView text)
{
    ZoneCodeArray codes{};
    // The trimmed text is used only for this test. In a text that is not blank, a leading space
    // still sits at position 0 and reads as 0.
    if (text.trimmed().isEmpty())
        return codes;
    // Reading stops at the shorter of 52 and the text length, and extra characters are ignored.
    for (int p = 0; p < kZoneCount && p < text.size(); ++p) {
        const QChar c = text[p];
        codes[size_t(p)] = (c >= u'0' && c <= u'9') ? c.unicode() - u'0' : 0;
    }
    return codes;
}

QString WriteTypeZone(const ZoneCodeArray &codes)
{
    QString out;
    out.reserve(kZoneCount);
    // Each code becomes exactly one character, so the result is always 52 characters long.
    for (int code : codes)
        out += QChar(u'0' + ((code >= 0 && code <= 9) ? code : 0));
    return out;
}

void ComputeZoneCodes(ZoneCodeArray &codes, const eval::TestValueArray &values, int mean)
{
    // Integer division: a mean of 250 gives 2750 / 100 = 27, so a value must differ from the mean
    // by more than 27.
    const int threshold = (11 * mean) / 100;
    struct Item {
        char letter;
        bool left;
    };
    auto choose = [&](std::initializer_list<char> order) {
        std::array<Item, 12> list{};
        int n = 0;
        // Left entries fill slots 0 to 5 and right ones fill slots 6 to 11, in the order given.
        for (bool left : {true, false})
            for (char c : order)
                list[size_t(n++)] = {c, left};
        // The running maximum starts at the first entry's value, so a candidate must reach at
        // least that value. Because the test is >=, a later equal value replaces an earlier one.
        // With mean 100 and threshold 11, left A and right H both at 130 choose right H.
        int best = values[size_t(layoutPosition(list[0].letter, list[0].left))];
        int chosen = -1;
        for (int i = 0; i < 12; ++i) {
            const int v = values[size_t(layoutPosition(list[size_t(i)].letter, list[size_t(i)].left))];
            if (AbsDiff(mean, v) > threshold && v >= best) {
                chosen = i;
                best = v;
            }
        }
        // If no value passes the threshold, no code is touched.
        if (chosen >= 0) {
            for (int p : zonesOf(list[size_t(chosen)].letter, list[size_t(chosen)].left))
                codes[size_t(p)] = zcRed;
        }
    };
    // The two lists choose independently, so at most two meridians are marked per call.
    choose({'A', 'I', 'E', 'D', 'L', 'H'});
    choose({'F', 'J', 'B', 'G', 'K', 'C'});
}

} // namespace treat
