#pragma once
// The measuring-device libraries: shared objects in MakerDir/Data that reach the probe.
//
// Two roads lead to a library:
//  - the default library device1.so, bound once at start-up (BindDefaultLibrary) into the
//    DEV_ entry pointers; only it is searched for by the device search;
//  - the selected library (any .so of the folder, device1.so included), loaded by
//    LoadDeviceLibrary into DllDeviceHandle and called through the Lib wrappers, which look
//    the entry up by name on every call.
// IsDefaultLibrary decides the road everywhere.
//
// Entry points (extern "C", bytes as uint8_t):
//   uint8_t OPEN(void)                       nonzero: a device answered and is open
//   void    GETHID(uint8_t buffer[12])       zero-terminated identifier, at most 11 characters
//   void    DEBLOCK(uint8_t flag)            1 after the device was found, 0 before closing
//   void    SETBEEP(uint8_t, uint8_t, uint8_t)
//   uint8_t SETCOLOR(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t freq)   device1.so
//   void    SETCOLOR(uint8_t c1, uint8_t c2, uint8_t c3)                 other libraries
//   uint8_t GETDATA(uint8_t readBuff[4])     0: the device is gone
//   void    CLOSE(void)
//   void    GETDLLINFO(void *buffer252, void *buffer4)

#include "platform/DynLib.h"

#include <QString>
#include <QStringList>
#include <cstdint>

using DevOpenProc = uint8_t (*)();
using DevGetHidProc = void (*)(uint8_t *buffer12);
using DevDeblockProc = void (*)(uint8_t flag);
using DevSetBeepProc = void (*)(uint8_t a, uint8_t b, uint8_t c);
using DevSetColorProc = uint8_t (*)(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t frequency);
using LibSetColor3Proc = void (*)(uint8_t c1, uint8_t c2, uint8_t c3);
using DevGetDataProc = uint8_t (*)(uint8_t *readBuff);
using DevCloseProc = void (*)();
using DevGetDllInfoProc = void (*)(void *buffer252, void *buffer4);

inline constexpr int kDeviceIdBufferSize = 12;
inline constexpr int kDllInfoBuffer1Size = 252;
inline constexpr int kDllInfoBuffer2Size = 4;
inline constexpr uint8_t kReadStatusActive = 6; // READ_BUFF[0] of a new sample

// The default library, loaded once and never freed; not loaded when the file is absent or
// failed to load. The DEV_ pointers are null when it is not loaded or lacks the entry.
extern plat::DynLib Device1Handle;
extern DevOpenProc DEV_OPEN;
extern DevGetHidProc DEV_GETHID;
extern DevDeblockProc DEV_DEBLOCK;
extern DevSetBeepProc DEV_SETBEEP;
extern DevSetColorProc DEV_SETCOLOR;
extern DevGetDataProc DEV_GETDATA;
extern DevCloseProc DEV_CLOSE;

// The library last loaded by LoadDeviceLibrary (process-wide, so that dialogs outside the
// main window reach it too).
extern plat::DynLib DllDeviceHandle;

// The buffer GETDATA fills: status (6 = a new sample), raw high byte, raw low byte, flag.
extern uint8_t READ_BUFF[4];
// The raw reading of the last sample: READ_BUFF[1] * 256 + READ_BUFF[2], and its calibrated
// reading (the measuring tick and the zone-testing tick write both).
extern unsigned RawADC;
extern int SIG_ADC;

// State of the device choice shared by the measuring page, the colour settings and the
// treatment page.
struct DeviceLinkState {
    QString DllDeviceName;          // full path of the selected library
    bool DllDeviceConnected = false; // the default road's device was found by the search
    QStringList DeviceLibraryFiles; // file names of the listed libraries, in combo order
};
DeviceLinkState &DeviceLink();

// MakerDir/Data, MakerDir/Data/device1.so.
QString DeviceLibraryFolder(const QString &makerDir);
QString DefaultLibraryPath(const QString &makerDir);
inline constexpr const char *kDefaultLibraryFile = "device1.so";

