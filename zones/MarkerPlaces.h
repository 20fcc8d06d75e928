#pragma once
// Where the controls of a point stand on a page picture: the marker, its number label and,
// in zone testing, its value label; and the factor that fits a picture into an area.
//
// Positions come from stored templates, which other programs and damaged databases may
// have written: readers bound every coordinate to +-kMarkerLimit, and a scaled one is
// bounded again, so that a control's offset from its marker always fits an int.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace zones {

// Far beyond any picture a practitioner marks.
inline constexpr int kMarkerLimit = 1000000;

// v within -kMarkerLimit to kMarkerLimit.
int BoundMarkerCoordinate(long long v);

// The factor of a picture of size picture shown in an area of size area, in single
// precision: the width's ratio when the area is narrower than the picture's proportions,
// else the height's; 0 when either size is empty.
float FitFactor(QSize picture, QSize area);

// A stored position scaled by a fit factor (one that is not a positive number counts as
// 1), rounded half away from zero and bounded.
QPoint ScaledMarkerPosition(int top, int left, float fit);

// The template editor: the 8 x 8 marker at the stored top and left (14 x 14 around the same
// spot while selected), the number label 13 above and 7 left of it.
struct EditorMarkerPlaces {
    QRect marker;
    QPoint numberLabel;
};
EditorMarkerPlaces EditorPlaces(int top, int left, bool selected);

// Zone testing, for a marker at `at`: 8 x 8 with an empty value label, or 25 x 25 with its
// value (the current point and a measured one); the number label 15 above and left of it.
struct ZoneMarkerPlaces {
    QRect marker;
    QRect valueLabel;
    QRect numberLabel;
};
ZoneMarkerPlaces ZonePlaces(QPoint at, bool large);

} // namespace zones
