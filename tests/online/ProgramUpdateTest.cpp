// The program update against a loopback update server: versions compared as numbers, the
// updater files fetched into DataDir/UpDate, failures that record nothing, and the updater
// started only when the practitioner says so, through the program's normal closing path.

#include "online/OnlineForms.h"
#include "online/OnlineSettings.h"
#include "online/ProgramUpdate.h"
#include "platform/IniFile.h"
#include "tests/online/FakeKeyring.h"
#include "tests/support/AppFixture.h"
#include "tests/support/LoopbackHttp.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QTemporaryDir>

#include <optional>

using q7test::Answer;
using q7test::LoopbackHttp;
using q7test::readFile;
using q7test::writeFile;

// CompareVersions gives -1, 0 or 1 and compares dot-separated parts as numbers. "2" is below "10"
// although text order says otherwise, and "1.10" is above "1.9". A missing part counts as 0, so
// "1" equals "1.0" and "" equals "0". Surrounding blanks are ignored, "2.5a" < "2.5b" < "2.10",
// and a 23-digit number, beyond any 64-bit integer, still compares as larger.
TEST(ProgramUpdate, ComparesVersionsAsNumbers)
{
    struct Case {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"1", "1", 0},      {"2", "10", -1},     {"10", "9", 1},       {"1.10", "1.9", 1},   {"1", "1.1", -1},
        {"", "1", -1},      {"1", "1.0", 0},     {"", "0", 0},         {"2.53", "2.53.1", -1}, {" 3 ", "3", 0},
        {"2.5a", "2.5b", -1}, {"2.5b", "2.10", -1}, {"99999999999999999999999", "1", 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CompareVersions(QLatin1String(c.a), QLatin1String(c.b)), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must negate the result, so every case is checked in both
        // directions.
        EXPECT_EQ(CompareVersions(QLatin1String(c.b), QLatin1String(c.a)), -c.expected) << c.b << " vs " << c.a;
    }
}

namespace {

class UpdateServer : public ::testing::Test {
protected:
    // Routes the three files under update/. The status codes of update.bat and update.exe can be
    // set to make one download fail.
    void serve(const QByteArray &version, int batStatus = 200, int exeStatus = 200)
    {
        server.route("/programs/halvani_pro/update/update.ini", Answer{200, "[settings]\r\nversion=" + version + "\r\n"});
        server.route("/programs/halvani_pro/update/update.bat", Answer{batStatus, "#!/bin/sh\necho updating\n"});
        // The explicit length 7 keeps the bytes after the embedded zero, which a conversion from a
        // plain char pointer would cut off.
        server.route("/programs/halvani_pro/update/update.exe", Answer{exeStatus, QByteArray("\x7f" "ELF\0\1\2", 7)});
    }
    // Ends with a slash; DownloadUpdate adds update/ and the file name, as server.paths() shows.
    QString base() const { return server.url("programs/halvani_pro/"); }
    // Not created beforehand, and with a blank in its path.
    QString folder() const { return dir.path() + "/data dir/UpDate"; }
    QList<QByteArray> files() const
    {
        QList<QByteArray> out;
        for (const QString &f : QDir(folder()).entryList(QDir::Files, QDir::Name))
            out.append(f.toUtf8());
        return out;
    }

    // Engaged by default so the certificate is trusted; one test resets or re-emplaces it per
    // case.
    std::optional<q7test::TrustedTls> trusted{std::in_place}; // the update server's certificate
    LoopbackHttp server{LoopbackHttp::Transport::Tls};
    QTemporaryDir dir;
};

} // namespace

