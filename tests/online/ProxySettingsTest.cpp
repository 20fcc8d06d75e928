// The proxy settings: Options.ini [Update] into the update form and back, the password kept
// in the desktop keyring (or, without one, in an Options.ini only its owner can read), never
// in the session log, and the proxy in force at the moment of each request.

#include "online/OnlineForms.h"
#include "online/OnlineSettings.h"
#include "online/ProxyStore.h"
#include "platform/IniFile.h"
#include "tests/online/FakeKeyring.h"
#include "tests/support/AppFixture.h"
#include "tests/support/LoopbackHttp.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

using q7test::readFile;
using q7test::writeFile;

namespace {

class ProxySettingsTest : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        createForms();
    }
    QString options() const { return profile.dataDir() + "/Options.ini"; }
    // The fixed [settings] header comes first, so [Update] is the last section and its text can be
    // checked with endsWith.
    void writeOptions(const QByteArray &update) { ASSERT_TRUE(writeFile(options(), "[settings]\nversion=1\n[Update]\n" + update)); }
    // Finds a named child of the update form.
    template <class T> T *upd(const char *name) const { return UpdateForm->findChild<T *>(QLatin1String(name)); }
    QString logText() const { return logLines().join(u'\n'); }
};

} // namespace

// Only Check=1 ticks the box; Check=2 loads unticked and is written back as 0. Keys present in the
// file keep their order when written back, and missing ones follow. With Server, Port and Check
// given, Login comes last; with nothing given, the order is Login, Server, Port, Check. Port 80a
// loads and is written as 0.
TEST_F(ProxySettingsTest, LoadsTheUpdateSectionIntoTheFormAndWritesItBackOnClose)
{
    struct Case {
        QByteArray file;
        bool ticked;
        int port;
        QByteArray written; // [Update] after closing, in file order
    } cases[] = {
        {"Login=al ice\nServer=proxy.local\nPort=8080\nCheck=2\n", false, 8080,
         "Login=al ice\nServer=proxy.local\nPort=8080\nCheck=0\n"},
        {"Login=\nServer=10.0.0.1\nPort=3128\nCheck=1\n", true, 3128, "Login=\nServer=10.0.0.1\nPort=3128\nCheck=1\n"},
        // A port that is no number is ignored (a log line), never fatal.
        {"Server=p\nPort=80a\nCheck=1\n", true, 0, "Server=p\nPort=0\nCheck=1\nLogin=\n"},
        {"", false, 0, "Login=\nServer=\nPort=0\nCheck=0\n"},
    };
    for (const Case &c : cases) {
        // A fresh fake keyring for each case.
        KeyringScope keyring;
        writeOptions(c.file);
        LoadUpdateSettings(UpdateForm);
        EXPECT_EQ(upd<QCheckBox>("ProxyCheck")->isChecked(), c.ticked) << c.file.constData();
        // All eight labels and fields follow the tick.
        for (const char *name : {"LoginLabel", "LoginEdit", "PasswordLabel", "PasswordEdit", "ServerLabel", "ServerEdit",
                                 "PortLabel", "PortEdit"})
            EXPECT_EQ(upd<QWidget>(name)->isEnabled(), c.ticked) << name;
        EXPECT_EQ(upd<QSpinBox>("PortEdit")->value(), c.port);
        // The current settings follow what was loaded.
        EXPECT_EQ(CurrentProxySettings().use, c.ticked);
        // Closing the form writes [Update] back to Options.ini.
        UpdateForm->FormClose();
        const QByteArray text = readFile(options());
        EXPECT_TRUE(text.endsWith("[Update]\n" + c.written)) << text.constData();
    }
    EXPECT_TRUE(logText().contains("Options.ini [Update] Port \"80a\" is no port number: ignored")) << logText().toStdString();
}

