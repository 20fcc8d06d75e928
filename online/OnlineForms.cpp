#include "online/OnlineForms.h"

FormOnFirstUse<TUpdateForm> UpdateForm("UpdateForm");
FormOnFirstUse<TMyPage> MyPage("MyPage");
FormOnFirstUse<THelpForm> HelpForm("HelpForm");
FormOnFirstUse<TManual> Manual("Manual");
FormOnFirstUse<TUpdateUn> UpdateUn("UpdateUn");
FormOnFirstUse<TForm9> Form9("Form9");
FormOnFirstUse<TfmAgreement> fmAgreement("fmAgreement");
FormOnFirstUse<TfmSendMessage> fmSendMessage("fmSendMessage");
