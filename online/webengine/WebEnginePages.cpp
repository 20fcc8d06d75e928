// Web pages on Qt WebEngine, as a plugin of the program (WebPage.h).

#include "online/WebPage.h"

#include <QAuthenticator>
#include <QObject>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

class EnginePage : public QWebEngineView, public WebPage {
public:
    EnginePage(QWidget *parent, const std::function<std::pair<QString, QString>()> &proxyLogin)
        : QWebEngineView(parent)
    {
        connect(page(), &QWebEnginePage::proxyAuthenticationRequired, this,
                [proxyLogin](const QUrl &, QAuthenticator *auth, const QString &) {
                    if (!proxyLogin)
                        return;
                    const auto [user, password] = proxyLogin();
                    auth->setUser(user);
                    auth->setPassword(password);
                });
    }
    QWidget *widget() override { return this; }
    void load(const WebRequest &r) override
    {
        QWebEngineHttpRequest request(r.url, r.post ? QWebEngineHttpRequest::Post : QWebEngineHttpRequest::Get);
        for (const auto &[name, value] : r.headers)
            request.setHeader(name, value);
        if (r.post)
            request.setPostData(r.body);
        QWebEngineView::load(request);
    }
};

class WebEnginePages : public QObject, public WebPagePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID Q7WebPagePlugin_iid)
    Q_INTERFACES(WebPagePlugin)
public:
    WebPage *createPage(QWidget *parent) override { return new EnginePage(parent, proxyLogin_); }
    void setProxyLogin(std::function<std::pair<QString, QString>()> login) override { proxyLogin_ = std::move(login); }

private:
    std::function<std::pair<QString, QString>()> proxyLogin_;
};

} // namespace

#include "WebEnginePages.moc"
