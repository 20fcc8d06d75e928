// The questionnaire's side of the treatment page: the inquiry view of the three tabs, the
// history of the answers of the questionnaire treatment shown and its marks.

#include "tests/questionnaire/QuestionnaireFixture.h"

#include "core/DataModule1.h"
#include "evaluation/ResultTable.h"
#include "localisation/CaptionFit.h"
#include "localisation/LanguageLoader.h"
#include "platform/IniFile.h"
#include "questionnaire/InquiryHistory.h"
#include "treatment/PointTables.h"
#include "treatment/Shape.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>

#include <map>

using namespace q7test;
using plat::db::Table;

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
        Form1->EnsurePage(TForm1::Page::Treatment);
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
    EXPECT_FALSE(Form1->PageMade(TForm1::Page::Questionnaire)) << "the interview's words come from the language";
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
    // The zone buttons' width as their caption left it (at least their design width, 113).
    const int narrow = ctl<QWidget>("spSkinSpeedButton25")->width();
    ASSERT_GE(narrow, 113);
    // The inquiry view widens them by the width of the value table beside them.
    const int table = eval::kResultTableSize.width();
    ASSERT_EQ(ctl<QWidget>("Image30_L")->width(), table);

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
        EXPECT_EQ(ctl<QWidget>(b)->width(), narrow + table) << b;
    // Clear moves aside by as much (designed at 227, beside the button's 113 pixels).
    const int clearX = 227 + narrow - 113;
    EXPECT_EQ(ctl<QWidget>("spSkinSpeedButton21")->x(), clearX + table);
    // Showing it again rebuilds the history once and widens nothing more.
    Form1->ShowInquiryTreatmentView();
    EXPECT_EQ(lines("InquirerBox3").size(), 4);
    EXPECT_EQ(ctl<QWidget>("spSkinSpeedButton25")->width(), narrow + table);

    Form1->ShowTestTreatmentView();
    for (const char *n : inquiry)
        EXPECT_TRUE(ctl<QWidget>(n)->isHidden()) << n;
    for (const char *n : test)
        EXPECT_FALSE(ctl<QWidget>(n)->isHidden()) << n;
    EXPECT_TRUE(pages->isTabEnabled(results));
    EXPECT_EQ(DataModule1->InquiryViewActive, 1); // left to the page
    EXPECT_EQ(ctl<QWidget>("spSkinSpeedButton25")->width(), narrow);
    EXPECT_EQ(ctl<QWidget>("spSkinSpeedButton21")->x(), clearX);
    Form1->ResizeZoneButtons(u'-');
    EXPECT_EQ(ctl<QWidget>("spSkinSpeedButton25")->width(), narrow);

    // The view decides the layout, not a measured width: a button of any width is laid out
    // again for the view asked for.
    QWidget *button = ctl<QWidget>("spSkinSpeedButton28");
    for (int width : {0, 150, 151, 800}) {
        button->resize(width, button->height());
        Form1->ResizeZoneButtons(u'+');
        EXPECT_EQ(button->width(), narrow + table) << width;
        button->resize(width, button->height());
        Form1->ResizeZoneButtons(u'-');
        EXPECT_EQ(button->width(), narrow) << width;
    }
}

