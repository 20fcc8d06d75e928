/*
 * Edits the proxy settings and downloads a program update, and gives every request its proxy
 * through CurrentProxySettings. The form's controls are filled from StoredProxySettings when it is
 * made. The password is read from its store only when the form is first shown or when a request
 * needs it with the proxy on. When the dialog closes (done, then FormClose), the controls go to
 * Options.ini and to the stored settings, and the application proxy is applied again.
 * passwordKnown_ tells whether PasswordEdit holds the stored password; while it is false, the
 * empty field is never saved over the stored password.
 */
#include "online/UpdateForm.h"

#include "core/FileWrites.h"
#include "core/Form1.h"
#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "core/UserFolders.h"
#include "online/ProgramUpdate.h"
#include "online/ProxyStore.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Process.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

// The form is reached through this global; CurrentProxySettings only asks it for an existing form.
FormOnFirstUse<TUpdateForm> UpdateForm("UpdateForm");
// Five seconds unless a test lowers it; zero or less skips the pause.
int TUpdateForm::UpdaterStartDelayMs = 5000;

namespace {

QString optionsPath()
{
    // Every read and write of Options.ini in this file goes through this path in the data folder.
    return AppFolders().dataDir + QStringLiteral("/Options.ini");
}

} // namespace

TUpdateForm::TUpdateForm(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setupUi(this);
    // Made after start-up read the settings: the controls show them.
    ShowSettings(StoredProxySettings().settings, StoredProxySettings().passwordLoaded);
    // Connected after ShowSettings ran, so ShowSettings calls ProxyCheckClick itself to set the
    // enabled state.
    connect(ProxyCheck, &QAbstractButton::toggled, this, [this] { ProxyCheckClick(); });
    connect(Download, &QAbstractButton::clicked, this, [this] { DownloadClick(); });
}

void TUpdateForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TUpdateForm::done(int result)
{
    // Runs before the base closes the dialog, for accept and reject alike, so the settings are
    // saved however the form is left.
    FormClose();
    QDialog::done(result);
}

void TUpdateForm::FormShow()
{
    Download->setVisible(!ProxyOnly);
    // The password is read once per form: EnsureProxyPassword may ask the keyring, and a later
    // showing keeps what the user typed.
    if (!passwordKnown_) {
        EnsureProxyPassword(optionsPath());
        PasswordEdit->setText(StoredProxySettings().settings.password);
        passwordKnown_ = true;
    }
}

void TUpdateForm::FormClose()
{
    const ProxySettings s = ControlSettings();
    plat::IniFile ini(optionsPath());
    const QString section = QStringLiteral("Update");
    // Each write comes before "&& ok", so every key is still attempted after an earlier one
    // failed.
    bool ok = ini.writeString(section, QStringLiteral("Login"), s.login);
    ok = ini.writeString(section, QStringLiteral("Server"), s.server) && ok;
    ok = ini.writeInteger(section, QStringLiteral("Port"), s.port) && ok;
    ok = ini.writeInteger(section, QStringLiteral("Check"), s.use ? 1 : 0) && ok;
    StoredProxy &stored = StoredProxySettings();
    // Only a known password is saved. Saving the empty placeholder would erase the stored one.
    if (passwordKnown_) {
        ok = SaveProxyPassword(ini, s.password) && ok;
        stored.settings = s;
        stored.passwordLoaded = true;
    } else {
        // The unread password survives the copy of the controls' settings, which hold an empty
        // password.
        const QString password = stored.settings.password;
        stored.settings = s;
        stored.settings.password = password;
    }
    // A single message covers all failed writes, with the file's last error.
    if (!ok)
        SayFileNotWritten(ini.path(), ini.errorString(), this);
    // The form still exists here, so this applies the controls' settings, with the stored password
    // filled in when needed.
    ApplyApplicationProxy(CurrentProxySettings());
}

