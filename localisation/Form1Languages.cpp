// The language menu entries of the main window.

#include "core/Form1.h"

#include "localisation/LocalisationForms.h"

void TForm1::connectLocalisation()
{
}

void TForm1::Loadlanguages1Click()
{
    if (FormMain)
        FormMain->exec();
}

void TForm1::Editlanguage1Click()
{
}
