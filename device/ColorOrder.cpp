/*
 * Checks, applies and rebuilds the three-digit LED channel order. ValidColorOrder falls back to
 * the identity, ColorOrderBoxIndices turns the valid digits into zero-based indices, and
 * ApplyColorOrder picks each channel's colour by them.
 */
#include "device/ColorOrder.h"

#include "device/DeviceSearch.h"

#include <QByteArray>
#include <algorithm>

QString ValidColorOrder(const QString &order)
{
    QString sorted = order;
    // Sorting a permutation of the digits gives "123": "231" passes, while "112", "12" and the
    // empty text give "123".
    std::sort(sorted.begin(), sorted.end());
    return sorted == QLatin1String("123") ? order : QStringLiteral("123");
}

std::array<int, 3> ColorOrderBoxIndices(const QString &order)
{
    const QString valid = ValidColorOrder(order);
    return {valid[0].digitValue() - 1, valid[1].digitValue() - 1, valid[2].digitValue() - 1};
}

LedChannels ApplyColorOrder(const QString &order, uint8_t red, uint8_t green, uint8_t blue)
{
    const uint8_t colour[3] = {red, green, blue};
    const std::array<int, 3> digit = ColorOrderBoxIndices(order);
    return {colour[digit[0]], colour[digit[1]], colour[digit[2]]};
}

QString ColorOrderFromBoxes(int channel1, int channel2, int channel3)
{
    return QString::number(channel1 + 1) + QString::number(channel2 + 1) + QString::number(channel3 + 1);
}

QString ColorDeviceIdText(const uint8_t *id)
{
    return DeviceIdentifierText(id, 9, DeviceIdSource::ColorLight);
}
