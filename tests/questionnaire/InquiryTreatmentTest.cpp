// The questionnaire's side of the treatment page: the inquiry view of the three tabs and
// the history of the answers of the questionnaire treatment shown.

#include "tests/questionnaire/QuestionnaireFixture.h"

#include "core/DataModule1.h"
#include "questionnaire/InquiryHistory.h"

#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>

using namespace q7test;

namespace {

const QDateTime kDay(QDate(2026, 12, 1), QTime(0, 0));
const QDateTime kOtherDay(QDate(2026, 12, 5), QTime(0, 0));

class InquiryTreatment : public QuestionnaireFixture {
public:
    struct Line {
        int left, top;
        QString text;
        bool operator==(const Line &) const = default;
    };

protected:
    void SetUp() override
    {
        QuestionnaireFixture::SetUp();
        addClient("Q71");
    }

    static void addTreatment(const QDateTime &day, const QString &language = QStringLiteral("ENGLISH"),
                             const QString &client = QStringLiteral("Q71"))
    {
        exec("INSERT INTO INQUIRER_TREATMENT (ID_CLIENT, DATE_INQUIRER, LANGUAGE, ZONE, POINT, NEED) "
             "VALUES (?, ?, ?, '', '', '')",
             {client, day, language});
    }
    static void addAnswer(int id, int question, const QDateTime &day, const char *degree, const char *power,
                          const char *side, const QString &client = QStringLiteral("Q71"))
    {
        exec("INSERT INTO INQUIRER_CLIENT (ID, ID_CLIENT, ID_INQUIRER, DATE_INQUIRER, LANGUAGE, DEGREE, POWER, SIDE) "
             "VALUES (?, ?, ?, ?, 'ENGLISH', ?, ?, ?)",
             {id, client, question, day, QLatin1String(degree), QLatin1String(power), QLatin1String(side)});
    }
    // The client's treatments shown as the treatment page's opener shows them (client and
    // language), on the row of that day.
    static void showTreatmentsOf(const QDateTime &day)
    {
        DataModule1->Inquirer_Treatment->setFilter(
            "UPPER(ID_CLIENT) = UPPER(CAST(? AS VARCHAR(100))) AND LANGUAGE = ?", {QStringLiteral("Q71"), "ENGLISH"});
        DataModule1->Inquirer_Treatment->Locate("DATE_INQUIRER", {day});
        DataModule1->Inquirer_Client->Refresh();
    }

