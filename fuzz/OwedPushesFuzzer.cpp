// The owed-push record beside the working database: parsed, written and parsed again to the
// same record.

#include "core/OwedPushes.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const OwedRecord r = ParseOwedRecord(fuzz::bytes(data, size));
    for (const OwedPush &p : r.pushes)
        FUZZ_CHECK(!p.code.isEmpty() && p.code == p.code.trimmed() && r.owes(p.code));
    FUZZ_CHECK(r.codes().size() == r.pushes.size());
    FUZZ_CHECK(ParseOwedRecord(FormatOwedRecord(r)) == r);
    return 0;
}
