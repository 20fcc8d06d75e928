// The interview and questionnaire administration entries of the main window.

#include "core/Form1.h"

#include "core/DataModule1.h"

void TForm1::connectQuestionnaire()
{
    // The page of the interview and of the questionnaire administration.
    Ui::InquirerPage::setupUi(InquirerPanel);
    connectMaintenance();
}

void TForm1::spSkinSpeedButton5Click()
{
    spSkinSpeedButton30->setVisible(false);
    if (ClientForPage().isEmpty()) {
        SetPageButtonDown(spSkinSpeedButton1);
        return;
    }
    LeaveSteps steps;
    steps.reminders = steps.measuring = steps.treatment = true;
    LeavePage(steps);
    PageCode = pcInterview;
    ShowOnlyPanel(InquirerPanel);
    PasswordPanel->hide();
    spSkinPanel2->hide();
    spSkinPanel5->show();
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
    SetPageButtonDown(nullptr);
    ShowOnlyPanel(InquirerPanel);
    spSkinPanel5->hide();
    // The administration password belongs here: PasswordPanel is to be shown instead, and
    // its "Ok" opens the administration once the password is right. Until the password
    // entry exists the administration opens at once.
    OpenInquirerAdministration();
}

void TForm1::OpenInquirerAdministration()
{
    PasswordPanel->hide();
    spSkinPanel2->show();
}

void TForm1::SavePointColors() {}
void TForm1::SaveNeedleStates() {}
void TForm1::DeleteBufer()
{
    if (!DataModule1 || !DataModule1->Bufer->Active())
        return;
    EmptyTable(DataModule1->Bufer);
    DataModule1->Bufer->Refresh();
}
