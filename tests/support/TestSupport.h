#pragma once
// Helpers for the tests: a temporary profile folder, answers to dialogs, file helpers.

#include "platform/Dialogs.h"

#include <QByteArray>
#include <QList>
#include <QColor>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <string>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

class QProcess;
class QWidget;
class QEvent;

namespace q7test {

// A temporary folder that becomes the profile base (USERPROFILE) for the lifetime of the
// object; the previous value comes back afterwards.
class TempProfile {
public:
    TempProfile();
    ~TempProfile();
    QString path() const { return dir_.path(); }
    QString dataDir() const { return path() + QStringLiteral("/Vantrel/Q7"); }
    QString makerDir() const { return path() + QStringLiteral("/Vantrel"); }

private:
    QTemporaryDir dir_;
    QByteArray oldProfile_;
};

// Answers every dialog: messages with `result`, file dialogs with `path`, colour dialogs
// with the colour set by setColor (cancelled while none is set). Records the
// requests (plat::askedDialogs()). Restores the real dialogs when destroyed.
class DialogAnswers {
public:
    explicit DialogAnswers(plat::MsgResult result = plat::MsgResult::Ok, const QString &path = QString());
    ~DialogAnswers();
    void setResult(plat::MsgResult r) { result_ = r; }
    void setPath(const QString &p) { path_ = p; }
    void setColor(const QColor &c) { color_ = c; }
    void setResponder(std::function<plat::DialogAnswer(const plat::DialogRequest &)> r) { custom_ = std::move(r); }
    QStringList messages() const; // the texts of the message boxes asked so far

private:
    plat::MsgResult result_;
    QString path_;
    QColor color_;
    std::function<plat::DialogAnswer(const plat::DialogRequest &)> custom_;
};

// Accepts every modal dialog as soon as the event loop runs inside it, for its lifetime.
class AcceptModalDialogs {
public:
    AcceptModalDialogs();

private:
    QTimer timer_;
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *w);
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override;
};

// Holds back every timer that has an interval, for its lifetime: the program's clocks, device
// search and blinking stand still, so what a test sees does not depend on how long it takes.
// Timers of interval 0 (work put off to the event loop, AcceptModalDialogs) still run.
class HoldTimers : public QObject {
public:
    HoldTimers();
    ~HoldTimers() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &data);

// A group, other than the process's own primary group, that the process can give its files
// (as root "users" or else any other group; otherwise one of its supplementary groups): for
// tests of files shared through a group. Answers -1 when there is none, and *why says why.
long groupToShareWith(QString *why);
// Gives path the group (a gid) and the mode (with the set-group-id and sticky bits); false when
// either is refused.
bool setGroupAndMode(const QString &path, unsigned group, unsigned mode);
// A file mode as octal text ("02770"), for messages.
std::string octal(unsigned mode);

// Polls `condition` every 50 ms until it holds (true) or `ms` have passed (false): for what
// another process does, which no event of ours announces.
bool waitFor(const std::function<bool()> &condition, int ms);

// Ends a process a test started: SIGTERM, then SIGKILL when it has not ended within graceMs.
void stopProcess(QProcess &process, int graceMs = 5000);

// One line per entry, for a failure message listing what a check found.
std::string joinLines(const std::set<std::string> &entries);

// The source tree and the built program folder.
QString sourceDir();
QString programDir();

// A program folder of its own for runs of the real program: the built one's entries linked,
// the program itself hard-linked or copied (it finds its folder from its own path), and the
// given files written in place of the built ones (or added).
class ProgramFolder {
public:
    explicit ProgramFolder(const QList<std::pair<QString, QByteArray>> &files);
    QString path() const { return dir_.path(); }
    QString program() const { return path() + QStringLiteral("/q7"); }

private:
    QTemporaryDir dir_;
};

} // namespace q7test
