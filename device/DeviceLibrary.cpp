/*
 * Holds both roads to the probe's shared objects. The default road binds device1.so once into the
 * DEV_ pointers and calls them through the Dev wrappers. The selected road keeps one library in
 * DllDeviceHandle, and the Lib wrappers resolve each entry by name on every call, so they follow
 * whatever LoadDeviceLibrary loaded last. FillDeviceList lists the folder from Options.ini
 * [Device] Name, records the choice in DeviceLink(), and loads the chosen library. LibSetColor
 * uses the bound default path to choose between the two SETCOLOR signatures.
 */
#include "device/DeviceLibrary.h"

#include "core/LanguageTexts.h"
#include "core/UserFolders.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>

plat::DynLib Device1Handle;
DevOpenProc DEV_OPEN = nullptr;
DevGetHidProc DEV_GETHID = nullptr;
DevDeblockProc DEV_DEBLOCK = nullptr;
DevSetBeepProc DEV_SETBEEP = nullptr;
DevSetColorProc DEV_SETCOLOR = nullptr;
DevGetDataProc DEV_GETDATA = nullptr;
DevCloseProc DEV_CLOSE = nullptr;

plat::DynLib DllDeviceHandle;

uint8_t READ_BUFF[4] = {0, 0, 0, 0};
unsigned RawADC = 0;
int SIG_ADC = 0;

namespace {

// The path of the default library as it was bound, so that LibSetColor can tell when the
// selected library is the default one (four-byte SETCOLOR).
QString &boundDefaultPath()
{
    // Empty whenever no default library is bound.
    static QString p;
    return p;
}

} // namespace

DeviceLinkState &DeviceLink()
{
    static DeviceLinkState s;
    return s;
}

QString DeviceLibraryFolder(const QString &makerDir)
{
    return makerDir + QStringLiteral("/Data");
}

QString DefaultLibraryPath(const QString &makerDir)
{
    return DeviceLibraryFolder(makerDir) + u'/' + QLatin1String(kDefaultLibraryFile);
}

bool IsDefaultLibrary(const QString &dllDeviceName, const QString &makerDir)
{
    // Plain text equality: "/m//Data/device1.so" does not match "/m/Data/device1.so".
    return !dllDeviceName.isEmpty() && dllDeviceName == DefaultLibraryPath(makerDir);
}

bool IsDefaultLibrary()
{
    return IsDefaultLibrary(DeviceLink().DllDeviceName, AppFolders().makerDir);
}

QString DeviceNotConnectedStatus()
{
    return LangText("DeviceNotConnected", kDeviceNotConnected);
}

QString DeviceIdStatus(const QString &id)
{
    return LangText("DeviceID", "Device ID: ") + id;
}

QString ColorDeviceNotConnectedStatus()
{
    return LangText("ColorDeviceNotConnected", "Device ID: Device is not connected");
}

QString NotFoundDefaultLibraryMessage()
{
    return LangText("FileNotFound", "Not found file: %1").arg(QLatin1String(kDefaultLibraryFile));
}

QString CheckConnectionMessage()
{
    return LangText("CheckUSB", "Check a connection to USB.");
}

QString LibraryNotInitializedMessage()
{
    return LangText("LibraryNotInitialized", "Don't initialized *.so");
}

bool BindDefaultLibrary(const QString &makerDir)
{
    // Unbinding first means a failed bind leaves every DEV_ pointer null, never pointing into a
    // library bound earlier.
    UnbindDefaultLibrary();
    const QString path = DefaultLibraryPath(makerDir);
    // A missing file returns quietly; only a file that exists but does not load shows a message.
    if (!QFileInfo(path).isFile())
        return false;
    if (!Device1Handle.load(path)) {
        plat::showMessage(NotFoundDefaultLibraryMessage());
        return false;
    }
    // Recorded before the entries are read; an entry the library lacks gives a null pointer.
    boundDefaultPath() = path;
    DEV_OPEN = Device1Handle.entry<DevOpenProc>("OPEN");
    DEV_GETHID = Device1Handle.entry<DevGetHidProc>("GETHID");
    DEV_DEBLOCK = Device1Handle.entry<DevDeblockProc>("DEBLOCK");
    DEV_SETBEEP = Device1Handle.entry<DevSetBeepProc>("SETBEEP");
    DEV_SETCOLOR = Device1Handle.entry<DevSetColorProc>("SETCOLOR");
    DEV_GETDATA = Device1Handle.entry<DevGetDataProc>("GETDATA");
    DEV_CLOSE = Device1Handle.entry<DevCloseProc>("CLOSE");
    return true;
}

