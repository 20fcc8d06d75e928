// The current test on the treatment page: its value table under each of the three charts and
// the charts themselves (bars against the corridor).

#include "core/Form1.h"

#include "core/DataModule1.h"
#include "core/LanguageTexts.h"
#include "evaluation/ResultTable.h"

#include <QLabel>

namespace {

QString LeftText()
{
    return Lang().value(QStringLiteral("left"), QStringLiteral("Left"));
}

QString RightText()
{
    return Lang().value(QStringLiteral("right"), QStringLiteral("Right"));
}

} // namespace

void TForm1::DrawResultTables()
{
    for (QLabel *picture : {ImageData, Image25_L, Image30_L}) {
        if (!LoadTestValues()) {
            // A value that cannot be read: this picture keeps the grid without values.
            picture->setPixmap(QPixmap::fromImage(eval::ResultTableImage(nullptr, LeftText(), RightText())));
            return;
        }
        picture->setPixmap(QPixmap::fromImage(eval::ResultTableImage(&TestValues, LeftText(), RightText())));
    }
}

void TForm1::DrawTreatmentChart()
{
    for (const std::unique_ptr<eval::TreatmentChart> &chart : TreatmentCharts) {
        if (!LoadTestValues())
            return;
        const QDateTime date = DataModule1->TestsTable->FieldByName(QStringLiteral("TEST_DATE")).asDateTime();
        chart->setSides(LeftText(), RightText());
        chart->draw(eval::TreatmentBarPoints(CurrentTestStats()), CurrentTestStats(), eval::TestDateText(date));
    }
    TreatmentTabStale.fill(false);
}

void TForm1::DrawTreatmentTab(int tab)
{
    QLabel *pictures[3] = {ImageData, Image30_L, Image25_L};
    if (tab < 0 || tab > 2 || !DataModule1)
        return;
    TreatmentTabStale[size_t(tab)] = false;
    if (!LoadTestValues()) {
        pictures[tab]->setPixmap(QPixmap::fromImage(eval::ResultTableImage(nullptr, LeftText(), RightText())));
        return;
    }
    pictures[tab]->setPixmap(QPixmap::fromImage(eval::ResultTableImage(&TestValues, LeftText(), RightText())));
    const QDateTime date = DataModule1->TestsTable->FieldByName(QStringLiteral("TEST_DATE")).asDateTime();
    eval::TreatmentChart &chart = *TreatmentCharts[size_t(tab)];
    chart.setSides(LeftText(), RightText());
    chart.draw(eval::TreatmentBarPoints(CurrentTestStats()), CurrentTestStats(), eval::TestDateText(date));
}
