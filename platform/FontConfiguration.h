#pragma once
// The system's font configuration, read on a thread of its own at the start.
//
// The first text Qt measures makes fontconfig read its configuration files and the font
// cache: about a tenth of the program's start, and nothing the windows need before the first
// text. The program starts that reading before it makes its application object and waits
// for it just before its first text is measured, so that it is done while Qt starts and the
// main window's frame is built.

namespace plat {

// Starts reading the font configuration (once per process; nothing when fontconfig is not
// loaded).
void startFontConfigurationLoad();

// Waits until that reading is done (at once when it was never started).
void waitForFontConfiguration();

} // namespace plat
