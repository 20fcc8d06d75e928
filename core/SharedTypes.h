#pragma once
// Types, tables and small helpers that every subsystem reads: page codes, meridian letters
// and orders, the value layouts of TESTS and DOTS, the row factors of stored values.

#include <QString>
#include <array>

// The current work page of the main window.
enum PageCodes : int {
    pcNone = 0,
    pcClients = 1,
    pcMeasuring = 2,
    pcResults = 3,
    pcInterview = 4,
    pcTreatment = 5,
    pcPrint = 6,
    pcReminders = 7,
    pcInternetPanel = 8,
    pcZoneTesting = 11,
    pcInquirerAdmin = 12,
    pcTreatmentBusy = 51,
    pcNothingToTreat = 100,
    pcInquirerAdminBusy = 121,
};

// True when every character of s is a decimal digit (also for the empty text).
bool IsDigits(const QString &s);
// |v|; INT_MAX for INT_MIN, which has no positive counterpart.
int AbsInt(int v);
// |a - b|, computed without overflow and held at INT_MAX.
int AbsDiff(int a, int b);
// Rounds half away from zero; toward zero. Both hold the result at the ends of int (a NaN
// gives 0), so no value converts out of range.
int RoundToInt(double v);
int TruncToInt(double v);

// Meridian letters A to L.
inline constexpr std::array<char, 12> kMeridianLetters{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'};

// Rows 1 to 6 of the measuring grids: yin meridians A I E L D H, yang meridians B J F C K G.
inline constexpr std::array<char, 6> kGridYinOrder{'A', 'I', 'E', 'L', 'D', 'H'};
inline constexpr std::array<char, 6> kGridYangOrder{'B', 'J', 'F', 'C', 'K', 'G'};
char GridMeridianOrder(int row /*1..6*/, bool yin);

// The 24 value columns of TESTS in table order: left side then right side, meridians
// A I E F J B D L H G K C.
inline constexpr std::array<const char *, 24> kTestLayout{
    "LLU", "LPC", "LHT", "LSI", "LTH", "LLI", "LSP", "LLV", "LKI", "LBL", "LGB", "LST",
    "RLU", "RPC", "RHT", "RSI", "RTH", "RLI", "RSP", "RLV", "RKI", "RBL", "RGB", "RST"};
// The meridian letter of each TestLayout position.
inline constexpr std::array<char, 12> kTestLayoutMeridians{'A', 'I', 'E', 'F', 'J', 'B', 'D', 'L', 'H', 'G', 'K', 'C'};

// Where a TestLayout position (0..23) stands in the 24-point grid: its cell and the
// row factor that applies to it.
struct TestGridCell {
    int column; // 1 left yin, 2 right yin, 4 left yang, 5 right yang
    int row;    // 1..6
    bool yin;
};
TestGridCell TestLayoutCell(int position);
// The TestLayout position (0..23) of the grid cell (column 1, 2, 4, 5; row 1..6).
int TestLayoutPosition(int column, int row);

// DotsLayout: DOT1..DOT120 hold the Dots elements 90..119, 60..89, 30..59, 0..29.
int DotsColumnElement(int column /*1..120*/); // -> Dots element 0..119
int DotsElementColumn(int element /*0..119*/); // -> DOTn 1..120

// Factors of the meridian rows (1..6) of the measuring grids, held in single precision.
inline constexpr std::array<float, 6> kRowFactorsYin{0.86f, 0.94f, 1.12f, 0.94f, 0.82f, 0.92f};
inline constexpr std::array<float, 6> kRowFactorsYang{1.0f, 1.28f, 1.0f, 1.09f, 1.27f, 1.15f};
float RowFactor(int row /*1..6*/, bool yin);

// The stored value of a reading on a meridian row: trunc(value x factor), the single
// precision factor multiplied in double.
int ApplyRowFactor(int value, int row /*1..6*/, bool yin);

// A stored value of a reading lies in 0 to 255: the largest reading, 200, times the largest
// row factor. Anything else in a value column is damaged.
inline constexpr int kLargestStoredValue = 255;
inline constexpr bool IsStoredValue(int v) { return v >= 0 && v <= kLargestStoredValue; }

// The top of a value axis from 0 that shows values up to `largest`: 200 (the top of a
// reading), or, for stored values above it (up to 255), the next multiple of `step`. A
// larger `largest` counts as 255: the axis never asks for more ticks than a reading needs.
int ValueAxisTop(int largest, int step);

// Holds a transient page code (pcTreatmentBusy, pcInquirerAdminBusy) while a handler moves a
// table cursor or changes a filter, so that the data module's scroll events stay quiet; the
// page code given for afterwards is set however the handler ends, also by an exception.
class PageCodeHold {
public:
    PageCodeHold(int &pageCode, int hold, int after) : code_(pageCode), after_(after) { code_ = hold; }
    ~PageCodeHold() { code_ = after_; }
    PageCodeHold(const PageCodeHold &) = delete;
    PageCodeHold &operator=(const PageCodeHold &) = delete;

private:
    int &code_;
    int after_;
};