void UnbindDefaultLibrary()
{
    // The pointers are cleared before the unload, so no DEV_ call can jump into freed code.
    DEV_OPEN = nullptr;
    DEV_GETHID = nullptr;
    DEV_DEBLOCK = nullptr;
    DEV_SETBEEP = nullptr;
    DEV_SETCOLOR = nullptr;
    DEV_GETDATA = nullptr;
    DEV_CLOSE = nullptr;
    boundDefaultPath().clear();
    Device1Handle.unload();
}

uint8_t DevOpen()
{
    // Each Dev wrapper tests its pointer first; a missing entry with a result answers 0, and one
    // without a result does nothing.
    return DEV_OPEN ? DEV_OPEN() : 0;
}

void DevGetHid(uint8_t *buffer12)
{
    if (DEV_GETHID)
        DEV_GETHID(buffer12);
}

void DevDeblock(uint8_t flag)
{
    if (DEV_DEBLOCK)
        DEV_DEBLOCK(flag);
}

void DevSetBeep(uint8_t a, uint8_t b, uint8_t c)
{
    if (DEV_SETBEEP)
        DEV_SETBEEP(a, b, c);
}

uint8_t DevSetColor(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t frequency)
{
    return DEV_SETCOLOR ? DEV_SETCOLOR(c1, c2, c3, frequency) : 0;
}

uint8_t DevGetData(uint8_t *readBuff)
{
    return DEV_GETDATA ? DEV_GETDATA(readBuff) : 0;
}

void DevClose()
{
    if (DEV_CLOSE)
        DEV_CLOSE();
}

bool LoadDeviceLibrary(const QString &path)
{
    // The unload comes before the empty test, so an empty path also leaves no library loaded.
    DllDeviceHandle.unload();
    if (path.isEmpty())
        return false;
    return DllDeviceHandle.load(path);
}

uint8_t LibOpen()
{
    // Resolved anew on every call, so a switch of library needs no rebinding step.
    auto f = DllDeviceHandle.entry<DevOpenProc>("OPEN");
    return f ? f() : 0;
}

uint8_t LibDeblock(uint8_t flag)
{
    auto f = DllDeviceHandle.entry<DevDeblockProc>("DEBLOCK");
    if (!f)
        return 0;
    // 1 only says the entry was called; the entry itself returns nothing.
    f(flag);
    return 1;
}

uint8_t LibSetBeep(uint8_t a, uint8_t b, uint8_t c)
{
    auto f = DllDeviceHandle.entry<DevSetBeepProc>("SETBEEP");
    if (!f)
        return 0;
    f(a, b, c);
    return 1;
}

uint8_t LibSetColor(uint8_t c1, uint8_t c2, uint8_t c3)
{
    // Resolved as a bare pointer because its signature depends on which library is loaded.
    QFunctionPointer p = DllDeviceHandle.resolve("SETCOLOR");
    if (!p)
        return 0;
    const QString loaded = QFileInfo(DllDeviceHandle.fileName()).absoluteFilePath();
    // Four bytes when the file is named device1.so in any folder, or when it is the very file
    // bound as default. Example: /x/Other/device1.so takes four bytes; /m/Data/dev2.so takes
    // three.
    const bool fourBytes = QFileInfo(loaded).fileName() == QLatin1String(kDefaultLibraryFile)
                           || (!boundDefaultPath().isEmpty() && loaded == QFileInfo(boundDefaultPath()).absoluteFilePath());
    if (fourBytes) {
        // The four-byte result is dropped; the wrapper answers 1 for both forms.
        reinterpret_cast<DevSetColorProc>(p)(c1, c2, c3, 0);
        return 1;
    }
    reinterpret_cast<LibSetColor3Proc>(p)(c1, c2, c3);
    return 1;
}

