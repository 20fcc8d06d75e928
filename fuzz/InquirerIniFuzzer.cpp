// Inquirer.ini (the question definitions beside the program) with a language file of its
// questions' texts, and the lists each question carries: read, and the treatment marks its
// colour and needle lists give, which must stay on the 120 points with known marks.

#include "fuzz/FuzzSupport.h"
#include "questionnaire/InquiryMarks.h"
#include "questionnaire/QuestionImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The same bytes serve as the definitions and as the language file.
    const QByteArray input = fuzz::bytes(data, size);
    const QString ini = fuzz::asFile(input, "Inquirer.ini");
    const QString lang = fuzz::asFile(input, "texts.lang");
    const QList<quest::QuestionDefinition> questions = quest::ReadQuestionDefinitions(ini, lang);
    QStringList colors, needles;
    for (const quest::QuestionDefinition &q : questions) {
        FUZZ_CHECK(!q.text.isEmpty());
        colors << q.color;
        needles << q.needle;
    }
    // The lists also as they stand in the input itself.
    colors << QString::fromLatin1(input);
    needles << QString::fromLatin1(input);
    for (const quest::PointMark &m : quest::ColorMarksFromLists(colors))
        FUZZ_CHECK(m.entry >= 0 && m.entry < treat::kPointCount && m.mark >= treat::pcGreen && m.mark <= treat::pcGray);
    treat::PointDigits none{};
    for (const quest::PointMark &m : quest::NeedleMarksFromLists(needles, none))
        FUZZ_CHECK(m.entry >= 0 && m.entry < treat::kPointCount && (m.mark == 1 || m.mark == 3));
    return 0;
}