TEST_F(ProxySettingsTest, AFormMadeAfterStartUpShowsTheSettingsReadThen)
{
    KeyringScope keyring;
    keyring.keyring->items.insert(kProxyPasswordKey, QStringLiteral("pw"));
    writeOptions("Login=al\nServer=proxy.local\nPort=3128\nCheck=1\n");
    // Loaded through existing() while the form is not yet made, and the form stays unmade.
    LoadUpdateSettings(UpdateForm.existing());
    EXPECT_FALSE(UpdateForm.created());
    EXPECT_EQ(CurrentProxySettings().server, "proxy.local"); // a request does not make the form
    EXPECT_FALSE(UpdateForm.created());
    // From here the form is used through upd. It shows the values read at start-up, including the
    // password from the keyring.
    EXPECT_TRUE(upd<QCheckBox>("ProxyCheck")->isChecked());
    EXPECT_EQ(upd<QLineEdit>("ServerEdit")->text(), "proxy.local");
    EXPECT_EQ(upd<QSpinBox>("PortEdit")->value(), 3128);
    EXPECT_EQ(upd<QLineEdit>("PasswordEdit")->text(), "pw");
    EXPECT_TRUE(upd<QLineEdit>("PasswordEdit")->isEnabled());
}

TEST_F(ProxySettingsTest, ProxyModeHidesDownloadAndTheTickEnablesTheFields)
{
    KeyringScope keyring;
    writeOptions("Check=0\n");
    LoadUpdateSettings(UpdateForm);
    // Opened from the main window's menu handler, the form is in proxy mode, without the Download
    // button.
    Form1->Proxysettings1Click();
    EXPECT_TRUE(UpdateForm->isVisible());
    EXPECT_FALSE(upd<QPushButton>("Download")->isVisibleTo(UpdateForm));
    upd<QCheckBox>("ProxyCheck")->click();
    EXPECT_TRUE(upd<QLineEdit>("ServerEdit")->isEnabled());
    // Closing writes the new tick as Check=1.
    UpdateForm->close();
    EXPECT_TRUE(readFile(options()).contains("Check=1"));

    // Outside proxy mode the Download button is shown.
    UpdateForm->ProxyOnly = false;
    UpdateForm->show();
    EXPECT_TRUE(upd<QPushButton>("Download")->isVisibleTo(UpdateForm));
    UpdateForm->hide();
}

TEST_F(ProxySettingsTest, APasswordInOptionsMovesToTheKeyringAndNeverReachesTheLog)
{
    KeyringScope scope;
    writeOptions("Login=al\nPassword=S3cr-t one\nServer=127.0.0.1\nPort=3128\nCheck=1\n");
    // Loading moves the password out of Options.ini into the keyring; the form and the current
    // settings take it from there.
    LoadUpdateSettings(UpdateForm);
    EXPECT_EQ(scope.keyring->items.value(kProxyPasswordKey), "S3cr-t one");
    EXPECT_EQ(upd<QLineEdit>("PasswordEdit")->text(), "S3cr-t one");
    EXPECT_EQ(CurrentProxySettings().password, "S3cr-t one");
    EXPECT_FALSE(readFile(options()).contains("Password"));

    // A new password typed in the form goes to the keyring on closing.
    upd<QLineEdit>("PasswordEdit")->setText(QStringLiteral("n3w-Secret"));
    UpdateForm->FormClose();
    EXPECT_EQ(scope.keyring->items.value(kProxyPasswordKey), "n3w-Secret");
    EXPECT_FALSE(readFile(options()).contains("Secret"));
    EXPECT_FALSE(readFile(options()).contains("Password"));
    // The log records that the password moved, but never its value, old or new.
    EXPECT_TRUE(logText().contains("Proxy password: moved from Options.ini to the desktop keyring"));
    EXPECT_FALSE(logText().contains("S3cr-t")) << logText().toStdString();
    EXPECT_FALSE(logText().contains("n3w-Secret"));

    // An emptied password leaves the keyring too.
    upd<QLineEdit>("PasswordEdit")->clear();
    UpdateForm->FormClose();
    EXPECT_FALSE(scope.keyring->items.contains(kProxyPasswordKey));
}

