#include "reports/ReportForms.h"

TForm8 *Form8 = nullptr;
TForm10 *Form10 = nullptr;
