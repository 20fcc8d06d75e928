/*
 * Small helpers the tests share: waiting on other processes, a profile and a program folder of a
 * test's own, canned dialog answers, timer and paint interception through event filters, and file
 * and group utilities. The classes with constructors install a hook when built and, where they
 * have a destructor, remove it when destroyed (USERPROFILE, the dialog responder, the
 * application's event filter). Each is meant to live for the scope of one test.
 */
#include "tests/support/TestSupport.h"

#include "tests/support/DbSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <QProcess>
#include <QFileInfo>
#include <QThread>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace q7test {

// condition is polled between plain sleeps: no events of this thread are delivered while waiting
// unless condition itself lets them in. It is checked before the deadline, so a condition that
// already holds answers true even with ms of 0.
bool waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

void stopProcess(QProcess &process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // terminate() sends SIGTERM; a process still running after graceMs is killed and given 5 s
    // more to end.
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

std::string joinLines(const std::set<std::string> &entries)
{
    std::string out;
    // A std::set iterates in sorted order, so the lines come out sorted and without duplicates.
    for (const std::string &l : entries)
        out += l + '\n';
    return out;
}

TempProfile::TempProfile()
    : oldProfile_(qgetenv("USERPROFILE"))
{
    // qgetenv answers a null array for an unset variable, which lets the destructor tell "unset"
    // from "set to empty".
    qputenv("USERPROFILE", QFile::encodeName(dir_.path()));
}

TempProfile::~TempProfile()
{
    // Attachments to databases in the profile go first; dir_ and its files are removed after this
    // body.
    releaseAttachmentsUnder(dir_.path());
    if (oldProfile_.isNull())
        qunsetenv("USERPROFILE");
    else
        qputenv("USERPROFILE", oldProfile_);
}

DialogAnswers::DialogAnswers(plat::MsgResult result, const QString &path) : result_(result), path_(path)
{
    // Requests left by an earlier object are cleared, so askedDialogs() holds only those asked
    // while this one lives.
    plat::clearAskedDialogs();
    plat::setDialogResponder([this](const plat::DialogRequest &req) {
        // A responder set through setResponder takes every request; otherwise each answer carries
        // result_ and path_, and only a colour request with a valid colour is accepted.
        if (custom_)
            return custom_(req);
        plat::DialogAnswer a;
        a.result = result_;
        a.path = path_;
        a.accepted = req.kind == plat::DialogRequest::Color && color_.isValid();
        a.color = color_;
        return a;
    });
}

DialogAnswers::~DialogAnswers()
{
    plat::setDialogResponder({});
}

QStringList DialogAnswers::messages() const
{
    QStringList out;
    for (const plat::DialogRequest &r : plat::askedDialogs()) {
        if (r.kind == plat::DialogRequest::Message)
            out.append(r.text);
    }
    return out;
}

HoldTimers::HoldTimers()
{
    // Filters the events of every object in the application, so the timer events of every QTimer
    // pass through eventFilter.
    QCoreApplication::instance()->installEventFilter(this);
}

HoldTimers::~HoldTimers()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool HoldTimers::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Timer)
        return false;
    auto *timer = qobject_cast<QTimer *>(watched);
    // Returning true swallows the event: a QTimer with an interval above 0 never times out, while
    // one of interval 0 and every other object still get theirs.
    return timer && timer->interval() > 0;
}

AcceptModalDialogs::AcceptModalDialogs()
{
    // An interval of 0 fires on each pass of any event loop, including the nested loop of a modal
    // dialog's exec(), and HoldTimers lets it through.
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->accept();
    });
    timer_.start();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, the same as an empty file does.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    // Missing parent folders are made first; a short write answers false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

bool setGroupAndMode(const QString &path, unsigned group, unsigned mode)
{
    const QByteArray name = QFile::encodeName(path);
    // uid_t(-1) leaves the owner as it is; the mode is set after chown, which may clear the
    // set-group-id bit.
    return ::chown(name.constData(), uid_t(-1), gid_t(group)) == 0 && ::chmod(name.constData(), mode_t(mode)) == 0;
}

std::string octal(unsigned mode)
{
    char text[16];
    // For example 1528 (octal 2770) gives "02770".
    std::snprintf(text, sizeof text, "0%o", mode);
    return text;
}

long groupToShareWith(QString *why)
{
    std::vector<gid_t> candidates;
    if (::geteuid() == 0) {
        if (const struct group *users = ::getgrnam("users"))
            candidates.push_back(users->gr_gid);
        ::setgrent();
        while (const struct group *g = ::getgrent())
            candidates.push_back(g->gr_gid);
        ::endgrent();
    } else {
        const int n = ::getgroups(0, nullptr);
        // The first call only counts the supplementary groups; the second fills them, and the
        // vector is cut to the count it answered.
        candidates.resize(size_t(n > 0 ? n : 0));
        if (n > 0)
            candidates.resize(size_t(::getgroups(n, candidates.data())));
    }
    // Tried on a file of its own: a root without the right to change groups (a container,
    // a user namespace that maps no other group) cannot give them either.
    QTemporaryDir dir;
    const QByteArray probe = QFile::encodeName(dir.path() + QStringLiteral("/probe"));
    if (!dir.isValid() || !writeFile(dir.path() + QStringLiteral("/probe"), "probe")) {
        *why = QStringLiteral("no temporary file can be made");
        return -1;
    }
    // The process's own effective group is skipped; a candidate counts only when stat shows the
    // probe really carries it afterwards.
    for (const gid_t gid : candidates) {
        struct stat st {};
        if (gid != ::getegid() && ::chown(probe.constData(), uid_t(-1), gid) == 0 && ::stat(probe.constData(), &st) == 0 &&
            st.st_gid == gid)
            return long(gid);
    }
    *why = QStringLiteral("this process cannot give a file any group but its own primary group (it runs neither as "
                          "root nor with a supplementary group)");
    return -1;
}

QString sourceDir()
{
    return QStringLiteral(Q7_SOURCE_DIR);
}

QString programDir()
{
    return QStringLiteral(Q7_BIN_DIR);
}

ProgramFolder::ProgramFolder(const QList<std::pair<QString, QByteArray>> &files)
{
    QStringList replaced;
    for (const auto &file : files)
        replaced << file.first;
    const QFileInfoList entries = QDir(programDir()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString target = path() + u'/' + entry.fileName();
        // Names the test supplies are left out here and written below instead.
        if (replaced.contains(entry.fileName()))
            continue;
        if (entry.fileName() == QLatin1String("q7")) {
            // q7 is hard-linked, or copied when linking fails, so that its own path lies inside
            // this folder; every other entry becomes a symbolic link.
            if (::link(QFile::encodeName(entry.filePath()).constData(), QFile::encodeName(target).constData()) != 0)
                QFile::copy(entry.filePath(), target);
        } else {
            QFile::link(entry.filePath(), target);
        }
    }
    for (const auto &[name, data] : files) {
        const QString target = path() + u'/' + name;
        writeFile(target, data);
        // A file starting with "#!" is a script and is made executable by its owner.
        if (data.startsWith("#!"))
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

PaintCounter::PaintCounter(QWidget *w)
{
    w->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject *, QEvent *e)
{
    if (e->type() == QEvent::Paint)
        ++paints;
    // The event goes on, so the widget still paints.
    return false;
}

} // namespace q7test
