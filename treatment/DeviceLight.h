#pragma once
// The colour light of the planner and the palette preview: SendDeviceColor on the road the
// device choice gives (the probe's own light through SETCOLOR of device1.so, or the serial
// colour light), and switching it off.

#include "treatment/TaskList.h"

// Switches the light off: on the default road SETCOLOR(0, 0, 0, 0) through the entry bound
// at start-up (nothing when it is not bound), otherwise 0, 0, 0 to the serial colour light.
void ColorLightOff();

namespace treat {

class DeviceColorLight : public ColorLight {
public:
    bool SendColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t frequency) override;
    void LightOff() override;
};

// The light that a slot names at the time of each call (the planner's light can be
// exchanged while the planner holds this one).
class LightSlot : public ColorLight {
public:
    explicit LightSlot(ColorLight *const *slot) : slot_(slot) {}
    bool SendColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t frequency) override
    {
        return *slot_ && (*slot_)->SendColor(red, green, blue, frequency);
    }
    void LightOff() override
    {
        if (*slot_)
            (*slot_)->LightOff();
    }

private:
    ColorLight *const *slot_;
};

} // namespace treat
