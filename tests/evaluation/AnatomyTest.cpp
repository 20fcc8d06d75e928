/*
 * Checks the anatomy evaluation: how a value is classed 0 to 6 around the test mean, with a
 * percentage line and a colour; which 14 organ values are drawn from the 24 test values; and the
 * calls AnatomyLink::open sends to a simulated anatomy.so viewer. SimViewer loads that library
 * beside the program, clears its log, and reads back the recorded calls and window contents as
 * newline-separated text through AnatomyControl. The link tests cover a full send and a second
 * open, a missing library, no test, and a test with a NULL value.
 */
#include "evaluation/Anatomy.h"
#include "tests/evaluation/EvalFixtures.h"
#include "tests/support/TestSupport.h"

#include "platform/Folders.h"
#include "platform/Process.h"

#include <QLibrary>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace eval;
using evaltest::allValues;

TEST(AnatomyViewer, ClassificationTable)
{
    struct Case {
        int mean, v, cls;
        const char *line;
    };
    // Around mean 100, values from 89 to 111 stay in class 3, and classes step toward 0 above and
    // 6 below. The line gives the distance past the band as a percentage: 134 is 23 past 111, and
    // 2300 / 200 = 11.5 is shown as 12%.
    const Case cases[] = {
        {100, 111, 3, "0%"}, {100, 112, 2, "1%"},  {100, 134, 1, "12%"}, {100, 154, 0, "22%"},
        {100, 100, 3, "0%"}, {100, 89, 3, "0%"},   {100, 88, 4, "1%"},   {100, 47, 6, "24%"},
        {20, 255, 0, "117%"}, {50, 0, 6, "50%"},   {50, 70, 2, "8%"},
    };
    for (const Case &c : cases) {
        const AnatomyBand band = AnatomyBandOf(c.mean);
        EXPECT_EQ(ClassifyValue(c.v, band), c.cls) << c.v << " around " << c.mean;
        EXPECT_EQ(StatisticsLine(c.v, band), QString::fromLatin1(c.line)) << c.v << " around " << c.mean;
    }
    // The boundaries between the classes: P 11 / 12 and 21 / 22 above and below.
    const AnatomyBand b100 = AnatomyBandOf(100);
    EXPECT_EQ(b100.band, 11);
    EXPECT_EQ(b100.upperRange, 100.0f); // 111 lowered to 100
    EXPECT_EQ(b100.lowerRange, 89.0f);
    // Each pair is one apart on either side of a class boundary, above 111 and below 89.
    const int bounds[][2] = {{133, 2}, {153, 1}, {70, 4}, {69, 5}, {52, 5}, {51, 6}};
    for (const auto &b : bounds)
        EXPECT_EQ(ClassifyValue(b[0], b100), b[1]) << b[0];
}

TEST(AnatomyViewer, ARangeOfZeroDoesNotDivideByZero)
{
    // Mean 224: band 24, upper range 200 - 224 + 24 = 0.
    const AnatomyBand b = AnatomyBandOf(224);
    ASSERT_EQ(b.upperRange, 0.0f);
    EXPECT_EQ(AnatomyPercent(250, b), 100);
    EXPECT_EQ(ClassifyValue(250, b), 0);
    EXPECT_EQ(StatisticsLine(250, b), QStringLiteral("100%"));
    EXPECT_EQ(ClassifyValue(248, b), 3); // inside the band
    // Above 224 the range is negative and the percentage still positive: mean 226, band 24,
    // range -2, excess 5 -> 500 / -4.
    EXPECT_EQ(AnatomyPercent(255, AnatomyBandOf(226)), 125);
    EXPECT_EQ(ClassifyValue(255, AnatomyBandOf(226)), 0);
}

TEST(AnatomyViewer, LineColoursAndOrgans)
{
    EXPECT_EQ(StatisticsClassColor(0), (Rgb{106, 0, 0}));
    EXPECT_EQ(StatisticsClassColor(3), (Rgb{0, 149, 0}));
    EXPECT_EQ(StatisticsClassColor(6), (Rgb{0, 0, 151}));
    // Any class outside 0 to 6, such as 7 or -1, gets grey.
    EXPECT_EQ(StatisticsClassColor(7), (Rgb{200, 200, 200}));
    EXPECT_EQ(StatisticsClassColor(-1), (Rgb{200, 200, 200}));

    TestValueArray v = allValues(100);
    v[0] = 130;  // left A
    v[12] = 70;  // right A
    v[1] = 120;  // left I, 20 above
    v[13] = 80;  // right I, 20 below: equally far, the right one goes
    v[2] = 90;   // left E farther than right E (100)
    v[8] = 140;  // left H
    v[20] = 60;  // right H
    const auto organs = AnatomyOrganValues(v, 100);
    const int order[14] = {4, 18, 2, 1, 7, 3, 8, 15, 9, 5, 19, 17, 16, 6};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(organs[size_t(i)].organ, order[i]) << i;
    EXPECT_EQ(organs[0].value, 130);
    EXPECT_EQ(organs[1].value, 70);
    EXPECT_EQ(organs[2].value, 80);
    EXPECT_EQ(organs[3].value, 90);
    EXPECT_EQ(organs[9].value, 140);
    EXPECT_EQ(organs[10].value, 60);
}

