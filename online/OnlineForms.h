#pragma once
// Windows of the online services: update, web pages, online graph, forum agreement and messages.

#include "core/ShellForm.h"
#include "online/UpdateForm.h"

class TMyPage : public ShellForm {
    Q_OBJECT
public:
    explicit TMyPage(QWidget *parent = nullptr) : ShellForm(QStringLiteral("MyPage"), QStringLiteral("My Page"), parent) {}
};

class THelpForm : public ShellForm {
    Q_OBJECT
public:
    explicit THelpForm(QWidget *parent = nullptr) : ShellForm(QStringLiteral("HelpForm"), QStringLiteral("Help"), parent) {}
};

class TManual : public ShellForm {
    Q_OBJECT
public:
    explicit TManual(QWidget *parent = nullptr) : ShellForm(QStringLiteral("Manual"), QStringLiteral("Manual"), parent) {}
};

class TUpdateUn : public ShellForm {
    Q_OBJECT
public:
    explicit TUpdateUn(QWidget *parent = nullptr) : ShellForm(QStringLiteral("UpdateUn"), QStringLiteral("Update"), parent) {}
};

class TForm9 : public ShellForm {
    Q_OBJECT
public:
    explicit TForm9(QWidget *parent = nullptr) : ShellForm(QStringLiteral("Form9"), QStringLiteral("Online graph"), parent) {}
};

class TfmAgreement : public ShellForm {
    Q_OBJECT
public:
    explicit TfmAgreement(QWidget *parent = nullptr) : ShellForm(QStringLiteral("fmAgreement"), QStringLiteral("Agreement"), parent) {}
};

class TfmSendMessage : public ShellForm {
    Q_OBJECT
public:
    explicit TfmSendMessage(QWidget *parent = nullptr) : ShellForm(QStringLiteral("fmSendMessage"), QStringLiteral("Send message"), parent) {}
};

extern TMyPage *MyPage;
extern THelpForm *HelpForm;
extern TManual *Manual;
extern TUpdateUn *UpdateUn;
extern TForm9 *Form9;
extern TfmAgreement *fmAgreement;
extern TfmSendMessage *fmSendMessage;
