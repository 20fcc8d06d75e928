// Web pages on Qt WebEngine, as a plugin of the program (WebPage.h).

#include "online/WebPage.h"

#include <QAuthenticator>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QWebEngineHttpRequest>
#include <QWebEngineProfile>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <vector>

namespace {

// The web engine reads the application proxy when a profile first goes to the network, and
// learns of a later change only from a request that has already gone out the old way. So
// pages load through a profile made for the proxy in force: after a change, the next load
// moves its page to a new (off-the-record) profile. A profile left without pages is deleted.
class ProxyProfiles {
public:
    QWebEngineProfile *forProxy(const QNetworkProxy &proxy)
    {
        if (!current_ || !(proxy_ == proxy)) {
            QNetworkProxy::setApplicationProxy(proxy);
            proxy_ = proxy;
            QWebEngineProfile *left = current_;
            current_ = new QWebEngineProfile;
            entries_.push_back({current_, 0});
            dropIfUnused(left);
        }
        return current_;
    }
    void pageMade(QWebEngineProfile *p) { ++entry(p).pages; }
    void pageGone(QWebEngineProfile *p)
    {
        --entry(p).pages;
        dropIfUnused(p);
    }

private:
    struct Entry {
        QWebEngineProfile *profile;
        int pages;
    };
    Entry &entry(QWebEngineProfile *p)
    {
        for (Entry &e : entries_)
            if (e.profile == p)
                return e;
        static Entry none{nullptr, 0};
        return none;
    }
    void dropIfUnused(QWebEngineProfile *p)
    {
        if (!p || p == current_ || entry(p).pages > 0)
            return;
        std::erase_if(entries_, [p](const Entry &e) { return e.profile == p; });
        p->deleteLater(); // after the page that left it is gone
    }

    QWebEngineProfile *current_ = nullptr;
    QNetworkProxy proxy_;
    std::vector<Entry> entries_;
};

ProxyProfiles &profiles()
{
    static ProxyProfiles p;
    return p;
}

class EnginePage : public QWebEngineView, public WebPage {
public:
    EnginePage(QWidget *parent, const std::function<QNetworkProxy()> &proxy) : QWebEngineView(parent), proxy_(proxy) {}
    QWidget *widget() override { return this; }
    void load(const WebRequest &r) override
    {
        usePageFor(proxy_ ? proxy_() : QNetworkProxy(QNetworkProxy::NoProxy));
        QWebEngineHttpRequest request(r.url, r.post ? QWebEngineHttpRequest::Post : QWebEngineHttpRequest::Get);
        for (const auto &[name, value] : r.headers)
            request.setHeader(name, value);
        if (r.post)
            request.setPostData(r.body);
        QWebEngineView::load(request);
    }

private:
    // The page of this view belongs to the profile of the proxy.
    void usePageFor(const QNetworkProxy &proxy)
    {
        QWebEngineProfile *profile = profiles().forProxy(proxy);
        if (page_ && page_->profile() == profile)
            return;
        auto *next = new QWebEnginePage(profile, this);
        profiles().pageMade(profile);
        connect(next, &QObject::destroyed, [profile] { profiles().pageGone(profile); });
        connect(next, &QWebEnginePage::proxyAuthenticationRequired, this,
                [this](const QUrl &, QAuthenticator *auth, const QString &) {
                    const QNetworkProxy p = proxy_ ? proxy_() : QNetworkProxy();
                    auth->setUser(p.user());
                    auth->setPassword(p.password());
                });
        QPointer<QWebEnginePage> before = page_;
        setPage(next);
        page_ = next;
        if (before)
            before->deleteLater();
    }

    std::function<QNetworkProxy()> proxy_;
    QPointer<QWebEnginePage> page_;
};

class WebEnginePages : public QObject, public WebPagePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID Q7WebPagePlugin_iid)
    Q_INTERFACES(WebPagePlugin)
public:
    WebPage *createPage(QWidget *parent) override { return new EnginePage(parent, proxy_); }
    void setProxy(std::function<QNetworkProxy()> proxy) override { proxy_ = std::move(proxy); }

private:
    std::function<QNetworkProxy()> proxy_;
};

} // namespace

#include "WebEnginePages.moc"
