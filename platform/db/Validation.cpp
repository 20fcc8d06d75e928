/*
 * Runs the embedded engine's full validation of one database file in this process and gathers what
 * it finds into a ValidationReport. validationReport prepares the lock folder and the engine, then
 * attaches with a parameter block that asks the attachment to verify pages and records. It then
 * asks for every count in kCounts and sorts each nonzero count into errors or warnings by the
 * wording of its name. A failure to attach or to answer goes into stoppedBy instead, and text()
 * shows that message ahead of any counts.
 */
#include "platform/db/Validation.h"

#include "platform/db/EngineMemory.h"
#include "platform/db/FbInternal.h"

#include <QStringList>
#include <array>
#include <utility>

namespace plat::db {

namespace {

// The counts the engine keeps of a validation, and how gfix names them: errors, then warnings.
const std::pair<char, const char *> kCounts[] = {
    {char(isc_info_page_errors), "database page errors"},
    {char(isc_info_record_errors), "record level errors"},
    {char(isc_info_bpage_errors), "blob page errors"},
    {char(isc_info_dpage_errors), "data page errors"},
    {char(isc_info_ipage_errors), "index page errors"},
    {char(isc_info_ppage_errors), "pointer page errors"},
    {char(isc_info_tpage_errors), "transaction page errors"},
    {char(fb_info_pip_errors), "page information page errors"},
    {char(fb_info_page_warns), "database page warnings"},
    {char(fb_info_record_warns), "record level warnings"},
    {char(fb_info_bpage_warns), "blob page warnings"},
    {char(fb_info_dpage_warns), "data page warnings"},
    {char(fb_info_ipage_warns), "index page warnings"},
    {char(fb_info_ppage_warns), "pointer page warnings"},
    {char(fb_info_tpage_warns), "transaction page warnings"},
    {char(fb_info_pip_warns), "page information page warnings"},
};

// A count is a warning when its name ends in " warnings", as the second half of kCounts does;
// every other count is an error.
bool isWarning(const char *what)
{
    return QLatin1String(what).endsWith(QLatin1String(" warnings"));
}

} // namespace

QString ValidationReport::text() const
{
    // A failed attach or info call wins over any counts, so the summary is then that error message
    // alone.
    if (!stoppedBy.isEmpty())
        return stoppedBy;
    if (errors.isEmpty() && warnings.isEmpty())
        return {};
    // Errors come before warnings, one line per count under the heading.
    return QStringLiteral("Summary of validation errors\n") + (errors + warnings).join(u'\n');
}

ValidationReport validationReport(const QString &path)
{
    ValidationReport report;
    detail::ensureLockFolder();
    detail::KeepSignalHandlers keep;
    prepareEngine();

    // The attachment validates the file before it answers, as gfix has it do.
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    detail::appendDpb(dpb, char(isc_dpb_user_name), QByteArrayLiteral("SYSDBA"));
    // The verify entry has a length byte of 1, then a single byte with the page and record flags
    // ORed together, so validation runs as part of the attach.
    dpb.append(char(isc_dpb_verify)).append(char(1)).append(char(isc_dpb_pages | isc_dpb_records));
    // The zero-length UTF-8 filename entry makes the engine read the name built below from
    // path.toUtf8() as UTF-8.
    dpb.append(char(isc_dpb_utf8_filename)).append(char(0));
    detail::appendDpb(dpb, char(isc_dpb_config), detail::embeddedConfig());
    const QByteArray name = path.toUtf8();
    ISC_STATUS_ARRAY status {};
    isc_db_handle handle = 0;
    // A nonzero result means failure: status holds the engine's error, and there is no handle to
    // detach.
    if (isc_attach_database(status, 0, name.constData(), &handle, short(dpb.size()), dpb.constData())) {
        report.stoppedBy = detail::makeError(status).message();
        return report;
    }

    QByteArray items;
    for (const auto &[item, what] : kCounts)
        items.append(item);
    // The request holds one item byte per count, closed by isc_info_end.
    items.append(char(isc_info_end));
    std::array<char, 1024> answer {};
    if (isc_database_info(status, &handle, short(items.size()), items.constData(), short(answer.size()), answer.data())) {
        report.stoppedBy = detail::makeError(status).message();
    } else {
        // Each answer entry is an item byte, a two-byte little-endian length, then that many value
        // bytes; for example, item, 4, 0 and four value bytes move at on by 7. The loop stops at
        // isc_info_end, at a truncation marker, or at an entry that would run past the 1024-byte
        // buffer.
        for (size_t at = 0; at + 3 <= answer.size() && answer[at] != isc_info_end;) {
            const char item = answer[at];
            const auto length = size_t(isc_vax_integer(answer.data() + at + 1, 2));
            if (item == isc_info_truncated || at + 3 + length > answer.size())
                break;
            const ISC_LONG n = isc_vax_integer(answer.data() + at + 3, short(length));
            // Unknown items and zero counts add nothing, so a clean file leaves both lists empty
            // and text() returns an empty string.
            for (const auto &[known, what] : kCounts)
                if (known == item && n != 0)
                    (isWarning(what) ? report.warnings : report.errors)
                        << QStringLiteral("Number of %1: %2").arg(QLatin1String(what)).arg(n);
            at += 3 + length;
        }
    }
    // The handle is detached after an info failure as well; the result of the detach is not
    // checked.
    isc_detach_database(status, &handle);
    return report;
}

} // namespace plat::db
