// The interview: answers in the buffer, moving between questions, presets, acceptance into
// INQUIRER_TREATMENT and INQUIRER_CLIENT, and the buffer that belongs to one client.

#include "tests/questionnaire/QuestionnaireFixture.h"

#include "core/DataModule1.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "questionnaire/InterviewPictures.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace q7test;

namespace {

// Fixture in which every test starts on the base fixture with client "Q71" added, the ID_CLIENT
// that all stored rows are checked against.
class Interview : public QuestionnaireFixture {
protected:
    // Runs the base setup before adding the client, so the client is added to the fixture the base
    // has just prepared.
    void SetUp() override
    {
        QuestionnaireFixture::SetUp();
        addClient("Q71");
    }

    QLabel *label(const char *name) const { return ctl<QLabel>(name); }
    bool shown(const char *name) const { return !ctl<QWidget>(name)->isHidden(); }
    // Reads three page counters; the expectations make the third the second minus the first, e.g.
    // 12 - 9 = 3, and 0 - 1 = -1 when there are no questions.
    QStringList counters() const
    {
        return {label("spSkinStdLabel12_L")->text(), label("spSkinStdLabel14_L")->text(),
                label("spSkinStdLabel17_L")->text()};
    }
    QString question() const { return label("spSkinStdLabel6_LL")->text(); }

    // Chooses an answer on the page: degree 0..4 (100..20), acute or chronic, sides.
    static void answer(int degree, bool acute, bool left, bool right)
    {
        // Degree buttons indexed by degree: index d stores 100 - 20*d, so 0 gives "100" and 2
        // gives "60". degree must lie in 0..4 because the index is not checked.
        const std::array<void (TForm1::*)(), 5> degrees{&TForm1::Image5_LClick, &TForm1::Image6_LClick,
                                                        &TForm1::Image7_LClick, &TForm1::Image8_LClick,
                                                        &TForm1::Image9_LClick};
        (Form1->*degrees[size_t(degree)])();
        // Acute stores power "O " and chronic stores "X ".
        if (acute)
            Form1->spSkinStdLabel18_LClick();
        else
            Form1->spSkinStdLabel27_LClick();
        // Each side click only adds a side: left gives "L ", right gives "P ", and both give "LP".
        // The helper never clears a side.
        if (left)
            Form1->Image17_LClick();
        if (right)
            Form1->Image18_LClick();
    }
    // Answers the questions from the one shown on, moving on after each but the last.
    static void answerQuestions(int count)
    {
        // Answer i gets degree i % 5, acute when i is even, always left, and right when i % 3 ==
        // 0. For i = 0 that is "100", "O ", "LP"; i = 2 gives 60, acute, left, unless the
        // question's preset overrides it.
        for (int i = 0; i < count; ++i) {
            answer(i % 5, i % 2 == 0, true, i % 3 == 0);
            // The last answer is left shown without a move, so only a later move or an acceptance
            // stores it.
            if (i + 1 < count)
                Form1->spSkinButton5_LClick();
        }
    }
    static int bufferRows() { return scalar("SELECT COUNT(*) FROM INQUIRER_BUFER").toInt(); }
    static QList<QVariantList> bufferAnswers()
    {
        return rows("SELECT ID_CLIENT, ID_INQUIRER, DEGREE, POWER, SIDE, LANGUAGE FROM INQUIRER_BUFER "
                    "ORDER BY ID_INQUIRER");
    }
};

} // namespace