namespace {

// The simulated viewer beside the built program.
struct SimViewer {
    QLibrary lib{q7test::programDir() + QStringLiteral("/anatomy.so")};
    using Control = int (*)(const char *, char *, int);
    Control control = nullptr;
    SimViewer()
    {
        // If the library or its entry point is missing, control stays null and each test's ASSERT
        // stops there. Otherwise "reset" clears the log so each test starts from no recorded
        // calls.
        control = reinterpret_cast<Control>(lib.resolve("AnatomyControl"));
        if (control)
            control("reset", nullptr, 0);
    }
    QStringList ask(const char *command) const
    {
        QByteArray buf(1 << 16, '\0');
        const int n = control(command, buf.data(), int(buf.size()));
        // The length is capped one byte short of the 64 KiB buffer, so an overlong answer is cut
        // off rather than read past its end.
        const QString text = QString::fromUtf8(buf.constData(), std::min(n, int(buf.size()) - 1));
        // Empty text gives an empty list rather than a list holding one empty string.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
};

TestValueArray fixtureValues()
{
    TestValueArray v = allValues(100); // mean 100 after the changes below
    v[0] = 154;  // left A: class 0, 22%
    v[12] = 47;  // right A: class 6, 24%
    v[1] = 134;  // left I: class 1
    v[13] = 66;  // right I: farther? 34 below, equal distance: the right one goes
    v[2] = 112;  // left E: class 2, 1%
    v[14] = 88;  // right E: class 4, 1%
    v[3] = 100;
    v[15] = 100;
    return v;
}

} // namespace

TEST(AnatomyViewer, CallSequenceAgainstTheSimulatedViewer)
{
    q7test::TempProfile profile;
    q7test::DialogAnswers answers;
    SimViewer sim;
    ASSERT_NE(sim.control, nullptr) << "anatomy.so is not built beside the program";

    const TestValueArray values = fixtureValues();
    const TestStats expected = ComputeTestStats(values);
    ASSERT_EQ(expected.mean, 100);
    // Index 1 passed to open selects the second test, the fixture values, and stats is filled from
    // that test.
    const QList<StoredTest> tests{evaltest::storedTest(7, allValues(30)), evaltest::storedTest(8, values)};

    AnatomyLink link;
    TestStats stats;
    EXPECT_EQ(link.open(tests, 1, QStringLiteral(" 2 "), profile.dataDir(), stats), AnatomyLink::Outcome::Sent);
    EXPECT_EQ(stats.values, values);
    EXPECT_EQ(stats.mean, 100);
    EXPECT_TRUE(answers.messages().isEmpty());

    const QStringList calls = sim.ask("calls");
    // 63 calls = 1 ShowMainForm + 14 SetColor + 24 SetStatisticsLine + 24 SetStatisticsColor.
    ASSERT_EQ(calls.size(), 63);
    const int h = link.AnatomyHandle();
    EXPECT_EQ(calls[0], QStringLiteral("ShowMainForm(1,%1)=%2").arg(profile.dataDir()).arg(h));
    const AnatomyBand band = AnatomyBandOf(100);
    const auto organs = AnatomyOrganValues(values, 100);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(calls[1 + i], QStringLiteral("SetColor(%1,%2,%3)")
                                    .arg(h)
                                    .arg(ClassifyValue(organs[size_t(i)].value, band))
                                    .arg(organs[size_t(i)].organ));
    }
    EXPECT_EQ(calls[1], QStringLiteral("SetColor(%1,0,4)").arg(h));
    EXPECT_EQ(calls[2], QStringLiteral("SetColor(%1,6,18)").arg(h));
    EXPECT_EQ(calls[3], QStringLiteral("SetColor(%1,5,2)").arg(h)); // tie: right I (66) is sent
    // Lines start at call 15 and colours at call 39, interleaved per point: the left value k, then
    // the right value k + 12.
    for (int k = 0; k < 12; ++k) {
        for (int side = 0; side < 2; ++side) {
            const int v = values[size_t(k + 12 * side)];
            const Rgb c = StatisticsClassColor(ClassifyValue(v, band));
            EXPECT_EQ(calls[15 + 2 * k + side], QStringLiteral("SetStatisticsLine(%1,%2)").arg(h).arg(StatisticsLine(v, band)));
            EXPECT_EQ(calls[39 + 2 * k + side],
                      QStringLiteral("SetStatisticsColor(%1,%2,%3,%4)").arg(h).arg(c.r).arg(c.g).arg(c.b));
        }
    }
    EXPECT_EQ(calls[15], QStringLiteral("SetStatisticsLine(%1,22%)").arg(h));
    EXPECT_EQ(calls[16], QStringLiteral("SetStatisticsLine(%1,24%)").arg(h));
    EXPECT_EQ(calls[39], QStringLiteral("SetStatisticsColor(%1,106,0,0)").arg(h));

