/*
 * Holds a colour programme as a fixed 1280-byte array of 5-byte records and plays it on a
 * ColorLight. Free functions read and write records, count and total them, format times and move
 * the array to and from files. TaskPlanner edits the array through those functions and then
 * recounts, so TaskCount, TaskTotalSeconds and ListSecondsLeft always follow the list. PlayOrPause
 * starts or resumes play and Step is then called once per tick, both sending colours through the
 * light, while Stop returns to task 0.
 */
#include "treatment/TaskList.h"

#include "core/LanguageTexts.h"
#include "platform/Folders.h"

#include <QFile>

namespace treat {

TaskRecord ReadTask(const TaskListData &list, int index)
{
    // There is no bounds check, so index must lie in 0 .. kTaskCapacity-1.
    const auto at = std::size_t(index) * kTaskRecordBytes;
    // The duration is big-endian. For example, bytes 0x01 0x2C give 300 seconds.
    return {list[at], list[at + 1], list[at + 2], (int(list[at + 3]) << 8) | int(list[at + 4])};
}

void WriteTask(TaskListData &list, int index, const TaskRecord &task)
{
    const auto at = std::size_t(index) * kTaskRecordBytes;
    list[at] = task.red;
    list[at + 1] = task.green;
    list[at + 2] = task.blue;
    list[at + 3] = uint8_t((task.seconds >> 8) & 0xFF);
    list[at + 4] = uint8_t(task.seconds & 0xFF);
}

int CountTasks(const TaskListData &list)
{
    int n = 0;
    // Stops at the first end record, or at 256 when a full list has none.
    while (n < kTaskCapacity && !ReadTask(list, n).isEnd())
        ++n;
    return n;
}

int SumTaskSeconds(const TaskListData &list, int count)
{
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += ReadTask(list, i).seconds;
    return sum;
}

static QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString SecondsToClock(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    // Hours are masked to 8 bits. For example, 3725 gives "01:02:05", and 921600 seconds (256
    // hours) gives "00:00:00".
    const int hours = (seconds / 3600) & 0xFF;
    const int rest = seconds % 3600;
    return twoDigits(hours) + u':' + twoDigits(rest / 60) + u':' + twoDigits(rest % 60);
}

QString TaskTimeText(int seconds)
{
    // Takes the "mm:ss" part after the hours. For example, 3725 gives "02:05", so an hour or more
    // does not show.
    return SecondsToClock(seconds).mid(3, 5);
}

int PickerSeconds(const QTime &time)
{
    return time.isValid() ? time.minute() * 60 + time.second() : 0;
}

QString TaskListFileName(const QString &chosen)
{
    // "list.TLF" therefore becomes "list.TLF.tlf".
    return chosen.endsWith(QLatin1String(".tlf"), Qt::CaseSensitive) ? chosen : chosen + QStringLiteral(".tlf");
}

bool SaveTaskListFile(const QString &path, const TaskListData &list, QString *error)
{
    return plat::writeFileAtomically(path, QByteArray(reinterpret_cast<const char *>(list.data()), kTaskListBytes), error);
}

bool LoadTaskListFile(const QString &path, TaskListData &list, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    TaskListData read{};
    // A short read leaves the rest of the list zero, and bytes past 1280 are never read.
    if (f.read(reinterpret_cast<char *>(read.data()), kTaskListBytes) < 0) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // The list is assigned only after a successful read, so on failure it stays as it was.
    list = read;
    return true;
}

QString PlannerMessageText(PlannerMessage message)
{
    struct Text {
        const char *key, *english;
    };
    static const Text texts[] = {
        {"", ""},
        {"STR_LAGN37", "Device is not connected. Check a connection to USB."},
        {"STR_LAGN38", "Select color."},
        {"STR_LAGN40", "Please enter time."},
        {"STR_LAGN41", "Task is full."},
        {"STR_LAGN42", "Play task list compile."},
        {"STR_LAGN43", "Task is empy."},
        {"STR_LAGN44", "Select task."},
    };
    // The table must stay in the enum's order, since the message value is the index; the empty
    // first entry stands for None.
    const Text &t = texts[int(message)];
    return message == PlannerMessage::None ? QString()
                                           : Lang().value(QLatin1String(t.key), QString::fromUtf8(t.english));
}

// ---- Planner ---------------------------------------------------------------------------

PlannerMessage TaskPlanner::checkInput(uint32_t swatch, int seconds)
{
    // Time is checked first, so with neither time nor colour the answer is EnterTime.
    if (seconds <= 0)
        return PlannerMessage::EnterTime;
    // Black would end the list where it stands: it is no colour for a task.
    if (isSystemColor(swatch) || (swatch & 0xFFFFFF) == 0)
        return PlannerMessage::SelectColor;
    return PlannerMessage::None;
}

static TaskRecord taskOf(uint32_t swatch, int seconds)
{
    // The swatch holds red in its low byte and blue in bits 16–23. The duration is clamped to
    // 0..65535 so that it fits the record's two bytes.
    return {uint8_t(swatch & 0xFF), uint8_t((swatch >> 8) & 0xFF), uint8_t((swatch >> 16) & 0xFF),
            qBound(0, seconds, 0xFFFF)};
}

PlannerMessage TaskPlanner::Add(uint32_t swatch, int seconds)
{
    // Input is checked before capacity, so a full list with bad input reports the input fault.
    if (const PlannerMessage m = checkInput(swatch, seconds); m != PlannerMessage::None)
        return m;
    if (TaskCount >= kTaskCapacity)
        return PlannerMessage::TaskFull;
    resetPlayer();
    WriteTask(TaskList, TaskCount, taskOf(swatch, seconds));
    ++TaskCount;
    // Whatever an opened file held behind its end stays out of the list.
    if (TaskCount < kTaskCapacity)
        WriteTask(TaskList, TaskCount, TaskRecord{});
    recount();
    return PlannerMessage::None;
}

PlannerMessage TaskPlanner::Edit(int row, uint32_t swatch, int seconds)
{
    if (const PlannerMessage m = checkInput(swatch, seconds); m != PlannerMessage::None)
        return m;
    // Checked after the input, so a bad colour with no row selected answers SelectColor.
    if (row < 0 || row >= TaskCount)
        return PlannerMessage::SelectTask;
    resetPlayer();
    WriteTask(TaskList, row, taskOf(swatch, seconds));
    recount();
    return PlannerMessage::None;
}

PlannerMessage TaskPlanner::Delete(int row)
{
    if (row < 0 || row >= TaskCount)
        return PlannerMessage::SelectTask;
    resetPlayer();
    TaskListData compact{};
    int to = 0;
    // Every slot except row is copied, tail included, and the last slot stays zero from compact's
    // initialisation.
    for (int i = 0; i < kTaskCapacity; ++i) {
        if (i != row)
            WriteTask(compact, to++, ReadTask(TaskList, i));
    }
    TaskList = compact;
    recount();
    return PlannerMessage::None;
}

void TaskPlanner::DeleteAll()
{
    resetPlayer();
    // All zero makes record 0 an end record, so the count becomes 0.
    TaskList.fill(0);
    recount();
}

void TaskPlanner::Replace(const TaskListData &list)
{
    resetPlayer();
    TaskList = list;
    recount();
}

void TaskPlanner::recount()
{
    TaskCount = CountTasks(TaskList);
    TaskTotalSeconds = SumTaskSeconds(TaskList, TaskCount);
    // The list's remaining time is reset to the whole total, which is right because any edit has
    // stopped the player first.
    ListSecondsLeft = TaskTotalSeconds;
}

void TaskPlanner::resetPlayer()
{
    // Stop runs only when there is play state to clear, so an idle planner does not turn the light
    // off.
    if (Playing || TaskSecondsLeft != 0 || TaskPosition != 0)
        Stop();
}

int TaskPlanner::NextPlayable(int from) const
{
    int i = from;
    // Zero-length tasks can only come from a loaded file, because Add and Edit reject a time of 0.
    while (i < TaskCount && ReadTask(TaskList, i).seconds == 0)
        ++i;
    return i < TaskCount ? i : TaskCount;
}

PlannerMessage TaskPlanner::PlayOrPause(uint8_t frequency)
{
    if (Playing) {
        Playing = false;
        return PlannerMessage::None;
    }
    if (TaskCount == 0)
        return PlannerMessage::TaskEmpty;
    int position = TaskPosition;
    // A paused task resumes at its own position with its remaining seconds; only a fresh start
    // looks for the next playable task.
    if (TaskSecondsLeft == 0) {
        position = NextPlayable(TaskPosition);
        if (position >= TaskCount)
            return PlannerMessage::TaskEmpty;
    }
    const TaskRecord t = ReadTask(TaskList, position);
    // Nothing has been changed yet, so a failed send leaves position and play state as they were.
    if (!light_ || !light_->SendColor(t.red, t.green, t.blue, frequency))
        return PlannerMessage::NotConnected;
    TaskPosition = position;
    Playing = true;
    if (TaskSecondsLeft == 0)
        TaskSecondsLeft = t.seconds;
    return PlannerMessage::None;
}

PlannerMessage TaskPlanner::Step(uint8_t frequency)
{
    if (!Playing)
        return PlannerMessage::None;
    --TaskSecondsLeft;
    --ListSecondsLeft;
    // For example, a 3-second task shows for three Step calls before the next colour is sent.
    if (TaskSecondsLeft > 0)
        return PlannerMessage::None;
    // Skips zero-length tasks, and reaching the end stops the player with the light off.
    TaskPosition = NextPlayable(TaskPosition + 1);
    if (TaskPosition >= TaskCount) {
        Stop();
        return PlannerMessage::ListPlayed;
    }
    const TaskRecord t = ReadTask(TaskList, TaskPosition);
    if (!light_ || !light_->SendColor(t.red, t.green, t.blue, frequency)) {
        Stop();
        return PlannerMessage::NotConnected;
    }
    TaskSecondsLeft = t.seconds;
    return PlannerMessage::None;
}

void TaskPlanner::Stop()
{
    Playing = false;
    if (light_)
        light_->LightOff();
    TaskPosition = 0;
    ListSecondsLeft = TaskTotalSeconds;
    TaskSecondsLeft = 0;
}

} // namespace treat
