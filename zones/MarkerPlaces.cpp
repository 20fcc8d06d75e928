/*
 * Places a point's marker and labels on a page picture for the template editor and for zone
 * testing, and computes the factor that fits a picture into an area. Each function first bounds
 * its coordinates with BoundMarkerCoordinate, so the fixed offsets added afterwards cannot leave
 * int range.
 */
#include "zones/MarkerPlaces.h"

#include "core/SharedTypes.h"

#include <algorithm>
#include <cmath>

namespace zones {

int BoundMarkerCoordinate(long long v)
{
    // Example: 3000000 becomes 1000000; -5 stays -5.
    return int(std::clamp<long long>(v, -kMarkerLimit, kMarkerLimit));
}

float FitFactor(QSize picture, QSize area)
{
    if (picture.isEmpty() || area.isEmpty())
        return 0;
    const float pw = float(picture.width()), ph = float(picture.height());
    const float cw = float(area.width()), ch = float(area.height());
    // Example: a picture of 800 x 600 (ratio 1.33) in an area of 400 x 400 (ratio 1). The area is
    // narrower, so the factor is 400 / 800 = 0.5.
    return cw / ch < pw / ph ? cw / pw : ch / ph;
}

QPoint ScaledMarkerPosition(int top, int left, float fit)
{
    // NaN, infinity, zero and negative factors leave the position unscaled.
    const double f = std::isfinite(fit) && fit > 0 ? double(fit) : 1.0;
    auto scale = [f](int v) {
        // The product is bounded again before rounding, so a large factor cannot push the result
        // out of the marker range.
        const double s = std::clamp(double(BoundMarkerCoordinate(v)) * f, double(-kMarkerLimit), double(kMarkerLimit));
        return RoundToInt(s);
    };
    // QPoint takes x first, so left comes before top.
    return QPoint(scale(left), scale(top));
}

EditorMarkerPlaces EditorPlaces(int top, int left, bool selected)
{
    top = BoundMarkerCoordinate(top);
    left = BoundMarkerCoordinate(left);
    EditorMarkerPlaces p;
    // The 14 x 14 square starts 3 pixels up and left, so it surrounds the same spot as the 8 x 8
    // one.
    p.marker = selected ? QRect(left - 3, top - 3, 14, 14) : QRect(left, top, 8, 8);
    p.numberLabel = QPoint(left - 7, top - 13);
    return p;
}

ZoneMarkerPlaces ZonePlaces(QPoint at, bool large)
{
    const int l = BoundMarkerCoordinate(at.x()), t = BoundMarkerCoordinate(at.y());
    ZoneMarkerPlaces p;
    if (large) {
        p.marker = QRect(l - 8, t - 8, 25, 25);
        p.valueLabel = QRect(l - 8, t - 2, 25, 25);
    } else {
        p.marker = QRect(l, t, 8, 8);
        p.valueLabel = QRect(l - 8, t - 2, 0, 0);
    }
    p.numberLabel = QRect(l - 15, t - 15, 10, 13);
    return p;
}

} // namespace zones
