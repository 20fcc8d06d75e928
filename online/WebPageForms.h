#pragma once
// The four windows that show a page of the maker's main web server: the help, the manual,
// the update page and the user's page. Every showing sends its request again; the page
// itself is made (and the web engine loaded) when the window is first shown.

#include "core/FormOnFirstUse.h"
#include "online/WebPage.h"

#include <QDialog>

// Each window is modal over the whole program and closes on Escape, wherever the keyboard is
// (the web page keeps the keys it is given). A page's first request makes the surface the page
// draws on; the window is made for it when the request comes before the window is made. Made
// later, on screen, the window would be made anew, without its modality and its state.
class WebPageForm : public QDialog {
    Q_OBJECT
public:
    enum class Placement { Design, Maximised };
    // fillsWindow: the page follows the window's size (else the window sizes it).
    WebPageForm(const QString &objectName, const QString &caption, QSize designSize, bool fillsWindow,
                QWidget *parent, Placement placement = Placement::Design);

    // Every showing runs FormShow before the window goes on screen; maximised windows ask the
    // desktop for it then, at every showing.
    void setVisible(bool visible) override;

    // The window's page (made on first use).
    WebPage *Browser();
    // Loads a request in the page, through the proxy in force.
    void Navigate(const WebRequest &request);

    virtual void FormShow() = 0;

private:
    WebPage *browser_ = nullptr;
    Placement placement_;
};

class THelpForm : public WebPageForm {
    Q_OBJECT
public:
    explicit THelpForm(QWidget *parent = nullptr);
    void FormShow() override;
};

// The forms that post the field DEVICECODE; the opener sets PostedCode before showing them.
class PostingPageForm : public WebPageForm {
    Q_OBJECT
public:
    PostingPageForm(const QString &objectName, const QString &caption, QSize designSize, bool fillsWindow,
                    QWidget *parent, Placement placement = Placement::Design)
        : WebPageForm(objectName, caption, designSize, fillsWindow, parent, placement)
    {
        FormCreate();
    }
    void FormCreate() { PostedCode.clear(); }
    QString PostedCode;
};

class TManual : public PostingPageForm {
    Q_OBJECT
public:
    explicit TManual(QWidget *parent = nullptr);
    void FormShow() override;
};

class TUpdateUn : public PostingPageForm {
    Q_OBJECT
public:
    explicit TUpdateUn(QWidget *parent = nullptr);
    void FormShow() override;
};

class TMyPage : public PostingPageForm {
    Q_OBJECT
public:
    explicit TMyPage(QWidget *parent = nullptr);
    void FormShow() override;
    // The page is 10 narrower and 35 lower than the window.
    void FormResize();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

extern FormOnFirstUse<THelpForm> HelpForm;
extern FormOnFirstUse<TManual> Manual;
extern FormOnFirstUse<TUpdateUn> UpdateUn;
extern FormOnFirstUse<TMyPage> MyPage;
