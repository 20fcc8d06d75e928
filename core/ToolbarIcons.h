#pragma once
// The pictures of the toolbar buttons: small vector drawings of our own.

#include <QIcon>
#include <QString>

// The icon of a toolbar button by its object name; a null icon for unknown names.
QIcon ToolbarIcon(const QString &buttonName);
