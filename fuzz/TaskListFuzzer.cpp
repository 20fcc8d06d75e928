// Task-list files (.tlf, 1280 bytes of colour tasks): opened, played to its end on a light
// that takes every colour, saved and opened again unchanged.

#include "fuzz/FuzzSupport.h"
#include "treatment/TaskList.h"

namespace {

class CountingLight : public treat::ColorLight {
public:
    bool SendColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t) override
    {
        FUZZ_CHECK(red != 0 || green != 0 || blue != 0); // never an end record
        ++sent;
        return true;
    }
    void LightOff() override {}
    int sent = 0;
};

// Lists longer than this many seconds are not played through (each second is a tick).
constexpr int kPlayedSeconds = 20000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::asFile(fuzz::bytes(data, size), "list.tlf");
    treat::TaskListData list{};
    QString error;
    FUZZ_CHECK(treat::LoadTaskListFile(path, list, &error));
    for (size_t i = 0; i < list.size(); ++i)
        FUZZ_CHECK(list[i] == (i < size ? data[i] : 0));

    CountingLight light;
    treat::TaskPlanner planner(&light);
    planner.Replace(list);
    FUZZ_CHECK(planner.TaskCount >= 0 && planner.TaskCount <= treat::kTaskCapacity);
    FUZZ_CHECK(planner.TaskCount == treat::kTaskCapacity || treat::ReadTask(list, planner.TaskCount).isEnd());
    int playable = 0;
    for (int i = 0; i < planner.TaskCount; ++i)
        playable += treat::ReadTask(list, i).seconds > 0 ? 1 : 0;

    if (planner.TaskTotalSeconds <= kPlayedSeconds) {
        const treat::PlannerMessage started = planner.PlayOrPause(0);
        FUZZ_CHECK((started == treat::PlannerMessage::None) == (playable > 0));
        int ticks = 0;
        treat::PlannerMessage last = treat::PlannerMessage::None;
        while (planner.Playing && ticks <= planner.TaskTotalSeconds) {
            FUZZ_CHECK(planner.TaskPosition < planner.TaskCount && planner.TaskSecondsLeft > 0);
            last = planner.Step(0);
            ++ticks;
        }
        // Every task with a duration was shown for exactly its seconds, then the list ended.
        FUZZ_CHECK(!planner.Playing);
        FUZZ_CHECK(light.sent == playable);
        if (playable > 0) {
            FUZZ_CHECK(ticks == planner.TaskTotalSeconds);
            FUZZ_CHECK(last == treat::PlannerMessage::ListPlayed);
        }
        FUZZ_CHECK(planner.TaskPosition == 0 && planner.TaskSecondsLeft == 0);
    }

    // Saved as it stands: the same 1280 bytes, records behind the end included.
    FUZZ_CHECK(planner.TaskList == list);
    const QString saved = treat::TaskListFileName(fuzz::folder() + QStringLiteral("/saved"));
    FUZZ_CHECK(treat::SaveTaskListFile(saved, planner.TaskList, &error));
    treat::TaskListData again{};
    FUZZ_CHECK(treat::LoadTaskListFile(saved, again, &error));
    FUZZ_CHECK(again == list);
    return 0;
}
