#pragma once
// The embedded engine's full validation of a database file of this machine (what
// `gfix -v -full` does: an attachment that validates pages and records first, then the counts
// of what it found), in this process: no program is started, and the engine's ICU lookup is
// this process's (EngineIcu.h). The engine needs the file to itself: no other attachment may
// be open to it.

#include <QString>

namespace plat::db {

// What the validation says of the file: empty when it finds nothing wrong, else its summary
// of errors and warnings, or the error that stopped it. Like gfix -v -full it releases the
// orphan pages it finds, and says so.
QString validationReport(const QString &path);

} // namespace plat::db
