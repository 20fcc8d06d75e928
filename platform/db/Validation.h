#pragma once
// The embedded engine's full validation of a database file of this machine (what
// `gfix -v -full` does: an attachment that validates pages and records first, then the counts
// of what it found), in this process: no program is started, and the engine's ICU lookup is
// this process's (EngineIcu.h). The engine needs the file to itself: no other attachment may
// be open to it.

#include <QString>
#include <QStringList>

namespace plat::db {

// What the validation found in a file. Like gfix -v -full it releases the orphan pages it
// finds, and says so.
struct ValidationReport {
    QString stoppedBy;    // the error that kept the validation from running or answering
    QStringList errors;   // "Number of index page errors: 1", ...: damage
    QStringList warnings; // "Number of pointer page warnings: 1", ...: what the engine puts right
    // gfix's summary: empty when nothing was found, else the error that stopped it or
    // "Summary of validation errors" and a line per count.
    QString text() const;
};

ValidationReport validationReport(const QString &path);

} // namespace plat::db
