#pragma once
// Where the proxy settings live between runs and while the program runs.
//
// Options.ini [Update] keeps Login, Server, Port and Check. The password goes to the desktop
// keyring (QtKeychain) and not to Options.ini; a password still found in Options.ini moves to
// the keyring. Where no keyring service runs (a bare window manager, a build machine), the
// password stays in Options.ini, the file is made readable by its owner alone, and the
// session log says which store is used. The password itself is never logged.

#include "online/WebAccess.h"

#include <memory>

namespace plat {
class IniFile;
}

// A store of secrets by key.
class SecretStore {
public:
    enum class Result { Ok, NotFound, Unavailable };
    virtual ~SecretStore() = default;
    virtual Result read(const QString &key, QString *value) = 0;
    virtual Result write(const QString &key, const QString &value) = 0;
    virtual Result remove(const QString &key) = 0;
};

// The desktop keyring through QtKeychain (service "Q7"). Once it has answered that no keyring
// runs, it answers Unavailable at once for the rest of the run. Without a running session bus
// (SessionBusRunning) it answers Unavailable without asking: a keyring service is reached over
// the desktop's session bus, and asking without one would have D-Bus start a bus of its own
// (dbus-launch's autolaunch), which holds no keyring and outlives the program.
std::unique_ptr<SecretStore> MakeDesktopKeyring();

// Whether the desktop's session bus runs (plat::sessionBusRunning).
bool SessionBusRunning();

// The store the proxy password uses: the desktop keyring unless a test installed another.
SecretStore &ProxySecretStore();
void SetProxySecretStore(std::unique_ptr<SecretStore> store);

inline constexpr const char *kProxyPasswordKey = "proxy-password";

// The proxy password: Options.ini's when it holds one (moved to the keyring when one runs),
// else the keyring's. Writes one log line naming the store.
QString LoadProxyPassword(plat::IniFile &options);
// Keeps the password in the keyring (and none in Options.ini), or, without a keyring, in
// Options.ini made readable by its owner alone. Answers false when neither could be written.
bool SaveProxyPassword(plat::IniFile &options, const QString &password);

// Makes a file readable and writable by its owner alone.
void MakeOwnerOnly(const QString &path);

// The proxy settings as stored (Options.ini and the password's store). Without a loaded
// password only the other settings are known until the password is asked for.
struct StoredProxy {
    ProxySettings settings;
    bool passwordLoaded = false;
};
StoredProxy &StoredProxySettings();

// The settings every request uses, at the moment of the request: the update form's controls
// while that form exists, else the stored settings (the password read when first needed).
ProxySettings CurrentProxySettings();

// Reads Options.ini [Update] (a Port that is no number is ignored with a log line) into the
// stored settings; reads the password only when the proxy is on or Options.ini still holds
// one. Also reads the web addresses (LoadOnlineConfig) and applies the proxy to the
// application.
void LoadStoredProxy(const QString &optionsPath);
// Makes sure the stored password has been read.
void EnsureProxyPassword(const QString &optionsPath);
