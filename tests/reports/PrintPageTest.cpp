// The print page, the stencils in the working database and the stencil editor, driven
// through their handlers on the real main window.

#include "core/DataModule1.h"
#include "core/SharedTypes.h"
#include "localisation/LanguageLoader.h"
#include "platform/IniFile.h"
#include "reports/ReportForms.h"
#include "tests/support/AppFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QTimer>

using namespace reports;

namespace {

class PrintPage : public q7test::AppFixture {
protected:
    // Creates the forms and shows the main window before each test and needs a connected database.
    // The current language is stored upper-cased because addStencil writes it into the LANGUAGE
    // column by default.
    void SetUp() override
    {
        AppFixture::SetUp();
        createForms();
        showMainWindow();
        ASSERT_TRUE(DataModule1->IBDatabase1->Connected());
        language = Form1->CurrentLanguage.toUpper();
    }

    // A null lang means the fixture's current language. Any other string is stored as given, which
    // lets a test plant stencils of another language.
    void addStencil(const QString &name, int priority, const QString &queue, const QString &lang = QString())
    {
        sql("INSERT INTO STENCIL (STENCIL_NAME, QUEUE, PRIORITY, LANGUAGE) VALUES (?, ?, ?, ?)",
            {name, queue, priority, lang.isNull() ? language : lang});
    }
    // Returns "name:priority" for each stencil in the query's row order, with -1 where PRIORITY is
    // NULL. It runs on the shared IBSQL1 query and closes it when done.
    QStringList priorities()
    {
        QStringList out;
        plat::db::Query *q = DataModule1->IBSQL1;
        q->setSql("SELECT STENCIL_NAME || ':' || COALESCE(PRIORITY, -1) FROM STENCIL ORDER BY RDB$DB_KEY");
        q->ExecQuery({});
        while (!q->Eof()) {
            out << q->Fields(0).asString();
            q->Next();
        }
        q->Close();
        return out;
    }
    // Every client gets the same fixed birthday, sex and creation date. Afterwards the client
    // table is refreshed and its cursor moved onto the new row, failing the test if the row is not
    // found.
    static void addClient(const QString &code, const QString &name, const QString &surname)
    {
        sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, FOTO, DATECREATE) "
            "VALUES (?, ?, ?, DATE '1970-01-02', '1', '0', DATE '2020-05-06')",
            {code, name, surname});
        DataModule1->ClientIBTable->Refresh();
        ASSERT_TRUE(DataModule1->ClientIBTable->Locate("CODE_CLIENT", {code}));
    }
    // Each column listed in kTestLayout gets 50 plus its index: the first gets 50, the fifth 54.
    // Column names, placeholders and parameters are built in the same loop so their counts always
    // agree.
    static void addTest(int key, const QString &client, const QDateTime &when)
    {
        QString cols, marks;
        QVariantList params{key, client, when};
        for (size_t i = 0; i < kTestLayout.size(); ++i) {
            cols += QStringLiteral(", ") + QLatin1String(kTestLayout[i]);
            marks += QStringLiteral(", ?");
            params.append(int(50 + i));
        }
        sql("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE" + cols + ") VALUES (?, ?, ?" + marks + ")", params);
    }
    // Drives the main window's button handler that turns to the print page.
    void openPrintPage() { Form1->spSkinSpeedButton7Click(); }
    // The stencils' names with their queues, in table order.
    QStringList queues()
    {
        QStringList out;
        for (const QVariantList &r : rows("SELECT STENCIL_NAME || ':' || QUEUE FROM STENCIL ORDER BY RDB$DB_KEY"))
            out << r.value(0).toString();
        return out;
    }
    // Only the stencils given, in a table read afresh.
    void setStencils(const QList<std::pair<QString, QString>> &stencils)
    {
        sql("DELETE FROM STENCIL");
        for (const auto &[name, queue] : stencils)
            addStencil(name, 0, queue);
        DataModule1->StencilTable->Refresh();
    }
    QComboBox *box() { return Form1->StencilBox(); }
    QStringList boxItems()
    {
        QStringList out;
        for (int i = 0; i < box()->count(); ++i)
            out << box()->itemText(i);
        return out;
    }
    // Sets the stencil box's index, then runs its close-up handler so the choice is acted on as if
    // picked from the list.
    void choose(int index)
    {
        box()->setCurrentIndex(index);
        Form1->spSkinComboBox4CloseUp();
    }
    // Runs print, which shows the report window modally; once it has composed, onShown runs
    // and the window is closed.
    void printAndClose(const std::function<void()> &print, const std::function<void()> &onShown = {})
    {
        // print() shows the report window modally and blocks. While it waits, the 5 ms timer keeps
        // polling until Form8 exists, is visible and has finished composing. The timer stops
        // itself first so onShown runs only once, then reject() ends the modal loop so print() can
        // return. The stop after print covers the case where the window never appeared.
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (Form8.existing() && Form8->isVisible() && !Form8->Composing) {
                closer.stop();
                if (onShown)
                    onShown();
                Form8->reject();
            }
        });
        closer.start();
        print();
        closer.stop();
    }

    QString language;
};

} // namespace

