#include "online/OnlineForms.h"

TfmAgreement *fmAgreement = nullptr;
TfmSendMessage *fmSendMessage = nullptr;
