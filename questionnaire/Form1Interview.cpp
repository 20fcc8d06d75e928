// The interview of the main window (PageCode 4): the questions of the current language one
// at a time, each answered with a degree, a power and a side; the answers wait in
// INQUIRER_BUFER until the interview is accepted.

#include "core/Form1.h"

#include "core/DataModule1.h"
#include "core/LanguageTexts.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "questionnaire/InquirerSteps.h"
#include "questionnaire/InterviewPictures.h"
#include "questionnaire/QuestionnaireData.h"

#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>
#include <QPalette>
#include <array>
#include <functional>

using plat::db::Table;

namespace {

// Runs a routine when the left mouse button is released over a widget (pictures and
// captions that act as buttons). A disabled widget ignores the click, as a button does: the
// event filter sees the mouse events of disabled widgets too.
class ClickHook : public QObject {
public:
    // The hook is parented to the widget, so it is destroyed with it; the `new` calls in
    // connectInterview need no matching delete.
    ClickHook(QWidget *w, std::function<void()> click) : QObject(w), widget_(w), click_(std::move(click))
    {
        w->installEventFilter(this);
    }
    // Returns false in every case, so the widget still receives the event; the routine runs only
    // on a left-button release while the widget is enabled.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton &&
            widget_->isEnabled())
            click_();
        return false;
    }

private:
    // Kept to test isEnabled on each click, because the watched object passed to eventFilter is
    // not checked.
    QWidget *widget_;
    std::function<void()> click_;
};

bool questionsOpen()
{
    // True only with a data module, an active question table and at least one question row.
    // Callers use it before reading any field of Inquirer1Table.
    return DataModule1 && DataModule1->Inquirer1Table->Active() && !DataModule1->Inquirer1Table->IsEmpty();
}

QLabel *picture(TForm1 &f, int number)
{
    // Looks a picture up by its object name, so number 7 yields the label named Image7_L.
    return f.findChild<QLabel *>(QStringLiteral("Image%1_L").arg(number));
}

// The degree pictures from 100 down to 20: unchosen Image5_L.., chosen Image10_L...
QLabel *degreePicture(TForm1 &f, int index, bool chosen)
{
    // An index from 0 to 4 maps to Image5_L..Image9_L when unchosen and to Image10_L..Image14_L
    // when chosen; for example, index 2 chosen gives Image12_L.
    return picture(f, (chosen ? 10 : 5) + index);
}

const QColor kBlue(0, 0, 255);
// A default QColor is invalid, and setCaptionColor then leaves the fresh palette's own WindowText
// in place.
const QColor kWindowText; // the page's own text colour

} // namespace

