// The main window's part of zone diagnostics: the two entries into zone testing, its tick,
// and the pages made when first needed.

#include "core/Form1.h"

#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "zones/TemplateEditor.h"
#include "zones/ZoneTesting.h"

#include <QAbstractButton>
#include <QEvent>

namespace {

// Runs an action when the watched widget is shown.
class ShowWatcher : public QObject {
public:
    ShowWatcher(QObject *watched, std::function<void()> onShow) : QObject(watched), onShow_(std::move(onShow))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            onShow_();
        return false;
    }

private:
    std::function<void()> onShow_;
};

} // namespace

void TForm1::connectZoneTesting()
{
    connect(TestTimer2, &QTimer::timeout, this, &TForm1::TestTimer2Timer);
}

void TForm1::watchAdministrationPages()
{
    // The template editor's tab is made when the administration's pages are first shown.
    new ShowWatcher(spSkinPageControl1, [this] { EnsurePage(Page::TemplateEditor); });
}

void TForm1::makeZoneTestingPage()
{
    zones::ZoneTestingHost host;
    host.PageCode = [this] { return PageCode; };
    host.StartDeviceSearch = [this] { USB_FIND->start(); };
    host.ShowDeviceStatus = [this](const QString &text) { ShowDeviceStatus(text); };
    host.LiveChartGradientEndWhite = [this] { LiveChartGradientEnd(0xFFFFFF); };
    host.AutoNext = [this] { return ZoneAutoNext; };
    zoneTesting_ = new zones::ZoneTestingPage(DiagnosticPanel, TestTimer2, DataDir, std::move(host));
}

QWidget *TForm1::makeTemplateEditorTab()
{
    templateEditor_ = new zones::TemplateEditor(spSkinPageControl1, DataDir);
    // Its place is second, after the question editor's tab.
    spSkinPageControl1->insertTab(spSkinPageControl1->indexOf(spSkinTabSheet6) + 1, templateEditor_->tab(),
                                  Lang().value(QStringLiteral("spSkinTabSheetDiag_D1"), QStringLiteral("Diagnostics")));
    return templateEditor_->tab();
}

zones::ZoneTestingPage &TForm1::ZoneTestingPage()
{
    EnsurePage(Page::ZoneTesting);
    return *zoneTesting_;
}

zones::TemplateEditor &TForm1::TemplateEditor()
{
    EnsurePage(Page::TemplateEditor);
    return *templateEditor_;
}

bool TForm1::ZonesQueryClose()
{
    return !templateEditor_ || templateEditor_->QueryClose();
}

void TForm1::TestTimer2Timer()
{
    if (zoneTesting_)
        zoneTesting_->TestTimer2Timer();
    else
        TestTimer2->stop();
}

// Both entries: without a current client only the given button is set down; otherwise the
// page left is finished, the zone-testing panel shown, its tick started and the first saved
// template loaded.
static bool enterZoneTesting(TForm1 &f, const QString &logLine)
{
    WriteLog(logLine);
    f.findChild<QAbstractButton *>(QStringLiteral("spSkinSpeedButton30"))->setVisible(false);
    if (f.ClientForPage().isEmpty())
        return false;
    f.ZoneTestingPage(); // built before its panel is first shown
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
    const MeasuringRouteHold route(Measuring);
    if (!enterZoneTesting(*this, QStringLiteral("Zone testing (spSkinSpeedButton2Click)"))) {
        SetPageButtonDown(spSkinSpeedButton1);
        return;
    }
    ZoneTestingPage().Enter();
    SetPageButtonDown(spSkinSpeedButton2);
}

void TForm1::GoToNewDiagClick()
{
    const MeasuringRouteHold route(Measuring);
    if (!enterZoneTesting(*this, QStringLiteral("переход на диагностику ПО ЗОНАМ")))
        return;
    TestTimer->stop();
    ZoneTestingPage().Enter();
    SetPageButtonDown(spSkinSpeedButton2);
}
