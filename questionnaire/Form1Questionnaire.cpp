// The interview and questionnaire administration entries of the main window.

#include "core/Form1.h"

#include "core/DataModule1.h"

void TForm1::connectQuestionnaire()
{
}

void TForm1::spSkinSpeedButton5Click()
{
    spSkinSpeedButton30->setVisible(false);
    if (CurrentClientCode().isEmpty()) {
        SetPageButtonDown(spSkinSpeedButton1);
        return;
    }
    LeaveSteps steps;
    steps.reminders = steps.measuring = steps.treatment = true;
    LeavePage(steps);
    PageCode = pcInterview;
    ShowOnlyPanel(InquirerPanel);
    CancelClientEdit();
}

void TForm1::Inquireradministration1Click()
{
    spSkinSpeedButton30->setVisible(false);
    LeaveSteps steps;
    steps.treatment = steps.reminders = steps.interview = steps.finishAlways = true;
    LeavePage(steps);
    CancelClientEdit();
    PageCode = pcInquirerAdmin;
    ShowOnlyPanel(InquirerPanel);
}

void TForm1::SavePointColors() {}
void TForm1::SaveNeedleStates() {}
void TForm1::DeleteBufer()
{
    if (!DataModule1 || !DataModule1->Bufer->Active())
        return;
    plat::db::Table *bufer = DataModule1->Bufer;
    bufer->First();
    while (!bufer->IsEmpty())
        bufer->Delete();
    DataModule1->IBTransaction1->CommitRetaining();
    bufer->Refresh();
}