    // The viewer's window shows what it was given.
    const QStringList window = sim.ask("window");
    // The window holds 14 organ entries followed by 24 statistics lines.
    ASSERT_EQ(window.size(), 14 + 24);
    EXPECT_EQ(window[0], QStringLiteral("organ 4 class 0"));
    EXPECT_EQ(window[14], QStringLiteral("line 22% 106,0,0"));
    EXPECT_EQ(sim.ask("windows"), QStringList{"1"});

    // A second click opens the viewer again and sends everything again.
    EXPECT_EQ(link.open(tests, 0, QStringLiteral("1"), profile.dataDir(), stats), AnatomyLink::Outcome::Sent);
    const QStringList twice = sim.ask("calls");
    // The second open appends a full second sequence of 63 calls and gets a new handle, one above
    // the first.
    ASSERT_EQ(twice.size(), 126);
    EXPECT_EQ(twice[63], QStringLiteral("ShowMainForm(0,%1)=%2").arg(profile.dataDir()).arg(h + 1));
    EXPECT_EQ(link.AnatomyHandle(), h + 1);
    // Index 0 now selects the test with all values at 30.
    EXPECT_EQ(stats.mean, 30);
    // Resetting keeps this test's log out of the next test's viewer.
    sim.control("reset", nullptr, 0);
}

TEST(AnatomyViewer, AMissingLibraryIsReportedAndTheProgramGoesOn)
{
    q7test::TempProfile profile;
    q7test::DialogAnswers answers;
    QList<plat::ShellRequest> requests;
    // The hook records every shell request and reports success, so the test can check that the
    // link asks the shell for nothing.
    plat::setShellHook([&](const plat::ShellRequest &r) {
        requests.append(r);
        return true;
    });
    QTemporaryDir emptyProgramDir;
    // An empty program folder makes anatomy.so impossible to find. The real folder is restored
    // right after the call, before any check runs.
    plat::setProgramDir(emptyProgramDir.path());

    AnatomyLink link;
    TestStats stats = ComputeTestStats(allValues(60));
    const AnatomyLink::Outcome outcome =
        link.open({evaltest::storedTest(1, allValues(100))}, 0, "2", profile.dataDir(), stats);

    plat::setProgramDir(q7test::programDir());
    plat::setShellHook({});
    EXPECT_EQ(outcome, AnatomyLink::Outcome::LibraryMissing);
    EXPECT_EQ(answers.messages(), QStringList{"File anatomy.so not found!"});
    EXPECT_TRUE(requests.isEmpty()); // no end of the program
    // The stats keep their earlier mean of 60 when the library is missing.
    EXPECT_EQ(stats.mean, 60);
}

TEST(AnatomyViewer, NoTestOrAnUnreadableTest)
{
    q7test::TempProfile profile;
    q7test::DialogAnswers answers;
    SimViewer sim;
    ASSERT_NE(sim.control, nullptr);
    AnatomyLink link;
    TestStats stats = ComputeTestStats(allValues(60));

    // No test: nothing is loaded, asked or sent.
    EXPECT_EQ(link.open({}, 0, "2", profile.dataDir(), stats), AnatomyLink::Outcome::NoTest);
    EXPECT_TRUE(sim.ask("calls").isEmpty());
    EXPECT_TRUE(answers.messages().isEmpty());

    // A NULL value: the viewer opens, but receives no colours or lines.
    StoredTest broken = evaltest::storedTest(3, allValues(100));
    // Setting one value to NULL makes the test unreadable; the failed argument names the value
    // that could not be read.
    broken.values[20] = std::nullopt;
    QString failed;
    EXPECT_EQ(link.open({broken}, 0, "1", profile.dataDir(), stats, &failed),
              AnatomyLink::Outcome::ValueUnreadable);
    EXPECT_EQ(failed, QStringLiteral("RKI"));
    const QStringList calls = sim.ask("calls");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("ShowMainForm(0,")));
    // The stats keep their earlier mean here too, since the unreadable test is not taken over.
    EXPECT_EQ(stats.mean, 60);
    sim.control("reset", nullptr, 0);
}
