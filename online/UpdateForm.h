#pragma once
// The update form: the proxy settings of every request (shown by "Proxy settings", without
// the Download button, modeless) and the program update (shown by the update entry, modal).

#include "core/FormOnFirstUse.h"
#include "online/WebAccess.h"
#include "ui_UpdateForm.h"

#include <QDialog>

class TUpdateForm : public QDialog, private Ui::TUpdateForm {
    Q_OBJECT
public:
    explicit TUpdateForm(QWidget *parent = nullptr);

    // Handlers.
    void FormShow();
    void FormClose();
    void ProxyCheckClick();
    void DownloadClick();

    // The settings as the controls hold them; ShowSettings puts settings into them (the
    // password only when it is known).
    ProxySettings ControlSettings() const;
    void ShowSettings(const ProxySettings &s, bool withPassword);
    // PasswordEdit holds the stored password (it is read from its store when the form is
    // first shown, or with the settings when the proxy is on).
    bool PasswordKnown() const { return passwordKnown_; }

    bool ProxyOnly = false;
    QString RemoteVersion = QStringLiteral("1");

    // The pause between the practitioner's go-ahead and the start of the updater (the window
    // stays responsive; tests shorten it).
    static int UpdaterStartDelayMs;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    bool startUpdater(const QString &folder);
    bool passwordKnown_ = false;
    bool downloading_ = false;
};

extern FormOnFirstUse<TUpdateForm> UpdateForm;
