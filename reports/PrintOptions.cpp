/*
 * Maps the thirteen print options to their report blocks and converts between tick arrays and
 * queues of block texts. Entries are matched only by exact text, so ticks and a queue agree only
 * when both use blocks built from the same captions. It also writes a queue as its '#' and '&'
 * text, reads it back, and finds the entries that text could not hold.
 */
#include "reports/PrintOptions.h"

namespace reports {

PrintBlocks BlocksOf(const PrintCaptions &c)
{
    // Builds the group-3 blocks. testNeedle and inquirerNeedle share the default caption "needle
    // point", so only the suffix keeps their blocks apart: "needle point(test)" and "needle
    // point(inquirer)".
    const auto suffixed = [](const QString &caption, const QString &suffix) {
        return caption + u'(' + suffix + u')';
    };
    // The brace list follows enum order, so element i is the block of option i.
    return {c.name,
            c.birthday,
            c.registrationDate,
            c.testDate,
            c.circleHist,
            c.hist,
            c.pointHist,
            c.generalGraphics,
            suffixed(c.zoneTreatment, c.test),
            suffixed(c.colorTreatment, c.test),
            suffixed(c.testNeedle, c.test),
            suffixed(c.inquirerColor, c.inquirer),
            suffixed(c.inquirerNeedle, c.inquirer)};
}

QStringList PrintItemsToQueue(const PrintTicks &ticks, const PrintBlocks &blocks)
{
    QStringList queue;
    for (int i = 0; i < kPrintOptionCount; ++i)
        if (ticks[size_t(i)])
            queue.append(blocks[size_t(i)]);
    return queue;
}

PrintTicks QueueToPrintItems(const QStringList &queue, const PrintBlocks &blocks)
{
    PrintTicks ticks{};
    for (int i = 0; i < kPrintOptionCount; ++i)
        ticks[size_t(i)] = queue.contains(blocks[size_t(i)]);
    return ticks;
}

void MergePrintItemsIntoQueue(QStringList &queue, const PrintTicks &ticks, const PrintBlocks &blocks)
{
    for (int i = 0; i < kPrintOptionCount; ++i) {
        const QString &block = blocks[size_t(i)];
        // indexOf finds only the first equal entry, so an unticked block that appears twice loses
        // one copy per call.
        const qsizetype at = queue.indexOf(block);
        if (ticks[size_t(i)] && at < 0)
            queue.append(block);
        else if (!ticks[size_t(i)] && at >= 0)
            queue.removeAt(at);
    }
}

int OptionOfEntry(const QString &entry, const PrintBlocks &blocks)
{
    for (int i = 0; i < kPrintOptionCount; ++i)
        if (blocks[size_t(i)] == entry)
            return i;
    return -1;
}

QString WriteStencilQueue(const QStringList &entries)
{
    QString text;
    for (const QString &e : entries) {
        text += e;
        text += u'#';
    }
    text += u'&';
    return text;
}

QStringList ReadStencilQueue(QStringView text)
{
    QStringList entries;
    qsizetype at = 0;
    // An '&' ends the list only where an entry would begin. "A&B#&" reads as ["A&B"]: the entry
    // runs to the '#' at 3, then the '&' at 4 stops the loop.
    while (at < text.size() && text[at] != u'&') {
        const qsizetype hash = text.indexOf(u'#', at);
        if (hash < 0)
            break; // an entry not closed by "#" does not count
        entries.append(text.mid(at, hash - at).toString());
        at = hash + 1;
    }
    return entries;
}

bool QueueCanHold(const QString &entry)
{
    // These two tests mirror ReadStencilQueue: a '#' would split the entry in two, and a leading
    // '&' would end the list there.
    return !entry.contains(u'#') && !entry.startsWith(u'&');
}

QStringList EntriesQueueCannotHold(const QStringList &entries)
{
    QStringList bad;
    for (const QString &e : entries)
        if (!QueueCanHold(e))
            bad.append(e);
    return bad;
}

} // namespace reports
