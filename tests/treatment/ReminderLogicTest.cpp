// Reminder timing, the row checks and the REMINDER rows.

#include "platform/db/Db.h"
#include "tests/support/DbSupport.h"
#include "treatment/Reminders.h"

#include <gtest/gtest.h>

using namespace treat;

namespace {

// Builds an armed reminder with the message flag set, starting at begin and lasting the given
// minutes, with every other field at its default.
TReminder armedAt(const QDateTime &begin, int minutes)
{
    TReminder r;
    r.begin = begin;
    r.minutes = minutes;
    r.armed = true;
    r.message = true;
    return r;
}

TEST(ReminderTiming, FiresOneSecondAfterTheEnd)
{
    const QDate d(2026, 5, 4);
    const TReminder r = armedAt({d, {10, 0, 0}}, 5);
    // A reminder is due only once a whole second has passed after begin + minutes: 10:05:00 and
    // 10:05:00.900 are too early, while 10:05:01 is due.
    EXPECT_FALSE(ReminderDue(r, {d, {10, 5, 0}}));
    EXPECT_FALSE(ReminderDue(r, {d, {10, 5, 0, 900}}));
    EXPECT_TRUE(ReminderDue(r, {d, {10, 5, 1}}));
    EXPECT_TRUE(ReminderDue(r, {d, {11, 0, 0}}));
    TReminder unarmed = r;
    unarmed.armed = false;
    EXPECT_FALSE(ReminderDue(unarmed, {d, {11, 0, 0}}));
}

TEST(ReminderTiming, AcrossMidnight)
{
    const QDate d(2026, 12, 31);
    const TReminder late = armedAt({d, {23, 58, 0}}, 5);
    // 23:58 plus 5 minutes ends at 00:03 on the next day, and full date-times are compared, so the
    // end is neither reached early nor skipped.
    EXPECT_FALSE(ReminderDue(late, {d, {23, 59, 59}}));
    EXPECT_FALSE(ReminderDue(late, {d.addDays(1), {0, 3, 0}}));
    EXPECT_TRUE(ReminderDue(late, {d.addDays(1), {0, 3, 1}}));
    // Armed just after midnight: not due before its time.
    const TReminder early = armedAt({d.addDays(1), {0, 1, 0}}, 5);
    // This one begins at 00:01 and ends at 00:06, so 00:02 is too early.
    EXPECT_FALSE(ReminderDue(early, {d.addDays(1), {0, 2, 0}}));
}

TEST(ReminderTiming, BeginIsTheShownTimeOnTheDayItWasArmed)
{
    const QDate d(2026, 3, 1);
    // ReminderBeginAt puts the shown time on the clock's date, and the 400 ms of the clock are
    // dropped.
    EXPECT_EQ(ReminderBeginAt({10, 0, 0}, {d, {10, 0, 0, 400}}), QDateTime(d, {10, 0, 0}));
    // The column still showed 23:59:59 when the box was clicked after midnight.
    EXPECT_EQ(ReminderBeginAt({23, 59, 59}, {d, {0, 0, 0, 200}}), QDateTime(d.addDays(-1), {23, 59, 59}));
    // 23:58 plus 5 minutes gives 00:03:00, written with two digits in each field.
    EXPECT_EQ(ReminderTimeText(ReminderEnd({d, {23, 58, 0}}, 5).time()), "00:03:00");
}

TEST(ReminderTiming, TimeTextsAreFixedAndBadOnesAreNotRead)
{
    EXPECT_EQ(ReminderTimeText({9, 5, 3}), "09:05:03");
    EXPECT_EQ(ParseReminderTime("10:05:03"), QTime(10, 5, 3));
    // One-digit hours are read, and a PM suffix adds twelve hours, so 9:05:03 PM becomes 21:05:03;
    // a dot separator or an empty text gives an invalid time.
    EXPECT_EQ(ParseReminderTime("9:05:03"), QTime(9, 5, 3));
    EXPECT_EQ(ParseReminderTime("9:05:03 PM"), QTime(21, 5, 3));
    EXPECT_FALSE(ParseReminderTime("12.30").isValid());
    EXPECT_FALSE(ParseReminderTime("").isValid());
}

TEST(ReminderRows, MinutesCheck)
{
    const struct {
        const char *typed, *result;
        int messages;
    } cases[] = {{"60", "6", 1}, {"00", "0", 1}, {"a5", "0", 2}, {"", "0", 0},
                 {"0", "0", 0},  {"59", "59", 0}, {"7", "7", 0},  {"5x", "5", 1}, {"059", "059", 0}};
    for (const auto &c : cases) {
        const MinutesCheckResult r = CheckMinutesText(QString::fromLatin1(c.typed));
        EXPECT_EQ(r.text, c.result) << c.typed;
        EXPECT_EQ(r.messages, c.messages) << c.typed;
    }
}

TEST(ReminderRows, AnArmedRowMustBeComplete)
{
    // An armed row needs a name that is not blank, minutes that are neither blank nor zero, and at
    // least one of the last two flags, as the cases below show.
    const ReminderRowInput good{"Tea", "5", true, true, false};
    const struct {
        ReminderRowInput row;
        bool valid;
    } cases[] = {
        {good, true},
        {{"  ", "5", true, true, false}, false},
        {{"Tea", "0", true, true, false}, false},
        {{"Tea", " ", true, true, false}, false},
        {{"Tea", "5", true, false, false}, false},
        {{"Tea", "5", true, false, true}, true},
        {{"", "", false, false, false}, true}, // unarmed rows are not checked
    };
    for (const auto &c : cases) {
        // Only row index 3 is filled; the nine value-initialised rows are unarmed, so they never
        // fail the check.
        std::array<ReminderRowInput, kReminderCount> rows{};
        rows[3] = c.row;
        EXPECT_EQ(ValidateReminderRows(rows), c.valid) << c.row.name.toStdString() << "/" << c.row.minutes.toStdString();
    }
}

TEST(ReminderTable, TenRowsReadAndWritten)
{
    q7test::TempDatabase db;
    // Every row gets the name 'R' followed by its ID, a begin of 08:30:00, minutes equal to its
    // ID, message Y and sound N; rows 2 and 3 are then given bad values.
    db.exec("UPDATE REMINDER SET VARIANT = 'R' || ID, BTIME = '08:30:00', LTIME = ID, MESS = 'Y', SOUND = 'N'");
    db.exec("UPDATE REMINDER SET MESS = 'N', SOUND = 'x', BTIME = 'nonsense', LTIME = 'abc' WHERE ID = 2");
    db.exec("UPDATE REMINDER SET MESS = 'x', LTIME = '75' WHERE ID = 3");
    auto table = db.table("REMINDER");
    table->Open();

    ReminderArray rs{};
    rs[1].sound = true; // "x" leaves a flag as it was
    // Row 3 stores 'x' in MESS, so this preset true must survive the read, just as rs[1].sound
    // does for row 2.
    rs[2].message = true;
    ReadReminders(*table, rs);
    EXPECT_EQ(rs[0].name, "R1");
    EXPECT_EQ(rs[0].minutes, 1);
    EXPECT_EQ(rs[0].begin.time(), QTime(8, 30));
    EXPECT_TRUE(rs[0].message);
    EXPECT_FALSE(rs[0].sound);
    EXPECT_FALSE(rs[1].message);
    EXPECT_TRUE(rs[1].sound);
    EXPECT_FALSE(rs[1].begin.isValid()); // unreadable time: ignored
    EXPECT_EQ(rs[1].minutes, 0);         // unreadable minutes: ignored
    EXPECT_TRUE(rs[2].message);
    EXPECT_EQ(rs[2].minutes, 0);         // 75 is no reminder's minutes
    EXPECT_EQ(rs[9].name, "R10");
    // Reading never arms a reminder.
    for (const TReminder &r : rs)
        EXPECT_FALSE(r.armed);

    // In this aggregate order the flags come out as MESS 'N' and SOUND 'Y', and only the time part
    // of the begin is stored.
    rs[4] = {"Tea", QDateTime({2026, 1, 1}, {21, 7, 9}), 12, true, false, true};
    WriteReminders(*table, rs);
    db.tr().CommitRetaining();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM REMINDER").toInt(), 10);
    EXPECT_EQ(db.scalar("SELECT VARIANT || '|' || BTIME || '|' || LTIME || '|' || MESS || SOUND FROM REMINDER "
                        "WHERE ID = 5")
                  .toString(),
              "Tea|21:07:09|12|NY");
    // Row 2's begin stayed invalid after its unreadable BTIME, and writing it stores 00:00:00.
    EXPECT_EQ(db.scalar("SELECT BTIME FROM REMINDER WHERE ID = 2").toString(), "00:00:00");
}

TEST(ReminderTable, FewerRowsAreNeitherReadNorWrittenBeyondTheirEnd)
{
    q7test::TempDatabase db;
    // Only rows 1 to 4 are left in the table.
    db.exec("DELETE FROM REMINDER WHERE ID > 4");
    auto table = db.table("REMINDER");
    table->Open();
    ReminderArray rs{};
    rs[6].name = "kept";
    ReadReminders(*table, rs);
    // Reading stops at the last row, so rs[6] keeps its value.
    EXPECT_EQ(rs[6].name, "kept");
    rs[3].name = "four";
    WriteReminders(*table, rs);
    // Writing updates the existing rows and adds no new ones.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM REMINDER").toInt(), 4);
    EXPECT_EQ(db.scalar("SELECT VARIANT FROM REMINDER WHERE ID = 4").toString(), "four");
}

} // namespace
