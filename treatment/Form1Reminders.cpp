// The reminder page of the main window (ReminderPanel): ten named countdowns, checked every
// second on every page. The countdowns live in Reminders; the page (Page::Reminders, made by
// its first showing) shows and edits them.

#include "core/DataModule1.h"
#include "core/Form1.h"
#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Db.h"
#include "treatment/TonePlayer.h"

#include <QApplication>

using treat::kReminderCount;

void TForm1::connectReminders()
{
    // Timer4 keeps the begin column of the free rows on the clock, and TimerReminder fires the
    // entries that are due. Both start here, before the page is made, so a due reminder fires
    // whatever page is shown.
    connect(Timer4, &QTimer::timeout, this, &TForm1::Timer4Timer);
    connect(TimerReminder, &QTimer::timeout, this, &TForm1::TimerReminderTimer);
    Timer4->start();
    TimerReminder->start();
}

void TForm1::makeReminderPage()
{
    Ui::ReminderPage::setupUi(ReminderPanel);
    // Row k holds the controls of Reminders[k]. Every method below pairs reminderRows_ and
    // Reminders by that index.
    const std::array<treat::ReminderRowControls, kReminderCount> rows{{
        {CheckBox1, Edit1, Edit11, Edit31, Edit12, CheckBox11, CheckBox12, Label24},
        {CheckBox2, Edit2, Edit13, Edit32, Edit14, CheckBox13, CheckBox14, Label36},
        {CheckBox3, Edit3, Edit15, Edit33, Edit16, CheckBox15, CheckBox16, Label37},
        {CheckBox4, Edit4, Edit17, Edit34, Edit18, CheckBox17, CheckBox18, Label38},
        {CheckBox5, Edit5, Edit19, Edit35, Edit20, CheckBox19, CheckBox20, Label40},
        {CheckBox6, Edit6, Edit21, Edit36, Edit22, CheckBox21, CheckBox22, Label41},
        {CheckBox7, Edit7, Edit23, Edit37, Edit24, CheckBox23, CheckBox24, Label42},
        {CheckBox8, Edit8, Edit25, Edit38, Edit26, CheckBox25, CheckBox26, Label43},
        {CheckBox9, Edit9, Edit27, Edit39, Edit28, CheckBox27, CheckBox28, Label44},
        {CheckBox10, Edit10, Edit29, Edit40, Edit30, CheckBox29, CheckBox30, Label45},
    }};
    reminderRows_ = rows;
    for (const treat::ReminderRowControls &row : reminderRows_) {
        // The sender names the row, so one handler serves all ten rows. toggled also fires when
        // code calls setChecked and the state changes, not only on a click.
        connect(row.armed, &QCheckBox::toggled, this, [this, box = row.armed] { CheckBox1Click(box); });
        // textChanged also fires on setText. Edit12Change ignores it while ReminderRowsLoading is
        // set.
        connect(row.minutes, &QLineEdit::textChanged, this, [this, edit = row.minutes] { Edit12Change(edit); });
    }
    // The row's controls show no caption of their own: a screen reader says what they are of
    // which reminder, in the language.
    FollowLanguage(ReminderPanel, [this] {
        for (int i = 0; i < kReminderCount; ++i) {
            const treat::ReminderRowControls &row = reminderRows_[size_t(i)];
            const QString n = QString::number(i + 1);
            row.bar->setAccessibleName(LangText("ReminderRunningName", "Reminder %1 is running").arg(n));
            row.armed->setAccessibleName(LangText("ReminderArmedName", "Reminder %1 armed").arg(n));
            row.name->setAccessibleName(LangText("ReminderNameName", "Name of reminder %1").arg(n));
            row.begin->setAccessibleName(LangText("ReminderBeginName", "Begin of reminder %1").arg(n));
            row.end->setAccessibleName(LangText("ReminderEndName", "End of reminder %1").arg(n));
            row.minutes->setAccessibleName(LangText("ReminderMinutesName", "Minutes of reminder %1").arg(n));
            row.message->setAccessibleName(LangText("ReminderMessageName", "Message of reminder %1").arg(n));
            row.sound->setAccessibleName(LangText("ReminderSoundName", "Sound of reminder %1").arg(n));
        }
    });
}

// A second of 1000 Hz on the sound output; the desktop's bell where there is none.
static void soundReminder()
{
    if (!PlayTone(1000, 1000))
        QApplication::beep();
}

static void informationBox(const QString &text, QWidget *parent)
{
    plat::messageBox(text, QString(), plat::MsgButtons::Ok, plat::MsgIcon::Information, parent);
}

static QString incorrectRecordText()
{
    return Lang().value(QStringLiteral("IncorrectRecord"), QStringLiteral("Incorrect record"));
}

