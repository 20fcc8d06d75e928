#include "online/TextLines.h"

QStringList SplitLines(const QByteArray &body)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = body.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = body.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines.append(QString::fromLocal8Bit(body.mid(start, i - start)));
        if (c == '\r' && i + 1 < n && body.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(QString::fromLocal8Bit(body.mid(start)));
    return lines;
}
