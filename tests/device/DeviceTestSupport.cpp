/*
 * Helpers shared by the device tests. SimProbe loads a simulated probe library from a path,
 * resolves its control entries and reads back the calls that library recorded. DeviceProfile
 * clears the global device state, points the application folders at a temporary profile and
 * creates the library and data folders; its destructor clears the state and the folders again.
 * SessionRig gives a MeasuringSession its own timers, with the intervals used in tests.
 */
#include "tests/device/DeviceTestSupport.h"

#include "core/UserFolders.h"
#include "device/Correction.h"
#include "device/DeviceSearch.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>

namespace q7test {

// A failed load returns before any entry is resolved. The reset runs only when the library exports
// it and the caller asks for it.
SimProbe::SimProbe(const QString &path, bool reset) : lib_(path)
{
    if (!lib_.load())
        return;
    auto get = [this](auto &fn, const char *name) { fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(lib_.resolve(name)); };
    get(setScript_, "q7probe_set_script");
    get(setOpenDelay_, "q7probe_set_open_delay");
    get(setId_, "q7probe_set_id");
    get(setPlugged_, "q7probe_set_plugged");
    get(push_, "q7probe_push");
    get(pushReading_, "q7probe_push_reading");
    get(queued_, "q7probe_queued");
    get(callCount_, "q7probe_call_count");
    get(call_, "q7probe_call");
    get(clearCalls_, "q7probe_clear_calls");
    get(isOpen_, "q7probe_is_open");
    get(reset_, "q7probe_reset");
    if (reset_ && reset)
        reset_();
}

QStringList SimProbe::calls() const
{
    QStringList out;
    const int n = callCount_();
    for (int i = 0; i < n; ++i)
        out.append(QString::fromLatin1(call_(i)));
    return out;
}

QStringList SimProbe::callsBut(const QString &skipped) const
{
    QStringList out = calls();
    // Every entry equal to skipped is removed, not only the first.
    out.removeAll(skipped);
    return out;
}

DeviceProfile::DeviceProfile()
{
    resetDeviceState();
    plat::UserFolders f;
    f.dataDir = profile_.dataDir();
    f.makerDir = profile_.makerDir();
    f.sharedBaseDir = profile_.makerDir() + QStringLiteral("/Commora Base");
    SetAppFolders(f);
    QDir().mkpath(libraryFolder());
    QDir().mkpath(dataDir());
}

DeviceProfile::~DeviceProfile()
{
    resetDeviceState();
    SetAppFolders({});
}

QString DeviceProfile::install(const QString &builtName, const QString &name) const
{
    const QString target = libraryFolder() + u'/' + (name.isEmpty() ? builtName : name);
    // QFile::copy does not overwrite an existing file, so the old target is removed first.
    QFile::remove(target);
    QFile::copy(programDir() + QStringLiteral("/DeviceDll/") + builtName, target);
    return target;
}

void DeviceProfile::resetDeviceState()
{
    // The default entries are unbound before the handle is unloaded.
    UnbindDefaultLibrary();
    DllDeviceHandle.unload();
    DeviceLink() = DeviceLinkState{};
    CurrentCorrection() = CorrectionSettings{};
    StrDeviceID.clear();
    RawADC = 0;
    SIG_ADC = 0;
    for (uint8_t &b : READ_BUFF)
        b = 0;
}

SessionRig::SessionRig()
{
    testTimer.setInterval(100);
    usbFind.setInterval(5000);
    // The session keeps raw pointers to the rig's timers, which live as long as the rig.
    session = std::make_unique<MeasuringSession>(host);
    session->TestTimer = &testTimer;
    session->TimerAutoNext = &autoNext;
    session->USB_FIND = &usbFind;
    session->TestTimer2 = &testTimer2;
}

} // namespace q7test
