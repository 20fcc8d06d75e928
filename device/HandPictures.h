#pragma once
// The four hand pictures of the measuring page (yin and yang side of the left and right
// hand, 255 x 457 pixels at scale 1) and the measuring points drawn on them. One geometry
// serves the drawing and the point positions of Dots.INI, so that every marker lies on its
// drawn point.
//
// Each picture is a schematic drawing of two fingers with three meridian lines per finger
// and five points on each line, fingertips up; the yang pictures show the fingernails. The
// right hand's pictures are mirror images of the left hand's.

#include "device/MeasuringLayout.h"

#include <QImage>
#include <QPoint>
#include <QString>

// The meridian letter of a grid row (0..5) of a yin or yang quadrant.
char HandMeridianLetter(bool yin, int row);
// The five point names of a meridian row, col 1..5 from the fingertip down ("A14" ...).
QString HandPointName(bool yin, int row, int col);
// "A - Lung" ...
QString HandMeridianText(char letter);
// The energy of the col-th point (1..5) of a yin or yang meridian: Wood Fire Earth Metal
// Water (yin), Metal Water Wood Fire Earth (yang).
QString HandPointEnergy(bool yin, int col);

// Where a point is drawn on its picture (pixel centre at scale 1).
QPoint HandPointOnPicture(bool yin, bool left, int row, int col);
// cx, cy of Dots.INI for that point: the values for which the marker placement
// (PlaceMarker with x = cx - 5, y = cy - 4) centres the marker on the drawn point.
QPoint HandPointDotsPosition(bool yin, bool left, int row, int col);

// The picture's file name beside the program, as Dots.INI names it.
QString HandPictureFile(HandPicture which);
QImage DrawHandPicture(HandPicture which);

// The whole Dots.INI text (sections 1 to 120) for these drawings.
QByteArray DotsIniText();
