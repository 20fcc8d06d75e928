// The stored forms a shared client database holds of a card, which any program with access to
// it can write: the version (core/CardVersion.h) and the values kept beside the row
// (core/CardSync.h). Each is read, written and read again to the same; a version read merges
// with itself into itself and shows a sibling.

#include "core/CardSync.h"
#include "core/CardVersion.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    if (const std::optional<cards::Version> v = cards::decode(bytes)) {
        FUZZ_CHECK(v->shown() != nullptr);
        FUZZ_CHECK(cards::decode(cards::encode(*v)) == v);
        FUZZ_CHECK(cards::merge(*v, *v) == *v);
    }
    if (const auto beside = cards::decodeBesideValues(bytes)) {
        const auto again = cards::decodeBesideValues(cards::encodeBesideValues(*beside));
        FUZZ_CHECK(again.has_value() && again->size() == beside->size());
    }
    return 0;
}
