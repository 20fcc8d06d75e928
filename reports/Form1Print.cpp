// The print page of the main window: the print options, the stencil box and the print
// button, and what a report of the current client is made of.

#include "core/Form1.h"

#include "core/DataModule1.h"
#include "core/LanguageTexts.h"
#include "platform/Dialogs.h"
#include "reports/ReportForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

using plat::db::Query;
using plat::db::Table;

namespace {

// The scroll events of STENCIL load the current stencil into the stencil editor and offer
// its unsaved work for storing; tied once the data module exists.
void connectStencilData()
{
    // Remembers which data module the handlers were tied to, so repeated calls do nothing. A new
    // data module gets them tied again, and QPointer becomes null once the module is destroyed.
    static QPointer<TDataModule1> connected;
    if (!DataModule1 || connected == DataModule1)
        return;
    connected = DataModule1;
    // Each handler looks up Form10 when the scroll fires and does nothing while it is null.
    DataModule1->StencilTableAfterScroll = [](plat::db::DataSet &) {
        if (Form10)
            Form10->StencilTableAfterScroll();
    };
    DataModule1->StencilTableBeforeScroll = [](plat::db::DataSet &) {
        if (Form10)
            Form10->StencilTableBeforeScroll();
    };
}

// Only the stencils of the current language (compared whole, without regard to case).
void filterStencilsByLanguage(const QString &language)
{
    Table *t = DataModule1->StencilTable;
    const QString condition = QStringLiteral("UPPER(LANGUAGE) = UPPER(CAST(? AS VARCHAR(50)))");
    // With the same condition and language already set on an open table, the filter is not set
    // again.
    if (t->filter() == condition && t->filterParams() == QVariantList{language} && t->Active())
        return;
    t->setFilter(condition, {language});
    if (!t->Active())
        t->Open();
}

// The client filter on a table, unless it is set already.
void ensureClientFilter(Table *table, const QString &column, const QString &code)
{
    // The filter is skipped only when the table is open, filtered, bound to this code, and its
    // filter mentions the column. Any other case sets the filter anew and opens the table when it
    // is closed.
    const QVariantList params{code};
    if (table->Active() && table->Filtered() && table->filterParams() == params &&
        table->filter().contains(column, Qt::CaseInsensitive))
        return;
    FilterByClient(table, column, code);
    if (!table->Active())
        table->Open();
}

// The stored marks of a test (COLOR or NEEDLE), "" when it has none.
QString testMarks(const char *table, const char *column, const QDateTime &testDate, const QString &code)
{
    Query q;
    q.setDatabase(DataModule1->IBDatabase1);
    q.setTransaction(DataModule1->IBTransaction1);
    // The range from testDate to one millisecond later selects the row stamped exactly with the
    // test's time. The callers here pass fixed table and column names; only the values are bound.
    q.setSql(QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE ID_CLIENT = ? AND \"DATE\" >= ? AND \"DATE\" < ?")
                 .arg(QLatin1String(column), QLatin1String(table)));
    q.setParams({code, testDate, testDate.addMSecs(1)});
    q.Open();
    // No row gives an empty string. The query is closed before the value is returned.
    const QString out = q.IsEmpty() ? QString() : q.Fields(0).asString();
    q.Close();
    return out;
}

// The client's point measurement for a report: the one selected on the results page (the
// current row of DOTS, when it is this client's), else the client's first. The shared
// cursor of DOTS stays where the practitioner left it.
std::optional<std::array<QString, 120>> clientPointMeasurement(const QString &code)
{
    std::array<QString, 120> values;
    Table *dots = DataModule1->DotsTable;
    // The shared DOTS row is used only when its trimmed CODE_CLIENT equals code without regard to
    // case. DOT1 goes to index 0 and DOT120 to index 119.
    if (dots->Active() && !dots->IsEmpty() &&
        dots->FieldByName(QStringLiteral("CODE_CLIENT")).asString().trimmed().compare(code, Qt::CaseInsensitive) == 0) {
        for (int i = 0; i < 120; ++i)
            values[size_t(i)] = dots->FieldByName(QStringLiteral("DOT%1").arg(i + 1)).asString();
        return values;
    }
    QStringList columns;
    for (int i = 1; i <= 120; ++i)
        columns << QStringLiteral("DOT%1").arg(i);
    Query q;
    q.setDatabase(DataModule1->IBDatabase1);
    q.setTransaction(DataModule1->IBTransaction1);
    // Otherwise a separate query reads the client's row with the lowest CODE_DOT, which leaves the
    // DOTS cursor untouched. No such row gives nullopt.
    q.setSql(QStringLiteral("SELECT FIRST 1 %1 FROM DOTS WHERE UPPER(CODE_CLIENT) = UPPER(CAST(? AS VARCHAR(100))) "
                            "ORDER BY CODE_DOT")
                 .arg(columns.join(QStringLiteral(", "))));
    q.setParams({code});
    q.Open();
    const bool found = !q.IsEmpty();
    for (int i = 0; found && i < 120; ++i)
        values[size_t(i)] = q.Fields(i).asString();
    q.Close();
    if (!found)
        return std::nullopt;
    return values;
}

} // namespace

