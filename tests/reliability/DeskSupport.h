#pragma once
// Desks of one practice on one shared client database, each running the real program
// (q7-kill-child) in a process of its own: directly, each with its embedded engine and an engine
// lock folder of its own, as on a computer of its own, or through a Firebird server
// (tests/server/FirebirdServer.h), every desk's options naming it.

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace desks {

// How the desks reach their databases: directly (an empty prefix), or through the server on
// this computer ("localhost:", with the server's password of SYSDBA).
struct Road {
    QString prefix;
    QString password;
    bool throughServer() const { return !prefix.isEmpty(); }
};

// One desk: a profile folder (USERPROFILE) whose Commora Base/Commora.fdb is a link to the
// practice's shared database, or to nothing while the share is away; an engine lock folder of
// its own; the options of its road.
class Desk {
public:
    Desk(const QString &shared, const Road &road = {});
    QString path() const { return dir_.path(); }
    QString local() const { return path() + QStringLiteral("/Vantrel/Q7/BASE.fdb"); }
    QString owedRecord() const { return path() + QStringLiteral("/Vantrel/Q7/PendingPushes.txt"); }
    QString logs() const { return path() + QStringLiteral("/Vantrel/Q7/logs"); }
    void reach(bool reachable) const;
    // The session log's lines since the logs were last cleared.
    QStringList logLines() const;
    void clearLogs() const;

private:
    QTemporaryDir dir_;
    QString shared_;
};

// The program of a desk, started: q7-kill-child <scenario> <checkpoint> [argument]
// [then-argument]; a scenario "first+second" runs second once thenGate exists.
class DeskRun {
public:
    DeskRun(const Desk &desk, const QString &scenario, const QString &argument = QString(), const QString &gate = QString(),
            const QString &stopAt = QString(), const QString &thenArgument = QString(), const QString &thenGate = QString());
    ~DeskRun();
    DeskRun(const DeskRun &) = delete;
    DeskRun &operator=(const DeskRun &) = delete;

    // Reads the output until a line starts with word (false when the program ended first or
    // after three minutes).
    bool reached(const QByteArray &word);
    // Waits for the normal end; true when it ended by itself with exit code 0 after "DONE".
    bool finished();
    // Waits at most ms for the end; true when it ended by itself with exit code 0.
    bool endedWithin(int ms);
    void kill();
    void terminate();
    std::string output();

private:
    QProcess process_;
    QByteArray out_;
};

// The clients of a database on the road: code -> name.
QMap<QString, QString> namesByCode(const Road &road, const QString &db, const QString &table);

// count desks on one shared database, started together for rounds rounds; before each, the
// share is away while each desk accepts a new card (odd rounds) or edits its first client,
// the card every desk holds under the lowest code (even rounds): in the run before, once its
// start (or the first card it accepted) is over. Every start goes through
// without an error, owes nothing afterwards, and no code is given twice; in the end every desk
// holds the same list, every accepted card in it once.
void startTogether(const Road &road, int count, int rounds);

} // namespace desks
