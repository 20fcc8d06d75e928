// The real program, sent SIGTERM while a message box of its start-up waits for the user
// (before the main window is shown): the box closes as by Escape and the program ends by the
// path it takes after that box, without a click. Where the start goes on after the box, that
// is the main window's normal close once it has been shown (exit status 0, "ExitProcess(0)"
// in the session log).

#include "platform/IniFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray latestLog(const QString &dataDir)
{
    const QStringList files = QDir(dataDir + QStringLiteral("/logs")).entryList({QStringLiteral("*.txt")}, QDir::Files);
    return files.isEmpty() ? QByteArray() : q7test::readFile(dataDir + QStringLiteral("/logs/") + files.first());
}

} // namespace

TEST(StartupTermination, SigtermWhileAStartupMessageWaitsEndsTheProgram)
{
    const QByteArray tooLarge =
        q7test::readFile(q7test::programDir() + QStringLiteral("/Dots.INI")) + ';' + QByteArray(plat::IniFile::kMaxFileBytes, 'x');
    struct Case {
        const char *name;
        QByteArray dotsIni;        // empty: the built program's folder
        bool dataFolderIsAFile;    // the profile's Vantrel is a file: the data folder cannot be made
        const char *boxSaid;       // in the session log, else on standard error, as the box opens
        int exitCode;
        const char *logged;        // what the session log holds at the end (when one was made)
    };
    const Case cases[] = {
        {"point definitions too large", tooLarge, false, "were not read", 0, "ExitProcess(0)"},
        {"data folder cannot be made", {}, true, "cannot be created", 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        q7test::TempProfile profile;
        if (c.dataFolderIsAFile) {
            ASSERT_TRUE(q7test::writeFile(profile.makerDir(), "not a folder"));
        }
        std::unique_ptr<q7test::ProgramFolder> folder;
        if (!c.dotsIni.isEmpty())
            folder = std::make_unique<q7test::ProgramFolder>(QList<std::pair<QString, QByteArray>>{{QStringLiteral("Dots.INI"), c.dotsIni}});

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("USERPROFILE"), profile.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("FIREBIRD_LOCK"));
        program.setProcessEnvironment(env);
        program.setProgram(folder ? folder->program() : q7test::programDir() + QStringLiteral("/q7"));
        program.start();
        ASSERT_TRUE(program.waitForStarted(10000));
        QByteArray errors;
        const bool boxShown = q7test::waitFor([&] {
            program.waitForReadyRead(10);
            errors += program.readAllStandardError();
            return latestLog(profile.dataDir()).contains(c.boxSaid) || errors.contains(c.boxSaid) ||
                   program.state() == QProcess::NotRunning;
        }, 60000);
        program.terminate(); // SIGTERM, as a logout sends it
        const bool ended = program.waitForFinished(30000);
        if (!ended) {
            program.kill();
            program.waitForFinished(10000);
        }
        errors += program.readAllStandardError();
        ASSERT_TRUE(boxShown) << errors.toStdString();
        EXPECT_TRUE(ended) << "the program still waits at its message box\n" << errors.toStdString();
        if (!ended)
            continue;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(program.exitCode(), c.exitCode) << errors.toStdString();
        if (c.logged) {
            const QByteArray log = latestLog(profile.dataDir());
            EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
        }
    }
}