void TForm1::makePrintPage()
{
    Ui::PrintPage::setupUi(PrintPanel);
    Image14_ll->setPixmap(eval::ChartThumbnail(5));
    Image17_ll->setPixmap(eval::ChartThumbnail(4));
    Image18_ll->setPixmap(eval::ChartThumbnail(6));
    Image19_ll->setPixmap(eval::ChartThumbnail(1));
    connect(spSkinSpeedButton33_L, &QAbstractButton::clicked, this, &TForm1::spSkinSpeedButton33_LClick);
    connect(spSkinSpeedButton31, &QAbstractButton::clicked, this, &TForm1::spSkinSpeedButton31Click);
    // Every closing of the list by a choice, the same entry again included.
    connect(spSkinComboBox4, &QComboBox::activated, this, [this](int) { spSkinComboBox4CloseUp(); });
    NamePrintOptions();
}

void TForm1::NamePrintOptions()
{
    // Before the print page is built there are no check boxes to name.
    if (!PageMade(Page::Print))
        return;
    // Each check box gets, as its accessible name, the block name at its option index.
    const reports::PrintBlocks names = reports::BlocksOf(shownPrintCaptions());
    for (int i = 0; i < reports::kPrintOptionCount; ++i)
        PrintCheckBox(i)->setAccessibleName(names[size_t(i)]);
}

QComboBox *TForm1::StencilBox()
{
    EnsurePage(Page::Print);
    return spSkinComboBox4;
}

QCheckBox *TForm1::PrintCheckBox(int option)
{
    EnsurePage(Page::Print);
    // The order in this array, not the widget numbers, decides which box an option is: option 7 is
    // spSkinCheckRadioBox11_ll. An option outside 0 to kPrintOptionCount - 1 gives nullptr.
    QCheckBox *boxes[reports::kPrintOptionCount] = {
        spSkinCheckRadioBox1_ll, spSkinCheckRadioBox3_ll, spSkinCheckRadioBox4_ll, spSkinCheckRadioBox5_ll,
        spSkinCheckRadioBox6_ll, spSkinCheckRadioBox7_ll, spSkinCheckRadioBox8_ll, spSkinCheckRadioBox11_ll,
        spSkinCheckRadioBox9_ll, spSkinCheckRadioBox10_ll, spSkinCheckRadioBox1,    spSkinCheckRadioBox3,
        spSkinCheckRadioBox4};
    return option >= 0 && option < reports::kPrintOptionCount ? boxes[option] : nullptr;
}

reports::PrintCaptions TForm1::CurrentPrintCaptions()
{
    EnsurePage(Page::Print);
    // The three treatment captions are those of the treatment page's tabs.
    EnsurePage(Page::Treatment);
    // Both needle labels take the tab text of spSkinTabSheet3 and the colour label that of
    // spSkinTabSheet2. The tab control exists only once the treatment page is built, hence the
    // EnsurePage just above.
    TestNeedleLabel->setText(spSkinPageControl1_L->tabText(spSkinPageControl1_L->indexOf(spSkinTabSheet3)));
    InquirerColorLabel->setText(spSkinPageControl1_L->tabText(spSkinPageControl1_L->indexOf(spSkinTabSheet2)));
    InquirerNeedleLabel->setText(TestNeedleLabel->text());
    // shownPrintCaptions reads the three labels just set, so they must be filled before this call.
    return shownPrintCaptions();
}

