#pragma once
// Update and proxy settings of the options file.

class TUpdateForm;

// Reads the [Update] section into the update form's proxy settings.
void LoadUpdateSettings(TUpdateForm *form);
