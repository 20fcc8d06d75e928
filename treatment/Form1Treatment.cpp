// The treatment and reminder pages of the main window.

#include "core/Form1.h"

void TForm1::connectTreatmentPage()
{
}

void TForm1::spSkinSpeedButton4Click()
{
    spSkinSpeedButton30->setVisible(false);
    LeaveSteps steps;
    steps.reminders = steps.interview = steps.measuring = true;
    LeavePage(steps);
    PageCode = pcTreatment;
    ShowOnlyPanel(TreatmentPanel);
    CancelClientEdit();
}

void TForm1::LeaveTreatmentBusy()
{
    SetInquiryViewActive(0);
}

void TForm1::SaveTestTexts() {}
void TForm1::SaveZoneCodes() {}
void TForm1::SaveColorResults() {}
void TForm1::SaveNeedleResults() {}
void TForm1::BuildColorPointTable() {}
void TForm1::BuildNeedlePointTable() {}
void TForm1::InitColorGrids() {}
void TForm1::PaintPaletteImage() {}
void TForm1::InitOpenPointTab() {}
