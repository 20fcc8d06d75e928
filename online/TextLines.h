#pragma once
// Lines of a text that came from outside (a server's answer, a list file).

#include <QByteArray>
#include <QList>
#include <QStringList>

// The lines of a text as they stand: lines end with CR LF, CR or LF; a last line without an
// end counts, an end at the very end starts no further line. Every line, empty ones included.
QList<QByteArray> SplitLineBytes(const QByteArray &body);
// The same lines in the system's code page.
QStringList SplitLines(const QByteArray &body);
