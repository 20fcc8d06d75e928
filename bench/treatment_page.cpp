// The treatment page of a client with 1,000 tests, through the program's own path: opening
// it with the toolbar button (the client's tests, the last test's date, the zones, colour
// points and needles of the first test, its value tables, charts and texts), and moving to
// the next test (the marks of the test left are stored when they changed, those of the next
// one shown). Every test has its zone codes, a colour-point and a needle row and a
// recommendation. Next to each, in the same run, the bare reads of the same rows through
// plain statements: the counter `ratio` is the page's time over theirs. Target: each under
// 16 ms (one frame) and within twice the bare reads.
//
// The windows run offscreen on a temporary profile whose working database is a copy of the
// built one.

#include "BenchProgram.h"
#include "treatment/PointTables.h"

#include <QElapsedTimer>

namespace {

constexpr int kTests = 1000;

using q7bench::Sql;

// Client Q71 with kTests tests, each with zone codes, a recommendation and colour and
// needle marks; another client with as many, so that the filters have something to leave.
void seed()
{
    treat::PointDigits colours;
    treat::PointDigits needles;
    for (int i = 0; i < treat::kPointCount; ++i) {
        colours[size_t(i)] = i % 9 == 0 ? treat::pcRed : treat::pcBlack;
        needles[size_t(i)] = i % 17 == 0 ? 1 + i % 3 : treat::kNoNeedle;
    }
    const QString colourList = treat::WritePointMarkList(colours, treat::pcBlack);
    const QString needleList = treat::WritePointMarkList(needles, treat::kNoNeedle);
    QString cols, values;
    for (size_t c = 0; c < kTestLayout.size(); ++c) {
        cols += QStringLiteral(", ") + QLatin1String(kTestLayout[c]);
        values += QStringLiteral(", 40 + MOD(:i * %1 + %2, 140)").arg(37 + 2 * c).arg(11 * c);
    }
    for (const char *client : {"Q71", "Q72"}) {
        Sql(QStringLiteral("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, FOTO, DATECREATE) "
                           "VALUES ('%1', 'Anna', 'Berger', DATE '1971-03-14', '2', '0', CURRENT_DATE)")
                .arg(QLatin1String(client)));
        const int base = client[2] == '1' ? 0 : kTests;
        Sql(QStringLiteral("EXECUTE BLOCK (colours VARCHAR(1000) = ?, needles VARCHAR(1000) = ?) AS "
                           "DECLARE i INTEGER = 0; DECLARE d TIMESTAMP; BEGIN WHILE (i < %1) DO BEGIN "
                           "d = DATEADD(:i DAY TO TIMESTAMP '2020-01-01 10:00:00'); "
                           "INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE, TYPEZONE, RECOMENDATION%2) "
                           "VALUES (:i + %4, '%5', :d, '0000200000000000220000000000002000000000002200000000', "
                           "'<p>Warm the hands, rest.</p>'%3); "
                           "INSERT INTO COLOR (ID_CLIENT, \"DATE\", RESULTS_COLOR) VALUES ('%5', :d, :colours); "
                           "INSERT INTO NEEDLE (ID_CLIENT, \"DATE\", RESULTS_NEEDLE) VALUES ('%5', :d, :needles); "
                           "i = i + 1; END END")
                .arg(kTests)
                .arg(cols, values)
                .arg(base + 1)
                .arg(QLatin1String(client)),
            {colourList, needleList});
    }
    for (plat::db::Table *t : {DataModule1->ClientIBTable, DataModule1->TestsTable, DataModule1->ColorNeedleTable,
                               DataModule1->NeedleTable})
        t->Refresh();
    DataModule1->ClientIBTable->First();
}

struct Program {
    q7bench::ProgramWindows windows;
    q7bench::PanelFrame page;

