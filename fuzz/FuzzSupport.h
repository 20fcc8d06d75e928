#pragma once
// Helpers of the fuzz drivers: the input as a file (the parsers read files), and a check
// that aborts with a message, so that libFuzzer and the replay both see the fault.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// A folder of this process, removed at its end; in memory where there is such a file
// system (the parsers' writes sync their files, which costs little there).
inline QString folder()
{
    static QTemporaryDir dir((QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
                             QStringLiteral("/q7-fuzz-XXXXXX"));
    return dir.path();
}

// Writes the bytes to folder()/name and answers the path.
inline QString asFile(const QByteArray &bytes, const char *name)
{
    const QString path = folder() + u'/' + QLatin1String(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

#define FUZZ_CHECK(condition)                                                                                       \
    do {                                                                                                            \
        if (!(condition)) {                                                                                         \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                     \
            std::abort();                                                                                           \
        }                                                                                                           \
    } while (0)

} // namespace fuzz