TEST_F(UpdateServer, FetchesANewerVersionIntoACreatedFolder)
{
    // "10" is newer than the local "2" only as numbers, so a text comparison would fail this test.
    serve("10");
    const UpdateOutcome out = DownloadUpdate(base(), folder(), "2", ProxySettings{});
    EXPECT_EQ(out.kind, UpdateOutcome::Downloaded) << out.error.toStdString();
    EXPECT_EQ(out.remoteVersion, "10");
    EXPECT_EQ(out.files, QStringList({folder() + "/update.bat", folder() + "/update.exe"}));
    // update.ini is kept in the folder next to the two updater files.
    EXPECT_EQ(files(), QList<QByteArray>({"update.bat", "update.exe", "update.ini"}));
    EXPECT_EQ(readFile(folder() + "/update.bat"), "#!/bin/sh\necho updating\n");
    EXPECT_EQ(readFile(folder() + "/update.exe"), QByteArray("\x7f" "ELF\0\1\2", 7));
    // Requests go in this order: the version check, then the batch file, then the executable.
    EXPECT_EQ(server.paths(), QList<QByteArray>({"/programs/halvani_pro/update/update.ini",
                                                 "/programs/halvani_pro/update/update.bat",
                                                 "/programs/halvani_pro/update/update.exe"}));

    // The command that would start it keeps the blank in the path inside one argument.
    const UpdaterCommand cmd = UpdaterStartCommand(folder());
    // The whole path, blank included, is one argument, and the folder is the working directory.
    EXPECT_EQ(cmd.args, QStringList{folder() + "/update.bat"});
    EXPECT_EQ(cmd.workDir, folder());
}

// In every case only update.ini is requested, and a file left in the folder from before is removed
// whatever the outcome. Equal versions count as up to date, not as newer.
TEST_F(UpdateServer, FetchesNothingMoreWhenNothingNewerIsOfferedOrTheCheckFails)
{
    struct Case {
        QByteArray iniAnswer; // empty: update.ini is not served
        const char *local;
        UpdateOutcome::Kind kind;
        const char *remote;
    } cases[] = {
        {"[settings]\nversion=9\n", "10", UpdateOutcome::UpToDate, "9"},
        {"[settings]\nversion=1\n", "1", UpdateOutcome::UpToDate, "1"},
        {"[other]\nversion=5\n", "1", UpdateOutcome::UpToDate, "1"}, // no version named: "1"
        {"", "1", UpdateOutcome::CheckFailed, ""},
    };
    for (const Case &c : cases) {
        // A new server per case, so paths() holds only this case's requests.
        LoopbackHttp s(LoopbackHttp::Transport::Tls);
        if (!c.iniAnswer.isEmpty())
            s.route("/u/update/update.ini", Answer{200, c.iniAnswer});
        s.route("/u/update/update.bat", Answer{200, "x"});
        s.route("/u/update/update.exe", Answer{200, "x"});
        // A stale update.bat is planted before each check.
        writeFile(folder() + "/update.bat", "left from before");
        const UpdateOutcome out = DownloadUpdate(s.url("u/"), folder(), QLatin1String(c.local), ProxySettings{});
        EXPECT_EQ(out.kind, c.kind) << c.iniAnswer.constData();
        EXPECT_EQ(out.remoteVersion, QLatin1String(c.remote));
        EXPECT_EQ(s.paths(), QList<QByteArray>{"/u/update/update.ini"});
        EXPECT_FALSE(QFile::exists(folder() + "/update.bat")); // earlier files are gone
    }
}

TEST_F(UpdateServer, KeepsNoUpdaterFileWhenOneOfThemFails)
{
    // A 404 for update.bat or a 500 for update.exe gives DownloadFailed. In the second pair
    // update.bat had arrived and is removed again, leaving only update.ini.
    for (auto [bat, exe] : {std::pair{404, 200}, std::pair{200, 500}}) {
        serve("3", bat, exe);
        const UpdateOutcome out = DownloadUpdate(base(), folder(), "2", ProxySettings{});
        EXPECT_EQ(out.kind, UpdateOutcome::DownloadFailed);
        EXPECT_EQ(files(), QList<QByteArray>{"update.ini"});
    }
    // A file where the folder should be is a local failure.
    writeFile(dir.path() + "/blocked", "x");
    EXPECT_EQ(DownloadUpdate(base(), dir.path() + "/blocked/UpDate", "1", ProxySettings{}).kind,
              UpdateOutcome::LocalError);
}

