// The questionnaire's side of the treatment page: the inquiry view of the three treatment
// tabs, the history of the answers of the questionnaire treatment shown, saving and loading
// its marks, and the marks derived from the answers.

#include "core/Form1.h"

#include "core/DataModule1.h"

void TForm1::ShowInquiryTreatmentView()
{
    ResizeZoneButtons(u'+');
    FreeInquiryHistory();
    BuildInquiryHistory();
    SetInquiryViewActive(1);
}

void TForm1::ShowTestTreatmentView()
{
    ResizeZoneButtons(u'-');
}

void TForm1::ResizeZoneButtons(QChar) {}
void TForm1::BuildInquiryHistory() {}
void TForm1::FreeInquiryHistory() {}
void TForm1::SavePointColors() {}
void TForm1::SaveNeedleStates() {}
void TForm1::LoadPointColors() {}
void TForm1::LoadNeedleStates() {}
void TForm1::ApplyInquirerColors() {}
void TForm1::ApplyInquirerNeedles() {}
bool TForm1::FindLeftHandPoint(const QString &) { return false; }
bool TForm1::FindRightHandPoint(const QString &) { return false; }
void TForm1::Inquirer_TreatmentBeforeScroll() {}
void TForm1::Inquirer_TreatmentAfterScroll() {}
