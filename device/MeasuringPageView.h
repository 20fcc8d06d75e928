#pragma once
// The measuring page's controls (Ui::MeasuringPage, set up on the panel DiagnosticOld):
// what the main window's MeasuringHost does with them. Row letters, fixed cells, cell
// texts and selection, the visible test mode and quadrant, the hand pictures scaled into
// Shape1, the point marker and its labels.

#include "device/DeviceLibrary.h"
#include "device/LiveChart.h"
#include "device/MeasuringSession.h"
#include "ui_MeasuringPage.h"

#include <QString>

// After setupUi: fixed cells and letters, read-only grids that ignore the arrow keys, the
// hand pictures from the program folder, the live chart, the 24-point mode shown.
void SetupMeasuringPage(Ui::MeasuringPage &ui, LiveChart &chart);
// Row 0 of LStringGrid: shortLeft in columns 1 and 4, shortRight in 2 and 5 (language texts
// "shortleft", "shortright").
void ShowMeasuringHeaders(Ui::MeasuringPage &ui, const QString &shortLeft, const QString &shortRight);

// The chart's captions of the seconds are the texts of Label11, Label10 and Label8 ("1S",
// "2S", "3S" or the language's); call after the language changed them.
void ShowSecondsLabels(Ui::MeasuringPage &ui, LiveChart &chart);

void ShowMeasuringCell(Ui::MeasuringPage &ui, MeasuringGrid grid, int col, int row, const QString &text);
void SelectMeasuringCell(Ui::MeasuringPage &ui, MeasuringGrid grid, int col, int row);
// 1: LStringGrid and RStringGrid shown; 2: StringGrid120, "Left", "Right" and the quadrant
// buttons shown. The method buttons follow.
void ShowMeasuringMode(Ui::MeasuringPage &ui, int diagMode);
// The quadrant's button down and the row letters of StringGrid120's column 0.
void ShowMeasuringQuadrant(Ui::MeasuringPage &ui, bool yin, bool left);

// The hand pictures' scale in Shape1 (1 at 510 x 470).
double MeasuringHandScale(const Ui::MeasuringPage &ui);
// Scales and places the four pictures in Shape1 (right hand first, as seen facing the
// client), the pair centred across Shape1's width; call on every resize of Shape1, then
// show the current point again.
void LayoutHandPictures(Ui::MeasuringPage &ui);
// The yin or yang pictures shown, the marker SelectPoint on the point's drawn position,
// and Label13..15: "Point" + "   " + name and so on (language texts point, meridian,
// energy).
void ShowMeasuringPoint(Ui::MeasuringPage &ui, const TDotPoint &dot, HandPicture picture, const QString &pointText,
                        const QString &meridianText, const QString &energyText);
void ShowMarkerColor(Ui::MeasuringPage &ui, uint32_t colorRef);
// The Device combo spSkinComboBox5: the listed libraries' names and the chosen item, without
// signalling a change (the change handler acts only on a practitioner's choice).
void FillDeviceCombo(Ui::MeasuringPage &ui, const DeviceList &list);
