// An installed copy (cmake --install into a temporary prefix) started by an ordinary user:
// as root the program runs as uid/gid 65534 (nobody) through setpriv, otherwise as the user
// running the test. It starts with a profile of its own, copies its first-run files (the
// client data and the login for that user alone), and closes on SIGTERM. A copy whose
// database template the user cannot read, and a data folder the user cannot write, are said
// in words, not taken for a missing database or for another running copy.

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kOrdinaryUser = 65534;

bool asRoot()
{
    return ::getuid() == 0;
}

// Gives a folder tree to the ordinary user (as root).
void giveToUser(const QString &path)
{
    if (!asRoot())
        return;
    ::chown(QFile::encodeName(path).constData(), kOrdinaryUser, kOrdinaryUser);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        ::chown(QFile::encodeName(it.next()).constData(), kOrdinaryUser, kOrdinaryUser);
}

QFileDevice::Permissions mode(const QString &path)
{
    return QFileInfo(path).permissions() & 0x7077; // owner, group, others
}

constexpr QFileDevice::Permissions rw = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions rwx = rw | QFileDevice::ExeOwner;

class InstalledCopy : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = new QTemporaryDir;
        // Others may pass through to the installed copy and to their home.
        QFile::setPermissions(root_->path(), rwx | QFileDevice::ReadOther | QFileDevice::ExeOther |
                                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(Q7_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(Q7_BUILD_DIR), QStringLiteral("--prefix"), prefix()});
        ASSERT_TRUE(install.waitForFinished(300000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete root_;
        root_ = nullptr;
    }

    static QString prefix() { return root_->path() + QStringLiteral("/prefix"); }
    static QString programFolder() { return prefix() + QStringLiteral("/lib/q7"); }

    // A home of the ordinary user; the profile lies in its ~/.local/share.
    QString newHome(const QString &name)
    {
        const QString home = root_->path() + u'/' + name;
        EXPECT_TRUE(QDir().mkpath(home));
        QFile::setPermissions(home, rwx);
        giveToUser(home);
        return home;
    }
    static QString dataDir(const QString &home) { return home + QStringLiteral("/.local/share/Vantrel/Q7"); }

    // Starts the installed program as the ordinary user with that home.
    static void start(QProcess &p, const QString &home)
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home);
        const QString program = prefix() + QStringLiteral("/bin/q7");
        if (asRoot())
            p.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                QStringLiteral("--clear-groups"), QStringLiteral("--"), program});
        else
            p.start(program, {});
    }

    // Waits until the condition holds or the program ends; answers whether it held.
    static bool waitFor(QProcess &p, const std::function<bool()> &condition, int ms = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (condition())
                return true;
            if (p.state() == QProcess::NotRunning)
                return condition();
            p.waitForFinished(100);
        }
        return false;
    }

    // Starts the program for that home and reads its standard error until it holds the
    // words (it then waits at its message box and is killed); answers what it wrote.
    static QByteArray errorsUntil(const QString &home, const QByteArray &words)
    {
        QProcess p;
        start(p, home);
        QByteArray err;
        if (!p.waitForStarted(10000))
            return err;
        waitFor(p, [&] {
            err += p.readAllStandardError();
            return err.contains(words);
        });
        p.kill();
        p.waitForFinished(10000);
        return err;
    }

    static QByteArray logOf(const QString &home)
    {
        const QString logs = dataDir(home) + QStringLiteral("/logs");
        const QStringList files = QDir(logs).entryList({QStringLiteral("*.txt")}, QDir::Files);
        return files.isEmpty() ? QByteArray() : q7test::readFile(logs + u'/' + files.first());
    }

    static QTemporaryDir *root_;
};

QTemporaryDir *InstalledCopy::root_ = nullptr;

} // namespace

TEST_F(InstalledCopy, StartsForAnOrdinaryUserAndKeepsItsDataToThatUser)
{
    for (const char *file : {"Q7/BASE.fdb", "defCommoraDB/Commora.fdb", "Q7/Options.ini", "q7", "DeviceDll/device1.so"})
        EXPECT_TRUE(mode(programFolder() + u'/' + QLatin1String(file)) & QFileDevice::ReadOther) << file;

    const QString home = newHome(QStringLiteral("anna"));
    QProcess p;
    start(p, home);
    ASSERT_TRUE(p.waitForStarted(10000));
    const QByteArray connected = "Connected to " + QFile::encodeName(dataDir(home)) + "/BASE.fdb";
    const bool up = waitFor(p, [&] { return logOf(home).contains(connected) && logOf(home).contains("Database road: embedded"); });
    const QByteArray errors = p.readAllStandardError();
    if (!up) {
        p.kill();
        p.waitForFinished(10000);
    }
    ASSERT_TRUE(up) << logOf(home).toStdString() << errors.toStdString();
    QThread::msleep(500); // the first showing ends
    p.terminate();        // SIGTERM: the normal close
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(logOf(home).trimmed().endsWith("ExitProcess(0)")) << logOf(home).toStdString();

    const QString data = dataDir(home);
    EXPECT_EQ(mode(data), rwx);
    EXPECT_EQ(mode(data + QStringLiteral("/BASE.fdb")), rw);
    EXPECT_EQ(mode(data + QStringLiteral("/Options.ini")), rw);
    EXPECT_EQ(mode(data + QStringLiteral("/logs")), rwx);
    const QStringList logs = QDir(data + QStringLiteral("/logs")).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(mode(data + QStringLiteral("/logs/") + logs.first()), rw);
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/q7.lock")));
    if (asRoot()) {
        EXPECT_EQ(QFileInfo(data + QStringLiteral("/BASE.fdb")).ownerId(), kOrdinaryUser);
    }
}

TEST_F(InstalledCopy, AFailedFirstRunCopyAndAnUnwritableDataFolderAreSaid)
{
    {
        SCOPED_TRACE("the template cannot be read");
        const QString base = programFolder() + QStringLiteral("/Q7/BASE.fdb");
        // As root: readable for root alone; otherwise not even for the owner.
        ASSERT_TRUE(QFile::setPermissions(base, asRoot() ? rw : QFileDevice::Permissions()));
        const QByteArray err = errorsUntil(newHome(QStringLiteral("berta")), "could not be copied");
        QFile::setPermissions(base, rw | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        EXPECT_TRUE(err.contains("The empty working database could not be copied from " + QFile::encodeName(base)))
            << err.toStdString();
        EXPECT_TRUE(err.contains("Permission denied")) << err.toStdString();
        EXPECT_FALSE(err.contains("does not exist")) << err.toStdString();
    }
    {
        SCOPED_TRACE("the data folder cannot be written");
        const QString home = newHome(QStringLiteral("carla"));
        QProcess first;
        start(first, home);
        ASSERT_TRUE(first.waitForStarted(10000));
        ASSERT_TRUE(waitFor(first, [&] { return logOf(home).contains("Database road"); }));
        first.terminate();
        ASSERT_TRUE(first.waitForFinished(30000));

        ASSERT_TRUE(QFile::setPermissions(dataDir(home), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const QByteArray err = errorsUntil(home, "cannot be written");
        QFile::setPermissions(dataDir(home), rwx);
        EXPECT_TRUE(err.contains("The data folder " + QFile::encodeName(dataDir(home)) + " cannot be written: "))
            << err.toStdString();
    }
}
