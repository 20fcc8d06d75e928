// The results page of the main window: the client's tests as charts, the chart buttons, the
// comparison list, the deletion of a test, the redrawing when the current test changes,
// the anatomy viewer button and the symptoms table button.
//
// The page reads TESTS and DOTS as the data module holds them (filtered to the current
// client by ShowResultsPage) and hands plain values to its view (Results), which draws.

#include "core/Form1.h"

#include "core/DataModule1.h"
#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "evaluation/Form6.h"
#include "platform/Dialogs.h"
#include "platform/db/DataSource.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QTableView>

using plat::db::DataSet;
using plat::db::Table;

namespace {

// A data set has a current row when it is open and not empty: then its cursor always
// stands on a row, also after Last() or a Next() past its last row.
bool HasCurrentRow(const DataSet *ds)
{
    return ds && ds->Active() && !ds->IsEmpty() && ds->currentIndex() >= 0;
}

Table *TestsTableOrNull()
{
    return DataModule1 ? DataModule1->TestsTable : nullptr;
}

Table *DotsTableOrNull()
{
    return DataModule1 ? DataModule1->DotsTable : nullptr;
}

// The value columns of the current row of TESTS.
eval::TestRowReader CurrentTestRow(Table *tests)
{
    return [tests](const char *column) -> std::optional<int> {
        const plat::db::Field f = tests->FindField(QLatin1String(column));
        if (!f.isValid() || f.isNull())
            return std::nullopt;
        return f.asInteger();
    };
}

// Every row of a data set of TESTS rows as the evaluation reads them, in the set's order.
// Reads the rows the set holds (fetching the rest) without moving its cursor, so no scroll
// event fires.
QList<eval::StoredTest> ReadStoredTests(DataSet &ds)
{
    QList<eval::StoredTest> out;
    if (!ds.Active())
        return out;
    while (!ds.allFetched())
        ds.fetchMore();
    const QStringList names = ds.fieldNames();
    const int codeCol = int(names.indexOf(QStringLiteral("CODE_TEST")));
    const int dateCol = int(names.indexOf(QStringLiteral("TEST_DATE")));
    std::array<int, 24> valueCols{};
    for (size_t i = 0; i < kTestLayout.size(); ++i)
        valueCols[i] = int(names.indexOf(QLatin1String(kTestLayout[i])));
    out.reserve(ds.fetchedRowCount());
    for (int row = 0; row < ds.fetchedRowCount(); ++row) {
        eval::StoredTest t;
        t.codeTest = codeCol >= 0 ? ds.valueAt(row, codeCol).toInt() : 0;
        t.testDate = dateCol >= 0 ? ds.valueAt(row, dateCol).toDateTime() : QDateTime();
        for (size_t i = 0; i < valueCols.size(); ++i) {
            const QVariant v = valueCols[i] >= 0 ? ds.valueAt(row, valueCols[i]) : QVariant();
            bool ok = false;
            const int n = v.toInt(&ok);
            if (v.isValid() && ok)
                t.values[i] = n;
        }
        out.append(t);
    }
    return out;
}

QStringList CircleLabels(const std::array<QString, 12> &labels)
{
    return QStringList(labels.begin(), labels.end());
}

} // namespace

// The results page is made on first use: its controls, its view and its signals.
void TForm1::makeResultsPage()
{
    Ui::ResultsPage::setupUi(GraphicPanel);
    Results = std::make_unique<eval::ResultsView>(static_cast<Ui::ResultsPage &>(*this), this);

    connect(Graphic1, &QAbstractButton::clicked, this, &TForm1::Graphic1Click);
    connect(Graphic2, &QAbstractButton::clicked, this, &TForm1::Graphic2Click);
    connect(Graphic3, &QAbstractButton::clicked, this, &TForm1::Graphic3Click);
    connect(Graphic4, &QAbstractButton::clicked, this, &TForm1::Graphic4Click);
    connect(Graphic5, &QAbstractButton::clicked, this, &TForm1::Graphic5Click);
    connect(Graphic6, &QAbstractButton::clicked, this, &TForm1::Graphic6Click);
    connect(DeleteDiagnostic, &QAbstractButton::clicked, this, &TForm1::DeleteDiagnosticClick);
    connect(Results.get(), &eval::ResultsView::CheckListBox1ClickCheck, this, &TForm1::CheckListBox1ClickCheck);
    // Filling the box emits nothing (the view blocks it); a choice of the practitioner does.
    connect(spSkinComboBox3, &QComboBox::currentIndexChanged, this, &TForm1::spSkinComboBox3Change);
    FillMeridianPairs();
}

