#pragma once
// The colour light as the colour settings keep it: the LED channel order (Options.ini
// [Color] Order) and the colour settings' own binding of SETCOLOR of device1.so. Both are
// made at start-up, in the colour settings' place of the creation order (StartColorLight);
// the colour settings window itself (ColorSettingsForm.h) is made on first use and works on
// this state. SendDeviceColor sends any colour through the order to the light: the probe's
// own light through SETCOLOR when the default library is chosen, otherwise the colour light
// device on a serial port (SerialColorDevice.h).
//
// The state of the main window that the colour settings read and write reaches them through
// Hooks; until they are set harmless stand-ins are used (the serial road, page 0, an own
// connected flag and identifier, no status line).

#include "platform/DynLib.h"

#include <QString>
#include <cstdint>
#include <functional>

// What the colour settings need of the main window and the device library.
struct ColorSettingsHooks {
    // Main-window members; null: the stand-ins.
    bool *ComDeviceConnected = nullptr;
    QString *ComDeviceId = nullptr;
    bool *DllDeviceConnected = nullptr;
    const int *PageCode = nullptr;

    // IsDefaultLibrary(); unset: false (the serial road).
    std::function<bool()> IsDefaultLibrary;
    // LibDeblock(0) then LibClose() on the selected library; unset: nothing.
    std::function<void()> ReleaseDllDevice;
    // The status panel spSkinStatusPanel3; unset: nothing.
    std::function<void(const QString &)> SetStatusText;
    // Switches the device search timer USB_FIND on; unset: nothing.
    std::function<void()> EnableUsbFind;
    // SETCOLOR(channel 1, channel 2, channel 3, frequency) of device1.so; unset: the own
    // binding made at creation (none when the file is missing: 0).
    std::function<uint8_t(uint8_t, uint8_t, uint8_t, uint8_t)> SetColor;
};

class ColorLight {
public:
    // Runs FormCreate; AppFolders() must be set.
    ColorLight();
    ColorLight(const ColorLight &) = delete;
    ColorLight &operator=(const ColorLight &) = delete;

    ColorSettingsHooks Hooks;
    // The LED channel order as read from Options.ini and saved; empty: "123".
    QString Order;

    // The colour settings' creation: binds SETCOLOR of AppFolders().makerDir +
    // "/Data/device1.so" when that file exists (a load failure shows "Not found file:
    // device1.so") and reads the order.
    void FormCreate();

    // Sends a colour to the light through the LED channel order; frequency (0 to 50)
    // reaches only the probe's light. False when the light was not set (serial link
    // closed or failed, SETCOLOR missing or answering 0).
    bool SendDeviceColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t frequency);
    // The probe's light (SETCOLOR) as it is, without the order.
    uint8_t SetColor(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t frequency);
    // Both roads' light off.
    void LightOff();

    bool IsDefaultLibrary() const;
    int PageCode() const;
    bool &ComDeviceConnected();
    bool &DllDeviceConnected();
    void SetComDeviceId(const QString &id);
    void SetStatusText(const QString &text);

private:
    using SetColorEntry = uint8_t (*)(uint8_t, uint8_t, uint8_t, uint8_t);

    plat::DynLib device1_;
    SetColorEntry setColor_ = nullptr;
    bool ownComDeviceConnected_ = false;
    QString ownComDeviceId_;
    bool ownDllDeviceConnected_ = false;
};

// The program's colour light: made by StartColorLight in the entry routine, ended by
// EndColorLight after the windows; nullptr outside.
ColorLight *TheColorLight();
ColorLight *StartColorLight();
void EndColorLight();

// SendDeviceColor of the colour settings window when it is made, else of the program's
// colour light; false while neither exists.
bool SendDeviceColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t frequency);
