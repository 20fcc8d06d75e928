#pragma once
// One embedded web page in a window, and the plugin that makes such pages. The program
// itself knows only this interface; the web engine lives in the plugin library
// "q7webpages.so" beside the program, loaded the first time a page is opened (PageHost.h).

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QWidget;

// What a page loads: a plain request, or a form post with its body and headers.
struct WebRequest {
    QUrl url;
    bool post = false;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    bool operator==(const WebRequest &) const = default;
};

class WebPage {
public:
    virtual ~WebPage() = default;
    // The page's widget; the parent given at its creation owns it (and with it this page).
    virtual QWidget *widget() = 0;
    // Loads the request; returns at once, the page loads on its own.
    virtual void load(const WebRequest &request) = 0;
};

class WebPagePlugin {
public:
    virtual ~WebPagePlugin() = default;
    // A new page inside parent.
    virtual WebPage *createPage(QWidget *parent) = 0;
    // The proxy in force, with its login: asked at every load, so that the first page after a
    // change of the proxy goes through the new one.
    virtual void setProxy(std::function<QNetworkProxy()> proxy) = 0;
};

#define Q7WebPagePlugin_iid "org.vantrel.q7.WebPagePlugin/2"
Q_DECLARE_INTERFACE(WebPagePlugin, Q7WebPagePlugin_iid)
