#pragma once
// The requests of the web pages: the help page, the form posts of the manual, the update
// page, the user's page and the forum login, and the online graph's address. Form data are
// URL-encoded, so that a code with "&", "=", "+" or blanks reaches the server as it is.

#include "online/WebPage.h"

#include <QString>
#include <array>

// "name=value" pairs joined by "&", each name and value percent-encoded (UTF-8).
QByteArray FormData(const QList<QPair<QString, QString>> &fields);
// A form post: the body as given, the header "Content-Type: application/x-www-form-urlencoded".
WebRequest FormPost(const QUrl &url, const QByteArray &formData);
WebRequest PlainRequest(const QUrl &url);

// The pages of the maker's main web server (WebAccess.h).
WebRequest HelpPageRequest();
WebRequest ManualRequest(const QString &deviceCode);
WebRequest UpdatePageRequest(const QString &deviceCode);
WebRequest UserPageRequest(const QString &deviceId);
WebRequest ForumLoginRequest(const QString &user, const QString &password);

// "online/test.php?v1=..&v2=..&...&v24=.." with the 24 values of a test in test layout
// order; an empty value gives "vN=" with nothing after it.
WebRequest OnlineGraphRequest(const std::array<QString, 24> &values);
