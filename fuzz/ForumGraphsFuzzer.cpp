// The forum list graphs.txt, as the forum's server leaves it: every line an entry, or an
// error naming the line that does not convert and an empty list.

#include "fuzz/FuzzSupport.h"
#include "online/ForumGraphs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content = fuzz::bytes(data, size);
    for (const QLocale &locale : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QList<TForumGraph> list;
        QString error;
        if (ParseForumGraphs(content, &list, &error, locale)) {
            FUZZ_CHECK(error.isEmpty());
            for (const TForumGraph &g : list)
                FUZZ_CHECK(!g.ClientName.contains(u' '));
        } else {
            FUZZ_CHECK(list.isEmpty() && !error.isEmpty());
        }
    }
    return 0;
}
