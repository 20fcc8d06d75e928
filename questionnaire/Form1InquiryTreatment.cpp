// The questionnaire's side of the treatment page: the inquiry view of the three treatment
// tabs, the history of the answers of the questionnaire treatment shown, its colour-point
// and needle marks and the marks its answers give.

#include "core/Form1.h"

#include "core/DataModule1.h"
#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "localisation/CaptionFit.h"
#include "platform/db/DataSource.h"
#include "questionnaire/InquiryHistory.h"
#include "questionnaire/InquirerSteps.h"
#include "questionnaire/InquiryMarks.h"
#include "questionnaire/QuestionnaireData.h"
#include "treatment/HandZones.h"
#include "treatment/PointTables.h"
#include "treatment/Shape.h"
#include "treatment/ZoneButtonRow.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>

using plat::db::Table;

namespace {

// The controls of a treatment tab that the two views switch.
struct TreatmentTab {
    const char *button, *caption, *clear, *clearAll, *picture;
    std::array<const char *, 3> inquiry, test;
};
const std::array<TreatmentTab, 3> kTabs{{
    {"spSkinSpeedButton28", "spSkinLabel23", "spSkinSpeedButton26", "spSkinSpeedButton27", "ImageData",
     {"InquirerGrid", "InquirerBox", "InquirerScrollBar"}, {"DBGrid4", "ChartTreatment", "ImageData"}},
    {"spSkinSpeedButton25", "spSkinLabel34", "spSkinSpeedButton21", "spSkinSpeedButton29", "Image30_L",
     {"InquirerGrid2", "InquirerBox2", "InquirerScroll"}, {"DBGrid5", "Chart6_L", "Image30_L"}},
    {"spSkinSpeedButton30_L", "spSkinLabel36_L", "spSkinSpeedButton31_L", "spSkinSpeedButton32_L", "Image25_L",
     {"InquirerGrid3", "InquirerBox3", "InquirerScroll2"}, {"DBGrid6_L", "Chart7_L", "Image25_L"}},
}};
const std::array<const char *, 3> kHistoryBoxes{"InquirerBox", "InquirerBox2", "InquirerBox3"};

QWidget *control(TForm1 &f, const char *name)
{
    return f.findChild<QWidget *>(QLatin1String(name));
}

void setShown(TForm1 &f, const std::array<const char *, 3> &names, bool on)
{
    for (const char *n : names) {
        if (QWidget *w = control(f, n))
            w->setVisible(on);
    }
}

// The results tab is disabled in the inquiry view.
void enableResultsTab(TForm1 &f, bool on)
{
    QWidget *tab = control(f, "spSkinTabSheet5");
    auto *pages = f.findChild<QTabWidget *>(QStringLiteral("spSkinPageControl1_L"));
    if (tab && pages && pages->indexOf(tab) >= 0)
        pages->setTabEnabled(pages->indexOf(tab), on);
    else if (tab)
        tab->setEnabled(on);
}

// The lists of the questionnaire treatments (one column, DATE_INQUIRER), unless the
// treatment page gave them a model already.
void attachTreatmentLists(TForm1 &f)
{
    for (const char *name : {"InquirerGrid", "InquirerGrid2", "InquirerGrid3"}) {
        auto *view = f.findChild<QTableView *>(QLatin1String(name));
        if (!view || view->model())
            continue;
        auto *model = new plat::db::TableModel(DataModule1->Inquirer_TreatmentSource, view);
        model->setColumns({QStringLiteral("DATE_INQUIRER")});
        model->attachView(view);
    }
}

} // namespace

void TForm1::ShowInquiryTreatmentView()
{
    InquirerSteps::connectData(*this);
    ResizeZoneButtons(u'+');
    for (const TreatmentTab &t : kTabs) {
        setShown(*this, t.inquiry, true);
        setShown(*this, t.test, false);
    }
    if (DataModule1)
        attachTreatmentLists(*this);
    FreeInquiryHistory();
    BuildInquiryHistory();
    SetInquiryViewActive(1);
    if (QWidget *b = control(*this, "spSkinSpeedButton25"))
        b->setEnabled(true);
    enableResultsTab(*this, false);
}

