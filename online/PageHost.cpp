#include "online/PageHost.h"

#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "online/ProxyStore.h"
#include "platform/Folders.h"
#include "platform/Process.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QVBoxLayout>

QT_BEGIN_NAMESPACE
// Qt's own (QtGui exports it; the web engine sets the context it shares this way).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace {

QOpenGLContext *ownShareContext = nullptr;

void forgetShareContext()
{
    if (QOpenGLContext::globalShareContext() == ownShareContext)
        qt_gl_set_global_share_context(nullptr);
    delete ownShareContext;
    ownShareContext = nullptr;
}

// The web engine draws in OpenGL contexts shared with the windows' own, through the context
// every one of them shares: made here, before the engine's library is loaded (as the engine
// itself would make it when started with the program), and not at start-up. Without OpenGL
// (offscreen) the context stays invalid and the engine draws without it.
void shareOpenGLContexts()
{
    if (QOpenGLContext::globalShareContext())
        return;
    ownShareContext = new QOpenGLContext;
    ownShareContext->create();
    qt_gl_set_global_share_context(ownShareContext);
    qAddPostRoutine(forgetShareContext);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

std::function<WebPage *(QWidget *)> &factory()
{
    static std::function<WebPage *(QWidget *)> f;
    return f;
}

struct PluginState {
    bool tried = false;
    WebPagePlugin *plugin = nullptr;
    QString error;
};

PluginState &state()
{
    static PluginState s;
    return s;
}

WebPagePlugin *plugin()
{
    PluginState &s = state();
    if (s.tried)
        return s.plugin;
    s.tried = true;
    shareOpenGLContexts();
    QPluginLoader loader(WebPagePluginPath());
    QObject *instance = loader.instance();
    s.plugin = instance ? qobject_cast<WebPagePlugin *>(instance) : nullptr;
    if (!s.plugin) {
        s.error = instance ? QStringLiteral("not a web page plugin") : loader.errorString();
        WriteLog(QStringLiteral("Web pages: %1 not loaded (%2)").arg(WebPagePluginPath(), s.error));
        return nullptr;
    }
    WriteLog(QStringLiteral("Web pages: loaded ") + WebPagePluginPath());
    s.plugin->setProxy([] { return ToNetworkProxy(CurrentProxySettings()); });
    return s.plugin;
}

// Without the web engine: the address, linked for plain pages.
class AddressPage : public QLabel, public WebPage {
public:
    explicit AddressPage(QWidget *parent) : QLabel(parent)
    {
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        setTextInteractionFlags(Qt::TextBrowserInteraction);
        connect(this, &QLabel::linkActivated, this, [](const QString &link) { plat::shellOpen(link); });
    }
    QWidget *widget() override { return this; }
    void load(const WebRequest &r) override
    {
        const QString address = r.url.toString().toHtmlEscaped();
        QString text = LangText("WebPagesNotShown", "Web pages cannot be shown in this window.").toHtmlEscaped() +
                       QStringLiteral("<br><br>");
        text += r.post ? address
                       : QStringLiteral("<a href=\"%1\">%2</a>").arg(QString::fromLatin1(r.url.toEncoded()).toHtmlEscaped(), address);
        setText(text);
    }
};

} // namespace

QString WebPagePluginPath()
{
    return plat::programDir() + QStringLiteral("/q7webpages.so");
}

bool WebPagePluginLoaded()
{
    return state().plugin != nullptr;
}

void SetWebPageFactory(std::function<WebPage *(QWidget *)> f)
{
    factory() = std::move(f);
}

WebPage *CreateWebPage(QWidget *parent)
{
    if (factory())
        return factory()(parent);
    if (WebPagePlugin *p = plugin())
        return p->createPage(parent);
    return new AddressPage(parent);
}

WebPage *CreateWebPageIn(QWidget *holder, const QString &objectName, const QString &accessibleName)
{
    WebPage *page = CreateWebPage(holder);
    page->widget()->setObjectName(objectName);
    page->widget()->setAccessibleName(accessibleName);
    if (holder->layout())
        holder->layout()->addWidget(page->widget());
    // A child made under a parent already on screen stays hidden until shown (a layout shows
    // it later, a holder without one never would); under a hidden parent it shows with it.
    page->widget()->show();
    return page;
}