reports::PrintCaptions TForm1::shownPrintCaptions()
{
    reports::PrintCaptions c;
    c.name = Label55_ll->text();
    c.birthday = Label56_ll->text();
    c.registrationDate = Label57_ll->text();
    c.testDate = Label58_ll->text();
    // The four chart captions come from the language texts rather than from labels on the page.
    c.circleHist = LangText("CircleHist", "Circle diagram");
    c.hist = LangText("Hist", "Histogram");
    c.pointHist = LangText("PointHist", "Point diagram");
    c.generalGraphics = LangText("GeneralGraphics", "General graphics");
    c.zoneTreatment = Label70_ll->text();
    c.colorTreatment = Label71_ll->text();
    c.testNeedle = TestNeedleLabel->text();
    c.inquirerColor = InquirerColorLabel->text();
    c.inquirerNeedle = InquirerNeedleLabel->text();
    c.test = LangText("Test", "test");
    c.inquirer = LangText("Inquirer", "inquirer");
    return c;
}

reports::PrintTicks TForm1::PrintTicks()
{
    reports::PrintTicks t{};
    // PrintCheckBox builds the page when needed, and for an index in range it gives a box, so each
    // tick is read in option order.
    for (int i = 0; i < reports::kPrintOptionCount; ++i)
        t[size_t(i)] = PrintCheckBox(i)->isChecked();
    return t;
}

void TForm1::SetPrintTicks(const reports::PrintTicks &ticks)
{
    for (int i = 0; i < reports::kPrintOptionCount; ++i)
        PrintCheckBox(i)->setChecked(ticks[size_t(i)]);
}

void TForm1::PrintItemsToQueue()
{
    // Replaces Form10's queue with the one built from the ticks and the current block names.
    Form10->SetQueue(reports::PrintItemsToQueue(PrintTicks(), CurrentPrintBlocks()));
}

void TForm1::QueueToPrintItems()
{
    // The reverse of PrintItemsToQueue: ticks the boxes that Form10's queue names.
    SetPrintTicks(reports::QueueToPrintItems(Form10->Queue(), CurrentPrintBlocks()));
}

void TForm1::ClearPrintItems()
{
    // Clearing also enables every box again.
    for (int i = 0; i < reports::kPrintOptionCount; ++i) {
        PrintCheckBox(i)->setChecked(false);
        PrintCheckBox(i)->setEnabled(true);
    }
}

void TForm1::MergePrintItemsIntoQueue()
{
    QStringList queue = Form10->Queue();
    // Unlike PrintItemsToQueue, this merges into the existing queue instead of replacing it.
    reports::MergePrintItemsIntoQueue(queue, PrintTicks(), CurrentPrintBlocks());
    Form10->SetQueue(queue);
}

void TForm1::ShowPrintPanel()
{
    EnsurePage(Page::Print);
    ShowOnlyPanel(PrintPanel);
}

void TForm1::spSkinSpeedButton7Click()
{
    const MeasuringRouteHold route(Measuring);
    spSkinSpeedButton30->setVisible(false);
    LeaveSteps steps;
    // The four leave steps are set together; the other fields of steps keep their defaults.
    steps.treatment = steps.reminders = steps.interview = steps.finishAlways = true;
    LeavePage(steps);
    PageCode = pcPrint;
    CancelClientEdit();
    // The stencil flags are reset before the list is built again, so no earlier choice stays
    // applied.
    if (Form10) {
        Form10->UseStencil = false;
        Form10->StencilChangePending = false;
        Form10->StencilApplied = false;
    }
    ShowPrintPanel();
    ListStencils();
    // "Default" clears every tick. Any other entry takes its ticks from Form10's queue, for the
    // stencil that ListStencils put the table on.
    if (spSkinComboBox4->currentText() == QLatin1String("Default"))
        ClearPrintItems();
    else
        QueueToPrintItems();
}