TEST_F(PrintPage, ListsTheStencilsOfTheLanguageAndPreselectsTheFirstWithPriority)
{
    // Only S2 and S3 have priority 1, and Other belongs to another language, so the box lists the
    // three stencils of this language plus "Default". The first stencil with priority, S2 at index
    // 1, is chosen, loaded into the editor and ticked.
    addStencil("S1", 0, "Name#&");
    addStencil("S2", 1, "Histogram#Birthday#&");
    addStencil("S3", 1, "Test date#&");
    addStencil("Other", 1, "Name#&", "SOMEWHERE ELSE");
    openPrintPage();
    EXPECT_EQ(Form1->PageCode, pcPrint);
    EXPECT_EQ(boxItems(), QStringList({"S1", "S2", "S3", "Default"}));
    EXPECT_EQ(box()->currentIndex(), 1);
    EXPECT_EQ(Form10->Queue(), QStringList({"Histogram", "Birthday"}));
    PrintTicks want{};
    want[poHistogram] = want[poBirthday] = true;
    EXPECT_EQ(Form1->PrintTicks(), want);
}

TEST_F(PrintPage, WithoutPriorityDefaultIsChosenAndNothingTicked)
{
    // Name is ticked before the page opens, yet choosing Default clears every tick.
    addStencil("S1", 0, "Name#&");
    addStencil("S3", 0, "Test date#&");
    Form1->PrintCheckBox(poName)->setChecked(true);
    openPrintPage();
    EXPECT_EQ(box()->currentText(), "Default");
    EXPECT_EQ(Form1->PrintTicks(), PrintTicks{});
    EXPECT_EQ(Form10->Queue(), QStringList({"Test date"})) << "the walk leaves the last stencil loaded";
}

TEST_F(PrintPage, ChoosingAStencilRewritesPriorityOfTheLanguageOnly)
{
    addStencil("S1", 1, "Name#&");
    addStencil("S2", 0, "Histogram#&");
    addStencil("S3", 0, "Test date#Name#&");
    addStencil("Other", 1, "Name#&", "SOMEWHERE ELSE");
    openPrintPage();
    // Choosing S3 gives it priority 1 and clears S1 in the same language. "Other" keeps its 1
    // because it belongs to another language. Choosing Default then zeroes every priority of the
    // language, so reopening the page again lands on Default.
    choose(2);
    EXPECT_EQ(priorities(), QStringList({"S1:0", "S2:0", "S3:1", "Other:1"}));
    PrintTicks want{};
    want[poTestDate] = want[poName] = true;
    EXPECT_EQ(Form1->PrintTicks(), want);
    choose(3); // Default
    EXPECT_EQ(priorities(), QStringList({"S1:0", "S2:0", "S3:0", "Other:1"}));
    EXPECT_EQ(Form1->PrintTicks(), PrintTicks{});
    openPrintPage();
    EXPECT_EQ(box()->currentText(), "Default");
}

TEST_F(PrintPage, OfTwoStencilsOfOneNameTheChosenOneIsMarked)
{
    // With equal names, priority goes only to the second row and the editor shows that row's
    // queue, so the choice follows the row, not the name.
    addStencil("Same", 0, "Name#&");
    addStencil("Same", 0, "Histogram#&");
    openPrintPage();
    choose(1);
    EXPECT_EQ(priorities(), QStringList({"Same:0", "Same:1"}));
    EXPECT_EQ(Form10->Queue(), QStringList({"Histogram"}));
}

TEST_F(PrintPage, ClientWithoutTestOrInquiryGetsSorry)
{
    addClient("Q7901", "Ann", "Lee");
    openPrintPage();
    // The client has neither a test nor an inquiry. The message is answered Ok and the report
    // window must not appear.
    dialogs.setResult(plat::MsgResult::Ok);
    plat::clearAskedDialogs();
    Form1->spSkinSpeedButton33_LClick();
    EXPECT_EQ(dialogs.messages(), QStringList({"Sorry, but your have't passed diagnostic test"}));
    EXPECT_FALSE(Form8.existing() && Form8->isVisible());
}

TEST_F(PrintPage, ReportPrintsTheSelectedTest)
{
    addClient("Q7902", "John", "Smith");
    // Two tests exist and the cursor sits on the later one, 9002. The report must carry that
    // test's date, exactly one picture, and the main window must still be on the print page with
    // its panel visible.
    addTest(9001, "Q7902", QDateTime(QDate(2026, 3, 1), QTime(10, 15)));
    addTest(9002, "Q7902", QDateTime(QDate(2026, 3, 8), QTime(11, 30)));
    FilterByClient(DataModule1->TestsTable, "CODE_CLIENT", "Q7902");
    ASSERT_TRUE(DataModule1->TestsTable->Locate("CODE_TEST", {9002}));
    openPrintPage();
    Form1->PrintCheckBox(poName)->setChecked(true);
    Form1->PrintCheckBox(poTestDate)->setChecked(true);
    Form1->PrintCheckBox(poHistogram)->setChecked(true);
    QString report;
    printAndClose([&] { Form1->spSkinSpeedButton33_LClick(); }, [&] { report = Form8->report()->toPlainText(); });
    EXPECT_TRUE(report.contains("John   Smith")) << report.toStdString();
    EXPECT_TRUE(report.contains(eval::TestDateText(QDateTime(QDate(2026, 3, 8), QTime(11, 30)))));
    EXPECT_EQ(Form8->Pictures.size(), 1);
    EXPECT_EQ(Form1->PageCode, pcPrint);
    EXPECT_TRUE(Form1->findChild<QWidget *>("PrintPanel")->isVisibleTo(Form1));
}

