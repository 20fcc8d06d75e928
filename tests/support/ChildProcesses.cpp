// Every child process a test program starts through QProcess (the program, gbak, gfix, a run
// of the test program itself) is started after the test helpers have let go of their
// attachments (DbSupport.h): two processes cannot open one database file through the embedded
// engine. The test programs are linked with --wrap for QProcess's start functions
// (tests/CMakeLists.txt), which sends the calls made from their own code here first.
//
// A Firebird tool (gbak, gfix, isql, nbackup, gstat or fbstat, the server) is started with
// support/FirebirdToolShim.cpp preloaded, which answers its engine's lookups of ICU in the
// folder of the ICU this process holds, as the program answers its own engine's; a child
// whose environment already preloads something is left as it is.

#include "platform/db/EngineIcu.h"
#include "tests/support/DbSupport.h"

#include <QFileInfo>
#include <QIODeviceBase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The functions as the linker names them, with the object as their first argument.
#define Q7_START _ZN8QProcess5startERK7QStringRK5QListIS0_E6QFlagsIN13QIODeviceBase12OpenModeFlagEE
#define Q7_START_SET _ZN8QProcess5startE6QFlagsIN13QIODeviceBase12OpenModeFlagEE
#define Q7_START_COMMAND _ZN8QProcess12startCommandERK7QString6QFlagsIN13QIODeviceBase12OpenModeFlagEE
#define Q7_START_DETACHED _ZN8QProcess13startDetachedEPx
#define Q7_START_DETACHED_PROGRAM _ZN8QProcess13startDetachedERK7QStringRK5QListIS0_ES2_Px
#define Q7_EXECUTE _ZN8QProcess7executeERK7QStringRK5QListIS0_E
#define Q7_CAT(a, b) a##b
#define Q7_REAL(name) Q7_CAT(__real_, name)
#define Q7_WRAP(name) Q7_CAT(__wrap_, name)

using OpenMode = QIODeviceBase::OpenMode;

namespace {

void prepareChild(QProcess *p, const QString &program)
{
    q7test::releaseAttachments();
    static const QStringList tools{QStringLiteral("gbak"),    QStringLiteral("gfix"),  QStringLiteral("isql-fb"),
                                   QStringLiteral("isql"),    QStringLiteral("nbackup"), QStringLiteral("gstat"),
                                   QStringLiteral("fbstat"),  QStringLiteral("firebird")};
    if (!tools.contains(QFileInfo(program).fileName()) || plat::db::loadedIcuFolder().empty())
        return;
    QProcessEnvironment env = p->processEnvironment();
    if (env.isEmpty())
        env = QProcessEnvironment::systemEnvironment();
    if (env.contains(QStringLiteral("LD_PRELOAD")))
        return;
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(Q7_FIREBIRD_TOOL_SHIM));
    env.insert(QStringLiteral("Q7_ICU_FOLDER"), QString::fromStdString(plat::db::loadedIcuFolder()));
    p->setProcessEnvironment(env);
}

} // namespace

extern "C" {
void Q7_REAL(Q7_START)(QProcess *, const QString &, const QStringList &, OpenMode);
void Q7_REAL(Q7_START_SET)(QProcess *, OpenMode);
void Q7_REAL(Q7_START_COMMAND)(QProcess *, const QString &, OpenMode);
bool Q7_REAL(Q7_START_DETACHED)(QProcess *, qint64 *);
bool Q7_REAL(Q7_START_DETACHED_PROGRAM)(const QString &, const QStringList &, const QString &, qint64 *);
int Q7_REAL(Q7_EXECUTE)(const QString &, const QStringList &);

void Q7_WRAP(Q7_START)(QProcess *p, const QString &program, const QStringList &arguments, OpenMode mode)
{
    prepareChild(p, program);
    Q7_REAL(Q7_START)(p, program, arguments, mode);
}

void Q7_WRAP(Q7_START_SET)(QProcess *p, OpenMode mode)
{
    prepareChild(p, p->program());
    Q7_REAL(Q7_START_SET)(p, mode);
}

void Q7_WRAP(Q7_START_COMMAND)(QProcess *p, const QString &command, OpenMode mode)
{
    prepareChild(p, QProcess::splitCommand(command).value(0));
    Q7_REAL(Q7_START_COMMAND)(p, command, mode);
}

bool Q7_WRAP(Q7_START_DETACHED)(QProcess *p, qint64 *pid)
{
    q7test::releaseAttachments();
    return Q7_REAL(Q7_START_DETACHED)(p, pid);
}

bool Q7_WRAP(Q7_START_DETACHED_PROGRAM)(const QString &program, const QStringList &arguments, const QString &folder,
                                        qint64 *pid)
{
    q7test::releaseAttachments();
    return Q7_REAL(Q7_START_DETACHED_PROGRAM)(program, arguments, folder, pid);
}

int Q7_WRAP(Q7_EXECUTE)(const QString &program, const QStringList &arguments)
{
    q7test::releaseAttachments();
    return Q7_REAL(Q7_EXECUTE)(program, arguments);
}
}