void TForm1::spSkinSpeedButton8Click()
{
    const MeasuringRouteHold route(Measuring);
    spSkinSpeedButton30->setVisible(false);
    // On the reminder page itself the rows typed so far are kept before they are shown again.
    if (PageCode == pcReminders)
        Finishers.SaveRemind();
    // The reminder step is left out of the leave steps, because the rows were saved above only
    // when this page is the current one.
    LeaveSteps steps;
    steps.treatment = steps.interview = steps.finishAlways = true;
    LeavePage(steps);
    ShowReminders();
}

void TForm1::ShowReminders()
{
    EnsurePage(Page::Reminders);
    Timer4->start();
    PageCode = pcReminders;
    ReminderPanel->setVisible(true);
    // The rows are filled from the entries first. The free rows then get the current clock time as
    // their begin and become editable, while armed rows keep the begin of their entry.
    LoadReminderControls();
    const QString now = treat::ReminderTimeText(plat::Clock::now().time());
    for (const treat::ReminderRowControls &row : reminderRows_) {
        if (row.armed->isChecked())
            continue;
        row.begin->setText(now);
        row.name->setReadOnly(false);
        row.message->setEnabled(true);
        row.sound->setEnabled(true);
    }
    ShowOnlyPanel(ReminderPanel);
    CancelClientEdit();
    update();
}

void TForm1::LoadReminderControls()
{
    EnsurePage(Page::Reminders);
    // While this flag is set, Edit12Change ignores the text changes that setText causes.
    ReminderRowsLoading = true;
    for (int k = 0; k < kReminderCount; ++k)
        reminderRows_[std::size_t(k)].name->setText(Reminders[std::size_t(k)].name);
    for (int k = 0; k < kReminderCount; ++k)
        reminderRows_[std::size_t(k)].begin->setText(treat::ReminderTimeText(Reminders[std::size_t(k)].begin.time()));
    for (int k = 0; k < kReminderCount; ++k)
        reminderRows_[std::size_t(k)].minutes->setText(QString::number(Reminders[std::size_t(k)].minutes));
    for (int k = 0; k < kReminderCount; ++k)
        reminderRows_[std::size_t(k)].message->setChecked(Reminders[std::size_t(k)].message);
    for (int k = 0; k < kReminderCount; ++k)
        reminderRows_[std::size_t(k)].sound->setChecked(Reminders[std::size_t(k)].sound);
    // The armed boxes are set last. A box whose state changes fires CheckBox1Click, which copies
    // the row's name, begin, minutes, message and sound back into the entry, so those must already
    // hold the loaded values.
    for (int k = 0; k < kReminderCount; ++k)
        reminderRows_[std::size_t(k)].armed->setChecked(Reminders[std::size_t(k)].armed);
    for (const treat::ReminderRowControls &row : reminderRows_)
        row.bar->setVisible(row.armed->isChecked());
    ReminderRowsLoading = false;
}

void TForm1::loadReminderRow(int k)
{
    // Before the page exists there are no row controls to update.
    if (!PageMade(Page::Reminders))
        return; // the page shows the entries when it is first shown
    const treat::ReminderRowControls &row = reminderRows_[std::size_t(k)];
    ReminderRowsLoading = true;
    // Unchecking an armed box fires CheckBox1Click, which copies the row back into the entry and
    // unlocks the row's controls.
    row.armed->setChecked(Reminders[std::size_t(k)].armed);
    row.bar->setVisible(row.armed->isChecked());
    ReminderRowsLoading = false;
}

bool TForm1::ValidateReminders()
{
    // All ten rows are gathered from their raw control text, so one bad row anywhere blocks arming
    // any row.
    std::array<treat::ReminderRowInput, kReminderCount> rows;
    for (int k = 0; k < kReminderCount; ++k) {
        const treat::ReminderRowControls &c = reminderRows_[std::size_t(k)];
        rows[std::size_t(k)] = {c.name->text(), c.minutes->text(), c.armed->isChecked(), c.message->isChecked(),
                                c.sound->isChecked()};
    }
    return treat::ValidateReminderRows(rows);
}

