// The entries of the main window into zone testing.

#include "core/Form1.h"

#include "core/SessionLog.h"

#include <QAbstractButton>

void TForm1::connectZoneTesting()
{
}

// Both entries: without a current client only the given button is set down; otherwise the
// page left is finished, the zone-testing panel shown and its tick started.
static bool enterZoneTesting(TForm1 &f, const char *logLine)
{
    WriteLog(QLatin1String(logLine));
    f.findChild<QAbstractButton *>(QStringLiteral("spSkinSpeedButton30"))->setVisible(false);
    if (f.ClientForPage().isEmpty())
        return false;
    LeaveSteps steps;
    steps.treatment = steps.treatmentBusy = steps.reminders = steps.interview = steps.finishAlways = true;
    f.LeavePage(steps);
    f.ShowDiagnosticPanel();
    f.PageCode = pcZoneTesting;
    f.TestTimer2->start();
    return true;
}

void TForm1::spSkinSpeedButton2Click()
{
    if (!enterZoneTesting(*this, "Zone testing (spSkinSpeedButton2Click)"))
        SetPageButtonDown(spSkinSpeedButton1);
}

void TForm1::GoToNewDiagClick()
{
    if (enterZoneTesting(*this, "Zone testing (GoToNewDiagClick)"))
        TestTimer->stop();
}
