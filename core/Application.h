#pragma once
// The entry routine: the application object, the windows in their order, the message loop.

// Creates the windows and data modules in their order (the main window first, then the
// others, each with its global instance), running the main window's creation steps.
void CreateApplicationForms();
// Deletes them again and clears their globals (tests start every case with fresh windows).
void DestroyApplicationForms();

#include <functional>

// The program: the application object, the windows, the first showing, the message loop.
// started (when given) runs once the message loop runs after the first showing: the kill
// test's driver of the real program uses it.
int RunApplication(int argc, char **argv, const std::function<void()> &started = {});