TEST_F(InquiryTreatment, ZoneButtonsWithLongCaptionsStayWholeThroughEverySwitchOfTheView)
{
    // A language whose "Zone Algorithm" is long (in any font wider than the 150 pixels a wide
    // button was once told by).
    QString text = QString::fromLatin1(readFile(sourceDir() + "/data/Q7/languages/default.lang"));
    const QString caption = "Den Zonen-Algorithmus anwenden";
    for (const char *key : {"spSkinSpeedButton28", "spSkinSpeedButton25_L"})
        text.replace(QRegularExpression(QStringLiteral("\\n%1=[^\\r\\n]*").arg(QLatin1String(key))),
                     QStringLiteral("\n%1=%2").arg(QLatin1String(key), caption));
    ASSERT_TRUE(writeFile(Form1->DataDir + "/languages/Long.lang", text.toLatin1()));
    plat::IniFile(Form1->DataDir + "/Options.ini").writeString("language", "value", "Long");
    ApplyLanguage(Form1);
    Form1->EnsurePage(TForm1::Page::Treatment);
    ASSERT_EQ(ctl<QAbstractButton>("spSkinSpeedButton30_L")->text(), caption);

    struct Row {
        const char *button, *clear, *clearAll;
    };
    const Row rows[] = {{"spSkinSpeedButton28", "spSkinSpeedButton26", "spSkinSpeedButton27"},
                        {"spSkinSpeedButton25", "spSkinSpeedButton21", "spSkinSpeedButton29"},
                        {"spSkinSpeedButton30_L", "spSkinSpeedButton31_L", "spSkinSpeedButton32_L"}};
    std::map<std::string, int> testWidth;
    // Each of the three buttons of every tab is shown whole, inside its tab, beside the others.
    auto expectWhole = [&](const std::string &when, bool inquiry) {
        for (const Row &r : rows) {
            QList<QWidget *> row;
            for (const char *name : {r.button, r.clear, r.clearAll}) {
                auto *b = ctl<QAbstractButton>(name);
                const std::string where = when + ", " + name;
                EXPECT_TRUE(b->isVisibleTo(b->parentWidget())) << where;
                EXPECT_EQ(lang::CaptionLack(b), 0) << where << ": " << b->text().toStdString();
                EXPECT_TRUE(b->parentWidget()->rect().contains(b->geometry())) << where;
                for (QWidget *other : std::as_const(row))
                    EXPECT_FALSE(b->geometry().intersects(other->geometry()))
                        << where << " on " << other->objectName().toStdString();
                row << b;
            }
            const int width = row[0]->width();
            if (!inquiry) {
                testWidth[r.button] = width;
            } else if (testWidth.count(r.button)) {
                EXPECT_GT(width, testWidth[r.button]) << when << ", " << r.button << ": widened in the inquiry view";
            }
        }
    };
    for (bool inquiryFirst : {true, false}) {
        for (int step = 0; step < 3; ++step) {
            const bool inquiry = (step % 2 == 0) == inquiryFirst;
            if (inquiry)
                Form1->ShowInquiryTreatmentView();
            else
                Form1->ShowTestTreatmentView();
            expectWhole((inquiryFirst ? "inquiry first, step " : "test first, step ") + std::to_string(step), inquiry);
        }
    }
}

// ---- marks of a questionnaire treatment ---------------------------------------------------

namespace {

// An interview begun just before midnight: its answers carry its date and time, those of
// other interviews theirs.
const QDateTime kMorning(QDate(2026, 12, 1), QTime(9, 0));
const QDateTime kLate(QDate(2026, 12, 1), QTime(23, 58, 10));
const QDateTime kAfterMidnight(QDate(2026, 12, 2), QTime(0, 4, 30));

class InquiryMarks : public InquiryTreatment {
protected:
    static int colorCode(int entry) { return treat::ColorToCode(Form1->ColorPointTable[size_t(entry)].marker->brushColor()); }
    static int needleKind(int entry)
    {
        return Form1->NeedleImages[size_t(entry)] ? Form1->NeedlePointTable[size_t(entry)].kind : 0;
    }
    static int entry(const char *point, int hand) { return treat::FindPointEntry(QString::fromLatin1(point), hand); }
    // The client's treatment page, opened without tests: the questionnaire treatments show.
    static void openTreatmentPage()
    {
        Form1->spSkinSpeedButton4Click();
        ASSERT_EQ(Form1->PageCode, pcTreatment);
        ASSERT_TRUE(Form1->ColorPointsByInquiry && Form1->NeedlesByInquiry);
    }
    static Table *treatments() { return DataModule1->Inquirer_Treatment; }
};

// Expected marks of a point on both hands.
struct PointMarks {
    const char *point;
    int color; // PointColorCode
    int needle; // NeedleKind
};

} // namespace

