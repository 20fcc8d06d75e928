#pragma once
// The owed-push record: what the shared client database still owes this desk, kept in a
// small text file beside the working database ("PendingPushes.txt"). It is written and
// synced before the local commit that makes a push necessary, and cleared only after the
// shared database has committed what it names, so that a crash or a kill at any moment
// between the two loses nothing: the next synchronisation makes the owed pushes first, and
// a pull never deletes a client that is still owed.
//
// Format (UTF-8, one entry per line, blank and unknown lines ignored):
//   merge            the first merge with a newly copied shared database has not committed
//   push CODE        the local row of CODE goes to the shared table (no local row: nothing)
//   delete CODE      CODE is deleted from the shared table (a local row: nothing)
//   sync CODE        the local state wins, row or deletion (a push that failed)
//   CODE             the same, as earlier versions wrote it
// A code appears once; the last entry of a code wins.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct OwedPush {
    enum Kind { Sync, Push, Delete };
    Kind kind = Sync;
    QString code;
    bool operator==(const OwedPush &o) const { return kind == o.kind && code == o.code; }
};

struct OwedRecord {
    bool merge = false;
    QList<OwedPush> pushes; // in the order owed

    bool isEmpty() const { return !merge && pushes.isEmpty(); }
    // Adds or replaces the entry of code.
    void owe(const QString &code, OwedPush::Kind kind);
    bool owes(const QString &code) const;
    QStringList codes() const;
    bool operator==(const OwedRecord &o) const { return merge == o.merge && pushes == o.pushes; }
};

OwedRecord ParseOwedRecord(const QByteArray &bytes);
QByteArray FormatOwedRecord(const OwedRecord &record);

// The record file of a working database: its folder + "/PendingPushes.txt".
QString OwedRecordPath(const QString &localPath);
// Reads the record (a missing file is an empty record). An unreadable file answers an
// empty record with *error set.
OwedRecord ReadOwedRecord(const QString &localPath, QString *error = nullptr);
// Writes the record durably (synced, replaced atomically); an empty record removes the
// file. On failure answers false with the reason in *error.
bool WriteOwedRecord(const QString &localPath, const OwedRecord &record, QString *error = nullptr);
