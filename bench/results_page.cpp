// One redraw of the results page as moving through a client's 1,000 tests causes it, through
// the program's own path: the cursor of TESTS moves to the next test, the data module's
// scroll event reaches the page, which reads the row (LoadTestValues) and draws the chosen
// chart; then the pending events run and the chart panel is painted. Next to it, in the same
// run, the drawing alone with values already at hand, so that the cost of the page's
// wiring shows as the difference: BM_ScrollRedraw reports its ratio to the drawing alone of
// the same kind (measured before it) as the counter "ratio", and splits its time into
// move_ms (the cursor moved, the row read and drawn), events_ms (the pending events: the
// chart's layout and the panel's paint) and render_ms (the panel painted once more into a
// picture, as the drawing alone is too). Target: under 16 ms (one frame) for every kind.
//
// The windows run offscreen on a temporary profile whose working database is a copy of the
// built one, filled with one client's 1,000 tests.

#include "BenchProgram.h"

#include <QAbstractButton>
#include <QApplication>
#include <chrono>
#include <map>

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
        // No probe search while measuring: five seconds in, it would find the simulated probe
        // and hold an iteration in the device notice's modal loop, then tick every 100 ms.
        Form1->USB_FIND->stop();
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

const char *kindName(int kind)
{
    return kind == 1 ? "bars by side" : kind == 2 ? "bars by meridian" : kind == 4 ? "pairs" : "circle";
}

// The drawing alone of `kind` from values at hand (two tests in turn), on the same page.
class DrawOnly {
public:
    explicit DrawOnly(int kind) : kind_(kind)
    {
        choose(kind);
        for (eval::TestStats &s : stats_) {
            Program::nextTest();
            Form1->LoadTestValues();
            s = Form1->CurrentTestStats();
        }
    }
    void redraw()
    {
        const eval::TestStats &s = stats_[n_++ % 2];
        switch (kind_) {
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
            Form1->Results->drawCircleDiagram(s, labels_, labels_);
            break;
        }
        program->paint();
    }

private:
    int kind_;
    eval::TestStats stats_[2];
    const QStringList labels_ = eval::DefaultCircleLabels();
    int n_ = 0;
};

// The floor of the scroll path of `kind`: the mean of the drawing alone, measured once per
// kind and run.
double drawOnlySeconds(int kind)
{
    static std::map<int, double> seconds;
    if (const auto it = seconds.find(kind); it != seconds.end())
        return it->second;
    DrawOnly draw(kind);
    for (int i = 0; i < 5; ++i)
        draw.redraw();
    constexpr int kRounds = 40;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
        draw.redraw();
    return seconds[kind] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kRounds;
}

// The scroll event's path: move, read the row, draw, paint.
void BM_ScrollRedraw(benchmark::State &state)
{
    const int kind = int(state.range(0));
    const double floor = drawOnlySeconds(kind);
    choose(kind);
    using Clock = std::chrono::steady_clock;
    double spans[3] = {};
    long n = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        Program::nextTest();
        const Clock::time_point t1 = Clock::now();
        QApplication::processEvents();
        const Clock::time_point t2 = Clock::now();
        program->chart.render();
        const Clock::time_point t3 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t3 - t0).count());
        spans[0] += std::chrono::duration<double, std::milli>(t1 - t0).count();
        spans[1] += std::chrono::duration<double, std::milli>(t2 - t1).count();
        spans[2] += std::chrono::duration<double, std::milli>(t3 - t2).count();
        ++n;
    }
    if (n > 0) {
        q7bench::reportRatio(state, (spans[0] + spans[1] + spans[2]) / 1e3 / double(n), floor);
        state.counters["move_ms"] = spans[0] / double(n);
        state.counters["events_ms"] = spans[1] / double(n);
        state.counters["render_ms"] = spans[2] / double(n);
    }
    state.SetLabel(kindName(kind));
}
BENCHMARK(BM_ScrollRedraw)->Arg(1)->Arg(2)->Arg(4)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DrawOnly(benchmark::State &state)
{
    const int kind = int(state.range(0));
    DrawOnly draw(kind);
    for (auto _ : state)
        draw.redraw();
    state.SetLabel(kindName(kind));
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
