// The reminder page of the main window, driven through its handlers with a set clock: arming,
// firing (across midnight too, several in one tick, inside an open message box), the checks of
// a row, the green bar, and the REMINDER rows.

#include "core/DataModule1.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Db.h"
#include "tests/support/AppFixture.h"
#include "treatment/TonePlayer.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Each test drives the main window with a fixed clock and stopped timers, so a tick happens only
// when tickAt or a handler call makes it; beeps are recorded, not played.
class ReminderPage : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The clock is set before the forms are made, so they start from 09:00 on the test's day.
        plat::Clock::set(QDateTime(day, QTime(9, 0)));
        createForms();
        showMainWindow();
        Form1->Timer4->stop();
        Form1->TimerReminder->stop();
        SetTonePlayer(&tones); // the reminders' own road to the sound output, recorded
        // The subclass below sets openPage to false in its constructor, because SetUp reads it
        // here.
        if (openPage)
            Form1->spSkinSpeedButton8Click();
        // Dialogs asked during start-up are cleared, so each test counts only its own.
        plat::clearAskedDialogs();
    }
    void TearDown() override
    {
        // The tone player is a member of this fixture, so it is unset before the fixture is torn
        // down.
        SetTonePlayer(nullptr);
        AppFixture::TearDown();
    }
    bool openPage = true;

    // Row r, from 1 to 10, maps to widget numbers: its armed box is CheckBox r, message 9 + 2r,
    // sound 10 + 2r, name Edit r, begin Edit 9 + 2r, minutes Edit 10 + 2r and end Edit 30 + r; row
    // 3, for example, uses CheckBox15, CheckBox16, Edit15, Edit16 and Edit33.
    QCheckBox *armed(int r) const { return ctl<QCheckBox>(qPrintable(QStringLiteral("CheckBox%1").arg(r))); }
    QCheckBox *message(int r) const { return ctl<QCheckBox>(qPrintable(QStringLiteral("CheckBox%1").arg(9 + 2 * r))); }
    QCheckBox *sound(int r) const { return ctl<QCheckBox>(qPrintable(QStringLiteral("CheckBox%1").arg(10 + 2 * r))); }
    QLineEdit *name(int r) const { return ctl<QLineEdit>(qPrintable(QStringLiteral("Edit%1").arg(r))); }
    QLineEdit *begin(int r) const { return ctl<QLineEdit>(qPrintable(QStringLiteral("Edit%1").arg(9 + 2 * r))); }
    QLineEdit *end(int r) const { return ctl<QLineEdit>(qPrintable(QStringLiteral("Edit%1").arg(30 + r))); }
    QLineEdit *minutes(int r) const { return ctl<QLineEdit>(qPrintable(QStringLiteral("Edit%1").arg(10 + 2 * r))); }
    QLabel *bar(int r) const
    {
        // The bar labels do not follow the row numbers, so they are looked up by r - 1.
        static const char *bars[] = {"Label24", "Label36", "Label37", "Label38", "Label40",
                                     "Label41", "Label42", "Label43", "Label44", "Label45"};
        return ctl<QLabel>(bars[r - 1]);
    }

    // Fills a row and arms it at the clock's time (as the clock column shows it).
    void arm(int r, const QString &n, const QString &m, bool withMessage, bool withSound)
    {
        name(r)->setText(n);
        minutes(r)->setText(m);
        message(r)->setChecked(withMessage);
        sound(r)->setChecked(withSound);
        // The clock column is refreshed before arming, so the begin shows the clock's current
        // time.
        Form1->Timer4Timer();
        armed(r)->setChecked(true);
    }
    void tickAt(const QDateTime &t)
    {
        // tickAt sets the clock, refreshes the clock column, and then runs the reminder check,
        // always in that order.
        plat::Clock::set(t);
        Form1->Timer4Timer();
        Form1->TimerReminderTimer();
    }

    const QDate day{2026, 5, 4};
    q7test::DialogAnswers answers;
    QStringList beeps;
    struct Tones : TonePlayer {
        QStringList *played;
        explicit Tones(QStringList *p) : played(p) {}
        // Each sound is recorded as "hz/ms" and reported as played.
        bool play(int hz, int ms) override
        {
            played->append(QStringLiteral("%1/%2").arg(hz).arg(ms));
            return true;
        }
    } tones{&beeps};
};

