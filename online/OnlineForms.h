#pragma once
// Windows of the online services: update, web pages, online graph, forum agreement and messages.

#include "core/FormOnFirstUse.h"
#include "core/ShellForm.h"

class TUpdateForm : public ShellForm {
    Q_OBJECT
public:
    explicit TUpdateForm(QWidget *parent = nullptr) : ShellForm(QStringLiteral("UpdateForm"), QStringLiteral("Update"), parent) {}
};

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

extern FormOnFirstUse<TUpdateForm> UpdateForm;
extern FormOnFirstUse<TMyPage> MyPage;
extern FormOnFirstUse<THelpForm> HelpForm;
extern FormOnFirstUse<TManual> Manual;
extern FormOnFirstUse<TUpdateUn> UpdateUn;
extern FormOnFirstUse<TForm9> Form9;
extern FormOnFirstUse<TfmAgreement> fmAgreement;
extern FormOnFirstUse<TfmSendMessage> fmSendMessage;
