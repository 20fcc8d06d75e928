#pragma once
// The pictures of the toolbar buttons and of the client list's card buttons (add, edit,
// delete): small vector drawings of our own. The style's standard pictures would cost a
// search of the desktop's icon theme at every start.

#include <QIcon>
#include <QString>

// The icon of a toolbar or card button by its object name; a null icon for unknown names.
QIcon ToolbarIcon(const QString &buttonName);
