/*
 * Checks the text formats for a page's photo points and a point's prescription steps. Each test
 * reads sample texts, compares the items with the expected ones and writes them back. A point list
 * is a '#', then records each ending in '&', then a final '$'; a record's fields are split by '#',
 * and the name runs up to the '&'. A prescription is a list of steps, each eight '!'-led fields
 * ending in '?', followed by '%'. Damaged texts must fail but keep the items read before the
 * fault, and marker positions are checked through the editor and zone-testing placement helpers.
 */
#include "tests/support/TestSupport.h"
#include "zones/MarkerPlaces.h"
#include "zones/PhotoPoints.h"

#include <gtest/gtest.h>

using namespace zones;

namespace {

// Builds an expected point from its fields in the order number, top, left, colour, description,
// prescription, name, which is also the order of a record's fields in the stored text.
PhotoPoint point(int number, int top, int left, int32_t color, const QString &description, const QString &prescription,
                 const QString &name)
{
    PhotoPoint p;
    p.number = number;
    p.top = top;
    p.left = left;
    p.color = color;
    p.description = description;
    p.prescription = prescription;
    p.name = name;
    return p;
}

// Takes the fields in the order a step's text holds them: colour, colour shown, frequency,
// duration, signal kind, signal shown, upper range, lower range; in the text a true boolean is -1
// and a false one 0.
PrescriptionStep step(int32_t color, bool colorShown, double frequency, int duration, int kind, bool signalShown,
                      bool upper, bool lower)
{
    return {color, colorShown, frequency, duration, kind, signalShown, upper, lower};
}

} // namespace

// Each row: a stored text, the points read from it, the text written back from them.
struct PointListCase {
    const char *what;
    QString text;
    QList<PhotoPoint> points;
    QString rewritten;
};

TEST(PhotoPointList, ReadsAndWritesTheRecordsExactly)
{
    // The text the prescription form saves for a colour step followed by a frequency step; nested
    // as a point's sixth field it holds '!' and '?' but no '#', so the record still splits the
    // same way.
    const QString twoSteps = QStringLiteral("!16777215!-1!1!10!1!0!0!-1?16777215!0!1!10!1!-1!0!-1?%");
    // The reader numbers points by their position, so a stored 1 and 3 come back as 1 and 2; no
    // text, "$" or "" all read as an empty list, which is written as "#$".
    const QList<PointListCase> cases{
        {"no point list", "$", {}, "#$"},
        {"every point deleted", "#$", {}, "#$"},
        {"a new point clicked at (100, 100)",
         "#1#97#97#16777215#point description#%#P1&$",
         {point(1, 97, 97, 16777215, "point description", "%", "P1")},
         "#1#97#97#16777215#point description#%#P1&$"},
        {"gaps in the numbers are read as 1, 2",
         "#1#10#20#255#a#%#A&3#30#40#65280#b#%#B&$",
         {point(1, 10, 20, 255, "a", "%", "A"), point(2, 30, 40, 65280, "b", "%", "B")},
         "#1#10#20#255#a#%#A&2#30#40#65280#b#%#B&$"},
        {"a description of two lines", "#1#5#6#0#first\r\nsecond#%#N&$",
         {point(1, 5, 6, 0, "first\r\nsecond", "%", "N")}, "#1#5#6#0#first\r\nsecond#%#N&$"},
        {"an empty description and name", "#1#5#6#0##%#&$", {point(1, 5, 6, 0, "", "%", "")}, "#1#5#6#0##%#&$"},
        {"a '#' and a '$' inside a name stay in it", "#1#0#0#0#d#%#a#b$c&$",
         {point(1, 0, 0, 0, "d", "%", "a#b$c")}, "#1#0#0#0#d#%#a#b$c&$"},
        {"a prescription nested in field 6", "#1#0#0#0#d#" + twoSteps + "#N&$",
         {point(1, 0, 0, 0, "d", twoSteps, "N")}, "#1#0#0#0#d#" + twoSteps + "#N&$"},
        {"a marker above the picture's edge", "#1#-3#-2#0#d#%#N&$", {point(1, -3, -2, 0, "d", "%", "N")},
         "#1#-3#-2#0#d#%#N&$"},
        {"an empty text (a NULL column)", "", {}, "#$"},
    };
    // Each text must read without error and write back as the expected text, so one round trip
    // through the items keeps every field.
    for (const PointListCase &c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult<PhotoPoint> r = ReadPhotoPointList(c.text);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.items, c.points);
        EXPECT_EQ(WritePhotoPointList(r.items), c.rewritten);
    }
    // With the second argument false, the empty list is written as "$" without the leading '#'.
    EXPECT_EQ(WritePhotoPointList({}, false), "$");
}

