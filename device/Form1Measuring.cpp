// The measuring page of the main window and the main window's device steps.

#include "core/Form1.h"

#include "core/SessionLog.h"
#include "device/ColorSettingsForm.h"

void TForm1::connectMeasuringPage()
{
}

void TForm1::DeviceCreateSteps()
{
    USB_FIND->start();
}

void TForm1::DeviceShowSteps()
{
}

void TForm1::DeviceCloseSteps()
{
    if (TestTimer->isActive()) {
        TestTimer->stop();
        ComDeviceConnected = false;
    }
    if (ComDeviceConnected) {
        spSkinStatusPanel3->setText(QStringLiteral("Device ID: device is not connected."));
        ComDeviceConnected = false;
    }
}

void TForm1::ResetMeasuringGrids()
{
}

void TForm1::SetMeasuring24ButtonDown()
{
}

void TForm1::StartDiagnostics24()
{
    DiagMode = 1;
    Point24Index = 1;
}

void TForm1::FinishDiagnostics()
{
}

void TForm1::spSkinSpeedButton9Click()
{
    if (CurrentClientCode().isEmpty()) {
        SetPageButtonDown(spSkinSpeedButton1);
        return;
    }
    spSkinSpeedButton30->setVisible(false);
    LeaveSteps steps;
    steps.treatment = steps.reminders = steps.interview = true;
    LeavePage(steps);
    TestTimer2->stop();
    TestTimer->start();
    ShowDiagnosticOld();
}

void TForm1::ConnectColorSettings()
{
    ColorSettingsHooks &h = ColorSettingsForm->Hooks;
    h.ComDeviceConnected = &ComDeviceConnected;
    h.ComDeviceId = &ComDeviceId;
    h.DllDeviceConnected = &DllDeviceConnected;
    h.PageCode = &PageCode;
    h.SetStatusText = [this](const QString &text) { spSkinStatusPanel3->setText(text); };
    h.EnableUsbFind = [this] { USB_FIND->start(); };
}

void TForm1::Colorsettings1Click()
{
    if (ColorSettingsForm)
        ColorSettingsForm->exec();
}

void TForm1::Correct1Click()
{
}
