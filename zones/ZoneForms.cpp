#include "zones/ZoneForms.h"

FormOnFirstUse<TFormDiag_D1> FormDiag_D1("FormDiag_D1");
FormOnFirstUse<TFormDiag_D2> FormDiag_D2("FormDiag_D2");
