#include "tests/support/DbValidation.h"

#include "platform/db/Validation.h"
#include "tests/support/DbSupport.h"

namespace q7test {

QString validationComplaints(const QStringList &paths)
{
    QString complaints;
    for (const QString &path : paths) {
        releaseAttachment(path);
        // Warnings alone are no complaint: a kill can leave a pointer page's fill bits behind
        // its data pages, or a page allocated and not yet used, which the engine puts right
        // as it writes.
        if (const plat::db::ValidationReport report = plat::db::validationReport(path);
            !report.stoppedBy.isEmpty() || !report.errors.isEmpty())
            complaints += path + QStringLiteral(": ") + report.text() + u'\n';
    }
    return complaints;
}

} // namespace q7test
