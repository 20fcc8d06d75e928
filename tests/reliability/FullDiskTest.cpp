// A full disk: every writer of a file checks that its bytes reached the disk before the new
// file replaces the old one, so that a full disk leaves the old file whole and is said in
// words; a card whose owed push cannot be recorded is not accepted; a start whose database
// engine has no room for its lock files says so and ends. Each test runs on a small tmpfs
// in a private mount namespace (tests/support/FullDisk.h).

#include "core/DataModule1.h"
#include "core/OwedPushes.h"
#include "core/Synchronization.h"
#include "online/OnlineForms.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "tests/online/FakeKeyring.h"
#include "tests/support/AppFixture.h"
#include "tests/support/FullDisk.h"
#include "tests/sync/SyncSupport.h"
#include "treatment/TaskList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

using q7test::readFile;
using q7test::writeFile;

namespace {

const QString kNoSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));

// The files of a folder but the filler.
QStringList filesIn(const QString &dir)
{
    QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QStringLiteral(".filler"));
    return files;
}

} // namespace

TEST(FullDisk, EveryWriterKeepsTheOldFileAndSaysWhy)
{
    Q7_IN_PRIVATE_MOUNT_NAMESPACE();
    QTemporaryDir dir, source;
    q7test::SmallFileSystem disk(dir.path(), 64);
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();

    struct Writer {
        const char *what;
        const char *file;
        std::function<bool(const QString &path, QString *why)> write;
    };
    const Writer writers[] = {
        // Fewer bytes than a buffered writer holds back until its commit.
        {"a few bytes", "Skin.dat", [](const QString &p, QString *why) { return plat::writeFileAtomically(p, "new", why); }},
        {"more than a buffer holds", "palette.cfg",
         [](const QString &p, QString *why) { return plat::writeFileAtomically(p, QByteArray(40000, 'n'), why); }},
        {"an options file", "Options.ini",
         [](const QString &p, QString *why) {
             plat::IniFile ini(p);
             const bool ok = ini.writeString(QStringLiteral("Update"), QStringLiteral("Server"), QStringLiteral("new.example"));
             *why = ini.errorString();
             // What is read afterwards is what the file holds.
             EXPECT_EQ(ini.readString(QStringLiteral("Update"), QStringLiteral("Server")), ok ? "new.example" : "old.example");
             return ok;
         }},
        {"a task list", "colours.tlf",
         [](const QString &p, QString *why) { return treat::SaveTaskListFile(p, treat::TaskListData{}, why); }},
        {"the owed-push record", "PendingPushes.txt",
         [](const QString &p, QString *why) {
             OwedRecord record;
             record.owe(QStringLiteral("Q71"), OwedPush::Push);
             return WriteOwedRecord(QFileInfo(p).absolutePath() + QStringLiteral("/BASE.fdb"), record, why);
         }},
        {"a first-run copy", "copy.fdb",
         [&source](const QString &p, QString *why) {
             QFile::remove(p);
             return plat::copyIfMissing(source.filePath(QStringLiteral("BASE.fdb")), p, why);
         }},
    };
    const QByteArray old = "[Update]\nServer=old.example\n";
    ASSERT_TRUE(writeFile(source.filePath(QStringLiteral("BASE.fdb")), QByteArray(30000, 's')));
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.what);
        const QString path = dir.path() + u'/' + QLatin1String(w.file);
        ASSERT_TRUE(writeFile(path, old));
        disk.fill();
        QString why;
        EXPECT_FALSE(w.write(path, &why));
        EXPECT_EQ(why, kNoSpace);
        if (QLatin1String(w.file) != QLatin1String("copy.fdb"))
            EXPECT_EQ(readFile(path), old);
        else
            EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_LE(filesIn(dir.path()).size(), 1) << filesIn(dir.path()).join(u' ').toStdString(); // no temporary file left
        disk.room();
        // With room again the same writer goes through.
        EXPECT_TRUE(w.write(path, &why)) << why.toStdString();
        EXPECT_NE(readFile(path), old);
        QFile::remove(path);
    }
}