TEST_F(PrintPage, ThePointDiagramShowsTheSelectedMeasurementInSixPictures)
{
    addClient("Q7906", "Lea", "Sand");
    addTest(9006, "Q7906", QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    // Two measurements: the older one low, the newer one high.
    std::array<std::array<QString, 120>, 2> measured;
    for (int m = 0; m < 2; ++m) {
        QString cols, marks;
        QVariantList params{9201 + m, "Q7906"};
        for (int n = 1; n <= 120; ++n) {
            measured[size_t(m)][size_t(n - 1)] = QString::number(m == 0 ? 10 + n % 20 : 60 + n % 30);
            cols += QStringLiteral(", DOT%1").arg(n);
            marks += ", ?";
            params.append(measured[size_t(m)][size_t(n - 1)]);
        }
        sql("INSERT INTO DOTS (CODE_DOT, CODE_CLIENT" + cols + ") VALUES (?, ?" + marks + ")", params);
    }
    plat::db::Table *dots = DataModule1->DotsTable;
    FilterByClient(dots, "CODE_CLIENT", "Q7906");
    // The cursor is put on the newer measurement, 9202, before printing.
    ASSERT_TRUE(dots->Locate("CODE_DOT", {9202}));
    openPrintPage();
    Form1->PrintCheckBox(poPointDiagram)->setChecked(true);
    QImage printed;
    printAndClose([&] { Form1->spSkinSpeedButton33_LClick(); },
                  [&] {
                      // Fetches the image the report document holds under "report-picture:1".
                      printed = Form8->report()->document()
                                    ->resource(QTextDocument::ImageResource, QUrl("report-picture:1"))
                                    .value<QImage>();
                  });
    ASSERT_EQ(Form8->Pictures.size(), 6);
    for (const ReportComposer::Picture &p : Form8->Pictures)
        EXPECT_EQ(p.section, "Point diagram");
    EXPECT_EQ(dots->FieldByName("CODE_DOT").asInteger(), 9202) << "the cursor stays on the selected measurement";

    // The first picture is the first meridian pair of the selected measurement.
    QStringList names;
    for (const TDotPoint &p : Form1->Measuring.Dots)
        names << p.name;
    // Rebuilds the expected first pair outside the report. The reader turns a column name like
    // "DOT7" into values[6] by reading the number after the first three characters, then pair 0 is
    // built from the measuring dot names and rendered.
    const auto pairOf = [&](const std::array<QString, 120> &values) {
        const eval::DotsRowReader row = eval::DotsRowFromTexts(
            [&values](const QString &column) { return values[size_t(column.mid(3).toInt() - 1)]; });
        return RenderPair120(*eval::Build120Pair(0, row, names, "Left", "Right"));
    };
    ASSERT_FALSE(printed.isNull());
    // Image equality with the newer measurement and inequality with the older one show the picture
    // comes from the row under the cursor.
    EXPECT_TRUE(printed == pairOf(measured[1]));
    EXPECT_FALSE(printed == pairOf(measured[0]));
}

TEST_F(PrintPage, AFailedCompositionSaysWhatFailedAndClearsTheStencilState)
{
    addClient("Q7903", "Eva", "Ray");
    addTest(9003, "Q7903", QDateTime(QDate(2026, 3, 1), QTime(10, 15)));
    // The fifth test-layout column is set to 999, which no reading gives, so composing the
    // histogram fails.
    sql("UPDATE TESTS SET " + QLatin1String(kTestLayout[4]) + " = 999 WHERE CODE_TEST = 9003"); // no reading gives it
    addStencil("Graphs", 1, "Histogram#&");
    openPrintPage();
    ASSERT_EQ(box()->currentText(), "Graphs");
    plat::clearAskedDialogs();
    printAndClose([&] { Form1->spSkinSpeedButton33_LClick(); });
    // Exactly one message must appear, and it must name the failing column. The stencil flag must
    // be cleared afterwards.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("The report could not be composed: "))
        << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(dialogs.messages()[0].contains(QLatin1String(kTestLayout[4])));
    EXPECT_FALSE(Form10->UseStencil);
    EXPECT_EQ(Form1->PageCode, pcPrint);
}

TEST_F(PrintPage, ADamagedPointValueLeavesOutItsPairAndIsNamedInTheLanguageInForce)
{
    addClient("Q7907", "Ada", "Moor");
    addTest(9007, "Q7907", QDateTime(QDate(2026, 3, 1), QTime(10, 15)));
    QString cols, marks;
    QVariantList params{9107, "Q7907"};
    // Every DOTn holds n except DOT5, which holds "x" and cannot be read as a number.
    for (int n = 1; n <= 120; ++n) {
        cols += QStringLiteral(", DOT%1").arg(n);
        marks += ", ?";
        params.append(n == 5 ? QString("x") : QString::number(n));
    }
    sql("INSERT INTO DOTS (CODE_DOT, CODE_CLIENT" + cols + ") VALUES (?, ?" + marks + ")", params);
    const struct {
        const char *language;
        QString said;
    } cases[] = {{"default", "Meridians A-I left out, damaged values: A "},
                 {"Russian", QString::fromUtf8("Меридианы A-I не показаны, повреждённые значения: A ")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        // Each language is switched in and the page reopened, so the captions and the message come
        // from the language in force.
        useLanguage(c.language);
        openPrintPage();
        for (int o : {poName, poPointDiagram, poHistogram})
            Form1->PrintCheckBox(o)->setChecked(true);
        plat::clearAskedDialogs();
        QString report;
        printAndClose([&] { Form1->spSkinSpeedButton33_LClick(); }, [&] { report = Form8->report()->toPlainText(); });
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        // The point diagram alone gave six pictures for intact data, so here one pair is left out,
        // leaving five pairs plus the histogram.
        ASSERT_EQ(Form8->Pictures.size(), 6) << "five pairs and the histogram";
        EXPECT_TRUE(report.contains("Ada   Moor"));
        const qsizetype said = report.indexOf(c.said);
        ASSERT_GE(said, 0) << report.toStdString();
        // Takes the text from the start of the message to the end of its line; it must end by
        // naming the damaged column.
        EXPECT_TRUE(report.mid(said, report.indexOf(u'\n', said) - said).endsWith("(DOT5)"));
    }
}

TEST_F(PrintPage, EditorCreatesAStencilWithAPictureInItsHeader)
{
    openPrintPage();
    // Ticking Name and Histogram before Create makes the new stencil's queue follow the ticks in
    // option order.
    Form1->PrintCheckBox(poName)->setChecked(true);
    Form1->PrintCheckBox(poHistogram)->setChecked(true);
    Form10->CreateButtonClick();
    EXPECT_EQ(Form10->Queue(), QStringList({"Name", "Histogram"}));
    Form10->NameEdit()->setText("Clinic");
    Form10->Header()->setPlainText("Our practice ");
    QTemporaryDir dir;
    // A 16 by 8 blue JPEG is written to a temporary folder and inserted at the end of the header
    // text.
    QImage logo(16, 8, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(dir.filePath("logo.jpg")));
    QTextCursor end(Form10->Header()->document());
    end.movePosition(QTextCursor::End);
    Form10->Header()->setTextCursor(end);
    ASSERT_TRUE(InsertPictureFile(Form10->Header(), dir.filePath("logo.jpg")));
    Form10->spSkinButton1Click();
    EXPECT_FALSE(Form10->NewStencilPending);
    // The saved stencil gets the written queue text, priority 0 and the current language, and the
    // box returns to Default.
    EXPECT_EQ(scalar("SELECT QUEUE FROM STENCIL WHERE STENCIL_NAME = 'Clinic'").toString(), "Name#Histogram#&");
    EXPECT_EQ(scalar("SELECT PRIORITY FROM STENCIL WHERE STENCIL_NAME = 'Clinic'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT LANGUAGE FROM STENCIL WHERE STENCIL_NAME = 'Clinic'").toString(), language);
    EXPECT_EQ(box()->currentText(), "Default");

    // Reloaded from the database, the header still holds its picture.
    Form10->Header()->clear();
    openPrintPage();
    choose(0);
    QTextDocument *doc = Form10->Header()->document();
    EXPECT_TRUE(doc->toPlainText().startsWith("Our practice"));
    QImage back;
    // Walks every fragment of the document and keeps the image from any fragment with an image
    // format, looked up by that format's name.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                back = doc->resource(QTextDocument::ImageResource,
                                     QUrl(it.fragment().charFormat().toImageFormat().name()))
                           .value<QImage>();
    ASSERT_EQ(back.size(), QSize(16, 8));
    // Allows a tolerance of 40 because JPEG compression shifts colours slightly.
    EXPECT_LT(std::abs(back.pixelColor(8, 4).blue() - 255), 40);
}

TEST_F(PrintPage, RefusedSavesKeepWhatWasTyped)
{
    addStencil("Taken", 0, "Name#&");
    openPrintPage();
    struct Case {
        const char *what;
        QString name;
        QStringList queue;
        QString message;
    };
    // Every case must be refused with its own message. The last one has thirty entries of twenty
    // characters, which would write 30 × 21 + 1 = 631 characters of queue text.
    const Case cases[] = {
        {"no name", "", {"Name"}, "You must write the name"},
        {"empty queue", "New", {}, "You must choose printer value"},
        {"name in use", "Taken", {"Name"}, "A stencil of this name exists already."},
        {"a caption the queue cannot hold", "New", {"Name", "&Birthday", "a#b"},
         "These report blocks cannot be kept in a stencil (a \"#\", or a leading \"&\"): &Birthday, a#b"},
        {"a queue too long for its column", "New", QStringList(30, QString(20, u'x')),
         "The stencil holds too many report blocks to be kept."},
    };
    // Each refusal must leave the new stencil pending, keep the typed header, and leave the table
    // with only the "Taken" row.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Form10->CreateButtonClick();
        Form10->NameEdit()->setText(c.name);
        Form10->SetQueue(c.queue);
        Form10->Header()->setPlainText("typed header");
        plat::clearAskedDialogs();
        Form10->spSkinButton1Click();
        EXPECT_EQ(dialogs.messages(), QStringList({c.message}));
        EXPECT_TRUE(Form10->NewStencilPending);
        EXPECT_EQ(Form10->Header()->toPlainText(), "typed header");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM STENCIL").toInt(), 1);
    }
}

