#pragma once
// The symptoms table: for each of the twelve meridians (TestLayout order) its letter, name,
// specific organ and the primary and secondary symptoms of high and of low conductivity,
// with the cells of a meridian outside the corridor coloured.

#include "evaluation/TestStatistics.h"

#include <QFont>
#include <QString>
#include <array>
#include <cstdint>

namespace eval {

// The seven columns of a row.
enum SymptomColumn { scLetter, scMeridian, scOrgan, scHighFirst, scHighSecond, scLowFirst, scLowSecond };
inline constexpr int kSymptomColumns = 7;
inline constexpr int kSymptomRows = 12;

// Column places and widths in the scroll box; rows are 15 px per line, the first at top 3.
inline constexpr std::array<int, kSymptomColumns> kSymptomColumnX{93, 116, 212, 316, 442, 576, 704};
inline constexpr std::array<int, kSymptomColumns> kSymptomColumnWidth{25, 97, 105, 127, 135, 129, 136};
inline constexpr int kSymptomLineHeight = 15;
inline constexpr int kSymptomFirstTop = 3;

// The memo names of row r (TestLayout order A I E F J B D L H G K C), column by column.
const std::array<const char *, kSymptomColumns> &SymptomMemoNames(int row);
// The letter of row r.
char SymptomRowLetter(int row);
// The language key of a text cell (columns meridian to low secondary): the row's letter
// followed by Meridian, Organ, HFirst, HSecond, LFirst or LSecond.
QString SymptomKey(int row, int column);

// Colours (colour references).
inline constexpr uint32_t kSymptomNeutral = 0xFFFFFF;
inline constexpr uint32_t kSymptomHigh = 0xFF00FF;
inline constexpr uint32_t kSymptomLow = 0xF0CAA6;

// Which rows show high and low conductivity: a value above the corridor marks its row
// high, one below marks it low (left value i and right value i + 12 both belong to row i).
struct SymptomMarks {
    std::array<bool, kSymptomRows> high{};
    std::array<bool, kSymptomRows> low{};
};
SymptomMarks SymptomMarksOf(const TestStats &stats);

// The lines a memo shows of text wrapped at width pixels in font (an empty last line does
// not count; the empty text has none).
int CountDisplayLines(const QString &text, const QFont &font, int width);

// The texts of the table as the language file gives them.
struct SymptomTexts {
    QString meridian;        // `meridian`, "Meridian"
    QString specificOrgan;   // `SpecificOrgan`
    QString firstSymptoms;   // `FirstSymptoms`
    QString secondSymptoms;  // `SecondSymptoms`
    QString heighConduction; // `HeighConduction`, "Heigh conduction"
    QString lowConduction;   // `LowConduction`, "Low conduction"
    std::array<std::array<QString, 6>, kSymptomRows> cells; // columns meridian .. low secondary
};
class LanguageTextReader;
SymptomTexts ReadSymptomTexts(const LanguageTextReader &reader);

// What screen readers call a cell: the row's letter and the column's head ("A, Low
// conduction, primary symptoms"), from the heads of the current language (English where
// a head is empty); row -1 names the head cell of the column.
QString SymptomCellName(int row, int column, const SymptomTexts &heads);

} // namespace eval
