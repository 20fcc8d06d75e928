#include "zones/ZoneForms.h"

TFormDiag_D1 *FormDiag_D1 = nullptr;
TFormDiag_D2 *FormDiag_D2 = nullptr;