TEST(FullDisk, AStartWithTheLockFolderOnAFullDiskSaysSoAndEndsWithoutASignal)
{
    // The real program (q7-kill-child): the database engine's first attachment, made on the
    // warm-up's thread, would map its lock files on the full disk and die of SIGBUS.
    Q7_IN_PRIVATE_MOUNT_NAMESPACE();
    QTemporaryDir profile, runtime;
    q7test::SmallFileSystem disk(runtime.path(), 64); // 64 KiB free, the lock folder not made yet
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("USERPROFILE"), profile.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()); // the lock folder goes there
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    env.insert(QStringLiteral("Q7_KILL_INSTALLED_SHARED"), QString());
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(Q7_KILL_CHILD), {QStringLiteral("start"), QStringLiteral("-")});
    ASSERT_TRUE(program.waitForFinished(120000)) << program.readAll().toStdString();
    const QString out = QString::fromLocal8Bit(program.readAll());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(program.exitCode(), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("The disk of the database engine's lock folder %1/q7-firebird is full")
                                 .arg(runtime.path())))
        << out.toStdString();
}

namespace {

// The program on a profile that lives on a small file system.
class FullDiskProgram : public q7test::AppFixture {
protected:
    bool start()
    {
        disk.emplace(profile.path(), 32 * 1024);
        EXPECT_TRUE(disk->mounted()) << disk->error().toStdString();
        if (!disk->mounted())
            return false;
        SetSystemSharedBaseSource(QString());
        withSharedDatabase();
        createForms();
        showMainWindow();
        return true;
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        SetSystemSharedBaseSource(QStringLiteral("/opt/Commora Base/Commora.fdb"));
    }
    QString local() const { return profile.dataDir() + QStringLiteral("/BASE.fdb"); }
    QString shared() const { return profile.makerDir() + QStringLiteral("/Commora Base/Commora.fdb"); }

    std::optional<q7test::SmallFileSystem> disk; // unmounted after TearDown
};

} // namespace

TEST_F(FullDiskProgram, ACardIsNotAcceptedWhileItsOwedPushCannotBeRecorded)
{
    Q7_IN_PRIVATE_MOUNT_NAMESPACE();
    ASSERT_TRUE(start());
    const QString record = OwedRecordPath(local());
    ASSERT_TRUE(writeFile(record, "delete Q7999\n")); // owed since an earlier failed push
    disk->fill();

    enterNewCard();
    Form1->AcceptClientCard();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(record)) << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(dialogs.messages()[0].contains(kNoSpace)) << dialogs.messages()[0].toStdString();
    EXPECT_EQ(readFile(record), "delete Q7999\n");
    EXPECT_FALSE(ctl<QWidget>("CreatePanel")->isHidden()) << "the card stays open";
    EXPECT_TRUE(synctest::codes(local(), QStringLiteral("CLIENTS")).isEmpty()) << "nothing committed";

    // With room again the same card is accepted and reaches the shared database.
    disk->room();
    Form1->AcceptClientCard();
    EXPECT_EQ(dialogs.messages().size(), 1);
    const QString code = Form1->CurrentClientCode();
    EXPECT_EQ(synctest::codes(local(), QStringLiteral("CLIENTS")), QStringList{code});
    EXPECT_EQ(synctest::codes(shared(), QStringLiteral("TABLE1")), QStringList{code});
    EXPECT_TRUE(PendingPushes(local()).isEmpty());
}

TEST_F(FullDiskProgram, ClosingTheProxySettingsKeepsOptionsIniWhole)
{
    Q7_IN_PRIVATE_MOUNT_NAMESPACE();
    KeyringScope keyring;
    ASSERT_TRUE(start());
    const QString options = profile.dataDir() + QStringLiteral("/Options.ini");
    const QByteArray before = readFile(options);
    ASSERT_TRUE(before.contains("ConnectionPrefix")) << before.constData();
    disk->fill();

    Form1->Proxysettings1Click();
    UpdateForm->findChild<QCheckBox *>(QStringLiteral("ProxyCheck"))->setChecked(true);
    UpdateForm->findChild<QLineEdit *>(QStringLiteral("ServerEdit"))->setText(QStringLiteral("proxy.example"));
    UpdateForm->close();
    EXPECT_EQ(readFile(options), before);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(options)) << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(dialogs.messages()[0].contains(kNoSpace)) << dialogs.messages()[0].toStdString();
}
