#include "localisation/LocalisationForms.h"

FormOnFirstUse<TFormMain> FormMain("FormMain");
FormOnFirstUse<TRedactorForm> RedactorForm("RedactorForm");
FormOnFirstUse<TFormSelect> FormSelect("FormSelect");
