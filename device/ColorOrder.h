#pragma once
// The LED channel order of a colour light and the identifier text of the serial device.
//
// The three LED channels of a light are wired to red, green and blue differently from
// device to device. The order is kept as three digits: digit k (k = 1, 2, 3) is the true
// colour that channel k shows, 1 red, 2 green, 3 blue ("231": channel 1 shows green,
// channel 2 blue, channel 3 red). An empty order is the identity "123".

#include <QString>
#include <array>
#include <cstdint>

using LedChannels = std::array<uint8_t, 3>;

// The order as used: order itself when it is a permutation of 1, 2 and 3, else "123"
// (also for an empty text; a hand-edited Options.ini can hold anything).
QString ValidColorOrder(const QString &order);

// The channels for a colour: channel k gets red, green or blue as digit k says.
// ApplyColorOrder("231", 10, 20, 30) = {20, 30, 10}.
LedChannels ApplyColorOrder(const QString &order, uint8_t red, uint8_t green, uint8_t blue);

// The item indices (0 red, 1 green, 2 blue) of the three order boxes for an order.
std::array<int, 3> ColorOrderBoxIndices(const QString &order);

// The order the three boxes show: "321" for indices 2, 1, 0.
QString ColorOrderFromBoxes(int channel1, int channel2, int channel3);

// The colour light's identifier (its nine bytes) as shown: DeviceIdentifierText of the
// colour light ("VirtualDe" -> "Virtual Device v1.0", "ProbeDevi" -> "VendrikaProbe v1.0",
// nine bytes FF -> "Default ID").
QString ColorDeviceIdText(const uint8_t *id);
