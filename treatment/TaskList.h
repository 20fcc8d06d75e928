#pragma once
// Colour programmes: the task list, its file, and the player that shows it on the light.
//
// A task list holds 256 records of 5 bytes (1280 bytes): red, green, blue, then the duration
// in seconds, high byte first. The first record whose red, green and blue are all 0 ends the
// list; there is no count. A task-list file (".tlf") is exactly those 1280 bytes.
//
// TaskPlanner keeps the list, its count and totals, and the play state. It keeps the list
// and its count in step: the record behind the last task is always an end record, so the
// file written holds exactly the tasks shown. The player plays the tasks 0 .. TaskCount-1,
// each for its duration in ticks, and skips tasks of no duration; any change of the list
// while a list plays or is paused stops the player first.

#include "treatment/ColorValues.h"

#include <QString>
#include <QTime>
#include <array>
#include <cstdint>

namespace treat {

inline constexpr int kTaskCapacity = 256;
inline constexpr int kTaskRecordBytes = 5;
inline constexpr int kTaskListBytes = kTaskCapacity * kTaskRecordBytes; // 1280
using TaskListData = std::array<uint8_t, kTaskListBytes>;

struct TaskRecord {
    uint8_t red = 0, green = 0, blue = 0;
    int seconds = 0; // 0 to 65535
    bool isEnd() const { return red == 0 && green == 0 && blue == 0; }
    uint32_t colorRef() const { return plat::colorRef(red, green, blue); }
};

TaskRecord ReadTask(const TaskListData &list, int index);
void WriteTask(TaskListData &list, int index, const TaskRecord &task);
// The number of records before the first end record.
int CountTasks(const TaskListData &list);
// The sum of the durations of the first count records.
int SumTaskSeconds(const TaskListData &list, int count);

// "hh:mm:ss" with the hours kept in 8 bits (hours 256 and up wrap); a negative count is 0.
QString SecondsToClock(int seconds);
// "mm:ss" of SecondsToClock: the text of a task's time cell.
QString TaskTimeText(int seconds);
// The duration the time picker shows: minutes * 60 + seconds (its hours are ignored).
int PickerSeconds(const QTime &time);

// The file name saved: the name chosen, with ".tlf" appended unless it ends in exactly
// ".tlf" (case-sensitive).
QString TaskListFileName(const QString &chosen);
// Writes the 1280 bytes (atomically: the old file stays whole when writing fails).
bool SaveTaskListFile(const QString &path, const TaskListData &list, QString *error);
// Reads a task-list file: up to 1280 bytes, the rest of the list zero (so a short file
// shows no records of the list it replaces). False with the reason when the file cannot be
// read; list is then unchanged.
bool LoadTaskListFile(const QString &path, TaskListData &list, QString *error);

// What the planner has to tell the practitioner (the language keys of the texts).
enum class PlannerMessage {
    None,
    NotConnected, // STR_LAGN37
    SelectColor,  // STR_LAGN38
    EnterTime,    // STR_LAGN40
    TaskFull,     // STR_LAGN41
    ListPlayed,   // STR_LAGN42
    TaskEmpty,    // STR_LAGN43
    SelectTask,   // STR_LAGN44
};
// The message's text in the current language.
QString PlannerMessageText(PlannerMessage message);

// The light the player drives.
class ColorLight {
public:
    virtual ~ColorLight() = default;
    // Shows a colour at a flicker frequency; false when the light did not take it.
    virtual bool SendColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t frequency) = 0;
    virtual void LightOff() = 0;
};

class TaskPlanner {
public:
    explicit TaskPlanner(ColorLight *light = nullptr) : light_(light) {}
    void setLight(ColorLight *light) { light_ = light; }

    TaskListData TaskList{};
    int TaskCount = 0;
    int TaskTotalSeconds = 0;
    int TaskPosition = 0;     // the task being played; 0 when stopped
    int TaskSecondsLeft = 0;  // of the current task; 0: not started
    int ListSecondsLeft = 0;  // of the whole list while it plays
    bool Playing = false;     // the play button's state (its Tag)

    bool Paused() const { return !Playing && TaskSecondsLeft > 0; }

    // Editing. swatch is a colour value (clBtnFace: none chosen); seconds from the picker.
    // Add: no time, no colour (or black, which would end the list), or 256 tasks -> the
    // message; else the task is appended.
    PlannerMessage Add(uint32_t swatch, int seconds);
    // Edit and Delete act on task row (0 .. TaskCount-1); any other row -> SelectTask.
    PlannerMessage Edit(int row, uint32_t swatch, int seconds);
    PlannerMessage Delete(int row);
    void DeleteAll();
    // A list read from a file replaces the current one.
    void Replace(const TaskListData &list);

    // Play button: pauses a playing list (Playing false, the light keeps its colour), or
    // starts / resumes it by sending the colour of the current task. TaskEmpty when there
    // is nothing to play, NotConnected when the light did not take the colour (nothing
    // changes then).
    PlannerMessage PlayOrPause(uint8_t frequency);
    // One tick of a playing list: counts down; at the end of a task sends the next one's
    // colour; after the last task stops and answers ListPlayed. A failed send stops the
    // player and answers NotConnected. Does nothing while not playing.
    PlannerMessage Step(uint8_t frequency);
    // Stops: the light off, back to the first task.
    void Stop();

    // The task a playing list shows next from `from` on (tasks of no duration skipped);
    // TaskCount when none is left.
    int NextPlayable(int from) const;

private:
    static PlannerMessage checkInput(uint32_t swatch, int seconds);
    void resetPlayer();
    void recount();

    ColorLight *light_;
};

} // namespace treat
