#pragma once
// A full validation of database files (what `gfix -v -full` does), run by the embedded engine
// of the test program itself through its service manager: no process is started, and the
// engine's ICU lookup is the program's quick one. The engine needs each file to itself: the
// helpers' attachments to it are let go of first.

#include <QString>
#include <QStringList>

namespace q7test {

// What the validation of each file says, "path: complaint" per line; empty when it finds
// nothing wrong in any of them. Like gfix -v -full, it releases orphan pages it finds (and
// says so).
QString validationComplaints(const QStringList &paths);

} // namespace q7test
