#pragma once
// A Firebird server of Debian's packages, started for one test program in a temporary folder
// with its own configuration, port and security database (no system service is touched).
//
// start() points FIREBIRD of this process at the server's configuration, so the client
// library (read on the first attachment of the process) connects "localhost:" to the
// server's port. Call it before anything of the process attaches a database.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace q7test {

class FirebirdServer {
public:
    ~FirebirdServer();
    // Starts the server with user SYSDBA and `password`; returns why it could not start, or
    // an empty text when it runs.
    QString start(const QString &password);
    void stop();
    bool running() const { return server_.state() == QProcess::Running; }
    quint16 port() const { return port_; }

private:
    QString runIsql(const QStringList &args, const QByteArray &script);

    QTemporaryDir dir_;
    QProcess server_;
    quint16 port_ = 0;
};

// One server for every test of a suite, with the program's default password of SYSDBA: started
// in the suite's SetUpTestSuite, stopped in its TearDownTestSuite.
class SuiteServer {
public:
    static void start();
    static void stop();
    // Why it does not run (empty while it runs).
    static const QString &whyNot();
};

} // namespace q7test

// In a fixture's SetUp: without the suite's server, the test fails where Q7_REQUIRE_DB_SERVER is
// set (CI) and is skipped elsewhere.
#define Q7_NEEDS_SUITE_SERVER()                                                                                      \
    do {                                                                                                             \
        if (const QString &why = q7test::SuiteServer::whyNot(); !why.isEmpty()) {                                     \
            if (!qEnvironmentVariableIsEmpty("Q7_REQUIRE_DB_SERVER"))                                                \
                FAIL() << "the Firebird server must run here but does not: " << why.toStdString();                   \
            GTEST_SKIP() << "no Firebird server: " << why.toStdString();                                             \
        }                                                                                                            \
    } while (false)