TEST_F(InquiryMarks, AnswersMarkTheirPointsOnBothHandsAndTheMarksRoundTripAsListsOf651Characters)
{
    // Questions 1 to 3 of the fixture answered in the late interview: question 1 colours A9
    // red and E11 green and needles A9 (kind 1) and E11 (value 2); question 2 colours A9
    // brown and needles A9, E11 and H10; question 3 names the unknown point Z99, the unknown
    // colour Blue, B1 black and the needle point Q1.
    addTreatment(kLate);
    addTreatment(kMorning);
    exec("INSERT INTO INQUIRER1 (ID, LANGUAGE, TEXT, COLOR, NEEDLE) VALUES (900, 'ENGLISH', 'later', 'A14#Red&', 'A14#1&')");
    addAnswer(1, 3, kLate, "60", "O ", "LP");
    addAnswer(2, 1, kLate, "20", "X ", "L ");
    addAnswer(3, 2, kLate, "40", "O ", "P ");
    addAnswer(4, 900, kMorning, "40", "O ", "P "); // another interview of the same day
    openTreatmentPage();
    ASSERT_EQ(treatments()->FieldByName("DATE_INQUIRER").asDateTime(), kLate);

    // The two "Zone Algorithm" buttons.
    Form1->spSkinSpeedButton25Click();
    Form1->spSkinSpeedButton30_LClick();
    // Colours: the later question wins, "Black" marks gray. Needles: the first question
    // that names a point decides, any value but "1" is kind 3.
    const PointMarks expected[] = {
        {"A9", treat::pcMaroon, 1}, {"E11", treat::pcGreen, 3}, {"H10", treat::pcBlack, 1},
        {"B1", treat::pcGray, 3},   {"E4", treat::pcBlack, 0},  {"A14", treat::pcBlack, 0},
    };
    treat::PointDigits colors, needles;
    colors.fill(treat::pcBlack);
    needles.fill(treat::kNoNeedle);
    for (const PointMarks &m : expected) {
        for (int hand : {0, treat::kRightHandFirst}) {
            const int e = entry(m.point, hand);
            colors[size_t(e)] = m.color;
            needles[size_t(e)] = m.needle;
        }
    }
    auto expectShown = [&](const char *when) {
        for (int e = 0; e < treat::kPointCount; ++e) {
            EXPECT_EQ(colorCode(e), colors[size_t(e)]) << when << ": colour of entry " << e;
            EXPECT_EQ(needleKind(e), needles[size_t(e)]) << when << ": needle of entry " << e;
        }
    };
    expectShown("from the answers");
    // The names that mark nothing are skipped with a log line each.
    QStringList skipped = logLines().filter("Treatment marks from answers");
    EXPECT_EQ(skipped.size(), 3) << skipped.join('\n').toStdString();
    for (const char *name : {"\"Z99\"", "\"Blue\"", "\"Q1\""})
        EXPECT_EQ(skipped.filter(QLatin1String(name)).size(), 1) << name;

    // Saved into the treatment shown: two lists of 651 characters; ZONE is emptied.
    exec("UPDATE INQUIRER_TREATMENT SET ZONE = 'z'");
    treatments()->Refresh();
    Form1->SavePointColors();
    Form1->SaveNeedleStates();
    const QVariantList late{kLate};
    const QString point = committed("SELECT POINT FROM INQUIRER_TREATMENT WHERE DATE_INQUIRER = ?", late).toString();
    const QString need = committed("SELECT NEED FROM INQUIRER_TREATMENT WHERE DATE_INQUIRER = ?", late).toString();
    EXPECT_EQ(point.size(), 651);
    EXPECT_EQ(need.size(), 651);
    EXPECT_EQ(point, treat::WritePointMarkList(colors, treat::pcBlack));
    EXPECT_EQ(need, treat::WritePointMarkList(needles, treat::kNoNeedle));
    EXPECT_EQ(committed("SELECT ZONE FROM INQUIRER_TREATMENT WHERE DATE_INQUIRER = ?", late).toString(), "");
    EXPECT_EQ(committed("SELECT ZONE FROM INQUIRER_TREATMENT WHERE DATE_INQUIRER <> ?", late).toString(), "z");

    // Loaded back into cleared marks.
    Form1->ClearColorPoints();
    Form1->ClearNeedles();
    Form1->LoadPointColors();
    Form1->LoadNeedleStates();
    expectShown("loaded");
    EXPECT_EQ(Form1->SelectedShape, nullptr);

    // Nothing marked: each list becomes empty on its own, the other columns keep theirs.
    exec("UPDATE INQUIRER_TREATMENT SET ZONE = 'z'");
    treatments()->Refresh();
    Form1->ClearColorPoints();
    Form1->SavePointColors();
    EXPECT_EQ(committed("SELECT POINT FROM INQUIRER_TREATMENT WHERE DATE_INQUIRER = ?", late).toString(), "");
    EXPECT_EQ(committed("SELECT NEED FROM INQUIRER_TREATMENT WHERE DATE_INQUIRER = ?", late).toString(), need);
    EXPECT_EQ(committed("SELECT ZONE FROM INQUIRER_TREATMENT WHERE DATE_INQUIRER = ?", late).toString(), "z");
    Form1->ClearNeedles();
    Form1->SaveNeedleStates();
    EXPECT_EQ(committed("SELECT NEED FROM INQUIRER_TREATMENT WHERE DATE_INQUIRER = ?", late).toString(), "");
    // An empty list loads nothing: the marks shown stay.
    Form1->ColorPointTable[0].marker->setBrushColor(treat::CodeToColor(treat::pcRed));
    Form1->LoadPointColors();
    EXPECT_EQ(colorCode(0), treat::pcRed);
}

