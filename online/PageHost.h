#pragma once
// Makes the web pages of the program's windows. The web engine is not part of the program:
// the first page loads the plugin library beside the program (q7webpages.so), so start-up
// and the windows that show no page never pay for it. Where the plugin cannot be loaded, a
// page shows the address it would load and opens plain pages in the desktop's browser.

#include "online/WebPage.h"

#include <functional>

// A page inside parent (owned by it).
WebPage *CreateWebPage(QWidget *parent);
// A page inside holder, named, added to the holder's layout (when it has one) and shown with
// the holder (at once when the holder is on screen, as when a window makes it in its showing).
WebPage *CreateWebPageIn(QWidget *holder, const QString &objectName, const QString &accessibleName);

// Tests install a factory that makes recording pages; an empty function restores the plugin.
void SetWebPageFactory(std::function<WebPage *(QWidget *)> factory);

// The plugin's file, and whether it has been loaded in this run.
QString WebPagePluginPath();
bool WebPagePluginLoaded();
