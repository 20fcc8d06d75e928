/*
 * Decides, for a test that asks for a namespace of its own, whether it goes on in this process,
 * reruns itself in a child under unshare, or is skipped. The child is marked by an environment
 * variable that run() sets. In the child, EnterPrivateNamespace only brings up the loopback
 * interface (for a network namespace) and lets the test go on. In the parent, it probes unshare,
 * reruns the current test alone, and reads the child's exit code and output.
 */
#include "tests/support/PrivateNamespace.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace q7test {
namespace {

constexpr const char *kInside = "Q7_TEST_IN_PRIVATE_NAMESPACE";

// Runs program with the marker variable and a fresh FIREBIRD_LOCK folder, its output channels
// merged, and answers that output. *exitCode is -1 when the program does not start or does not
// exit normally. The lock folder is removed on return, after the child has ended.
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
    // A child still running after timeoutMs is killed; its exit status is then a crash, so the
    // code becomes -1.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(10000);
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

// The loopback interface of a new network namespace is down.
QString bringUpLoopback()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    // ifr is zeroed and at most IFNAMSIZ - 1 bytes are copied, so the name stays terminated.
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    QString error;
    // When fd is negative, errno is the one socket() left; otherwise it is the flag query's.
    if (fd < 0 || ::ioctl(fd, SIOCGIFFLAGS, &ifr) != 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    else if (!(ifr.ifr_flags & IFF_UP)) {
        ifr.ifr_flags = short(ifr.ifr_flags | IFF_UP);
        if (::ioctl(fd, SIOCSIFFLAGS, &ifr) != 0)
            error = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (fd >= 0)
        ::close(fd);
    return error;
}

} // namespace

NamespaceRun EnterPrivateNamespace(PrivateNamespace kind)
{
    const bool mount = kind == PrivateNamespace::Mount;
    // Set only in a child started by run(): the namespace already exists here.
    if (qEnvironmentVariableIsSet(kInside)) {
        if (!mount) {
            const QString error = bringUpLoopback();
            if (!error.isEmpty())
                return {false, QStringLiteral("the loopback interface of the private network namespace cannot be "
                                              "brought up: ") + error};
        }
        return {true, {}};
    }
    const QString flags = mount ? QStringLiteral("-rm") : QStringLiteral("-rn");
    int code = 0;
    // A trial run of "unshare -rm true" or "unshare -rn true" tells whether such a namespace can
    // be made here at all; it gets 30 s instead of the default ten minutes.
    const QString probe = run(QStringLiteral("unshare"), {flags, QStringLiteral("true")}, &code, 30000);
    if (code != 0) {
        // Mounting in place takes root.
        if (!mount || ::geteuid() == 0)
            return {true, {}};
        return {false, QStringLiteral("no private mount namespace can be made here (unshare -rm: %1) and the test does not "
                                      "run as root, so no small file system can be mounted")
                           .arg(probe.trimmed())};
    }
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Reruns only the current test in the same program, e.g. --gtest_filter=Suite.Name.
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()),
                                                                        QLatin1String(test->name()));
    const QString out =
        run(QStringLiteral("unshare"), {flags, QStringLiteral("--"), QCoreApplication::applicationFilePath(), filter}, &code);
    if (code != 0) {
        ADD_FAILURE() << "in a private " << (mount ? "mount" : "network") << " namespace:\n" << out.toStdString();
        // here stays false and skip empty: the macro returns, and the failure added above is this
        // test's result.
        return {};
    }
    if (out.contains(QLatin1String("[  SKIPPED ]"))) {
        // The child's reason is the line that follows gtest's "Skipped" line.
        static const QRegularExpression why(QStringLiteral("Skipped\\s*\\n(.*)\\n"));
        return {false, QStringLiteral("in a private namespace: ") + why.match(out).captured(1).trimmed()};
    }
    // The child passed: the macro returns here without running the test's body a second time.
    return {};
}

} // namespace q7test
