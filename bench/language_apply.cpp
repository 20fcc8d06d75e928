// Applying a language file to every window: the second shipped language (Russian, CP1251)
// against the reference file, each run on the program's own path (ApplyLanguage) with every
// window and page made, so that everything the key table names is there. The reference
// run is the floor: the counter "ratio" is the second language's time over it (goal: at
// most 1.1); the time of one run, under 100 ms.

#include "BenchProgram.h"
#include "localisation/LanguageKeyTable.h"
#include "localisation/LanguageLoader.h"
#include "platform/IniFile.h"

#include <QElapsedTimer>

namespace {

struct Program {
    q7bench::ProgramWindows windows;
    Program()
    {
        for (TForm1::Page p : {TForm1::Page::Measuring, TForm1::Page::Results, TForm1::Page::ZoneTesting,
                               TForm1::Page::TemplateEditor, TForm1::Page::Treatment,
                               TForm1::Page::Questionnaire, TForm1::Page::Reminders})
            Form1->EnsurePage(p);
        for (const char *h : lang::WindowHolders())
            lang::HolderWindow(QLatin1String(h), true);
    }
    static void choose(const char *value)
    {
        plat::IniFile(Form1->DataDir + QStringLiteral("/Options.ini"))
            .writeString(QStringLiteral("language"), QStringLiteral("value"), QLatin1String(value));
    }
};

double timeOf(const char *value, int runs)
{
    Program::choose(value);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i)
        ApplyLanguage(Form1);
    return double(t.nsecsElapsed()) / runs;
}

void BM_ApplyLanguage(benchmark::State &state)
{
    const bool russian = state.range(0) == 1;
    const double floor = timeOf("default", 5);
    Program::choose(russian ? "Russian" : "default");
    for (auto _ : state)
        ApplyLanguage(Form1);
    const double own = timeOf(russian ? "Russian" : "default", 5);
    q7bench::reportRatio(state, own, floor, 1e-6); // nanoseconds per run: the floor in ms
    state.SetLabel(russian ? "Russian (CP1251)" : "English (reference)");
}
BENCHMARK(BM_ApplyLanguage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return q7bench::RunOnProgram<Program>(argc, argv);
}