TEST_F(ReminderPage, ArmedRowFiresOneSecondAfterItsEnd)
{
    plat::Clock::set(QDateTime(day, QTime(10, 0, 0)));
    arm(3, "Tea", "5", true, true);
    // Armed at 10:00:00 for 5 minutes, the row's end shows 10:05:00.
    EXPECT_EQ(begin(3)->text(), "10:00:00");
    EXPECT_EQ(end(3)->text(), "10:05:00");
    EXPECT_TRUE(name(3)->isReadOnly());
    EXPECT_TRUE(minutes(3)->isReadOnly());
    EXPECT_FALSE(message(3)->isEnabled());
    EXPECT_TRUE(bar(3)->isVisibleTo(Form1));
    // The clock column stops for the armed row and goes on for the others.
    tickAt(QDateTime(day, QTime(10, 2, 0)));
    EXPECT_EQ(begin(3)->text(), "10:00:00");
    EXPECT_EQ(begin(4)->text(), "10:02:00");

    // The bar is green on the screen, under the shipped skin.
    QApplication::processEvents();
    const QImage shot = Form1->grab().toImage();
    const QPoint inBar = bar(3)->mapTo(Form1, QPoint(bar(3)->width() - 3, bar(3)->height() / 2));
    // The grab is in device pixels, so the widget point is scaled by the image's pixel ratio.
    const QColor c = shot.pixelColor(inBar * shot.devicePixelRatio());
    EXPECT_GT(c.green(), c.red() + 60) << c.name().toStdString();

    // At exactly the end nothing fires; it fires one second later.
    tickAt(QDateTime(day, QTime(10, 5, 0)));
    EXPECT_TRUE(armed(3)->isChecked());
    EXPECT_TRUE(answers.messages().isEmpty());
    tickAt(QDateTime(day, QTime(10, 5, 1)));
    EXPECT_FALSE(armed(3)->isChecked());
    EXPECT_FALSE(bar(3)->isVisibleTo(Form1));
    // Reminders is indexed from 0, so row 3 is Reminders[2].
    EXPECT_FALSE(Form1->Reminders[2].armed);
    // The message is the name followed by two spaces and "Time out"; the single beep of 1000 Hz
    // for 1000 ms comes from the sound box.
    EXPECT_EQ(answers.messages(), QStringList{"Tea  Time out"});
    EXPECT_EQ(beeps, QStringList{"1000/1000"});
    EXPECT_FALSE(name(3)->isReadOnly());
    EXPECT_TRUE(message(3)->isEnabled());
    // Fired once only.
    tickAt(QDateTime(day, QTime(10, 5, 2)));
    EXPECT_EQ(answers.messages().size(), 1);
}

TEST_F(ReminderPage, ArmedBeforeMidnightFiresAfterIt)
{
    plat::Clock::set(QDateTime(day, QTime(23, 58, 0)));
    arm(1, "Late", "5", true, false);
    // 23:58 plus 5 minutes shows as 00:03:00 in the end column.
    EXPECT_EQ(end(1)->text(), "00:03:00");
    tickAt(QDateTime(day.addDays(1), QTime(0, 0, 30)));
    tickAt(QDateTime(day.addDays(1), QTime(0, 3, 0)));
    EXPECT_TRUE(answers.messages().isEmpty());
    tickAt(QDateTime(day.addDays(1), QTime(0, 3, 1)));
    EXPECT_EQ(answers.messages(), QStringList{"Late  Time out"});
    // The sound box was left unchecked, so nothing beeps.
    EXPECT_TRUE(beeps.isEmpty());
}