TEST_F(PrintPage, ChangeThenCreateNewNeverOverwritesTheStencil)
{
    addStencil("First", 0, "Name#&");
    addStencil("Second", 1, "Histogram#&");
    openPrintPage();
    ASSERT_EQ(Form10->NameEdit()->text(), "Second");
    // Change is pressed, then Create with the save question answered Ok. The pending change is
    // dropped and the save adds Third at priority 0, while Second keeps its queue and its NULL
    // header.
    Form10->ChangeButtonClick();
    dialogs.setResult(plat::MsgResult::Ok);
    Form10->CreateButtonClick();
    EXPECT_FALSE(Form10->StencilChangePending);
    Form10->NameEdit()->setText("Third");
    Form10->SetQueue({"Birthday"});
    Form10->Header()->setPlainText("third header");
    Form10->spSkinButton1Click();
    EXPECT_EQ(priorities(), QStringList({"First:0", "Second:1", "Third:0"}));
    EXPECT_EQ(scalar("SELECT QUEUE FROM STENCIL WHERE STENCIL_NAME = 'Second'").toString(), "Histogram#&");
    EXPECT_EQ(scalar("SELECT QUEUE FROM STENCIL WHERE STENCIL_NAME = 'Third'").toString(), "Birthday#&");
    EXPECT_TRUE(scalar("SELECT HEADER FROM STENCIL WHERE STENCIL_NAME = 'Second'").isNull());
}

