#pragma once
// The entry routine: the application object, the windows in their order, the message loop.

int RunApplication(int argc, char **argv);
