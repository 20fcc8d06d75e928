// The texts of a test that a working database holds, which an imported database can fill
// with anything: TYPEZONE, the mark lists of COLOR and NEEDLE, and result texts in Rich Text
// Format. Every code read is a digit or "no mark", and what is written from it reads back
// the same.

#include "fuzz/FuzzSupport.h"
#include "treatment/HandZones.h"
#include "treatment/PointTables.h"
#include "treatment/RichText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    const QString text = QString::fromUtf8(bytes);

    const treat::ZoneCodeArray codes = treat::ReadTypeZone(text);
    for (int c : codes)
        FUZZ_CHECK(c >= 0 && c <= 9);
    const QString zones = treat::WriteTypeZone(codes);
    FUZZ_CHECK(zones.size() == 52);
    FUZZ_CHECK(treat::ReadTypeZone(zones) == codes);

    const treat::PointDigits digits = treat::ReadPointMarkList(text);
    treat::PointDigits kept = digits;
    for (int &d : kept) {
        FUZZ_CHECK(d == treat::kNoDigit || (d >= 0 && d <= 9));
        if (d == treat::kNoDigit)
            d = treat::pcBlack;
    }
    const QString list = treat::WritePointMarkList(digits, treat::pcBlack);
    FUZZ_CHECK(list.size() == treat::kPointMarkListLength);
    FUZZ_CHECK(treat::ReadPointMarkList(list) == kept);

    (void)treat::IsRtf(bytes);
    (void)treat::RtfToPlainText(bytes);
    return 0;
}