TEST_F(PrintPage, ChangeKeepsAStoredHeaderWhenTheEditorIsEmptied)
{
    // The stencil starts with a stored HTML header. Saving a change with the editor's header
    // emptied must rewrite the queue but keep both the stored header and the name.
    sql("INSERT INTO STENCIL (STENCIL_NAME, QUEUE, PRIORITY, LANGUAGE, HEADER) VALUES ('H', 'Name#&', 1, ?, ?)",
        {language, QByteArray("<p>stored header</p>")});
    openPrintPage();
    Form10->ChangeButtonClick();
    Form10->Header()->clear();
    Form10->SetQueue({"Histogram", "Name"});
    Form10->spSkinButton1Click();
    EXPECT_EQ(scalar("SELECT QUEUE FROM STENCIL").toString(), "Histogram#Name#&");
    EXPECT_TRUE(scalar("SELECT HEADER FROM STENCIL").toString().contains("stored header"));
    EXPECT_EQ(scalar("SELECT STENCIL_NAME FROM STENCIL").toString(), "H");
}

TEST_F(PrintPage, DeleteRemovesTheCurrentStencil)
{
    addStencil("A", 0, "Name#&");
    addStencil("B", 1, "Histogram#&");
    openPrintPage();
    // B, the stencil with priority, is the current one and is deleted. The box then falls back to
    // Default and every tick is cleared.
    Form10->DeleteButtonClick();
    EXPECT_EQ(priorities(), QStringList({"A:0"}));
    EXPECT_EQ(boxItems(), QStringList({"A", "Default"}));
    EXPECT_EQ(box()->currentText(), "Default");
    EXPECT_EQ(Form1->PrintTicks(), PrintTicks{});
}

TEST_F(PrintPage, DeleteWithANewStencilPendingRemovesThePressedStencil)
{
    struct Case {
        plat::MsgResult answer;
        QStringList left;
    };
    // A new stencil C is pending when Delete is pressed, and the save question comes first. Ok
    // stores C, Cancel drops it. In both cases B, the current stencil, is deleted and nothing is
    // left pending.
    for (const Case &c : {Case{plat::MsgResult::Ok, {"A:0", "C:0"}}, Case{plat::MsgResult::Cancel, {"A:0"}}}) {
        SCOPED_TRACE(c.answer == plat::MsgResult::Ok ? "saved" : "dropped");
        sql("DELETE FROM STENCIL");
        addStencil("A", 0, "Name#&");
        addStencil("B", 1, "Histogram#&");
        DataModule1->StencilTable->Refresh();
        openPrintPage();
        ASSERT_EQ(Form10->NameEdit()->text(), "B");
        Form10->CreateButtonClick();
        Form10->NameEdit()->setText("C");
        Form10->SetQueue({"Birthday"});
        dialogs.setResult(c.answer);
        plat::clearAskedDialogs();
        Form10->DeleteButtonClick();
        EXPECT_EQ(dialogs.messages(), QStringList({"Do you want to save data?"}));
        EXPECT_EQ(priorities(), c.left);
        EXPECT_FALSE(Form10->NewStencilPending);
    }
}

// Minimised and restored as the task bar does it: the window system's hide and show.
static void minimiseAndRestore(QWidget *w)
{
    // Two window state changes in a row, minimised and then normal again.
    w->setWindowState(Qt::WindowMinimized);
    w->setWindowState(Qt::WindowNoState);
}

