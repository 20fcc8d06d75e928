// The print page entry of the main window.

#include "core/Form1.h"

void TForm1::connectPrintPage()
{
}

void TForm1::spSkinSpeedButton7Click()
{
    spSkinSpeedButton30->setVisible(false);
    LeaveSteps steps;
    steps.treatment = steps.reminders = steps.interview = steps.finishAlways = true;
    LeavePage(steps);
    PageCode = pcPrint;
    ShowOnlyPanel(PrintPanel);
    CancelClientEdit();
}

void TForm1::BuildPrintItems() {}
void TForm1::InitPrintState() {}
