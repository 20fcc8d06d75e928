/*
 * Checks PrepareUserFolders. It copies first-run files from the folder set by plat::setProgramDir
 * into the profile's data folder and into the maker folder's Data. It never overwrites a copy that
 * is already there, but it brings back one that is missing. It makes the working folders and
 * copies their owner's alone, and it takes rights away from the shared database and its folder
 * only for others. A copy that fails is recorded by its target path with a reason, and the folders
 * are still prepared; only a data folder that cannot be made makes the call return false. The
 * fixture builds a fake program folder and restores the real one afterwards, because the
 * program-folder setting is process-wide.
 */
#include "core/UserFolders.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using q7test::readFile;
using q7test::writeFile;

namespace {

// A fake program folder with every kind of first-run source.
class UserFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prog = progDir.path();
        // Files under Q7 are copied to the top of the data folder, not into a Q7 folder there.
        writeFile(prog + "/Q7/Options.ini", "[About]\nName=Installed\n");
        writeFile(prog + "/Q7/BASE.fdb", "database");
        writeFile(prog + "/Q7/languages/Deutsch.lang", "de");
        writeFile(prog + "/Q7/languages/English.lang", "en");
        // Even an empty Skin.dat is copied, as the first-run check shows.
        writeFile(prog + "/Skin.dat", "");
        writeFile(prog + "/hands.jpg", "jpg1");
        writeFile(prog + "/hands2.jpg", "jpg2");
        writeFile(prog + "/DeviceDll/device1.so", "lib");
        // Only the .so file is copied to maker/Data; this text file shows that other files in
        // DeviceDll are left behind.
        writeFile(prog + "/DeviceDll/readme.txt", "not a library");
        plat::setProgramDir(prog);
    }
    // Without this, every later test would use the fake program folder.
    void TearDown() override { plat::setProgramDir(q7test::programDir()); }

    q7test::TempProfile profile;
    QTemporaryDir progDir;
    QString prog;
};

} // namespace

TEST_F(UserFoldersTest, FirstRunCopiesEveryKindOfFile)
{
    plat::UserFolders f;
    ASSERT_TRUE(PrepareUserFolders(f));
    const QString d = profile.dataDir();
    EXPECT_EQ(f.dataDir, d);
    EXPECT_EQ(readFile(d + "/Options.ini"), "[About]\nName=Installed\n");
    EXPECT_EQ(readFile(d + "/BASE.fdb"), "database");
    EXPECT_TRUE(QFile::exists(d + "/Skin.dat"));
    EXPECT_EQ(readFile(d + "/hands.jpg"), "jpg1");
    EXPECT_EQ(readFile(d + "/hands2.jpg"), "jpg2");
    EXPECT_EQ(readFile(d + "/languages/Deutsch.lang"), "de");
    EXPECT_EQ(readFile(profile.makerDir() + "/Data/device1.so"), "lib");
    EXPECT_FALSE(QFile::exists(profile.makerDir() + "/Data/readme.txt"));
    EXPECT_TRUE(QDir(d + "/Color").exists());
    // Preparation does not make the logs folder; StartLog makes it when the session log starts.
    EXPECT_FALSE(QDir(d + "/logs").exists());
}

TEST_F(UserFoldersTest, LaterRunsNeverOverwriteButRestoreMissingFiles)
{
    plat::UserFolders f;
    // Only the first run's copies matter here, so the return value is not checked.
    PrepareUserFolders(f);
    const QString d = profile.dataDir();
    writeFile(d + "/Options.ini", "[About]\nName=Mine\n");
    writeFile(d + "/languages/English.lang", "edited");
    QFile::remove(d + "/languages/Deutsch.lang");
    // A newer installed Options.ini must not replace the user's copy, while new files in the
    // program folder are still picked up.
    writeFile(prog + "/Q7/Options.ini", "newer");
    writeFile(prog + "/Q7/languages/Polski.lang", "pl");
    writeFile(prog + "/DeviceDll/other.so", "lib2");

    PrepareUserFolders(f);
    EXPECT_EQ(readFile(d + "/Options.ini"), "[About]\nName=Mine\n");
    EXPECT_EQ(readFile(d + "/languages/English.lang"), "edited");
    EXPECT_EQ(readFile(d + "/languages/Deutsch.lang"), "de");
    EXPECT_EQ(readFile(d + "/languages/Polski.lang"), "pl");
    EXPECT_EQ(readFile(profile.makerDir() + "/Data/other.so"), "lib2");
}

TEST_F(UserFoldersTest, MissingSourcesAreSkippedSilently)
{
    // A program folder that does not exist still gives true and the empty folders, with no copies.
    plat::setProgramDir(progDir.path() + "/empty");
    plat::UserFolders f;
    EXPECT_TRUE(PrepareUserFolders(f));
    EXPECT_TRUE(QDir(f.dataDir + "/languages").exists());
    EXPECT_TRUE(QDir(f.makerDir + "/Data").exists());
    EXPECT_FALSE(QFile::exists(f.dataDir + "/Options.ini"));
}

