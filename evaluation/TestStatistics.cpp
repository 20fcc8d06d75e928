/*
 * Reads the 24 stored values of a test, either through a column-name reader or from a StoredTest,
 * and reduces them to an integer mean and a corridor. PlaceInCorridor then classifies each value,
 * and the two colour functions map that class to chart colours. A load commits its results only
 * after every column has been read.
 */
#include "evaluation/TestStatistics.h"

#include "core/LanguageTexts.h"
#include "core/SharedTypes.h"

#include <QByteArray>
#include <QLocale>

namespace eval {

int TestMeanOf(const TestValueArray &values)
{
    // The sum is kept in long long so that adding 24 ints cannot overflow before the division.
    long long sum = 0; // 24 values of any int fit
    for (int v : values)
        sum += v;
    // Integer division drops the remainder: a sum of 2399 gives 99.
    return static_cast<int>(sum / 24);
}

int TestCorridorOf(int mean, double percent)
{
    // For example, a mean of 150 at 11 percent gives 16.5, which becomes 16.
    return TruncToInt(percent * 0.01 * mean);
}

TestStats ComputeTestStats(const TestValueArray &values, double percent)
{
    TestStats s;
    s.values = values;
    s.mean = TestMeanOf(values);
    s.corridor = TestCorridorOf(s.mean, percent);
    return s;
}

CorridorPlace PlaceInCorridor(int v, int mean, int corridor)
{
    // Both bounds count as inside: with mean 100 and corridor 11, the values 89 and 111 are
    // inside, 112 is above and 88 is below.
    if (AbsDiff(v, mean) <= corridor)
        return CorridorPlace::Inside;
    return v > mean ? CorridorPlace::Above : CorridorPlace::Below;
}

uint32_t BarColor(int v, int mean, int corridor)
{
    switch (PlaceInCorridor(v, mean, corridor)) {
    case CorridorPlace::Inside:
        return kColorGreen;
    case CorridorPlace::Above:
        return kColorRed;
    case CorridorPlace::Below:
        break;
    }
    // Below leaves the switch and ends here, at blue.
    return kColorBlue;
}

uint32_t CorridorColor(int v, int mean, int corridor)
{
    switch (PlaceInCorridor(v, mean, corridor)) {
    case CorridorPlace::Inside:
        return kColorWhite;
    case CorridorPlace::Above:
        return kColorRed;
    case CorridorPlace::Below:
        break;
    }
    return kColorBlue;
}

std::optional<int> ParseStoredValue(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    // Text that does not parse, and a number that parses but fails IsStoredValue, both give no
    // value.
    if (!ok || !IsStoredValue(v))
        return std::nullopt;
    return v;
}

std::optional<TestValueArray> ReadTestRowValues(const TestRowReader &row, QString *failedColumn)
{
    TestValueArray values{};
    for (int i = 0; i < 24; ++i) {
        // An empty reader fails at the first column. Reading stops at the first failure, so only
        // that column is named; on success, *failedColumn is left untouched.
        const std::optional<int> v = row ? row(kTestLayout[size_t(i)]) : std::nullopt;
        if (!v || !IsStoredValue(*v)) {
            if (failedColumn)
                *failedColumn = QString::fromLatin1(kTestLayout[size_t(i)]);
            return std::nullopt;
        }
        values[size_t(i)] = *v;
    }
    return values;
}

bool LoadTestValues(const TestRowReader &row, TestValueArray &values, int &mean, int &corridor, double percent,
                    QString *failedColumn)
{
    const std::optional<TestValueArray> read = ReadTestRowValues(row, failedColumn);
    if (!read)
        return false;
    // The outputs are assigned only after the whole row has been read, so a failure leaves values,
    // mean and corridor as one earlier test.
    const TestStats s = ComputeTestStats(*read, percent);
    values = s.values;
    mean = s.mean;
    corridor = s.corridor;
    return true;
}

bool LoadTestValues(const TestRowReader &row, TestStats &stats, double percent, QString *failedColumn)
{
    return LoadTestValues(row, stats.values, stats.mean, stats.corridor, percent, failedColumn);
}

QString LoadFailureText(const QString &column)
{
    return LangText("TestValueNotNumber", "The value %1 of this test is not a number.").arg(column);
}

TestRowReader RowReaderOf(const StoredTest &test)
{
    // The lambda captures the values by value, so the reader outlives the StoredTest. Names are
    // matched case-insensitively, an unknown name gives no value, and a NULL column stays without
    // a value.
    return [values = test.values](const char *column) -> std::optional<int> {
        for (size_t i = 0; i < kTestLayout.size(); ++i) {
            if (qstricmp(kTestLayout[i], column) == 0)
                return values[i];
        }
        return std::nullopt;
    };
}

StoredTest StoredTestOf(int codeTest, const QDateTime &date, const TestValueArray &values)
{
    StoredTest t;
    t.codeTest = codeTest;
    t.testDate = date;
    for (size_t i = 0; i < values.size(); ++i)
        t.values[i] = values[i];
    return t;
}

QString TestDateText(const QDateTime &t)
{
    const QLocale locale;
    QString text = locale.toString(t.date(), QLocale::ShortFormat);
    // A time of exactly midnight shows the date alone.
    if (t.time() == QTime(0, 0)) // exactly midnight: the date alone
        return text;
    // The locale's long time without its time-zone part.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Each 't' (the time-zone field) is removed, and trimming drops the blank that preceded it.
    format.remove(QLatin1Char('t'));
    format = format.trimmed();
    return text + QLatin1Char(' ') + locale.toString(t.time(), format);
}

} // namespace eval
