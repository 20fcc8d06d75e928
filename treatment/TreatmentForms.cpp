#include "treatment/TreatmentForms.h"

TFormCTab *FormCTab = nullptr;
