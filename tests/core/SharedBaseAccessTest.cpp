// Who may open the shared client database: the other accounts of a practice, through a group.
// The start closes it and its folder to others but leaves their group and the group's rights;
// a new one made in a folder shared with a group takes that group with read and write.

#include "core/Synchronization.h"
#include "core/UserFolders.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using q7test::readFile;
using q7test::writeFile;

namespace {

struct Access {
    uid_t owner = uid_t(-1);
    gid_t group = gid_t(-1);
    mode_t mode = 0; // the rights with the set-group-id and sticky bits
};

Access accessOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_uid, st.st_gid, mode_t(st.st_mode & 07777)};
}

using q7test::octal;
using q7test::setGroupAndMode;

class SharedBaseAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        const long group = q7test::groupToShareWith(&why);
        if (group < 0)
            GTEST_SKIP() << "No group to share a file with: " << why.toStdString();
        practice = gid_t(group);
        plat::setProgramDir(emptyProgramDir.path()); // no first-run copies: the folders are the point
        oldSource = SystemSharedBaseSource();
        source = emptyProgramDir.path() + "/installed/Commora.fdb";
        ASSERT_TRUE(writeFile(source, "installed clients"));
        ASSERT_TRUE(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        SetSystemSharedBaseSource(source);
    }
    void TearDown() override
    {
        plat::setProgramDir(q7test::programDir());
        SetSystemSharedBaseSource(oldSource);
    }

    gid_t practice = 0; // a group other than the process's primary group
    QTemporaryDir emptyProgramDir;
    QString oldSource;
    QString source;
};

} // namespace

// A practice's shared database keeps its group and the group's rights however often a desk
// starts; what others could do is taken away. The working data stays the owner's alone.
TEST_F(SharedBaseAccessTest, StartsCloseTheSharedBaseToOthersButNotToItsGroup)
{
    const struct {
        const char *what;
        mode_t folder, file;           // as the practice set them up
        mode_t folderAfter, fileAfter; // after a start
    } cases[] = {
        {"a folder shared with the group, set-group-id", 02770, 0660, 02770, 0660},
        {"a group that may only read", 02750, 0640, 02750, 0640},
        {"open to everyone", 02777, 0666, 02770, 0660},
        {"readable by others, no set-group-id", 0755, 0644, 0750, 0640},
        {"others may write but not read", 0773, 0662, 0770, 0660},
        {"the owner's alone", 0700, 0600, 0700, 0600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        q7test::TempProfile profile;
        plat::UserFolders f;
        ASSERT_TRUE(PrepareUserFolders(f));
        const QString base = f.sharedBaseDir + "/Commora.fdb";
        ASSERT_TRUE(QDir().mkpath(f.sharedBaseDir));
        ASSERT_TRUE(writeFile(base, "clients"));
        ASSERT_TRUE(setGroupAndMode(f.sharedBaseDir, practice, c.folder));
        ASSERT_TRUE(setGroupAndMode(base, practice, c.file));
        // The working data an earlier version or a careless copy opened to the group.
        for (const QString &folder : {f.makerDir, f.dataDir})
            ASSERT_TRUE(setGroupAndMode(folder, practice, 0775));
        const uid_t owner = accessOf(base).owner;
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            ASSERT_TRUE(PrepareUserFolders(f));
            const Access folder = accessOf(f.sharedBaseDir);
            const Access file = accessOf(base);
            EXPECT_EQ(octal(folder.mode), octal(c.folderAfter));
            EXPECT_EQ(octal(file.mode), octal(c.fileAfter));
            EXPECT_EQ(folder.group, practice);
            EXPECT_EQ(file.group, practice);
            EXPECT_EQ(file.owner, owner);
            for (const QString &working : {f.makerDir, f.dataDir})
                EXPECT_EQ(octal(accessOf(working).mode), octal(0700)) << working.toStdString();
        }
        EXPECT_EQ(readFile(base), "clients");
    }
}

// A new shared database takes the group of a folder shared with one (group-writable or
// set-group-id), with read and write for it; in any other folder it is the owner's alone.
TEST_F(SharedBaseAccessTest, ANewSharedBaseTakesTheGroupOfItsFolder)
{
    const gid_t own = ::getegid();
    const struct {
        const char *what;
        gid_t folderGroup;
        mode_t folder;
        gid_t group; // of the new database
        mode_t mode;
    } cases[] = {
        {"a practice folder, set-group-id and group-writable", practice, 02770, practice, 0660},
        {"a group-writable folder without set-group-id", practice, 0770, practice, 0660},
        {"a set-group-id folder the group may only read", practice, 02750, practice, 0660},
        {"a folder the group may only read", practice, 0750, own, 0600},
        {"a folder others may write but not the group", practice, 0707, own, 0600},
        {"a private folder", own, 0700, own, 0600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir place;
        const QString folder = place.path() + "/Commora Base";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(setGroupAndMode(folder, c.folderGroup, c.folder));
        bool copied = false;
        LanguageText error;
        ASSERT_TRUE(EnsureGeneralBaseFile(folder, &copied, &error)) << error.english().toStdString();
        EXPECT_TRUE(copied);
        const QString base = folder + "/Commora.fdb";
        EXPECT_EQ(readFile(base), "installed clients");
        const Access file = accessOf(base);
        EXPECT_EQ(file.group, c.group);
        EXPECT_EQ(octal(file.mode), octal(c.mode));
        EXPECT_EQ(file.owner, ::geteuid());
        // The folder is the practice's business: left as it was.
        EXPECT_EQ(accessOf(folder).group, c.folderGroup);
        EXPECT_EQ(octal(accessOf(folder).mode), octal(c.folder));
    }
}

// A folder made for a new shared database where there was none is the owner's alone, and so
// is the database in it.
TEST_F(SharedBaseAccessTest, ANewSharedBaseInAFolderMadeForItIsTheOwnersAlone)
{
    QTemporaryDir place;
    const QString folder = place.path() + "/Commora Base";
    bool copied = false;
    ASSERT_TRUE(EnsureGeneralBaseFile(folder, &copied));
    EXPECT_TRUE(copied);
    EXPECT_EQ(octal(accessOf(folder).mode & 0777), octal(0700));
    EXPECT_EQ(octal(accessOf(folder + "/Commora.fdb").mode), octal(0600));
    EXPECT_EQ(accessOf(folder + "/Commora.fdb").group, ::getegid());
}
