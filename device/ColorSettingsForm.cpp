/*
 * Drives the colour settings dialog over a colour light. The three boxes choose which true colour
 * each LED channel shows, Save writes their digits to Options.ini [Color] Order, and the test
 * buttons light one channel alone. FormShow sets the boxes from the order and, outside the
 * treatment page and off the default library, releases a connected device or looks for the serial
 * light and reads its identifier. Every close goes through done and FormClose, which put the light
 * off. settled_ keeps each box's last settled index, so a new choice can swap with the box that
 * held it.
 */
#include "device/ColorSettingsForm.h"

#include "core/FileWrites.h"
#include "core/SharedTypes.h"
#include "core/UserFolders.h"
#include "device/ColorOrder.h"
#include "device/DeviceLibrary.h"
#include "device/SerialColorDevice.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"

#include <QComboBox>
#include <QPushButton>
#include <QShowEvent>

FormOnFirstUse<TColorSettingsForm> ColorSettingsForm("ColorSettingsForm");

namespace {

QString optionsPath()
{
    return AppFolders().dataDir + QStringLiteral("/Options.ini");
}

int tagOf(const QPushButton *button)
{
    return button->property("Tag").toInt();
}

void setTag(QPushButton *button, int tag)
{
    button->setProperty("Tag", tag);
}

} // namespace

TColorSettingsForm::TColorSettingsForm(QWidget *parent)
    : QDialog(parent), ownLight_(TheColorLight() ? nullptr : std::make_unique<ColorLight>()),
      Light(ownLight_ ? *ownLight_ : *TheColorLight()), Hooks(Light.Hooks), Order(Light.Order)
{
    setupUi(this);
    // Tag 0 means the button's channel is off and the button offers the test; 1 means lit, and the
    // button offers to stop.
    for (QPushButton *b : {TestRed, GreenTest, BlueTest})
        setTag(b, 0);
    connect(TestRed, &QPushButton::clicked, this, &TColorSettingsForm::TestRedClick);
    connect(GreenTest, &QPushButton::clicked, this, &TColorSettingsForm::GreenTestClick);
    connect(BlueTest, &QPushButton::clicked, this, &TColorSettingsForm::BlueTestClick);
    connect(Cansel, &QPushButton::clicked, this, &TColorSettingsForm::CanselClick);
    connect(Save, &QPushButton::clicked, this, &TColorSettingsForm::SaveClick);
    // A choice in a box (by the list or by the keys) is a drop-down and a close-up.
    for (QComboBox *b : {RedBox, GreenBox, BlueBox}) {
        // activated fires only on the user's choice, after the index has changed, so settled_
        // still holds the box's former index for RedBoxDropDown; setCurrentIndex from code does
        // not emit it, so the swap does not set it off again.
        connect(b, &QComboBox::activated, this, [this, b] {
            RedBoxDropDown(b);
            RedBoxCloseUp(b);
        });
    }
    settleBoxes();
    fitBoxes();
}

TColorSettingsForm::~TColorSettingsForm() = default;

void TColorSettingsForm::ApplyLanguage(const std::function<QString(const QString &, const QString &)> &text)
{
    const QString names[3] = {text(QStringLiteral("Red"), QStringLiteral("Red")),
                              text(QStringLiteral("Green"), QStringLiteral("Green")),
                              text(QStringLiteral("Blue"), QStringLiteral("Blue"))};
    Red->setText(names[0]);
    Green->setText(names[1]);
    Blue->setText(names[2]);
    for (QComboBox *b : {RedBox, GreenBox, BlueBox}) {
        for (int i = 0; i < 3; ++i)
            b->setItemText(i, names[i]);
    }
    const QString test = text(QStringLiteral("BlueTest"), QStringLiteral("Test"));
    for (QPushButton *b : {BlueTest, GreenTest, TestRed})
        b->setText(test);
    // Kept so that FormClose and a stopped test can put the test text back.
    LangBlueTest = BlueTest->text();
    Cansel->setText(text(QStringLiteral("SettingsCansel"), QStringLiteral("Cansel")));
    ColorLabel->setText(text(QStringLiteral("RightColor"), QStringLiteral("Color")));
    DeviceLabel->setText(text(QStringLiteral("DeviceColor"), QStringLiteral("Device color")));
    InfoLabel->setText(text(QStringLiteral("SettingsInfo"), QString()));
    Save->setText(text(QStringLiteral("Form3spSkinSpeedButton2"), QStringLiteral("Save")));
    LangStop = text(QStringLiteral("Stop"), QStringLiteral("Stop"));
    LangSettingsChanged = text(QStringLiteral("SettingsChanged"), QStringLiteral("Settings changed"));
    fitBoxes();
}

void TColorSettingsForm::fitBoxes()
{
    // A box's own size hint leaves its text a few pixels short of the field the style draws
    // it in (beside the arrow, within the frame): the margin covers the arrow, the frame and
    // the text's inner margins.
    constexpr int kArrowAndFrame = 32;
    for (QComboBox *b : {RedBox, GreenBox, BlueBox}) {
        int widest = 0;
        for (int i = 0; i < b->count(); ++i)
            widest = std::max(widest, b->fontMetrics().horizontalAdvance(b->itemText(i)));
        b->setMinimumWidth(widest + kArrowAndFrame);
    }
}

bool TColorSettingsForm::SendDeviceColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t frequency)
{
    return Light.SendDeviceColor(red, green, blue, frequency);
}