// Only a TLS server with a trusted certificate gets as far as the updater files. An unknown
// certificate fails before any request reaches a route. Over plain http the version is still read
// and reported, giving NotSecure when it is newer and UpToDate when not, with no updater request
// either way. A version with markup, a trailing dot or 33 digits is refused as CheckFailed with no
// remote version, although CompareVersions itself accepts letters.
TEST_F(UpdateServer, FetchesTheUpdaterOnlyOverVerifiedHttpsAndTakesOnlyAPlainVersion)
{
    struct Case {
        const char *what;
        LoopbackHttp::Transport transport;
        bool trusted;
        QByteArray version;
        UpdateOutcome::Kind kind;
        const char *remote;
        qsizetype requests; // of update.ini, update.bat, update.exe in this order
    } cases[] = {
        {"https, certificate trusted", LoopbackHttp::Transport::Tls, true, "3", UpdateOutcome::Downloaded, "3", 3},
        {"https, certificate unknown", LoopbackHttp::Transport::Tls, false, "3", UpdateOutcome::CheckFailed, "", 0},
        {"http", LoopbackHttp::Transport::Plain, true, "3", UpdateOutcome::NotSecure, "3", 1},
        {"http, nothing newer", LoopbackHttp::Transport::Plain, true, "2", UpdateOutcome::UpToDate, "2", 1},
        {"letters", LoopbackHttp::Transport::Tls, true, "3 <b>now</b>", UpdateOutcome::CheckFailed, "", 1},
        {"a dot last", LoopbackHttp::Transport::Tls, true, "3.", UpdateOutcome::CheckFailed, "", 1},
        {"too long", LoopbackHttp::Transport::Tls, true, "3" + QByteArray(32, '0'), UpdateOutcome::CheckFailed, "", 1},
    };
    for (const Case &c : cases) {
        // Trust is set before this case's server is made.
        trusted.reset();
        if (c.trusted)
            trusted.emplace();
        LoopbackHttp s(c.transport);
        s.route("/u/update/update.ini", Answer{200, "[settings]\nversion=" + c.version + "\n"});
        s.route("/u/update/update.bat", Answer{200, "x"});
        s.route("/u/update/update.exe", Answer{200, "x"});
        const UpdateOutcome out = DownloadUpdate(s.url("u/"), folder(), "2", ProxySettings{});
        EXPECT_EQ(out.kind, c.kind) << c.what;
        EXPECT_EQ(out.remoteVersion, QLatin1String(c.remote)) << c.what;
        const QList<QByteArray> all{"/u/update/update.ini", "/u/update/update.bat", "/u/update/update.exe"};
        // first(n) keeps the first n of the three paths, so the check covers their order as well
        // as their count.
        EXPECT_EQ(s.paths(), all.first(c.requests)) << c.what;
        // The updater file exists only after a full download.
        EXPECT_EQ(QFile::exists(folder() + "/update.bat"), c.kind == UpdateOutcome::Downloaded) << c.what;
    }
}

