#pragma once
// The identifier of a found device, as the user sees it.

#include <QString>
#include <cstdint>

// The identifier of the measuring device found by the device search (empty until found).
extern QString StrDeviceID;

// Which identifier a text is made from.
enum class DeviceIdSource {
    ProbeHid,   // GETHID of the measuring probe (12-byte buffer): StrDeviceID
    ColorLight, // the nine identifier bytes of the serial colour light: ComDeviceId
};

// The text of an identifier buffer: the bytes up to the first zero (at most `size`; a buffer
// without terminator gives all of its bytes), decoded in the legacy code page. Then the exact
// whole-text replacements: nine bytes 0xFF -> "Default ID" (both sources); for the probe
// "Vendrika*" -> "VD"; for the colour light "VirtualDe" -> "Virtual Device v1.0" and
// "ProbeDevi" -> "VendrikaProbe v1.0". Any other identifier is shown as it came.
QString DeviceIdentifierText(const uint8_t *bytes, int size, DeviceIdSource source);
// The text before the replacements (logged as "StrDeviceID=").
QString RawDeviceIdentifier(const uint8_t *bytes, int size);