// Each row: a damaged or hostile text, how many points are read before the fault.
TEST(PhotoPointList, DamagedTextsStopTheReadAndKeepWhatCameBefore)
{
    const struct {
        QString text;
        int points;
    } cases[] = {
        {"#", 0},
        {"#1#2#3", 0},
        {"#1#2#3#4#d#%#n", 0},                      // no "&"
        {"#1#2#3#4#d#%#n&", 1},                     // no "$"
        {"#1#2#3#4#d#%#n&5#6", 1},
        {"#1#x#3#4#d#%#n&$", 0},                    // top is no number
        {"#1#2#3#4#d#%#n&1#2#99999999999#4#d#%#m&$", 1}, // left does not fit an integer
        {"#1#2#3#red#d#%#n&$", 0},
        {QString(10000, u'#'), 0},
        {QString(10000, u'&'), 0},
    };
    // The read stops at the first fault. In "#1#2#3#4#d#%#n&5#6" the first record is complete and
    // kept, while the second ends before its '&', so one point comes back with the error. A left
    // of 99999999999 does not fit an int, so it fails instead of being bounded.
    for (const auto &c : cases) {
        // Only the first 40 characters name the case, so the 10000-character texts do not flood
        // the trace.
        SCOPED_TRACE(c.text.left(40).toStdString());
        const ReadResult<PhotoPoint> r = ReadPhotoPointList(c.text);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.items.size(), c.points);
    }
}

TEST(PhotoPointList, MarkerPositionsAreBoundedWhenReadAndPlacedBesideTheirLabels)
{
    // Positions another program or a damaged database wrote: each within the limit.
    const ReadResult<PhotoPoint> r = ReadPhotoPointList(
        "#1#2147483647#-2147483648#0#d#%#Far&2#-1000001#1000001#0#d#%#Farther&3#-3#999999#0#d#%#Edge&$");
    // Values past the limit are clamped to it in either direction, while 999999 is kept as read;
    // top is compared with x and left with y of the expected points.
    ASSERT_TRUE(r.ok());
    const QList<QPoint> read{{kMarkerLimit, -kMarkerLimit}, {-kMarkerLimit, kMarkerLimit}, {-3, 999999}};
    for (int i = 0; i < read.size(); ++i) {
        EXPECT_EQ(r.items.at(i).top, read[i].x()) << i;
        EXPECT_EQ(r.items.at(i).left, read[i].y()) << i;
    }

    // The editor: the marker at the stored spot (14 x 14 around it while selected), its
    // number 13 above and 7 left.
    const EditorMarkerPlaces far = EditorPlaces(r.items[0].top, r.items[0].left, true);
    // When selected, the marker is the 14 x 14 square starting 3 left of the stored left and 3
    // above the stored top, and the number label sits 7 left and 13 up.
    EXPECT_EQ(far.marker, QRect(-kMarkerLimit - 3, kMarkerLimit - 3, 14, 14));
    EXPECT_EQ(far.numberLabel, QPoint(-kMarkerLimit - 7, kMarkerLimit - 13));
    // When not selected, the marker is 8 x 8 with its corner at the stored spot.
    EXPECT_EQ(EditorPlaces(97, 97, false).marker, QRect(97, 97, 8, 8));

    // Zone testing: scaled (top, left, factor) -> (x, y), bounded again after scaling.
    const struct {
        int top, left;
        float fit;
        QPoint at;
    } scaled[] = {{400, 500, 0.5575f, {279, 223}},
                  {kMarkerLimit, -kMarkerLimit, 600.0f, {-kMarkerLimit, kMarkerLimit}},
                  {400, 500, 0.0f, {500, 400}}, // no factor (no picture): unscaled
                  {2147483647, 1, 1.0f, {1, kMarkerLimit}}};
    // Scaling maps left to x and top to y and rounds: 500 x 0.5575 = 278.75 gives x 279, and 400 x
    // 0.5575 = 223 gives y 223. A factor of 0 leaves the spot unscaled, and a result past the
    // limit, such as kMarkerLimit times 600, is clamped again.
    for (const auto &c : scaled)
        EXPECT_EQ(ScaledMarkerPosition(c.top, c.left, c.fit), c.at) << c.top << " " << c.left << " " << c.fit;
    // A large zone marker is 25 x 25 and starts 8 left of and 8 above the spot, so (10, 20) gives
    // (2, 12). Its value label is the same square moved 6 down, and its number label is 10 x 13 at
    // 15 left and 15 up, (-5, 5).
    const ZoneMarkerPlaces large = ZonePlaces({10, 20}, true);
    EXPECT_EQ(large.marker, QRect(2, 12, 25, 25));
    EXPECT_EQ(large.valueLabel, QRect(2, 18, 25, 25));
    EXPECT_EQ(large.numberLabel, QRect(-5, 5, 10, 13));
    // Without the large flag, the value label keeps its place but has no size.
    EXPECT_EQ(ZonePlaces({10, 20}, false).valueLabel, QRect(2, 18, 0, 0));
}

