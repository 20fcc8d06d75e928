#include "device/ColorSettingsForm.h"

#include "device/DeviceLibrary.h"

#include "core/SharedTypes.h"
#include "core/UserFolders.h"
#include "device/SerialColorDevice.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"

#include <QComboBox>
#include <QFileInfo>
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
    : QDialog(parent)
{
    setupUi(this);
    for (QPushButton *b : {TestRed, GreenTest, BlueTest})
        setTag(b, 0);
    connect(TestRed, &QPushButton::clicked, this, &TColorSettingsForm::TestRedClick);
    connect(GreenTest, &QPushButton::clicked, this, &TColorSettingsForm::GreenTestClick);
    connect(BlueTest, &QPushButton::clicked, this, &TColorSettingsForm::BlueTestClick);
    connect(Cansel, &QPushButton::clicked, this, &TColorSettingsForm::CanselClick);
    connect(Save, &QPushButton::clicked, this, &TColorSettingsForm::SaveClick);
    // A choice in a box (by the list or by the keys) is a drop-down and a close-up.
    for (QComboBox *b : {RedBox, GreenBox, BlueBox}) {
        connect(b, &QComboBox::activated, this, [this, b] {
            RedBoxDropDown(b);
            RedBoxCloseUp(b);
        });
    }
    settleBoxes();
    FormCreate();
}

void TColorSettingsForm::FormCreate()
{
    const QString device1 = AppFolders().makerDir + QStringLiteral("/Data/device1.so");
    if (QFileInfo::exists(device1)) {
        if (device1_.load(device1))
            setColor_ = device1_.entry<SetColorEntry>("SETCOLOR");
        else
            plat::showMessage(QStringLiteral("Not found file: device1.so"));
    }
    Order = plat::IniFile(optionsPath()).readString(QStringLiteral("Color"), QStringLiteral("Order"));
}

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
    LangBlueTest = BlueTest->text();
    Cansel->setText(text(QStringLiteral("SettingsCansel"), QStringLiteral("Cansel")));
    ColorLabel->setText(text(QStringLiteral("RightColor"), QStringLiteral("Color")));
    DeviceLabel->setText(text(QStringLiteral("DeviceColor"), QStringLiteral("Device color")));
    InfoLabel->setText(text(QStringLiteral("SettingsInfo"), QString()));
    Save->setText(text(QStringLiteral("Form3spSkinSpeedButton2"), QStringLiteral("Save")));
    LangStop = text(QStringLiteral("Stop"), QStringLiteral("Stop"));
    LangSettingsChanged = text(QStringLiteral("SettingsChanged"), QStringLiteral("Settings changed"));
}

bool TColorSettingsForm::SendDeviceColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t frequency)
{
    const LedChannels c = ApplyColorOrder(Order, red, green, blue);
    if (isDefaultLibrary())
        return callSetColor(c[0], c[1], c[2], frequency) != 0;
    return SetColorDeviceColor(c[0], c[1], c[2]);
}

void TColorSettingsForm::FormShow()
{
    if (!Order.isEmpty()) {
        const std::array<int, 3> index = ColorOrderBoxIndices(Order);
        for (int k = 0; k < 3; ++k)
            box(k)->setCurrentIndex(index[k]);
    }
    settleBoxes();
    if (pageCode() == pcTreatment || isDefaultLibrary())
        return;
    if (dllDeviceConnected()) {
        if (Hooks.ReleaseDllDevice)
            Hooks.ReleaseDllDevice();
        setStatusText(ColorDeviceNotConnectedStatus());
        dllDeviceConnected() = false;
    }
    if (comDeviceConnected()) {
        // Showing the dialog while the serial light is connected releases it.
        SetColorDeviceColor(0, 0, 0);
        CloseComPort();
        setStatusText(ColorDeviceNotConnectedStatus());
        comDeviceConnected() = false;
        return;
    }
    FindColorDevice();
    if (!FindColorDevice())
        return;
    uint8_t id[SerialColorDevice::kIdSize] = {};
    if (!ReadColorDeviceId(id)) {
        // A device that does not tell its identifier is not taken.
        CloseComPort();
        setStatusText(ColorDeviceNotConnectedStatus());
        return;
    }
    setComDeviceId(ColorDeviceIdText(id));
    comDeviceConnected() = true;
    setStatusText(DeviceIdStatus(ColorDeviceIdText(id)));
}

