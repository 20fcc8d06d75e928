#pragma once
// What the colour planner's tests share: colours as the task list keeps them, and a colour
// light that records what the player asks of it ("color r g b f" and "off") and takes every
// colour while accept is set.

#include "treatment/TaskList.h"

#include <QStringList>
#include <cstdint>

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

class FakeLight : public treat::ColorLight {
public:
    bool SendColor(uint8_t r, uint8_t g, uint8_t b, uint8_t f) override
    {
        calls.append(QStringLiteral("color %1 %2 %3 %4").arg(r).arg(g).arg(b).arg(f));
        return accept;
    }
    void LightOff() override { calls.append(QStringLiteral("off")); }
    // The calls since the last take.
    QStringList take()
    {
        QStringList out = calls;
        calls.clear();
        return out;
    }
    QStringList calls;
    bool accept = true;
};
