/*
 * Converts the owed-push record between an OwedRecord and text lines, and reads and writes it
 * beside the working database. OwedRecord keeps at most one entry per trimmed code, ordered by
 * when the code was last owed. Parsing replays each line through owe(), so a later line of a code
 * overrides an earlier one. Formatting writes every entry back with its kind word, so a bare code
 * comes back as a sync line.
 */
#include "core/OwedPushes.h"

#include "platform/Folders.h"

#include <QFile>
#include <QFileInfo>

void OwedRecord::owe(const QString &code, OwedPush::Kind kind)
{
    const QString c = code.trimmed();
    // Empty codes are refused as well, so a "sync" line with no code parses back to nothing.
    if (c.isEmpty() || c.contains(u'\n') || c.contains(u'\r'))
        return; // not a code the record can hold
    for (qsizetype i = 0; i < pushes.size(); ++i) {
        // Removing the old entry and appending the new one moves a code owed again to the end:
        // owing A, then B, then A gives B, A.
        if (pushes[i].code == c) {
            pushes.removeAt(i);
            break;
        }
    }
    pushes.append({kind, c});
}

bool OwedRecord::owes(const QString &code) const
{
    const QString c = code.trimmed();
    for (const OwedPush &p : pushes)
        if (p.code == c)
            return true;
    return false;
}

QStringList OwedRecord::codes() const
{
    QStringList out;
    for (const OwedPush &p : pushes)
        out << p.code;
    return out;
}

OwedRecord ParseOwedRecord(const QByteArray &bytes)
{
    OwedRecord r;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            continue;
        if (line == QLatin1String("merge")) {
            r.merge = true;
            continue;
        }
        const qsizetype blank = line.indexOf(u' ');
        const QString word = blank < 0 ? line : line.left(blank);
        // Example: "push  AB12 " trims to "push  AB12", so word is "push" and rest is "AB12".
        const QString rest = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
        if (word == QLatin1String("push")) {
            r.owe(rest, OwedPush::Push);
        } else if (word == QLatin1String("delete")) {
            r.owe(rest, OwedPush::Delete);
        } else if (word == QLatin1String("sync")) {
            r.owe(rest, OwedPush::Sync);
        } else if (blank < 0) {
            r.owe(line, OwedPush::Sync); // a bare code
        }
    }
    return r;
}

QByteArray FormatOwedRecord(const OwedRecord &record)
{
    QByteArray out;
    if (record.merge)
        out += "merge\n";
    for (const OwedPush &p : record.pushes) {
        switch (p.kind) {
        case OwedPush::Push: out += "push "; break;
        case OwedPush::Delete: out += "delete "; break;
        case OwedPush::Sync: out += "sync "; break;
        }
        out += p.code.toUtf8() + '\n';
    }
    return out;
}

QString OwedRecordPath(const QString &localPath)
{
    return QFileInfo(localPath).absolutePath() + QStringLiteral("/PendingPushes.txt");
}

OwedRecord ReadOwedRecord(const QString &localPath, QString *error)
{
    if (error)
        error->clear();
    QFile f(OwedRecordPath(localPath));
    // A missing file is not an error: *error stays cleared, and the empty record means nothing is
    // owed.
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return {};
    }
    const QByteArray bytes = f.readAll();
    // After a read error, whatever bytes arrived are still parsed, and the reason is left in
    // *error.
    if (f.error() != QFileDevice::NoError && error)
        *error = f.errorString();
    return ParseOwedRecord(bytes);
}

bool WriteOwedRecord(const QString &localPath, const OwedRecord &record, QString *error)
{
    const QString path = OwedRecordPath(localPath);
    if (record.isEmpty())
        return plat::removeFileDurably(path, error);
    return plat::writeFileAtomically(path, FormatOwedRecord(record), error, plat::kOwnerOnly);
}
