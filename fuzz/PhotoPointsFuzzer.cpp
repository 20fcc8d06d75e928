// The two texts of a photo-point template (a page's points and a point's prescription), as
// they come from a template's rows: read, written and read again to the same text.

#include "fuzz/FuzzSupport.h"
#include "zones/PhotoPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));

    const auto points = zones::ReadPhotoPointList(text);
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
