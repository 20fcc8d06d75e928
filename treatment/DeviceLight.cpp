/*
 * Routes the planner's light calls to the device layer: sending passes straight through, and
 * switching off picks its road by the device library choice.
 */
#include "treatment/DeviceLight.h"

#include "device/ColorSettingsForm.h"
#include "device/DeviceLibrary.h"
#include "device/SerialColorDevice.h"

void ColorLightOff()
{
    if (IsDefaultLibrary())
        DevSetColor(0, 0, 0, 0);
    else
        SetColorDeviceColor(0, 0, 0);
}

namespace treat {

bool DeviceColorLight::SendColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t frequency)
{
    return SendDeviceColor(red, green, blue, frequency);
}

void DeviceColorLight::LightOff()
{
    ColorLightOff();
}

} // namespace treat
