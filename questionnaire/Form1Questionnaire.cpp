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

void TForm1::DeleteBufer()
{
    if (!DataModule1 || !DataModule1->Bufer->Active())
        return;
    EmptyTable(DataModule1->Bufer);
    DataModule1->Bufer->Refresh();
}

// Being built: the interview and the question editor.
void TForm1::StartInquirer() {}
void TForm1::spSkinButton4_LClick() {}
void TForm1::spSkinButton5_LClick() {}
void TForm1::spSkinButton6_LClick() {}
void TForm1::Image5_LClick() {}
void TForm1::Image6_LClick() {}
void TForm1::Image7_LClick() {}
void TForm1::Image8_LClick() {}
void TForm1::Image9_LClick() {}
void TForm1::Image10_LClick() {}
void TForm1::Image11_LClick() {}
void TForm1::Image12_LClick() {}
void TForm1::Image13_LClick() {}
void TForm1::Image14_LClick() {}
void TForm1::spSkinStdLabel18_LClick() {}
void TForm1::spSkinStdLabel27_LClick() {}
void TForm1::Image17_LClick() {}
void TForm1::Image19_LClick() {}
void TForm1::Image18_LClick() {}
void TForm1::Image20_LClick() {}
void TForm1::spSkinButton7_LClick() {}
void TForm1::spSkinXFormButton1_LClick() {}
void TForm1::spSkinComboBox4_LCloseUp() {}
void TForm1::FillInquirerLanguages() {}
bool TForm1::ValidateQuestion() { return false; }
void TForm1::spSkinButton1_LClick() {}
void TForm1::spSkinButton2_LClick() {}
void TForm1::spSkinButton3_LClick() {}
void TForm1::Inquirer1TableBeforeScroll() {}
void TForm1::Inquirer1TableAfterScroll() {}
void TForm1::EnsureQuestions(const QString &) {}
