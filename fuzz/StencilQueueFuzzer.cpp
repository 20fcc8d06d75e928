// The stencil queue text (STENCIL.QUEUE): read, written and read again unchanged; the
// options it ticks and the merge stay within the queue it was given.

#include "fuzz/FuzzSupport.h"
#include "reports/PrintOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const QStringList entries = reports::ReadStencilQueue(text);
    for (const QString &e : entries)
        FUZZ_CHECK(reports::QueueCanHold(e));
    FUZZ_CHECK(reports::ReadStencilQueue(reports::WriteStencilQueue(entries)) == entries);

    const reports::PrintBlocks blocks = reports::BlocksOf(reports::PrintCaptions{});
    const reports::PrintTicks ticks = reports::QueueToPrintItems(entries, blocks);
    QStringList merged = entries;
    reports::MergePrintItemsIntoQueue(merged, ticks, blocks);
    FUZZ_CHECK(merged == entries); // the ticks read from a queue change nothing in it
    return 0;
}
