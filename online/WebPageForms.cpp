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
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      fillsWindow_(fillsWindow)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    resize(designSize);
    if (fillsWindow_) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
    }
}

WebPage *WebPageForm::Browser()
{
    if (!browser_) {
        browser_ = CreateWebPage(this);
        browserWidget_ = browser_->widget();
        browserWidget_->setObjectName(QStringLiteral("WebBrowser1"));
        browserWidget_->setAccessibleName(windowTitle());
        if (layout_)
            layout_->addWidget(browserWidget_);
    }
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

TManual::TManual(QWidget *parent) : WebPageForm(QStringLiteral("Manual"), QStringLiteral("Manual"), {689, 475}, true, parent)
{
    setWindowState(Qt::WindowMaximized);
    FormCreate();
}

void TManual::FormShow()
{
    Navigate(ManualRequest(PostedCode));
}

TUpdateUn::TUpdateUn(QWidget *parent)
    : WebPageForm(QStringLiteral("UpdateUn"), QStringLiteral("Update"), {689, 475}, true, parent)
{
    FormCreate();
}

void TUpdateUn::FormShow()
{
    Navigate(UpdatePageRequest(PostedCode));
}

TMyPage::TMyPage(QWidget *parent)
    : WebPageForm(QStringLiteral("MyPage"), Lang().value(QStringLiteral("MyPage"), QStringLiteral("My Page")), {689, 475},
                  false, parent)
{
    setWindowState(Qt::WindowMaximized);
    FormCreate();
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