void TForm1::ListStencils()
{
    EnsurePage(Page::Print);
    spSkinComboBox4->clear();
    // Without a data module the box holds only "Default".
    if (!DataModule1) {
        spSkinComboBox4->addItem(QStringLiteral("Default"));
        return;
    }
    connectStencilData();
    filterStencilsByLanguage(CurrentLanguage);
    // One walk lists the stencils and finds the first with priority 1; the table then stands
    // on that stencil (the editor shows it), or on the last one when none has priority.
    Table *t = DataModule1->StencilTable;
    int preselected = -1;
    for (t->First(); !t->Eof(); t->Next()) {
        bool ok = false;
        // preselected takes the combo index that this stencil is about to get, which is also its
        // row index from 0. If the second stencil is the first one with PRIORITY 1, preselected is
        // 1. A text that is no number fails through ok.
        if (preselected < 0 && t->FieldByName(QStringLiteral("PRIORITY")).asString().trimmed().toInt(&ok) == 1 && ok)
            preselected = spSkinComboBox4->count();
        spSkinComboBox4->addItem(t->FieldByName(QStringLiteral("STENCIL_NAME")).asString());
    }
    spSkinComboBox4->addItem(QStringLiteral("Default"));
    // RecNo counts from 1, so combo index 1 is record 2.
    if (preselected >= 0)
        t->setRecNo(preselected + 1);
    // Without any priority the last index, count - 1, is the "Default" entry.
    spSkinComboBox4->setCurrentIndex(preselected < 0 ? spSkinComboBox4->count() - 1 : preselected);
}

void TForm1::spSkinComboBox4CloseUp()
{
    if (!DataModule1)
        return;
    connectStencilData();
    Table *t = DataModule1->StencilTable;
    // The box lists the stencils in table order, "Default" last: its index is the row.
    const int chosen = spSkinComboBox4->currentText() == QLatin1String("Default") ? -1 : spSkinComboBox4->currentIndex();
    try {
        t->First();
        int row = 0;
        while (!t->Eof()) {
            t->Edit();
            t->FieldByName(QStringLiteral("PRIORITY")).setAsString(row == chosen ? QStringLiteral("1") : QStringLiteral("0"));
            t->Post();
            // Each row is committed on its own, so rows before a failure keep their new priority.
            DataModule1->IBTransaction1->CommitRetaining();
            t->Next();
            ++row;
        }
    } catch (const plat::db::Error &e) {
        // A half-edited row is cancelled and the error shown as a warning. The ticks are still
        // cleared below.
        if (t->state() != plat::db::DataSet::dsBrowse)
            t->Cancel();
        plat::messageBox(QString::fromUtf8(e.what()), QString(), plat::MsgButtons::Ok, plat::MsgIcon::Warning, this);
    }
    ClearPrintItems();
    if (chosen < 0)
        return;
    // An index beyond the table's records moves nothing and loads no ticks.
    if (chosen < t->RecordCount()) {
        t->setRecNo(chosen + 1);
        if (chosen == 0) // setRecNo fires nothing when the row does not change
            Form10->StencilTableAfterScroll();
        QueueToPrintItems();
    }
}

bool TForm1::PrepareReportTables()
{
    if (!DataModule1)
        return false;
    // The code is upper-cased once, and this form is used for all the filters below.
    const QString code = CurrentClientCode().toUpper();
    Table *tests = DataModule1->TestsTable;
    // The test the practitioner selected stays the one printed.
    QVariant selected;
    // The current test's key is kept only when it belongs to this client. If the filter leaves the
    // cursor elsewhere, Locate moves it back to that test.
    if (tests->Active() && !tests->IsEmpty() &&
        tests->FieldByName(QStringLiteral("CODE_CLIENT")).asString().trimmed().compare(code, Qt::CaseInsensitive) == 0)
        selected = tests->FieldByName(QStringLiteral("CODE_TEST")).value();
    ensureClientFilter(tests, QStringLiteral("CODE_CLIENT"), code);
    if (selected.isValid() && tests->FieldByName(QStringLiteral("CODE_TEST")).value() != selected)
        tests->Locate(QStringLiteral("CODE_TEST"), {selected});
    ensureClientFilter(DataModule1->Inquirer_Treatment, QStringLiteral("ID_CLIENT"), code);
    // A client with neither tests nor questionnaire treatments gets a message, and no report is
    // shown.
    if (tests->IsEmpty() && DataModule1->Inquirer_Treatment->IsEmpty()) {
        plat::showMessage(LangText("Sorry", "Sorry, but your have't passed diagnostic test"), this);
        return false;
    }
    return true;
}

void TForm1::ShowReportWindow()
{
    Form8->exec();
    // The move runs only after exec returns.
    Form8->move(x() + 100, y());
}