TEST_F(ReminderPage, IncompleteRowsAreNotArmed)
{
    const struct {
        const char *name, *minutes;
        bool message, sound;
    } cases[] = {{"  ", "5", true, false}, {"Tea", "0", true, false}, {"Tea", "5", false, false}};
    for (const auto &c : cases) {
        plat::clearAskedDialogs();
        arm(2, c.name, c.minutes, c.message, c.sound);
        EXPECT_FALSE(armed(2)->isChecked()) << c.name << c.minutes;
        EXPECT_FALSE(Form1->Reminders[1].armed);
        EXPECT_EQ(answers.messages(), QStringList{"Incorrect record"});
        EXPECT_FALSE(name(2)->isReadOnly());
    }
}

TEST_F(ReminderPage, MinutesAreCheckedAsTheyAreTyped)
{
    // The minutes are checked on each change of the text, so setText alone brings the correction
    // and its message.
    minutes(5)->setText("60");
    EXPECT_EQ(minutes(5)->text(), "6");
    EXPECT_EQ(answers.messages(), QStringList{"Incorrect record"});
    plat::clearAskedDialogs();
    minutes(5)->setText("a5");
    EXPECT_EQ(minutes(5)->text(), "0");
    EXPECT_EQ(answers.messages().size(), 2);
    plat::clearAskedDialogs();
    minutes(5)->setText("");
    // An empty text becomes "0" with no message, as the check at the end of this test shows.
    EXPECT_EQ(minutes(5)->text(), "0");
    minutes(5)->setText("59");
    EXPECT_EQ(minutes(5)->text(), "59");
    EXPECT_TRUE(answers.messages().isEmpty());
}

TEST_F(ReminderPage, FiringLeavesWhatIsTypedInOtherRows)
{
    plat::Clock::set(QDateTime(day, QTime(10, 0, 0)));
    arm(1, "Tea", "1", true, false);
    // Row 2 is typed but never armed, and the firing of row 1 must not reload it from the entries.
    name(2)->setText("Being typed");
    minutes(2)->setText("7");
    tickAt(QDateTime(day, QTime(10, 1, 1)));
    EXPECT_EQ(answers.messages(), QStringList{"Tea  Time out"});
    EXPECT_EQ(name(2)->text(), "Being typed");
    EXPECT_EQ(minutes(2)->text(), "7");
}

TEST_F(ReminderPage, TheReminderButtonOnItsOwnPageKeepsTheRows)
{
    name(4)->setText("Call back");
    // Pressing the page's own button while the page is shown keeps the typed text and copies it
    // into the entries.
    Form1->spSkinSpeedButton8Click();
    EXPECT_EQ(name(4)->text(), "Call back");
    EXPECT_EQ(Form1->Reminders[3].name, "Call back");
}

TEST_F(ReminderPage, LeavingThePageAndClosingStoreTheRows)
{
    plat::Clock::set(QDateTime(day, QTime(14, 30, 15)));
    Form1->Timer4Timer();
    name(2)->setText("Stretch");
    minutes(2)->setText("20");
    sound(2)->setChecked(true);
    Form1->spSkinSpeedButton1Click(); // to the client page: the rows go into the entries
    EXPECT_EQ(Form1->Reminders[1].name, "Stretch");
    EXPECT_EQ(Form1->Reminders[1].minutes, 20);
    EXPECT_TRUE(Form1->Reminders[1].sound);
    // Row 2's message box was never checked.
    EXPECT_FALSE(Form1->Reminders[1].message);

    // RefreshReminder writes the entries to REMINDER; the begin is the clock time 14:30:15 that
    // Timer4Timer put in the column, and LTIME is read back as text.
    Form1->RefreshReminder();
    plat::db::Query *q = DataModule1->IBSQL1;
    q->setSql("SELECT VARIANT, BTIME, LTIME, MESS, SOUND FROM REMINDER WHERE ID = 2");
    q->ExecQuery();
    EXPECT_EQ(q->FieldByName("VARIANT").asString(), "Stretch");
    EXPECT_EQ(q->FieldByName("BTIME").asString(), "14:30:15");
    EXPECT_EQ(q->FieldByName("LTIME").asString(), "20");
    EXPECT_EQ(q->FieldByName("MESS").asString(), "N");
    EXPECT_EQ(q->FieldByName("SOUND").asString(), "Y");
    q->Close();
    q->setSql("SELECT COUNT(*) FROM REMINDER");
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0).asInteger(), 10);
    q->Close();

    // Read back at the next start: as stored, nothing armed, the clock in the begin column.
    Form1->Reminders = {};
    Form1->LoadReminders();
    plat::Clock::set(QDateTime(day, QTime(16, 0, 0)));
    Form1->spSkinSpeedButton8Click();
    EXPECT_EQ(name(2)->text(), "Stretch");
    EXPECT_EQ(minutes(2)->text(), "20");
    EXPECT_TRUE(sound(2)->isChecked());
    EXPECT_FALSE(armed(2)->isChecked());
    // The begin column shows the clock at 16:00:00, not the stored 14:30:15.
    EXPECT_EQ(begin(2)->text(), "16:00:00");
}

