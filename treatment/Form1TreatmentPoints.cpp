// The "color point" and "needle point" tabs of the treatment page: marking the 120 points
// of both hands with colours and needles, by hand or by the point recipes of the "Zone
// Algorithm", and their rows in COLOR and NEEDLE (one per client and test with marks).

#include "core/Form1.h"

#include "core/DataModule1.h"
#include "treatment/PointRecipes.h"
#include "treatment/PointTables.h"
#include "treatment/Shape.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <optional>

using plat::db::Query;

namespace {

// The table and column of a kind of marks.
struct MarkStore {
    const char *table;
    const char *column;
};
constexpr MarkStore kColorStore{"COLOR", "RESULTS_COLOR"};
constexpr MarkStore kNeedleStore{"NEEDLE", "RESULTS_NEEDLE"};

// The statement of the mark rows (prepared statements are kept by their text).
Query *MarkQuery()
{
    static QPointer<Query> query;
    if (!query || query->database() != DataModule1->IBDatabase1) {
        query = new Query(DataModule1);
        query->setObjectName(QStringLiteral("TreatmentMarkQuery"));
        query->setDatabase(DataModule1->IBDatabase1);
    }
    return query;
}

// A row belongs to a test when its DATE is the test's TEST_DATE: the value read from the
// database, compared within the millisecond it was read to (the database keeps a tenth of
// that), so that a row is found by the same instant whichever program wrote it.
QString RowCondition()
{
    return QStringLiteral("ID_CLIENT = ? AND \"DATE\" >= ? AND \"DATE\" < ?");
}

QVariantList RowParams(const QDateTime &testDate, const QString &clientCode)
{
    return {clientCode, testDate, testDate.addMSecs(1)};
}

// The stored list of the client's test; nothing when the test has no row.
std::optional<QString> ReadMarkRow(const MarkStore &store, const QDateTime &testDate, const QString &clientCode)
{
    if (!DataModule1 || !testDate.isValid() || clientCode.isEmpty())
        return std::nullopt;
    Query *q = MarkQuery();
    q->setSql(QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE ").arg(QLatin1String(store.column), QLatin1String(store.table)) +
              RowCondition());
    q->setParams(RowParams(testDate, clientCode));
    q->Open();
    std::optional<QString> out;
    if (!q->IsEmpty())
        out = q->Fields(0).asString();
    q->Close();
    return out;
}

void ExecMarkRow(const QString &sql, const QVariantList &params)
{
    Query *q = MarkQuery();
    q->setSql(sql);
    q->ExecQuery(params);
    DataModule1->IBTransaction1->CommitRetaining();
}

// Stores a list as the test's row (a changed row is rewritten, a missing one added); an
// empty list deletes the row. Each change is committed at once; the table components of COLOR
// and NEEDLE show nothing, so they are not read again for it.
void StoreMarkRow(const MarkStore &store, const QDateTime &testDate, const QString &clientCode, const QString &list)
{
    if (!DataModule1 || !testDate.isValid() || clientCode.isEmpty())
        return;
    const std::optional<QString> stored = ReadMarkRow(store, testDate, clientCode);
    const QString tableName = QLatin1String(store.table);
    if (list.isEmpty()) {
        if (!stored)
            return;
        ExecMarkRow(QStringLiteral("DELETE FROM %1 WHERE ").arg(tableName) + RowCondition(), RowParams(testDate, clientCode));
    } else if (stored) {
        if (*stored == list)
            return;
        ExecMarkRow(QStringLiteral("UPDATE %1 SET %2 = ? WHERE ").arg(tableName, QLatin1String(store.column)) + RowCondition(),
                    QVariantList{list} + RowParams(testDate, clientCode));
    } else {
        ExecMarkRow(QStringLiteral("INSERT INTO %1 (ID_CLIENT, \"DATE\", %2) VALUES (?, ?, ?)").arg(tableName, QLatin1String(store.column)),
                    {clientCode, testDate, list});
    }
}

} // namespace

// ---- colour points -------------------------------------------------------------------------

void TForm1::Shape18_LMouseDown(TShape *Sender)
{
    TimerZone->start();
    BlinkCount = 0;
    if (SelectedShape)
        showShape(SelectedShape, true);
    SelectedShape = Sender;
    spSkinSpeedButton21->setEnabled(true);
}

void TForm1::spSkinSpeedButton21Click()
{
    if (SelectedShape)
        SelectedShape->setBrushColor(Qt::black);
}

void TForm1::spSkinSpeedButton29Click()
{
    ClearColorPoints();
}