TEST(PhotoPointList, TheWriterDropsWhatWouldBreakARecord)
{
    // Unescaped, a "#" in a description shifts the later fields into the name.
    const ReadResult<PhotoPoint> shifted = ReadPhotoPointList("#1#2#3#4#a#b#c#%#n&$");
    ASSERT_EQ(shifted.items.size(), 1);
    EXPECT_EQ(shifted.items.at(0).name, "c#%#n");

    // The writer drops '#' from a description and '&' from a name, the separators that would end
    // those fields, and keeps the other marks, so the text reads back without a shift.
    const QString text = WritePhotoPointList({point(1, 0, 0, 0, "a#b&c$", "%", "x&y#z")});
    EXPECT_EQ(text, "#1#0#0#0#ab&c$#%#xy#z&$");
    const ReadResult<PhotoPoint> r = ReadPhotoPointList(text);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.items.at(0).description, "ab&c$");
    EXPECT_EQ(r.items.at(0).name, "xy#z");
}

struct PrescriptionCase {
    const char *what;
    QString text;
    QList<PrescriptionStep> steps;
    QString rewritten;
};

TEST(PointPrescription, ReadsAndWritesTheStepsExactly)
{
    // Booleans are read from -1, 0, True, False and 1 but written as -1 or 0. An unchanged
    // frequency keeps its stored text, decimal comma included, and a signal kind outside 1 to 5
    // passes through unchanged.
    const QList<PrescriptionCase> cases{
        {"no steps", "%", {}, "%"},
        {"an empty text", "", {}, "%"},
        {"a colour step and a frequency step as the form saves them",
         "!16777215!-1!1!10!1!0!0!-1?16777215!0!1!10!1!-1!0!-1?%",
         {step(16777215, true, 1, 10, 1, false, false, true), step(16777215, false, 1, 10, 1, true, false, true)},
         "!16777215!-1!1!10!1!0!0!-1?16777215!0!1!10!1!-1!0!-1?%"},
        {"a frequency with a fraction", "!255!0!2.5!900!4!-1!-1!0?%", {step(255, false, 2.5, 900, 4, true, true, false)},
         "!255!0!2.5!900!4!-1!-1!0?%"},
        {"a frequency written with a decimal comma is written back as it stood", "!255!0!2,5!0!5!-1!-1!0?%",
         {step(255, false, 2.5, 0, 5, true, true, false)}, "!255!0!2,5!0!5!-1!-1!0?%"},
        {"frequencies with more digits than three", "!0!0!1.23456!10!1!-1!0!-1?0!0!0.0004!10!1!-1!0!-1?%",
         {step(0, false, 1.23456, 10, 1, true, false, true), step(0, false, 0.0004, 10, 1, true, false, true)},
         "!0!0!1.23456!10!1!-1!0!-1?0!0!0.0004!10!1!-1!0!-1?%"},
        {"the largest frequency", "!0!0!1000000000!1!1!-1!0!-1?%", {step(0, false, 1e9, 1, 1, true, false, true)},
         "!0!0!1000000000!1!1!-1!0!-1?%"},
        {"a signal kind outside 1 to 5 is kept", "!0!0!1!10!7!-1!0!-1?%", {step(0, false, 1, 10, 7, true, false, true)},
         "!0!0!1!10!7!-1!0!-1?%"},
        {"booleans True, False and 1", "!0!True!1!10!1!False!1!0?%", {step(0, true, 1, 10, 1, false, true, false)},
         "!0!-1!1!10!1!0!-1!0?%"},
    };
    // Each text reads cleanly and writes back byte for byte; the empty text comes back as the bare
    // "%".
    for (const PrescriptionCase &c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult<PrescriptionStep> r = ReadPointPrescription(c.text);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.items, c.steps);
        EXPECT_EQ(WritePointPrescription(r.items), c.rewritten);
    }
}

