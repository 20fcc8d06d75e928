#pragma once
// The entry routine: the application object, the windows in their order, the message loop.

// Creates the windows and data modules in their order (the main window first, then the
// others, each with its global instance), running the main window's creation steps.
void CreateApplicationForms();
// Deletes them again and clears their globals (tests start every case with fresh windows).
void DestroyApplicationForms();

int RunApplication(int argc, char **argv);

