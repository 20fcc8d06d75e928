#include "online/OnlineForms.h"

TMyPage *MyPage = nullptr;
THelpForm *HelpForm = nullptr;
TManual *Manual = nullptr;
TUpdateUn *UpdateUn = nullptr;
TForm9 *Form9 = nullptr;
TfmAgreement *fmAgreement = nullptr;
TfmSendMessage *fmSendMessage = nullptr;