void TForm1::CheckBox1Click(QCheckBox *Sender)
{
    // Linear search for the row of the sender. A box of no row leaves everything unchanged.
    int k = 0;
    while (k < kReminderCount && reminderRows_[std::size_t(k)].armed != Sender)
        ++k;
    if (k == kReminderCount)
        return;
    const treat::ReminderRowControls &row = reminderRows_[std::size_t(k)];
    treat::TReminder &entry = Reminders[std::size_t(k)];
    // On failed validation the entry is not touched, and a box that was just checked is unchecked
    // again.
    if (!ValidateReminders()) {
        if (row.armed->isChecked())
            row.armed->setChecked(false);
        informationBox(incorrectRecordText(), this);
        return;
    }
    // Only a row that is armed and whose entry was already running keeps its begin. Arming a free
    // row takes the begin shown in the row, dated by ReminderBeginAt against now.
    const bool armed = row.armed->isChecked();
    row.bar->setVisible(armed);
    entry.name = row.name->text();
    // A reminder already running keeps the moment it was armed.
    if (!(armed && entry.armed))
        entry.begin = treat::ReminderBeginAt(treat::ParseReminderTime(row.begin->text()), plat::Clock::now());
    // QString::toInt gives 0 for text that is not a number.
    entry.minutes = row.minutes->text().trimmed().toInt();
    // The end column shows the time ReminderEnd derives from the entry's begin and minutes.
    row.end->setText(treat::ReminderTimeText(treat::ReminderEnd(entry.begin, entry.minutes).time()));
    entry.message = row.message->isChecked();
    entry.sound = row.sound->isChecked();
    entry.armed = armed;
    // An armed row locks its name, minutes, message and sound, so a running countdown cannot be
    // changed. Unarming unlocks them.
    row.name->setReadOnly(armed);
    row.minutes->setReadOnly(armed);
    row.message->setEnabled(!armed);
    row.sound->setEnabled(!armed);
}

void TForm1::Edit12Change(QLineEdit *Sender)
{
    if (ReminderRowsLoading)
        return;
    const QString typed = Sender->text();
    // CheckMinutesText returns the corrected text and how many notices to show. One box is shown
    // per notice.
    const treat::MinutesCheckResult r = treat::CheckMinutesText(typed);
    for (int i = 0; i < r.messages; ++i)
        informationBox(incorrectRecordText(), this);
    // The text is set only when the check changed it. That setText re-enters this method with the
    // corrected text.
    if (r.text != typed)
        Sender->setText(r.text);
}

void TForm1::SaveRemind()
{
    if (!PageMade(Page::Reminders))
        return; // nothing typed: the entries hold it all
    // One moment is taken for all rows, so every free row is dated against the same now.
    const QDateTime now = plat::Clock::now();
    for (int k = 0; k < kReminderCount; ++k) {
        const treat::ReminderRowControls &row = reminderRows_[std::size_t(k)];
        treat::TReminder &entry = Reminders[std::size_t(k)];
        const bool armed = row.armed->isChecked();
        entry.name = row.name->text();
        // This is the same rule as in CheckBox1Click: a reminder already running keeps its begin.
        if (!(armed && entry.armed))
            entry.begin = treat::ReminderBeginAt(treat::ParseReminderTime(row.begin->text()), now);
        entry.minutes = row.minutes->text().trimmed().toInt();
        entry.message = row.message->isChecked();
        entry.sound = row.sound->isChecked();
        entry.armed = armed;
    }
}

void TForm1::Timer4Timer()
{
    if (!PageMade(Page::Reminders))
        return; // the page sets the clock column of the free rows when it is shown
    const QString now = treat::ReminderTimeText(plat::Clock::now().time());
    // Armed rows keep the begin they were armed with.
    for (const treat::ReminderRowControls &row : reminderRows_) {
        if (!row.armed->isChecked())
            row.begin->setText(now);
    }
}

void TForm1::TimerReminderTimer()
{
    for (int k = 0; k < kReminderCount; ++k) {
        treat::TReminder &entry = Reminders[std::size_t(k)];
        if (!treat::ReminderDue(entry, plat::Clock::now()))
            continue;
        // The entry is disarmed before the sound and the message box, so its row is already marked
        // as stopped when the practitioner is told.
        entry.armed = false;
        if (entry.sound)
            soundReminder();
        // The message box shows the reminder's name followed by the language's time-out text.
        if (entry.message)
            informationBox(entry.name + QStringLiteral("  ")
                               + Lang().value(QStringLiteral("TimeOut"), QStringLiteral("Time out")),
                           this);
        // Only the row that fired follows its entry: what is being typed in the others stays.
        loadReminderRow(k);
    }
}

void TForm1::LoadReminders()
{
    // Without a data module or an open REMINDER table, nothing is read and Reminders keeps its
    // values.
    if (!DataModule1 || !DataModule1->ReminderTable->Active())
        return;
    try {
        // Database errors are logged, not passed on.
        treat::ReadReminders(*DataModule1->ReminderTable, Reminders);
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR reading REMINDER: ") + e.message());
    }
}

void TForm1::RefreshReminder()
{
    // Without a data module or an open table, the entries are not stored.
    if (!DataModule1 || !DataModule1->ReminderTable->Active())
        return;
    try {
        // Writes all entries of Reminders to the table. A database error is only logged.
        treat::WriteReminders(*DataModule1->ReminderTable, Reminders);
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR writing REMINDER: ") + e.message());
    }
}
