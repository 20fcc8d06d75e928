/*
 * Runs the agreement and doctor-message dialogs. The agreement closes with 1 or 2 from its two
 * buttons. The message dialog clears its text on each show the program asks for, and refills
 * doctor and e-mail from Options.ini [SendMessage] when RemDr is true there. Ticking the remember
 * box, or agreeing with it ticked, writes both fields and RemDr back to the file.
 */
#include "online/ForumDialogs.h"

#include "core/FileWrites.h"
#include "core/SessionLog.h"
#include "core/UserFolders.h"
#include "online/ProxyStore.h"
#include "platform/IniFile.h"

#include <QScrollBar>
#include <QShowEvent>

FormOnFirstUse<TfmAgreement> fmAgreement("fmAgreement");
FormOnFirstUse<TfmSendMessage> fmSendMessage("fmSendMessage");

namespace {

const QString kSection = QStringLiteral("SendMessage");

QString optionsPath()
{
    return AppFolders().dataDir + QStringLiteral("/Options.ini");
}

} // namespace

TfmAgreement::TfmAgreement(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setupUi(this);
    setFixedSize(596, 410);
    connect(lbAgree, &QAbstractButton::clicked, this, [this] { lbAgreeClick(); });
    connect(lbDisagree, &QAbstractButton::clicked, this, [this] { lbDisagreeClick(); });
}

TfmSendMessage::TfmSendMessage(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setupUi(this);
    setFixedSize(575, 450);
    reMessage->verticalScrollBar()->setObjectName(QStringLiteral("MessageScrollBar"));
    connect(cbRemDr, &QAbstractButton::clicked, this, [this] { cbRemDrClick(); });
    connect(lbAgree, &QAbstractButton::clicked, this, [this] { lbAgreeClick(); });
}

void TfmSendMessage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring from minimized; skipping
    // them keeps a half-written message.
    if (!event->spontaneous())
        FormShow();
}

void TfmSendMessage::FormShow()
{
    reMessage->clear();
    LoadDoctor();
}

void TfmSendMessage::LoadDoctor()
{
    const plat::IniFile ini(optionsPath());
    if (!ini.readBool(kSection, QStringLiteral("RemDr"), false))
        return;
    edDoctor->setText(ini.readString(kSection, QStringLiteral("Doctor")));
    edEmail->setText(ini.readString(kSection, QStringLiteral("Email")));
}

void TfmSendMessage::SaveDoctor()
{
    plat::IniFile ini(optionsPath());
    // Each write is attempted even after an earlier one fails, since the call comes before && ok;
    // one message then reports any failure.
    bool ok = ini.writeBool(kSection, QStringLiteral("RemDr"), true);
    ok = ini.writeString(kSection, QStringLiteral("Doctor"), edDoctor->text()) && ok;
    ok = ini.writeString(kSection, QStringLiteral("Email"), edEmail->text()) && ok;
    MakeOwnerOnly(ini.path()); // a person's name and address: for the owner's eyes only
    if (!ok)
        SayFileNotWritten(ini.path(), ini.errorString(), this);
}

// Unticking saves nothing and leaves RemDr true in the file, so the stored fields still load at
// the next show.
void TfmSendMessage::cbRemDrClick()
{
    if (cbRemDr->isChecked())
        SaveDoctor();
}

void TfmSendMessage::lbAgreeClick()
{
    if (cbRemDr->isChecked())
        SaveDoctor();
    done(1);
}