void TColorSettingsForm::FormShow()
{
    if (!Order.isEmpty()) {
        const std::array<int, 3> index = ColorOrderBoxIndices(Order);
        for (int k = 0; k < 3; ++k)
            box(k)->setCurrentIndex(index[k]);
    }
    settleBoxes();
    // On the treatment page or with the default library, the connection is left as it is.
    if (Light.PageCode() == pcTreatment || Light.IsDefaultLibrary())
        return;
    if (Light.DllDeviceConnected()) {
        if (Hooks.ReleaseDllDevice)
            Hooks.ReleaseDllDevice();
        Light.SetStatusText(ColorDeviceNotConnectedStatus());
        Light.DllDeviceConnected() = false;
    }
    if (Light.ComDeviceConnected()) {
        // Showing the dialog while the serial light is connected releases it.
        SetColorDeviceColor(0, 0, 0);
        CloseComPort();
        Light.SetStatusText(ColorDeviceNotConnectedStatus());
        Light.ComDeviceConnected() = false;
        // No search follows on this show; with the flag cleared, the next show looks for the
        // device.
        return;
    }
    FindColorDevice();
    if (!FindColorDevice())
        return;
    uint8_t id[SerialColorDevice::kIdSize] = {};
    if (!ReadColorDeviceId(id)) {
        // A device that does not tell its identifier is not taken.
        CloseComPort();
        Light.SetStatusText(ColorDeviceNotConnectedStatus());
        return;
    }
    Light.SetComDeviceId(ColorDeviceIdText(id));
    Light.ComDeviceConnected() = true;
    Light.SetStatusText(DeviceIdStatus(ColorDeviceIdText(id)));
}

void TColorSettingsForm::FormClose()
{
    Light.LightOff();
    // On the treatment page the light is only put off; the connection and its flag are kept.
    if (Light.PageCode() != pcTreatment) {
        if (!Light.IsDefaultLibrary()) {
            CloseComPort();
            Light.SetStatusText(ColorDeviceNotConnectedStatus());
            if (Hooks.EnableUsbFind)
                Hooks.EnableUsbFind();
        }
        Light.ComDeviceConnected() = false;
    }
    for (QPushButton *b : {TestRed, GreenTest, BlueTest}) {
        b->setText(LangBlueTest);
        setTag(b, 0);
    }
}

void TColorSettingsForm::TestRedClick()
{
    testClick(TestRed, 0);
}

void TColorSettingsForm::GreenTestClick()
{
    testClick(GreenTest, 1);
}

void TColorSettingsForm::BlueTestClick()
{
    testClick(BlueTest, 2);
}

void TColorSettingsForm::testClick(QPushButton *button, int channel)
{
    if (tagOf(button) == 0) {
        setTag(button, 1);
        button->setText(LangStop);
        // The channel alone at full strength, without the channel order.
        LedChannels c{0, 0, 0};
        c[std::size_t(channel)] = 255;
        if (Light.IsDefaultLibrary())
            Light.SetColor(c[0], c[1], c[2], 0);
        else
            SetColorDeviceColor(c[0], c[1], c[2]);
    } else {
        setTag(button, 0);
        button->setText(LangBlueTest);
        Light.LightOff();
    }
}

void TColorSettingsForm::CanselClick()
{
    // Resets the boxes to the identity order 123 without saving; Save must follow to keep it.
    RedBox->setCurrentIndex(0);
    GreenBox->setCurrentIndex(1);
    BlueBox->setCurrentIndex(2);
    settleBoxes();
}

void TColorSettingsForm::SaveClick()
{
    // Box k's index plus one becomes digit k: indices 1, 2, 0 save "231".
    Order = ColorOrderFromBoxes(RedBox->currentIndex(), GreenBox->currentIndex(), BlueBox->currentIndex());
    plat::IniFile ini(optionsPath());
    if (!ini.writeString(QStringLiteral("Color"), QStringLiteral("Order"), Order)) {
        // On a failed write, Order already holds the new value, but the settings-changed message
        // is not shown.
        SayFileNotWritten(ini.path(), ini.errorString(), this);
        return;
    }
    plat::showMessage(LangSettingsChanged, this);
}

void TColorSettingsForm::RedBoxDropDown(QComboBox *b)
{
    DropBox = b;
    for (int k = 0; k < 3; ++k) {
        // DropIndex is the index the box showed before this choice, taken from settled_ because
        // the box already shows the new item.
        if (box(k) == b)
            DropIndex = settled_[k];
    }
}

void TColorSettingsForm::RedBoxCloseUp(QComboBox *b)
{
    // The box that showed the item chosen now takes the chooser's former item, so the
    // three boxes stay a permutation.
    for (int k = 0; k < 3; ++k) {
        // Example: boxes 0, 1, 2; RedBox is set to 2 with DropIndex 0, so BlueBox, which showed 2,
        // takes 0, giving 2, 1, 0.
        if (box(k) != b && box(k)->currentIndex() == b->currentIndex())
            box(k)->setCurrentIndex(DropIndex);
    }
    settleBoxes();
}

void TColorSettingsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimising, and do
    // not run the device handling again.
    if (!event->spontaneous())
        FormShow();
}

void TColorSettingsForm::done(int result)
{
    // accept and reject both end in done, so every way of closing puts the light off first.
    FormClose();
    QDialog::done(result);
}

QComboBox *TColorSettingsForm::box(int channel) const
{
    QComboBox *const boxes[3] = {RedBox, GreenBox, BlueBox};
    return boxes[channel];
}

void TColorSettingsForm::settleBoxes()
{
    for (int k = 0; k < 3; ++k)
        settled_[k] = box(k)->currentIndex();
}

bool SendDeviceColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t frequency)
{
    // Only an already made window is asked; otherwise the program's light is asked, giving false
    // when there is none.
    if (TColorSettingsForm *window = ColorSettingsForm.existing())
        return window->SendDeviceColor(red, green, blue, frequency);
    ColorLight *light = TheColorLight();
    return light && light->SendDeviceColor(red, green, blue, frequency);
}