    QList<Line> lines(const char *box) const
    {
        QList<Line> out;
        const QWidget *rows = ctl<QScrollArea>(box)->widget();
        for (QLabel *l : rows->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            out << Line{l->x(), l->y(), l->text()};
        std::sort(out.begin(), out.end(), [](const Line &a, const Line &b) { return a.top < b.top; });
        return out;
    }
};

void PrintTo(const QList<InquiryTreatment::Line> &lines, std::ostream *os)
{
    for (const auto &l : lines)
        *os << "\n  (" << l.left << ", " << l.top << ") " << l.text.toStdString();
}

} // namespace

TEST_F(InquiryTreatment, TheHistoryShowsTheFirstRunOfTheTreatmentDaysAnswersInEachBox)
{
    addTreatment(kDay);
    addAnswer(1, 1, kDay, "60", "O ", "LP");
    addAnswer(2, 2, kDay, "100", "X ", "L ");
    addAnswer(3, 3, kOtherDay, "20", "O ", "P ");
    addAnswer(4, 4, kDay, "40", "O ", "P "); // after an answer of another day: not shown
    addAnswer(5, 5, kDay, "40", "O ", "P ", "Q72"); // another client's
    showTreatmentsOf(kDay);
    Form1->FreeInquiryHistory();
    Form1->BuildInquiryHistory();
    const QList<Line> expected{
        {10, 20, "1 Question 1"}, {60, 40, "degree: 60%"}, {60, 60, "power: less than two weeks"},
        {60, 80, "side: both"},   {10, 100, "2 Question 2"}, {60, 120, "degree: 100%"},
        {60, 140, "power: over two weeks"}, {60, 160, "side: left"},
    };
    for (const char *box : {"InquirerBox", "InquirerBox2", "InquirerBox3"})
        EXPECT_EQ(lines(box), expected) << box;
    EXPECT_EQ(DataModule1->HistoryCount, 2);
    EXPECT_EQ(DataModule1->HistoryTop, 160);

    // Freeing empties the boxes; a second free, and a free before any build, do nothing.
    Form1->FreeInquiryHistory();
    Form1->FreeInquiryHistory();
    for (const char *box : {"InquirerBox", "InquirerBox2", "InquirerBox3"})
        EXPECT_TRUE(lines(box).isEmpty()) << box;
    for (InquiryHistoryRow *head : DataModule1->HistoryLists)
        EXPECT_EQ(head, nullptr);
}

TEST_F(InquiryTreatment, AnAnswerShowsItsOwnQuestionWhateverLanguageTheListShows)
{
    Form1->EnsureQuestions("Deutsch"); // INQUIRER1 now lists the German questions
    const int german = scalar("SELECT ID FROM INQUIRER1 WHERE TEXT = 'Frage 4'").toInt();
    Form1->EnsureQuestions("English");
    addTreatment(kDay);
    addAnswer(1, german, kDay, "80", "X", "L"); // codes without their blank show nothing
    addAnswer(2, 999, kDay, "15", "O ", "LP");  // a question that no longer exists
    showTreatmentsOf(kDay);
    Form1->BuildInquiryHistory();
    const QList<Line> l = lines("InquirerBox2");
    ASSERT_EQ(l.size(), 8);
    EXPECT_EQ(l[0].text, "1 Frage 4");
    EXPECT_EQ(l[2].text, "power: ");
    EXPECT_EQ(l[3].text, "side: ");
    EXPECT_EQ(l[4].text, "2 ");
    EXPECT_EQ(l[5].text, "degree: ");
}

TEST_F(InquiryTreatment, ADayWithoutAnswersBuildsNothingAndTheShownTreatmentStays)
{
    addTreatment(kDay);
    addTreatment(kOtherDay, "DEUTSCH");
    addAnswer(1, 1, kOtherDay, "60", "O ", "LP");
    showTreatmentsOf(kDay);
    ASSERT_EQ(DataModule1->Inquirer_Treatment->RecordCount(), 1);
    DataModule1->HistoryTop = 7;
    DataModule1->HistoryCount = 3;
    Form1->BuildInquiryHistory();
    EXPECT_TRUE(lines("InquirerBox").isEmpty());
    EXPECT_EQ(DataModule1->HistoryTop, 7);
    EXPECT_EQ(DataModule1->HistoryCount, 3);
    // The client's treatments of every language are listed now; the one shown stays.
    EXPECT_EQ(DataModule1->Inquirer_Treatment->RecordCount(), 2);
    EXPECT_EQ(DataModule1->Inquirer_Treatment->FieldByName("DATE_INQUIRER").asDateTime(), kDay);
}

TEST_F(InquiryTreatment, TheInquiryViewSwitchesTheTabsControlsAndWidensTheZoneButtonsOnce)
{
    addTreatment(kDay);
    addAnswer(1, 1, kDay, "60", "O ", "LP");
    showTreatmentsOf(kDay);
    const char *inquiry[] = {"InquirerGrid", "InquirerBox", "InquirerScrollBar", "InquirerGrid2", "InquirerBox2",
                             "InquirerScroll", "InquirerGrid3", "InquirerBox3", "InquirerScroll2"};
    const char *test[] = {"DBGrid4", "ChartTreatment", "ImageData", "DBGrid5", "Chart6_L",
                          "Image30_L", "DBGrid6_L", "Chart7_L", "Image25_L"};
    auto *pages = ctl<QTabWidget>("spSkinPageControl1_L");
    const int results = pages->indexOf(ctl<QWidget>("spSkinTabSheet5"));

    Form1->ShowInquiryTreatmentView();
    for (const char *n : inquiry)
        EXPECT_FALSE(ctl<QWidget>(n)->isHidden()) << n;
    for (const char *n : test)
        EXPECT_TRUE(ctl<QWidget>(n)->isHidden()) << n;
    EXPECT_EQ(DataModule1->InquiryViewActive, 1);
    EXPECT_FALSE(pages->isTabEnabled(results));
    EXPECT_TRUE(ctl<QWidget>("spSkinSpeedButton25")->isEnabled());
    EXPECT_EQ(lines("InquirerBox3").size(), 4);
    for (const char *b : {"spSkinSpeedButton28", "spSkinSpeedButton25", "spSkinSpeedButton30_L"})
        EXPECT_EQ(ctl<QWidget>(b)->width(), 465) << b;
    EXPECT_EQ(ctl<QWidget>("spSkinSpeedButton21")->x(), 227 + 352);
    // Showing it again rebuilds the history once and widens nothing more.
    Form1->ShowInquiryTreatmentView();
    EXPECT_EQ(lines("InquirerBox3").size(), 4);
    EXPECT_EQ(ctl<QWidget>("spSkinSpeedButton25")->width(), 465);

    Form1->ShowTestTreatmentView();
    for (const char *n : inquiry)
        EXPECT_TRUE(ctl<QWidget>(n)->isHidden()) << n;
    for (const char *n : test)
        EXPECT_FALSE(ctl<QWidget>(n)->isHidden()) << n;
    EXPECT_TRUE(pages->isTabEnabled(results));
    EXPECT_EQ(DataModule1->InquiryViewActive, 1); // left to the page
    EXPECT_EQ(ctl<QWidget>("spSkinSpeedButton25")->width(), 113);
    EXPECT_EQ(ctl<QWidget>("spSkinSpeedButton21")->x(), 227);
    Form1->ResizeZoneButtons(u'-');
    EXPECT_EQ(ctl<QWidget>("spSkinSpeedButton25")->width(), 113);

    // A button of exactly 150 pixels is left alone either way.
    QWidget *button = ctl<QWidget>("spSkinSpeedButton28");
    button->resize(150, button->height());
    Form1->ResizeZoneButtons(u'+');
    Form1->ResizeZoneButtons(u'-');
    EXPECT_EQ(button->width(), 150);
}
