#include "tests/support/DbValidation.h"

#include "platform/db/EngineIcu.h"
#include "tests/support/DbSupport.h"

#include <ibase.h>

#include <QByteArray>
#include <array>
#include <csignal>

namespace q7test {

namespace {

// The engine installs handlers of its own on its first use; the test program's stay.
class KeptHandlers {
public:
    KeptHandlers()
    {
        sigaction(SIGINT, nullptr, &interrupt_);
        sigaction(SIGTERM, nullptr, &term_);
    }
    ~KeptHandlers()
    {
        sigaction(SIGINT, &interrupt_, nullptr);
        sigaction(SIGTERM, &term_, nullptr);
    }
    KeptHandlers(const KeptHandlers &) = delete;
    KeptHandlers &operator=(const KeptHandlers &) = delete;

private:
    struct sigaction interrupt_ {};
    struct sigaction term_ {};
};

QString statusText(const ISC_STATUS *status)
{
    QStringList lines;
    std::array<char, 1024> buffer {};
    const ISC_STATUS *cursor = status;
    while (fb_interpret(buffer.data(), unsigned(buffer.size()), &cursor) > 0)
        lines << QString::fromUtf8(buffer.data()).trimmed();
    lines.removeAll(QString());
    return lines.join(u' ');
}

void appendItem(QByteArray &block, char item, const QByteArray &value)
{
    block.append(item);
    block.append(char(value.size()));
    block.append(value);
}

// The validation's output and its error, if any, for one file.
QString validate(const QString &path)
{
    ISC_STATUS_ARRAY status {};
    QByteArray spb;
    spb.append(char(isc_spb_version)).append(char(isc_spb_current_version));
    appendItem(spb, char(isc_spb_user_name), QByteArrayLiteral("SYSDBA"));
    appendItem(spb, char(isc_spb_config), QByteArrayLiteral("Providers = Engine12"));
    isc_svc_handle service = 0;
    char manager[] = "service_mgr";
    if (isc_service_attach(status, 0, manager, &service, short(spb.size()), spb.constData()))
        return QStringLiteral("the engine's service manager: ") + statusText(status);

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

    QString said;
    if (isc_service_start(status, &service, nullptr, short(request.size()), request.data())) {
        said = statusText(status);
    } else {
        // The output, until the service has no more to say.
        char items[] = {isc_info_svc_to_eof};
        std::array<char, 16384> buffer {};
        for (;;) {
            if (isc_service_query(status, &service, nullptr, 0, nullptr, short(sizeof items), items,
                                  short(buffer.size()), buffer.data())) {
                said += statusText(status);
                break;
            }
            const char *p = buffer.data();
            if (*p != isc_info_svc_to_eof)
                break;
            const auto length = unsigned(isc_vax_integer(p + 1, 2));
            said += QString::fromUtf8(p + 3, int(length));
            if (p[3 + length] != isc_info_truncated && length == 0)
                break;
        }
    }
    isc_service_detach(status, &service);
    return said.trimmed();
}

} // namespace

QString validationComplaints(const QStringList &paths)
{
    QString complaints;
    for (const QString &path : paths) {
        releaseAttachment(path);
        QString said;
        {
            KeptHandlers kept;
            plat::db::prepareEngineIcuLookup();
            said = validate(path);
        }
        if (!said.isEmpty())
            complaints += path + QStringLiteral(": ") + said + u'\n';
    }
    return complaints;
}

} // namespace q7test
