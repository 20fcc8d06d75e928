#include "reports/ReportForms.h"

FormOnFirstUse<TForm8> Form8("Form8");
FormOnFirstUse<TForm10> Form10("Form10");
