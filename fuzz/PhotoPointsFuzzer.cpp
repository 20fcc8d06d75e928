// The two texts of a photo-point template (a page's points and a point's prescription), as
// they come from a template's rows: read, written and read again to the same text; and the
// markers of the points read placed as the template editor and zone testing place them.

#include "fuzz/FuzzSupport.h"
#include "zones/MarkerPlaces.h"
#include "zones/PhotoPoints.h"

#include <cstdlib>

namespace {

bool near(const QRect &r, int by)
{
    return std::abs(r.x()) <= zones::kMarkerLimit + by && std::abs(r.y()) <= zones::kMarkerLimit + by;
}

void place(const zones::PhotoPoint &p)
{
    for (bool selected : {false, true}) {
        const zones::EditorMarkerPlaces e = zones::EditorPlaces(p.top, p.left, selected);
        FUZZ_CHECK(near(e.marker, 3) && near(QRect(e.numberLabel, QSize(1, 1)), 13));
    }
    // Fit factors of a tiny picture in a huge area, the reverse, and an everyday one.
    const float fits[] = {zones::FitFactor({1, 1}, {16777215, 16777215}), zones::FitFactor({65535, 65535}, {1, 1}),
                          zones::FitFactor({1000, 800}, {611, 446}), 0.0f};
    for (float fit : fits) {
        const QPoint at = zones::ScaledMarkerPosition(p.top, p.left, fit);
        for (bool large : {false, true}) {
            const zones::ZoneMarkerPlaces z = zones::ZonePlaces(at, large);
            FUZZ_CHECK(near(z.marker, 8) && near(z.valueLabel, 8) && near(z.numberLabel, 15));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));

    const auto points = zones::ReadPhotoPointList(text);
    for (const zones::PhotoPoint &p : points.items)
        place(p);
    const QString written = zones::WritePhotoPointList(points.items);
    const auto again = zones::ReadPhotoPointList(written);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.items.size() == points.items.size());
    FUZZ_CHECK(zones::WritePhotoPointList(again.items) == written);

    const auto steps = zones::ReadPointPrescription(text);
    const QString stepsWritten = zones::WritePointPrescription(steps.items);
    const auto stepsAgain = zones::ReadPointPrescription(stepsWritten);
    FUZZ_CHECK(stepsAgain.ok());
    FUZZ_CHECK(stepsAgain.items.size() == steps.items.size());
    FUZZ_CHECK(zones::WritePointPrescription(stepsAgain.items) == stepsWritten);
    return 0;
}