// The data module exists only after the main window: the grids and the scroll events are
// tied to it when the page is first shown, the only way onto the page.
void TForm1::connectResultsData()
{
    if (resultsDataConnected_ || !DataModule1)
        return;
    resultsDataConnected_ = true;

    const QString title = Lang().value(QStringLiteral("DBGrid"), QStringLiteral("Test date time"));
    struct Grid {
        QTableView *view;
        plat::db::DataSource *source;
    };
    for (const Grid &g : {Grid{DBGrid2, DataModule1->TestDataSource1}, Grid{DBGrid3, DataModule1->DataSource1}}) {
        auto *model = new plat::db::TableModel(g.source, g.view);
        model->setColumns({QStringLiteral("TEST_DATE")});
        model->setColumnTitle(0, title);
        model->attachView(g.view);
    }

    // TESTS: the treatment page acts on the same event on its own page; whatever was tied
    // to it before keeps running after the results page's part.
    plat::db::DataSetEvent earlier = DataModule1->TestsTableAfterScroll;
    DataModule1->TestsTableAfterScroll = [this, earlier](DataSet &ds) {
        ResultsTestsAfterScroll();
        if (earlier)
            earlier(ds);
    };
    plat::db::DataSetEvent earlierDots = DataModule1->DotsTableAfterScroll;
    DataModule1->DotsTableAfterScroll = [this, earlierDots](DataSet &ds) {
        DotsTableAfterScroll();
        if (earlierDots)
            earlierDots(ds);
    };
}

bool TForm1::LoadTestValues(double percent)
{
    Table *tests = TestsTableOrNull();
    if (!HasCurrentRow(tests))
        return false;
    eval::TestStats stats = CurrentTestStats();
    QString failed;
    if (!eval::LoadTestValues(CurrentTestRow(tests), stats, percent, &failed)) {
        plat::showMessage(eval::LoadFailureText(failed), this);
        return false;
    }
    TestValues = stats.values;
    TestMean = stats.mean;
    TestCorridor = stats.corridor;
    return true;
}

QList<eval::StoredTest> TForm1::ClientTests() const
{
    Table *tests = TestsTableOrNull();
    return tests ? ReadStoredTests(*tests) : QList<eval::StoredTest>();
}

void TForm1::ShowResultsPage(int testKey)
{
    EnsurePage(Page::Results);
    connectResultsData();
    if (PageCode == pcReminders)
        Finishers.SaveRemind();
    PageCode = pcResults;

    // The client's tests, exactly this client's (the code is bound), each on its first row
    // (also when the filter was this client's already and the table did not re-open), or
    // TESTS read again and on the test asked for. The chart follows once, below.
    const QString code = CurrentClientCode();
    {
        const QScopedValueRollback<bool> choosing(choosingResultsRows_, true);
        for (Table *t : {TestsTableOrNull(), DotsTableOrNull()}) {
            if (!t || !t->Active())
                continue;
            FilterByClient(t, QStringLiteral("CODE_CLIENT"), code);
            if (testKey != 0 && t == TestsTableOrNull()) {
                try {
                    t->Refresh();
                    if (t->Locate(QStringLiteral("CODE_TEST"), {testKey}))
                        continue;
                } catch (const plat::db::Error &e) {
                    WriteLog(QStringLiteral("ERROR ") + e.message());
                }
            }
            if (HasCurrentRow(t) && t->currentIndex() != 0)
                t->First();
        }
    }

    ShowOnlyPanel(GraphicPanel);
    CancelClientEdit();
    Results->resetPage();
    if (HasCurrentRow(TestsTableOrNull()))
        DrawBarsBySide();
    else
        Results->clearChart(); // never the chart of the client before
    Results->hide120Charts();
}

// ---- the drawings ------------------------------------------------------------------------

void TForm1::DrawBarsBySide()
{
    EnsurePage(Page::Results);
    if (LoadTestValues())
        Results->drawBarsBySide(CurrentTestStats());
}

void TForm1::DrawBarsByMeridian()
{
    EnsurePage(Page::Results);
    if (LoadTestValues())
        Results->drawBarsByMeridian(CurrentTestStats());
}

void TForm1::DrawPairs3D()
{
    EnsurePage(Page::Results);
    // The pairs read the row's columns themselves; the statistics stay as they are.
    Table *tests = TestsTableOrNull();
    if (!HasCurrentRow(tests))
        return;
    QString failed;
    const std::optional<eval::TestValueArray> values = eval::ReadTestRowValues(CurrentTestRow(tests), &failed);
    if (!values) {
        plat::showMessage(eval::LoadFailureText(failed), this);
        return;
    }
    Results->drawPairs3D(*values);
}

void TForm1::DrawCircleDiagram()
{
    EnsurePage(Page::Results);
    if (LoadTestValues())
        Results->drawCircleDiagram(CurrentTestStats(), CircleLabels(CircleLabelsL), CircleLabels(CircleLabelsR));
}