TEST_F(ReminderPage, ARowDisarmedByHandNeverFires)
{
    plat::Clock::set(QDateTime(day, QTime(10, 0, 0)));
    arm(2, "Tea", "1", true, true);
    tickAt(QDateTime(day, QTime(10, 0, 30)));
    // Unchecking the box disarms the entry at once and makes the row editable again.
    armed(2)->setChecked(false);
    EXPECT_FALSE(Form1->Reminders[1].armed);
    EXPECT_FALSE(bar(2)->isVisibleTo(Form1));
    EXPECT_FALSE(name(2)->isReadOnly());
    EXPECT_TRUE(sound(2)->isEnabled());
    tickAt(QDateTime(day, QTime(10, 1, 1)));
    tickAt(QDateTime(day, QTime(10, 5, 0)));
    EXPECT_TRUE(answers.messages().isEmpty());
    EXPECT_TRUE(beeps.isEmpty());
    EXPECT_EQ(begin(2)->text(), "10:05:00") << "the clock column goes on for the row";
}

TEST_F(ReminderPage, TwoRemindersDueInOneTickFireInRowOrder)
{
    plat::Clock::set(QDateTime(day, QTime(10, 0, 0)));
    // Row 7, armed at 10:00 for 2 minutes, and row 4, armed at 10:01 for 1 minute, both end at
    // 10:02; at 10:02:05 they fire in row order, not in arming order, and only row 7 beeps.
    arm(7, "Second", "2", true, true);
    plat::Clock::set(QDateTime(day, QTime(10, 1, 0)));
    arm(4, "First", "1", true, false);
    tickAt(QDateTime(day, QTime(10, 2, 5)));
    EXPECT_EQ(answers.messages(), (QStringList{"First  Time out", "Second  Time out"}));
    EXPECT_EQ(beeps, QStringList{"1000/1000"});
    for (int r : {4, 7}) {
        EXPECT_FALSE(armed(r)->isChecked()) << r;
        EXPECT_FALSE(bar(r)->isVisibleTo(Form1)) << r;
    }
}

// The message box is modal and the timers go on inside it: the reminder shown does not fire
// again, another one due shows its own box over it.
TEST_F(ReminderPage, RemindersDueWhileAMessageBoxIsOpenFireOnceEach)
{
    plat::Clock::set(QDateTime(day, QTime(10, 0, 0)));
    arm(1, "Tea", "1", true, false);
    arm(2, "Call", "2", true, false);
    QStringList openWhenAsked;
    // While the first box is open the responder ticks three times: at 10:01:02 Tea must not fire
    // again, at 10:02:01 Call is due and opens a second box, which adds no further ticks, and at
    // 10:02:02 nothing is left to fire.
    answers.setResponder([&](const plat::DialogRequest &r) {
        openWhenAsked.append(r.text);
        if (openWhenAsked.size() == 1) { // ticks while the first box is open
            tickAt(QDateTime(day, QTime(10, 1, 2)));
            tickAt(QDateTime(day, QTime(10, 2, 1)));
            tickAt(QDateTime(day, QTime(10, 2, 2)));
        }
        return plat::DialogAnswer{};
    });
    tickAt(QDateTime(day, QTime(10, 1, 1)));
    EXPECT_EQ(openWhenAsked, (QStringList{"Tea  Time out", "Call  Time out"}));
    // A later tick outside any box finds nothing armed.
    tickAt(QDateTime(day, QTime(10, 3, 0)));
    EXPECT_EQ(openWhenAsked.size(), 2);
    for (int r : {1, 2}) {
        EXPECT_FALSE(armed(r)->isChecked()) << r;
        EXPECT_FALSE(Form1->Reminders[size_t(r - 1)].armed) << r;
        EXPECT_FALSE(name(r)->isReadOnly()) << r;
    }
}

