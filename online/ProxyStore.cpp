/*
 * Keeps the proxy settings and password. The password lives in the desktop keyring through
 * QtKeychain when one answers; otherwise it goes in Options.ini [Update] Password, with the file
 * limited to its owner. LoadStoredProxy reads login, server, port and Check into the shared
 * StoredProxy, loads the password only when needed, and applies the result. EnsureProxyPassword
 * loads the password at most once, until LoadStoredProxy resets the flag.
 */
#include "online/ProxyStore.h"

#include "core/SessionLog.h"
#include "platform/IniFile.h"
#include "platform/SessionBus.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <qt6keychain/keychain.h>


namespace {

const QString kService = QStringLiteral("Q7");
const QString kUpdate = QStringLiteral("Update");
const QString kPassword = QStringLiteral("Password");

// Runs a keychain job to its end (window events go on meanwhile). A keyring that has not
// answered within the time (a locked keyring waiting for the user gets plenty) counts as
// none.
QKeychain::Error runJob(QKeychain::Job &job)
{
    // The job lives on the caller's stack, so it must not delete itself when finished.
    job.setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    job.start();
    // A job that finished inside start() has already run the handler before the loop exists, so
    // the loop is entered only when the job is still waiting.
    if (!finished)
        loop.exec();
    // A timed-out job reports NoBackendAvailable, which outcome turns into Unavailable.
    return finished ? job.error() : QKeychain::NoBackendAvailable;
}

class DesktopKeyring : public SecretStore {
public:
    DesktopKeyring() : absent_(!SessionBusRunning()) {}
    Result read(const QString &key, QString *value) override
    {
        if (absent_)
            return Result::Unavailable;
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(key);
        const QKeychain::Error e = runJob(job);
        if (e == QKeychain::NoError) {
            *value = job.textData();
            return Result::Ok;
        }
        return outcome(e);
    }
    Result write(const QString &key, const QString &value) override
    {
        if (absent_)
            return Result::Unavailable;
        QKeychain::WritePasswordJob job(kService);
        job.setKey(key);
        job.setTextData(value);
        return outcome(runJob(job));
    }
    Result remove(const QString &key) override
    {
        if (absent_)
            return Result::Unavailable;
        QKeychain::DeletePasswordJob job(kService);
        job.setKey(key);
        return outcome(runJob(job));
    }

private:
    Result outcome(QKeychain::Error e)
    {
        switch (e) {
        case QKeychain::NoError:
            return Result::Ok;
        case QKeychain::EntryNotFound:
            return Result::NotFound;
        default:
            // Any other error marks the keyring absent for this object's life, so later calls
            // answer Unavailable without waiting again.
            absent_ = true;
            return Result::Unavailable;
        }
    }
    bool absent_;
};

std::unique_ptr<SecretStore> &store()
{
    static std::unique_ptr<SecretStore> s;
    return s;
}

void logStore(bool keyring)
{
    WriteLog(keyring ? QStringLiteral("Proxy password: kept in the desktop keyring")
                     : QStringLiteral("Proxy password: no desktop keyring; kept in Options.ini, readable by its owner alone"));
}

} // namespace

bool SessionBusRunning()
{
    return plat::sessionBusRunning();
}

std::unique_ptr<SecretStore> MakeDesktopKeyring()
{
    return std::make_unique<DesktopKeyring>();
}

SecretStore &ProxySecretStore()
{
    if (!store())
        store() = MakeDesktopKeyring();
    return *store();
}

// An empty pointer makes the next ProxySecretStore call build the desktop keyring again.
void SetProxySecretStore(std::unique_ptr<SecretStore> s)
{
    store() = std::move(s);
}

void MakeOwnerOnly(const QString &path)
{
    // Clears group and other permissions; a missing file is left alone.
    if (QFile::exists(path))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

QString LoadProxyPassword(plat::IniFile &options)
{
    const QString inFile = options.readString(kUpdate, kPassword);
    SecretStore &keyring = ProxySecretStore();
    if (!inFile.isEmpty()) {
        // A password still in the file moves to the keyring and is deleted from the file. If the
        // keyring refuses it, it stays in the file and the file is limited to its owner. Either
        // way the file's value is returned.
        if (keyring.write(QLatin1String(kProxyPasswordKey), inFile) == SecretStore::Result::Ok) {
            options.deleteKey(kUpdate, kPassword);
            WriteLog(QStringLiteral("Proxy password: moved from Options.ini to the desktop keyring"));
        } else {
            MakeOwnerOnly(options.path());
            logStore(false);
        }
        return inFile;
    }
    QString value;
    switch (keyring.read(QLatin1String(kProxyPasswordKey), &value)) {
    case SecretStore::Result::Ok:
        logStore(true);
        return value;
    case SecretStore::Result::NotFound:
        logStore(true);
        return QString();
    case SecretStore::Result::Unavailable:
        logStore(false);
        return QString();
    }
    return QString();
}

bool SaveProxyPassword(plat::IniFile &options, const QString &password)
{
    SecretStore &keyring = ProxySecretStore();
    const SecretStore::Result r = password.isEmpty() ? keyring.remove(QLatin1String(kProxyPasswordKey))
                                                     : keyring.write(QLatin1String(kProxyPasswordKey), password);
    // Ok or NotFound means the keyring answered (removing an absent entry counts), so any copy
    // left in the file is deleted.
    if (r != SecretStore::Result::Unavailable) {
        logStore(true);
        return !options.valueExists(kUpdate, kPassword) || options.deleteKey(kUpdate, kPassword);
    }
    logStore(false);
    // Without a keyring even an empty password is written, overwriting an older one in the file.
    const bool ok = options.writeString(kUpdate, kPassword, password);
    MakeOwnerOnly(options.path());
    return ok;
}

StoredProxy &StoredProxySettings()
{
    static StoredProxy s;
    return s;
}

void LoadStoredProxy(const QString &optionsPath)
{
    LoadOnlineConfig(optionsPath);
    plat::IniFile ini(optionsPath);
    ProxySettings &s = StoredProxySettings().settings;
    s.login = ini.readString(kUpdate, QStringLiteral("Login"));
    s.server = ini.readString(kUpdate, QStringLiteral("Server"));
    const QString portText = ini.readString(kUpdate, QStringLiteral("Port"), QStringLiteral("0"));
    bool ok = false;
    const int port = portText.trimmed().toInt(&ok, 10);
    // Only a whole number from 0 to 65535 is kept: " 8080" gives 8080, while "70000" or "abc"
    // gives 0 and a log line.
    if (ok && port >= 0 && port <= 65535) {
        s.port = port;
    } else {
        s.port = 0;
        WriteLog(QStringLiteral("Options.ini [Update] Port \"%1\" is no port number: ignored").arg(portText));
    }
    s.use = ini.readInteger(kUpdate, QStringLiteral("Check"), 0) == 1;
    s.password.clear();
    // Cleared so that a reload reads the password again instead of keeping the old one.
    StoredProxySettings().passwordLoaded = false;
    // When the proxy is off and the file holds no password, the keyring is not touched now;
    // EnsureProxyPassword loads the password when called later.
    if (s.use || !ini.readString(kUpdate, kPassword).isEmpty())
        EnsureProxyPassword(optionsPath);
    ApplyApplicationProxy(s);
}

void EnsureProxyPassword(const QString &optionsPath)
{
    StoredProxy &sp = StoredProxySettings();
    if (sp.passwordLoaded)
        return;
    plat::IniFile ini(optionsPath);
    sp.settings.password = LoadProxyPassword(ini);
    sp.passwordLoaded = true;
}
