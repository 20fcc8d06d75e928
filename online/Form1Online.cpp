// The online menu entries of the main window.

#include "core/Form1.h"

#include "device/DeviceSearch.h"
#include "online/OnlineForms.h"

#include <QAction>

void TForm1::connectOnline()
{
    connect(MyPage2, &QAction::triggered, this, &TForm1::MyPage2Click);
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
    if (fmAgreement && fmAgreement->exec() == QDialog::Accepted) {
        if (fmSendMessage)
            fmSendMessage->exec();
        ShowOnlyPanel(ForumPanel);
        CancelClientEdit();
    }
    if (PageCode == pcReminders)
        Finishers.SaveRemind();
    PageCode = pcInternetPanel;
}