void TForm1::ShowTestTreatmentView()
{
    InquirerSteps::connectData(*this);
    ResizeZoneButtons(u'-');
    for (const TreatmentTab &t : kTabs) {
        setShown(*this, t.inquiry, false);
        setShown(*this, t.test, true);
    }
    enableResultsTab(*this, true);
}

void TForm1::ResizeZoneButtons(QChar mode)
{
    zoneButtonsWide_.fill(mode == u'+');
    LayOutZoneButtons();
}

void TForm1::SetZoneButtonsWide(int tab, bool wide)
{
    zoneButtonsWide_.at(size_t(tab)) = wide;
    LayOutZoneButtons();
}

namespace {

// The geometry a control was designed with (kept at its first layout).
QRect designGeometry(QWidget *w)
{
    QVariant design = w->property("q7DesignGeometry");
    if (!design.isValid()) {
        design = w->geometry();
        w->setProperty("q7DesignGeometry", design);
    }
    return design.toRect();
}

// The width a button needs for its caption in its font (0 without a caption).
int widthForCaption(QAbstractButton *b)
{
    b->ensurePolished();
    const lang::CaptionSpace space = lang::ButtonCaptionSpace(b);
    return space.needs > 0 ? b->width() - space.room + space.needs : 0;
}

} // namespace

void TForm1::LayOutZoneButtons()
{
    if (!PageMade(Page::Treatment))
        return;
    for (size_t i = 0; i < kTabs.size(); ++i) {
        const TreatmentTab &t = kTabs[i];
        auto *button = findChild<QAbstractButton *>(QLatin1String(t.button));
        auto *caption = findChild<QLabel *>(QLatin1String(t.caption));
        auto *clear = findChild<QAbstractButton *>(QLatin1String(t.clear));
        auto *clearAll = findChild<QAbstractButton *>(QLatin1String(t.clearAll));
        QWidget *picture = control(*this, t.picture);
        if (!button || !caption || !clear || !clearAll || !picture || !button->parentWidget())
            continue;
        const treat::ZoneButtonRow design{designGeometry(caption), designGeometry(button), designGeometry(clear),
                                          designGeometry(clearAll)};
        treat::ZoneButtonRowNeeds needs;
        needs.buttonWidth = widthForCaption(button);
        needs.clearWidth = std::max(widthForCaption(clear), widthForCaption(clearAll));
        // The caption as high as its text at the button's width, wrapped as the label wraps it.
        caption->ensurePolished();
        const QRect inside = caption->contentsRect().marginsRemoved(QMargins(caption->margin(), caption->margin(),
                                                                             caption->margin(), caption->margin()));
        const QSize frame = caption->size() - inside.size();
        const int textWidth = std::max(design.button.width(), needs.buttonWidth) - frame.width();
        needs.captionHeight =
            caption->fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, caption->text()).height() +
            frame.height();
        const treat::ZoneButtonRow row = treat::LayOutZoneButtonRow(design, needs, zoneButtonsWide_[i], picture->width(),
                                                                    button->parentWidget()->width());
        caption->setGeometry(row.caption);
        button->setGeometry(row.button);
        clear->setGeometry(row.clear);
        clearAll->setGeometry(row.clearAll);
    }
}

