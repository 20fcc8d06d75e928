// Dots.INI (the 120 measuring points): read, checked, and every marker placed on each hand
// picture (UBSan catches overflow in the marker arithmetic).

#include "device/DotPoints.h"
#include "device/MeasuringLayout.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::asFile(fuzz::bytes(data, size), "Dots.INI");
    TDotPoints dots;
    const DotsReadResult r = ReadDotsIni(path, dots);
    (void)DotsProblemMessage(path, r);
    for (const TDotPoint &d : dots) {
        for (HandPicture p : {HandPicture::InL, HandPicture::InR, HandPicture::YanL, HandPicture::YanR}) {
            const MarkerPlace m = PlaceMarker(p, 12, 34, 1.7, d.x, d.y);
            FUZZ_CHECK(m.left > -5000 && m.left < 5000 && m.top > -5000 && m.top < 5000);
        }
    }
    return 0;
}