void InquirerSteps::connectInterview(TForm1 &f)
{
    // There are five degree levels, each with an unchosen and a chosen picture.
    for (int i = 0; i < 5; ++i) {
        degreePicture(f, i, false)->setPixmap(quest::DegreeMark(false));
        degreePicture(f, i, true)->setPixmap(quest::DegreeMark(true));
    }
    f.Image15_L->setPixmap(quest::PowerTick());
    f.Image16_L->setPixmap(quest::PowerTick());
    f.Image23_L->setPixmap(quest::CounterGlyph(false));
    f.Image24_L->setPixmap(quest::CounterGlyph(true));

    // Clicking an unchosen degree picture (Image5_L..Image9_L) chooses that degree.
    new ClickHook(f.Image5_L, [&f] { f.Image5_LClick(); });
    new ClickHook(f.Image6_L, [&f] { f.Image6_LClick(); });
    new ClickHook(f.Image7_L, [&f] { f.Image7_LClick(); });
    new ClickHook(f.Image8_L, [&f] { f.Image8_LClick(); });
    new ClickHook(f.Image9_L, [&f] { f.Image9_LClick(); });
    // Clicking a chosen degree picture (Image10_L..Image14_L) clears it again.
    new ClickHook(f.Image10_L, [&f] { f.Image10_LClick(); });
    new ClickHook(f.Image11_L, [&f] { f.Image11_LClick(); });
    new ClickHook(f.Image12_L, [&f] { f.Image12_LClick(); });
    new ClickHook(f.Image13_L, [&f] { f.Image13_LClick(); });
    new ClickHook(f.Image14_L, [&f] { f.Image14_LClick(); });
    // The tick boxes (and the marks drawn over them) answer like their captions; a
    // disabled caption leaves its tick box inert too.
    new ClickHook(f.spSkinStdLabel18_L, [&f] { f.spSkinStdLabel18_LClick(); });
    // Label106 is not disabled by applyQuestionPresets, which disables only the caption, so its
    // enabled state is checked here.
    new ClickHook(f.Label106, [&f] {
        if (f.spSkinStdLabel18_L->isEnabled())
            f.spSkinStdLabel18_LClick();
    });
    new ClickHook(f.spSkinStdLabel27_L, [&f] { f.spSkinStdLabel27_LClick(); });
    new ClickHook(f.Label105, [&f] {
        if (f.spSkinStdLabel27_L->isEnabled())
            f.spSkinStdLabel27_LClick();
    });
    // Image17_L and Image18_L are the unchosen left and right halves, and a click chooses that
    // side. Image19_L and Image20_L are the chosen halves, and a click unchooses it.
    new ClickHook(f.Image17_L, [&f] { f.Image17_LClick(); });
    new ClickHook(f.Image19_L, [&f] { f.Image19_LClick(); });
    new ClickHook(f.Image18_L, [&f] { f.Image18_LClick(); });
    new ClickHook(f.Image20_L, [&f] { f.Image20_LClick(); });

    // The buttons for the previous question, the next question and accepting the interview.
    QObject::connect(f.spSkinButton4_L, &QAbstractButton::clicked, &f, &TForm1::spSkinButton4_LClick);
    QObject::connect(f.spSkinButton5_L, &QAbstractButton::clicked, &f, &TForm1::spSkinButton5_LClick);
    QObject::connect(f.spSkinButton6_L, &QAbstractButton::clicked, &f, &TForm1::spSkinButton6_LClick);
}

void TForm1::spSkinSpeedButton5Click()
{
    const MeasuringRouteHold route(Measuring);
    spSkinSpeedButton30->setVisible(false);
    // Without a client, page button 1 is pressed again, and the current page is neither left nor
    // reset.
    if (ClientForPage().isEmpty()) {
        SetPageButtonDown(spSkinSpeedButton1);
        return;
    }
    LeaveSteps steps;
    steps.reminders = steps.measuring = steps.treatment = true; // the buffer: StartInquirer
    LeavePage(steps);
    StartInquirer();
}

void TForm1::StartInquirer()
{
    // The page must exist before connectData, so that the question grid can be tied to it.
    EnsurePage(Page::Questionnaire);
    InquirerSteps::connectData(*this);
    // Set before the question table is filtered and moved. The scroll handlers fill the
    // administration editor only under pcInquirerAdmin, so these moves leave the editor alone.
    PageCode = pcInterview;
    CancelClientEdit();
    ShowOnlyPanel(InquirerPanel);

    // An interview starts with an empty buffer: rows left by an earlier run (of any
    // client) never become this client's answers.
    DeleteBufer();
    // Captured once per interview. storeAnswer and the acceptance use this value, so a later
    // change of CurrentLanguage does not relabel answers already given.
    interviewLanguage_ = CurrentLanguage;
    questionCount_ = 0;
    if (DataModule1 && DataModule1->Inquirer1Table->Active()) {
        quest::FilterQuestions(DataModule1->Inquirer1Table, CurrentLanguage);
        // Stays 0 when the table is not active; the counter then shows 1 of 0.
        questionCount_ = DataModule1->Inquirer1Table->RecordCount();
    }

    PasswordPanel->hide();
    spSkinPanel2->hide();
    spSkinPanel5->show();
    InquirerSteps::resetAnswerSelectors(*this);
    InquirerSteps::setInterviewControlsEnabled(*this, true);
    // The body pictures of a man are loaded only when the client table is active and SEX reads
    // "1".
    const bool man = DataModule1 && DataModule1->ClientIBTable->Active() &&
                     DataModule1->ClientIBTable->FieldByName(QStringLiteral("SEX")).asString() == QLatin1String("1");
    InquirerSteps::loadBodyPictures(*this, man);

    AnswerCount = 0;
    QuestionNumber = 1;
    // The counter reads current, total and remaining. With 30 questions it starts as 1, 30 and 29.
    spSkinStdLabel12_L->setText(QStringLiteral("1"));
    spSkinStdLabel14_L->setText(QString::number(questionCount_));
    spSkinStdLabel17_L->setText(QString::number(questionCount_ - 1));
    InquirerSteps::layoutQuestionCounter(*this);

    spSkinStdLabel6_LL->clear();
    Label58_L->clear();
    if (questionsOpen()) {
        Table *q = DataModule1->Inquirer1Table;
        // The first question is shown. QuestionNumber 1 matches record number 1, which move()
        // later sets through setRecNo.
        q->First();
        spSkinStdLabel6_LL->setText(q->FieldByName(QStringLiteral("TEXT")).asString());
        Label58_L->setText(q->FieldByName(QStringLiteral("COMMENTS")).asString());
    }
    // Runs after resetAnswerSelectors, so a question that fixes power or side shows that choice
    // with its selectors disabled.
    InquirerSteps::applyQuestionPresets(*this, true);
}