void TForm1::BuildInquiryHistory()
{
    if (!DataModule1 || !DataModule1->Inquirer_Client->Active() || !DataModule1->Inquirer_Treatment->Active())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
    } restore;

    // The client's answers and questionnaire treatments of every language. The treatment
    // shown stays the current one; the table's events stay quiet meanwhile.
    const QString code = CurrentClientCode().toUpper();
    Table *treatments = DataModule1->Inquirer_Treatment;
    const bool quiet = inquiryEventsQuiet_;
    inquiryEventsQuiet_ = true;
    const bool hadRow = !treatments->IsEmpty();
    const QDateTime shownDay = hadRow ? treatments->FieldByName(QStringLiteral("DATE_INQUIRER")).asDateTime() : QDateTime();
    const QString shownLanguage = hadRow ? treatments->FieldByName(QStringLiteral("LANGUAGE")).asString() : QString();
    FilterByClient(DataModule1->Inquirer_Client, QStringLiteral("ID_CLIENT"), code);
    const QString before = treatments->filter();
    const QVariantList beforeParams = treatments->filterParams();
    FilterByClient(treatments, QStringLiteral("ID_CLIENT"), code);
    if (hadRow && (treatments->filter() != before || treatments->filterParams() != beforeParams)) {
        if (!treatments->Locate(QStringLiteral("DATE_INQUIRER;LANGUAGE"), {shownDay, shownLanguage}))
            treatments->Locate(QStringLiteral("DATE_INQUIRER"), {shownDay});
    }
    inquiryEventsQuiet_ = quiet;
    if (treatments->IsEmpty())
        return;

    const QDateTime day = treatments->FieldByName(QStringLiteral("DATE_INQUIRER")).asDateTime();
    const QList<quest::StoredAnswer> answers = quest::TreatmentAnswers(DataModule1, code, day);
    if (answers.isEmpty())
        return;

    DataModule1->HistoryTop = 0;
    DataModule1->HistoryLeft = 10;
    DataModule1->HistoryCount = 0;
    quest::AnswerWords words;
    // The interview's captions, as the language gives them (that page may not exist yet).
    words.acute = LangText("spSkinStdLabel18_L", "less than two weeks");
    words.chronic = LangText("spSkinStdLabel27_L", "over two weeks");
    words.left = LangText("spSkinStdLabel19_L", "left");
    words.right = LangText("spSkinStdLabel20_L", "right");
    words.both = DataModule1->Both;
    const quest::HistoryPrefixes prefixes{DataModule1->Degree_L, DataModule1->Power_L, DataModule1->Side_L};
    std::array<InquiryHistoryRow *, 3> last{};
    std::array<QScrollArea *, 3> boxes{};
    for (size_t b = 0; b < kHistoryBoxes.size(); ++b)
        boxes[b] = findChild<QScrollArea *>(QLatin1String(kHistoryBoxes[b]));
    for (const quest::StoredAnswer &a : answers) {
        // The answer's own question, whatever language the question list shows.
        const quest::QuestionRow q = quest::QuestionById(DataModule1, a.question);
        ++DataModule1->HistoryCount;
        int top = DataModule1->HistoryTop;
        const auto lines = quest::HistoryAnswerLines(top, DataModule1->HistoryLeft, DataModule1->HistoryCount,
                                                     q.text, a, words, prefixes);
        DataModule1->HistoryTop = top;
        for (size_t b = 0; b < kHistoryBoxes.size(); ++b) {
            QScrollArea *box = boxes[b];
            if (!box || !box->widget())
                continue;
            auto *row = new InquiryHistoryRow;
            std::array<QLabel **, 4> targets{&row->question, &row->degree, &row->power, &row->side};
            for (size_t i = 0; i < lines.size(); ++i) {
                auto *label = new QLabel(lines[i].text, box->widget());
                label->move(lines[i].left, lines[i].top);
                label->adjustSize();
                label->show();
                *targets[i] = label;
            }
            if (last[b])
                last[b]->next = row;
            else
                DataModule1->HistoryLists[b] = row;
            last[b] = row;
            // Room for the lines, so that the box scrolls over them.
            QWidget *rows = box->widget();
            rows->setMinimumHeight(DataModule1->HistoryTop + 30);
            rows->resize(rows->width(), qMax(rows->height(), DataModule1->HistoryTop + 30));
        }
    }
}

