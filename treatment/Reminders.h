#pragma once
// The ten reminders: named countdowns of 1 to 59 minutes that show a message, beep or both
// when their time is up.
//
// A reminder armed at a moment fires at the first check at least one second after that
// moment plus its minutes, counted on the full date and time (so one armed at 23:58 for
// 5 minutes fires at 00:03:01). Names, minutes and the message and sound choices are kept
// in the table REMINDER (one row per reminder, in table order); the armed state is not.
// Begin times are written as "HH:mm:ss" whatever the locale; a stored value that cannot be
// read is ignored.

#include <QDateTime>
#include <QString>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace plat::db {
class Table;
}

namespace treat {

inline constexpr int kReminderCount = 10;

struct TReminder {
    QString name;
    QDateTime begin; // the moment it was armed (only its time of day is stored)
    int minutes = 0;
    bool armed = false;
    bool message = false;
    bool sound = false;
};
using ReminderArray = std::array<TReminder, kReminderCount>;

// The controls of one row of the reminder page.
struct ReminderRowControls {
    QCheckBox *armed = nullptr;
    QLineEdit *name = nullptr, *begin = nullptr, *end = nullptr, *minutes = nullptr;
    QCheckBox *message = nullptr, *sound = nullptr;
    QLabel *bar = nullptr;
};

// "HH:mm:ss" (24-hour).
QString ReminderTimeText(const QTime &time);
// A stored or shown time: "HH:mm:ss", also "H:mm:ss" and a 12-hour "h:mm:ss AP"; invalid
// for anything else.
QTime ParseReminderTime(const QString &text);
// The latest moment not after now whose time of day is `shown` (the begin column shows the
// time of arming; on the day it was armed).
QDateTime ReminderBeginAt(const QTime &shown, const QDateTime &now);
// begin + minutes, the text of the end column.
QDateTime ReminderEnd(const QDateTime &begin, int minutes);
// Whether an armed reminder's time is up at now: now, to the second, is at least one second
// past begin + minutes.
bool ReminderDue(const TReminder &r, const QDateTime &now);

// What the practitioner has typed into a row, as the checks see it.
struct ReminderRowInput {
    QString name;
    QString minutes;
    bool armed = false;
    bool message = false;
    bool sound = false;
};
// Every armed row complete: a name that is not blank, a minutes text that is a number other
// than 0, message or sound chosen.
bool ValidateReminderRows(const std::array<ReminderRowInput, kReminderCount> &rows);

// The check of a minutes text as it is typed: "" and "0" become "0"; digits worth 1 to 59
// stay; anything else loses its last character (one message each) until it passes.
struct MinutesCheckResult {
    QString text;
    int messages = 0;
};
MinutesCheckResult CheckMinutesText(const QString &text);

// Reads the first ten rows of REMINDER into the entries (entries without a row keep what
// they hold); no entry is armed afterwards. MESS and SOUND "Y" set, "N" clear, anything else
// leaves the flag. A BTIME or LTIME that cannot be read (LTIME must be 0 to 59) is ignored.
void ReadReminders(plat::db::Table &table, ReminderArray &reminders);
// Writes the entries into the first ten rows (never inserts; posts each row, no commit).
void WriteReminders(plat::db::Table &table, const ReminderArray &reminders);

} // namespace treat