void InquirerSteps::setInterviewControlsEnabled(TForm1 &f, bool on)
{
    // Enables or disables the counter, the texts, the three buttons, the power captions and the
    // degree captions together.
    for (QWidget *w : std::initializer_list<QWidget *>{
             f.spSkinStdLabel12_L, f.Image23_L, f.spSkinStdLabel14_L, f.Image24_L, f.spSkinStdLabel17_L,
             f.spSkinStdLabel6_LL, f.Label58_L, f.spSkinButton4_L, f.spSkinButton5_L, f.spSkinButton6_L,
             f.spSkinStdLabel18_L, f.spSkinStdLabel27_L, f.DegreeCaption100, f.DegreeCaption80, f.DegreeCaption60,
             f.DegreeCaption40, f.DegreeCaption20, f.DegreeCaption0})
        w->setEnabled(on);
    // Only the unchosen degree pictures are listed. A chosen picture stays clickable, so its
    // degree can still be cleared.
    for (int i = 0; i < 5; ++i)
        degreePicture(f, i, false)->setEnabled(on);
}

void InquirerSteps::setCaptionColor(QLabel *caption, const QColor &color)
{
    // Through the palette, not a style sheet of its own: a widget's own style sheet takes the
    // language's font from it.
    QPalette p;
    // An invalid colour leaves WindowText at the default palette's value, which restores the
    // ordinary text colour.
    if (color.isValid())
        p.setColor(QPalette::WindowText, color);
    caption->setPalette(p);
}

void InquirerSteps::resetAnswerSelectors(TForm1 &f)
{
    // The default answer has no power tick, both body halves unchosen, every selector enabled,
    // both side captions in the normal colour and no degree chosen.
    f.Image15_L->hide();
    f.Image16_L->hide();
    f.Image17_L->show();
    f.Image18_L->show();
    f.Image19_L->hide();
    f.Image20_L->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{f.Image17_L, f.Image18_L, f.Image19_L, f.Image20_L,
                                                       f.spSkinStdLabel18_L, f.spSkinStdLabel27_L})
        w->setEnabled(true);
    setCaptionColor(f.spSkinStdLabel19_L, kWindowText);
    setCaptionColor(f.spSkinStdLabel20_L, kWindowText);
    for (int i = 0; i < 5; ++i) {
        degreePicture(f, i, false)->show();
        degreePicture(f, i, true)->hide();
    }
}

// The counter parts are laid out left to right with 4 pixels between them, each centred vertically
// in the row's minimum height. Widths of 10, 16 and 20 put them at x 0, 14 and 34.
void InquirerSteps::layoutQuestionCounter(TForm1 &f)
{
    int x = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{f.spSkinStdLabel12_L, f.Image23_L, f.spSkinStdLabel14_L,
                                                       f.Image24_L, f.spSkinStdLabel17_L}) {
        // adjustSize runs first so the width used for the next position matches the new text.
        w->adjustSize();
        w->move(x, (f.questionCounterRow->minimumHeight() - w->height()) / 2);
        x += w->width() + 4;
    }
}

