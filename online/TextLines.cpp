/*
 * Splits a body received from outside into lines, ending each at CR LF, CR or LF, and offers the
 * same lines decoded from the system's local 8-bit encoding.
 */
#include "online/TextLines.h"

QList<QByteArray> SplitLineBytes(const QByteArray &body)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = body.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = body.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines.append(body.mid(start, i - start));
        // CR LF is one end: skipping its LF keeps it from ending an empty line, so "a\r\nb" gives
        // "a" and "b".
        if (c == '\r' && i + 1 < n && body.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    // An end at the very end leaves start equal to n, so no empty last line follows.
    if (start < n)
        lines.append(body.mid(start));
    return lines;
}

QStringList SplitLines(const QByteArray &body)
{
    QStringList lines;
    for (const QByteArray &line : SplitLineBytes(body))
        lines.append(QString::fromLocal8Bit(line));
    return lines;
}
