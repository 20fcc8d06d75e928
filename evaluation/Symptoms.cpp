/*
 * Builds the symptoms table's data for twelve rows in TestLayout order. The memo-name table and
 * SymptomKey fix where each cell lives and which language key fills it, and ReadSymptomTexts
 * collects those texts with the column heads. SymptomMarksOf decides from a test's corridor which
 * rows are coloured high or low. CountDisplayLines measures how many wrapped lines a cell needs,
 * and SymptomCellName gives a cell its spoken name, with English heads wherever the language
 * leaves one blank.
 */
#include "evaluation/Symptoms.h"

#include "core/SharedTypes.h"
#include "evaluation/LanguageTexts.h"

#include <QTextLayout>
#include <QTextOption>

namespace eval {

namespace {

using Names = std::array<const char *, kSymptomColumns>;
// letter, meridian, specific organ, high primary, high secondary, low primary, low secondary
const std::array<Names, kSymptomRows> kMemoNames{{
    {"Memo79", "Memo7", "Memo8", "Memo9", "Memo10", "Memo11", "Memo12"},   // A
    {"Memo80", "Memo14", "Memo15", "Memo16", "Memo17", "Memo18", "Memo13"}, // I
    {"Memo81", "Memo20", "Memo21", "Memo22", "Memo23", "Memo24", "Memo19"}, // E
    {"Memo84", "Memo26", "Memo27", "Memo28", "Memo29", "Memo30", "Memo25"}, // F
    {"Memo83", "Memo31", "Memo32", "Memo33", "Memo34", "Memo35", "Memo36"}, // J
    {"Memo82", "Memo37", "Memo38", "Memo39", "Memo40", "Memo41", "Memo42"}, // B
    {"Memo87", "Memo43", "Memo44", "Memo45", "Memo46", "Memo47", "Memo48"}, // D
    {"Memo86", "Memo49", "Memo50", "Memo51", "Memo52", "Memo53", "Memo54"}, // L
    {"Memo85", "Memo55", "Memo56", "Memo57", "Memo58", "Memo59", "Memo60"}, // H
    {"Memo90", "Memo66", "Memo65", "Memo64", "Memo63", "Memo62", "Memo61"}, // G
    {"Memo89", "Memo72", "Memo71", "Memo70", "Memo69", "Memo68", "Memo67"}, // K
    {"Memo88", "Memo78", "Memo77", "Memo76", "Memo75", "Memo74", "Memo73"}, // C
}};

// Indexed by column - scMeridian, so the order must follow SymptomColumn from scMeridian on; for
// scOrgan (2), the suffix is kKeySuffix[1], Organ, placed after the row's letter.
const char *const kKeySuffix[6] = {"Meridian", "Organ", "HFirst", "HSecond", "LFirst", "LSecond"};

} // namespace

const std::array<const char *, kSymptomColumns> &SymptomMemoNames(int row)
{
    // An out-of-range row is clamped rather than refused: -1 reads row 0 and 12 reads row 11.
    return kMemoNames[size_t(std::clamp(row, 0, kSymptomRows - 1))];
}

char SymptomRowLetter(int row)
{
    return kTestLayoutMeridians[size_t(std::clamp(row, 0, kSymptomRows - 1))];
}

QString SymptomKey(int row, int column)
{
    // scLetter and any unknown column have no language text, so the key is empty; ReadSymptomTexts
    // asks only for columns meridian to low secondary.
    if (column < scMeridian || column > scLowSecond)
        return {};
    return QString(QLatin1Char(SymptomRowLetter(row))) + QLatin1String(kKeySuffix[column - scMeridian]);
}

SymptomMarks SymptomMarksOf(const TestStats &stats)
{
    SymptomMarks marks;
    // The left value i and the right value i + 12 share row i % 12 (i = 14 gives row 2). A row can
    // therefore be marked both high and low when one side lies above the corridor and the other
    // below; inside values leave the row unmarked.
    for (int i = 0; i < 24; ++i) {
        const int v = stats.values[size_t(i)];
        const size_t row = size_t(i % 12);
        switch (PlaceInCorridor(v, stats.mean, stats.corridor)) {
        case CorridorPlace::Above:
            marks.high[row] = true;
            break;
        case CorridorPlace::Below:
            marks.low[row] = true;
            break;
        case CorridorPlace::Inside:
            break;
        }
    }
    return marks;
}

int CountDisplayLines(const QString &text, const QFont &font, int width)
{
    if (text.isEmpty())
        return 0;
    QString plain = text;
    // CRLF becomes LF so that a stray \r is not measured as text.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList paragraphs = plain.split(QLatin1Char('\n'));
    if (paragraphs.size() > 1 && paragraphs.last().isEmpty())
        paragraphs.removeLast(); // an empty last line does not count
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    for (const QString &p : paragraphs) {
        if (p.isEmpty()) {
            // A blank line between paragraphs still takes one display line.
            ++lines;
            continue;
        }
        QTextLayout layout(p, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width is kept at least 1, so a zero or negative width breaks anywhere and still
            // places text on every line, which lets the loop end.
            line.setLineWidth(std::max(1, width));
            ++lines;
        }
        layout.endLayout();
    }
    return lines;
}

SymptomTexts ReadSymptomTexts(const LanguageTextReader &reader)
{
    SymptomTexts t;
    t.meridian = reader.text(QStringLiteral("meridian"), QStringLiteral("Meridian"));
    t.specificOrgan = reader.text(QStringLiteral("SpecificOrgan"));
    t.firstSymptoms = reader.text(QStringLiteral("FirstSymptoms"));
    t.secondSymptoms = reader.text(QStringLiteral("SecondSymptoms"));
    t.heighConduction = reader.text(QStringLiteral("HeighConduction"), QStringLiteral("Heigh conduction"));
    t.lowConduction = reader.text(QStringLiteral("LowConduction"), QStringLiteral("Low conduction"));
    for (int r = 0; r < kSymptomRows; ++r) {
        for (int c = scMeridian; c <= scLowSecond; ++c)
            t.cells[size_t(r)][size_t(c - scMeridian)] = reader.text(SymptomKey(r, c));
    }
    return t;
}

QString SymptomCellName(int row, int column, const SymptomTexts &heads)
{
    auto orElse = [](const QString &text, const char *english) {
        // A head of only blanks counts as empty and falls back to English; otherwise the head is
        // used trimmed.
        return text.trimmed().isEmpty() ? QString::fromLatin1(english) : text.trimmed();
    };
    QString head;
    switch (column) {
    case scLetter:
        head = QString();
        break;
    case scMeridian:
        head = orElse(heads.meridian, "Meridian");
        break;
    case scOrgan:
        head = orElse(heads.specificOrgan, "Specific organ");
        break;
    case scHighFirst:
    case scLowFirst:
    case scHighSecond:
    case scLowSecond: {
        const bool high = column == scHighFirst || column == scHighSecond;
        const bool first = column == scHighFirst || column == scLowFirst;
        // For example, scLowFirst gives high false and first true, so the head reads "Low
        // conduction, Primary symptoms" when both language heads are blank.
        head = (high ? orElse(heads.heighConduction, "High conduction") : orElse(heads.lowConduction, "Low conduction")) +
               QStringLiteral(", ") +
               (first ? orElse(heads.firstSymptoms, "Primary symptoms") : orElse(heads.secondSymptoms, "Secondary symptoms"));
        break;
    }
    default:
        break;
    }
    // Row -1 names the column's head cell; for scLetter that name is the empty string.
    if (row < 0)
        return head;
    const QString letter(QLatin1Char(SymptomRowLetter(row)));
    // For scLetter with a row, the name is only the letter, because its head is empty.
    return head.isEmpty() ? letter : letter + QStringLiteral(", ") + head;
}

} // namespace eval
