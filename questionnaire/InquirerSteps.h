#pragma once
// Steps of the questionnaire's pages that reach the main window's controls; shared by the
// questionnaire's own source files (TForm1 befriends this struct).

#include "questionnaire/AnswerCodes.h"

#include <QString>

class QColor;
class QLabel;
class QWidget;
class TForm1;

struct InquirerSteps {
    // Ties the questionnaire to the data module once it exists: the scroll events of
    // INQUIRER1 and INQUIRER_TREATMENT, and the question grid once the page exists. Each
    // is tied once.
    static void connectData(TForm1 &f);

    // Administration.
    static void showPasswordEntry(TForm1 &f);
    static void openAdministration(TForm1 &f);
    // The language of the entry chosen in the language box.
    static QString boxLanguage(TForm1 &f);
    static void clearEditorBoxes(TForm1 &f);
    static void clearEditor(TForm1 &f); // text and boxes; the memo keeps its text
    static void fillEditor(TForm1 &f);  // from the current question
    // After the question list was narrowed: the editor shows the current question, or
    // nothing when there is none.
    static void showCurrentQuestionInEditor(TForm1 &f);
    // Insert (a new question) and change (the current one): the editor's question, when
    // it is valid, written to the questions of the language chosen.
    static void saveQuestion(TForm1 &f, bool insert);

    // Interview.
    static void connectInterview(TForm1 &f);
    static void setInterviewControlsEnabled(TForm1 &f, bool on);
    static void resetAnswerSelectors(TForm1 &f);
    static void layoutQuestionCounter(TForm1 &f);
    static void loadBodyPictures(TForm1 &f, bool man);
    static quest::AnswerChoice currentChoice(TForm1 &f);
    static void applyQuestionPresets(TForm1 &f, bool firstQuestion);
    static void showBufferedAnswer(TForm1 &f);
    static bool findBufferedAnswer(TForm1 &f);
    static void storeAnswer(TForm1 &f, bool insert);
    // The step of previous, next and accept; false when the answer shown is incomplete.
    static bool storeCurrentAnswer(TForm1 &f, bool removeWhenNoDegree);
    static void showCurrentQuestion(TForm1 &f);
    static void move(TForm1 &f, int step);
    static void chooseDegree(TForm1 &f, int index);
    static void clearDegree(TForm1 &f, int index);
    static void chooseSide(TForm1 &f, bool left, bool chosen);
    // An invalid colour is the page's own text colour.
    static void setCaptionColor(QLabel *caption, const QColor &color);
};
