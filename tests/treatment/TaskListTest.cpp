// Colour programmes: the .tlf codec, editing the list, and the player driven by stepped ticks
// against a fake light.

#include "tests/support/TestSupport.h"
#include "tests/treatment/PlannerTestSupport.h"
#include "treatment/TaskList.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace treat;

namespace {

TEST(TaskListFile, SavedBytesAreTheRecordsFollowedByZeros)
{
    QTemporaryDir dir;
    TaskPlanner planner;
    ASSERT_EQ(planner.Add(plat::colorRef(255, 128, 0), 90), PlannerMessage::None);
    ASSERT_EQ(planner.Add(plat::colorRef(0, 0, 255), 59 * 60 + 59), PlannerMessage::None);
    const QString path = TaskListFileName(dir.path() + "/prog");
    // The file holds 256 records of five bytes, 1280 in all. Each record is red, green and blue,
    // then the seconds as a big-endian 16-bit count. For example, 90 seconds is 005A and 3599
    // (59:59) is 0E0F.
    ASSERT_TRUE(SaveTaskListFile(path, planner.TaskList, nullptr));

    EXPECT_TRUE(path.endsWith("/prog.tlf"));
    const QByteArray bytes = q7test::readFile(path);
    // Unused records are written as zeros, so the size is fixed whatever the task count.
    ASSERT_EQ(bytes.size(), 1280);
    EXPECT_EQ(bytes.left(10), QByteArray::fromHex("FF8000005A0000FF0E0F"));
    EXPECT_EQ(bytes.mid(10), QByteArray(1270, '\0'));

    TaskListData read{};
    ASSERT_TRUE(LoadTaskListFile(path, read, nullptr));
    TaskPlanner opened;
    opened.Replace(read);
    EXPECT_EQ(opened.TaskCount, 2);
    // 90 + 3599 = 3689 seconds, which the clock shows as one hour, one minute and 29 seconds.
    EXPECT_EQ(opened.TaskTotalSeconds, 3689);
    EXPECT_EQ(SecondsToClock(opened.TaskTotalSeconds), "01:01:29");
}

TEST(TaskListFile, ExtensionIsAppendedUnlessExactlyTlf)
{
    // The match is case-sensitive: an upper-case extension still gets ".tlf" appended.
    EXPECT_EQ(TaskListFileName("x.TLF"), "x.TLF.tlf");
    EXPECT_EQ(TaskListFileName("y.tlf"), "y.tlf");
    EXPECT_EQ(TaskListFileName("z"), "z.tlf");
}

TEST(TaskListFile, OpenAndSaveKeepEveryByte)
{
    // A file of another writer, with records behind its end record: written back unchanged.
    QTemporaryDir dir;
    QByteArray original(1280, '\0');
    for (char &c : original)
        c = char(QRandomGenerator::global()->bounded(256));
    // A non-zero first byte keeps the first record from being black, so the opened list is not
    // empty; the other bytes, random, may hold end records anywhere.
    original[0] = char(0x10);
    ASSERT_TRUE(q7test::writeFile(dir.path() + "/in.tlf", original));
    TaskListData list{};
    ASSERT_TRUE(LoadTaskListFile(dir.path() + "/in.tlf", list, nullptr));
    TaskPlanner planner;
    planner.Replace(list);
    ASSERT_TRUE(SaveTaskListFile(dir.path() + "/out.tlf", planner.TaskList, nullptr));
    // Replace keeps the raw bytes, so everything loaded, even behind the first black record, is
    // saved back byte for byte.
    EXPECT_EQ(q7test::readFile(dir.path() + "/out.tlf"), original);
}

TEST(TaskListFile, ReadersStopAtTheFirstBlackRecordAndShortFilesLeaveNothingBehind)
{
    QTemporaryDir dir;
    // A red task of 10 s, a black record of 5 s, then a green one of 7 s. The black record ends
    // the list, even with a duration, so only the red task counts.
    QByteArray bytes = QByteArray::fromHex("FF0000000A" "0000000005" "00FF000007");
    bytes.append(QByteArray(1280 - bytes.size(), '\0'));
    ASSERT_TRUE(q7test::writeFile(dir.path() + "/a.tlf", bytes));
    TaskListData list{};
    ASSERT_TRUE(LoadTaskListFile(dir.path() + "/a.tlf", list, nullptr));
    EXPECT_EQ(CountTasks(list), 1);

    // A 10-byte file over a full list: two records, nothing of the old list.
    list.fill(0x33);
    ASSERT_TRUE(q7test::writeFile(dir.path() + "/short.tlf", QByteArray::fromHex("0000FF0001" "00FF000002")));
    ASSERT_TRUE(LoadTaskListFile(dir.path() + "/short.tlf", list, nullptr));
    EXPECT_EQ(CountTasks(list), 2);
    // All 1270 bytes after the two loaded records are zero, none 0x33: a short file clears the
    // rest of the list.
    EXPECT_EQ(std::count(list.begin() + 10, list.end(), 0), 1270);
}

TEST(TaskListFile, FailuresSayWhyAndChangeNothing)
{
    QTemporaryDir dir;
    TaskListData list{};
    // A marker byte that a failed load must leave as it was.
    list[0] = 7;
    QString error;
    EXPECT_FALSE(LoadTaskListFile(dir.path() + "/missing.tlf", list, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(list[0], 7);
    error.clear();
    EXPECT_FALSE(SaveTaskListFile(dir.path() + "/no/such/folder/x.tlf", list, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TaskListClock, SecondsToClock)
{
    const struct {
        int seconds;
        const char *text;
    } cases[] = {{0, "00:00:00"},       {59, "00:00:59"},         {3661, "01:01:01"},
                 {921344, "255:55:44"}, {921600, "00:00:00"},     {-1, "00:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(SecondsToClock(c.seconds), c.text) << c.seconds;
    // Task times are shown as minutes and seconds only.
    EXPECT_EQ(TaskTimeText(90), "01:30");
    // 3 min 4 s gives 184 s; the picker's 2 hours add nothing.
    EXPECT_EQ(PickerSeconds(QTime(2, 3, 4)), 184); // the hours are ignored
}

TEST(TaskListEditing, ChecksOfAddEditAndDelete)
{
    TaskPlanner p;
    const struct {
        uint32_t swatch;
        int seconds;
        PlannerMessage expected;
    } adds[] = {
        {kRed, 0, PlannerMessage::EnterTime},
        {clBtnFace, 10, PlannerMessage::SelectColor},
        {0x000000, 10, PlannerMessage::SelectColor}, // black would end the list
        {clBtnFace, 0, PlannerMessage::EnterTime},    // the time is checked first
    };
    for (const auto &a : adds)
        EXPECT_EQ(p.Add(a.swatch, a.seconds), a.expected);
    // None of the refused adds touched the list.
    EXPECT_EQ(p.TaskCount, 0);

    ASSERT_EQ(p.Add(kRed, 10), PlannerMessage::None);
    // Only rows below TaskCount can be edited or deleted; row 256 lies past the 256 records the
    // list can hold.
    EXPECT_EQ(p.Edit(1, kGreen, 5), PlannerMessage::SelectTask); // no task in row 1
    EXPECT_EQ(p.Edit(256, kGreen, 5), PlannerMessage::SelectTask);
    EXPECT_EQ(p.Edit(-1, kGreen, 5), PlannerMessage::SelectTask);
    EXPECT_EQ(p.Edit(0, 0x000000, 5), PlannerMessage::SelectColor);
    EXPECT_EQ(p.Delete(1), PlannerMessage::SelectTask);
    EXPECT_EQ(p.Delete(256), PlannerMessage::SelectTask);
    EXPECT_EQ(p.TaskCount, 1);

    ASSERT_EQ(p.Edit(0, kGreen, 25), PlannerMessage::None);
    EXPECT_EQ(ReadTask(p.TaskList, 0).colorRef(), kGreen);
    EXPECT_EQ(p.TaskTotalSeconds, 25);
}

TEST(TaskListEditing, TheTwoHundredFiftySeventhAddIsRefused)
{
    TaskPlanner p;
    // Durations cycle through 1..50 s, each one a valid time.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(p.Add(kBlue, 1 + i % 50), PlannerMessage::None) << i;
    EXPECT_EQ(ReadTask(p.TaskList, 255).colorRef(), kBlue);
    // All 256 records are in use, so one more is refused and the count stays.
    EXPECT_EQ(p.Add(kBlue, 1), PlannerMessage::TaskFull);
    EXPECT_EQ(p.TaskCount, 256);
}

TEST(TaskListEditing, DeleteMovesTheLaterTasksUpAndTotalsFollow)
{
    TaskPlanner p;
    p.Add(kRed, 10);
    p.Add(kGreen, 20);
    p.Add(kBlue, 30);
    // Deleting the green task of row 1 leaves red and blue, 10 + 30 = 40 s. Blue moves up to row 1
    // and row 2 becomes the end record.
    ASSERT_EQ(p.Delete(1), PlannerMessage::None);
    EXPECT_EQ(p.TaskCount, 2);
    EXPECT_EQ(p.TaskTotalSeconds, 40);
    EXPECT_EQ(ReadTask(p.TaskList, 1).colorRef(), kBlue);
    EXPECT_TRUE(ReadTask(p.TaskList, 2).isEnd());
    p.DeleteAll();
    EXPECT_EQ(p.TaskCount, 0);
    // DeleteAll zeroes all 1280 bytes, not just the count.
    EXPECT_EQ(std::count(p.TaskList.begin(), p.TaskList.end(), 0), 1280);
}

TEST(TaskListEditing, AddingAfterAnOpenedListKeepsHiddenRecordsOut)
{
    // An opened file with a task hidden behind its end record: adding does not bring it back.
    TaskListData list{};
    WriteTask(list, 0, {255, 0, 0, 5});
    // Row 1 stays black, so this green task lies hidden behind the end record.
    WriteTask(list, 2, {0, 255, 0, 7});
    TaskPlanner p;
    p.Replace(list);
    ASSERT_EQ(p.TaskCount, 1);
    p.Add(kBlue, 3);
    EXPECT_EQ(p.TaskCount, 2);
    // The new task goes into row 1; a count of 2 shows the hidden green record behind it did not
    // join the list.
    EXPECT_EQ(CountTasks(p.TaskList), 2);
}

TEST(TaskListPlayer, PlaysEachTaskForItsDurationThenStops)
{
    FakeLight light;
    TaskPlanner p(&light);
    p.Add(kRed, 2);
    p.Add(kGreen, 1);
    // Starting sends the first task's colour at once, before any tick.
    EXPECT_EQ(p.PlayOrPause(7), PlannerMessage::None);
    EXPECT_TRUE(p.Playing);
    EXPECT_EQ(light.take(), QStringList{"color 255 0 0 7"});
    EXPECT_EQ(p.Step(7), PlannerMessage::None); // tick 1
    EXPECT_TRUE(light.take().isEmpty());
    EXPECT_EQ(p.TaskSecondsLeft, 1);
    // Each Step is one second. After the first, red has one of its two seconds left and the list
    // two of its three.
    EXPECT_EQ(p.ListSecondsLeft, 2);
    EXPECT_EQ(p.Step(7), PlannerMessage::None); // tick 2
    // Red's second second ends its time, so the same tick sends green.
    EXPECT_EQ(light.take(), QStringList{"color 0 255 0 7"});
    EXPECT_EQ(p.TaskPosition, 1);
    EXPECT_EQ(p.Step(7), PlannerMessage::ListPlayed); // tick 3
    EXPECT_EQ(light.take(), QStringList{"off"});
    EXPECT_FALSE(p.Playing);
    EXPECT_EQ(p.TaskPosition, 0);
    EXPECT_EQ(p.TaskSecondsLeft, 0);
    // When the list has played, the light is switched off and the counters reset: the list's
    // seconds go back to the full 3.
    EXPECT_EQ(p.ListSecondsLeft, 3);
}

TEST(TaskListPlayer, PauseKeepsTheLightAndResumesWithTheRestOfTheTask)
{
    FakeLight light;
    TaskPlanner p(&light);
    p.Add(kRed, 3);
    p.PlayOrPause(0);
    p.Step(0);
    light.take();
    EXPECT_EQ(p.PlayOrPause(0), PlannerMessage::None); // pause
    EXPECT_TRUE(p.Paused());
    // Pausing sends nothing, so the light keeps its colour.
    EXPECT_TRUE(light.take().isEmpty());
    EXPECT_EQ(p.Step(0), PlannerMessage::None); // a stray tick while paused changes nothing
    EXPECT_EQ(p.TaskSecondsLeft, 2);
    EXPECT_EQ(p.PlayOrPause(0), PlannerMessage::None); // resume: the same colour again
    // Resuming resends the current colour; red then still has 2 s, so two more ticks end the list.
    EXPECT_EQ(light.take(), QStringList{"color 255 0 0 0"});
    EXPECT_EQ(p.Step(0), PlannerMessage::None);
    EXPECT_EQ(p.Step(0), PlannerMessage::ListPlayed);
}

TEST(TaskListPlayer, NothingToPlayAndAFailedSend)
{
    FakeLight light;
    TaskPlanner p(&light);
    // With no task to play, the player reports that and does not start.
    EXPECT_EQ(p.PlayOrPause(0), PlannerMessage::TaskEmpty);
    p.Add(kRed, 1);
    p.Add(kGreen, 1);
    light.accept = false;
    EXPECT_EQ(p.PlayOrPause(0), PlannerMessage::NotConnected);
    EXPECT_FALSE(p.Playing);
    // A refused first send leaves the player stopped, with no task time counted.
    EXPECT_EQ(p.TaskSecondsLeft, 0);

    // A send that fails during play stops the player (the light is switched off).
    light.accept = true;
    p.PlayOrPause(0);
    light.take();
    light.accept = false;
    EXPECT_EQ(p.Step(0), PlannerMessage::NotConnected);
    EXPECT_FALSE(p.Playing);
    EXPECT_EQ(p.TaskPosition, 0);
    // The refused green send is still recorded, followed by the switch-off.
    EXPECT_EQ(light.take(), (QStringList{"color 0 255 0 0", "off"}));
}

TEST(TaskListPlayer, ChangingTheListWhilePausedCannotMakeThePlayerRunAway)
{
    // Three tasks, paused in the second; then everything deleted and one task added: the new
    // list plays its one task and stops.
    FakeLight light;
    TaskPlanner p(&light);
    p.Add(kRed, 1);
    p.Add(kGreen, 3);
    p.Add(kBlue, 1);
    p.PlayOrPause(0);
    p.Step(0);
    p.Step(0);
    // Red's 1 s ends on the first tick; the second tick is green's first. The pause comes with
    // green current, row 1.
    p.PlayOrPause(0);
    ASSERT_EQ(p.TaskPosition, 1);
    p.DeleteAll();
    EXPECT_EQ(p.TaskPosition, 0);
    // DeleteAll clears the position and the paused state, so the next PlayOrPause starts rather
    // than resumes.
    EXPECT_FALSE(p.Paused());
    p.Add(kRed, 2);
    light.take();
    p.PlayOrPause(0);
    EXPECT_EQ(light.take(), QStringList{"color 255 0 0 0"});
    EXPECT_EQ(p.Step(0), PlannerMessage::None);
    EXPECT_EQ(p.Step(0), PlannerMessage::ListPlayed);
    EXPECT_FALSE(p.Playing);
}

TEST(TaskListPlayer, EveryListChangeStopsAPlayingOrPausedList)
{
    TaskListData other{};
    WriteTask(other, 0, {1, 2, 3, 4});
    const std::function<void(TaskPlanner &)> changes[] = {
        [](TaskPlanner &p) { p.Add(kBlue, 4); },       [](TaskPlanner &p) { p.Edit(0, kBlue, 4); },
        [](TaskPlanner &p) { p.Delete(1); },           [](TaskPlanner &p) { p.DeleteAll(); },
        [&](TaskPlanner &p) { p.Replace(other); },
    };
    for (const auto &change : changes) {
        FakeLight light;
        TaskPlanner p(&light);
        p.Add(kRed, 5);
        p.Add(kGreen, 5);
        p.PlayOrPause(0);
        p.Step(0);
        light.take();
        change(p);
        EXPECT_FALSE(p.Playing);
        EXPECT_EQ(p.TaskPosition, 0);
        EXPECT_EQ(p.TaskSecondsLeft, 0);
        EXPECT_EQ(light.take(), QStringList{"off"});
        // After any change the list's remaining time is the new list's total, whatever it holds.
        EXPECT_EQ(p.ListSecondsLeft, p.TaskTotalSeconds);
    }
}

TEST(TaskListPlayer, TasksWithoutDurationAreSkipped)
{
    // Only a file can hold them.
    TaskListData list{};
    WriteTask(list, 0, {255, 0, 0, 0});
    WriteTask(list, 1, {0, 255, 0, 1});
    WriteTask(list, 2, {0, 0, 255, 0});
    WriteTask(list, 3, {9, 9, 9, 0});
    FakeLight light;
    TaskPlanner p(&light);
    p.Replace(list);
    // Zero-second tasks still count as tasks; only playing skips them.
    ASSERT_EQ(p.TaskCount, 4);
    EXPECT_EQ(p.PlayOrPause(0), PlannerMessage::None);
    EXPECT_EQ(light.take(), QStringList{"color 0 255 0 0"});
    // Play starts at the first task with a duration, row 1.
    EXPECT_EQ(p.TaskPosition, 1);
    // After green's 1 s, the rest of the list has no duration, so it ends here.
    EXPECT_EQ(p.Step(0), PlannerMessage::ListPlayed);
    EXPECT_EQ(light.take(), QStringList{"off"});

    // A list of nothing but such tasks has nothing to play.
    TaskListData none{};
    WriteTask(none, 0, {255, 0, 0, 0});
    p.Replace(none);
    light.take();
    // A list of only zero-second tasks is treated as empty, and nothing is sent to the light.
    EXPECT_EQ(p.PlayOrPause(0), PlannerMessage::TaskEmpty);
    EXPECT_TRUE(light.take().isEmpty());
}

} // namespace
