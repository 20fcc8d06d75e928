#include "tests/support/DbValidation.h"

#include "platform/db/Validation.h"
#include "tests/support/DbSupport.h"

namespace q7test {

namespace {

// Whether the report names only warnings: a kill can leave a pointer page's fill bits behind
// its data pages, or a page allocated and not yet used, which the engine's validation counts
// as warnings (not damage) and the engine itself puts right as it writes.
bool warningsAlone(const QString &said)
{
    const QStringList lines = said.split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() < 2 || lines.first() != QLatin1String("Summary of validation errors"))
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines.at(i).startsWith(QLatin1String("Number of")) || !lines.at(i).contains(QLatin1String(" warnings: ")))
            return false;
    return true;
}

} // namespace

QString validationComplaints(const QStringList &paths)
{
    QString complaints;
    for (const QString &path : paths) {
        releaseAttachment(path);
        if (const QString said = plat::db::validationReport(path); !said.isEmpty() && !warningsAlone(said))
            complaints += path + QStringLiteral(": ") + said + u'\n';
    }
    return complaints;
}

} // namespace q7test