    Program()
    {
        seed();
        // No probe search while measuring: five seconds in, it would find the simulated probe
        // and hold an iteration in the device notice's modal loop, then tick every 100 ms.
        Form1->USB_FIND->stop();
        // The page's making (its first opening) is not part of what is measured.
        Form1->EnsurePage(TForm1::Page::Treatment);
        page.attach(Form1->findChild<QWidget *>(QStringLiteral("TreatmentPanel")));
    }
    void paint() { page.paint(); }
};

Program *program = nullptr;

// The bare reads of opening: the client's tests (all rows, as the page reads them to find
// the last test), the first test's colour and needle rows, the client's questionnaire
// treatments.
double BareOpenReads()
{
    QElapsedTimer t;
    t.start();
    plat::db::Query q;
    q.setDatabase(DataModule1->IBDatabase1);
    q.setSql(QStringLiteral("SELECT * FROM TESTS WHERE UPPER(CODE_CLIENT) = UPPER(CAST(? AS VARCHAR(100))) "
                            "ORDER BY CODE_CLIENT, CODE_TEST"));
    q.setParams({QStringLiteral("Q71")});
    q.Open();
    benchmark::DoNotOptimize(q.RecordCount());
    q.First();
    const QDateTime first = q.FieldByName(QStringLiteral("TEST_DATE")).asDateTime();
    q.Close();
    for (const char *table : {"COLOR", "NEEDLE"}) {
        q.setSql(QStringLiteral("SELECT * FROM %1 WHERE ID_CLIENT = ? AND \"DATE\" = ?").arg(QLatin1String(table)));
        q.setParams({QStringLiteral("Q71"), first});
        q.Open();
        benchmark::DoNotOptimize(q.FieldCount() ? q.Fields(0).asString() : QString());
        q.Close();
    }
    q.setSql(QStringLiteral("SELECT * FROM INQUIRER_TREATMENT WHERE UPPER(ID_CLIENT) = UPPER(CAST(? AS VARCHAR(100)))"));
    q.setParams({QStringLiteral("Q71")});
    q.Open();
    benchmark::DoNotOptimize(q.IsEmpty());
    q.Close();
    return double(t.nsecsElapsed()) / 1e9;
}

// The bare reads of a move: the test's row and its colour and needle rows.
double BareMoveReads(int codeTest)
{
    QElapsedTimer t;
    t.start();
    plat::db::Query q;
    q.setDatabase(DataModule1->IBDatabase1);
    q.setSql(QStringLiteral("SELECT * FROM TESTS WHERE CODE_TEST = ?"));
    q.setParams({codeTest});
    q.Open();
    const QDateTime date = q.FieldByName(QStringLiteral("TEST_DATE")).asDateTime();
    benchmark::DoNotOptimize(q.FieldByName(QStringLiteral("RECOMENDATION")).asBytes());
    q.Close();
    for (const char *table : {"COLOR", "NEEDLE"}) {
        q.setSql(QStringLiteral("SELECT * FROM %1 WHERE ID_CLIENT = ? AND \"DATE\" = ?").arg(QLatin1String(table)));
        q.setParams({QStringLiteral("Q71"), date});
        q.Open();
        benchmark::DoNotOptimize(q.Fields(2).asString());
        q.Close();
    }
    return double(t.nsecsElapsed()) / 1e9;
}

void BM_OpenTreatmentPage(benchmark::State &state)
{
    double page = 0, bare = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Form1->spSkinSpeedButton1Click(); // from the client page, as a practitioner comes
        QApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        Form1->spSkinSpeedButton4Click();
        program->paint();
        page += double(t.nsecsElapsed()) / 1e9;
        bare += BareOpenReads();
    }
    q7bench::reportRatio(state, page, bare, 1e3 / double(state.iterations()));
}
BENCHMARK(BM_OpenTreatmentPage)->Unit(benchmark::kMillisecond);

void BM_NextTest(benchmark::State &state)
{
    Form1->spSkinSpeedButton1Click();
    Form1->spSkinSpeedButton4Click();
    plat::db::Table *tests = DataModule1->TestsTable;
    double page = 0, bare = 0, paint = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        tests->setRecNo(tests->RecNo() % kTests + 1);
        page += double(t.nsecsElapsed()) / 1e9;
        t.restart();
        program->paint();
        paint += double(t.nsecsElapsed()) / 1e9;
        bare += BareMoveReads(tests->FieldByName(QStringLiteral("CODE_TEST")).asInteger());
    }
    q7bench::reportRatio(state, page, bare, 1e3 / double(state.iterations()));
    state.counters["paint_ms"] = benchmark::Counter(paint * 1e3 / double(state.iterations()));
}
BENCHMARK(BM_NextTest)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return q7bench::RunOnProgram(argc, argv, &program);
}
