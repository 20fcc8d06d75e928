#pragma once
// The link to the anatomy viewer, an outside library (anatomy.so beside the program) that
// shows organs in the state of their deviation from the test's mean, and one statistics
// line per measured value.
//
// Deviation classes, from the strongest excess to the strongest deficiency: 0 strong
// inflammation, 1 acute inflammation, 2 hyperactivity, 3 norm, 4 hypoactivity,
// 5 elementary degeneration, 6 strong degeneration.

#include "evaluation/TestStatistics.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace plat {
class DynLib;
}

namespace eval {

// The band and the two ranges of a test's mean M: band = (11 x M) div 100; the upper range
// 200 - M + band and the lower range M - band, each lowered to 100 when above it.
struct AnatomyBand {
    int mean = 0;
    int band = 0;
    float upperRange = 0;
    float lowerRange = 0;
};
AnatomyBand AnatomyBandOf(int mean);

// The excess of v over the band as a percentage of twice its range, rounded up: 0 inside
// the band, at least 1 outside. A range of 0 (a mean of 224) counts any excess as 100.
int AnatomyPercent(int v, const AnatomyBand &band);
// ClassifyValue: the deviation class of v.
int ClassifyValue(int v, const AnatomyBand &band);
// The statistics line of v: "0%" inside the band, else the percentage and "%".
QString StatisticsLine(int v, const AnatomyBand &band);

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};
// The colour of a statistics line of a class; grey (200, 200, 200) for any other class.
Rgb StatisticsClassColor(int deviationClass);

// The fourteen organs in the order they are sent, with the value each takes: lung and
// kidney send each side to its own organ, the other meridians the value farther from the
// mean (the right one when both lie equally far).
struct OrganValue {
    int organ = 0;
    int value = 0;
};
std::array<OrganValue, 14> AnatomyOrganValues(const TestValueArray &values, int mean);

// The viewer's four entry points.
class AnatomyViewer {
public:
    virtual ~AnatomyViewer() = default;
    // The viewer's handle, or nothing when the entry point is missing.
    virtual std::optional<int> ShowMainForm(int female, const QByteArray &dataDir) = 0;
    virtual void SetColor(int handle, int deviationClass, int organ) = 0;
    virtual void SetStatisticsLine(int handle, const QByteArray &text) = 0;
    virtual void SetStatisticsColor(int handle, int red, int green, int blue) = 0;
};

// ColorAnatomy: sends the organ classes (14 SetColor), the 24 statistics lines and their 24
// colours of a test, lines and colours in the order left A, right A, left I, right I ...
// right C.
void ColorAnatomy(AnatomyViewer &viewer, int handle, const TestStats &stats);

// The viewer behind a loaded library: every entry point is looked up by name before each
// call (C calling convention, 32-bit ints, zero-terminated 8-bit texts).
class AnatomyLibraryViewer : public AnatomyViewer {
public:
    explicit AnatomyLibraryViewer(const plat::DynLib &lib) : lib_(lib) {}
    std::optional<int> ShowMainForm(int female, const QByteArray &dataDir) override;
    void SetColor(int handle, int deviationClass, int organ) override;
    void SetStatisticsLine(int handle, const QByteArray &text) override;
    void SetStatisticsColor(int handle, int red, int green, int blue) override;

private:
    const plat::DynLib &lib_;
};

// The anatomy button: opens the viewer for the client and hands it one test.
class AnatomyLink {
public:
    AnatomyLink();
    ~AnatomyLink();

    enum class Outcome {
        NoTest,          // the client has no test: nothing is loaded or shown
        LibraryMissing,  // "File anatomy.so not found!" was shown; the program goes on
        NoEntryPoint,    // the library lacks ShowMainForm: nothing was sent
        ValueUnreadable, // the viewer opened, but a value of the test is no number
        Sent,            // ShowMainForm and the 62 calls of ColorAnatomy
    };

    // clientTests: the tests of the current client only, in table order; current: the one
    // to send (an index into clientTests; the first when out of range). sexText: the
    // client's SEX ("2" is a female client). dataDir: DataDir. On success stats (the main
    // window's TestValues, TestMean, TestCorridor) describe the test sent; otherwise they
    // are unchanged.
    Outcome open(const QList<StoredTest> &clientTests, int current, const QString &sexText, const QString &dataDir,
                 TestStats &stats, QString *failedColumn = nullptr);

    // The viewer's handle from the last ShowMainForm (AnatomyHandle).
    int AnatomyHandle() const { return handle_; }
    // Where the library is looked for: the program folder.
    static QString LibraryPath();
    static QString NotFoundText();

private:
    // AnatomyLibrary: loaded at every click and never freed; the object of the last click.
    std::unique_ptr<plat::DynLib> library_;
    int handle_ = 0;
};

} // namespace eval