TEST_F(ProxySettingsTest, WithoutAKeyringThePasswordStaysInAnOptionsFileOnlyItsOwnerReads)
{
    // false makes a scope without a keyring.
    KeyringScope scope(false);
    writeOptions("Password=S3cr-t\nServer=p\nCheck=1\n");
    // Group and others are allowed to read first, so the test sees loading take that away.
    QFile::setPermissions(options(), QFile::permissions(options()) | QFile::ReadOther | QFile::ReadGroup);
    LoadUpdateSettings(UpdateForm);
    EXPECT_EQ(CurrentProxySettings().password, "S3cr-t");
    EXPECT_TRUE(readFile(options()).contains("Password=S3cr-t"));
    // Loading leaves the file with no read or write bits for group or others.
    EXPECT_EQ(QFile::permissions(options()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    upd<QLineEdit>("PasswordEdit")->setText(QStringLiteral("n3w-Secret"));
    UpdateForm->FormClose();
    // Without a keyring the new password is written into Options.ini, and the file stays readable
    // by its owner only.
    EXPECT_TRUE(readFile(options()).contains("Password=n3w-Secret"));
    EXPECT_EQ(QFile::permissions(options()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_TRUE(logText().contains("Proxy password: no desktop keyring; kept in Options.ini, readable by its owner alone"));
    EXPECT_FALSE(logText().contains("S3cr-t"));
    EXPECT_FALSE(logText().contains("n3w-Secret"));
}

TEST_F(ProxySettingsTest, TheKeyringIsAskedOnlyWhenThePasswordIsNeeded)
{
    KeyringScope scope;
    scope.keyring->items.insert(kProxyPasswordKey, QStringLiteral("kept"));
    writeOptions("Server=p\nCheck=0\n");
    LoadUpdateSettings(UpdateForm);
    // With Check=0 loading does not touch the keyring, and the current password is empty.
    EXPECT_EQ(scope.keyring->calls, 0); // no proxy in use: start-up does not wait for the keyring
    EXPECT_EQ(CurrentProxySettings().password, "");
    UpdateForm->ProxyOnly = true;
    // Showing the form reads the password from the keyring.
    UpdateForm->show();
    EXPECT_EQ(upd<QLineEdit>("PasswordEdit")->text(), "kept");
    UpdateForm->hide();
}

TEST_F(ProxySettingsTest, EveryRequestUsesTheControlsAsTheyStandAndTheApplicationProxyFollows)
{
    KeyringScope scope;
    q7test::LoopbackHttp proxy;
    // This loopback server acts as a proxy that wants the login al with password pw.
    proxy.requireProxyLogin("al", "pw");
    proxy.route("/doneANSI/Programms/Q7/", q7test::Answer{200, "Russian\n"});
    writeOptions("Server=127.0.0.1\nPort=" + QByteArray::number(proxy.port()) + "\nCheck=1\nLogin=al\n");
    // q7.invalid is under a reserved top-level domain that never resolves. A successful fetch
    // therefore shows the request went through the proxy.
    ASSERT_TRUE(plat::IniFile(options()).writeString("Online", "WebServer", "http://q7.invalid/"));
    scope.keyring->items.insert(kProxyPasswordKey, QStringLiteral("pw"));
    LoadUpdateSettings(UpdateForm);
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(QNetworkProxy::applicationProxy().port(), proxy.port());

    QStringList names;
    QString error;
    EXPECT_TRUE(FetchLanguageList(&names, &error)) << error.toStdString();
    EXPECT_EQ(names, QStringList{"Russian"});
    ASSERT_FALSE(proxy.requests.isEmpty());
    // A full URL as target is the form a proxy receives.
    EXPECT_EQ(proxy.requests.last().target, "http://q7.invalid/doneANSI/Programms/Q7/");

    // Unticking in the open form counts at once, before the form is closed.
    q7test::LoopbackHttp direct;
    direct.route("/doneANSI/Programms/Q7/", q7test::Answer{200, "German\n"});
    ASSERT_TRUE(plat::IniFile(options()).writeString("Online", "WebServer", direct.url()));
    // Only the web server is reread; whether a proxy is used is taken from the form's controls.
    LoadOnlineConfig(options());
    upd<QCheckBox>("ProxyCheck")->setChecked(false);
    const qsizetype before = proxy.requests.size();
    EXPECT_TRUE(FetchLanguageList(&names, &error)) << error.toStdString();
    EXPECT_EQ(names, QStringList{"German"});
    EXPECT_EQ(proxy.requests.size(), before);
    ASSERT_EQ(direct.requests.size(), 1);
    // A path-only target: the request went straight to the server.
    EXPECT_EQ(direct.requests[0].target, "/doneANSI/Programms/Q7/");
    UpdateForm->FormClose();
    // Closing the form also turns the application proxy off.
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
}

TEST(DesktopKeyring, AnswersWithoutHanging)
{
    // Whatever this machine has (a keyring service or none), a read answers.
    auto keyring = MakeDesktopKeyring();
    QString value;
    const SecretStore::Result r = keyring->read(QStringLiteral("q7-test-entry-that-is-never-written"), &value);
    EXPECT_NE(r, SecretStore::Result::Ok);
}

TEST(DesktopKeyring, IsAskedOnlyOverASessionBusThatRuns)
{
    // Without a running bus, asking the keyring would have D-Bus start one (autolaunch) that
    // outlives the program: a bus runs when its address is given, or the user's bus socket is there.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir dir;
    const QString socketDir = dir.path() + "/with-socket";
    QDir().mkpath(socketDir);
    QLocalServer userBus;
    // Listening makes a real socket named bus in socketDir; with-file gets a regular file of that
    // name.
    ASSERT_TRUE(userBus.listen(socketDir + "/bus"));
    QDir().mkpath(dir.path() + "/with-file");
    ASSERT_TRUE(writeFile(dir.path() + "/with-file/bus", "not a socket"));
    struct Case {
        const char *address;
        QString runtime;
        bool running;
    };
    // An address naming a unix path counts as running, and autolaunch: and disabled: do not.
    // Without an address, a socket named bus in XDG_RUNTIME_DIR counts as running. A plain file,
    // no bus entry or no runtime folder does not.
    const Case cases[] = {
        {"unix:path=/run/user/1000/bus", QString(), true},
        {"autolaunch:", QString(), false},
        {"disabled:", socketDir, false}, // what the program sets where none runs
        {"", socketDir, true},
        {"", dir.path() + "/with-file", false},
        {"", dir.path(), false},
        {"", QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.runtime.toStdString());
        // An empty address is set as an empty value, not unset.
        qputenv("DBUS_SESSION_BUS_ADDRESS", c.address);
        qputenv("XDG_RUNTIME_DIR", c.runtime.toLocal8Bit());
        EXPECT_EQ(SessionBusRunning(), c.running);
    }
    // With both unset no bus runs, so the keyring reports Unavailable.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
    QString value;
    EXPECT_EQ(MakeDesktopKeyring()->read(QStringLiteral("q7-test-entry-that-is-never-written"), &value),
              SecretStore::Result::Unavailable);
    // A null value from qgetenv means the variable was unset, so it is unset again rather than set
    // empty.
    for (const auto &[name, old] : {std::pair{"DBUS_SESSION_BUS_ADDRESS", address}, std::pair{"XDG_RUNTIME_DIR", runtime}}) {
        if (old.isNull())
            qunsetenv(name);
        else
            qputenv(name, old);
    }
}
