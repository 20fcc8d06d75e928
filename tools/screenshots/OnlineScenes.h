#pragma once
// The online windows' pictures: a small web server on the loopback interface stands in for
// the maker's main web server, so that the pages in the windows show something.

#include <QString>
#include <functional>

// Starts the server and points Options.ini of the running profile at it.
void StartDemoWebServer(const QString &dataDir);
// Turns the event loop for a while (a page loads on its own).
void WaitForPages(int ms);
// Runs fn while every modal dialog it opens is closed at once with result 1.
void AcceptModalDialogs(const std::function<void()> &fn);