// Each half is loaded from the program directory. When the file cannot be read, the half is drawn
// by DrawBodyHalf instead.
void InquirerSteps::loadBodyPictures(TForm1 &f, bool man)
{
    struct Half {
        QLabel *label;
        bool left, chosen;
    };
    // Image18_L is the unchosen right half, Image17_L the unchosen left, Image19_L the chosen left
    // and Image20_L the chosen right.
    for (const Half &h : {Half{f.Image18_L, false, false}, Half{f.Image17_L, true, false}, Half{f.Image19_L, true, true},
                          Half{f.Image20_L, false, true}}) {
        QPixmap pm(plat::programDir() + u'/' + quest::BodyPictureFile(man, h.left, h.chosen));
        if (pm.isNull()) // a picture missing from the installation is drawn here
            pm = QPixmap::fromImage(quest::DrawBodyHalf(man, h.left, h.chosen));
        h.label->setPixmap(pm);
        // The label takes the pixmap's size, so the positions below follow the picture's real
        // width.
        h.label->resize(pm.size());
    }
    // The right halves start where the left halves end; the captions below them.
    const int x0 = 40;
    f.Image17_L->move(x0, 0);
    f.Image19_L->move(x0, 0);
    f.Image18_L->move(x0 + f.Image17_L->width(), 0);
    f.Image20_L->move(x0 + f.Image19_L->width(), 0);
    // Both captions sit 6 pixels below the taller of the two left halves.
    const int captionTop = qMax(f.Image17_L->height(), f.Image19_L->height()) + 6;
    f.spSkinStdLabel19_L->adjustSize();
    f.spSkinStdLabel20_L->adjustSize();
    // The left caption starts a quarter of the half's width to the left of the picture, and the
    // right caption a quarter to the right.
    f.spSkinStdLabel19_L->move(f.Image17_L->x() - f.Image17_L->width() / 4, captionTop);
    f.spSkinStdLabel20_L->move(f.Image20_L->x() + f.Image20_L->width() / 4, captionTop);
    // The minimum width is the right edge plus the same 40-pixel margin that precedes the left
    // half, so the figure is framed evenly.
    f.bodyBox->setMinimumSize(f.Image20_L->geometry().right() + 1 + x0,
                              captionTop + f.spSkinStdLabel19_L->height() + 4);
}

// The visible pictures are the only store of an answer until it is buffered. isHidden reads each
// widget's own flag, so the result holds even while the page itself is not shown.
quest::AnswerChoice InquirerSteps::currentChoice(TForm1 &f)
{
    quest::AnswerChoice c;
    // Stops at the first chosen picture. When none is shown, degree keeps its default, which
    // storeCurrentAnswer treats as no degree chosen.
    for (int i = 0; i < 5 && c.degree < 0; ++i) {
        if (!degreePicture(f, i, true)->isHidden())
            c.degree = i;
    }
    c.acute = !f.Image15_L->isHidden();
    c.chronic = !f.Image16_L->isHidden();
    c.left = !f.Image19_L->isHidden();
    c.right = !f.Image20_L->isHidden();
    return c;
}

void InquirerSteps::applyQuestionPresets(TForm1 &f, bool firstQuestion)
{
    // Nothing is fixed without an open, non-empty question table.
    if (!questionsOpen())
        return;
    Table *q = DataModule1->Inquirer1Table;
    const QString power = q->FieldByName(QStringLiteral("POWER")).asString();
    const QString side = q->FieldByName(QStringLiteral("SIDE")).asString();
    // A question whose POWER is acute or chronic shows that tick and disables both power captions,
    // so the answer cannot change it. Any other POWER leaves the power free.
    if (power == QLatin1String(quest::kPowerAcute) || power == QLatin1String(quest::kPowerChronic)) {
        const bool acute = power == QLatin1String(quest::kPowerAcute);
        f.Image15_L->setVisible(acute);
        f.Image16_L->setVisible(!acute);
        f.spSkinStdLabel18_L->setEnabled(false);
        f.spSkinStdLabel27_L->setEnabled(false);
    }
    const QColor other = firstQuestion ? f.spSkinStdLabel19_L->palette().color(QPalette::Window) : kWindowText;
    const bool left = quest::SideHasLeft(side);
    const bool right = quest::SideHasRight(side);
    // A question naming a side shows exactly that side as chosen, colours its caption blue and
    // disables all four halves. Without a named side the halves stay as they are.
    if (left || right) {
        f.Image19_L->setVisible(left);
        f.Image17_L->setVisible(!left);
        f.Image20_L->setVisible(right);
        f.Image18_L->setVisible(!right);
        setCaptionColor(f.spSkinStdLabel19_L, left ? kBlue : other);
        setCaptionColor(f.spSkinStdLabel20_L, right ? kBlue : other);
        for (QWidget *w : std::initializer_list<QWidget *>{f.Image17_L, f.Image18_L, f.Image19_L, f.Image20_L})
            w->setEnabled(false);
    }
}

