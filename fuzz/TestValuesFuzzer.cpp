// Stored test values (the 24 value columns of a TESTS row, a DOTn text of DOTS), from a
// database someone else may have written: the reading refuses what no reading gives, and
// statistics, value axes, anatomy classes and the circle diagram compute whatever values
// reach them without overflow.
//
// Input: 24 values of 4 bytes (little-endian, missing bytes 0), then 3 bytes whose bits
// make columns NULL, then a text read as a DOTn column.

#include "core/SharedTypes.h"
#include "evaluation/Anatomy.h"
#include "evaluation/CircleDiagram.h"
#include "evaluation/Symptoms.h"
#include "evaluation/TestStatistics.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <climits>

namespace {

class Viewer : public eval::AnatomyViewer {
public:
    int colors = 0, lines = 0, lineColors = 0;
    std::optional<int> ShowMainForm(int, const QByteArray &) override { return 1; }
    void SetColor(int, int deviationClass, int organ) override
    {
        FUZZ_CHECK(deviationClass >= 0 && deviationClass <= 6);
        FUZZ_CHECK(organ >= 1 && organ <= 19);
        ++colors;
    }
    void SetStatisticsLine(int, const QByteArray &text) override
    {
        FUZZ_CHECK(text.endsWith('%') && !text.startsWith('-'));
        ++lines;
    }
    void SetStatisticsColor(int, int r, int g, int b) override
    {
        FUZZ_CHECK(r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255);
        ++lineColors;
    }
};

// Records the box around the lines drawn (spokes and value polygons; the discs of mean and
// corridor are scaled by one side's largest value and may reach past the box).
class Canvas : public eval::CircleCanvas {
public:
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    void setPen(uint32_t, int) override {}
    void setBrush(uint32_t) override {}
    void setFontHeight(int) override {}
    void textOut(int, int, const QString &) override {}
    void ellipse(int, int, int, int) override {}
    void moveTo(int x, int y) override { take(x, y); }
    void lineTo(int x, int y) override { take(x, y); }
    bool inside(int x1, int y1, int x2, int y2) const { return left >= x1 && top >= y1 && right <= x2 && bottom <= y2; }

private:
    void take(int x, int y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

// Everything the evaluation computes from one test's values.
Canvas evaluate(const eval::TestValueArray &values)
{
    const eval::TestStats s = eval::ComputeTestStats(values);
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    FUZZ_CHECK(*low <= s.mean && s.mean <= *high);
    FUZZ_CHECK(AbsInt(s.corridor) <= AbsInt(s.mean));

    int largest = 0;
    for (int v : values) {
        (void)eval::BarColor(v, s);
        (void)eval::CorridorColor(v, s);
        largest = std::max(largest, v);
    }
    for (int step : {20, 50, 100}) {
        const int axisTop = ValueAxisTop(largest, step);
        FUZZ_CHECK(axisTop >= 200 && axisTop < kLargestStoredValue + step);
    }
    (void)eval::SymptomMarksOf(s);

    Viewer viewer;
    eval::ColorAnatomy(viewer, 1, s);
    FUZZ_CHECK(viewer.colors == 14 && viewer.lines == 24 && viewer.lineColors == 24);
    for (const eval::OrganValue &o : eval::AnatomyOrganValues(values, s.mean))
        FUZZ_CHECK(std::find(values.begin(), values.end(), o.value) != values.end());

    Canvas canvas;
    eval::DrawCircleDiagram(canvas, {s, eval::DefaultCircleLabels(), eval::DefaultCircleLabels()});
    return canvas;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto byte = [&](size_t i) -> uint32_t { return i < size ? data[i] : 0; };
    eval::TestValueArray values{};
    eval::StoredTest stored;
    bool readable = true;
    for (size_t i = 0; i < 24; ++i) {
        const uint32_t u = byte(4 * i) | byte(4 * i + 1) << 8 | byte(4 * i + 2) << 16 | byte(4 * i + 3) << 24;
        values[i] = static_cast<int>(u);
        const bool null = (byte(96 + i / 8) >> (i % 8)) & 1;
        if (!null)
            stored.values[i] = values[i];
        readable = readable && !null && IsStoredValue(values[i]);
        // The same value written as a DOTn text.
        FUZZ_CHECK(eval::ParseStoredValue(QString::number(values[i])).has_value() == IsStoredValue(values[i]));
    }

    // Whatever the values, the arithmetic holds.
    evaluate(values);

    // The reading takes a row only when every value is one a reading gives; a refused row
    // leaves the statistics as they were.
    eval::TestStats stats = eval::ComputeTestStats(eval::TestValueArray{});
    QString failed;
    const bool read = eval::LoadTestValues(eval::RowReaderOf(stored), stats, eval::kCorridorPercent, &failed);
    FUZZ_CHECK(read == readable);
    if (read) {
        FUZZ_CHECK(stats.values == values);
        // Values of readings draw inside the paint box.
        FUZZ_CHECK(evaluate(values).inside(0, 0, eval::kCircleBoxWidth, eval::kCircleBoxHeight));
    } else {
        FUZZ_CHECK(!failed.isEmpty());
        FUZZ_CHECK(stats.values == eval::TestValueArray{} && stats.mean == 0);
    }

    if (size > 99) {
        const std::optional<int> dot =
            eval::ParseStoredValue(QString::fromLatin1(reinterpret_cast<const char *>(data) + 99, qsizetype(size - 99)));
        FUZZ_CHECK(!dot || IsStoredValue(*dot));
    }
    return 0;
}
