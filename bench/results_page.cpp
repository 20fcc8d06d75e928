// One redraw of the results page as moving through a client's 1,000 tests causes it, through
// the program's own path: the cursor of TESTS moves to the next test, the data module's
// scroll event reaches the page, which reads the row (LoadTestValues) and draws the chosen
// chart; then the pending events run and the chart panel is painted. Next to it, in the same
// run, the drawing alone with values already at hand, so that the cost of the page's
// wiring shows as the difference. Target: under 16 ms (one frame) for every kind.
//
// The windows run offscreen on a temporary profile whose working database is a copy of the
// built one, filled with one client's 1,000 tests.

#include "BenchProgram.h"

#include <QAbstractButton>

namespace {

constexpr int kTests = 1000;

using q7bench::Sql;

// Client Q71 with kTests tests of values 40 .. 179.
void seed()
{
    Sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, FOTO, DATECREATE) "
        "VALUES ('Q71', 'Anna', 'Berger', DATE '1971-03-14', '2', '0', CURRENT_DATE)");
    QString cols, values;
    for (size_t c = 0; c < kTestLayout.size(); ++c) {
        cols += QStringLiteral(", ") + QLatin1String(kTestLayout[c]);
        values += QStringLiteral(", 40 + MOD(:i * %1 + %2, 140)").arg(37 + 2 * c).arg(11 * c);
    }
    Sql(QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
                       "INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE%2) VALUES (:i + 1, 'Q71', "
                       "DATEADD(:i DAY TO TIMESTAMP '2020-01-01 10:00:00')%3); i = i + 1; END END")
            .arg(kTests)
            .arg(cols, values));
    DataModule1->ClientIBTable->Refresh();
    DataModule1->ClientIBTable->First();
    DataModule1->TestsTable->Refresh();
}

struct Program {
    q7bench::ProgramWindows windows;
    q7bench::PanelFrame chart;

    Program()
    {
        seed();
        Form1->findChild<QAbstractButton *>(QStringLiteral("spSkinSpeedButton3"))->click();
        chart.attach(Form1->findChild<QWidget *>(QStringLiteral("spSkinPanel3")));
    }
    // What reaches the screen after a drawing.
    void paint() { chart.paint(); }
    // The next test of the list, as a practitioner steps through it.
    static void nextTest()
    {
        plat::db::Table *t = DataModule1->TestsTable;
        t->setRecNo(t->RecNo() % kTests + 1);
    }
};

Program *program = nullptr;

void choose(int kind)
{
    switch (kind) {
    case 1:
        Form1->Graphic1Click();
        break;
    case 2:
        Form1->Graphic2Click();
        break;
    case 4:
        Form1->Graphic4Click();
        break;
    case 5:
        Form1->Graphic5Click();
        break;
    default:
        break;
    }
}

// The scroll event's path: move, read the row, draw, paint.
void BM_ScrollRedraw(benchmark::State &state)
{
    const int kind = int(state.range(0));
    choose(kind);
    for (auto _ : state) {
        Program::nextTest();
        program->paint();
    }
    state.SetLabel(kind == 1 ? "bars by side" : kind == 2 ? "bars by meridian" : kind == 4 ? "pairs" : "circle");
}
BENCHMARK(BM_ScrollRedraw)->Arg(1)->Arg(2)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

// The drawing alone, from values at hand (two tests in turn), on the same page.
void BM_DrawOnly(benchmark::State &state)
{
    const int kind = int(state.range(0));
    choose(kind);
    eval::TestStats stats[2];
    for (int n = 0; n < 2; ++n) {
        Program::nextTest();
        Form1->LoadTestValues();
        stats[n] = Form1->CurrentTestStats();
    }
    const QStringList labels = eval::DefaultCircleLabels();
    int n = 0;
    for (auto _ : state) {
        const eval::TestStats &s = stats[n++ % 2];
        switch (kind) {
        case 1:
            Form1->Results->drawBarsBySide(s);
            break;
        case 2:
            Form1->Results->drawBarsByMeridian(s);
            break;
        case 4:
            Form1->Results->drawPairs3D(s.values);
            break;
        default:
            Form1->Results->drawCircleDiagram(s, labels, labels);
            break;
        }
        program->paint();
    }
    state.SetLabel(kind == 1 ? "bars by side" : kind == 2 ? "bars by meridian" : kind == 4 ? "pairs" : "circle");
}
BENCHMARK(BM_DrawOnly)->Arg(1)->Arg(2)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

// Reading the current row alone (what the wiring adds before the drawing).
void BM_LoadTestValues(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(Form1->LoadTestValues());
    }
}
BENCHMARK(BM_LoadTestValues)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return q7bench::RunOnProgram(argc, argv, &program);
}
