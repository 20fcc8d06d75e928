/*
 * Builds the four lines one stored answer adds to a history box: the numbered question, then
 * degree, power and side texts behind their language prefixes, at fixed offsets below top.
 */
#include "questionnaire/InquiryHistory.h"

namespace quest {

std::array<HistoryLine, 4> HistoryAnswerLines(int &top, int left, int number, const QString &question,
                                              const StoredAnswer &answer, const AnswerWords &words,
                                              const HistoryPrefixes &prefixes)
{
    std::array<HistoryLine, 4> lines;
    lines[0] = {left, top + 20, QString::number(number) + u' ' + question};
    lines[1] = {left + 50, top + 40, prefixes.degree + DegreeText(answer.degree)};
    lines[2] = {left + 50, top + 60, prefixes.power + PowerText(answer.power, words)};
    lines[3] = {left + 50, top + 80, prefixes.side + SideText(answer.side, words)};
    // top ends at the side line's y, so the next answer's question sits 20 px lower; for example,
    // top 0 gives lines at 20, 40, 60 and 80 and leaves top at 80.
    top += 80;
    return lines;
}

} // namespace quest
