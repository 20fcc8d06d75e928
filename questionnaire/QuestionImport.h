#pragma once
// The question definitions of Inquirer.ini beside the program, with the question texts of
// a language file:
//
//   [count]                    [Question1]
//   count=N                    Meridian=MERIDIAN_A#MERIDIAN_F&
//                              Energy=1#4&
//                              Side=L        (L, P or LP; empty: none)
//                              Power=O       (O acute, X chronic; empty: none)
//                              Color=A9#Red#E11#Green&
//                              Needle=A9#1#E11#3&
//
// The text of question i is the key Question<i> of section [language] of the language's
// file (lang::FileOfLanguage: languages/<name>.lang in the data folder, "English" reads
// default.lang). A question without text in that file is left out. Plain code: reading
// files, no database.

#include "questionnaire/QuestionLists.h"

#include <QList>
#include <QString>

namespace quest {

struct QuestionDefinition {
    QString text;
    MeridianFlags meridians{};
    EnergyFlags energies{};
    QString side, power, color, needle; // the keys as read
};

// The questions that Inquirer.ini (inquirerIni) defines and that have a text in
// languageFile, in the file's order. A missing file, or a count that is no number, gives
// none; so does a file larger than plat::IniFile::kMaxFileBytes, which is not read
// (*tooLargeBytes, when given, is then its size, else 0).
QList<QuestionDefinition> ReadQuestionDefinitions(const QString &inquirerIni, const QString &languageFile,
                                                  qint64 *tooLargeBytes = nullptr);

} // namespace quest
