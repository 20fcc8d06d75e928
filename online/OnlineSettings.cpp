/*
 * Takes the update form and reads or changes nothing.
 */
#include "online/OnlineSettings.h"

void LoadUpdateSettings(TUpdateForm *form)
{
    (void)form;
}