// The road test: dllDeviceName equals MakerDir + "/Data/device1.so" as exact,
// case-sensitive text. The no-argument form uses DeviceLink() and AppFolders().
bool IsDefaultLibrary(const QString &dllDeviceName, const QString &makerDir);
bool IsDefaultLibrary();

// Binds device1.so of makerDir/Data into Device1Handle and the DEV_ pointers. Absent file:
// nothing is bound, no message. A file that does not load: the message
// "Not found file: device1.so". Answers whether the library is bound.
bool BindDefaultLibrary(const QString &makerDir);
// Forgets the binding (tests; the program never frees the library).
void UnbindDefaultLibrary();

// Calls of the default road. A missing entry is never called: the call answers 0.
uint8_t DevOpen();
void DevGetHid(uint8_t *buffer12);
void DevDeblock(uint8_t flag);
void DevSetBeep(uint8_t a, uint8_t b, uint8_t c);
uint8_t DevSetColor(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t frequency);
uint8_t DevGetData(uint8_t *readBuff);
void DevClose();

// Frees the library loaded before, loads path into DllDeviceHandle and answers whether it
// loaded. The caller shows "Don't initialized *.so" on false.
bool LoadDeviceLibrary(const QString &path);

// The per-call wrappers on DllDeviceHandle. Each looks its entry up anew; a missing entry
// (or no library) answers 0 and calls nothing. For entries without a result the wrappers
// answer 1 when the entry was called.
uint8_t LibOpen();
uint8_t LibDeblock(uint8_t flag);
uint8_t LibSetBeep(uint8_t a, uint8_t b, uint8_t c);
// SETCOLOR with three bytes; when the loaded library is the default one (whose SETCOLOR
// takes four bytes) it is called with frequency 0.
uint8_t LibSetColor(uint8_t c1, uint8_t c2, uint8_t c3);
uint8_t LibGetData(uint8_t *readBuff);
void LibClose();
// GETDLLINFO with the two buffers, when the entry exists (the buffers must hold 252 and 4
// bytes). The no-argument form passes buffers of its own, larger than required.
void LibGetDllInfo(void *buffer1, void *buffer2);
void LibGetDllInfo();

// Calls of the current road (IsDefaultLibrary()): the DEV_ pointers or the Lib wrappers.
uint8_t RoadGetData(bool defaultRoad, uint8_t *readBuff);
void RoadSetBeep(bool defaultRoad, uint8_t a, uint8_t b, uint8_t c);

// The list of installed libraries: the *.so files of MakerDir/Data by name, their combo
// texts (the name up to its last '.') and the item chosen by the stored name.
struct DeviceList {
    QStringList files; // DeviceLibraryFiles
    QStringList items; // texts of the Device combo box
    int selected = -1; // -1: no library
};
// storedName: Options.ini [Device] Name. "default" chooses item 0; otherwise the item whose
// text equals it exactly; a name that matches no item (its library was removed, or the case
// differs) falls back to "default", item 0. Loads nothing.
DeviceList BuildDeviceList(const QString &makerDir, const QString &storedName);

// Options.ini [Device] Name (default "default") of the given options file.
QString ReadDeviceName(const QString &optionsIni);
// False when the file could not be written (*why says why).
bool WriteDeviceName(const QString &optionsIni, const QString &name, QString *why = nullptr);

// The list building of the start-up: builds the list from Options.ini, sets
// DeviceLink().DeviceLibraryFiles and DllDeviceName (empty without libraries), and loads the
// selected library to ask its GETDLLINFO; no other library of the folder is loaded.
DeviceList FillDeviceList(const QString &makerDir, const QString &optionsIni);

// Status texts and messages of the device link.
inline constexpr const char *kDeviceNotConnected = "Device ID: device is not connected.";
// The status texts in the language shown: kDeviceNotConnected, "Device ID: " + id, and the
// colour settings' "Device ID: Device is not connected".
QString DeviceNotConnectedStatus();
QString DeviceIdStatus(const QString &id);
QString ColorDeviceNotConnectedStatus();
// The messages, in the language shown.
QString NotFoundDefaultLibraryMessage();   // "Not found file: device1.so"
QString LibraryNotInitializedMessage();    // "Don't initialized *.so"
QString CheckConnectionMessage();          // "Check a connection to USB."
