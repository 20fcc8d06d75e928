#pragma once
// The program's own windows for the benchmarks that measure a page through its handlers:
// started offscreen on a temporary profile (its working database a copy of the built one),
// message boxes answered with nothing and no outside program run; and the main() of such a
// benchmark.

#include "BenchSupport.h"

#include "core/Application.h"
#include "core/DataModule1.h"
#include "core/Form1.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/Process.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace q7bench {

// The windows made and the main window shown (1100 x 700); on destruction the windows go
// (closing the database) before the profile folder does.
class ProgramWindows {
public:
    ProgramWindows()
    {
        qputenv("USERPROFILE", QFile::encodeName(profile_.path()));
        plat::setProgramDir(binDir());
        plat::setDialogResponder([](const plat::DialogRequest &) { return plat::DialogAnswer{}; });
        plat::setShellHook([](const plat::ShellRequest &) { return true; });
        CreateApplicationForms();
        Form1->resize(1100, 700);
        Form1->show();
        QApplication::processEvents();
    }
    ~ProgramWindows() { DestroyApplicationForms(); }
    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;

private:
    QTemporaryDir profile_;
};

// One statement on the working database, committed (retaining).
inline void Sql(const QString &text, const QVariantList &params = {})
{
    DataModule1->IBSQL1->setSql(text);
    DataModule1->IBSQL1->ExecQuery(params);
    DataModule1->IBTransaction1->CommitRetaining();
}

// What of a panel reaches the screen: the pending events run, then the panel painted.
class PanelFrame {
public:
    void attach(QWidget *panel)
    {
        panel_ = panel;
        frame_ = QImage(panel->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void paint()
    {
        QApplication::processEvents();
        render();
    }
    // The panel painted once more into a picture of its own.
    void render()
    {
        QPainter p(&frame_);
        panel_->render(&p);
    }

private:
    QWidget *panel_ = nullptr;
    QImage frame_;
};

// The main() of a benchmark on the program's windows: the application offscreen (unless
// QT_QPA_PLATFORM says otherwise), `Fixture` made before the benchmarks run (reachable
// through `current` meanwhile) and ended after them.
template <class Fixture> int RunOnProgram(int argc, char **argv, Fixture **current = nullptr)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        auto fixture = std::make_unique<Fixture>();
        if (current)
            *current = fixture.get();
        benchmark::RunSpecifiedBenchmarks();
        if (current)
            *current = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace q7bench
