#pragma once
// Windows of the online services: update, web pages, online graph, forum agreement and messages.

<<<<<<< HEAD
#include "core/FormOnFirstUse.h"
#include "core/ShellForm.h"
#include "online/Form9.h"
#include "online/UpdateForm.h"
#include "online/WebPageForms.h"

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

extern FormOnFirstUse<TfmAgreement> fmAgreement;
extern FormOnFirstUse<TfmSendMessage> fmSendMessage;
=======
#include "online/ForumDialogs.h"
#include "online/Form9.h"
#include "online/UpdateForm.h"
#include "online/WebPageForms.h"
>>>>>>> main
