/*
 * Holds the fixed table of 120 treatment points and the functions built on it: name lookup,
 * writing and reading the PointMarkList text, mapping colour codes to colours and back, and
 * placing needle pictures. Each point name occurs twice, once per hand, so FindPointEntry takes a
 * start index to choose the hand. WritePointMarkList and ReadPointMarkList form the text round
 * trip. CodeToColor is the one place the seven colours are defined, and ColorToCode searches it.
 */
#include "treatment/PointTables.h"

namespace treat {

namespace {

// Left-hand markers lie at x 22 to 289 and right-hand ones at x 353 to 624. Entry i + 60 repeats
// the name of entry i.
const std::array<TreatmentPoint, kPointCount> kPoints{{
    {"A14", "Shape18_L", "Shape137_L", 22, 295}, // 0
    {"A11", "Shape21_L", "Shape138_L", 22, 339}, // 1
    {"A10", "Shape23_L", "Shape139_L", 22, 354}, // 2
    {"A9", "Shape24_L", "Shape140_L", 22, 361}, // 3
    {"A5", "Shape27_L", "Shape141_L", 22, 414}, // 4
    {"I13", "Shape17_L", "Shape142_L", 41, 288}, // 5
    {"I11", "Shape19_L", "Shape143_L", 41, 322}, // 6
    {"I9", "Shape22_L", "Shape144_L", 41, 354}, // 7
    {"I7", "Shape25_L", "Shape145_L", 41, 375}, // 8
    {"I5", "Shape28_L", "Shape146_L", 41, 414}, // 9
    {"E13", "Shape16_L", "Shape147_L", 60, 295}, // 10
    {"E11", "Shape20_L", "Shape148_L", 60, 325}, // 11
    {"E9", "Shape136_L", "Shape149_L", 60, 354}, // 12
    {"E6", "Shape26_L", "Shape150_L", 60, 364}, // 13
    {"E4", "Shape29_L", "Shape151_L", 60, 414}, // 14
    {"L1", "Shape31_L", "Shape152_L", 99, 278}, // 15
    {"L2", "Shape34_L", "Shape153_L", 99, 292}, // 16
    {"L3", "Shape37_L", "Shape154_L", 99, 307}, // 17
    {"L5", "Shape38_L", "Shape155_L", 99, 339}, // 18
    {"L9", "Shape43_L", "Shape161_L", 119, 397}, // 19
    {"D1", "Shape30_L", "Shape157_L", 119, 271}, // 20
    {"D2", "Shape32_L", "Shape158_L", 119, 288}, // 21
    {"D3", "Shape35_L", "Shape159_L", 119, 304}, // 22
    {"D5", "Shape39_L", "Shape160_L", 119, 339}, // 23
    {"D9", "Shape42_L", "Shape156_L", 99, 387}, // 24
    {"H2", "Shape33_L", "Shape162_L", 137, 292}, // 25
    {"H3", "Shape36_L", "Shape163_L", 137, 307}, // 26
    {"H4", "Shape40_L", "Shape164_L", 137, 339}, // 27
    {"H7", "Shape41_L", "Shape165_L", 137, 351}, // 28
    {"H10", "Shape44_L", "Shape166_L", 137, 397}, // 29
    {"G70", "Shape45_L", "Shape167_L", 181, 296}, // 30
    {"G69", "Shape48_L", "Shape168_L", 181, 305}, // 31
    {"G68", "Shape52_L", "Shape169_L", 181, 314}, // 32
    {"G64", "Shape54_L", "Shape170_L", 181, 338}, // 33
    {"G43", "Shape57_L", "Shape171_L", 181, 396}, // 34
    {"K34", "Shape46_L", "Shape172_L", 199, 302}, // 35
    {"K33", "Shape50_L", "Shape173_L", 199, 312}, // 36
    {"K32", "Shape53_L", "Shape174_L", 199, 322}, // 37
    {"K29", "Shape56_L", "Shape175_L", 199, 359}, // 38
    {"K25", "Shape58_L", "Shape176_L", 199, 388}, // 39
    {"C44", "Shape47_L", "Shape177_L", 218, 296}, // 40
    {"C43", "Shape49_L", "Shape178_L", 218, 307}, // 41
    {"C42", "Shape51_L", "Shape179_L", 218, 316}, // 42
    {"C40", "Shape55_L", "Shape180_L", 218, 338}, // 43
    {"C35", "Shape59_L", "Shape181_L", 218, 389}, // 44
    {"F1", "Shape60_L", "Shape182_L", 252, 313}, // 45
    {"F2", "Shape63_L", "Shape183_L", 252, 324}, // 46
    {"F3", "Shape66_L", "Shape184_L", 252, 334}, // 47
    {"F5", "Shape69_L", "Shape185_L", 252, 355}, // 48
    {"F8", "Shape72_L", "Shape186_L", 252, 414}, // 49
    {"J1", "Shape61_L", "Shape187_L", 271, 318}, // 50
    {"J2", "Shape64_L", "Shape188_L", 271, 328}, // 51
    {"J3", "Shape67_L", "Shape189_L", 271, 338}, // 52
    {"J5", "Shape71_L", "Shape190_L", 271, 374}, // 53
    {"J11", "Shape73_L", "Shape191_L", 271, 417}, // 54
    {"B1", "Shape62_L", "Shape192_L", 289, 313}, // 55
    {"B2", "Shape65_L", "Shape193_L", 289, 324}, // 56
    {"B3", "Shape68_L", "Shape194_L", 289, 334}, // 57
    {"B5", "Shape70_L", "Shape195_L", 289, 355}, // 58
    {"B10", "Shape74_L", "Shape196_L", 289, 413}, // 59
    {"A14", "Shape123_L", "Shape252_L", 624, 295}, // 60
    {"A11", "Shape126_L", "Shape253_L", 624, 339}, // 61
    {"A10", "Shape129_L", "Shape254_L", 624, 354}, // 62
    {"A9", "Shape132_L", "Shape255_L", 624, 361}, // 63
    {"A5", "Shape135_L", "Shape256_L", 624, 414}, // 64
    {"I13", "Shape122_L", "Shape247_L", 605, 288}, // 65
    {"I11", "Shape125_L", "Shape248_L", 605, 322}, // 66
    {"I9", "Shape128_L", "Shape249_L", 605, 354}, // 67
    {"I7", "Shape131_L", "Shape250_L", 605, 374}, // 68
    {"I5", "Shape134_L", "Shape251_L", 605, 414}, // 69
    {"E13", "Shape121_L", "Shape242_L", 587, 295}, // 70
    {"E11", "Shape124_L", "Shape243_L", 587, 325}, // 71
    {"E9", "Shape127_L", "Shape244_L", 587, 354}, // 72
    {"E6", "Shape130_L", "Shape245_L", 587, 365}, // 73
    {"E4", "Shape133_L", "Shape246_L", 587, 414}, // 74
    {"L1", "Shape108_L", "Shape237_L", 547, 279}, // 75
    {"L2", "Shape110_L", "Shape238_L", 547, 292}, // 76
    {"L3", "Shape113_L", "Shape239_L", 547, 307}, // 77
    {"L5", "Shape116_L", "Shape240_L", 547, 338}, // 78
    {"L9", "Shape120_L", "Shape236_L", 528, 396}, // 79
    {"D1", "Shape107_L", "Shape232_L", 528, 271}, // 80
    {"D2", "Shape109_L", "Shape233_L", 528, 288}, // 81
    {"D3", "Shape112_L", "Shape234_L", 528, 305}, // 82
    {"D5", "Shape115_L", "Shape235_L", 528, 338}, // 83
    {"D9", "Shape118_L", "Shape241_L", 547, 387}, // 84
    {"H2", "Shape106_L", "Shape227_L", 510, 292}, // 85
    {"H3", "Shape111_L", "Shape228_L", 510, 307}, // 86
    {"H4", "Shape114_L", "Shape229_L", 510, 338}, // 87
    {"H7", "Shape117_L", "Shape230_L", 510, 351}, // 88
    {"H10", "Shape119_L", "Shape231_L", 510, 397}, // 89
    {"G70", "Shape92_L", "Shape222_L", 461, 296}, // 90
    {"G69", "Shape95_L", "Shape223_L", 461, 305}, // 91
    {"G68", "Shape101_L", "Shape224_L", 461, 314}, // 92
    {"G64", "Shape100_L", "Shape225_L", 461, 338}, // 93
    {"G43", "Shape105_L", "Shape226_L", 461, 397}, // 94
    {"K34", "Shape91_L", "Shape217_L", 443, 302}, // 95
    {"K33", "Shape94_L", "Shape218_L", 443, 312}, // 96
    {"K32", "Shape97_L", "Shape219_L", 443, 322}, // 97
    {"K29", "Shape102_L", "Shape220_L", 443, 359}, // 98
    {"K25", "Shape104_L", "Shape221_L", 443, 389}, // 99
    {"C44", "Shape90_L", "Shape212_L", 424, 296}, // 100
    {"C43", "Shape93_L", "Shape213_L", 424, 307}, // 101
    {"C42", "Shape96_L", "Shape214_L", 424, 317}, // 102
    {"C40", "Shape98_L", "Shape215_L", 424, 338}, // 103
    {"C35", "Shape103_L", "Shape216_L", 424, 389}, // 104
    {"F1", "Shape77_L", "Shape207_L", 390, 313}, // 105
    {"F2", "Shape80_L", "Shape208_L", 390, 323}, // 106
    {"F3", "Shape83_L", "Shape209_L", 390, 334}, // 107
    {"F5", "Shape85_L", "Shape210_L", 390, 355}, // 108
    {"F8", "Shape89_L", "Shape211_L", 390, 414}, // 109
    {"J1", "Shape76_L", "Shape202_L", 371, 318}, // 110
    {"J2", "Shape79_L", "Shape203_L", 371, 328}, // 111
    {"J3", "Shape82_L", "Shape204_L", 371, 338}, // 112
    {"J5", "Shape86_L", "Shape205_L", 371, 375}, // 113
    {"J11", "Shape88_L", "Shape206_L", 371, 417}, // 114
    {"B1", "Shape75_L", "Shape197_L", 353, 313}, // 115
    {"B2", "Shape78_L", "Shape198_L", 353, 324}, // 116
    {"B3", "Shape81_L", "Shape199_L", 353, 334}, // 117
    {"B5", "Shape84_L", "Shape200_L", 353, 354}, // 118
    {"B10", "Shape87_L", "Shape201_L", 353, 414}, // 119
}};

} // namespace

const std::array<TreatmentPoint, kPointCount> &TreatmentPoints()
{
    return kPoints;
}

int FindPointEntry(QStringView name, int from)
{
    // A negative start is treated as 0. A start of 120 or more skips the loop and gives kNoEntry.
    for (int i = from < 0 ? 0 : from; i < kPointCount; ++i) {
        if (name == QLatin1String(kPoints[size_t(i)].name))
            return i;
    }
    return kNoEntry;
}

// With every digit 0, the result begins "#A14#0&A11#0&". Its length is 1 plus the name lengths
// plus 3 per entry, which is the 651 reserved here.
QString WritePointMarkList(const PointDigits &digits, int fallbackDigit)
{
    QString out;
    out.reserve(kPointMarkListLength);
    out += u'#';
    for (int i = 0; i < kPointCount; ++i) {
        int d = digits[size_t(i)];
        // Only out-of-range digits are replaced; the fallback itself is written as given.
        if (d < 0 || d > 9)
            d = fallbackDigit;
        out += QLatin1String(kPoints[size_t(i)].name);
        out += u'#';
        out += QChar(u'0' + d);
        out += u'&';
    }
    return out;
}

// Tracing "#A14#5&A11#x&": the '#' at 4 gives entry 0 the value 5, and pos becomes 6. The '#' at
// 10 is followed by 'x', so entry 1 reads kNoDigit. No further '#' exists, so the loop stops and
// the remaining entries keep kNoDigit.
PointDigits ReadPointMarkList(QStringView text)
{
    PointDigits out;
    out.fill(kNoDigit);
    qsizetype pos = 1; // the first character is skipped
    for (int i = 0; i < kPointCount; ++i) {
        // Avoids calling indexOf with a start position past the end of the text.
        const qsizetype hash = pos < text.size() ? text.indexOf(u'#', pos) : -1;
        // A '#' as the last character has no mark after it, so reading stops there.
        if (hash < 0 || hash + 1 >= text.size())
            break;
        const QChar c = text[hash + 1];
        if (c >= u'0' && c <= u'9')
            out[size_t(i)] = c.unicode() - u'0';
        // Resuming behind the mark character means a mark that is itself '#' is not taken as the
        // next entry's separator.
        pos = hash + 2;
    }
    return out;
}

QColor CodeToColor(int code, bool *known)
{
    bool ok = true;
    QColor c;
    switch (code) {
    case pcYellow: c = QColor(255, 255, 0); break;
    case pcBlack: c = QColor(0, 0, 0); break;
    case pcGreen: c = QColor(0, 128, 0); break;
    case pcRed: c = QColor(255, 0, 0); break;
    case pcMaroon: c = QColor(128, 0, 0); break;
    case pcGray: c = QColor(128, 128, 128); break;
    case pcWhite: c = QColor(255, 255, 255); break;
    default:
        ok = false;
        // Unknown codes get the same black as pcBlack, so ColorToCode maps them back to
        // kNoColorMark.
        c = QColor(0, 0, 0);
        break;
    }
    if (known)
        *known = ok;
    return c;
}

int ColorToCode(const QColor &color)
{
    // Only red, green and blue are compared; the alpha byte is masked off on both sides.
    const QRgb rgb = color.rgb() & 0xFFFFFF;
    // Codes are tried from 1 to 7 and the first exact match wins. Black matches 2, and any colour
    // not among the seven also gives 2.
    for (int code = pcYellow; code <= pcWhite; ++code) {
        if ((CodeToColor(code).rgb() & 0xFFFFFF) == rgb)
            return code;
    }
    return kNoColorMark;
}

// For example, kind 1 at the marker (22, 361) puts the picture's top-left corner at (27, 348).
// Kinds other than 1 to 3 get no offset.
QPoint NeedleOffset(int kind)
{
    switch (kind) {
    case 1: return {5, -13};
    case 2: return {-16, 0};
    case 3: return {-13, 3};
    default: return {0, 0};
    }
}

// Kinds other than 1 to 3 get an empty size.
QSize NeedleSize(int kind)
{
    switch (kind) {
    case 1: return {12, 14};
    case 2: return {16, 8};
    case 3: return {17, 17};
    default: return {0, 0};
    }
}

} // namespace treat
