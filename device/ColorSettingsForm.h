#pragma once
// The colour settings dialog: lights each LED channel of the colour light alone, lets the
// practitioner say which true colour it shows, and keeps that as the LED channel order
// (Options.ini [Color] Order). SendDeviceColor sends any colour through that order to the
// light: the probe's own light through SETCOLOR of device1.so when the default library is
// chosen, otherwise the colour light device on a serial port (SerialColorDevice.h).
//
// The state of the main window that the dialog reads and writes reaches it through Hooks;
// until they are set the dialog uses harmless stand-ins of its own (the serial road, page
// 0, its own connected flag and identifier, no status line).

#include "core/FormOnFirstUse.h"
#include "device/ColorOrder.h"
#include "platform/DynLib.h"
#include "ui_ColorSettingsForm.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class QComboBox;
class QPushButton;

// What the dialog needs of the main window and the device library.
struct ColorSettingsHooks {
    // Main-window members; null: the dialog's own stand-ins.
    bool *ComDeviceConnected = nullptr;
    QString *ComDeviceId = nullptr;
    bool *DllDeviceConnected = nullptr;
    const int *PageCode = nullptr;

    // IsDefaultLibrary(); unset: false (the serial road).
    std::function<bool()> IsDefaultLibrary;
    // LibDeblock(0) then LibClose() on the selected library; unset: nothing.
    std::function<void()> ReleaseDllDevice;
    // The status panel spSkinStatusPanel3; unset: nothing.
    std::function<void(const QString &)> SetStatusText;
    // Switches the device search timer USB_FIND on; unset: nothing.
    std::function<void()> EnableUsbFind;
    // SETCOLOR(channel 1, channel 2, channel 3, frequency) of device1.so; unset: the
    // dialog's own binding made at creation (none when the file is missing: 0).
    std::function<uint8_t(uint8_t, uint8_t, uint8_t, uint8_t)> SetColor;
};

class TColorSettingsForm : public QDialog, private Ui::TColorSettingsForm {
    Q_OBJECT
public:
    // Runs FormCreate: binds SETCOLOR of AppFolders().makerDir + "/Data/device1.so" and
    // reads the order; AppFolders() must be set.
    explicit TColorSettingsForm(QWidget *parent = nullptr);

    ColorSettingsHooks Hooks;
    // The LED channel order as read from Options.ini and saved; empty: "123".
    QString Order;
    // Language texts (keys Stop, BlueTest, SettingsChanged).
    QString LangStop = QStringLiteral("Stop");
    QString LangBlueTest = QStringLiteral("Test");
    QString LangSettingsChanged = QStringLiteral("Settings changed");

    // Sends a colour to the light through the LED channel order; frequency (0 to 50)
    // reaches only the probe's light. False when the light was not set (serial link
    // closed or failed, SETCOLOR missing or answering 0).
    bool SendDeviceColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t frequency);

    // Applies the dialog's language texts: text(key, English default).
    void ApplyLanguage(const std::function<QString(const QString &, const QString &)> &text);

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormClose();
    void TestRedClick();
    void GreenTestClick();
    void BlueTestClick();
    void CanselClick();
    void SaveClick();
    void RedBoxDropDown(QComboBox *box);
    void RedBoxCloseUp(QComboBox *box);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    using SetColorEntry = uint8_t (*)(uint8_t, uint8_t, uint8_t, uint8_t);

    bool isDefaultLibrary() const;
    int pageCode() const;
    bool &comDeviceConnected();
    bool &dllDeviceConnected();
    void setComDeviceId(const QString &id);
    void setStatusText(const QString &text);
    uint8_t callSetColor(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t frequency);
    void lightOff();
    void testClick(QPushButton *button, int channel);
    QComboBox *box(int channel) const;
    void settleBoxes();

    plat::DynLib device1_;
    SetColorEntry setColor_ = nullptr;
    QComboBox *DropBox = nullptr;
    int DropIndex = 0;
    int settled_[3] = {0, 1, 2};
    bool ownComDeviceConnected_ = false;
    QString ownComDeviceId_;
    bool ownDllDeviceConnected_ = false;
};

extern FormOnFirstUse<TColorSettingsForm> ColorSettingsForm;

// ColorSettingsForm->SendDeviceColor; false while the dialog does not exist.
bool SendDeviceColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t frequency);