void TColorSettingsForm::FormClose()
{
    lightOff();
    if (pageCode() != pcTreatment) {
        if (!isDefaultLibrary()) {
            CloseComPort();
            setStatusText(ColorDeviceNotConnectedStatus());
            if (Hooks.EnableUsbFind)
                Hooks.EnableUsbFind();
        }
        comDeviceConnected() = false;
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
        if (isDefaultLibrary())
            callSetColor(c[0], c[1], c[2], 0);
        else
            SetColorDeviceColor(c[0], c[1], c[2]);
    } else {
        setTag(button, 0);
        button->setText(LangBlueTest);
        lightOff();
    }
}

void TColorSettingsForm::CanselClick()
{
    RedBox->setCurrentIndex(0);
    GreenBox->setCurrentIndex(1);
    BlueBox->setCurrentIndex(2);
    settleBoxes();
}

void TColorSettingsForm::SaveClick()
{
    Order = ColorOrderFromBoxes(RedBox->currentIndex(), GreenBox->currentIndex(), BlueBox->currentIndex());
    plat::IniFile(optionsPath()).writeString(QStringLiteral("Color"), QStringLiteral("Order"), Order);
    plat::showMessage(LangSettingsChanged, this);
}

void TColorSettingsForm::RedBoxDropDown(QComboBox *b)
{
    DropBox = b;
    for (int k = 0; k < 3; ++k) {
        if (box(k) == b)
            DropIndex = settled_[k];
    }
}

void TColorSettingsForm::RedBoxCloseUp(QComboBox *b)
{
    // The box that showed the item chosen now takes the chooser's former item, so the
    // three boxes stay a permutation.
    for (int k = 0; k < 3; ++k) {
        if (box(k) != b && box(k)->currentIndex() == b->currentIndex())
            box(k)->setCurrentIndex(DropIndex);
    }
    settleBoxes();
}

void TColorSettingsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TColorSettingsForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

bool TColorSettingsForm::isDefaultLibrary() const
{
    return Hooks.IsDefaultLibrary && Hooks.IsDefaultLibrary();
}

int TColorSettingsForm::pageCode() const
{
    return Hooks.PageCode ? *Hooks.PageCode : pcNone;
}

bool &TColorSettingsForm::comDeviceConnected()
{
    return Hooks.ComDeviceConnected ? *Hooks.ComDeviceConnected : ownComDeviceConnected_;
}

bool &TColorSettingsForm::dllDeviceConnected()
{
    return Hooks.DllDeviceConnected ? *Hooks.DllDeviceConnected : ownDllDeviceConnected_;
}

void TColorSettingsForm::setComDeviceId(const QString &id)
{
    (Hooks.ComDeviceId ? *Hooks.ComDeviceId : ownComDeviceId_) = id;
}

void TColorSettingsForm::setStatusText(const QString &text)
{
    if (Hooks.SetStatusText)
        Hooks.SetStatusText(text);
}

uint8_t TColorSettingsForm::callSetColor(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t frequency)
{
    if (Hooks.SetColor)
        return Hooks.SetColor(c1, c2, c3, frequency);
    return setColor_ ? setColor_(c1, c2, c3, frequency) : 0;
}

void TColorSettingsForm::lightOff()
{
    if (isDefaultLibrary())
        callSetColor(0, 0, 0, 0);
    else
        SetColorDeviceColor(0, 0, 0);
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
    return ColorSettingsForm && ColorSettingsForm->SendDeviceColor(red, green, blue, frequency);
}
