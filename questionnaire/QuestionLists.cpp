/*
 * Turns the question list formats into meridian and energy flags and into point pairs, and maps
 * colour names and needle values to their codes. ListItems is the shared splitter for meridian and
 * energy lists. ReadPointPairs splits the text itself so that empty items keep their place. No
 * function keeps state.
 */
#include "questionnaire/QuestionLists.h"

namespace quest {

QStringList ListItems(const QString &list)
{
    // Without an "&" the whole text is the body, so "1#4&x" and "1#4" both give the items "1" and
    // "4".
    const qsizetype end = list.indexOf(u'&');
    const QString body = end < 0 ? list : list.left(end);
    return body.split(u'#', Qt::SkipEmptyParts);
}

MeridianFlags ReadMeridianFlags(const QString &list)
{
    MeridianFlags flags{};
    for (const QString &item : ListItems(list)) {
        // Each item is matched against all twelve names, so an unknown name sets no flag and a
        // repeated name only sets the same flag again.
        for (size_t i = 0; i < kMeridianColumns.size(); ++i) {
            if (item == QLatin1String(kMeridianColumns[i]))
                flags[i] = true;
        }
    }
    return flags;
}

EnergyFlags ReadEnergyFlags(const QString &list)
{
    EnergyFlags flags{};
    for (const QString &item : ListItems(list)) {
        // Item "4" sets index 3. "0", "6" and "12" fail the size or range test and are skipped.
        if (item.size() == 1 && item[0] >= u'1' && item[0] <= u'5')
            flags[size_t(item[0].unicode() - u'1')] = true;
    }
    return flags;
}

QList<PointPair> ReadPointPairs(const QString &list)
{
    // Items of a pair list are not skipped when empty: "A9##E11#Green&" keeps A9 without
    // a value rather than pairing A9 with E11.
    const qsizetype end = list.indexOf(u'&');
    const QString body = end < 0 ? list : list.left(end);
    QList<PointPair> pairs;
    if (body.isEmpty())
        return pairs;
    QStringList items = body.split(u'#');
    // "#A9#Red" splits into "", "A9" and "Red". Dropping the leading empty item pairs A9 with Red.
    if (items.first().isEmpty()) // a "#" before the first name
        items.removeFirst();
    // The test i + 1 < size drops a lone name at the end, so "A9#Red#E11" gives only the pair
    // A9/Red.
    for (qsizetype i = 0; i + 1 < items.size(); i += 2)
        pairs.append({items[i], items[i + 1]});
    return pairs;
}

std::optional<uint32_t> ColorFromName(const QString &name)
{
    if (name == QLatin1String("Red"))
        return 0xFFu;
    if (name == QLatin1String("Green") || name == QLatin1String("Greed"))
        return 0x8000u;
    if (name == QLatin1String("Brown"))
        return 0x80u;
    if (name == QLatin1String("Black"))
        return 0x808080u;
    return std::nullopt;
}

int ColorNameCode(const QString &name)
{
    if (name == QLatin1String("Red"))
        return 4;
    if (name == QLatin1String("Green") || name == QLatin1String("Greed"))
        return 3;
    if (name == QLatin1String("Brown"))
        return 5;
    if (name == QLatin1String("Black"))
        return 6;
    return 0;
}

int NeedleKindFromValue(const QString &value)
{
    // An empty value, "3" or " 1" all give 3.
    return value == QLatin1String("1") ? 1 : 3;
}

} // namespace quest
