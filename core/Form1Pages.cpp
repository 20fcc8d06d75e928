// Work pages of the main window: which one is shown, and finishing the page that is left.

#include "core/Form1.h"

#include <QButtonGroup>

namespace {

// The skin styles a page's controls before the language gives them their fonts, as it does
// for the controls made with the window (a control styled later loses the font it was given
// when its own style sheet changes).
void polishPage(QWidget *panel)
{
    panel->ensurePolished();
    for (QWidget *w : panel->findChildren<QWidget *>())
        w->ensurePolished();
}

} // namespace

void TForm1::EnsurePage(Page page)
{
    if (PageMade(page))
        return;
    pagesMade_ |= 1u << unsigned(page); // a page's making may ask for the page itself
    QWidget *panel = nullptr;
    switch (page) {
    case Page::Measuring:
        makeMeasuringPage();
        panel = DiagnosticOld;
        break;
    case Page::Results:
        makeResultsPage();
        panel = GraphicPanel;
        break;
    case Page::ZoneTesting:
        makeZoneTestingPage();
        panel = DiagnosticPanel;
        break;
    case Page::TemplateEditor:
        EnsurePage(Page::Questionnaire); // the tab joins the administration's page control
        panel = makeTemplateEditorTab();
        break;
    case Page::Forum:
        makeForumPage();
        panel = ForumPanel;
        break;
    case Page::Print:
        makePrintPage();
        panel = PrintPanel;
        break;
    case Page::Treatment:
        makeTreatmentPage();
        panel = TreatmentPanel;
        break;
    case Page::Questionnaire:
        makeQuestionnairePage();
        panel = InquirerPanel;
        polishPage(panel);
        break;
    case Page::Reminders:
        makeReminderPage();
        panel = ReminderPanel;
        polishPage(panel);
        break;
    }
    emit pageMade(panel);
}

QList<QWidget *> TForm1::WorkPanels() const
{
    return {spSkinPanel1, DiagnosticOld, DiagnosticPanel, GraphicPanel, TreatmentPanel,
            InquirerPanel, PrintPanel, ReminderPanel, ForumPanel};
}

void TForm1::ShowOnlyPanel(QWidget *panel)
{
    // Whatever route leaves the measuring page, the test on it is finished or let go first.
    if (panel != DiagnosticOld && DiagnosticOld->isVisibleTo(this))
        LeaveMeasuringPage();
    // Hide first, then show, so that the layout never holds two pages at once.
    for (QWidget *w : WorkPanels()) {
        if (w != panel)
            w->setVisible(false);
    }
    panel->setVisible(true);
}

void TForm1::SetPageButtonDown(QAbstractButton *button)
{
    if (button) {
        button->setChecked(true);
        return;
    }
    pageButtons_->setExclusive(false);
    for (QAbstractButton *b : pageButtons_->buttons())
        b->setChecked(false);
    pageButtons_->setExclusive(true);
}

void TForm1::LeavePage(const LeaveSteps &steps)
{
    switch (PageCode) {
    case pcTreatment:
        if (steps.treatment)
            LeaveTreatmentPage();
        break;
    case pcTreatmentBusy:
        if (steps.treatmentBusy) {
            Finishers.SavePointColors();
            Finishers.SaveNeedleStates();
            LeaveTreatmentBusy();
        }
        break;
    case pcReminders:
        if (steps.reminders)
            Finishers.SaveRemind();
        break;
    case pcInterview:
        if (steps.interview)
            Finishers.DeleteBufer();
        break;
    case pcMeasuring:
        if (steps.measuring && !steps.finishAlways)
            Finishers.FinishDiagnostics();
        break;
    default:
        break;
    }
    if (steps.finishAlways)
        Finishers.FinishDiagnostics();
}

void TForm1::LeaveTreatmentPage()
{
    if (!TestsAtEnd())
        Finishers.SaveTestTexts();
    SetInquiryViewActive(0);
    if (ZoneByTest)
        Finishers.SaveZoneCodes();
    if (ColorPointsByTest) {
        StopZoneBlink();
        Finishers.SaveColorResults();
    }
    if (NeedlesByTest) {
        StopNeedleBlink();
        Finishers.SaveNeedleResults();
    }
    if (ColorPointsByInquiry) {
        StopZoneBlink();
        Finishers.SavePointColors();
    }
    if (NeedlesByInquiry) {
        StopNeedleBlink();
        Finishers.SaveNeedleStates();
    }
}

void TForm1::ShowClientPage()
{
    if (PageCode == pcReminders)
        Finishers.SaveRemind();
    PageCode = pcClients;
    ShowOnlyPanel(spSkinPanel1);
    CancelClientEdit();
}

// The measuring page (DiagnosticOld) or the zone-testing panel, with a fresh 24-point test.
static void showMeasuringPanel(TForm1 &f, QWidget *panel, bool zoneTesting)
{
    f.EnsurePage(TForm1::Page::Measuring);
    if (f.PageCode == pcReminders)
        f.Finishers.SaveRemind();
    f.PageCode = pcMeasuring;
    f.ResetMeasuringGrids();
    f.CancelClientEdit();
    f.ShowOnlyPanel(panel);
    if (zoneTesting)
        f.SetMeasuring24ButtonDown();
    f.StartDiagnostics24();
}

void TForm1::ShowDiagnosticOld()
{
    showMeasuringPanel(*this, DiagnosticOld, false);
}

void TForm1::ShowDiagnosticPanel()
{
    showMeasuringPanel(*this, DiagnosticPanel, true);
}

void TForm1::spSkinSpeedButton1Click()
{
    const MeasuringRouteHold route(Measuring);
    spSkinSpeedButton30->setVisible(false);
    LeaveSteps steps;
    steps.treatment = steps.reminders = steps.interview = steps.measuring = true;
    LeavePage(steps);
    ShowClientPage();
}

void TForm1::spSkinSpeedButton3Click()
{
    const MeasuringRouteHold route(Measuring);
    const QString code = ClientForPage();
    const int tests = FilterTestsByClient(code);
    if (!code.isEmpty() && tests > 0) {
        spSkinSpeedButton30->setVisible(false);
        LeaveSteps steps;
        steps.treatment = steps.reminders = steps.interview = steps.measuring = true;
        LeavePage(steps);
        ShowResultsPage();
        spSkinSpeedButton30->setVisible(true);
    } else {
        SetPageButtonDown(nullptr);
    }
}
