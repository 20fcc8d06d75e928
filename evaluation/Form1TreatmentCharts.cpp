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

// The value table of the loaded test, or the grid alone without values.
QPixmap valueTable(const eval::TestValueArray *values)
{
    return QPixmap::fromImage(eval::ResultTableImage(values, LeftText(), RightText()));
}

QDateTime testDate()
{
    return DataModule1->TestsTable->FieldByName(QStringLiteral("TEST_DATE")).asDateTime();
}

void drawChart(eval::TreatmentChart &chart, const eval::TestStats &stats, const QDateTime &date)
{
    chart.setSides(LeftText(), RightText());
    chart.draw(eval::TreatmentBarPoints(stats), stats, eval::TestDateText(date));
}

} // namespace

void TForm1::DrawResultTables()
{
    EnsurePage(Page::Treatment);
    // The three pictures show one test: loaded and drawn once. A value that cannot be read
    // leaves the grid without values in the first picture.
    if (!LoadTestValues()) {
        ImageData->setPixmap(valueTable(nullptr));
        return;
    }
    const QPixmap table = valueTable(&TestValues);
    for (QLabel *picture : {ImageData, Image25_L, Image30_L})
        picture->setPixmap(table);
}

void TForm1::DrawTreatmentChart()
{
    EnsurePage(Page::Treatment);
    if (!LoadTestValues())
        return;
    const QDateTime date = testDate();
    for (const std::unique_ptr<eval::TreatmentChart> &chart : TreatmentCharts)
        drawChart(*chart, CurrentTestStats(), date);
    TreatmentTabStale.fill(false);
}

void TForm1::DrawTreatmentTab(int tab)
{
    QLabel *pictures[3] = {ImageData, Image30_L, Image25_L};
    if (tab < 0 || tab > 2 || !DataModule1)
        return;
    TreatmentTabStale[size_t(tab)] = false;
    if (!LoadTestValues()) {
        pictures[tab]->setPixmap(valueTable(nullptr));
        return;
    }
    pictures[tab]->setPixmap(valueTable(&TestValues));
    drawChart(*TreatmentCharts[size_t(tab)], CurrentTestStats(), testDate());
}