bool InquirerSteps::findBufferedAnswer(TForm1 &f)
{
    // Locate also moves the buffer's cursor onto the found row. storeAnswer's Edit and the Delete
    // in storeCurrentAnswer rely on that position.
    if (!questionsOpen() || !DataModule1->Bufer->Active())
        return false;
    // A buffered answer is keyed by the current client's code together with the question's ID.
    return DataModule1->Bufer->Locate(
        QStringLiteral("ID_CLIENT;ID_INQUIRER"),
        {f.CurrentClientCode(), DataModule1->Inquirer1Table->FieldByName(QStringLiteral("ID")).asLargeInt()});
}

void InquirerSteps::showBufferedAnswer(TForm1 &f)
{
    // Starts from the default answer, so nothing shown for the previous question is carried over.
    resetAnswerSelectors(f);
    Table *b = DataModule1->Bufer;
    const int degree = quest::DegreeIndex(b->FieldByName(QStringLiteral("DEGREE")).asString());
    // A DEGREE that DegreeIndex cannot map (a negative index) leaves every degree unchosen.
    if (degree >= 0) {
        degreePicture(f, degree, true)->show();
        degreePicture(f, degree, false)->hide();
    }
    // Any POWER other than the acute code shows the chronic tick.
    const bool acute = b->FieldByName(QStringLiteral("POWER")).asString() == QLatin1String(quest::kPowerAcute);
    f.Image15_L->setVisible(acute);
    f.Image16_L->setVisible(!acute);
    const QString side = b->FieldByName(QStringLiteral("SIDE")).asString();
    const bool left = quest::SideHasLeft(side);
    const bool right = quest::SideHasRight(side);
    chooseSide(f, true, left);
    chooseSide(f, false, right);
}

void InquirerSteps::storeAnswer(TForm1 &f, bool insert)
{
    // Reads the widgets before writing, so the row records exactly what is shown.
    const quest::AnswerChoice c = currentChoice(f);
    Table *b = DataModule1->Bufer;
    quest::WriteRow(b, [&] {
        // A new row gets the client, the question and the interview's language in upper case. An
        // edited row keeps the ones it has.
        if (insert) {
            b->Append();
            b->FieldByName(QStringLiteral("ID_CLIENT")).setAsString(f.CurrentClientCode());
            b->FieldByName(QStringLiteral("ID_INQUIRER"))
                .setAsInteger(DataModule1->Inquirer1Table->FieldByName(QStringLiteral("ID")).asLargeInt());
            b->FieldByName(QStringLiteral("LANGUAGE")).setAsString(f.interviewLanguage_.toUpper());
        } else {
            b->Edit();
        }
        // The date of the answer is today's date at midnight.
        b->FieldByName(QStringLiteral("DATE_INQUIRER")).setAsDateTime(QDateTime(plat::Clock::now().date(), QTime(0, 0)));
        // Only reached with a degree of 0 or more, which storeCurrentAnswer checks before calling.
        b->FieldByName(QStringLiteral("DEGREE")).setAsString(QLatin1String(quest::kDegreeCodes[size_t(c.degree)]));
        b->FieldByName(QStringLiteral("POWER")).setAsString(quest::PowerCode(c));
        b->FieldByName(QStringLiteral("SIDE")).setAsString(quest::SideCode(c));
        b->Post();
    });
}

