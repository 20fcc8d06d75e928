/*
 * Keeps the program's one colour light and routes colours to it. SendDeviceColor reorders red,
 * green and blue by Order, then uses SETCOLOR when the hooks report the default library, otherwise
 * the serial colour device. Each main-window value is read through Hooks and falls back to a
 * member of its own while its hook is unset. StartColorLight fills a function-local pointer that
 * TheColorLight reads and EndColorLight empties.
 */
#include "device/ColorLight.h"

#include "core/SharedTypes.h"
#include "core/UserFolders.h"
#include "device/ColorOrder.h"
#include "device/DeviceLibrary.h"
#include "device/SerialColorDevice.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"

#include <QFileInfo>

#include <memory>

namespace {

std::unique_ptr<ColorLight> &programLight()
{
    // Empty until StartColorLight is called.
    static std::unique_ptr<ColorLight> light;
    return light;
}

} // namespace

ColorLight::ColorLight()
{
    FormCreate();
}

void ColorLight::FormCreate()
{
    const QString device1 = AppFolders().makerDir + QStringLiteral("/Data/device1.so");
    if (QFileInfo::exists(device1)) {
        // A missing file means no binding and no message; a file that will not load shows the
        // message and leaves setColor_ null.
        if (device1_.load(device1))
            setColor_ = device1_.entry<SetColorEntry>("SETCOLOR");
        else
            plat::showMessage(NotFoundDefaultLibraryMessage());
    }
    Order = plat::IniFile(AppFolders().dataDir + QStringLiteral("/Options.ini"))
                .readString(QStringLiteral("Color"), QStringLiteral("Order"));
}

bool ColorLight::SendDeviceColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t frequency)
{
    const LedChannels c = ApplyColorOrder(Order, red, green, blue);
    if (IsDefaultLibrary())
        return SetColor(c[0], c[1], c[2], frequency) != 0;
    return SetColorDeviceColor(c[0], c[1], c[2]);
}

uint8_t ColorLight::SetColor(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t frequency)
{
    // A hooked SETCOLOR takes precedence over the own binding; with neither, 0 reports the light
    // as not set.
    if (Hooks.SetColor)
        return Hooks.SetColor(c1, c2, c3, frequency);
    return setColor_ ? setColor_(c1, c2, c3, frequency) : 0;
}

void ColorLight::LightOff()
{
    if (IsDefaultLibrary())
        SetColor(0, 0, 0, 0);
    else
        SetColorDeviceColor(0, 0, 0);
}

bool ColorLight::IsDefaultLibrary() const
{
    return Hooks.IsDefaultLibrary && Hooks.IsDefaultLibrary();
}

int ColorLight::PageCode() const
{
    return Hooks.PageCode ? *Hooks.PageCode : pcNone;
}

bool &ColorLight::ComDeviceConnected()
{
    return Hooks.ComDeviceConnected ? *Hooks.ComDeviceConnected : ownComDeviceConnected_;
}

bool &ColorLight::DllDeviceConnected()
{
    return Hooks.DllDeviceConnected ? *Hooks.DllDeviceConnected : ownDllDeviceConnected_;
}

void ColorLight::SetComDeviceId(const QString &id)
{
    (Hooks.ComDeviceId ? *Hooks.ComDeviceId : ownComDeviceId_) = id;
}

void ColorLight::SetStatusText(const QString &text)
{
    if (Hooks.SetStatusText)
        Hooks.SetStatusText(text);
}

ColorLight *TheColorLight()
{
    return programLight().get();
}

ColorLight *StartColorLight()
{
    // The new light runs FormCreate first; any earlier light is destroyed when the new one
    // replaces it.
    programLight() = std::make_unique<ColorLight>();
    return programLight().get();
}

void EndColorLight()
{
    programLight().reset();
}
