/*
 * Starts a private Firebird server for one test program. It finds the server binary and the folder
 * holding firebird.msg, picks a free loopback port, and writes firebird.conf and databases.conf
 * into a temporary folder. It then points FIREBIRD at that folder, builds a security database with
 * SYSDBA through two isql runs, starts the server and polls the port until it accepts a
 * connection. start returns an empty text on success or a reason, which SuiteServer keeps for
 * whyNot. stop, also run by the destructor, hands the process to stopProcess.
 */
#include "tests/server/FirebirdServer.h"

#include "core/DataModule1.h"

#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <memory>

namespace q7test {

namespace {

// The folder of the server's own files (firebird.msg, plugins.conf).
QString engineFolder()
{
    // Each subfolder of /usr/lib is tried as <sub>/firebird/3.0 before the two fixed folders; the
    // first one holding firebird.msg wins, and an empty text means none was found.
    QStringList candidates;
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString &arch : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        candidates << lib.filePath(arch + QStringLiteral("/firebird/3.0"));
    candidates << QStringLiteral("/usr/lib/firebird/3.0") << QStringLiteral("/opt/firebird");
    for (const QString &c : candidates)
        if (QFileInfo::exists(c + QStringLiteral("/firebird.msg")))
            return c;
    return {};
}

// Listening on port 0 lets the system pick an unused loopback port; the probe stops listening when
// it leaves scope, so the number is free for the server's configuration; 0 means no port could be
// had.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // A short write fails as well as a failed open.
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

FirebirdServer::~FirebirdServer()
{
    stop();
}

// Looks for isql-fb on the PATH, then isql in /opt/firebird/bin. The script goes to standard
// input, and closing the write channel ends that input. The merged output is searched for error
// markers, so a failed statement counts even at exit code 0.
QString FirebirdServer::runIsql(const QStringList &args, const QByteArray &script)
{
    QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        isql = QStandardPaths::findExecutable(QStringLiteral("isql"), {QStringLiteral("/opt/firebird/bin")});
    if (isql.isEmpty())
        return QStringLiteral("isql-fb is not installed (firebird3.0-utils)");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(isql, QStringList{QStringLiteral("-q")} + args);
    if (!p.waitForStarted(10000))
        return QStringLiteral("isql-fb does not start: ") + p.errorString();
    p.write(script);
    p.closeWriteChannel();
    // After 60 s the process is killed and waited for, so no child outlives the call.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("isql-fb did not finish");
    }
    const QByteArray out = p.readAll();
    if (p.exitCode() != 0 || out.contains("Statement failed") || out.contains("SQLSTATE"))
        return QStringLiteral("isql-fb failed: ") + QString::fromLocal8Bit(out);
    return {};
}

QString FirebirdServer::start(const QString &password)
{
    const QString binary = QStandardPaths::findExecutable(
        QStringLiteral("firebird"), {QStringLiteral("/usr/sbin"), QStringLiteral("/opt/firebird/bin")});
    if (binary.isEmpty())
        return QStringLiteral("no Firebird server binary (install firebird3.0-server)");
    const QString engine = engineFolder();
    if (engine.isEmpty())
        return QStringLiteral("firebird.msg of the server not found");
    if (!dir_.isValid())
        return QStringLiteral("no temporary folder");
    // The port is chosen before the configuration is written, because firebird.conf and the
    // readiness poll below both use it.
    port_ = freePort();
    if (port_ == 0)
        return QStringLiteral("no free loopback port");

    const QString root = dir_.path();
    const QString security = root + QStringLiteral("/security3.fdb");
    QDir().mkpath(root + QStringLiteral("/lock"));
    const QByteArray conf = "RemoteServicePort = " + QByteArray::number(port_) + "\n"
                            "RemoteBindAddress = 127.0.0.1\n"
                            "SecurityDatabase = " + QFile::encodeName(security) + "\n"
                            "ServerMode = Super\n";
    const QByteArray aliases = "security.db = " + QFile::encodeName(security) + "\n{\n  RemoteAccess = false\n}\n";
    // firebird.msg is required; the result of copying plugins.conf is ignored, so a missing one
    // does not stop the start.
    if (!writeText(root + QStringLiteral("/firebird.conf"), conf)
        || !writeText(root + QStringLiteral("/databases.conf"), aliases)
        || !QFile::copy(engine + QStringLiteral("/firebird.msg"), root + QStringLiteral("/firebird.msg")))
        return QStringLiteral("the server's configuration cannot be written");
    QFile::copy(engine + QStringLiteral("/plugins.conf"), root + QStringLiteral("/plugins.conf"));

    // The configuration folder of this process and of the programs it starts.
    qputenv("FIREBIRD", QFile::encodeName(root));

    // The security database with the one user.
    QString failed = runIsql({QStringLiteral("-user"), QStringLiteral("SYSDBA")},
                             "CREATE DATABASE '" + QFile::encodeName(security) + "';\nEXIT;\n");
    // The user is made only when creating the database worked; this second run attaches to the new
    // file named in the arguments.
    if (failed.isEmpty()) {
        QByteArray pw = password.toUtf8();
        // Single quotes are doubled so the password cannot end the SQL literal, e.g. o'k is sent
        // as 'o''k'.
        pw.replace('\'', "''");
        failed = runIsql({QStringLiteral("-user"), QStringLiteral("SYSDBA"), security},
                         "CREATE USER SYSDBA PASSWORD '" + pw + "' USING PLUGIN Srp;\nCOMMIT;\nEXIT;\n");
    }
    if (!failed.isEmpty())
        return QStringLiteral("the security database cannot be made: ") + failed;

    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.setWorkingDirectory(root);
    server_.start(binary, {});
    if (!server_.waitForStarted(10000))
        return binary + QStringLiteral(" does not start: ") + server_.errorString();
    // For up to 30 s, each round first checks that the process still runs and returns its output
    // if it ended. It then tries a connection with a 500 ms limit and sleeps 100 ms; the first
    // accepted connection means the server listens.
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (server_.state() != QProcess::Running)
            return binary + QStringLiteral(" ended at once: ") + QString::fromLocal8Bit(server_.readAll());
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port_);
        if (s.waitForConnected(500))
            return {};
        QThread::msleep(100);
    }
    // The process is stopped before reporting, so a server that never listened is not left
    // running.
    stop();
    return binary + QStringLiteral(" does not listen on port ") + QString::number(port_);
}

void FirebirdServer::stop()
{
    stopProcess(server_, 15000);
}

namespace {

// Destroying this server through reset or reassignment runs the destructor, which stops its
// process.
std::unique_ptr<FirebirdServer> suiteServer;
QString suiteServerMissing;

} // namespace

void SuiteServer::start()
{
    // A second start replaces the earlier server, whose destructor stops it first.
    suiteServer = std::make_unique<FirebirdServer>();
    suiteServerMissing = suiteServer->start(QLatin1String(kDefaultDatabasePassword));
}

void SuiteServer::stop()
{
    suiteServer.reset();
}

// The text is empty until start has run.
const QString &SuiteServer::whyNot()
{
    return suiteServerMissing;
}

} // namespace q7test
