/*
 * Keeps one process-wide log: a file descriptor, its path, and lines that arrived before the file
 * was open. StartLog creates a new file that no earlier run has used, writes three header lines,
 * then flushes the waiting lines. WriteLog takes a mutex and either buffers its line or writes it
 * at once with ::write, with no buffering in between. CloseLog resets all of it, so a later
 * StartLog begins afresh.
 */
#include "core/SessionLog.h"

#include <cstdio>

#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <mutex>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct LogState {
    int fd = -1;
    QString path;
    // These lines are already formatted, so each keeps the time it was written, not the time it
    // was flushed.
    QList<QByteArray> pending; // lines written before the log was opened
};

LogState &state()
{
    static LogState s;
    return s;
}

// Once this many lines are waiting, further early lines are dropped.
constexpr int kMaxPending = 2000;

QByteArray formatLine(const QString &text)
{
    return '[' + plat::Clock::now().time().toString(QStringLiteral("HH:mm:ss")).toUtf8() + "] " + text.toUtf8() +
           "\r\n";
}

void writeLine(const QByteArray &line)
{
    const char *p = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        // ::write may take only part of the bytes, so the loop writes the rest from where it
        // stopped.
        ssize_t n = ::write(state().fd, p, static_cast<size_t>(left));
        if (n <= 0)
            return; // a refused write loses the line; the caller goes on
        p += n;
        left -= n;
    }
}

} // namespace

QString LogFileName(const QDateTime &t, int run)
{
    // Run 1 gives the timestamp + "log.txt"; run 3 gives the timestamp + "log3.txt".
    return t.toString(QStringLiteral("yyMMddHHmmss")) + QStringLiteral("log") +
           (run > 1 ? QString::number(run) : QString()) + QStringLiteral(".txt");
}

void DeleteOldLogs(const QString &folder, const QDateTime &now, int days)
{
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &fi : files) {
        // Ages are in fractional days, so with days 31 a file 31.5 days old is removed and one
        // exactly 31 days old is kept.
        double ageDays = fi.lastModified().msecsTo(now) / 86400000.0;
        if (ageDays > days)
            QFile::remove(fi.absoluteFilePath());
    }
}

bool StartLog(const QString &dataDir)
{
    if (state().fd >= 0)
        ::close(state().fd);
    state().fd = -1;
    const QString folder = dataDir + QStringLiteral("/logs");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); // the owner's alone
    const QDateTime start = plat::Clock::now();
    DeleteOldLogs(folder, start, 31);
    QString path;
    int fd = -1;
    // O_EXCL makes open fail with EEXIST when the name is taken, so the next run number is tried.
    // Any other error ends at once. After 1000 taken names the log is not opened.
    for (int run = 1; fd < 0 && run <= 1000; ++run) {
        path = folder + u'/' + LogFileName(start, run);
        fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    state().fd = fd;
    state().path = path;
    WriteLog(QStringLiteral("If you read this, probably an error occured. Please, contact with program maintainer for details"));
    WriteLog(QStringLiteral("Log started at ") + start.date().toString(QStringLiteral("dd.MM.yyyy")));
    WriteLog(QStringLiteral("Program version: %1.%2").arg(kProgramVersionMajor).arg(kProgramVersionMinor));
    // The waiting lines land after the three header lines and are not written twice.
    const QList<QByteArray> pending = std::move(state().pending);
    state().pending.clear();
    for (const QByteArray &l : pending)
        writeLine(l);
    return true;
}

void WriteLog(const QString &text)
{
    // The environment is read once, at the first call.
    static const bool echo = qEnvironmentVariableIsSet("Q7_LOG_TO_STDERR"); // for developers
    // A synchronisation prepares or reads its two databases on two threads.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    if (echo)
        fprintf(stderr, "LOG %s\n", qPrintable(text));
    // The descriptor is -1 before StartLog, after a failed StartLog, and after CloseLog.
    if (state().fd < 0) {
        if (state().pending.size() < kMaxPending)
            state().pending.append(formatLine(text));
        return;
    }
    writeLine(formatLine(text));
}

QString SessionLogPath()
{
    return state().path;
}

void CloseLog()
{
    if (state().fd >= 0)
        ::close(state().fd);
    state().fd = -1;
    state().path.clear();
    // Lines written after CloseLog start a fresh buffer that waits for the next StartLog.
    state().pending.clear();
}