void TForm1::ClearColorPoints()
{
    for (const ColorPointEntry &e : ColorPointTable) {
        if (e.marker)
            e.marker->setBrushColor(Qt::black);
    }
}

bool TForm1::ColorPointsEmpty() const
{
    for (const ColorPointEntry &e : ColorPointTable) {
        if (e.marker && treat::ColorToCode(e.marker->brushColor()) != treat::pcBlack)
            return false;
    }
    return true;
}

QString TForm1::ColorPointMarkList() const
{
    treat::PointDigits digits;
    for (int i = 0; i < treat::kPointCount; ++i) {
        const TShape *m = ColorPointTable[size_t(i)].marker;
        digits[size_t(i)] = !m ? treat::pcBlack : m->keptDigit() >= 0 ? m->keptDigit() : treat::ColorToCode(m->brushColor());
    }
    return treat::WritePointMarkList(digits, treat::pcBlack);
}

void TForm1::ApplyColorPointMarkList(const QString &list)
{
    const treat::PointDigits digits = treat::ReadPointMarkList(list);
    for (int i = 0; i < treat::kPointCount; ++i) {
        TShape *m = ColorPointTable[size_t(i)].marker;
        if (!m)
            continue;
        const int d = digits[size_t(i)];
        bool known = false;
        m->setBrushColor(treat::CodeToColor(d, &known));
        // A digit that is no mark the program knows is shown as no mark and kept as it is.
        if (!known && d != treat::kNoDigit)
            m->setKeptDigit(d);
    }
}

bool TForm1::FindColorRow(const QDateTime &testDate, const QString &clientCode)
{
    return ReadMarkRow(kColorStore, testDate, clientCode).has_value();
}

void TForm1::LoadColorResults(const QDateTime &testDate, const QString &clientCode)
{
    spSkinSpeedButton21->setEnabled(false);
    StopZoneBlink();
    if (const std::optional<QString> list = ReadMarkRow(kColorStore, testDate, clientCode))
        ApplyColorPointMarkList(*list);
    SelectedShape = nullptr;
}

// The marks live on the page's markers: without the page there is nothing to store (an empty
// list would delete the stored row).
void TForm1::SaveColorResults()
{
    if (TestsAtEnd() || !PageMade(Page::Treatment))
        return;
    StoreMarkRow(kColorStore, ColorPointsDate, TreatmentClientCode(),
                 ColorPointsEmpty() ? QString() : ColorPointMarkList());
}

// ---- needles -------------------------------------------------------------------------------

int TForm1::FindNeedleIndex() const
{
    if (!SelectedShape)
        return treat::kNoEntry;
    for (int i = 0; i < treat::kPointCount; ++i) {
        if (NeedlePointTable[size_t(i)].marker == SelectedShape)
            return i;
    }
    return treat::kNoEntry;
}

void TForm1::FindLeftNeedlePoint(const QString &name)
{
    const int entry = treat::FindPointEntry(name, 0);
    // A name no entry holds selects nothing, so that no needle is placed for it.
    SelectedShape = entry < treat::kPointCount ? NeedlePointTable[size_t(entry)].marker : nullptr;
}

void TForm1::FindRightNeedlePoint(const QString &name)
{
    const int entry = treat::FindPointEntry(name, treat::kRightHandFirst);
    SelectedShape = entry < treat::kPointCount ? NeedlePointTable[size_t(entry)].marker : nullptr;
}

int TForm1::TemplateNeedleKind() const
{
    if (NeedleTemplate == Image32_L)
        return 2;
    if (NeedleTemplate == Image33_L)
        return 3;
    return 1;
}

void TForm1::PlaceNeedleImage(int entry)
{
    if (entry < 0 || entry >= treat::kPointCount || !SelectedShape || !NeedleTemplate)
        return;
    const int kind = TemplateNeedleKind();
    auto *needle = new QLabel(treatmentNeedleContents);
    needle->setPixmap(NeedleTemplate->pixmap());
    needle->resize(NeedleTemplate->size());
    needle->move(SelectedShape->pos() + treat::NeedleOffset(kind));
    needle->setAttribute(Qt::WA_TransparentForMouseEvents);
    needle->setAccessibleName(LangText("NeedleOnPoint", "Needle %1 on %2").arg(kind).arg(SelectedShape->accessibleName()));
    needle->show();
    needle->raise();
    CurrentNeedleImage = needle;
    NeedlePointEntry &e = NeedlePointTable[size_t(entry)];
    e.kind = kind;
    e.keptDigit = -1;
}