// The green bar lies behind its row: showing it moves nothing on the page.
TEST_F(ReminderPage, TheBarOfAnArmedRowKeepsTheRowsHeight)
{
    QApplication::processEvents();
    // Gives the top y of each row's name field in window coordinates.
    auto rowTops = [this] {
        QList<int> tops;
        for (int r = 1; r <= 10; ++r)
            tops << name(r)->mapTo(Form1, QPoint()).y();
        return tops;
    };
    const QList<int> before = rowTops();
    const int height = name(3)->height();
    // One row is armed with a message only and the other with a sound only, so two bars are shown.
    arm(3, "Tea", "5", true, false);
    arm(9, "Walk", "5", false, true);
    QApplication::processEvents();
    EXPECT_EQ(rowTops(), before);
    EXPECT_EQ(name(3)->height(), height);
    EXPECT_TRUE(bar(3)->isVisible());
    EXPECT_GE(bar(3)->height(), height) << "the bar stands behind the whole row";
}

// The countdowns run on every page, also before the reminder page was ever shown.
class ReminderPageNeverShown : public ReminderPage {
protected:
    // openPage is cleared here, before SetUp reads it.
    ReminderPageNeverShown() { openPage = false; }
};

TEST_F(ReminderPageNeverShown, AnArmedReminderFiresAndThePageShowsItWhenFirstShown)
{
    EXPECT_FALSE(Form1->PageMade(TForm1::Page::Reminders));
    // Reminders[4] is row 5; since the page has no widgets yet, the entry is armed directly.
    treat::TReminder &tea = Form1->Reminders[4];
    tea.name = "Tea";
    tea.minutes = 2;
    tea.begin = QDateTime(day, QTime(10, 0, 0));
    tea.message = tea.sound = tea.armed = true;
    // Begin 10:00:00 plus 2 minutes ends at 10:02:00, so this tick is too early.
    tickAt(QDateTime(day, QTime(10, 2, 0)));
    EXPECT_TRUE(tea.armed);
    EXPECT_TRUE(answers.messages().isEmpty());
    tickAt(QDateTime(day, QTime(10, 2, 1)));
    EXPECT_FALSE(tea.armed);
    EXPECT_EQ(answers.messages(), QStringList{"Tea  Time out"});
    EXPECT_EQ(beeps, QStringList{"1000/1000"});
    // Leaving a page and closing keep the entries as they are; nothing made the page.
    Form1->spSkinSpeedButton1Click();
    Form1->SaveRemind();
    EXPECT_EQ(Form1->Reminders[4].name, "Tea");
    EXPECT_FALSE(Form1->PageMade(TForm1::Page::Reminders));

    plat::Clock::set(QDateTime(day, QTime(11, 0, 0)));
    // Opening the page builds it from the entries: the fired reminder shows unarmed and editable,
    // and its begin shows the clock's 11:00:00.
    Form1->spSkinSpeedButton8Click();
    EXPECT_EQ(name(5)->text(), "Tea");
    EXPECT_EQ(minutes(5)->text(), "2");
    EXPECT_TRUE(message(5)->isChecked());
    EXPECT_FALSE(armed(5)->isChecked());
    EXPECT_EQ(begin(5)->text(), "11:00:00");
    EXPECT_FALSE(name(5)->isReadOnly());
}

} // namespace
