/*
 * Turns a test's 24 values into deviation classes and percentages and hands them to an outside
 * viewer library. AnatomyBandOf derives a band around the mean and a range on each side;
 * AnatomyPercent and ClassifyValue measure a value against them, and ColorAnatomy sends organ
 * classes, statistics lines and their colours in a fixed order through the AnatomyViewer
 * interface. AnatomyLibraryViewer implements that interface by looking up each entry point in a
 * loaded library at every call. AnatomyLink::open ties these together: pick the test, load the
 * library, open the viewer, read the values, then colour it.
 */
#include "evaluation/Anatomy.h"

#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "core/SharedTypes.h"
#include "platform/Dialogs.h"
#include "platform/DynLib.h"
#include "platform/Folders.h"

#include <QFile>
#include <cmath>

namespace eval {

AnatomyBand AnatomyBandOf(int mean)
{
    AnatomyBand b;
    b.mean = mean;
    // Example: mean 50 gives band 550 div 100 = 5, upper range 200 - 50 + 5 = 155 lowered to 100,
    // lower range 50 - 5 = 45. The 64-bit products keep 11 x mean from overflowing.
    b.band = static_cast<int>(11LL * mean / 100);
    b.upperRange = float(200LL - mean + b.band);
    b.lowerRange = float(static_cast<long long>(mean) - b.band);
    if (b.upperRange > 100)
        b.upperRange = 100;
    if (b.lowerRange > 100)
        b.lowerRange = 100;
    return b;
}

int AnatomyPercent(int v, const AnatomyBand &b)
{
    const int deviation = AbsDiff(b.mean, v);
    if (deviation <= b.band)
        return 0;
    const float range = v > b.mean ? b.upperRange : b.lowerRange;
    if (range == 0.0f)
        return 100; // no room at all on that side: any excess is the whole range
    // The excess beyond the band over twice that side's range, rounded up. Mean 50: v 70 deviates
    // 20, excess 15, ceil(1500 / 200) = 8; v 20 deviates 30, excess 25, lower range 45, ceil(2500
    // / 90) = 28.
    const double p = std::ceil((double(deviation) - b.band) * 100.0 / (2.0 * double(range)));
    return AbsInt(TruncToInt(p));
}

int ClassifyValue(int v, const AnatomyBand &b)
{
    // Inside the band the class is 3 on either side of the mean.
    if (AbsDiff(b.mean, v) <= b.band)
        return 3;
    const int p = AnatomyPercent(v, b);
    // Above the mean the classes run 2, 1, 0 and below it 4, 5, 6 as the percentage passes 11 and
    // 21; with mean 50, v 70 (8%) is class 2 and v 20 (28%) class 6.
    if (v > b.mean)
        return p <= 11 ? 2 : (p <= 21 ? 1 : 0);
    return p <= 11 ? 4 : (p <= 21 ? 5 : 6);
}

QString StatisticsLine(int v, const AnatomyBand &b)
{
    return QString::number(AnatomyPercent(v, b)) + QLatin1Char('%');
}

Rgb StatisticsClassColor(int deviationClass)
{
    static constexpr Rgb colors[7] = {{106, 0, 0},    {240, 0, 0},    {253, 191, 162}, {0, 149, 0},
                                      {179, 236, 244}, {123, 148, 210}, {0, 0, 151}};
    // Any class outside 0 to 6 gets grey instead of an index outside the table.
    if (deviationClass < 0 || deviationClass > 6)
        return {200, 200, 200};
    return colors[deviationClass];
}

std::array<OrganValue, 14> AnatomyOrganValues(const TestValueArray &v, int mean)
{
    // TestLayout positions: A0 I1 E2 F3 J4 B5 D6 L7 H8 G9 K10 C11; the right side + 12.
    auto farther = [&](int m) {
        const int left = v[size_t(m)];
        const int right = v[size_t(m + 12)];
        // When both sides lie equally far from the mean, the right one is taken.
        return AbsDiff(left, mean) > AbsDiff(right, mean) ? left : right;
    };
    // Positions 0 and 8 send left and right to separate organs; the other ten send one value each,
    // fourteen entries in all.
    return {{{4, v[0]},
             {18, v[12]},
             {2, farther(1)},
             {1, farther(2)},
             {7, farther(3)},
             {3, farther(4)},
             {8, farther(5)},
             {15, farther(6)},
             {9, farther(7)},
             {5, v[8]},
             {19, v[20]},
             {17, farther(9)},
             {16, farther(10)},
             {6, farther(11)}}};
}

void ColorAnatomy(AnatomyViewer &viewer, int handle, const TestStats &stats)
{
    const AnatomyBand band = AnatomyBandOf(stats.mean);
    for (const OrganValue &o : AnatomyOrganValues(stats.values, stats.mean))
        viewer.SetColor(handle, ClassifyValue(o.value, band), o.organ);
    // SendStatisticsLines
    for (int k = 0; k < 12; ++k) {
        viewer.SetStatisticsLine(handle, StatisticsLine(stats.values[size_t(k)], band).toLatin1());
        viewer.SetStatisticsLine(handle, StatisticsLine(stats.values[size_t(k + 12)], band).toLatin1());
    }
    for (int k = 0; k < 12; ++k) {
        for (int side = 0; side < 2; ++side) {
            // Colours follow the same left-then-right order, so each colour belongs to the line
            // sent at the same place.
            const Rgb c = StatisticsClassColor(ClassifyValue(stats.values[size_t(k + 12 * side)], band));
            viewer.SetStatisticsColor(handle, c.r, c.g, c.b);
        }
    }
}

// --- the library -------------------------------------------------------------------------

namespace {
using ShowMainFormFn = int (*)(int, const char *);
using SetColorFn = void (*)(int, int, int);
using SetStatisticsLineFn = void (*)(int, const char *);
using SetStatisticsColorFn = void (*)(int, int, int, int);

void missingEntry(const char *name)
{
    WriteLog(QStringLiteral("anatomy.so has no entry point %1").arg(QLatin1String(name)));
}
} // namespace

std::optional<int> AnatomyLibraryViewer::ShowMainForm(int female, const QByteArray &dataDir)
{
    // Without this entry point there is no handle, and AnatomyLink::open stops with NoEntryPoint.
    auto fn = lib_.entry<ShowMainFormFn>("ShowMainForm");
    if (!fn) {
        missingEntry("ShowMainForm");
        return std::nullopt;
    }
    return fn(female, dataDir.constData());
}

void AnatomyLibraryViewer::SetColor(int handle, int deviationClass, int organ)
{
    // A missing entry point is logged and that call skipped; ColorAnatomy still makes its
    // remaining calls.
    if (auto fn = lib_.entry<SetColorFn>("SetColor"))
        fn(handle, deviationClass, organ);
    else
        missingEntry("SetColor");
}

void AnatomyLibraryViewer::SetStatisticsLine(int handle, const QByteArray &text)
{
    if (auto fn = lib_.entry<SetStatisticsLineFn>("SetStatisticsLine"))
        fn(handle, text.constData());
    else
        missingEntry("SetStatisticsLine");
}

void AnatomyLibraryViewer::SetStatisticsColor(int handle, int red, int green, int blue)
{
    if (auto fn = lib_.entry<SetStatisticsColorFn>("SetStatisticsColor"))
        fn(handle, red, green, blue);
    else
        missingEntry("SetStatisticsColor");
}

// --- the button ----------------------------------------------------------------------------

AnatomyLink::AnatomyLink() = default;
AnatomyLink::~AnatomyLink() = default;

QString AnatomyLink::LibraryPath()
{
    return plat::programDir() + QStringLiteral("/anatomy.so");
}

QString AnatomyLink::NotFoundText()
{
    return LangText("AnatomyNotFound", "File anatomy.so not found!");
}

AnatomyLink::Outcome AnatomyLink::open(const QList<StoredTest> &clientTests, int current, const QString &sexText,
                                       const QString &dataDir, TestStats &stats, QString *failedColumn)
{
    if (clientTests.isEmpty())
        return Outcome::NoTest;
    // The list is not empty here, so an out-of-range index can fall back to the first test.
    const StoredTest &test = clientTests[current >= 0 && current < clientTests.size() ? current : 0];

    // A new library object at every click; the one before is dropped without unloading,
    // so the viewer it opened stays alive.
    auto lib = std::make_unique<plat::DynLib>();
    if (!lib->load(LibraryPath())) {
        WriteLog(QStringLiteral("Loading %1 failed: %2").arg(LibraryPath(), lib->errorString()));
        plat::showMessage(NotFoundText());
        return Outcome::LibraryMissing;
    }
    // Only a library that loaded replaces the one kept from the previous click.
    library_ = std::move(lib);

    AnatomyLibraryViewer viewer(*library_);
    // Only "2" after trimming and upper-casing marks a female client; anything else, empty text
    // included, sends 0.
    const int female = sexText.trimmed().toUpper() == QLatin1String("2") ? 1 : 0;
    const std::optional<int> handle = viewer.ShowMainForm(female, QFile::encodeName(dataDir));
    if (!handle)
        return Outcome::NoEntryPoint;
    // Kept even when the values then fail to load, since the viewer is already open.
    handle_ = *handle;

    // Values load into a copy, so stats stay unchanged when a column cannot be read.
    TestStats loaded = stats;
    if (!LoadTestValues(RowReaderOf(test), loaded, kCorridorPercent, failedColumn))
        return Outcome::ValueUnreadable;
    stats = loaded;
    ColorAnatomy(viewer, handle_, stats);
    return Outcome::Sent;
}

} // namespace eval
