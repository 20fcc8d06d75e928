/*
 * Declares the four window instances and implements their shared base. Showing a hidden window
 * runs its FormShow, which builds a request and passes it to Navigate, which applies the current
 * proxy and loads it in the page that Browser makes on first use. The subclasses differ in their
 * request: the three posting forms send PostedCode, and TMyPage sizes its own page because it has
 * no filling layout.
 */
#include "online/WebPageForms.h"

#include "core/LanguageTexts.h"
#include "online/PageHost.h"
#include "online/ProxyStore.h"
#include "online/WebRequests.h"

#include <QResizeEvent>
#include <QShortcut>
#include <QVBoxLayout>

// The names given here match the object names that the constructors set.
FormOnFirstUse<THelpForm> HelpForm("HelpForm");
FormOnFirstUse<TManual> Manual("Manual");
FormOnFirstUse<TUpdateUn> UpdateUn("UpdateUn");
FormOnFirstUse<TMyPage> MyPage("MyPage");

WebPageForm::WebPageForm(const QString &objectName, const QString &caption, QSize designSize, bool fillsWindow,
                         QWidget *parent, Placement placement)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      placement_(placement)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    resize(designSize);
    // With zero margins, a widget put into this layout covers the whole client area.
    if (fillsWindow) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The web page keeps the keys it is given from the window: Escape belongs to the window.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // A window shortcut fires while focus is anywhere inside this window, including inside the
    // page.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QDialog::reject);
}

void WebPageForm::setVisible(bool visible)
{
    // This runs only on the change from hidden to visible, so showing a window that is already
    // shown sends no second request.
    if (visible && !isVisible()) {
        if (placement_ == Placement::Maximised)
            setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowFullScreen)) | Qt::WindowMaximized);
        // Before the window is made: the page's request makes the page's drawing surface, and
        // the window is made for it from the start.
        FormShow();
    }
    QDialog::setVisible(visible);
}

WebPage *WebPageForm::Browser()
{
    if (!browser_)
        browser_ = CreateWebPageIn(this, QStringLiteral("WebBrowser1"), windowTitle());
    return browser_;
}

void WebPageForm::Navigate(const WebRequest &request)
{
    // The proxy is applied before every load, so a changed setting takes effect at the next
    // showing.
    ApplyApplicationProxy(CurrentProxySettings());
    Browser()->load(request);
}

THelpForm::THelpForm(QWidget *parent) : WebPageForm(QStringLiteral("HelpForm"), QString(), {692, 477}, true, parent) {}

void THelpForm::FormShow()
{
    Navigate(HelpPageRequest());
}

TManual::TManual(QWidget *parent)
    : PostingPageForm(QStringLiteral("Manual"), QStringLiteral("Manual"), {689, 475}, true, parent, Placement::Maximised)
{
}

void TManual::FormShow()
{
    Navigate(ManualRequest(PostedCode));
}

TUpdateUn::TUpdateUn(QWidget *parent)
    : PostingPageForm(QStringLiteral("UpdateUn"), QStringLiteral("Update"), {689, 475}, true, parent)
{
}

void TUpdateUn::FormShow()
{
    Navigate(UpdatePageRequest(PostedCode));
}

TMyPage::TMyPage(QWidget *parent)
    : PostingPageForm(QStringLiteral("MyPage"), Lang().value(QStringLiteral("MyPage"), QStringLiteral("My Page")),
                      {689, 475}, false, parent, Placement::Maximised)
{
}

void TMyPage::FormShow()
{
    // The page is sized before the load, because no layout sizes it. For the design size 689x475
    // this gives a page of 679x440.
    FormResize();
    Navigate(UserPageRequest(PostedCode));
}

void TMyPage::FormResize()
{
    // The clamp keeps the size at zero when the window is smaller than 10x35.
    Browser()->widget()->setGeometry(0, 0, std::max(0, width() - 10), std::max(0, height() - 35));
}

void TMyPage::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The isVisible guard matters because Browser() would make the page during the constructor's
    // resize(), before the window's first request.
    if (isVisible())
        FormResize();
}
