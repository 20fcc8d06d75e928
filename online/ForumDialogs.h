#pragma once
// The two dialogs before the internet panel: the agreement (result 1 agreed, 2 refused) and
// the message to a doctor, which keeps the doctor's name and e-mail in Options.ini
// [SendMessage] when "remember" is ticked. Neither sends anything.

#include "core/FormOnFirstUse.h"
#include "ui_fmAgreement.h"
#include "ui_fmSendMessage.h"

#include <QDialog>

class TfmAgreement : public QDialog, private Ui::TfmAgreement {
    Q_OBJECT
public:
    explicit TfmAgreement(QWidget *parent = nullptr);
    void lbAgreeClick() { done(1); }
    void lbDisagreeClick() { done(2); }
};

class TfmSendMessage : public QDialog, private Ui::TfmSendMessage {
    Q_OBJECT
public:
    explicit TfmSendMessage(QWidget *parent = nullptr);

    void FormShow();
    void cbRemDrClick();
    void lbAgreeClick();
    void LoadDoctor();
    void SaveDoctor();

protected:
    void showEvent(QShowEvent *event) override;
};

extern FormOnFirstUse<TfmAgreement> fmAgreement;
extern FormOnFirstUse<TfmSendMessage> fmSendMessage;
