// The inquiry side of the treatment page: the view of a questionnaire treatment, its history
// and the marks it carries.

#include "core/Form1.h"

#include "core/DataModule1.h"

void TForm1::ShowInquiryTreatmentView() {}
void TForm1::ShowTestTreatmentView() {}
void TForm1::LoadPointColors() {}
void TForm1::LoadNeedleStates() {}
void TForm1::ApplyInquirerColors() {}
void TForm1::ApplyInquirerNeedles() {}

void TDataModule1::BuildInquiryHistory() {}
void TDataModule1::FreeInquiryHistory() {}