// Opening the interview, refusing an acceptance with too few answers, then accepting ten in one
// commit and once per day.
TEST_F(Interview, TenAnswersAcceptedGiveOneTreatmentAndTenAnswersInOneCommit)
{
    Form1->spSkinSpeedButton5Click();
    EXPECT_EQ(Form1->PageCode, pcInterview);
    EXPECT_TRUE(ctl<QWidget>("spSkinPanel5")->isVisibleTo(Form1));
    EXPECT_FALSE(ctl<QWidget>("PasswordPanel")->isVisibleTo(Form1));
    // On the first question of twelve, eleven remain.
    EXPECT_EQ(counters(), (QStringList{"1", "12", "11"}));
    EXPECT_EQ(question(), "Question 1");
    EXPECT_TRUE(ctl<QWidget>("spSkinButton6_L")->isEnabled());

    // Nine answers are not enough; nothing is stored.
    answerQuestions(9);
    EXPECT_EQ(counters(), (QStringList{"9", "12", "3"}));
    // Empties the asked dialogs so messages() holds only what the next click shows.
    plat::clearAskedDialogs();
    Form1->spSkinButton6_LClick();
    EXPECT_EQ(messages(), QStringList{"Not enough answers"});
    // The count is 9 although only eight moves were made, so the ninth shown answer is counted
    // too. Still no treatment or client rows exist.
    EXPECT_EQ(Form1->AnswerCount, 9);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INQUIRER_TREATMENT").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INQUIRER_CLIENT").toInt(), 0);

    // The tenth answer is stored by the acceptance itself.
    Form1->spSkinButton5_LClick();
    answer(1, false, false, true);
    plat::clearAskedDialogs();
    Form1->spSkinButton6_LClick();
    EXPECT_EQ(messages(), QStringList{"Congratulations! Your answers were successfully accepted"});
    // Every stored DATE_INQUIRER is the day's midnight, not the time of acceptance.
    const QString midnight = "2026-12-11 00:00:00";
    EXPECT_EQ(rows("SELECT ID_CLIENT, DATE_INQUIRER, LANGUAGE, ZONE, POINT, NEED FROM INQUIRER_TREATMENT"),
              (QList<QVariantList>{{"Q71", midnight, "ENGLISH", "", "", ""}}));
    const QList<QVariantList> answers =
        rows("SELECT ID, ID_CLIENT, ID_INQUIRER, DATE_INQUIRER, LANGUAGE, DEGREE, POWER, SIDE FROM INQUIRER_CLIENT "
             "ORDER BY ID_INQUIRER");
    ASSERT_EQ(answers.size(), 10);
    // The ten INQUIRER_CLIENT IDs must all differ, which the set size checks.
    QSet<QString> keys;
    for (const QVariantList &a : answers) {
        keys.insert(a[0].toString());
        EXPECT_EQ(a[1], "Q71");
        EXPECT_EQ(a[3], midnight);
        EXPECT_EQ(a[4], "ENGLISH");
    }
    EXPECT_EQ(keys.size(), 10);
    // Question 1: 100 %, acute, left and right; question 2 keeps its own preset (chronic,
    // left); question 3 its own (acute, both); question 10: 80 %, chronic, right.
    EXPECT_EQ(answers[0].mid(5), (QVariantList{"100", "O ", "LP"}));
    // The pattern asked for 80 %, chronic, left only. The stored power and side match question 2's
    // own preset, so the preset wins over the clicks.
    EXPECT_EQ(answers[1].mid(5), (QVariantList{"80", "X ", "L "}));
    // The pattern gave left only (2 % 3 != 0), but question 3's preset stores both sides, "LP".
    EXPECT_EQ(answers[2].mid(5), (QVariantList{"60", "O ", "LP"}));
    EXPECT_EQ(answers[9].mid(5), (QVariantList{"80", "X ", "P "}));
    // Counting through committed() shows both tables' rows were committed by the acceptance.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM INQUIRER_CLIENT").toInt(), 10);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM INQUIRER_TREATMENT").toInt(), 1);
    // The page and the buffer stay.
    EXPECT_EQ(Form1->PageCode, pcInterview);
    // The acceptance keeps the page and its ten buffered rows, which the next-day acceptance
    // reuses.
    EXPECT_EQ(bufferRows(), 10);

    // A second acceptance the same day is refused; the next day it is taken.
    plat::clearAskedDialogs();
    Form1->spSkinButton6_LClick();
    EXPECT_EQ(messages(), QStringList{"It is impossible to accept your answers, because you have already answered "
                                      "the questions today"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INQUIRER_CLIENT").toInt(), 10);
    // Moves the clock one day ahead: 24 * 3600 * 1000 = 86 400 000 ms.
    plat::Clock::advance(24 * 3600 * 1000);
    plat::clearAskedDialogs();
    Form1->spSkinButton6_LClick();
    EXPECT_EQ(messages(), QStringList{"Congratulations! Your answers were successfully accepted"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INQUIRER_TREATMENT WHERE DATE_INQUIRER = '2026-12-12'").toInt(), 1);
    // The kept buffer gives a second treatment and ten more answers dated the new day.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INQUIRER_CLIENT WHERE DATE_INQUIRER = '2026-12-12'").toInt(), 10);
}

// Answers begun before midnight and accepted after it are all dated with the acceptance day.
TEST_F(Interview, AnInterviewAcrossMidnightStaysWithItsTreatment)
{
    plat::Clock::set(QDateTime(QDate(2026, 12, 11), QTime(23, 50)));
    Form1->spSkinSpeedButton5Click();
    answerQuestions(6);
    // Stores the sixth answer and moves to question 7. The next four answers restart the pattern
    // at i = 0 for questions 7 to 10.
    Form1->spSkinButton5_LClick();
    plat::Clock::set(QDateTime(QDate(2026, 12, 12), QTime(0, 5)));
    answerQuestions(4);
    Form1->spSkinButton6_LClick();
    EXPECT_EQ(rows("SELECT DATE_INQUIRER FROM INQUIRER_TREATMENT"), (QList<QVariantList>{{"2026-12-12 00:00:00"}}));
    EXPECT_EQ(rows("SELECT DATE_INQUIRER, COUNT(*) FROM INQUIRER_CLIENT GROUP BY DATE_INQUIRER"),
              (QList<QVariantList>{{"2026-12-12 00:00:00", "10"}}));
}

// Opening the interview removes stale buffer rows, and acceptance takes only this client's rows.
TEST_F(Interview, TheBufferHoldsOnlyThisInterviewsAnswers)
{
    // Rows left by an earlier run (another client, this client on another day) ...
    exec("INSERT INTO INQUIRER_BUFER (ID_CLIENT, ID_INQUIRER, DATE_INQUIRER, DEGREE, POWER, SIDE, LANGUAGE) "
         "VALUES ('Q99', 1, '2026-12-01', '20', 'O ', 'L ', 'ENGLISH')");
    exec("INSERT INTO INQUIRER_BUFER (ID_CLIENT, ID_INQUIRER, DATE_INQUIRER, DEGREE, POWER, SIDE, LANGUAGE) "
         "VALUES ('Q71', 4, '2026-12-01', '20', 'O ', 'L ', 'ENGLISH')");
    Form1->spSkinSpeedButton5Click();
    // Both inserted rows are gone, including this client's own row from another day, and the
    // removal is committed.
    EXPECT_EQ(bufferRows(), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM INQUIRER_BUFER").toInt(), 0);
    answerQuestions(10);
    // ... and one that another client's work would leave while this interview runs.
    exec("INSERT INTO INQUIRER_BUFER (ID_CLIENT, ID_INQUIRER, DATE_INQUIRER, DEGREE, POWER, SIDE, LANGUAGE) "
         "VALUES ('Q99', 11, '2026-12-11', '40', 'X ', 'P ', 'ENGLISH')");
    // Refreshes the buffer dataset so it also holds the row inserted behind it.
    DataModule1->Bufer->Refresh();
    Form1->spSkinButton6_LClick();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INQUIRER_CLIENT").toInt(), 10);
    // The other client's row in the buffer is not accepted.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INQUIRER_CLIENT WHERE ID_CLIENT <> 'Q71'").toInt(), 0);

    // Pressing the interview button again starts over with an empty buffer; leaving the
    // page empties it as well.
    Form1->spSkinButton5_LClick();
    answer(0, true, true, false);
    // Reopening the page mid-interview clears the buffer and the count and returns to question 1.
    Form1->spSkinSpeedButton5Click();
    EXPECT_EQ(bufferRows(), 0);
    EXPECT_EQ(Form1->AnswerCount, 0);
    EXPECT_EQ(counters(), (QStringList{"1", "12", "11"}));
    answer(0, true, true, false);
    Form1->spSkinButton5_LClick();
    EXPECT_EQ(bufferRows(), 1);
    // Leaving the page through another page button empties the buffer, and the committed count
    // proves it.
    Form1->spSkinSpeedButton1Click();
    EXPECT_EQ(committed("SELECT COUNT(*) FROM INQUIRER_BUFER").toInt(), 0);
}

// Moving in either direction stores, updates or removes the answer shown before the move.
TEST_F(Interview, MovingStoresChangesAndRemovesTheShownAnswer)
{
    Form1->spSkinSpeedButton5Click();
    // Previous on the first question does not move but stores the answer shown.
    answer(2, true, true, false);
    // On question 1, Previous stays put but still writes the 60 % acute left answer.
    Form1->spSkinButton4_LClick();
    EXPECT_EQ(counters(), (QStringList{"1", "12", "11"}));
    EXPECT_EQ(bufferAnswers(), (QList<QVariantList>{{"Q71", "1", "60", "O ", "L ", "ENGLISH"}}));

    // Coming back shows the stored answer; a change updates the same row.
    Form1->spSkinButton5_LClick();
    EXPECT_EQ(question(), "Question 2");
    // Image10_L to Image14_L mark the chosen degree of buttons Image5_L to Image9_L.
    // Image15_L/Image16_L mark acute/chronic and Image19_L/Image20_L mark left/right.
    EXPECT_FALSE(shown("Image10_L") || shown("Image12_L")); // nothing chosen on question 2
    Form1->spSkinButton4_LClick();
    EXPECT_TRUE(shown("Image12_L"));
    EXPECT_FALSE(shown("Image7_L"));
    EXPECT_TRUE(shown("Image15_L"));
    EXPECT_FALSE(shown("Image16_L"));
    EXPECT_TRUE(shown("Image19_L"));
    EXPECT_FALSE(shown("Image20_L"));
    // Adding right and changing to 80 % updates the existing row for question 1; AnswerCount stays
    // 1.
    Form1->Image18_LClick();
    Form1->Image6_LClick();
    Form1->spSkinButton5_LClick();
    EXPECT_EQ(bufferAnswers(), (QList<QVariantList>{{"Q71", "1", "80", "O ", "LP", "ENGLISH"}}));
    EXPECT_EQ(Form1->AnswerCount, 1);

    // A degree without a side is refused and the page stays.
    Form1->spSkinButton5_LClick(); // question 3 (presets acute and both)
    Form1->spSkinButton5_LClick(); // question 4
    EXPECT_EQ(question(), "Question 4");
    // 20 % and acute with no side chosen is incomplete, so the move is refused.
    Form1->Image9_LClick();
    Form1->spSkinStdLabel18_LClick();
    plat::clearAskedDialogs();
    Form1->spSkinButton5_LClick();
    EXPECT_EQ(messages(), QStringList{"Incorrect record"});
    EXPECT_EQ(question(), "Question 4");
    EXPECT_EQ(Form1->AnswerCount, 1);

    // Clearing the degree of an answered question removes its answer; a side or power
    // without a degree is not stored.
    Form1->Image14_LClick();
    Form1->spSkinButton4_LClick();
    Form1->spSkinButton4_LClick();
    Form1->spSkinButton4_LClick();
    EXPECT_EQ(question(), "Question 1");
    // Clicking the 80 % mark clears the degree, so the move deletes question 1's buffered row.
    Form1->Image11_LClick(); // clears 80 %
    Form1->spSkinButton5_LClick();
    EXPECT_EQ(bufferRows(), 0);
    EXPECT_EQ(Form1->AnswerCount, 0);
}

// A question with a preset shows its preset power and side with those controls disabled, whatever
// the buffer holds.
TEST_F(Interview, AQuestionsOwnPowerAndSideAreShownLocked)
{
    // A buffered answer that disagrees with the preset of question 2 (chronic, left).
    Form1->spSkinSpeedButton5Click();
    // Question 1 is answered 100 %, acute and right. The move shows question 2's preset of chronic
    // and left instead.
    answer(0, true, false, true);
    Form1->spSkinButton5_LClick();
    EXPECT_EQ(question(), "Question 2");
    EXPECT_TRUE(shown("Image16_L"));
    EXPECT_FALSE(shown("Image15_L"));
    EXPECT_TRUE(shown("Image19_L"));
    EXPECT_TRUE(shown("Image18_L"));
    for (const char *locked : {"spSkinStdLabel18_L", "spSkinStdLabel27_L", "Image17_L", "Image18_L", "Image19_L",
                               "Image20_L"})
        EXPECT_FALSE(ctl<QWidget>(locked)->isEnabled()) << locked;
    // Only question 1's row exists here, so this update changes just that row.
    exec("UPDATE INQUIRER_BUFER SET POWER = 'O ', SIDE = 'P '");
    Form1->Image5_LClick();
    Form1->spSkinButton5_LClick();
    // Makes question 2's stored row disagree with its preset. The refresh lets the page read that
    // row.
    exec("UPDATE INQUIRER_BUFER SET POWER = 'O ', SIDE = 'P ' WHERE ID_INQUIRER = 2");
    DataModule1->Bufer->Refresh();
    Form1->spSkinButton4_LClick();
    // Returning to question 2 still shows chronic and left from the preset, not the buffer's "O "
    // and "P ".
    EXPECT_TRUE(shown("Image16_L"));
    EXPECT_TRUE(shown("Image19_L"));
    EXPECT_FALSE(shown("Image20_L"));
    // Question 1 has none: everything is free again.
    Form1->spSkinButton4_LClick();
    for (const char *free : {"spSkinStdLabel18_L", "spSkinStdLabel27_L", "Image17_L", "Image18_L"})
        EXPECT_TRUE(ctl<QWidget>(free)->isEnabled()) << free;
}

// Real mouse clicks go through the widgets, so disabled preset controls drop them, unlike direct
// slot calls.
TEST_F(Interview, ALockedPresetIgnoresRealClicks)
{
    const auto click = [this](const char *name) { QTest::mouseClick(ctl<QWidget>(name), Qt::LeftButton); };
    Form1->spSkinSpeedButton5Click();
    // Question 1 has no preset: clicks choose.
    for (const char *choice : {"Image5_L", "spSkinStdLabel27_L", "Image17_L", "Image18_L"})
        click(choice);
    EXPECT_TRUE(shown("Image10_L"));
    EXPECT_TRUE(shown("Image16_L"));
    EXPECT_TRUE(shown("Image19_L"));
    EXPECT_TRUE(shown("Image20_L"));
    // Label106 selects acute as its caption does, which replaces chronic.
    click("Label106"); // the tick box answers like its caption
    EXPECT_TRUE(shown("Image15_L"));
    EXPECT_FALSE(shown("Image16_L"));
    Form1->spSkinButton5_LClick();

    // Question 2 is chronic and left by itself: its power and side ignore every click.
    ASSERT_EQ(question(), "Question 2");
    // The degree is not locked, so 80 % is taken on question 2.
    click("Image6_L");
    for (const char *locked : {"spSkinStdLabel18_L", "Label106", "Image18_L", "Image19_L"})
        click(locked);
    EXPECT_TRUE(shown("Image16_L"));
    EXPECT_FALSE(shown("Image15_L"));
    EXPECT_TRUE(shown("Image19_L"));
    EXPECT_FALSE(shown("Image20_L"));
    Form1->spSkinButton5_LClick();
    // Question 1 keeps acute from Label106 and both sides; question 2 stores its preset.
    EXPECT_EQ(bufferAnswers(), (QList<QVariantList>{{"Q71", "1", "100", "O ", "LP", "ENGLISH"},
                                                    {"Q71", "2", "80", "X ", "L ", "ENGLISH"}}));
}

TEST_F(Interview, AssistiveTechnologyReadsTheQuestionAndItsComment)
{
    // The angle brackets must come back as written in the accessible name. The refresh makes the
    // table read the new comment.
    exec("UPDATE INQUIRER1 SET COMMENTS = 'Since <when>?' WHERE TEXT = 'Question 2'");
    DataModule1->Inquirer1Table->Refresh();
    const auto read = [this](const char *name) {
        return QAccessible::queryAccessibleInterface(ctl<QWidget>(name))->text(QAccessible::Name);
    };
    Form1->spSkinSpeedButton5Click();
    EXPECT_EQ(read("spSkinStdLabel6_LL"), "Question 1");
    EXPECT_EQ(read("Label58_L"), "");
    Form1->spSkinButton5_LClick();
    EXPECT_EQ(read("spSkinStdLabel6_LL"), "Question 2");
    EXPECT_EQ(read("Label58_L"), "Since <when>?");
}

TEST_F(Interview, TheChosenSideIsShownInBlue)
{
    // Gives the form a real size and processes events so the captions are laid out before grab()
    // paints them.
    Form1->resize(1100, 700);
    Form1->spSkinSpeedButton5Click();
    QApplication::processEvents();
    const auto blueInk = [this](const char *caption) {
        const QImage img = ctl<QWidget>(caption)->grab().toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // A pixel counts as blue ink when blue is above 180 and red and green are below
                // 90.
                if (c.blue() > 180 && c.red() < 90 && c.green() < 90)
                    return true;
            }
        return false;
    };
    EXPECT_FALSE(blueInk("spSkinStdLabel19_L"));
    Form1->Image17_LClick();
    EXPECT_TRUE(blueInk("spSkinStdLabel19_L"));
    EXPECT_FALSE(blueInk("spSkinStdLabel20_L"));
    // Clicking the left mark clears the left side, and its caption loses the blue.
    Form1->Image19_LClick();
    EXPECT_FALSE(blueInk("spSkinStdLabel19_L"));
}

// Side captions must keep the language font through colour changes and page moves, not fall back
// to the application font.
TEST_F(Interview, ASideCaptionKeepsTheLanguageFontAfterBeingBlue)
{
    // The application's font differs from the language's in size, so that a caption falling
    // back to it shows.
    struct AppFont {
        // Restores the application font when the test ends, so later tests see the usual font.
        QFont saved = QApplication::font();
        ~AppFont() { QApplication::setFont(saved); }
    } appFont;
    QApplication::setFont(QFont(appFont.saved.family(), 15));
    const auto shown = [](QLabel *l) {
        // Polishes the label so its font reflects style and palette changes. QFontInfo then
        // reports the font actually resolved.
        l->ensurePolished();
        const QFontInfo info(l->font());
        return info.family() + u' ' + QString::number(info.pointSizeF());
    };
    const QFontInfo language(Form1->LanguageFont);
    const QString languageFont = language.family() + u' ' + QString::number(language.pointSizeF());
    Form1->spSkinSpeedButton5Click();
    QLabel *left = label("spSkinStdLabel19_L");
    QLabel *right = label("spSkinStdLabel20_L");
    struct Step {
        const char *what;
        void (TForm1::*click)();
    };
    // After each step, both captions are compared with the resolved language font; the step name
    // says which step failed.
    for (const Step &s : {Step{"blue", &TForm1::Image17_LClick}, Step{"back", &TForm1::Image19_LClick},
                          Step{"right blue", &TForm1::Image18_LClick}, Step{"next question", &TForm1::spSkinButton5_LClick}}) {
        (Form1->*s.click)();
        EXPECT_EQ(shown(left), languageFont) << s.what;
        EXPECT_EQ(shown(right), languageFont) << s.what;
    }
}

TEST_F(Interview, TheBodyPicturesFollowTheClientsSex)
{
    const auto pictureOf = [](const char *label) { return Form1->findChild<QLabel *>(label)->pixmap().toImage(); };
    const auto file = [](bool man, bool left, bool on) {
        return QImage(plat::programDir() + u'/' + quest::BodyPictureFile(man, left, on))
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    // Only sex "1" uses the man's pictures; "2" and an empty sex use the other set. The client IDs
    // become "Q81", "Q82" and "Q8".
    for (const char *sex : {"1", "2", ""}) {
        addClient(QStringLiteral("Q8%1").arg(sex), QString::fromLatin1(sex));
        Form1->spSkinSpeedButton5Click();
        const bool man = QLatin1String(sex) == QLatin1String("1");
        EXPECT_EQ(pictureOf("Image17_L").convertToFormat(QImage::Format_ARGB32_Premultiplied), file(man, true, false))
            << sex;
        EXPECT_EQ(pictureOf("Image20_L").convertToFormat(QImage::Format_ARGB32_Premultiplied), file(man, false, true))
            << sex;
        // The right halves begin where the left ones end.
        EXPECT_EQ(ctl<QWidget>("Image18_L")->x(), ctl<QWidget>("Image17_L")->geometry().right() + 1);
    }
}

// A language with no questions leaves the counters at "1", "0" and "-1". Moves, answers and
// acceptance then change nothing.
TEST_F(Interview, WithoutQuestionsNothingMovesAndNothingIsStored)
{
    // A language name with no questions empties the interview.
    Form1->CurrentLanguage = QStringLiteral("Klingon");
    Form1->spSkinSpeedButton5Click();
    EXPECT_EQ(counters(), (QStringList{"1", "0", "-1"}));
    EXPECT_EQ(question(), "");
    answer(0, true, true, true);
    Form1->spSkinButton5_LClick();
    Form1->spSkinButton4_LClick();
    EXPECT_EQ(counters(), (QStringList{"1", "0", "-1"}));
    plat::clearAskedDialogs();
    Form1->spSkinButton6_LClick();
    EXPECT_EQ(messages(), QStringList{"Not enough answers"});
    EXPECT_EQ(bufferRows(), 0);
}
