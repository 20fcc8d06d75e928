#include "localisation/LocalisationForms.h"

TFormMain *FormMain = nullptr;
TRedactorForm *RedactorForm = nullptr;
TFormSelect *FormSelect = nullptr;