namespace {

// The local version is 2.9 against a served 2.10: newer as numbers (10 > 9), though older as text.
// Check=0 keeps the proxy off.
class UpdateFormTest : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        createForms();
        // UpdaterStartDelayMs is static and shared by every test, so it is set to 0 here and put
        // back to 5000 in TearDown.
        TUpdateForm::UpdaterStartDelayMs = 0;
        server.route("/programs/halvani_pro/update/update.ini", Answer{200, "[settings]\nversion=2.10\n"});
        server.route("/programs/halvani_pro/update/update.bat", Answer{200, "echo bat\n"});
        server.route("/programs/halvani_pro/update/update.exe", Answer{200, "exe"});
        ASSERT_TRUE(writeFile(options(), "[settings]\nversion=2.9\n[Online]\nUpdateServer=" +
                                             server.url("programs/halvani_pro").toUtf8() + "\n[Update]\nCheck=0\n"));
        LoadUpdateSettings(UpdateForm);
        // ProxyOnly false puts the form in download mode.
        UpdateForm->ProxyOnly = false;
    }
    void TearDown() override
    {
        TUpdateForm::UpdaterStartDelayMs = 5000;
        AppFixture::TearDown();
    }
    QString options() const { return profile.dataDir() + "/Options.ini"; }
    QString version() const { return plat::IniFile(options()).readString("settings", "version"); }
    // Only the program starts among the shell requests the fixture records.
    QList<plat::ShellRequest> started() const
    {
        QList<plat::ShellRequest> out;
        for (const plat::ShellRequest &r : shellRequests)
            if (r.kind == plat::ShellRequest::StartProgram)
                out.append(r);
        return out;
    }
    // True once any Exit request was made.
    bool exited() const
    {
        for (const plat::ShellRequest &r : shellRequests)
            if (r.kind == plat::ShellRequest::Exit)
                return true;
        return false;
    }

    KeyringScope keyring;
    q7test::TrustedTls trusted;
    LoopbackHttp server{LoopbackHttp::Transport::Tls};
};

} // namespace

TEST_F(UpdateFormTest, StartsTheUpdaterOnlyWhenThePractitionerSaysSoThenClosesNormally)
{
    // First the answer is No: the files are fetched and the question names the offered version and
    // both file paths. Nothing is started and the program stays open.
    dialogs.setResult(plat::MsgResult::No);
    UpdateForm->DownloadClick();
    const QString folder = profile.dataDir() + "/UpDate";
    ASSERT_EQ(plat::askedDialogs().size(), 1);
    const plat::DialogRequest asked = plat::askedDialogs().first();
    EXPECT_EQ(asked.buttons, plat::MsgButtons::YesNo);
    EXPECT_TRUE(asked.text.contains("2.10")) << asked.text.toStdString();
    EXPECT_TRUE(asked.text.contains(folder + "/update.bat"));
    EXPECT_TRUE(asked.text.contains(folder + "/update.exe"));
    EXPECT_TRUE(started().isEmpty());
    EXPECT_FALSE(exited());
    EXPECT_EQ(version(), "2.9"); // not installed: not recorded
    EXPECT_TRUE(QFile::exists(folder + "/update.exe"));
    EXPECT_FALSE(UpdateForm->findChild<QFrame *>("Panel1")->isVisibleTo(UpdateForm));

    plat::clearAskedDialogs();
    // Then Yes: a second click fetches again and starts update.bat through /bin/sh in the folder.
    // Only now is 2.10 written to Options.ini and kept in RemoteVersion.
    dialogs.setResult(plat::MsgResult::Yes);
    UpdateForm->DownloadClick();
    ASSERT_EQ(started().size(), 1);
    EXPECT_EQ(started()[0].target, "/bin/sh");
    EXPECT_EQ(started()[0].args, QStringList{folder + "/update.bat"});
    EXPECT_EQ(started()[0].workDir, folder);
    EXPECT_EQ(version(), "2.10");
    EXPECT_EQ(UpdateForm->RemoteVersion, "2.10");
    // The main window's closing steps ran before the process ended.
    const QStringList log = logLines();
    EXPECT_TRUE(log.contains("Closing form:"));
    EXPECT_TRUE(log.contains("RefreshReminder()"));
    EXPECT_TRUE(exited());
}

