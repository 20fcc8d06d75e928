/*
 * Runs the real program in several processes, one per desk, against one shared client database and
 * checks what they leave behind. Desk gives each process a profile folder laid out as the program
 * expects, including a link to the shared file that reach() can make dangle to take the share
 * away. On the server road it also gets a copy of the shipped options with the connection prefix.
 * DeskRun starts q7-kill-child with that profile, its own lock folder and optional gate files, and
 * collects stdout into out_ for reached(), finished() and endedWithin() to inspect. startTogether
 * chains sequential first starts, gated simultaneous starts and offline changes, then compares
 * every desk's clients with the shared table and validates every file.
 */
#include "tests/reliability/DeskSupport.h"

#include "platform/IniFile.h"
#include "tests/support/DbSupport.h"
#include "tests/support/DbValidation.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace desks {

namespace {

const QString kClients = QStringLiteral("CLIENTS");
const QString kTable1 = QStringLiteral("TABLE1");

// The road's prefix goes in front of the file path, for example "localhost:" on the server road,
// together with the road's password.
QList<QVariantList> rowsOn(const Road &road, const QString &db, const QString &sql)
{
    return q7test::attachedRows(road.prefix + db, sql, {}, road.password);
}

} // namespace

Desk::Desk(const QString &shared, const Road &road) : shared_(shared)
{
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(path() + QStringLiteral("/Vantrel/Commora Base"));
    QDir().mkpath(path() + QStringLiteral("/Vantrel/Q7"));
    QDir().mkpath(path() + QStringLiteral("/lock"));
    if (road.throughServer()) {
        // The shipped options take the embedded engine: this desk's name the server.
        const QString options = path() + QStringLiteral("/Vantrel/Q7/Options.ini");
        EXPECT_TRUE(QFile::copy(QStringLiteral(Q7_BIN_DIR "/Q7/Options.ini"), options));
        EXPECT_TRUE(plat::IniFile(options).writeString(QStringLiteral("settings"), QStringLiteral("ConnectionPrefix"), road.prefix));
    }
    // A new desk starts with the share reachable.
    reach(true);
}

void Desk::reach(bool reachable) const
{
    const QString link = path() + QStringLiteral("/Vantrel/Commora Base/Commora.fdb");
    // QFile::link fails when the link name already exists, so the old link is removed first. The
    // unreachable target, shared_ plus ".away", is never created here, so the link dangles.
    QFile::remove(link);
    QFile::link(reachable ? shared_ : shared_ + QStringLiteral(".away"), link);
}

QStringList Desk::logLines() const
{
    QStringList lines;
    QDirIterator it(logs(), QDir::Files);
    while (it.hasNext())
        lines << QString::fromUtf8(q7test::readFile(it.next())).split(QStringLiteral("\r\n"));
    return lines;
}

void Desk::clearLogs() const
{
    QDir(logs()).removeRecursively();
}