void TForm1::ReplaceNeedleImage(int entry)
{
    if (entry < 0 || entry >= treat::kPointCount)
        return;
    if (QLabel *old = NeedleImages[size_t(entry)]) {
        if (CurrentNeedleImage == old)
            CurrentNeedleImage = nullptr;
        delete old;
        NeedleImages[size_t(entry)] = nullptr;
    }
    PlaceNeedleImage(entry);
}

void TForm1::ClearNeedles()
{
    for (int i = 0; i < treat::kPointCount; ++i) {
        delete NeedleImages[size_t(i)];
        NeedleImages[size_t(i)] = nullptr;
        NeedlePointTable[size_t(i)].kind = treat::kNoNeedle;
        NeedlePointTable[size_t(i)].keptDigit = -1;
    }
    CurrentNeedleImage = nullptr;
}

bool TForm1::NeedlePointsEmpty() const
{
    for (const QLabel *img : NeedleImages) {
        if (img)
            return false;
    }
    return true;
}

QString TForm1::NeedleMarkList() const
{
    treat::PointDigits digits;
    for (int i = 0; i < treat::kPointCount; ++i) {
        const NeedlePointEntry &e = NeedlePointTable[size_t(i)];
        digits[size_t(i)] = e.kind != treat::kNoNeedle ? e.kind : e.keptDigit >= 0 ? e.keptDigit : treat::kNoNeedle;
    }
    return treat::WritePointMarkList(digits, treat::kNoNeedle);
}

void TForm1::ApplyNeedleMarkList(const QString &list)
{
    const treat::PointDigits digits = treat::ReadPointMarkList(list);
    for (int i = 0; i < treat::kPointCount; ++i) {
        const int d = digits[size_t(i)];
        SelectedShape = NeedlePointTable[size_t(i)].marker;
        if (treat::IsNeedleKind(d)) {
            NeedleTemplate = d == 1 ? Image31_L : d == 2 ? Image32_L : Image33_L;
            PlaceNeedleImage(i);
            NeedleImages[size_t(i)] = CurrentNeedleImage;
        } else if (d > treat::kNoNeedle) {
            // A digit that is no needle kind places nothing and is kept as it is.
            NeedlePointTable[size_t(i)].keptDigit = d;
        }
    }
    SelectedShape = nullptr;
}

bool TForm1::FindNeedleRow(const QDateTime &testDate, const QString &clientCode)
{
    return ReadMarkRow(kNeedleStore, testDate, clientCode).has_value();
}

void TForm1::LoadNeedleResults(const QDateTime &testDate, const QString &clientCode)
{
    spSkinSpeedButton31_L->setEnabled(false);
    StopZoneBlink();
    if (const std::optional<QString> list = ReadMarkRow(kNeedleStore, testDate, clientCode))
        ApplyNeedleMarkList(*list);
    SelectedShape = nullptr;
}

void TForm1::SaveNeedleResults()
{
    if (TestsAtEnd() || !PageMade(Page::Treatment))
        return;
    const bool none = NeedlePointsEmpty();
    StoreMarkRow(kNeedleStore, NeedlesDate, TreatmentClientCode(),
                 none ? QString() : NeedleMarkList());
}

void TForm1::Shape137_LMouseDown(TShape *Sender)
{
    TimerZone->start();
    BlinkCount = 0;
    if (SelectedShape)
        showShape(SelectedShape, true);
    SelectedShape = Sender;
    TimerNeedle->stop();
    if (CurrentNeedleImage)
        CurrentNeedleImage->setVisible(true);
    spSkinSpeedButton31_L->setEnabled(true);
}

void TForm1::Image31_LClick(QWidget *Sender)
{
    if (!SelectedShape)
        return;
    NeedleTemplate = qobject_cast<QLabel *>(Sender);
    BlinkCount = 0;
    TimerZone->stop();
    TimerNeedle->start();
    showShape(SelectedShape, true);
    if (CurrentNeedleImage)
        CurrentNeedleImage->setVisible(true);
    const int entry = FindNeedleIndex();
    if (entry >= treat::kPointCount)
        return;
    if (NeedleImages[size_t(entry)])
        ReplaceNeedleImage(entry);
    else
        PlaceNeedleImage(entry);
    NeedleImages[size_t(entry)] = CurrentNeedleImage;
}

void TForm1::TimerNeedleTimer()
{
    ++BlinkCount;
    if (BlinkCount >= 10) {
        BlinkCount = 0;
        if (CurrentNeedleImage)
            CurrentNeedleImage->setVisible(true);
        TimerNeedle->stop();
        return;
    }
    if (CurrentNeedleImage) {
        CurrentNeedleImage->setVisible(CurrentNeedleImage->isHidden());
    } else {
        BlinkCount = 0;
        TimerNeedle->stop();
    }
}