TEST_F(PrintPage, RestoringTheMinimisedWindowsKeepsTheirWork)
{
    addClient("Q7905", "Ida", "Holm");
    addTest(9005, "Q7905", QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    sql("INSERT INTO STENCIL (STENCIL_NAME, QUEUE, PRIORITY, LANGUAGE, HEADER) VALUES ('H', 'Name#&', 1, ?, ?)",
        {language, QByteArray("<p>stencil header</p>")});
    openPrintPage();

    // The stencil editor keeps a new stencil being entered and a change being made.
    Form10->show();
    // The pending new stencil must survive the minimise, and the save afterwards must still store
    // it. The change made next must survive the same round trip.
    Form10->CreateButtonClick();
    Form10->NameEdit()->setText("Kept");
    Form10->SetQueue({"Birthday"});
    minimiseAndRestore(Form10.get());
    EXPECT_TRUE(Form10->NewStencilPending);
    Form10->spSkinButton1Click();
    EXPECT_EQ(scalar("SELECT QUEUE FROM STENCIL WHERE STENCIL_NAME = 'Kept'").toString(), "Birthday#&");
    Form10->ChangeButtonClick();
    Form10->SetQueue({"Name", "Birthday"});
    minimiseAndRestore(Form10.get());
    Form10->spSkinButton1Click();
    EXPECT_EQ(scalar("SELECT QUEUE FROM STENCIL WHERE STENCIL_NAME = 'Kept'").toString(), "Name#Birthday#&");
    Form10->hide();

    // The report window keeps the stencil report and the practitioner's edit of it.
    box()->setCurrentIndex(0);
    Form1->spSkinComboBox4CloseUp();
    ASSERT_TRUE(Form1->PrepareReportTables());
    Form10->UseStencil = true;
    Form8->show();
    ASSERT_TRUE(Form8->report()->toPlainText().startsWith("stencil header"));
    QTextCursor end(Form8->report()->document());
    end.movePosition(QTextCursor::End);
    // Text typed at the end of the report must survive minimising and restoring, and so must the
    // stencil header.
    end.insertText("practitioner's note");
    minimiseAndRestore(Form8.get());
    const QString report = Form8->report()->toPlainText();
    EXPECT_TRUE(report.startsWith("stencil header")) << report.toStdString();
    EXPECT_TRUE(report.endsWith("practitioner's note"));
    Form8->hide();
}

TEST_F(PrintPage, QueueEntriesMoveUpAndDown)
{
    openPrintPage();
    Form10->SetQueue({"a", "b", "c"});
    QListWidget *list = Form10->QueueList();
    // The second button moves the selected entry up and the first moves it down, and the selection
    // follows the entry. Neither does anything with no selection, at the top (up) or at the bottom
    // (down).
    Form10->spSkinSpeedButton2Click(); // nothing selected
    EXPECT_EQ(Form10->Queue(), QStringList({"a", "b", "c"}));
    list->setCurrentRow(0);
    Form10->spSkinSpeedButton2Click();
    EXPECT_EQ(Form10->Queue(), QStringList({"a", "b", "c"}));
    Form10->spSkinSpeedButton1Click();
    EXPECT_EQ(Form10->Queue(), QStringList({"b", "a", "c"}));
    EXPECT_EQ(list->currentRow(), 1);
    list->setCurrentRow(2);
    Form10->spSkinSpeedButton1Click();
    EXPECT_EQ(Form10->Queue(), QStringList({"b", "a", "c"}));
    Form10->spSkinSpeedButton2Click();
    EXPECT_EQ(Form10->Queue(), QStringList({"b", "c", "a"}));
    EXPECT_EQ(list->currentRow(), 1);
}

TEST_F(PrintPage, ApplyPrintsTheEditorsQueueAsItStands)
{
    addClient("Q7904", "Max", "Ode");
    addTest(9004, "Q7904", QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    addStencil("S", 1, "Name#Histogram#&");
    openPrintPage();
    // The stencil S is preselected, but its stored queue is not what gets printed. The editor's
    // queue Test date, Name is printed through the OK handler instead.
    Form1->ClearPrintItems(); // the ticks would add blocks in a merge; Apply does not merge
    Form10->SetQueue({"Test date", "Name"});
    QString report;
    printAndClose([&] { Form10->OkButtonClick(); }, [&] { report = Form8->report()->toPlainText(); });
    const qsizetype date = report.indexOf("Test date");
    const qsizetype name = report.indexOf("Max   Ode");
    ASSERT_GE(date, 0);
    ASSERT_GE(name, 0);
    // The report follows the editor's order: the test date comes before the client's name.
    EXPECT_LT(date, name);
    EXPECT_FALSE(report.contains("Histogram")) << "the stored queue is not the one printed";
    EXPECT_TRUE(Form8->Pictures.isEmpty());
    EXPECT_TRUE(report.contains(QLocale().toString(QDate(2026, 3, 1), QLocale::ShortFormat) + "\n"))
        << "a test at midnight shows its date alone";
}

// Each option box is named to assistive technology as its report block, in the language in
// force: the needle points of the test and of the questionnaire are told apart.
TEST_F(PrintPage, OptionBoxesAreNamedByTheirCaptionsInTheLanguageInForce)
{
    // The page is opened once; each case then writes the language into Options.ini in the data
    // folder and applies it to the main window.
    openPrintPage();
    const struct {
        const char *language;
        QString testNeedles, inquiryNeedles;
    } cases[] = {{"Russian", "игольчатая точка(тест)", "игольчатая точка(опрос)"},
                 {"default", "needle point(test)", "needle point(inquirer)"}};
    for (const auto &c : cases) {
        plat::IniFile(Form1->DataDir + "/Options.ini").writeString("language", "value", c.language);
        ApplyLanguage(Form1);
        QStringList names;
        for (int i = 0; i < kPrintOptionCount; ++i)
            names << Form1->PrintCheckBox(i)->accessibleName();
        EXPECT_EQ(names[poNeedlesByTest], c.testNeedles) << c.language;
        EXPECT_EQ(names[poNeedlesByInquiry], c.inquiryNeedles) << c.language;
        const PrintBlocks blocks = Form1->CurrentPrintBlocks();
        // All kPrintOptionCount accessible names must equal the current print blocks in option
        // order.
        EXPECT_EQ(names, QStringList(blocks.begin(), blocks.end())) << c.language;
    }
}

// A click of the left button at a place of the widget, as the mouse gives it.
static void click(QWidget *w, QPoint at)
{
    // The press carries the left button as both cause and held button. The release carries no held
    // buttons. Both are sent straight to the widget at the same point, local and global.
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

TEST_F(PrintPage, MovingInTheStencilGridOffersPendingWorkForSaving)
{
    struct Case {
        const char *what;
        bool newStencil;
        plat::MsgResult answer;
        QStringList stored;
    };
    const Case cases[] = {
        {"new stencil, saved", true, plat::MsgResult::Ok, {"A:Name#&", "B:Histogram#&", "C:Birthday#&"}},
        {"new stencil, dropped", true, plat::MsgResult::Cancel, {"A:Name#&", "B:Histogram#&"}},
        {"change, saved", false, plat::MsgResult::Ok, {"A:Name#&", "B:Birthday#&"}},
        {"change, dropped", false, plat::MsgResult::Cancel, {"A:Name#&", "B:Histogram#&"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setStencils({{"A", "Name#&"}, {"B", "Histogram#&"}});
        openPrintPage();
        Form10->show();
        // Lets the shown editor handle its pending events before the grid's cell geometry is read.
        QApplication::processEvents();
        ASSERT_EQ(Form10->NameEdit()->text(), "B");
        if (c.newStencil) {
            Form10->CreateButtonClick();
            Form10->NameEdit()->setText("C");
        } else {
            Form10->ChangeButtonClick();
        }
        Form10->SetQueue({"Birthday"});
        dialogs.setResult(c.answer);
        plat::clearAskedDialogs();
        auto *grid = Form10->findChild<QTableView *>("StencilGrid");
        // Clicks the centre of the first row's first cell, the A stencil, in the grid's viewport.
        click(grid->viewport(), grid->visualRect(grid->model()->index(0, 0)).center());
        EXPECT_EQ(dialogs.messages(), QStringList({"Do you want to save data?"}));
        // Ok stores the pending work, either a new C or B's changed queue. Cancel leaves the table
        // as it was. Either way nothing stays pending and row A is shown.
        EXPECT_EQ(queues(), c.stored);
        EXPECT_FALSE(Form10->NewStencilPending || Form10->StencilChangePending);
        EXPECT_EQ(Form10->NameEdit()->text(), "A") << "the row clicked is shown";
        Form10->hide();
    }
}

TEST_F(PrintPage, ClosingTheEditorAndCancellingStoresNothing)
{
    for (bool newStencil : {true, false}) {
        SCOPED_TRACE(newStencil ? "new stencil" : "change");
        setStencils({{"A", "Name#&"}});
        openPrintPage();
        Form10->show();
        if (newStencil) {
            Form10->CreateButtonClick();
            Form10->NameEdit()->setText("C");
        } else {
            Form10->ChangeButtonClick();
        }
        Form10->SetQueue({"Birthday"});
        Form10->Header()->setPlainText("typed");
        dialogs.setResult(plat::MsgResult::Cancel);
        plat::clearAskedDialogs();
        // Closing the editor asks to save, and Cancel must store nothing. The queue, a NULL header
        // and all three pending or applied flags must show it.
        Form10->close();
        EXPECT_EQ(dialogs.messages(), QStringList({"Do you want to save data?"}));
        EXPECT_EQ(queues(), QStringList({"A:Name#&"}));
        EXPECT_TRUE(scalar("SELECT HEADER FROM STENCIL").isNull());
        EXPECT_FALSE(Form10->NewStencilPending || Form10->StencilChangePending || Form10->StencilApplied);
    }
}

TEST_F(PrintPage, AClientWithOnlyAnInquiryTreatmentGetsItsReport)
{
    addClient("Q7907", "Una", "Dahl");
    treat::PointDigits colours, needles;
    // Every colour is black except index 3, red. Every needle mark is 0 except index 5, 1. Both
    // lists are written with those background values.
    colours.fill(treat::pcBlack);
    colours[3] = treat::pcRed;
    needles.fill(0);
    needles[5] = 1;
    sql("INSERT INTO INQUIRER_TREATMENT (ID_CLIENT, DATE_INQUIRER, LANGUAGE, ZONE, POINT, NEED) "
        "VALUES ('Q7907', TIMESTAMP '2026-03-02 00:00:00', ?, '', ?, ?)",
        {language, treat::WritePointMarkList(colours, treat::pcBlack), treat::WritePointMarkList(needles, 0)});
    openPrintPage();
    for (int o : {poName, poTestDate, poHistogram, poColorTreatment, poColorByInquiry, poNeedlesByInquiry})
        Form1->PrintCheckBox(o)->setChecked(true);
    plat::clearAskedDialogs();
    QString report;
    printAndClose([&] { Form1->spSkinSpeedButton33_LClick(); }, [&] { report = Form8->report()->toPlainText(); });
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    EXPECT_TRUE(report.contains("Una   Dahl"));
    // With only an inquiry treatment, the report must still come out: no dialog, no test date, and
    // two pictures, colour then needle, each 650 by 190.
    EXPECT_FALSE(report.contains("Test date")) << "no test, no test date";
    EXPECT_TRUE(report.contains("INQUIRER TREATMENT"));
    ASSERT_EQ(Form8->Pictures.size(), 2);
    EXPECT_EQ(Form8->Pictures[0].section, "color point");
    EXPECT_EQ(Form8->Pictures[1].section, "needle point");
    for (const ReportComposer::Picture &p : Form8->Pictures)
        EXPECT_EQ(p.size, QSize(650, 190));
}

TEST_F(PrintPage, TheFontChosenInTheReportWindowCarriesIntoTheNextReport)
{
    addClient("Q7908", "Ole", "Berg");
    addTest(9008, "Q7908", QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    addStencil("S", 1, "Name#Birthday#&");
    openPrintPage();
    QFont chosen("DejaVu Sans", 14);
    chosen.setBold(true);
    // Every dialog is answered Ok, but only a font request is accepted, and the answer carries the
    // bold 14 point font.
    dialogs.setResponder([chosen](const plat::DialogRequest &r) {
        plat::DialogAnswer a;
        a.result = plat::MsgResult::Ok;
        a.accepted = r.kind == plat::DialogRequest::Font;
        a.font = chosen;
        return a;
    });
    const auto print = [this] { Form1->spSkinSpeedButton33_LClick(); };
    // The first report presses its spSkinSpeedButton2_L button, whose dialog the responder
    // answers. The second report reads the character format of the line that starts with five
    // spaces and "Birthday".
    printAndClose(print, [] { Form8->findChild<QAbstractButton *>("spSkinSpeedButton2_L")->click(); });
    QTextCharFormat birthday;
    printAndClose(print, [&] {
        for (QTextBlock b = Form8->report()->document()->begin(); b.isValid(); b = b.next())
            if (b.text().startsWith("     Birthday"))
                birthday = b.begin().fragment().charFormat();
    });
    // The line after the first block takes the report font, in the report's fixed-pitch face.
    EXPECT_EQ(birthday.font().pointSize(), 14);
    EXPECT_TRUE(birthday.font().bold());
    // Size and weight carry over, but the family stays the report font's, not the one picked.
    EXPECT_EQ(birthday.font().family(), ReportFont().family());
}

TEST_F(PrintPage, AStencilReportFillsItsProgress)
{
    addClient("Q7909", "Pia", "Lund");
    addTest(9009, "Q7909", QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    // The queue has five entries, among them "Foo", which names no block.
    addStencil("S", 1, "Name#Foo#Histogram#Birthday#General graphics#&");
    openPrintPage();
    int value = -1, maximum = -1;
    printAndClose([&] { Form1->spSkinSpeedButton33_LClick(); },
                  [&] {
                      auto *bar = Form8->findChild<QProgressBar *>("ComposeProgress");
                      value = bar->value();
                      maximum = bar->maximum();
                  });
    EXPECT_EQ(maximum, 2) << "two of the entries are sections";
    // onShown runs only after composing has finished, so by then the bar is full.
    EXPECT_EQ(value, maximum);
}

TEST_F(PrintPage, ALanguageSwitchEmptiesTheOpenStencilEditor)
{
    addStencil("Mine", 1, "Name#&");
    addStencil("Russian one", 0, "Birthday#&", "RUSSIAN");
    openPrintPage();
    Form10->show();
    ASSERT_EQ(Form10->NameEdit()->text(), "Mine");
    // A change with queue Histogram is pending when the language switches.
    Form10->ChangeButtonClick();
    Form10->SetQueue({"Histogram"});
    auto *grid = Form10->findChild<QTableView *>("StencilGrid");
    struct Case {
        const char *language, *stencil, *title;
    };
    for (const Case &c : {Case{"Russian", "Russian one", "Шаблоны"}, Case{"default", "Mine", "Stencils"}}) {
        SCOPED_TRACE(c.language);
        useLanguage(c.language);
        // After each switch the editor is empty, nothing is pending, the grid lists only the
        // stencil of the new language, and its column title is in that language.
        EXPECT_EQ(Form10->NameEdit()->text(), "");
        EXPECT_TRUE(Form10->Header()->toPlainText().isEmpty());
        EXPECT_TRUE(Form10->Footer()->toPlainText().isEmpty());
        EXPECT_TRUE(Form10->Queue().isEmpty());
        EXPECT_FALSE(Form10->StencilChangePending) << "an emptied editor has nothing to store";
        ASSERT_EQ(grid->model()->rowCount(), 1);
        EXPECT_EQ(grid->model()->index(0, 0).data().toString(), c.stencil);
        EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8(c.title));
        // Saving the emptied editor must leave both stored stencils as they were.
        Form10->spSkinButton1Click();
        EXPECT_EQ(queues(), QStringList({"Mine:Name#&", "Russian one:Birthday#&"}));
    }
}

TEST_F(PrintPage, GroupTitlesAndPrintCaptionsStandApartInBothShippedLanguages)
{
    // The main window at its start-up size; a report makes the treatment page, after which
    // the language's finishing steps run again.
    for (const char *language : {"default", "Russian"}) {
        SCOPED_TRACE(language);
        useLanguage(language);
        openPrintPage();
        // Builds the treatment page and processes events so the labels are laid out before they
        // are measured.
        Form1->EnsurePage(TForm1::Page::Treatment);
        QApplication::processEvents();
        for (const auto &[title, caption] : {std::pair{"Label54_ll", "Label64_ll"}, std::pair{"Label65_ll", "Label66_ll"},
                                             std::pair{"Label69_ll", "Label72_ll"}}) {
            auto *t = Form1->findChild<QLabel *>(title);
            auto *c = Form1->findChild<QLabel *>(caption);
            // Maps each label's top-left into main window coordinates, so labels with different
            // parents can be compared as rectangles.
            const QRect tr(t->mapTo(Form1, QPoint()), t->size());
            const QRect cr(c->mapTo(Form1, QPoint()), c->size());
            EXPECT_FALSE(tr.intersects(cr)) << title << " and " << caption;
            // A label narrower than its size hint would cut off part of its text.
            EXPECT_GE(t->width(), t->sizeHint().width()) << title << " shows its whole text";
            EXPECT_GE(c->width(), c->sizeHint().width()) << caption << " shows its whole text";
        }
    }
}
