#pragma once
// The full validation of database files the kill tests ask of every file they leave
// (plat::db::validationReport: what `gfix -v -full` does, in this process). The helpers'
// attachments to each file are let go of first: the engine needs the file to itself.

#include <QString>
#include <QStringList>

namespace q7test {

// What the validation of each file says, "path: complaint" per file; empty when it finds
// no error in any of them (a report of warnings alone is no complaint).
QString validationComplaints(const QStringList &paths);

} // namespace q7test
