// The results page of the main window.

#include "core/Form1.h"

void TForm1::connectResultsPage()
{
}

void TForm1::ShowResultsPage()
{
    PageCode = pcResults;
    ShowOnlyPanel(GraphicPanel);
    CancelClientEdit();
}

void TForm1::spSkinSpeedButton15Click()
{
}

void TForm1::spSkinSpeedButton30Click()
{
}

void TForm1::CreateLegendMarks()
{
}

void TForm1::FillMeridianPairs()
{
}