void TForm1::DrawTestComparison()
{
    EnsurePage(Page::Results);
    // The ticked entries name their tests by key: nothing walks the table, so the current
    // test stays where it is. The statistics describe the last test drawn.
    eval::TestStats last = CurrentTestStats();
    QString failed;
    const bool ok = Results->drawTestComparison(ClientTests(), &last, &failed);
    TestValues = last.values;
    TestMean = last.mean;
    TestCorridor = last.corridor;
    if (!ok)
        plat::showMessage(eval::LoadFailureText(failed), this);
}

void TForm1::FillTestDates()
{
    EnsurePage(Page::Results);
    Results->fillTestDates(ClientTests());
}

void TForm1::Draw120Charts(int k)
{
    EnsurePage(Page::Results);
    Table *dots = DotsTableOrNull();
    if (!HasCurrentRow(dots))
        return;
    const eval::DotsRowReader row =
        eval::DotsRowFromTexts([dots](const QString &column) { return dots->FieldByName(column).asString(); });
    QStringList names;
    names.reserve(int(Measuring.Dots.size()));
    for (const TDotPoint &d : Measuring.Dots)
        names.append(d.name);
    QString failed;
    if (!Results->draw120Charts(k, row, names, Lang().value(QStringLiteral("left"), QStringLiteral("Left")),
                                Lang().value(QStringLiteral("right"), QStringLiteral("Right")), &failed)) {
        if (!failed.isEmpty())
            plat::showMessage(eval::LoadFailureText(failed), this);
    }
}

// ---- chart buttons -----------------------------------------------------------------------

void TForm1::chooseResultsChart(int kind)
{
    Results->chooseKind(kind);
    const bool haveTest = HasCurrentRow(TestsTableOrNull());
    switch (kind) {
    case 1:
        haveTest ? DrawBarsBySide() : Results->clearChart();
        break;
    case 2:
        haveTest ? DrawBarsByMeridian() : Results->clearChart();
        break;
    case 3:
        // The list was emptied by the choice: the first drawing shows no test, then the
        // list offers the client's tests, all unticked.
        if (haveTest) {
            DrawTestComparison();
            FillTestDates();
        } else {
            Results->clearChart();
        }
        break;
    case 4:
        haveTest ? DrawPairs3D() : Results->clearChart();
        break;
    case 5:
        haveTest ? DrawCircleDiagram() : Results->clearChart();
        break;
    case 6:
        if (HasCurrentRow(DotsTableOrNull()))
            Draw120Charts(spSkinComboBox3->currentIndex());
        else
            Results->clearChart();
        break;
    default:
        break;
    }
}

void TForm1::Graphic1Click()
{
    chooseResultsChart(1);
}

void TForm1::Graphic2Click()
{
    chooseResultsChart(2);
}

void TForm1::Graphic3Click()
{
    chooseResultsChart(3);
}

void TForm1::Graphic4Click()
{
    chooseResultsChart(4);
}

void TForm1::Graphic5Click()
{
    chooseResultsChart(5);
}

void TForm1::Graphic6Click()
{
    chooseResultsChart(6);
}

void TForm1::CheckListBox1ClickCheck()
{
    DrawTestComparison();
}

void TForm1::spSkinComboBox3Change(int index)
{
    if (HasCurrentRow(DotsTableOrNull()))
        Draw120Charts(index);
}

// ---- scroll events -----------------------------------------------------------------------

void TForm1::ResultsTestsAfterScroll()
{
    if (PageCode != pcResults || !Results || choosingResultsRows_ || !HasCurrentRow(TestsTableOrNull()))
        return;
    switch (Results->GraphKind()) {
    case 1:
        DrawBarsBySide();
        break;
    case 2:
        DrawBarsByMeridian();
        break;
    case 4:
        DrawPairs3D();
        break;
    case 5:
        DrawCircleDiagram();
        break;
    default: // the comparison follows its ticks, the 120-point charts DOTS
        break;
    }
}

void TForm1::DotsTableAfterScroll()
{
    // Only under the 120-point charts: on another chart kind the four small charts would
    // cover it.
    if (PageCode != pcResults || !Results || Results->GraphKind() != 6 || !HasCurrentRow(DotsTableOrNull()))
        return;
    Draw120Charts(spSkinComboBox3->currentIndex());
}

// ---- deleting a test ---------------------------------------------------------------------

