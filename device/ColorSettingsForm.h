#pragma once
// The colour settings dialog: lights each LED channel of the colour light alone, lets the
// practitioner say which true colour it shows, and keeps that as the LED channel order
// (Options.ini [Color] Order). Its state, the order and the binding of the probe's light,
// is a ColorLight (ColorLight.h): the program's own, made at start-up, or one of the
// dialog's own when no program runs (a dialog made alone, as the tests make it).

#include "core/FormOnFirstUse.h"
#include "device/ColorLight.h"
#include "ui_ColorSettingsForm.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QPushButton;

class TColorSettingsForm : public QDialog, private Ui::TColorSettingsForm {
    Q_OBJECT
    // Made before the references below (a light of its own only when no program runs).
    std::unique_ptr<ColorLight> ownLight_;

public:
    // On the program's colour light when it has been started; otherwise on one of its own,
    // made here (its creation binds SETCOLOR and reads the order: AppFolders() must be set).
    explicit TColorSettingsForm(QWidget *parent = nullptr);
    ~TColorSettingsForm() override;

    ColorLight &Light;
    ColorSettingsHooks &Hooks;
    // The LED channel order as read from Options.ini and saved; empty: "123".
    QString &Order;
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
    void testClick(QPushButton *button, int channel);
    QComboBox *box(int channel) const;
    void settleBoxes();
    // Widens the colour boxes to show their widest colour whole.
    void fitBoxes();

    QComboBox *DropBox = nullptr;
    int DropIndex = 0;
    int settled_[3] = {0, 1, 2};
};

extern FormOnFirstUse<TColorSettingsForm> ColorSettingsForm;