void TUpdateForm::ProxyCheckClick()
{
    const bool on = ProxyCheck->isChecked();
    // The eight proxy fields can be edited only while the proxy box is ticked.
    for (QWidget *w : std::initializer_list<QWidget *>{LoginLabel, LoginEdit, PasswordLabel, PasswordEdit, ServerLabel,
                                                        ServerEdit, PortLabel, PortEdit})
        w->setEnabled(on);
}

ProxySettings TUpdateForm::ControlSettings() const
{
    ProxySettings s;
    s.use = ProxyCheck->isChecked();
    s.login = LoginEdit->text();
    s.password = PasswordEdit->text();
    s.server = ServerEdit->text();
    s.port = PortEdit->value();
    return s;
}

void TUpdateForm::ShowSettings(const ProxySettings &s, bool withPassword)
{
    LoginEdit->setText(s.login);
    ServerEdit->setText(s.server);
    PortEdit->setValue(s.port);
    ProxyCheck->setChecked(s.use);
    ProxyCheckClick();
    // Without a known password the field is emptied and passwordKnown_ cleared, so FormShow reads
    // the password later.
    PasswordEdit->setText(withPassword ? s.password : QString());
    passwordKnown_ = withPassword;
}

void TUpdateForm::DownloadClick()
{
    // A second press while a download runs does nothing.
    if (downloading_)
        return;
    downloading_ = true;
    // processEvents shows the panel and the disabled button before the download blocks. HttpGet
    // keeps handling events meanwhile, which is why downloading_ guards this handler.
    Download->setEnabled(false);
    Panel1->setVisible(true);
    QApplication::processEvents();

    const QString folder = AppFolders().dataDir + QStringLiteral("/UpDate");
    // With no version recorded, the installed version counts as "1".
    const QString local = plat::IniFile(optionsPath())
                              .readString(QStringLiteral("settings"), QStringLiteral("version"), QStringLiteral("1"));
    const UpdateOutcome out = DownloadUpdate(Online().updateServer, folder, local, CurrentProxySettings());
    // An empty answer from the server also becomes "1". startUpdater later writes this value as
    // the installed version.
    RemoteVersion = out.remoteVersion.isEmpty() ? QStringLiteral("1") : out.remoteVersion;
    QApplication::processEvents();

    bool closeProgram = false;
    // Every outcome writes one log line. TooLarge, NotSecure and LocalError also show a message;
    // CheckFailed, UpToDate and DownloadFailed are only logged.
    switch (out.kind) {
    case UpdateOutcome::CheckFailed:
        WriteLog(QStringLiteral("Update: the update server did not answer (%1)").arg(out.error));
        break;
    case UpdateOutcome::UpToDate:
        WriteLog(QStringLiteral("Update: version %1 installed, the server offers %2: nothing to do").arg(local, RemoteVersion));
        break;
    case UpdateOutcome::DownloadFailed:
        WriteLog(QStringLiteral("Update: version %1 could not be downloaded (%2)").arg(RemoteVersion, out.error));
        break;
    case UpdateOutcome::TooLarge:
        WriteLog(QStringLiteral("Update: %1 refused (%2)").arg(out.tooLargeFile, out.error));
        plat::messageBox(TooLargeText(out.tooLargeLimit, out.tooLargeFile), LangText("ErrorTitle", "Error"), plat::MsgButtons::Ok,
                         plat::MsgIcon::None, this);
        break;
    case UpdateOutcome::NotSecure:
        WriteLog(QStringLiteral("Update: version %1 offered, not downloaded: %2").arg(RemoteVersion, out.error));
        plat::messageBox(LangText("UpdateNotSecure", "Version %1 is offered by an update server without https: "
                                                     "it was not downloaded.")
                             .arg(RemoteVersion),
                         LangText("Update1", "Update"), plat::MsgButtons::Ok, plat::MsgIcon::None, this);
        break;
    case UpdateOutcome::LocalError:
        WriteLog(QStringLiteral("Update: ") + out.error);
        plat::messageBox(Lang().value(QStringLiteral("ErrorConnect"), QStringLiteral("Error connect")),
                         LangText("ErrorTitle", "Error"), plat::MsgButtons::Ok, plat::MsgIcon::None, this);
        break;
    case UpdateOutcome::Downloaded: {
        WriteLog(QStringLiteral("Update: version %1 downloaded to %2").arg(RemoteVersion, folder));
        QStringList names;
        for (const QString &f : out.files)
            names.append(QDir::toNativeSeparators(f));
        // A language text is one line: the list of files goes between two texts.
        const QString question =
            LangText("UpdateDownloaded", "Version %1 of the program has been downloaded to %2:")
                .arg(RemoteVersion, QDir::toNativeSeparators(folder)) +
            u'\n' + names.join(u'\n') + QStringLiteral("\n\n") +
            LangText("UpdateStartNow", "Start the update now? The program will close.");
        if (plat::messageBox(question, LangText("Update1", "Update"), plat::MsgButtons::YesNo,
                             plat::MsgIcon::Question, this) == plat::MsgResult::Yes) {
            // The program closes only when the updater really started.
            closeProgram = startUpdater(folder);
        } else {
            WriteLog(QStringLiteral("Update: not started; the files stay in ") + folder);
        }
        break;
    }
    }

    // The panel, the button and the guard are restored for every outcome before the program may
    // close.
    Panel1->setVisible(false);
    Download->setEnabled(true);
    downloading_ = false;
    if (closeProgram) {
        // The program closes through its normal closing path, this form's first.
        done(QDialog::Accepted);
        // Form1 may not exist; then only this dialog closes.
        if (Form1)
            Form1->close();
    }
}

