#pragma once
// Outside programs, the shell's "open", and the end of the process, behind one seam so
// that tests can see what would be started and that the program would end.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace plat {

struct ShellRequest {
    enum Kind { OpenDocument, StartProgram, Exit };
    Kind kind = OpenDocument;
    QString target;      // URL, document or program
    QStringList args;
    QString workDir;
    int exitCode = 0;
};

// Installs a hook (tests) that receives every request instead of the system; the hook's
// answer is the request's result. An empty function restores the real behaviour.
void setShellHook(std::function<bool(const ShellRequest &)> hook);

// Opens a web address or a document with the desktop's handler.
bool shellOpen(const QString &target);
// Starts a program detached (it is not waited for). Answers false when it cannot start.
bool startProgram(const QString &program, const QStringList &args, const QString &workDir);
// Ends the process at once with the code: no destructors, no static finalisation, only the
// steps of runBeforeExit. With a hook installed the hook is told and the call returns.
void exitProcess(int code);
// A step exitProcess runs before it ends the process (the last one given first): for what
// the next run would not take up again (the database engine's shared files).
void runBeforeExit(void (*step)());

} // namespace plat
