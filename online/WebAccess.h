#pragma once
// Web access of the program: the maker's two web servers, the proxy settings that every
// request goes through, and a blocking HTTP GET that keeps the window responsive while it
// waits.
//
// Addresses: the main web server (pages, the online graph, the forum, the language files)
// and the update server have base addresses that Options.ini [Online] WebServer and
// UpdateServer may replace. A path joins its base as a relative web address does: a path
// beginning with "/" starts at the server's root, any other path continues the base's
// folder ("help/help.php" under "https://host/q7/" is "https://host/q7/help/help.php").

#include "online/TextLines.h"

#include <QByteArray>
#include <QNetworkProxy>
#include <QString>
#include <QStringList>
#include <QUrl>

// The proxy of every request: the update form's check box, server, port, login and password.
struct ProxySettings {
    bool use = false;
    QString server;
    int port = 0;
    QString login;
    QString password;

    bool operator==(const ProxySettings &) const = default;
};

// The proxy Qt Network uses for these settings: an HTTP proxy when the box is ticked and a
// server is named, else a direct connection.
QNetworkProxy ToNetworkProxy(const ProxySettings &s);

// Makes the settings the application's proxy: every request of Qt Network that names no proxy
// of its own, and the pages of the embedded browser, go through it.
void ApplyApplicationProxy(const ProxySettings &s);

// What Options.ini says about the web, read at start-up with the proxy settings.
struct OnlineConfig {
    QString webServer;    // base address of the main web server, ends with "/"
    QString updateServer; // base address of the update server, ends with "/"
    QString forumUser;    // the forum's test login
    QString forumPassword;
};
inline constexpr const char *kDefaultWebServer = "https://www.vantrel.example/";
inline constexpr const char *kDefaultUpdateServer = "https://update.vantrel.example/programs/halvani_pro/";
inline constexpr const char *kDefaultForumUser = "test";
inline constexpr const char *kDefaultForumPassword = "bramvile";

// Reads [Online] WebServer, UpdateServer and [Forum] User, Password of the options file at
// optionsPath (each with its default) into the configuration in force.
void LoadOnlineConfig(const QString &optionsPath);
const OnlineConfig &Online();

// base + path, joined as described above.
QUrl JoinUrl(const QString &base, const QString &path);
QUrl WebServerUrl(const QString &path);
QUrl UpdateServerUrl(const QString &path);

// The answer to one request.
struct HttpResult {
    bool ok = false;       // the whole answer arrived with a status below 400
    int status = 0;        // HTTP status, 0 without an answer
    QByteArray body;
    QString error;         // why it failed (for the session log)
    bool tooLarge = false; // the answer was longer than the request's limit: none of it is kept
};

// GET url through the proxy and wait for the whole answer (window events go on meanwhile, so
// callers guard against being run again). Sends Accept "text/html, */*" and the program's
// user agent. Gives up after timeoutMs without data. An answer longer than maxBytes (as its
// length is announced, or as it arrives) ends the request at once: every file the program
// fetches has a size that fits it, and memory stays bounded whatever a server sends.
inline constexpr qint64 kDefaultAnswerLimit = 1024 * 1024;
HttpResult HttpGet(const QUrl &url, const ProxySettings &proxy, qint64 maxBytes = kDefaultAnswerLimit,
                   int timeoutMs = 30000);

// The message of an answer refused for its size: "The server sent more than <limit> KB for
// <what>: it was refused." (language key "DownloadTooLarge").
QString TooLargeText(qint64 limit, const QString &what);


// The language files on the main web server: the folder's address answers the list of
// names, one a line; name + ".lang" in it is one file.
QUrl LanguageListUrl();
QUrl LanguageFileUrl(const QString &name);
// A list of names (at most 100 characters each) longer than this is refused.
inline constexpr qint64 kLanguageListLimit = 64 * 1024;
// Fetches the list through the proxy in force. Answers false (with the reason in error) when
// the request fails; *tooLarge tells a list longer than its limit.
bool FetchLanguageList(QStringList *names, QString *error = nullptr, bool *tooLarge = nullptr);