void TForm1::spSkinSpeedButton33_LClick()
{
    if (!PrepareReportTables())
        return;
    // UseStencil is true for every entry except "Default".
    Form10->UseStencil = spSkinComboBox4->currentText() != QLatin1String("Default");
    ShowReportWindow();
}

void TForm1::spSkinSpeedButton31Click()
{
    Form10->exec();
}

reports::ReportTexts TForm1::CurrentReportTexts()
{
    reports::ReportTexts t;
    // CurrentPrintCaptions also refreshes the three treatment labels on the print page.
    t.captions = CurrentPrintCaptions();
    t.clientsData = Label54_ll->text();
    t.examinationGraphics = Label65_ll->text();
    t.recommendations = Label69_ll->text();
    t.testTreatment = LangText("TestTreatmentLabel", "Test treatment");
    t.inquirerTreatment = LangText("InquirerTreat", "Inquirer Treatment");
    // The tab texts need the treatment page, which is built here when it is missing.
    EnsurePage(Page::Treatment);
    t.colorZoneTab = spSkinPageControl1_L->tabText(spSkinPageControl1_L->indexOf(spSkinTabSheet1));
    t.colorPointTab = spSkinPageControl1_L->tabText(spSkinPageControl1_L->indexOf(spSkinTabSheet2));
    t.needlePointTab = spSkinPageControl1_L->tabText(spSkinPageControl1_L->indexOf(spSkinTabSheet3));
    t.left = LangText("left", "Left");
    t.right = LangText("right", "Right");
    t.damagedPointValues = LangText("DamagedPointValues", "Meridians %1 left out, damaged values: %2");
    return t;
}

reports::ReportData TForm1::CurrentReportData()
{
    reports::ReportData d;
    if (!DataModule1)
        return d;
    Table *client = DataModule1->ClientIBTable;
    const QString code = CurrentClientCode().toUpper();
    // Client fields are read only from an open table with rows. Otherwise d keeps its defaults.
    if (client->Active() && !client->IsEmpty()) {
        d.name = client->FieldByName(QStringLiteral("NAME")).asString();
        d.surname = client->FieldByName(QStringLiteral("SURNAME")).asString();
        d.birthday = client->FieldByName(QStringLiteral("BIRTHDAY")).asDate();
        d.registered = client->FieldByName(QStringLiteral("DATECREATE")).asDate();
    }
    Table *tests = DataModule1->TestsTable;
    if (tests->Active() && !tests->IsEmpty()) {
        reports::ReportTest t;
        t.date = tests->FieldByName(QStringLiteral("TEST_DATE")).asDateTime();
        QString failed;
        // ReadTestRowValues asks the lambda for each column's parsed value. When it gives no
        // values, failed becomes the text of a ReportError, so no report is made from damaged
        // values.
        const auto values = eval::ReadTestRowValues(
            [tests](const char *column) {
                return eval::ParseStoredValue(tests->FieldByName(QLatin1String(column)).asString());
            },
            &failed);
        if (!values)
            throw reports::ReportError(eval::LoadFailureText(failed).toStdString());
        t.values = *values;
        t.typeZone = tests->FieldByName(QStringLiteral("TYPEZONE")).asString();
        // The first argument is the table and the second the column: table COLOR, column
        // RESULTS_COLOR.
        t.colorMarks = testMarks("COLOR", "RESULTS_COLOR", t.date, code);
        t.needleMarks = testMarks("NEEDLE", "RESULTS_NEEDLE", t.date, code);
        d.test = t;
    }
    d.dots = clientPointMeasurement(code);
    // Point names are added only when a measurement was found, one per entry of Measuring.Dots, in
    // their order.
    if (d.dots)
        for (const TDotPoint &p : Measuring.Dots)
            d.dotNames.append(p.name);
    Table *inquiry = DataModule1->Inquirer_Treatment;
    // The inquiry is taken from the current row of Inquirer_Treatment, which PrepareReportTables
    // filtered to this client.
    if (inquiry->Active() && !inquiry->IsEmpty())
        d.inquiry = reports::ReportInquiry{inquiry->FieldByName(QStringLiteral("POINT")).asString(),
                                           inquiry->FieldByName(QStringLiteral("NEED")).asString()};
    return d;
}
