#pragma once
// The answer codes of the interview, as INQUIRER_BUFER and INQUIRER_CLIENT keep them, and
// their display texts. Codes are compared exactly as written here, trailing blank included.
//   DEGREE  "100" "80" "60" "40" "20"   per cent
//   POWER   "O " acute, "X " chronic
//   SIDE    "L " left, "P " right, "LP" both
// Plain code: the interview, the inquiry history and the reports read the same codes.

#include <QString>
#include <array>

namespace quest {

// The degrees from the top of the scale down.
inline constexpr std::array<const char *, 5> kDegreeCodes{"100", "80", "60", "40", "20"};
inline constexpr const char *kPowerAcute = "O ";
inline constexpr const char *kPowerChronic = "X ";
inline constexpr const char *kSideLeft = "L ";
inline constexpr const char *kSideRight = "P ";
inline constexpr const char *kSideBoth = "LP";

// The position of a degree code on the scale (0 for "100" ... 4 for "20"); -1 for any other text.
int DegreeIndex(const QString &code);

// One answer as the practitioner chose it on the interview page.
struct AnswerChoice {
    int degree = -1; // 0..4 on the scale, -1: none
    bool acute = false, chronic = false;
    bool left = false, right = false;
};
// The codes of a choice: power "O " (acute wins when both are set), "X " or "" for none;
// side "LP", "L ", "P " or "".
QString PowerCode(const AnswerChoice &c);
QString SideCode(const AnswerChoice &c);
// The hands a side code names: "L " and "LP" the left, "P " and "LP" the right.
bool SideHasLeft(const QString &code);
bool SideHasRight(const QString &code);
// A degree was chosen but the power or the side is missing.
bool AnswerIncomplete(const AnswerChoice &c);

// The words the history shows for the codes (the captions of the interview page and the
// language text Both).
struct AnswerWords {
    QString acute = QStringLiteral("less than two weeks");
    QString chronic = QStringLiteral("over two weeks");
    QString left = QStringLiteral("left");
    QString right = QStringLiteral("right");
    QString both = QStringLiteral("both");
};
// "20%" .. "100%" for the five codes; "" for any other text.
QString DegreeText(const QString &code);
QString PowerText(const QString &code, const AnswerWords &w);
QString SideText(const QString &code, const AnswerWords &w);

} // namespace quest
