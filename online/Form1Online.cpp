// The online menu entries of the main window and its internet panel.

#include "core/Form1.h"

#include "core/SessionLog.h"
#include "device/DeviceSearch.h"
#include "online/ForumPage.h"
#include "online/OnlineForms.h"
#include "online/ProxyStore.h"
#include "online/WebRequests.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QShortcut>

void TForm1::connectOnline()
{
    connect(MyPage2, &QAction::triggered, this, &TForm1::MyPage2Click);
    // The entries under "Online graphs" are hidden, so their shortcut belongs to the window:
    // Ctrl+Alt+F runs the parent entry's action (the online graph) and then the internet
    // panel, as a menu's shortcut search does.
    Internetpanel1->setShortcutContext(Qt::WidgetShortcut);
    auto *internetPanel = new QShortcut(Internetpanel1->shortcut(), this);
    connect(internetPanel, &QShortcut::activated, this, [this] {
        const MeasuringRouteHold route(Measuring);
        Onlinegraphs1Click();
        Internetpanel1Click();
    });
}

void TForm1::U1Click()
{
    if (!UpdateUn)
        return;
    UpdateUn->PostedCode = DeviceCode;
    UpdateUn->exec();
}

void TForm1::Update1Click()
{
    if (!UpdateForm)
        return;
    UpdateForm->ProxyOnly = false;
    UpdateForm->exec();
}

void TForm1::Proxysettings1Click()
{
    if (!UpdateForm)
        return;
    UpdateForm->ProxyOnly = true;
    UpdateForm->show();
    UpdateForm->raise();
}

void TForm1::Manual1Click()
{
    if (!Manual)
        return;
    Manual->PostedCode = DeviceCode;
    Manual->exec();
}

void TForm1::MyPage2Click()
{
    if (!MyPage)
        return;
    MyPage->PostedCode = StrDeviceID;
    MyPage->exec();
}

void TForm1::Onlinegraphs1Click()
{
    if (Form9)
        Form9->exec();
}

void TForm1::SendMessage1Click()
{
    if (fmSendMessage)
        fmSendMessage->exec();
}

void TForm1::Internetpanel1Click()
{
    // Nothing of the page in use runs behind the agreement and the message box; a refused
    // agreement leaves that page as it is.
    const MeasuringRouteHold route(Measuring);
    if (!fmAgreement || fmAgreement->exec() != 1)
        return;
    if (fmSendMessage)
        fmSendMessage->exec();
    // The page left is finished as every page switch finishes it, before anything changes.
    LeaveSteps steps;
    steps.treatment = steps.reminders = steps.interview = steps.measuring = true;
    LeavePage(steps);
    PageCode = pcInternetPanel;
    EnsurePage(Page::Forum);
    ShowOnlyPanel(ForumPanel);
    SetPageButtonDown(nullptr); // the forum has no button of its own
    CancelClientEdit();
    FillForumPage();
}

void TForm1::makeForumPage()
{
    Forum = new ForumPage(ForumPanel);
    connect(Forum->Button1, &QAbstractButton::clicked, this, &TForm1::Button1Click);
}

void TForm1::FillForumPage()
{
    if (PageCode == pcReminders)
        Finishers.SaveRemind();
    PageCode = pcInternetPanel;
    EnsurePage(Page::Forum);
    Forum->reMessage->clear();
    QList<TForumGraph> list;
    QString error;
    const bool loaded = LoadForumGraphs(QDir::current().filePath(QStringLiteral("graphs.txt")), &list, &error);
    Forum->ShowForumClients(list);
    if (!loaded) {
        WriteLog(QStringLiteral("ERROR ") + error);
        plat::messageBox(error, QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error, this);
    }
}

void TForm1::Button1Click()
{
    if (!Forum)
        return;
    ApplyApplicationProxy(CurrentProxySettings());
    Forum->Browser()->load(ForumLoginRequest(Online().forumUser, Online().forumPassword));
}
