// The current test on the treatment page: its value table under each of the three charts and
// the charts themselves (bars against the corridor).

#include "core/Form1.h"

#include "core/DataModule1.h"
#include "core/LanguageTexts.h"
#include "evaluation/ResultTable.h"

#include <QLabel>

void TForm1::DrawResultTables()
{
    const QString left = Lang().value(QStringLiteral("left"), QStringLiteral("Left"));
    const QString right = Lang().value(QStringLiteral("right"), QStringLiteral("Right"));
    for (QLabel *picture : {ImageData, Image25_L, Image30_L}) {
        if (!LoadTestValues()) {
            // A value that cannot be read: this picture keeps the grid without values.
            picture->setPixmap(QPixmap::fromImage(eval::ResultTableImage(nullptr, left, right)));
            return;
        }
        picture->setPixmap(QPixmap::fromImage(eval::ResultTableImage(&TestValues, left, right)));
    }
}

void TForm1::DrawTreatmentChart()
{
    const QString left = Lang().value(QStringLiteral("left"), QStringLiteral("Left"));
    const QString right = Lang().value(QStringLiteral("right"), QStringLiteral("Right"));
    for (const std::unique_ptr<eval::TreatmentChart> &chart : TreatmentCharts) {
        if (!LoadTestValues())
            return;
        const QDateTime date = DataModule1->TestsTable->FieldByName(QStringLiteral("TEST_DATE")).asDateTime();
        chart->setSides(left, right);
        chart->draw(eval::TreatmentBarPoints(CurrentTestStats()), CurrentTestStats(), eval::TestDateText(date));
    }
}
