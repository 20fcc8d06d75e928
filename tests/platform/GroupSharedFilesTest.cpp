// Files shared through a group (plat::takeRights, plat::takeFolderAccess): rights are taken
// without touching the owner, the group or the set-group-id bit, and a new file takes the
// group of a folder shared with one, never a group its folder does not name. This program
// stands in for the C library's chown to play a process that is no member of the folder's
// group.

#include "platform/Folders.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
bool refuseGroups = false; // chown answers EPERM, as for a group the process is not in
} // namespace

extern "C" int chown(const char *path, uid_t owner, gid_t group) noexcept
{
    if (refuseGroups && group != gid_t(-1)) {
        errno = EPERM;
        return -1;
    }
    return int(::syscall(SYS_fchownat, AT_FDCWD, path, owner, group, 0));
}

namespace {

struct Access {
    gid_t group = gid_t(-1);
    mode_t mode = 0; // the rights with the set-group-id and sticky bits
};

Access accessOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_gid, mode_t(st.st_mode & 07777)};
}

using q7test::octal;
using q7test::setGroupAndMode;

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions kGroupAndOthers =
    kOthers | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup;

class GroupSharedFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        const long group = q7test::groupToShareWith(&why);
        if (group < 0)
            GTEST_SKIP() << "No group to share a file with: " << why.toStdString();
        practice = gid_t(group);
    }
    void TearDown() override { refuseGroups = false; }

    gid_t practice = 0; // a group other than the process's primary group
    QTemporaryDir dir;
};

} // namespace

TEST_F(GroupSharedFilesTest, TakingRightsLeavesOwnerGroupAndSetGroupId)
{
    const struct {
        const char *what;
        bool folder;
        mode_t before;
        QFileDevice::Permissions taken;
        mode_t after;
    } cases[] = {
        {"others' rights from a shared folder", true, 02777, kOthers, 02770},
        {"the group's and others' rights from a folder", true, 02775, kGroupAndOthers, 02700},
        {"others' rights from a sticky folder", true, 01757, kOthers, 01750},
        {"others' rights from a shared file", false, 0666, kOthers, 0660},
        {"a file others have no rights to", false, 0640, kOthers, 0640},
        {"the owner's bits are never taken", false, 0604, kOthers | QFileDevice::ReadOwner | QFileDevice::WriteOwner, 0600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.path() + "/" + c.what;
        ASSERT_TRUE(c.folder ? QDir().mkdir(path) : q7test::writeFile(path, "data"));
        ASSERT_TRUE(setGroupAndMode(path, practice, c.before));
        QString error;
        EXPECT_TRUE(plat::takeRights(path, c.taken, &error)) << error.toStdString();
        EXPECT_EQ(octal(accessOf(path).mode), octal(c.after));
        EXPECT_EQ(accessOf(path).group, practice);
    }

    // A link may lead to something someone else looks after: neither it nor its target changes.
    const QString target = dir.path() + "/target";
    ASSERT_TRUE(q7test::writeFile(target, "data"));
    ASSERT_TRUE(setGroupAndMode(target, practice, 0666));
    ASSERT_TRUE(QFile::link(target, dir.path() + "/link"));
    EXPECT_TRUE(plat::takeRights(dir.path() + "/link", kGroupAndOthers));
    EXPECT_EQ(octal(accessOf(target).mode), octal(0666));

    QString error;
    EXPECT_FALSE(plat::takeRights(dir.path() + "/missing", kOthers, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(GroupSharedFilesTest, ANewFileTakesTheAccessOfItsFolder)
{
    const gid_t own = ::getegid();
    const struct {
        const char *what;
        gid_t folderGroup;
        mode_t folder;
        bool member; // of the folder's group
        gid_t group; // of the file afterwards
        mode_t mode;
    } cases[] = {
        {"set-group-id and group-writable", practice, 02770, true, practice, 0660},
        {"group-writable", practice, 0770, true, practice, 0660},
        {"set-group-id, the group may read", practice, 02750, true, practice, 0660},
        {"set-group-id, no rights for the group", practice, 02700, true, practice, 0660},
        {"the group may read", practice, 0755, true, own, 0600},
        {"the owner's alone", own, 0700, true, own, 0600},
        {"group-writable, own primary group", own, 0770, true, own, 0660},
        // The file cannot take the folder's group: it stays with the process's group, which
        // the folder does not name, and so is the owner's alone.
        {"group-writable, not a member", practice, 0770, false, own, 0600},
        // In a set-group-id folder the file has the group from the start.
        {"set-group-id, not a member", practice, 02770, false, practice, 0660},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.path() + "/" + c.what;
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_TRUE(setGroupAndMode(folder, c.folderGroup, c.folder));
        // Made open to everyone: what was there before is no guide.
        const QString file = folder + "/Commora.fdb";
        ASSERT_TRUE(q7test::writeFile(file, "clients"));
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions(0x6666)));
        EXPECT_EQ(plat::sharedWithGroup(folder), (c.folder & 02020) != 0);
        refuseGroups = !c.member;
        QString error;
        EXPECT_TRUE(plat::takeFolderAccess(file, &error)) << error.toStdString();
        refuseGroups = false;
        EXPECT_EQ(accessOf(file).group, c.group);
        EXPECT_EQ(octal(accessOf(file).mode), octal(c.mode));
        EXPECT_EQ(accessOf(folder).group, c.folderGroup);
        EXPECT_EQ(octal(accessOf(folder).mode), octal(c.folder));
    }
}