bool InquirerSteps::storeCurrentAnswer(TForm1 &f, bool removeWhenNoDegree)
{
    // Returns false only for a chosen degree with an incomplete answer; every other path counts as
    // stored.
    if (!questionsOpen() || !DataModule1->Bufer->Active())
        return true; // no question shown: nothing to store
    const quest::AnswerChoice c = currentChoice(f);
    if (c.degree >= 0) {
        // A degree with an incomplete power or side is refused with a message, and nothing is
        // written.
        if (quest::AnswerIncomplete(c)) {
            plat::showMessage(LangText("Incorrect", "Incorrect record"), &f);
            return false;
        }
        // AnswerCount grows only when a new row is added, so editing an answer twice still counts
        // it once.
        if (findBufferedAnswer(f)) {
            storeAnswer(f, false);
        } else {
            storeAnswer(f, true);
            ++f.AnswerCount;
        }
    } else if (removeWhenNoDegree && findBufferedAnswer(f)) {
        DataModule1->Bufer->Delete();
        --f.AnswerCount;
    }
    return true;
}

void InquirerSteps::showCurrentQuestion(TForm1 &f)
{
    // The counter is updated even when no question can be shown.
    f.spSkinStdLabel12_L->setText(QString::number(f.QuestionNumber));
    f.spSkinStdLabel14_L->setText(QString::number(f.questionCount_));
    f.spSkinStdLabel17_L->setText(QString::number(f.questionCount_ - f.QuestionNumber));
    layoutQuestionCounter(f);
    if (!questionsOpen())
        return;
    Table *q = DataModule1->Inquirer1Table;
    f.spSkinStdLabel6_LL->setText(q->FieldByName(QStringLiteral("TEXT")).asString());
    f.Label58_L->setText(q->FieldByName(QStringLiteral("COMMENTS")).asString());
    // A question answered before shows that answer; otherwise it shows the default selectors.
    if (findBufferedAnswer(f))
        showBufferedAnswer(f);
    else
        resetAnswerSelectors(f);
    // Runs last, so power and side fixed by the question override those of a buffered answer.
    applyQuestionPresets(f, false);
}

void InquirerSteps::move(TForm1 &f, int step)
{
    // The answer is stored before the bound check. On question 1 a step of -1 gives target 0, so
    // the answer is saved but the page does not move.
    if (!storeCurrentAnswer(f, true))
        return; // the answer shown is incomplete: the page stays on it
    const int target = f.QuestionNumber + step;
    if (target < 1 || target > f.questionCount_)
        return;
    f.QuestionNumber = target;
    // Record numbers are 1-based like QuestionNumber, so target n selects the nth question of the
    // filtered table.
    DataModule1->Inquirer1Table->setRecNo(target);
    showCurrentQuestion(f);
}

void TForm1::spSkinButton4_LClick()
{
    InquirerSteps::move(*this, -1);
}

void TForm1::spSkinButton5_LClick()
{
    InquirerSteps::move(*this, +1);
}

void TForm1::spSkinButton6_LClick()
{
    // Acceptance works only during an interview and with a data module.
    if (PageCode != pcInterview || !DataModule1)
        return;
    // An incomplete answer is named, and the interview is accepted with the answers
    // buffered so far.
    InquirerSteps::storeCurrentAnswer(*this, false);
    const QString client = CurrentClientCode();
    const QDate today = plat::Clock::now().date();
    // Fewer than 10 buffered answers are refused, and the answers stay buffered.
    if (AnswerCount < 10) {
        plat::showMessage(LangText("NotEnough", "Not enough answers"), this);
    } else if (quest::HasTreatmentOnDay(DataModule1, client, today)) {
        plat::showMessage(LangText("Impossible", "It is impossible to accept your answers, because you have already "
                                             "answered the questions today"),
                          this);
    } else {
        // The result is dated today at midnight and carries the language the interview started
        // with.
        quest::SaveInquiryResult(DataModule1, client, interviewLanguage_, QDateTime(today, QTime(0, 0)));
        DataModule1->Inquirer_Client->Refresh();
        if (DataModule1->Inquirer_Treatment->Active()) {
            // The flag is raised only while Inquirer_Treatment refreshes, so code reading it can
            // tell the refresh's scroll events apart.
            inquiryEventsQuiet_ = true;
            DataModule1->Inquirer_Treatment->Refresh();
            inquiryEventsQuiet_ = false;
        }
        // When a combo box named DateBox2 exists, it gets an entry for the inquiry date.
        if (auto *sourceBox = findChild<QComboBox *>(QStringLiteral("DateBox2")))
            sourceBox->addItem(LangText("InquirerDate", "Inquirer date"));
        plat::showMessage(LangText("Congratulations", "Congratulations! Your answers were successfully accepted"), this);
    }
    // The button's pressed look is released on every path that passes the first check.
    spSkinButton6_L->setDown(false);
}

