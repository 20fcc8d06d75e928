/*
 * Converts reminder times between text and QTime or QDateTime, decides when an armed reminder is
 * due, checks what the practitioner typed, and copies reminders to and from the REMINDER table.
 * Only the time of day of a begin moment is stored. Reading attaches that time to today's date,
 * and ReminderBeginAt rebuilds a full moment from a shown time. Both table routines walk from
 * First in array order, so row i always pairs with entry i.
 */
#include "treatment/Reminders.h"

#include "platform/db/Db.h"

#include <QLocale>

namespace treat {

QString ReminderTimeText(const QTime &time)
{
    // An invalid time is written as "00:00:00".
    return (time.isValid() ? time : QTime(0, 0)).toString(QStringLiteral("HH:mm:ss"));
}

QTime ParseReminderTime(const QString &text)
{
    const QString t = text.trimmed();
    // The C locale makes AP parsing independent of the system language. Formats are tried in
    // order, and the first valid result wins.
    for (const char *format : {"HH:mm:ss", "H:mm:ss", "h:mm:ss AP", "h:mm:ss ap"}) {
        const QTime time = QLocale::c().toTime(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return {};
}

QDateTime ReminderBeginAt(const QTime &shown, const QDateTime &now)
{
    // An invalid shown time stands for now itself. For a later time of day the moment moves back
    // one day: at 00:02, a shown 23:58 means yesterday 23:58.
    QDateTime at(now.date(), shown.isValid() ? shown : now.time());
    if (at > now)
        at = at.addDays(-1);
    return at;
}

QDateTime ReminderEnd(const QDateTime &begin, int minutes)
{
    // Multiplying in qint64 keeps large minute counts from overflowing int. Adding to the full
    // date and time carries 23:58 plus 5 minutes into 00:03 of the next day.
    return begin.addSecs(qint64(minutes) * 60);
}

bool ReminderDue(const TReminder &r, const QDateTime &now)
{
    if (!r.armed || !r.begin.isValid())
        return false;
    // Both to the whole second, as the clock column shows them.
    QDateTime nowSecond = now;
    // Dropping the milliseconds on both sides makes the check follow the clock column. Begin
    // 10:00:00.700 with 1 minute becomes due at 10:01:01.
    nowSecond.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    QDateTime begin = r.begin;
    begin.setTime(QTime(begin.time().hour(), begin.time().minute(), begin.time().second()));
    return nowSecond >= ReminderEnd(begin, r.minutes).addSecs(1);
}

bool ValidateReminderRows(const std::array<ReminderRowInput, kReminderCount> &rows)
{
    for (const ReminderRowInput &row : rows) {
        if (!row.armed)
            continue;
        const QString minutes = row.minutes.trimmed();
        bool ok = false;
        const int value = minutes.toInt(&ok);
        // A minutes text that is not an integer, or equals 0, rejects the whole set of rows.
        if (row.name.trimmed().isEmpty() || minutes.isEmpty() || !(row.message || row.sound) || !ok || value == 0)
            return false;
    }
    return true;
}

// Accepts only ASCII digits worth 1 to 59. An empty text passes the loop but reads 0, so it is
// rejected.
static bool minutesAccepted(const QString &text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    const int value = text.toInt();
    return value >= 1 && value <= 59;
}

// Each pass shortens the text, so the loop ends. For example, "75" becomes "7" with one message,
// and "a5" becomes "0" with two.
MinutesCheckResult CheckMinutesText(const QString &text)
{
    MinutesCheckResult r{text, 0};
    while (true) {
        if (r.text.isEmpty() || r.text == QLatin1String("0")) {
            r.text = QStringLiteral("0");
            return r;
        }
        if (minutesAccepted(r.text))
            return r;
        ++r.messages;
        r.text.chop(1);
    }
}

void ReadReminders(plat::db::Table &table, ReminderArray &reminders)
{
    table.First();
    for (TReminder &r : reminders) {
        // A table with fewer than ten rows leaves the later entries untouched, including their
        // armed state.
        if (table.Eof())
            break;
        r.name = table.FieldByName(QStringLiteral("VARIANT")).asString();
        const QTime begin = ParseReminderTime(table.FieldByName(QStringLiteral("BTIME")).asString());
        // An unreadable BTIME keeps the entry's previous begin.
        if (begin.isValid())
            r.begin = QDateTime(QDate::currentDate(), begin);
        bool ok = false;
        const int minutes = table.FieldByName(QStringLiteral("LTIME")).asString().trimmed().toInt(&ok);
        if (ok && minutes >= 0 && minutes <= 59)
            r.minutes = minutes;
        for (auto [column, flag] : {std::pair{"MESS", &r.message}, std::pair{"SOUND", &r.sound}}) {
            const QString v = table.FieldByName(QLatin1String(column)).asString();
            if (v == QLatin1String("Y"))
                *flag = true;
            else if (v == QLatin1String("N"))
                *flag = false;
        }
        // Every entry read from a row is disarmed, because the armed state is not stored.
        r.armed = false;
        table.Next();
    }
}

void WriteReminders(plat::db::Table &table, const ReminderArray &reminders)
{
    // An inactive table is left alone, and no entry is written.
    if (!table.Active())
        return;
    table.First();
    for (const TReminder &r : reminders) {
        if (table.Eof())
            break;
        table.Edit();
        table.FieldByName(QStringLiteral("VARIANT")).setAsString(r.name);
        // Only the time of day is stored; an invalid begin is written as 00:00:00.
        table.FieldByName(QStringLiteral("BTIME")).setAsString(ReminderTimeText(r.begin.time()));
        table.FieldByName(QStringLiteral("LTIME")).setAsString(QString::number(r.minutes));
        table.FieldByName(QStringLiteral("MESS")).setAsString(r.message ? QStringLiteral("Y") : QStringLiteral("N"));
        table.FieldByName(QStringLiteral("SOUND")).setAsString(r.sound ? QStringLiteral("Y") : QStringLiteral("N"));
        table.Post();
        table.Next();
    }
}

} // namespace treat