TEST(PointPrescription, DamagedTextsStopTheReadAndKeepWhatCameBefore)
{
    const struct {
        QString text;
        int steps;
    } cases[] = {
        {"!", 0},
        {"!1!-1!1!10!1!0!0!-1", 0},           // no "?"
        {"!1!-1!1!10!1!0!0!-1?", 1},          // no "%"
        {"!1!-1!1!10!1!0!0!-1?2!0!x!10!1!-1!0!-1?%", 1}, // frequency is no number
        {"!1!maybe!1!10!1!0!0!-1?%", 0},      // no boolean
        {"!1!-1!1!ten!1!0!0!-1?%", 0},
        {"!1!-1!inf!10!1!0!0!-1?%", 0},
        {QString(5000, u'!'), 0},
        {QString(5000, u'?'), 0},
    };
    // A step ends only at its '?', so a full step without one is lost. A complete step is kept
    // even when the final '%' or a later step is missing or broken. An unknown boolean, a
    // non-numeric duration and an infinite frequency each fail their step.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        const ReadResult<PrescriptionStep> r = ReadPointPrescription(c.text);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.items.size(), c.steps);
    }
}

TEST(PointPrescription, FrequenciesIgnoreTheLocale)
{
    // The default locale is saved here and restored at the end, because setDefault changes it for
    // the whole process and later tests would otherwise format with German rules.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(FormatFrequency(2.5), "2.5");
    EXPECT_EQ(FormatFrequency(12), "12");
    // Every digit the value has, never an exponent.
    EXPECT_EQ(FormatFrequency(0.0004), "0.0004");
    EXPECT_EQ(FormatFrequency(1e9), "1000000000");
    // 0.1 + 0.2 is not exactly 0.3 as a double, so all the digits needed to read back the same
    // double are written.
    EXPECT_EQ(FormatFrequency(0.1 + 0.2), "0.30000000000000004");
    // A frequency changed after it was read is written as its new value.
    PrescriptionStep changed = ReadPointPrescription("!0!0!2,5!10!1!-1!0!-1?%").items.at(0);
    // After the assignment the step is written from its value, as 3, not as the "2,5" it was read
    // with.
    changed.frequency = 3;
    EXPECT_EQ(WritePointPrescription({changed}), "!0!0!3!10!1!-1!0!-1?%");
    double hz = 0;
    // Either a comma or a point is accepted as the decimal mark whatever the locale, and the value
    // is written through the pointer.
    EXPECT_TRUE(ParseFrequency("0,25", &hz));
    EXPECT_DOUBLE_EQ(hz, 0.25);
    EXPECT_TRUE(ParseFrequency("0.25", &hz));
    EXPECT_DOUBLE_EQ(hz, 0.25);
    QLocale::setDefault(before);
}
