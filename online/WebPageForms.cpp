#include "online/WebPageForms.h"

#include "core/LanguageTexts.h"
#include "online/PageHost.h"
#include "online/ProxyStore.h"
#include "online/WebRequests.h"

#include <QResizeEvent>
#include <QVBoxLayout>

FormOnFirstUse<THelpForm> HelpForm("HelpForm");
FormOnFirstUse<TManual> Manual("Manual");
FormOnFirstUse<TUpdateUn> UpdateUn("UpdateUn");
FormOnFirstUse<TMyPage> MyPage("MyPage");

WebPageForm::WebPageForm(const QString &objectName, const QString &caption, QSize designSize, bool fillsWindow,
                         QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    resize(designSize);
    if (fillsWindow) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
}

WebPage *WebPageForm::Browser()
{
    if (!browser_)
        browser_ = CreateWebPageIn(this, QStringLiteral("WebBrowser1"), windowTitle());
    return browser_;
}

void WebPageForm::Navigate(const WebRequest &request)
{
    ApplyApplicationProxy(CurrentProxySettings());
    Browser()->load(request);
}

void WebPageForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

THelpForm::THelpForm(QWidget *parent) : WebPageForm(QStringLiteral("HelpForm"), QString(), {692, 477}, true, parent) {}

void THelpForm::FormShow()
{
    Navigate(HelpPageRequest());
}

TManual::TManual(QWidget *parent) : PostingPageForm(QStringLiteral("Manual"), QStringLiteral("Manual"), {689, 475}, true, parent)
{
    setWindowState(Qt::WindowMaximized);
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
                      {689, 475}, false, parent)
{
    setWindowState(Qt::WindowMaximized);
}

void TMyPage::FormShow()
{
    FormResize();
    Navigate(UserPageRequest(PostedCode));
}

void TMyPage::FormResize()
{
    Browser()->widget()->setGeometry(0, 0, std::max(0, width() - 10), std::max(0, height() - 35));
}

void TMyPage::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (isVisible())
        FormResize();
}