DeskRun::DeskRun(const Desk &desk, const QString &scenario, const QString &argument, const QString &gate, const QString &stopAt,
                 const QString &thenArgument, const QString &thenGate)
{
    // USERPROFILE and FIREBIRD_LOCK point the child at this desk's profile and lock folder.
    // Q7_PROBE_SCRIPT and XDG_RUNTIME_DIR are dropped so inherited values never reach it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("USERPROFILE"), desk.path());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), desk.path() + QStringLiteral("/lock"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("Q7_KILL_INSTALLED_SHARED"), QString());
    env.remove(QStringLiteral("Q7_PROBE_SCRIPT"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // The gate variables are set only when a path is given.
    if (!gate.isEmpty())
        env.insert(QStringLiteral("Q7_KILL_GATE"), gate);
    if (!thenGate.isEmpty())
        env.insert(QStringLiteral("Q7_KILL_THEN_GATE"), thenGate);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // With no checkpoint "-" holds its place. Empty arguments are skipped, so in together() the
    // then-argument lands third: {"start+add", "-", "Added1R3"}.
    QStringList args{scenario, stopAt.isEmpty() ? QStringLiteral("-") : stopAt};
    if (!argument.isEmpty())
        args << argument;
    if (!thenArgument.isEmpty())
        args << thenArgument;
    process_.start(QStringLiteral(Q7_KILL_CHILD), args);
}

DeskRun::~DeskRun()
{
    // A child still running when the object goes away is killed and waited for up to 10 s.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

bool DeskRun::reached(const QByteArray &word)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        out_ += process_.readAllStandardOutput();
        // Matches only at the start of a line: "GATE" matches "x\nGATE" but not "x GATE". out_
        // keeps all earlier output, so a later call also finds lines read before.
        if (out_.startsWith(word) || out_.contains('\n' + word))
            return true;
        // Gives up once the process has ended or 180000 ms (three minutes) have passed, polling
        // every 50 ms.
        if (process_.state() == QProcess::NotRunning || t.elapsed() > 180000)
            return false;
        process_.waitForReadyRead(50);
    }
}

bool DeskRun::finished()
{
    // After three minutes the child is killed; a killed child ends with CrashExit, so the result
    // is false.
    if (!process_.waitForFinished(180000))
        process_.kill();
    process_.waitForFinished(10000);
    out_ += process_.readAllStandardOutput();
    // "DONE " counts only after a newline.
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0 && out_.contains("\nDONE ");
}

bool DeskRun::endedWithin(int ms)
{
    const bool ended = process_.waitForFinished(ms);
    out_ += process_.readAllStandardOutput();
    // Unlike finished(), no DONE line is required.
    return ended && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

void DeskRun::kill()
{
    process_.kill();
    process_.waitForFinished(10000);
}

void DeskRun::terminate()
{
    // Only asks the child to end and does not wait.
    process_.terminate();
}

std::string DeskRun::output()
{
    // Standard error is read now rather than collected, so a second call shows only newer error
    // output.
    return (QString::fromUtf8(out_) + QString::fromUtf8(process_.readAllStandardError())).toStdString();
}

QMap<QString, QString> namesByCode(const Road &road, const QString &db, const QString &table)
{
    QMap<QString, QString> out;
    for (const QVariantList &r : rowsOn(road, db, QStringLiteral("SELECT TRIM(CODE_CLIENT), NAME FROM %1").arg(table)))
        out.insert(r.value(0).toString(), r.value(1).toString());
    return out;
}

void startTogether(const Road &road, int count, int rounds)
{
    QTemporaryDir share;
    QFile::setPermissions(share.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString shared = q7test::freshSharedDatabase(share.path());
    // An empty path means no shared database was made.
    ASSERT_FALSE(shared.isEmpty());
    std::vector<std::unique_ptr<Desk>> desks;
    for (int i = 0; i < count; ++i)
        desks.push_back(std::make_unique<Desk>(shared, road));

    // The change each desk makes with the share away before a round: a new card (odd rounds),
    // its first client's first name (even rounds). The desk's run before the round makes it,
    // once that run's own work is over ("STARTED") and the share is taken away.
    QStringList accepted, lastEdits;
    const auto awayScenario = [rounds](const QString &first, int round) {
        // With rounds = 2: round 1 "add+add", round 2 "start+edit", round 3 plain "start".
        return round > rounds ? first : first + QLatin1String(round % 2 ? "+add" : "+edit");
    };
    const auto awayName = [rounds](int round, size_t desk) {
        // Desk index 0 in round 1 gives "Added1R1" and index 2 in round 2 "Edited3R2". Past the
        // last round the name is empty.
        return round > rounds ? QString()
                              : QStringLiteral("%1%2R%3").arg(QLatin1String(round % 2 ? "Added" : "Edited")).arg(desk + 1).arg(round);
    };
    // The runs of the desks named, past "STARTED": the share taken away from each, then each
    // makes its change, which stays owed.
    const auto changeAway = [&](const std::vector<std::pair<size_t, DeskRun *>> &runs, const QString &thenGate, int round) {
        // Every desk loses the share before the then-gate releases the runs, so each change is
        // made offline and must stay recorded as owed.
        for (const auto &[desk, run] : runs)
            desks[desk]->reach(false);
        ASSERT_TRUE(q7test::writeFile(thenGate, ""));
        // lastEdits keeps only the newest even round's names, since each edit renames the same
        // first client again.
        if (round % 2 == 0)
            lastEdits.clear();
        for (const auto &[desk, run] : runs) {
            SCOPED_TRACE(desk + 1);
            ASSERT_TRUE(run->finished()) << run->output();
            ASSERT_TRUE(QFileInfo::exists(desks[desk]->owedRecord()));
            (round % 2 ? accepted : lastEdits) << awayName(round, desk);
        }
    };

    // Each desk's first start, one after the other, accepts a card: desk 1's has the lowest code.
    QTemporaryDir gates;
    for (size_t i = 0; i < size_t(count); ++i) {
        SCOPED_TRACE(i + 1);
        const QString name = QStringLiteral("Setup%1").arg(i + 1);
        const QString thenGate = gates.filePath(QStringLiteral("setup%1").arg(i + 1));
        DeskRun run(*desks[i], awayScenario(QStringLiteral("add"), 1), name, QString(), QString(), awayName(1, i), thenGate);
        if (rounds > 0) {
            ASSERT_TRUE(run.reached("STARTED")) << run.output();
            ASSERT_FALSE(QFileInfo::exists(desks[i]->owedRecord())) << run.output();
            changeAway({{i, &run}}, thenGate, 1);
            // An ASSERT inside changeAway returns only from the lambda, so the fatal failure is
            // checked here.
            if (::testing::Test::HasFatalFailure())
                return;
        } else {
            ASSERT_TRUE(run.finished()) << run.output();
        }
        accepted << name;
    }
    const QMap<QString, QString> setUp = namesByCode(road, shared, kTable1);
    // The lowest code must hold desk 1's Setup1, since the first starts ran one after another.
    const QString first = setUp.firstKey();
    ASSERT_EQ(setUp.value(first), "Setup1");
    // Setup1's card is the one the even rounds rename, so it is counted separately at the end.
    accepted.removeAll(QStringLiteral("Setup1")); // renamed by the edits

    // Every code a synchronisation said it gave (a card under a code another client has), with
    // the desk and the round that said so.
    static const QRegularExpression given(QStringLiteral("SYNCHR\\. Code \\S+ given to .* as (\\S+): "));
    QMap<QString, QString> givenCodes;
    int waits = 0;
    // Every desk started at one moment, then (before round next) each makes its next change.
    const auto together = [&](const QString &what, int next) {
        SCOPED_TRACE(what.toStdString());
        // Each call gets fresh gate files, and clearing the logs makes logLines() cover this start
        // only.
        QTemporaryDir gateDir;
        const QString gate = gateDir.path() + QStringLiteral("/open");
        const QString thenGate = gateDir.path() + QStringLiteral("/away");
        std::vector<std::unique_ptr<DeskRun>> runs;
        for (const auto &desk : desks) {
            desk->reach(true);
            desk->clearLogs();
        }
        for (size_t i = 0; i < desks.size(); ++i)
            runs.push_back(std::make_unique<DeskRun>(*desks[i], awayScenario(QStringLiteral("start"), next), QString(), gate, QString(),
                                                     awayName(next, i), thenGate));
        // All at the start of their synchronisation, then on together.
        for (const auto &run : runs)
            ASSERT_TRUE(run->reached("GATE")) << run->output();
        // Every run has printed GATE, so writing the gate lets all of them continue at one moment.
        ASSERT_TRUE(q7test::writeFile(gate, ""));
        for (size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(i + 1);
            if (next > rounds)
                EXPECT_TRUE(runs[i]->finished()) << runs[i]->output();
            else
                ASSERT_TRUE(runs[i]->reached("STARTED")) << runs[i]->output();
        }
        for (size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const QStringList log = desks[i]->logLines();
            EXPECT_TRUE(log.filter(QStringLiteral("ERROR")).isEmpty()) << log.join(u'\n').toStdString();
            EXPECT_TRUE(log.filter(QStringLiteral("violation of PRIMARY or UNIQUE KEY")).isEmpty()) << log.join(u'\n').toStdString();
            // Only counted, and printed at the end.
            waits += int(log.filter(QStringLiteral("is in use by another desk: waiting for it")).size());
            EXPECT_FALSE(QFileInfo::exists(desks[i]->owedRecord())) << "every owed push was made";
            for (const QString &line : log) {
                const QRegularExpressionMatch m = given.match(line);
                if (!m.hasMatch())
                    continue;
                const QString by = QStringLiteral("desk %1, %2").arg(i + 1).arg(what);
                EXPECT_FALSE(givenCodes.contains(m.captured(1)))
                    << m.captured(1).toStdString() << " given twice: " << givenCodes.value(m.captured(1)).toStdString() << "; "
                    << by.toStdString();
                givenCodes.insert(m.captured(1), by);
            }
        }
        // The last start has no next change to make.
        if (next > rounds)
            return;
        std::vector<std::pair<size_t, DeskRun *>> away;
        for (size_t i = 0; i < runs.size(); ++i)
            away.emplace_back(i, runs[i].get());
        changeAway(away, thenGate, next);
    };

    for (int round = 1; round <= rounds; ++round) {
        // Round r's start prepares the changes of round r + 1.
        together(QStringLiteral("round %1").arg(round), round + 1);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // One more start of all: each desk takes what the others gave after its start.
    together(QStringLiteral("the last start"), rounds + 1);

    const QMap<QString, QString> list = namesByCode(road, shared, kTable1);
    for (const auto &desk : desks)
        EXPECT_EQ(namesByCode(road, desk->local(), kClients), list);
    for (const QString &name : std::as_const(accepted))
        EXPECT_EQ(QStringList(list.values()).count(name), 1) << name.toStdString() << " is not there once";
    EXPECT_TRUE(lastEdits.contains(list.value(first))) << list.value(first).toStdString();
    // The +1 is the first card, Setup1's, which accepted no longer names.
    EXPECT_EQ(list.size(), accepted.size() + 1);
    QStringList files{shared};
    for (const auto &desk : desks)
        files << desk->local();
    q7test::releaseAttachments(); // a server lets go of a file with its last attachment
    // An empty string means no complaints for any file.
    EXPECT_EQ(q7test::validationComplaints(files), QString());
    std::printf("[ desks   ] %d of the starts waited for another desk, %d codes given\n", waits, int(givenCodes.size()));
}

} // namespace desks
