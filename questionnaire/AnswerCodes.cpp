/*
 * Turns the interview's answer choices into stored codes, and stored codes into display text, by
 * exact comparison with the header's constants.
 */
#include "questionnaire/AnswerCodes.h"

namespace quest {

int DegreeIndex(const QString &code)
{
    // The index is the position on the scale, so "60" gives 2.
    for (size_t i = 0; i < kDegreeCodes.size(); ++i) {
        if (code == QLatin1String(kDegreeCodes[i]))
            return int(i);
    }
    return -1;
}

QString PowerCode(const AnswerChoice &c)
{
    // Acute is tested first, so a choice with both powers set stores "O ".
    if (c.acute)
        return QLatin1String(kPowerAcute);
    if (c.chronic)
        return QLatin1String(kPowerChronic);
    return {};
}

QString SideCode(const AnswerChoice &c)
{
    // Both sides are tested first, so left and right together give "LP", not "L ".
    if (c.left && c.right)
        return QLatin1String(kSideBoth);
    if (c.left)
        return QLatin1String(kSideLeft);
    if (c.right)
        return QLatin1String(kSideRight);
    return {};
}

bool SideHasLeft(const QString &code)
{
    return code == QLatin1String(kSideLeft) || code == QLatin1String(kSideBoth);
}

bool SideHasRight(const QString &code)
{
    return code == QLatin1String(kSideRight) || code == QLatin1String(kSideBoth);
}

bool AnswerIncomplete(const AnswerChoice &c)
{
    // Without a degree (-1) an answer never counts as incomplete.
    return c.degree >= 0 && (PowerCode(c).isEmpty() || SideCode(c).isEmpty());
}

QString DegreeText(const QString &code)
{
    // For example, "80" gives "80%"; "80 " gives an empty string because it matches no code
    // exactly.
    return DegreeIndex(code) >= 0 ? code + u'%' : QString();
}

QString PowerText(const QString &code, const AnswerWords &w)
{
    if (code == QLatin1String(kPowerAcute))
        return w.acute;
    if (code == QLatin1String(kPowerChronic))
        return w.chronic;
    return {};
}

QString SideText(const QString &code, const AnswerWords &w)
{
    if (code == QLatin1String(kSideBoth))
        return w.both;
    if (code == QLatin1String(kSideLeft))
        return w.left;
    if (code == QLatin1String(kSideRight))
        return w.right;
    return {};
}

} // namespace quest
