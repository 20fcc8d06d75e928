/*
 * Routes three actions through one optional hook kept in a function-local static: opening a
 * document or address, starting a detached program, and ending the process. With a hook set, each
 * call builds a ShellRequest and returns the hook's answer without touching the system. Without
 * one, exitProcess runs the registered steps, newest first, then calls _exit.
 */
#include "platform/Process.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <unistd.h>

namespace plat {
namespace {
std::function<bool(const ShellRequest &)> &hook()
{
    static std::function<bool(const ShellRequest &)> h;
    return h;
}

QList<void (*)()> &exitSteps()
{
    static QList<void (*)()> steps;
    return steps;
}
} // namespace

void runBeforeExit(void (*step)())
{
    // A step given twice is kept once, so it runs once.
    if (!exitSteps().contains(step))
        exitSteps().append(step);
}

void setShellHook(std::function<bool(const ShellRequest &)> h)
{
    hook() = std::move(h);
}

bool shellOpen(const QString &target)
{
    if (hook())
        return hook()(ShellRequest{ShellRequest::OpenDocument, target, {}, {}, 0});
    // An existing path becomes a file URL; any other text goes through fromUserInput, which also
    // gives a bare host name a scheme.
    QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(target) : QUrl::fromUserInput(target);
    return QDesktopServices::openUrl(url);
}

bool startProgram(const QString &program, const QStringList &args, const QString &workDir)
{
    if (hook())
        return hook()(ShellRequest{ShellRequest::StartProgram, program, args, workDir, 0});
    return QProcess::startDetached(program, args, workDir);
}

void exitProcess(int code)
{
    if (hook()) {
        // The hook's answer is ignored, and the exit steps do not run.
        hook()(ShellRequest{ShellRequest::Exit, QString(), {}, {}, code});
        return;
    }
    // Walks backwards so the step registered last runs first.
    for (qsizetype i = exitSteps().size() - 1; i >= 0; --i)
        exitSteps()[i]();
    ::_exit(code);
}

} // namespace plat
