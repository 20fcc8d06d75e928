#include "tests/support/FullDisk.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace q7test {
namespace {

constexpr const char *kInside = "Q7_TEST_IN_MOUNT_NAMESPACE";

// Whether this process may mount without a namespace of its own (root in the first one).
bool mountsInPlace()
{
    return ::geteuid() == 0;
}

QString run(const QString &program, const QStringList &args, int *exitCode, int timeoutMs = 600000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kInside), QStringLiteral("1"));
    // Firebird's lock files of its own: the shared ones may belong to a user the namespace
    // does not know.
    QTemporaryDir lock;
    env.insert(QStringLiteral("FIREBIRD_LOCK"), lock.path());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        *exitCode = -1;
        return p.errorString();
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(10000);
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

} // namespace

MountNamespace EnterPrivateMountNamespace()
{
    if (qEnvironmentVariableIsSet(kInside))
        return {true, {}};
    int code = 0;
    const QString probe = run(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}, &code, 30000);
    if (code != 0) {
        if (mountsInPlace())
            return {true, {}};
        return {false, QStringLiteral("no private mount namespace can be made here (unshare -rm: %1) and the test does not "
                                      "run as root, so no small file system can be mounted")
                           .arg(probe.trimmed())};
    }
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()),
                                                                        QLatin1String(test->name()));
    const QString out = run(QStringLiteral("unshare"),
                            {QStringLiteral("-rm"), QStringLiteral("--"), QCoreApplication::applicationFilePath(), filter}, &code);
    if (code != 0) {
        ADD_FAILURE() << "in a private mount namespace:\n" << out.toStdString();
        return {};
    }
    if (out.contains(QLatin1String("[  SKIPPED ]"))) {
        static const QRegularExpression why(QStringLiteral("Skipped\\s*\\n(.*)\\n"));
        return {false, QStringLiteral("in a private mount namespace: ") + why.match(out).captured(1).trimmed()};
    }
    return {};
}

SmallFileSystem::SmallFileSystem(const QString &dir, int kib) : dir_(dir)
{
    const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0700";
    if (::mount("q7test", QFile::encodeName(dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
        error_ = QStringLiteral("a tmpfs cannot be mounted on %1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
}

SmallFileSystem::~SmallFileSystem()
{
    if (mounted())
        ::umount2(QFile::encodeName(dir_).constData(), MNT_DETACH);
}

void SmallFileSystem::fill()
{
    const QByteArray path = QFile::encodeName(dir_ + QStringLiteral("/.filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const QByteArray block(4096, 'x');
    for (qsizetype size = block.size(); size > 0;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(size));
        if (n < 0) {
            ASSERT_EQ(errno, ENOSPC) << std::strerror(errno);
            if (size == 1)
                break;
            size /= 2; // the last partial block
        }
    }
    ::close(fd);
}

void SmallFileSystem::room()
{
    QFile::remove(dir_ + QStringLiteral("/.filler"));
}

} // namespace q7test
