// The entries of the main window into zone testing.

#include "core/Form1.h"

#include "core/SessionLog.h"

void TForm1::connectZoneTesting()
{
}

void TForm1::spSkinSpeedButton2Click()
{
    WriteLog(QStringLiteral("Zone testing (spSkinSpeedButton2Click)"));
    spSkinSpeedButton30->setVisible(false);
    if (CurrentClientCode().isEmpty()) {
        SetPageButtonDown(spSkinSpeedButton1);
        return;
    }
    LeaveSteps steps;
    steps.treatment = steps.treatmentBusy = steps.reminders = steps.interview = steps.finishAlways = true;
    LeavePage(steps);
    ShowDiagnosticPanel();
    PageCode = pcZoneTesting;
    TestTimer2->start();
}

void TForm1::GoToNewDiagClick()
{
    WriteLog(QStringLiteral("Zone testing (GoToNewDiagClick)"));
    spSkinSpeedButton30->setVisible(false);
    if (CurrentClientCode().isEmpty())
        return;
    LeaveSteps steps;
    steps.treatment = steps.treatmentBusy = steps.reminders = steps.interview = steps.finishAlways = true;
    LeavePage(steps);
    ShowDiagnosticPanel();
    PageCode = pcZoneTesting;
    TestTimer->stop();
    TestTimer2->start();
}
