#include "treatment/TreatmentForms.h"

FormOnFirstUse<TFormCTab> FormCTab("FormCTab");
