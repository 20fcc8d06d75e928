#pragma once
// The start-up probe of the benchmarks. With the environment variable Q7_READY_FD naming an
// open file descriptor, the program writes the line "ready" to it once the client list has
// been drawn after the main window's first showing (the first screen a practitioner sees),
// and closes the descriptor. Without the variable nothing happens.

class QWidget;

void InstallStartupProbe(QWidget *mainWindow);
