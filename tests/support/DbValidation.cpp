#include "tests/support/DbValidation.h"

#include "platform/db/Validation.h"
#include "tests/support/DbSupport.h"

namespace q7test {

QString validationComplaints(const QStringList &paths)
{
    QString complaints;
    for (const QString &path : paths) {
        releaseAttachment(path);
        if (const QString said = plat::db::validationReport(path); !said.isEmpty())
            complaints += path + QStringLiteral(": ") + said + u'\n';
    }
    return complaints;
}

} // namespace q7test