// ---- The selectors ----------------------------------------------------------------------

void InquirerSteps::chooseDegree(TForm1 &f, int index)
{
    // Exactly one degree is chosen afterwards. An index outside 0..4 would show every degree
    // unchosen.
    for (int i = 0; i < 5; ++i) {
        degreePicture(f, i, true)->setVisible(i == index);
        degreePicture(f, i, false)->setVisible(i != index);
    }
}

void InquirerSteps::clearDegree(TForm1 &f, int index)
{
    // Clears only the given degree, leaving the other pictures as they are.
    degreePicture(f, index, true)->hide();
    degreePicture(f, index, false)->show();
}

void InquirerSteps::chooseSide(TForm1 &f, bool left, bool chosen)
{
    (left ? f.Image19_L : f.Image20_L)->setVisible(chosen);
    (left ? f.Image17_L : f.Image18_L)->setVisible(!chosen);
    // A chosen side's caption turns blue; an unchosen one returns to the normal text colour.
    setCaptionColor(left ? f.spSkinStdLabel19_L : f.spSkinStdLabel20_L, chosen ? kBlue : kWindowText);
}

void TForm1::Image5_LClick() { InquirerSteps::chooseDegree(*this, 0); }
void TForm1::Image6_LClick() { InquirerSteps::chooseDegree(*this, 1); }
void TForm1::Image7_LClick() { InquirerSteps::chooseDegree(*this, 2); }
void TForm1::Image8_LClick() { InquirerSteps::chooseDegree(*this, 3); }
void TForm1::Image9_LClick() { InquirerSteps::chooseDegree(*this, 4); }
void TForm1::Image10_LClick() { InquirerSteps::clearDegree(*this, 0); }
void TForm1::Image11_LClick() { InquirerSteps::clearDegree(*this, 1); }
void TForm1::Image12_LClick() { InquirerSteps::clearDegree(*this, 2); }
void TForm1::Image13_LClick() { InquirerSteps::clearDegree(*this, 3); }
void TForm1::Image14_LClick() { InquirerSteps::clearDegree(*this, 4); }

void TForm1::spSkinStdLabel18_LClick()
{
    // The two power captions act as exclusive ticks: acute shows Image15_L, chronic shows
    // Image16_L.
    Image15_L->show();
    Image16_L->hide();
}

void TForm1::spSkinStdLabel27_LClick()
{
    Image16_L->show();
    Image15_L->hide();
}

void TForm1::Image17_LClick() { InquirerSteps::chooseSide(*this, true, true); }
void TForm1::Image19_LClick() { InquirerSteps::chooseSide(*this, true, false); }
void TForm1::Image18_LClick() { InquirerSteps::chooseSide(*this, false, true); }
void TForm1::Image20_LClick() { InquirerSteps::chooseSide(*this, false, false); }

void TForm1::DeleteBufer()
{
    // Does nothing without a data module or with an inactive buffer table.
    if (!DataModule1 || !DataModule1->Bufer->Active())
        return;
    // Every row the table holds, also rows the open table has not read yet; committed, so
    // that no answer of this run is left for a later one.
    Table *b = DataModule1->Bufer;
    // A pending insert or edit is cancelled first, so it cannot be posted after the delete.
    if (b->state() != plat::db::DataSet::dsBrowse)
        b->Cancel();
    plat::db::Query del;
    del.setDatabase(DataModule1->IBDatabase1);
    del.setTransaction(DataModule1->IBTransaction1);
    // The statement has no condition, so it removes the rows of every client.
    del.setSql(QStringLiteral("DELETE FROM INQUIRER_BUFER"));
    del.ExecQuery();
    // CommitRetaining commits and keeps the transaction's context, so the open datasets stay
    // usable.
    DataModule1->IBTransaction1->CommitRetaining();
    // The refresh drops the deleted rows from the table's view.
    b->Refresh();
}
