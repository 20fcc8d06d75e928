/*
 * Defines the agreement and message dialog holders under their form names.
 */
#include "online/OnlineForms.h"

FormOnFirstUse<TfmAgreement> fmAgreement("fmAgreement");
FormOnFirstUse<TfmSendMessage> fmSendMessage("fmSendMessage");