uint8_t LibGetData(uint8_t *readBuff)
{
    auto f = DllDeviceHandle.entry<DevGetDataProc>("GETDATA");
    return f ? f(readBuff) : 0;
}

void LibClose()
{
    auto f = DllDeviceHandle.entry<DevCloseProc>("CLOSE");
    if (f)
        f();
}

void LibGetDllInfo(void *buffer1, void *buffer2)
{
    auto f = DllDeviceHandle.entry<DevGetDllInfoProc>("GETDLLINFO");
    if (f)
        f(buffer1, buffer2);
}

void LibGetDllInfo()
{
    // Generous buffers: a library that writes past the documented sizes hurts nobody.
    alignas(8) uint8_t info1[kDllInfoBuffer1Size * 4] = {};
    alignas(8) uint8_t info2[64] = {};
    // The buffers are filled and then dropped; nothing of them is kept.
    LibGetDllInfo(info1, info2);
}

uint8_t RoadGetData(bool defaultRoad, uint8_t *readBuff)
{
    // The caller picks the road, normally from IsDefaultLibrary().
    return defaultRoad ? DevGetData(readBuff) : LibGetData(readBuff);
}

void RoadSetBeep(bool defaultRoad, uint8_t a, uint8_t b, uint8_t c)
{
    if (defaultRoad)
        DevSetBeep(a, b, c);
    else
        LibSetBeep(a, b, c);
}

DeviceList BuildDeviceList(const QString &makerDir, const QString &storedName)
{
    DeviceList list;
    const QDir dir(DeviceLibraryFolder(makerDir));
    // Hidden and system files are listed too, sorted by name, so the combo order and
    // DeviceLibraryFiles match index for index.
    const QStringList names = dir.entryList({QStringLiteral("*.so")}, QDir::Files | QDir::Hidden | QDir::System,
                                            QDir::Name);
    for (const QString &name : names) {
        // The name up to the last dot: "a.b.so" gives the item "a.b".
        const qsizetype dot = name.lastIndexOf(u'.');
        list.items.append(name.left(dot));
        list.files.append(name);
    }
    if (list.files.isEmpty())
        return list;
    if (storedName == QLatin1String("default")) {
        // Item 0 is whatever file sorts first, not necessarily device1.so.
        list.selected = 0;
        return list;
    }
    // indexOf answers -1 for no match, which qMax turns into 0: items {"alpha", "beta"} with the
    // stored "Beta" select "alpha".
    list.selected = qMax(0, int(list.items.indexOf(storedName)));
    return list;
}

QString ReadDeviceName(const QString &optionsIni)
{
    // A missing key reads as "default".
    return plat::IniFile(optionsIni).readString(QStringLiteral("Device"), QStringLiteral("Name"), QStringLiteral("default"));
}

bool WriteDeviceName(const QString &optionsIni, const QString &name, QString *why)
{
    plat::IniFile ini(optionsIni);
    if (ini.writeString(QStringLiteral("Device"), QStringLiteral("Name"), name))
        return true;
    if (why)
        *why = ini.errorString();
    return false;
}

DeviceList FillDeviceList(const QString &makerDir, const QString &optionsIni)
{
    DeviceList list = BuildDeviceList(makerDir, ReadDeviceName(optionsIni));
    DeviceLinkState &link = DeviceLink();
    link.DeviceLibraryFiles = list.files;
    // Only an empty folder leaves selected at -1.
    if (list.selected < 0) {
        link.DllDeviceName.clear();
        return list;
    }
    // Built the same way as DefaultLibraryPath, so choosing device1.so gives exactly the text
    // IsDefaultLibrary compares against.
    link.DllDeviceName = DeviceLibraryFolder(makerDir) + u'/' + list.files.at(list.selected);
    // On a load failure DllDeviceName stays set and GETDLLINFO is not asked.
    if (LoadDeviceLibrary(link.DllDeviceName))
        LibGetDllInfo();
    return list;
}
