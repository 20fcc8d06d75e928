#pragma once
// Update and proxy settings of the options file.

class TUpdateForm;

// Reads Options.ini [Update] (the proxy settings) and the web addresses at start-up, into
// the settings in force and, when it exists already, the update form's controls (defined
// with the update form).
void LoadUpdateSettings(TUpdateForm *form);
