// Copies that never replace (plat::copyIfMissing, AtomicFile::commitNew): a file that appears
// at the target between the check and the publish (another desk's new shared database, a
// restore) stays as it is, both where the file system renames without replacing and where it
// cannot and the copy gets its name as a second name of the file; where neither can be done
// the copy fails and says why and still replaces nothing. This program stands in for the C
// library's renameat2 and link to play the file system without them.

#include "platform/Checkpoint.h"
#include "platform/Folders.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// What the file system at hand can do to give a file a name that is not taken yet.
enum class Road {
    RenameWithoutReplacing, // renameat2 with RENAME_NOREPLACE
    SecondName,             // renameat2 refuses the flag (EINVAL); link works
    Neither,                // renameat2 refuses the flag; link is not supported (EPERM)
};
Road road = Road::RenameWithoutReplacing;
int renamesWithoutReplacing = 0; // made by renameat2 with RENAME_NOREPLACE
int secondNames = 0;             // made by link

} // namespace

extern "C" int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags) noexcept
{
    if ((flags & RENAME_NOREPLACE) && road != Road::RenameWithoutReplacing) {
        errno = EINVAL;
        return -1;
    }
    const int result = int(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
    if (result == 0 && (flags & RENAME_NOREPLACE))
        ++renamesWithoutReplacing;
    return result;
}

extern "C" int link(const char *from, const char *to) noexcept
{
    if (road == Road::Neither) {
        // The folder's own check comes first, as in the kernel: a name that is taken is taken.
        struct stat st;
        errno = ::lstat(to, &st) == 0 ? EEXIST : EPERM;
        return -1;
    }
    const int result = ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
    if (result == 0)
        ++secondNames;
    return result;
}

TEST(CopyWithoutOverwrite, AFileThatAppearsWhileTheCopyIsMadeStays)
{
    const struct {
        const char *what;
        Road road;
        bool appears;       // a file is put at the target just before the copy is published
        bool copied;        // the answer
        const char *target; // what the target holds afterwards (empty: no file)
        int error;          // what the error says (0: no error)
    } cases[] = {
        {"renamed without replacing", Road::RenameWithoutReplacing, false, true, "installed", 0},
        {"renamed without replacing, the target appears", Road::RenameWithoutReplacing, true, false, "theirs", 0},
        {"second name", Road::SecondName, false, true, "installed", 0},
        {"second name, the target appears", Road::SecondName, true, false, "theirs", 0},
        {"neither", Road::Neither, false, false, "", EPERM},
        {"neither, the target appears", Road::Neither, true, false, "theirs", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("Commora.fdb"));
        const QString target = dir.filePath(QStringLiteral("Commora Base/Commora.fdb"));
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Commora Base")));
        ASSERT_TRUE(q7test::writeFile(source, "installed"));
        ASSERT_TRUE(QFile::setPermissions(source, plat::kNewFilePerms));

        int appeared = 0;
        plat::setCheckpointHook([&](const char *name) {
            if (c.appears && std::strcmp(name, "new file synced") == 0 && ++appeared == 1)
                q7test::writeFile(target, "theirs");
        });
        road = c.road;
        renamesWithoutReplacing = secondNames = 0;
        QString error;
        const bool copied = plat::copyIfMissing(source, target, &error, plat::kOwnerOnly);
        road = Road::RenameWithoutReplacing;
        plat::setCheckpointHook({});

        EXPECT_EQ(appeared, c.appears ? 1 : 0) << "the copy was published without passing the checkpoint";
        EXPECT_EQ(copied, c.copied);
        EXPECT_EQ(error, c.error ? QString::fromLocal8Bit(std::strerror(c.error)) : QString());
        if (*c.target) {
            EXPECT_EQ(q7test::readFile(target), c.target);
        } else {
            EXPECT_FALSE(QFileInfo::exists(target));
        }
        if (copied) {
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << "the source's permissions limited to the owner";
            EXPECT_EQ(renamesWithoutReplacing, c.road == Road::RenameWithoutReplacing ? 1 : 0);
            EXPECT_EQ(secondNames, c.road == Road::SecondName ? 1 : 0);
        }
        // No temporary file is left beside the target.
        EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                  *c.target ? QStringList{QStringLiteral("Commora.fdb")} : QStringList{});
    }
}

TEST(CopyWithoutOverwrite, ATargetThatIsThereIsNotTouched)
{
    // Found by the check before anything is copied; a folder or a link that leads nowhere
    // counts as there as well.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    ASSERT_TRUE(q7test::writeFile(source, "installed"));
    ASSERT_TRUE(q7test::writeFile(dir.filePath(QStringLiteral("file")), "theirs"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("dangling"))));
    for (const char *name : {"file", "folder", "dangling"}) {
        SCOPED_TRACE(name);
        const QString target = dir.filePath(QLatin1String(name));
        const QFileInfo before(target);
        QString error = QStringLiteral("unchanged?");
        EXPECT_FALSE(plat::copyIfMissing(source, target, &error));
        EXPECT_EQ(error, QString());
        const QFileInfo after(target);
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
    }
    EXPECT_EQ(q7test::readFile(dir.filePath(QStringLiteral("file"))), "theirs");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System).size(), 4);
}
