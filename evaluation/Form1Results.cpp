// The results page of the main window.

#include "core/Form1.h"

#include "core/LanguageTexts.h"
#include "evaluation/Form6.h"

void TForm1::connectResultsPage()
{
    Ui::ResultsPage::setupUi(GraphicPanel);
    Results = std::make_unique<eval::ResultsView>(static_cast<Ui::ResultsPage &>(*this), this);
}

void TForm1::ShowResultsPage()
{
    PageCode = pcResults;
    ShowOnlyPanel(GraphicPanel);
    CancelClientEdit();
    Results->resetPage();
    Results->clearChart();
}

void TForm1::spSkinSpeedButton15Click()
{
}

void TForm1::spSkinSpeedButton30Click()
{
    if (Form6)
        Form6->exec();
}

void TForm1::CreateLegendMarks()
{
    // The twenty marks of the comparison belong to the results page's view.
}

void TForm1::FillMeridianPairs()
{
    Results->setMeridianPairs(Lang().value(QStringLiteral("meridian"), QStringLiteral("Meridian")));
}