TEST_F(UserFoldersTest, ClientDataAndTheLoginAreTheOwnersAlone)
{
    // Owner, group and others (Qt adds the bits of the user running the test).
    const auto mode = [](const QString &path) { return QFileInfo(path).permissions() & 0x7077; };
    constexpr QFileDevice::Permissions rw = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    constexpr QFileDevice::Permissions rwx = rw | QFileDevice::ExeOwner;
    // The installed files are readable by everyone, so copies that only kept their source's rights
    // would not be the owner's alone.
    for (const char *file : {"/Q7/Options.ini", "/Q7/BASE.fdb"})
        QFile::setPermissions(prog + file, rw | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    plat::UserFolders f;
    ASSERT_TRUE(PrepareUserFolders(f));
    EXPECT_EQ(mode(f.dataDir), rwx);
    EXPECT_EQ(mode(f.makerDir), rwx);
    EXPECT_EQ(mode(f.dataDir + "/Options.ini"), rw);
    EXPECT_EQ(mode(f.dataDir + "/BASE.fdb"), rw);
    // Folders an earlier version left open to others are closed; the shared client database
    // and its folder only to others (their group is the practice's: SharedBaseAccessTest).
    const QString shared = f.sharedBaseDir + "/Commora.fdb";
    ASSERT_TRUE(writeFile(shared, "clients"));
    for (const QString &folder : {f.makerDir, f.dataDir, f.sharedBaseDir})
        QFile::setPermissions(folder, rwx | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
    QFile::setPermissions(shared, rw | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // A second run closes the working folders again and takes away only others' rights from the
    // shared folder and its database, leaving the group read and execute.
    PrepareUserFolders(f);
    for (const QString &folder : {f.makerDir, f.dataDir})
        EXPECT_EQ(mode(folder), rwx) << folder.toStdString();
    EXPECT_EQ(mode(f.sharedBaseDir), rwx | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    EXPECT_EQ(mode(shared), rw | QFileDevice::ReadGroup);
}

TEST_F(UserFoldersTest, AFailedFirstRunCopySaysWhyAndLeavesNoHalfFile)
{
    // An installed database that opens but cannot be read (reading /proc/self/mem from its
    // start fails, whoever reads it).
    ASSERT_TRUE(QFile::remove(prog + "/Q7/BASE.fdb"));
    // Opening /proc/self/mem works, but reading from its start fails, so the copy breaks off after
    // the target may already have been begun.
    ASSERT_TRUE(QFile::link("/proc/self/mem", prog + "/Q7/BASE.fdb"));
    plat::UserFolders f;
    QMap<QString, QString> failed;
    // The failure goes into the map, keyed by the target path, and the call still returns true.
    ASSERT_TRUE(PrepareUserFolders(f, &failed));
    ASSERT_EQ(failed.keys(), QStringList{f.dataDir + "/BASE.fdb"});
    EXPECT_FALSE(failed.first().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(f.dataDir + "/BASE.fdb"));
    // No file whose name begins with BASE.fdb remains, not even a hidden one, so nothing
    // half-written is left.
    EXPECT_EQ(QDir(f.dataDir).entryList({"BASE.fdb*"}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(UserFoldersTest, UncreatableDataDirIsReported)
{
    // A plain file at the maker folder path stops the data folder inside it from being made.
    writeFile(profile.makerDir(), "a file where the maker folder should be");
    plat::UserFolders f;
    EXPECT_FALSE(PrepareUserFolders(f));
}

// The build lays out beside the program everything the first run copies and the program reads.
TEST(ProgramFolder, HoldsEveryFileTheProgramNeedsBesideIt)
{
    const QString prog = q7test::programDir();
    for (const char *f : {"q7", "Q7/Options.ini", "Q7/BASE.fdb", "Q7/languages/default.lang", "Skin.dat", "hands.jpg",
                          "hands2.jpg", "DeviceDll/device1.so", "Dots.INI", "defCommoraDB/Commora.fdb", "anatomy.so",
                          "skins/Silver.qss", "skins/Ocean.qss"})
        EXPECT_TRUE(QFile::exists(prog + "/" + QLatin1String(f))) << f;
    // The shipped skin choice names a skin that is there.
    const QString skin = QString::fromUtf8(readFile(prog + "/Skin.dat")).trimmed();
    // Skin.dat holds a path relative to the program folder; trimming drops any line end before the
    // check.
    EXPECT_TRUE(QFile::exists(prog + "/" + skin)) << qPrintable(skin);
}
