#pragma once
// Shared fixtures of the device tests: a temporary profile with the simulated probe
// libraries in MakerDir/Data, the probe's control entry points, and a recording host for
// the measuring session.

#include "device/DeviceLibrary.h"
#include "device/MeasuringSession.h"
#include "tests/support/TestSupport.h"

#include <QLibrary>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace q7test {

// The control entry points of one simulated probe library (the same loaded instance the
// program reaches through the same path).
class SimProbe {
public:
    // reset: back to the scripted-by-test state (no demo, no Q7_PROBE_SCRIPT).
    explicit SimProbe(const QString &path, bool reset = true);
    bool ok() const { return reset_ != nullptr; }
    void reset() const { reset_(); }
    int setScript(const char *text) const { return setScript_(text); }
    void setOpenDelay(int calls) const { setOpenDelay_(calls); }
    void setId(const QByteArray &bytes) const { setId_(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size())); }
    void setPlugged(bool on) const { setPlugged_(on ? 1 : 0); }
    void push(uint8_t result, uint8_t status, unsigned raw, int times = 1) const { push_(result, status, raw, 0, times); }
    void pushReading(int reading, int times = 1) const { pushReading_(reading, times); }
    int queued() const { return queued_(); }
    QStringList calls() const;      // every call received
    QStringList callsBut(const QString &skipped = QStringLiteral("GETDATA")) const;
    void clearCalls() const { clearCalls_(); }
    bool isOpen() const { return isOpen_() != 0; }

private:
    QLibrary lib_;
    void (*reset_)() = nullptr;
    int (*setScript_)(const char *) = nullptr;
    void (*setOpenDelay_)(int) = nullptr;
    void (*setId_)(const uint8_t *, int) = nullptr;
    void (*setPlugged_)(int) = nullptr;
    void (*push_)(uint8_t, uint8_t, unsigned, uint8_t, int) = nullptr;
    void (*pushReading_)(int, int) = nullptr;
    int (*queued_)() = nullptr;
    int (*callCount_)() = nullptr;
    const char *(*call_)(int) = nullptr;
    void (*clearCalls_)() = nullptr;
    int (*isOpen_)() = nullptr;
};

// A temporary profile whose MakerDir/Data holds copies of the built simulated libraries;
// the device link's process-wide state starts empty and is emptied again afterwards.
class DeviceProfile {
public:
    DeviceProfile();
    ~DeviceProfile();
    QString makerDir() const { return profile_.makerDir(); }
    QString dataDir() const { return profile_.dataDir(); }
    QString libraryFolder() const { return DeviceLibraryFolder(makerDir()); }
    QString optionsIni() const { return dataDir() + QStringLiteral("/Options.ini"); }
    // Copies a built library (file name in build/bin/DeviceDll) into MakerDir/Data under name.
    QString install(const QString &builtName, const QString &name = QString()) const;
    static void resetDeviceState();

private:
    TempProfile profile_;
};

// Records what the session shows and stores.
class RecordingHost : public MeasuringHost {
public:
    int pageCode = 2;
    double wait = 0;
    bool comConnected = false;
    bool storeResult = true;
    std::vector<Test24Row> stored24;
    std::vector<Dots120Row> stored120;
    QStringList events; // "notice <text>", "status <text>", "chart clear", "append <v>", ...
    int appended = 0;

    int CurrentPageCode() const override { return pageCode; }
    double AutoNextWaitSetting() const override { return wait; }
    bool ComDeviceHeld() const override { return comConnected; }
    void ClearComDeviceConnected() override { comConnected = false; }
    void ShowGridCell(MeasuringGrid, int, int, const QString &) override {}
    void ShowPoint(const TDotPoint &dot, HandPicture) override { shownPoint = dot.name; }
    void LiveChartClear() override { events.append(QStringLiteral("chart clear")); }
    void LiveChartGradientEnd(uint32_t c) override { gradientEnd = c; }
    void LiveChartGradient(uint32_t s, uint32_t e) override
    {
        gradientStart = s;
        gradientEnd = e;
    }
    void LiveChartAppend(int v) override
    {
        ++appended;
        lastAppended = v;
    }
    void ShowDeviceStatus(const QString &t) override { status = t; }
    void ShowDeviceNotice(const QString &t) override { events.append(QStringLiteral("notice ") + t); }
    bool StoreTest24(const Test24Row &row) override
    {
        if (storeResult)
            stored24.push_back(row);
        events.append(QStringLiteral("store24"));
        return storeResult;
    }
    bool StoreTest120(const Dots120Row &row) override
    {
        if (storeResult)
            stored120.push_back(row);
        events.append(QStringLiteral("store120"));
        return storeResult;
    }
    void ShowStoredTest24() override { events.append(QStringLiteral("results24")); }
    void ShowStoredTest120(bool nav) override { events.append(nav ? QStringLiteral("results120") : QStringLiteral("stored120")); }

    QString status;
    QString shownPoint;
    uint32_t gradientStart = 0, gradientEnd = 0;
    int lastAppended = -1;
};

// A session with its four timers.
struct SessionRig {
    RecordingHost host;
    QTimer testTimer, autoNext, usbFind, testTimer2;
    std::unique_ptr<MeasuringSession> session;
    SessionRig();
};

} // namespace q7test