bool TUpdateForm::startUpdater(const QString &folder)
{
    // A local event loop waits, so the window still answers during the pause.
    if (UpdaterStartDelayMs > 0) {
        QEventLoop wait;
        QTimer::singleShot(UpdaterStartDelayMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    const UpdaterCommand cmd = UpdaterStartCommand(folder);
    // On failure the program stays open and the version in Options.ini is left as it was.
    if (!plat::startProgram(cmd.program, cmd.args, cmd.workDir)) {
        WriteLog(QStringLiteral("Update: the updater %1 could not be started").arg(cmd.args.join(u' ')));
        plat::messageBox(Lang().value(QStringLiteral("UpdateNotStarted"), QStringLiteral("The update %1 could not be started."))
                             .arg(QDir::toNativeSeparators(cmd.args.join(u' '))),
                         LangText("ErrorTitle", "Error"), plat::MsgButtons::Ok, plat::MsgIcon::Error, this);
        return false;
    }
    WriteLog(QStringLiteral("Update: started %1 %2").arg(cmd.program, cmd.args.join(u' ')));
    // The new version counts as installed once its updater runs.
    if (!plat::IniFile(optionsPath()).writeString(QStringLiteral("settings"), QStringLiteral("version"), RemoteVersion))
        WriteLog(QStringLiteral("Update: the version could not be written to Options.ini"));
    return true;
}

// The password is filled in only when the proxy is on and the form does not already hold the known
// password. For example, with the form open, passwordKnown_ false and the proxy ticked, the stored
// password replaces the controls' empty one.
ProxySettings CurrentProxySettings()
{
    // The form's controls while it exists; a request never makes the form.
    const TUpdateForm *form = UpdateForm.existing();
    ProxySettings s = form ? form->ControlSettings() : StoredProxySettings().settings;
    if (s.use && !(form && form->PasswordKnown())) {
        EnsureProxyPassword(optionsPath());
        s.password = StoredProxySettings().settings.password;
    }
    return s;
}

// Reads the stored settings again and, when the form exists, puts them into its controls. The
// password is shown only if it was loaded.
void LoadUpdateSettings(TUpdateForm *form)
{
    LoadStoredProxy(optionsPath());
    if (form) {
        const StoredProxy &stored = StoredProxySettings();
        form->ShowSettings(stored.settings, stored.passwordLoaded);
    }
}
