// The cost of one measuring tick: a sample read through the simulated probe library,
// calibration, correction, the CountADC state machine and its log lines; once without and
// once with the live chart, once with the chart painted after every tick. The tick runs
// every 100 ms; it should stay far below 1 ms (under 1% of a core).

#include "core/SessionLog.h"
#include "core/UserFolders.h"
#include "device/DeviceLibrary.h"
#include "device/LiveChart.h"
#include "device/MeasuringSession.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtCharts/QChartView>
#include <benchmark/benchmark.h>

namespace {

class BenchHost : public MeasuringHost {
public:
    LiveChart *chart = nullptr;
    int CurrentPageCode() const override { return 2; }
    double AutoNextWaitSetting() const override { return 0; }
    void ShowGridCell(MeasuringGrid, int, int, const QString &) override {}
    void LiveChartClear() override
    {
        if (chart)
            chart->clear();
    }
    void LiveChartGradientEnd(uint32_t c) override
    {
        if (chart)
            chart->setGradientEnd(c);
    }
    void LiveChartAppend(int v) override
    {
        if (chart)
            chart->append(v);
    }
    bool StoreTest24(const Test24Row &) override { return true; }
    bool StoreTest120(const Dots120Row &) override { return true; }
};

struct Probe {
    QTemporaryDir profile;
    bool ok = false;

    Probe()
    {
        QString built = qEnvironmentVariable("Q7_PROGRAM_DIR");
        if (built.isEmpty())
            built = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
        plat::UserFolders f;
        f.makerDir = profile.path() + QStringLiteral("/Vantrel");
        f.dataDir = f.makerDir + QStringLiteral("/Q7");
        SetAppFolders(f);
        QDir().mkpath(DeviceLibraryFolder(f.makerDir));
        QDir().mkpath(f.dataDir);
        const QString lib = DefaultLibraryPath(f.makerDir);
        if (!QFile::copy(built + QStringLiteral("/DeviceDll/device1.so"), lib) || !BindDefaultLibrary(f.makerDir))
            return;
        DeviceLink().DllDeviceName = lib;
        // A probe touching for 3.5 s and lifted for 1.5 s, over and over.
        auto setScript = reinterpret_cast<int (*)(const char *)>(Device1Handle.resolve("q7probe_set_script"));
        ok = setScript && setScript("touch 35 90 4\nlift 15\nrepeat\n") > 0;
        StartLog(f.dataDir);
    }
};

Probe &probe()
{
    static Probe p;
    return p;
}

void runTicks(benchmark::State &state, LiveChart *chart)
{
    if (!probe().ok) {
        state.SkipWithError("the simulated probe library was not found");
        return;
    }
    BenchHost host;
    host.chart = chart;
    MeasuringSession session(host);
    session.AutoNext = false;
    session.StartDiagnostics24();
    for (auto _ : state)
        session.TestTimerTimer();
    state.SetItemsProcessed(state.iterations());
}

void BM_MeasuringTick(benchmark::State &state)
{
    runTicks(state, nullptr);
}
BENCHMARK(BM_MeasuringTick);

void BM_MeasuringTickWithLiveChart(benchmark::State &state)
{
    QChartView view;
    view.resize(600, 180);
    LiveChart chart;
    chart.attach(&view);
    runTicks(state, &chart);
}
BENCHMARK(BM_MeasuringTickWithLiveChart);

// The same with the chart on the screen: after every tick the chart view paints what the
// tick changed, as the event loop does between two ticks.
void BM_MeasuringTickWithLiveChartPainted(benchmark::State &state)
{
    if (!probe().ok) {
        state.SkipWithError("the simulated probe library was not found");
        return;
    }
    QChartView view;
    view.resize(600, 180);
    view.show();
    QApplication::processEvents();
    LiveChart chart;
    chart.attach(&view);
    BenchHost host;
    host.chart = &chart;
    MeasuringSession session(host);
    session.AutoNext = false;
    session.StartDiagnostics24();
    for (auto _ : state) {
        session.TestTimerTimer();
        QApplication::processEvents();
        view.viewport()->repaint();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeasuringTickWithLiveChartPainted);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseLog();
    return 0;
}
