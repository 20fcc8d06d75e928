#pragma once
// Statistics of a 24-point test: the stored values in TestLayout order, their integer mean
// and the corridor around it, and the colours of a value against that corridor.
//
// The main window keeps TestValues, TestMean and TestCorridor as copies of the current
// TESTS row; every reader loads them first (LoadTestValues). A load that meets a value
// it cannot read changes none of the three, so they always describe one test.

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace eval {

using TestValueArray = std::array<int, 24>;

struct TestStats {
    TestValueArray values{}; // TestValues
    int mean = 0;            // TestMean
    int corridor = 0;        // TestCorridor
};

// The corridor percentage every reader passes.
inline constexpr double kCorridorPercent = 11.0;

// sum div 24, the remainder dropped.
int TestMeanOf(const TestValueArray &values);
// trunc(percent x 0.01 x mean).
int TestCorridorOf(int mean, double percent = kCorridorPercent);
TestStats ComputeTestStats(const TestValueArray &values, double percent = kCorridorPercent);

// Where a value lies against the band mean - corridor .. mean + corridor (bounds inside).
enum class CorridorPlace { Below, Inside, Above };
CorridorPlace PlaceInCorridor(int v, int mean, int corridor);

// Colour references (0x00BBGGRR).
inline constexpr uint32_t kColorGreen = 0x008000;
inline constexpr uint32_t kColorRed = 0x0000FF;
inline constexpr uint32_t kColorBlue = 0xFF0000;
inline constexpr uint32_t kColorWhite = 0xFFFFFF;
inline constexpr uint32_t kColorLime = 0x00FF00;
inline constexpr uint32_t kColorYellow = 0x00FFFF;
inline constexpr uint32_t kColorBlack = 0x000000;

// Bars of the results page: green inside, red above, blue below.
uint32_t BarColor(int v, int mean, int corridor);
inline uint32_t BarColor(int v, const TestStats &s) { return BarColor(v, s.mean, s.corridor); }
// Treatment charts: white inside, red above, blue below.
uint32_t CorridorColor(int v, int mean, int corridor);
inline uint32_t CorridorColor(int v, const TestStats &s) { return CorridorColor(v, s.mean, s.corridor); }

// A stored value given as text (DOTS columns, a TESTS column read as text): a decimal
// integer from 0 to 255 (IsStoredValue), blanks around it allowed. Anything else, the empty
// text (NULL) and a number no reading gives included, has no value.
std::optional<int> ParseStoredValue(const QString &text);

// Reads one value column of the current TESTS row by name (LLU ... RST); no value for a
// NULL or a text that is no integer.
using TestRowReader = std::function<std::optional<int>(const char *column)>;

// Reads the 24 columns in TestLayout order. On a column without a value, or with a value no
// reading gives (outside 0 to 255: a damaged row), answers nothing and names the column in
// *failedColumn.
std::optional<TestValueArray> ReadTestRowValues(const TestRowReader &row, QString *failedColumn = nullptr);

// LoadTestValues: reads the 24 values of the row and computes mean and corridor. On
// failure answers false and leaves values, mean and corridor all as they were.
bool LoadTestValues(const TestRowReader &row, TestValueArray &values, int &mean, int &corridor,
                    double percent = kCorridorPercent, QString *failedColumn = nullptr);
bool LoadTestValues(const TestRowReader &row, TestStats &stats, double percent = kCorridorPercent,
                    QString *failedColumn = nullptr);

// The message of a value that cannot be read.
QString LoadFailureText(const QString &column);

// One row of TESTS as the evaluation reads it: its key, its date and the 24 value columns
// in TestLayout order (no value for a NULL).
struct StoredTest {
    int codeTest = 0;
    QDateTime testDate;
    std::array<std::optional<int>, 24> values{};
};
TestRowReader RowReaderOf(const StoredTest &test);
StoredTest StoredTestOf(int codeTest, const QDateTime &date, const TestValueArray &values);

// The date of a test as the lists show it: the short date, a blank and the long time; the
// time is left out when it is exactly midnight.
QString TestDateText(const QDateTime &t);

} // namespace eval