TEST_F(UpdateFormTest, AnUpdateIniLargerThanItsLimitIsRefusedWithAMessage)
{
    // The body is the header plus kUpdateIniLimit semicolons, so it exceeds the limit by the
    // header's length.
    server.route("/programs/halvani_pro/update/update.ini",
                 Answer{200, "[settings]\nversion=3\n" + QByteArray(kUpdateIniLimit, ';')});
    UpdateForm->DownloadClick();
    EXPECT_EQ(dialogs.messages(), QStringList{"The server sent more than 64 KB for update.ini: it was refused."});
    // Refused before anything else is fetched, and nothing is saved in UpDate.
    EXPECT_EQ(server.paths(), QList<QByteArray>{"/programs/halvani_pro/update/update.ini"});
    EXPECT_FALSE(QFile::exists(profile.dataDir() + "/UpDate/update.ini"));
    EXPECT_EQ(version(), "2.9");
}

// The steps below run on the same form in turn, each changing one route or hook from the step
// before.
TEST_F(UpdateFormTest, FailuresRecordNoVersion)
{
    // The update server does not answer update.ini: nothing shown, nothing recorded.
    server.route("/programs/halvani_pro/update/update.ini", Answer{404, ""});
    UpdateForm->DownloadClick();
    EXPECT_TRUE(plat::askedDialogs().isEmpty());
    EXPECT_EQ(version(), "2.9");

    // update.exe missing: nothing offered, nothing started, nothing recorded.
    server.route("/programs/halvani_pro/update/update.ini", Answer{200, "[settings]\nversion=3\n"});
    server.route("/programs/halvani_pro/update/update.exe", Answer{404, ""});
    UpdateForm->DownloadClick();
    EXPECT_TRUE(plat::askedDialogs().isEmpty());
    EXPECT_TRUE(started().isEmpty());
    EXPECT_EQ(version(), "2.9");

    // The practitioner agrees but the updater cannot start: told, nothing recorded, no closing.
    server.route("/programs/halvani_pro/update/update.exe", Answer{200, "exe"});
    // The hook records every request and reports failure only for StartProgram. The updater cannot
    // start, while other shell requests succeed.
    plat::setShellHook([this](const plat::ShellRequest &r) {
        shellRequests.append(r);
        return r.kind != plat::ShellRequest::StartProgram;
    });
    dialogs.setResult(plat::MsgResult::Yes);
    UpdateForm->DownloadClick();
    EXPECT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(version(), "2.9");
    EXPECT_FALSE(exited());

    // The folder cannot be made: the local failure is shown.
    plat::clearAskedDialogs();
    // The folder is replaced by a file of the same name, so it cannot be created.
    QDir(profile.dataDir() + "/UpDate").removeRecursively();
    ASSERT_TRUE(writeFile(profile.dataDir() + "/UpDate", "a file"));
    UpdateForm->DownloadClick();
    ASSERT_EQ(plat::askedDialogs().size(), 1);
    EXPECT_EQ(plat::askedDialogs()[0].text, "Error connect");
    EXPECT_EQ(plat::askedDialogs()[0].title, "Error");
    EXPECT_EQ(version(), "2.9");
}

TEST_F(UpdateFormTest, AnUpdateServerWithoutHttpsTellsItsVersionAndNothingMore)
{
    // A default LoopbackHttp serves plain http; the settings are reloaded so the form points at
    // it.
    LoopbackHttp plain;
    plain.route("/programs/halvani_pro/update/update.ini", Answer{200, "[settings]\nversion=3\n"});
    ASSERT_TRUE(plat::IniFile(options()).writeString("Online", "UpdateServer", plain.url("programs/halvani_pro")));
    LoadUpdateSettings(UpdateForm);
    dialogs.setResult(plat::MsgResult::Yes);
    // Even with Yes as the answer, the only request is update.ini and nothing starts.
    UpdateForm->DownloadClick();
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Version 3 is offered by an update server without https: it was not downloaded."});
    EXPECT_EQ(plain.paths(), QList<QByteArray>{"/programs/halvani_pro/update/update.ini"});
    EXPECT_TRUE(started().isEmpty());
    EXPECT_EQ(version(), "2.9");
}