void TForm1::FreeInquiryHistory()
{
    if (!DataModule1)
        return;
    for (InquiryHistoryRow *&head : DataModule1->HistoryLists) {
        while (head) {
            InquiryHistoryRow *next = head->next;
            for (QLabel *l : {head->question, head->degree, head->power, head->side})
                delete l;
            delete head;
            head = next;
        }
    }
    for (const char *name : kHistoryBoxes) {
        if (auto *box = findChild<QScrollArea *>(QLatin1String(name)); box && box->widget())
            box->widget()->setMinimumHeight(0);
    }
}

// ---- marks of the questionnaire treatment shown ------------------------------------------

namespace {

// The current questionnaire treatment, when there is one with a client.
Table *currentTreatment()
{
    if (!DataModule1)
        return nullptr;
    Table *t = DataModule1->Inquirer_Treatment;
    if (!t->Active() || t->IsEmpty() || t->FieldByName(QStringLiteral("ID_CLIENT")).asString().trimmed().isEmpty())
        return nullptr;
    return t;
}

// Writes the marks column (POINT or NEED) of the current treatment and commits: the list,
// which empties ZONE, or the empty text, which leaves the other columns as they are.
void storeMarks(Table *t, const QString &column, const QString &list)
{
    quest::WriteRow(t, [&] {
        t->Edit();
        if (!list.isEmpty())
            t->FieldByName(QStringLiteral("ZONE")).setAsString(QString());
        t->FieldByName(column).setAsString(list);
        t->Post();
    });
    DataModule1->IBTransaction1->CommitRetaining();
}

// The marks column of the current treatment; empty without one.
QString storedMarks(const QString &column)
{
    Table *t = currentTreatment();
    return t ? t->FieldByName(column).asString() : QString();
}

// The colour or needle lists of the questions the client answered in the treatment shown
// (the answers dated exactly with its date and time), in the order of the questions' keys.
// Each answered question counts once, whatever language the question list shows.
QStringList answeredQuestionLists(bool needles)
{
    QStringList lists;
    Table *t = currentTreatment();
    if (!t)
        return lists;
    const QString client = t->FieldByName(QStringLiteral("ID_CLIENT")).asString().trimmed().toUpper();
    const QDateTime day = t->FieldByName(QStringLiteral("DATE_INQUIRER")).asDateTime();
    QList<qint64> ids;
    for (const quest::StoredAnswer &a : quest::TreatmentAnswers(DataModule1, client, day)) {
        if (!ids.contains(a.question))
            ids << a.question;
    }
    std::sort(ids.begin(), ids.end());
    for (qint64 id : ids) {
        const quest::QuestionRow q = quest::QuestionById(DataModule1, id);
        if (q.found)
            lists << (needles ? q.needle : q.color);
    }
    return lists;
}

void logSkipped(const QStringList &skipped)
{
    for (const QString &line : skipped)
        WriteLog(QStringLiteral("Treatment marks from answers: ") + line + QStringLiteral(" skipped"));
}

} // namespace

// Without the treatment page no marks are shown: nothing to store.
void TForm1::SavePointColors()
{
    if (!PageMade(Page::Treatment))
        return;
    if (Table *t = currentTreatment())
        storeMarks(t, QStringLiteral("POINT"), ColorPointsEmpty() ? QString() : ColorPointMarkList());
}

void TForm1::SaveNeedleStates()
{
    if (!PageMade(Page::Treatment))
        return;
    if (Table *t = currentTreatment())
        storeMarks(t, QStringLiteral("NEED"), NeedlePointsEmpty() ? QString() : NeedleMarkList());
}

void TForm1::LoadPointColors()
{
    spSkinSpeedButton21->setEnabled(false);
    StopZoneBlink();
    StopNeedleBlink();
    const QString list = storedMarks(QStringLiteral("POINT"));
    if (!list.isEmpty())
        ApplyColorPointMarkList(list);
}

