#include "platform/db/Validation.h"

#include "platform/db/EngineIcu.h"
#include "platform/db/FbInternal.h"

#include <array>

namespace plat::db {

QString validationReport(const QString &path)
{
    detail::ensureLockFolder();
    detail::KeepSignalHandlers keep;
    prepareEngineIcuLookup();

    ISC_STATUS_ARRAY status {};
    QByteArray spb;
    spb.append(char(isc_spb_version)).append(char(isc_spb_current_version));
    detail::appendDpb(spb, char(isc_spb_user_name), QByteArrayLiteral("SYSDBA"));
    detail::appendDpb(spb, char(isc_spb_config), detail::embeddedConfig());
    isc_svc_handle service = 0;
    char manager[] = "service_mgr";
    if (isc_service_attach(status, 0, manager, &service, short(spb.size()), spb.constData()))
        return QStringLiteral("the engine's service manager: ") + detail::makeError(status).message();

    const QByteArray name = path.toUtf8();
    QByteArray request;
    request.append(char(isc_action_svc_repair));
    request.append(char(isc_spb_dbname));
    request.append(char(name.size() & 0xFF)).append(char((name.size() >> 8) & 0xFF));
    request.append(name);
    request.append(char(isc_spb_options));
    const unsigned options = isc_spb_rpr_validate_db | isc_spb_rpr_full;
    for (int i = 0; i < 4; ++i)
        request.append(char((options >> (8 * i)) & 0xFF));

    // The service answers a damaged file with an error, and may also write lines of output.
    QString said;
    if (isc_service_start(status, &service, nullptr, short(request.size()), request.data())) {
        said = detail::makeError(status).message();
    } else {
        char items[] = {isc_info_svc_to_eof};
        std::array<char, 16384> buffer {};
        for (;;) {
            if (isc_service_query(status, &service, nullptr, 0, nullptr, short(sizeof items), items,
                                  short(buffer.size()), buffer.data())) {
                said += detail::makeError(status).message();
                break;
            }
            const char *p = buffer.data();
            if (*p != isc_info_svc_to_eof)
                break;
            const auto length = unsigned(isc_vax_integer(p + 1, 2));
            if (length == 0)
                break; // the service has no more to say
            said += QString::fromUtf8(p + 3, int(length));
        }
    }
    isc_service_detach(status, &service);
    return said.trimmed();
}

} // namespace plat::db
