/*
 * Turns a device's identifier bytes into display text. Both public functions cut the buffer at its
 * first zero byte and decode it in the legacy code page; DeviceIdentifierText first compares the
 * raw bytes against a few exact identifiers per source.
 */
#include "device/DeviceSearch.h"

#include "platform/CodePage.h"

#include <QByteArray>

QString StrDeviceID;

namespace {

QByteArray identifierBytes(const uint8_t *bytes, int size)
{
    // A null buffer or a size of zero or less gives empty text.
    if (!bytes || size <= 0)
        return {};
    int n = 0;
    // Stops at the first zero inside size: "AB\0CD" with size 5 gives "AB".
    while (n < size && bytes[n] != 0)
        ++n;
    return QByteArray(reinterpret_cast<const char *>(bytes), n);
}

} // namespace

QString RawDeviceIdentifier(const uint8_t *bytes, int size)
{
    return plat::decode(identifierBytes(bytes, size), plat::legacyCodePage());
}

QString DeviceIdentifierText(const uint8_t *bytes, int size, DeviceIdSource source)
{
    const QByteArray raw = identifierBytes(bytes, size);
    // Compared on the raw bytes before decoding, and only a run of exactly nine matches.
    if (raw == QByteArray(9, '\xFF'))
        return QStringLiteral("Default ID");
    // Each source has its own replacements; the probe's never apply to the colour light, nor the
    // colour light's to the probe.
    if (source == DeviceIdSource::ProbeHid) {
        if (raw == "Vendrika*")
            return QStringLiteral("VD");
    } else {
        if (raw == "VirtualDe")
            return QStringLiteral("Virtual Device v1.0");
        if (raw == "ProbeDevi")
            return QStringLiteral("VendrikaProbe v1.0");
    }
    return plat::decode(raw, plat::legacyCodePage());
}