void TForm1::LoadNeedleStates()
{
    spSkinSpeedButton31_L->setEnabled(false);
    StopZoneBlink();
    const QString list = storedMarks(QStringLiteral("NEED"));
    if (!list.isEmpty())
        ApplyNeedleMarkList(list);
    SelectedShape = nullptr;
}

void TForm1::ApplyInquirerColors()
{
    QStringList skipped;
    const QList<quest::PointMark> marks = quest::ColorMarksFromLists(answeredQuestionLists(false), &skipped);
    logSkipped(skipped);
    for (const quest::PointMark &m : marks) {
        if (TShape *shape = ColorPointTable[size_t(m.entry)].marker) {
            SelectedShape = shape;
            shape->setBrushColor(treat::CodeToColor(m.mark));
        }
    }
}

void TForm1::ApplyInquirerNeedles()
{
    // The needles placed already (by hand or by the test) keep their points.
    treat::PointDigits placed{};
    for (int i = 0; i < treat::kPointCount; ++i)
        placed[size_t(i)] = NeedleImages[size_t(i)] ? NeedlePointTable[size_t(i)].kind : treat::kNoNeedle;
    QStringList skipped;
    const QList<quest::PointMark> marks =
        quest::NeedleMarksFromLists(answeredQuestionLists(true), placed, &skipped);
    logSkipped(skipped);
    for (const quest::PointMark &m : marks) {
        NeedleTemplate = m.mark == 1 ? Image31_L : Image33_L;
        SelectedShape = NeedlePointTable[size_t(m.entry)].marker;
        if (!SelectedShape || !NeedleTemplate || NeedleImages[size_t(m.entry)])
            continue;
        PlaceNeedleImage(m.entry);
        NeedleImages[size_t(m.entry)] = CurrentNeedleImage;
    }
}

bool TForm1::FindLeftHandPoint(const QString &name)
{
    const int entry = treat::FindPointEntry(name, 0);
    if (entry >= treat::kPointCount)
        return false; // a name no point holds selects nothing
    SelectedShape = ColorPointTable[size_t(entry)].marker;
    return true;
}

bool TForm1::FindRightHandPoint(const QString &name)
{
    const int entry = treat::FindPointEntry(name, treat::kRightHandFirst);
    if (entry >= treat::kPointCount)
        return false;
    SelectedShape = ColorPointTable[size_t(entry)].marker;
    return true;
}

// Moving to another questionnaire treatment on the treatment page: the marks shown are
// saved into the row that is left ...
void TForm1::Inquirer_TreatmentBeforeScroll()
{
    if (PageCode != pcTreatment || inquiryEventsQuiet_)
        return;
    FreeInquiryHistory();
    if (ColorPointsByInquiry) {
        StopZoneBlink();
        SavePointColors();
    }
    if (NeedlesByInquiry) {
        StopNeedleBlink();
        SaveNeedleStates();
    }
}

// ... and the page shows the history and the marks of the row reached.
void TForm1::Inquirer_TreatmentAfterScroll()
{
    if (PageCode != pcTreatment || inquiryEventsQuiet_)
        return;
    if (DataModule1 && DataModule1->InquiryViewActive != 0)
        BuildInquiryHistory();
    if (ZoneByInquiry) {
        ZoneCodes.fill(treat::zcWhite);
        PaintZones();
    }
    if (ColorPointsByInquiry)
        ClearColorPoints();
    if (NeedlesByInquiry) {
        StopNeedleBlink();
        ClearNeedles();
    }
    // No marker stays hidden by an interrupted blink.
    for (int i = 0; i < treat::kPointCount; ++i) {
        for (TShape *s : {ColorPointTable[size_t(i)].marker, NeedlePointTable[size_t(i)].marker}) {
            if (s)
                s->setVisible(true);
        }
    }
    if (ColorPointsByInquiry)
        LoadPointColors();
    if (NeedlesByInquiry)
        LoadNeedleStates();
}