void TForm1::DeleteDiagnosticClick()
{
    const bool dots = GraphKind() == 6;
    Table *table = dots ? DotsTableOrNull() : TestsTableOrNull();
    if (!HasCurrentRow(table))
        return;
    const int code = table->FieldByName(dots ? QStringLiteral("CODE_DOT") : QStringLiteral("CODE_TEST")).asInteger();
    const QString date = eval::TestDateText(table->FieldByName(QStringLiteral("TEST_DATE")).asDateTime());
    const QString question =
        Lang().value(QStringLiteral("DeleteTestQuestion"), QStringLiteral("Delete the test of %1?")).arg(date);
    if (!plat::askYesNo(question, QString(), this))
        return;

    WriteLog(QStringLiteral("Deleting %1 %2 of %3").arg(table->tableName()).arg(code).arg(date));
    try {
        // Deleting moves the cursor: the scroll event redraws the chart for the next test.
        table->Delete();
        DataModule1->IBTransaction1->CommitRetaining();
        table->Refresh();
    } catch (const plat::db::Error &e) {
        WriteLog(QStringLiteral("ERROR ") + e.message());
        plat::messageBox(e.message(), QString(), plat::MsgButtons::Ok, plat::MsgIcon::Error, this);
        return;
    }

    if (!dots && GraphKind() == 3) {
        Results->removeTestEntry(code);
        DrawTestComparison();
    }
    if (!dots && !HasCurrentRow(table)) {
        spSkinSpeedButton30->setVisible(false); // no test left for the symptoms table
        if (GraphKind() != 6)
            Results->clearChart();
    }
    if (dots && !HasCurrentRow(table))
        Results->clearChart();
}

// ---- anatomy viewer and symptoms table ---------------------------------------------------

void TForm1::spSkinSpeedButton15Click()
{
    if (!DataModule1 || !DataModule1->ClientIBTable->Active() || !DataModule1->TestsTable->Active())
        return;
    // Nothing to show: the client page button is released and this one stays pressed.
    auto noTest = [this] {
        if (spSkinSpeedButton1->isChecked())
            SetPageButtonDown(nullptr);
        spSkinSpeedButton15->setDown(true);
    };
    const QString code = CurrentClientCode();
    if (code.isEmpty()) {
        noTest();
        return;
    }

    // The client's tests, read apart from TESTS so that its filter (the results page's)
    // and its cursor stay as they are.
    QList<eval::StoredTest> tests;
    {
        Table clientTests;
        clientTests.setObjectName(QStringLiteral("AnatomyTests"));
        clientTests.setDatabase(DataModule1->IBDatabase1);
        clientTests.setTransaction(DataModule1->IBTransaction1);
        clientTests.setTableName(QStringLiteral("TESTS"));
        clientTests.setIndexFieldNames(QStringLiteral("CODE_CLIENT"));
        FilterByClient(&clientTests, QStringLiteral("CODE_CLIENT"), code);
        try {
            clientTests.Open();
            tests = ReadStoredTests(clientTests);
        } catch (const plat::db::Error &e) {
            WriteLog(QStringLiteral("ERROR ") + e.message());
            plat::messageBox(e.message(), QString(), plat::MsgButtons::Ok, plat::MsgIcon::Error, this);
            return;
        }
    }

    // The test sent: the current test when it is this client's, else the client's first.
    int current = 0;
    Table *shown = DataModule1->TestsTable;
    if (HasCurrentRow(shown) &&
        shown->FieldByName(QStringLiteral("CODE_CLIENT")).asString().trimmed().compare(code, Qt::CaseInsensitive) == 0) {
        const int key = shown->FieldByName(QStringLiteral("CODE_TEST")).asInteger();
        for (int i = 0; i < tests.size(); ++i) {
            if (tests[i].codeTest == key)
                current = i;
        }
    }

    const QString sex = DataModule1->ClientIBTable->FieldByName(QStringLiteral("SEX")).asString();
    eval::TestStats stats = CurrentTestStats();
    QString failed;
    switch (Anatomy.open(tests, current, sex, DataDir, stats, &failed)) {
    case eval::AnatomyLink::Outcome::Sent:
        TestValues = stats.values;
        TestMean = stats.mean;
        TestCorridor = stats.corridor;
        break;
    case eval::AnatomyLink::Outcome::ValueUnreadable:
        plat::showMessage(eval::LoadFailureText(failed), this);
        break;
    case eval::AnatomyLink::Outcome::NoTest:
        noTest();
        break;
    default: // the library missing (already said) or incomplete (logged)
        break;
    }
}

void TForm1::ConnectSymptomsTable()
{
    if (!Form6)
        return;
    Form6->setTestValuesSource([this]() -> std::optional<eval::TestStats> {
        if (!LoadTestValues())
            return std::nullopt;
        return CurrentTestStats();
    });
}

void TForm1::spSkinSpeedButton30Click()
{
    if (!Form6)
        return;
    ConnectSymptomsTable();
    Form6->exec();
}

void TForm1::FillMeridianPairs()
{
    if (!PageMade(Page::Results))
        return; // the page fills its box when it is made
    Results->setMeridianPairs(Lang().value(QStringLiteral("meridian"), QStringLiteral("Meridian")));
}