void TForm1::spSkinSpeedButton31_LClick()
{
    StopNeedleBlink();
    const int entry = FindNeedleIndex();
    if (entry >= treat::kPointCount || !NeedleImages[size_t(entry)])
        return;
    delete NeedleImages[size_t(entry)];
    NeedleImages[size_t(entry)] = nullptr;
    CurrentNeedleImage = nullptr;
    NeedlePointTable[size_t(entry)].kind = treat::kNoNeedle;
    NeedlePointTable[size_t(entry)].keptDigit = -1;
}

void TForm1::spSkinSpeedButton32_LClick()
{
    StopNeedleBlink();
    ClearNeedles();
}

// ---- point recipes of the "Zone Algorithm" --------------------------------------------------

void TForm1::PickDeviationValues()
{
    DeviationValues = treat::PickDeviationValues(TestValues, TestMean);
}

namespace {

// Applies one recipe row to the markers of a hand (entries from `from`).
template <class Apply>
void ApplyRecipe(const treat::Recipe *recipe, int from, Apply apply)
{
    if (!recipe)
        return;
    for (const treat::RecipeItem &item : *recipe) {
        const int entry = treat::FindPointEntry(QString::fromLatin1(item.point), from);
        if (entry < treat::kPointCount)
            apply(entry, item.mark);
    }
}

} // namespace

void TForm1::applyColorRecipe(const QString &letter, const QString &sign, int from)
{
    ApplyRecipe(treat::ColorRecipe(letter, sign), from, [this](int entry, int code) {
        SelectedShape = ColorPointTable[size_t(entry)].marker;
        SelectedShape->setBrushColor(treat::CodeToColor(code));
    });
}

void TForm1::applyNeedleRecipe(const QString &letter, const QString &sign, int from)
{
    ApplyRecipe(treat::NeedleRecipe(letter, sign), from, [this](int entry, int kind) {
        SelectedShape = NeedlePointTable[size_t(entry)].marker;
        NeedleTemplate = kind == 1 ? Image31_L : Image33_L;
        PlaceNeedleImage(entry);
        NeedleImages[size_t(entry)] = CurrentNeedleImage;
    });
}

void TForm1::ApplyColorRecipeLeft(const QString &letter, const QString &sign)
{
    applyColorRecipe(letter, sign, 0);
}

void TForm1::ApplyColorRecipeRight(const QString &letter, const QString &sign)
{
    applyColorRecipe(letter, sign, treat::kRightHandFirst);
}

void TForm1::ApplyNeedleRecipeLeft(const QString &letter, const QString &sign)
{
    applyNeedleRecipe(letter, sign, 0);
}

void TForm1::ApplyNeedleRecipeRight(const QString &letter, const QString &sign)
{
    applyNeedleRecipe(letter, sign, treat::kRightHandFirst);
}

// Picks the deviating values of the current test and calls apply(letter, sign, left) for
// each of the four groups, left for the groups of the left hand.
template <class Apply>
void TForm1::applyRecipeGroups(Apply apply)
{
    PickDeviationValues();
    for (int g = 0; g < treat::kRecipeGroups; ++g) {
        const int v = DeviationValues[size_t(g)];
        const QString sign = treat::DeviationSign(v, TestMean);
        const QString letter(QLatin1Char(treat::GroupMeridian(g, v, TestValues)));
        apply(letter, sign, treat::GroupIsLeft(g));
    }
}

void TForm1::spSkinSpeedButton25Click()
{
    ClearColorPoints();
    if (ColorPointsByTest && LoadTestValues())
        applyRecipeGroups([this](const QString &letter, const QString &sign, bool left) {
            left ? ApplyColorRecipeLeft(letter, sign) : ApplyColorRecipeRight(letter, sign);
        });
    if (ColorPointsByInquiry)
        ApplyInquirerColors();
    for (const ColorPointEntry &e : ColorPointTable) {
        if (e.marker)
            e.marker->setVisible(true);
    }
}

// The recipes and the answers select other markers: a marker blinking now is shown first.
void TForm1::spSkinSpeedButton30_LClick()
{
    StopZoneBlink();
    TimerNeedle->stop();
    ClearNeedles();
    if (NeedlesByTest && LoadTestValues())
        applyRecipeGroups([this](const QString &letter, const QString &sign, bool left) {
            left ? ApplyNeedleRecipeLeft(letter, sign) : ApplyNeedleRecipeRight(letter, sign);
        });
    if (NeedlesByInquiry)
        ApplyInquirerNeedles();
}
