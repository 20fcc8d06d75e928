// One redraw of each chart kind of the results page, as moving through a client's tests
// causes it on every scroll event: the drawing, the pending events it causes, and painting
// the chart panel. Next to it, in the same run, a bare QChart with the same 24 bars.
// Target: under 16 ms (one frame) for every kind. Each kind reports its ratio to the bare
// chart (measured first, in the same run) as the counter "ratio".
//
// With Q7_CHART_PICTURES set to a folder, the program also writes a picture of each kind
// there before measuring.

#include "BenchSupport.h"
#include "evaluation/ResultsView.h"
#include "ui_ResultsPage.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QValueAxis>
#include <benchmark/benchmark.h>
#include <memory>

using namespace eval;

namespace {

struct Page {
    QWidget panel;
    Ui::ResultsPage ui;
    std::unique_ptr<ResultsView> view;
    QImage frame;
    Page()
    {
        ui.setupUi(&panel);
        view = std::make_unique<ResultsView>(ui);
        panel.resize(935, 480);
        panel.show();
        QApplication::processEvents();
        frame = QImage(ui.spSkinPanel3->size(), QImage::Format_ARGB32_Premultiplied);
    }
    // The chart panel painted once more into a picture of its own, after the pending events
    // (which paint the shown panel) have run.
    void render()
    {
        QPainter p(&frame);
        ui.spSkinPanel3->render(&p);
    }
};

// Made on first use, destroyed in main before the application object.
std::unique_ptr<Page> thePage;

Page &page()
{
    if (!thePage)
        thePage = std::make_unique<Page>();
    return *thePage;
}

double bareChartSeconds();

// Two tests to move between.
TestStats testStats(int n)
{
    TestValueArray v;
    for (int i = 0; i < 24; ++i)
        v[size_t(i)] = 60 + (i * 37 + n * 53) % 110;
    return ComputeTestStats(v);
}

QList<StoredTest> clientTests(int count)
{
    QList<StoredTest> out;
    for (int i = 0; i < count; ++i)
        out.append(StoredTestOf(1000 + i, QDateTime(QDate(2024, 1, 1).addDays(i), QTime(9, 30)), testStats(i).values));
    return out;
}

QStringList dotNames()
{
    QStringList names;
    for (int e = 0; e < 120; ++e)
        names.append(QStringLiteral("%1%2").arg(QChar(u'A' + e / 10 % 12)).arg(e % 5 + 1));
    return names;
}

DotsRowReader dotsRow(int n)
{
    return [n](int column) -> std::optional<int> { return 40 + (column * 29 + n * 17) % 150; };
}

// Times the redraws of the chosen chart kind (the drawing of redraw n, then what reaches the
// screen) and reports their ratio to the bare chart; `prepare(n)` runs untimed before each.
// The counters split a redraw: draw_ms the drawing's own calls, events_ms the pending events
// (the chart's layout and the panel's paint as the program shows it), render_ms the panel
// painted once more into a picture (as the bare chart is too).
template <class Draw, class Prepare = void (*)(int)>
void measureRedraws(benchmark::State &state, Draw draw, Prepare prepare = [](int) {})
{
    Page &p = page();
    q7bench::SectionTimer timer;
    using Clock = std::chrono::steady_clock;
    double spans[3] = {};
    int n = 0;
    for (auto _ : state) {
        prepare(n);
        timer.start();
        const Clock::time_point t0 = Clock::now();
        draw(n);
        const Clock::time_point t1 = Clock::now();
        QApplication::processEvents();
        const Clock::time_point t2 = Clock::now();
        p.render();
        const Clock::time_point t3 = Clock::now();
        timer.stop(state);
        spans[0] += std::chrono::duration<double, std::milli>(t1 - t0).count();
        spans[1] += std::chrono::duration<double, std::milli>(t2 - t1).count();
        spans[2] += std::chrono::duration<double, std::milli>(t3 - t2).count();
        ++n;
    }
    q7bench::reportRatio(state, timer.mean(), bareChartSeconds());
    if (n > 0) {
        state.counters["draw_ms"] = spans[0] / n;
        state.counters["events_ms"] = spans[1] / n;
        state.counters["render_ms"] = spans[2] / n;
    }
}

void BM_BarsBySide(benchmark::State &state)
{
    Page &p = page();
    p.view->chooseKind(1);
    measureRedraws(state, [&](int n) { p.view->drawBarsBySide(testStats(n % 2)); });
}
BENCHMARK(BM_BarsBySide)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BarsByMeridian(benchmark::State &state)
{
    Page &p = page();
    p.view->chooseKind(2);
    measureRedraws(state, [&](int n) { p.view->drawBarsByMeridian(testStats(n % 2)); });
}
BENCHMARK(BM_BarsByMeridian)->UseManualTime()->Unit(benchmark::kMillisecond);

// Twenty ticked tests, every redraw with another twenty.
void BM_ComparisonOfTwentyTests(benchmark::State &state)
{
    Page &p = page();
    const QList<StoredTest> tests = clientTests(40);
    p.view->chooseKind(3);
    p.view->fillTestDates(tests);
    measureRedraws(
        state, [&](int) { p.view->drawTestComparison(tests); },
        [&](int n) {
            const int first = (n % 2) * 20;
            for (int j = 0; j < 40; ++j)
                p.ui.CheckListBox1->item(j)->setCheckState(j >= first && j < first + 20 ? Qt::Checked : Qt::Unchecked);
        });
}
BENCHMARK(BM_ComparisonOfTwentyTests)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Pairs3D(benchmark::State &state)
{
    Page &p = page();
    p.view->chooseKind(4);
    measureRedraws(state, [&](int n) { p.view->drawPairs3D(testStats(n % 2).values); });
}
BENCHMARK(BM_Pairs3D)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CircleDiagram(benchmark::State &state)
{
    Page &p = page();
    p.view->chooseKind(5);
    const QStringList labels = DefaultCircleLabels();
    measureRedraws(state, [&](int n) { p.view->drawCircleDiagram(testStats(n % 2), labels, labels); });
}
BENCHMARK(BM_CircleDiagram)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Charts120(benchmark::State &state)
{
    Page &p = page();
    p.view->chooseKind(6);
    const QStringList names = dotNames();
    measureRedraws(state, [&](int n) {
        p.view->draw120Charts(n % 6, dotsRow(n), names, QStringLiteral("Left"), QStringLiteral("Right"));
    });
}
BENCHMARK(BM_Charts120)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same 24 bars on a bare QChart: one bar set, a category axis and a value axis.
struct BareChart {
    QChartView view;
    QBarSet *set = new QBarSet(QStringLiteral("values"));
    QImage frame;
    int n = 0;
    BareChart()
    {
        view.resize(page().ui.spSkinPanel3->size());
        QChart *chart = view.chart();
        chart->legend()->hide();
        auto *series = new QBarSeries;
        series->append(set);
        chart->addSeries(series);
        auto *x = new QBarCategoryAxis;
        QStringList categories;
        for (int i = 0; i < 24; ++i)
            categories << QString::number(i);
        x->setCategories(categories);
        auto *y = new QValueAxis;
        y->setRange(0, 200);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        view.show();
        frame = QImage(view.size(), QImage::Format_ARGB32_Premultiplied);
    }
    void redraw()
    {
        const TestStats s = testStats(n++ % 2);
        QList<qreal> values;
        for (int v : s.values)
            values.append(v);
        set->remove(0, set->count());
        set->append(values);
        QApplication::processEvents();
        QPainter p(&frame);
        view.render(&p);
    }
};

// The floor: the mean time of a bare chart's redraw, measured once per run.
double bareChartSeconds()
{
    static const double seconds = [] {
        BareChart bare;
        for (int i = 0; i < 5; ++i)
            bare.redraw();
        const auto t0 = std::chrono::steady_clock::now();
        constexpr int kRounds = 40;
        for (int i = 0; i < kRounds; ++i)
            bare.redraw();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kRounds;
    }();
    return seconds;
}

void BM_BareQChart24Bars(benchmark::State &state)
{
    BareChart bare;
    for (auto _ : state)
        bare.redraw();
}
BENCHMARK(BM_BareQChart24Bars)->Unit(benchmark::kMillisecond);

void writePictures(const QString &folder)
{
    QDir().mkpath(folder);
    Page &p = page();
    const TestStats s = testStats(3);
    const QList<StoredTest> tests = clientTests(8);
    auto save = [&](const QString &name) {
        QApplication::processEvents();
        p.panel.grab().save(folder + QLatin1Char('/') + name);
    };
    p.view->resetPage();
    p.view->drawBarsBySide(s);
    save(QStringLiteral("results-bars-by-side.png"));
    p.view->chooseKind(2);
    p.view->drawBarsByMeridian(s);
    save(QStringLiteral("results-bars-by-meridian.png"));
    p.view->chooseKind(3);
    p.view->fillTestDates(tests);
    for (int j : {0, 2, 5})
        p.ui.CheckListBox1->item(j)->setCheckState(Qt::Checked);
    p.view->drawTestComparison(tests);
    save(QStringLiteral("results-comparison.png"));
    p.view->chooseKind(4);
    p.view->drawPairs3D(s.values);
    save(QStringLiteral("results-pairs.png"));
    p.view->chooseKind(5);
    p.view->drawCircleDiagram(s, DefaultCircleLabels(), DefaultCircleLabels());
    save(QStringLiteral("results-circle.png"));
    p.view->chooseKind(6);
    p.view->draw120Charts(3, dotsRow(1), dotNames(), QStringLiteral("Left"), QStringLiteral("Right"));
    save(QStringLiteral("results-120-point.png"));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString pictures = qEnvironmentVariable("Q7_CHART_PICTURES");
    if (!pictures.isEmpty())
        writePictures(pictures);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The page's widgets go before the application object (a widget outliving it crashes
    // at exit).
    thePage.reset();
    return 0;
}