TEST_F(InquiryMarks, WithoutATreatmentRowOfAClientTheSaversWriteNothing)
{
    exec("INSERT INTO INQUIRER_TREATMENT (ID_CLIENT, DATE_INQUIRER, LANGUAGE, ZONE, POINT, NEED) "
         "VALUES ('', ?, 'ENGLISH', 'z', 'p', 'n')",
         {kLate});
    for (const QString &filter : {QStringLiteral("ID_CLIENT = ''"), QStringLiteral("ID_CLIENT = 'none'")}) {
        treatments()->setFilter(filter);
        Form1->ColorPointTable[0].marker->setBrushColor(treat::CodeToColor(treat::pcRed));
        Form1->SavePointColors();
        Form1->SaveNeedleStates();
        EXPECT_EQ(committed("SELECT COUNT(*) FROM INQUIRER_TREATMENT").toInt(), 1) << filter.toStdString();
        EXPECT_EQ(committed("SELECT ZONE || POINT || NEED FROM INQUIRER_TREATMENT").toString(), "zpn")
            << filter.toStdString();
    }
}

TEST_F(InquiryMarks, MovingToAnotherTreatmentShowsItsHistoryAndMarksAndKeepsThoseOfTheOneLeft)
{
    addTreatment(kLate);
    addTreatment(kAfterMidnight);
    addAnswer(1, 1, kLate, "60", "O ", "LP");
    addAnswer(2, 5, kAfterMidnight, "20", "X ", "L ");
    exec("UPDATE INQUIRER_TREATMENT SET NEED = ? WHERE DATE_INQUIRER = ?",
         {treat::WritePointMarkList([] {
              treat::PointDigits d{};
              d[size_t(entry("D3", 0))] = 2;
              return d;
          }(),
                                    0),
          kAfterMidnight});
    openTreatmentPage();
    Table *t = treatments();
    ASSERT_EQ(t->FieldByName("DATE_INQUIRER").asDateTime(), kLate);
    ASSERT_EQ(lines("InquirerBox2").value(0).text, "1 Question 1");
    Form1->spSkinSpeedButton25Click(); // A9 red, E11 green on both hands
    const int e11 = entry("E11", treat::kRightHandFirst);
    ASSERT_EQ(colorCode(e11), treat::pcGreen);

    // Elsewhere than on the treatment page a move saves nothing and loads nothing.
    Form1->PageCode = pcClients;
    t->Next();
    t->First();
    EXPECT_EQ(committed("SELECT COUNT(*) FROM INQUIRER_TREATMENT WHERE POINT <> ''").toInt(), 0);
    EXPECT_EQ(colorCode(e11), treat::pcGreen);
    EXPECT_EQ(lines("InquirerBox2").value(0).text, "1 Question 1");

    // On the treatment page the row left keeps its marks, the row reached shows its own
    // history and marks.
    Form1->PageCode = pcTreatment;
    t->Next();
    EXPECT_EQ(t->FieldByName("DATE_INQUIRER").asDateTime(), kAfterMidnight);
    for (const char *box : {"InquirerBox", "InquirerBox2", "InquirerBox3"}) {
        const QList<Line> shown = lines(box);
        ASSERT_EQ(shown.size(), 4) << box;
        EXPECT_EQ(shown[0].text, "1 Question 5") << box;
        EXPECT_EQ(shown[3].text, "side: left") << box;
    }
    EXPECT_EQ(colorCode(e11), treat::pcBlack);
    EXPECT_EQ(needleKind(entry("D3", 0)), 2);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM INQUIRER_TREATMENT WHERE POINT LIKE '%E11#3&%' AND DATE_INQUIRER = ?",
                        {kLate})
                  .toInt(),
              1);
    t->First();
    EXPECT_EQ(colorCode(e11), treat::pcGreen);
    EXPECT_EQ(needleKind(entry("D3", 0)), 0);
    EXPECT_EQ(lines("InquirerBox3").value(0).text, "1 Question 1");
    // The needle of the row left stays stored.
    EXPECT_EQ(treat::ReadPointMarkList(committed("SELECT NEED FROM INQUIRER_TREATMENT WHERE DATE_INQUIRER = ?",
                                                 {kAfterMidnight})
                                           .toString())[size_t(entry("D3", 0))],
              2);

    // Leaving the page saves the marks shown.
    Form1->ColorPointTable[size_t(e11)].marker->setBrushColor(treat::CodeToColor(treat::pcYellow));
    Form1->spSkinSpeedButton1Click();
    EXPECT_EQ(committed("SELECT COUNT(*) FROM INQUIRER_TREATMENT WHERE POINT LIKE '%E11#1&%' AND DATE_INQUIRER = ?",
                        {kLate})
                  .toInt(),
              1);
}

TEST_F(InquiryMarks, APointNameSelectsItsColourPointOnTheHandAskedForOnly)
{
    struct Case {
        const char *name;
        int left, right; // entries selected; -1: none, the selection stays
    };
    const Case cases[] = {{"A9", 3, 63}, {"B10", 59, 119}, {"a9", -1, -1}, {"", -1, -1}, {"Z99", -1, -1}};
    TShape *before = Form1->ColorPointTable[7].marker;
    for (const Case &c : cases) {
        for (const auto &[find, expected] :
             {std::pair{&TForm1::FindLeftHandPoint, c.left}, std::pair{&TForm1::FindRightHandPoint, c.right}}) {
            Form1->SelectedShape = before;
            EXPECT_EQ((Form1->*find)(QLatin1String(c.name)), expected >= 0) << c.name;
            EXPECT_EQ(Form1->SelectedShape, expected >= 0 ? Form1->ColorPointTable[size_t(expected)].marker : before)
                << c.name;
        }
    }
}
