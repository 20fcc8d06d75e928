#pragma once
// The pictures of a report, drawn from the stored values at print resolution: the charts of
// the results page, the circle diagram, the 120-point charts and the treatment marks on the
// hand pictures. Nothing is taken from the screen: every picture is drawn afresh, offscreen,
// at `scale` times its size in the report (the report shows it at its logical size, the
// printer gets every pixel).

#include "evaluation/CircleDiagram.h"
#include "evaluation/ResultCharts.h"
#include "evaluation/TestStatistics.h"
#include "treatment/HandZones.h"
#include "treatment/PointTables.h"

#include <QImage>
#include <QSize>
#include <QStringList>
#include <functional>
#include <optional>

namespace reports {

// Pixels per logical pixel of a report picture. A printed page shows a logical pixel at
// 1/96 inch (the report's pictures, at most 655 wide, fill the width of the text), so the
// pictures reach 192 dots per inch on paper. Drawing time and memory grow with the square of
// the scale: 3 would draw and hold 2.25 times the pixels of a report (about 190 MB).
inline constexpr double kPrintScale = 2.0;

// Logical sizes of the pictures (as the report shows them).
inline constexpr QSize kChartPictureSize{640, 450};
inline constexpr QSize kCirclePictureSize{625, 450};
inline constexpr QSize kZonePictureSize{655, 190};
inline constexpr QSize kTestPointPictureSize{650, 193};
inline constexpr QSize kInquiryPointPictureSize{650, 190};

// A chart of the results page drawn by `draw` on a fresh chart.
QImage RenderResultsChart(const std::function<void(eval::ResultsChart &)> &draw, QSize logical = kChartPictureSize,
                          double scale = kPrintScale);
QImage RenderBarsBySide(const eval::TestStats &stats, double scale = kPrintScale);
QImage RenderBarsByMeridian(const eval::TestStats &stats, double scale = kPrintScale);
QImage RenderPairs3D(const eval::TestValueArray &values, double scale = kPrintScale);
QImage RenderCircle(const eval::CircleDiagramData &data, QSize logical = kCirclePictureSize,
                    double scale = kPrintScale);
// One of the four small charts of a 120-point meridian pair, drawn alone.
QImage RenderChart120(const eval::Chart120Data &chart, QSize logical, double scale = kPrintScale);
// The four small charts of a 120-point meridian pair, two by two as the results page shows
// them: the first meridian above, the second below, the left hand on the left.
QImage RenderPair120(const eval::Pair120Data &pair, double scale = kPrintScale);

// The zone hands with the zones coloured by their codes.
QImage RenderZoneHands(const treat::ZoneCodeArray &codes, QSize logical = kZonePictureSize,
                       double scale = kPrintScale);
// The point hands with the colour marks (PointColorCode per entry; no mark for anything but
// the seven codes).
QImage RenderColorPoints(const treat::PointDigits &codes, QSize logical, double scale = kPrintScale);
// The point hands with the needles (NeedleKind per entry).
QImage RenderNeedles(const treat::PointDigits &kinds, QSize logical, double scale = kPrintScale);

// Whether a list of marks holds any colour mark / any needle.
bool HasColorMarks(const treat::PointDigits &codes);
bool HasNeedles(const treat::PointDigits &kinds);

} // namespace reports
