#pragma once
// The inquiry history of the treatment page: for each answer of the questionnaire
// treatment shown, four lines (the question with its running number, then degree, power and
// side), in each of the three history boxes.

#include "questionnaire/AnswerCodes.h"
#include "questionnaire/QuestionnaireData.h"

#include <QString>
#include <array>

class QLabel;

// One answer's lines in one box; the boxes keep them as a list from the data module's
// HistoryLists (one list per box).
struct InquiryHistoryRow {
    QLabel *question = nullptr;
    QLabel *degree = nullptr;
    QLabel *power = nullptr;
    QLabel *side = nullptr;
    InquiryHistoryRow *next = nullptr;
};

namespace quest {

struct HistoryLine {
    int left = 0, top = 0;
    QString text;
};

// The prefixes of the lines (language texts Degree_L, Power_L, Side_L).
struct HistoryPrefixes {
    QString degree = QStringLiteral("degree: ");
    QString power = QStringLiteral("power: ");
    QString side = QStringLiteral("side: ");
};

// The lines of the number-th answer when the previous lines end at top: the question at
// (left, top + 20), the others 20 px apart at left + 50. top moves on by 80.
std::array<HistoryLine, 4> HistoryAnswerLines(int &top, int left, int number, const QString &question,
                                              const StoredAnswer &answer, const AnswerWords &words,
                                              const HistoryPrefixes &prefixes);

} // namespace quest
