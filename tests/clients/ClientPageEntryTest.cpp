// The pages that need a current client, entered from the client page: a card being added
// is no client yet, and a list that holds nobody gives no client to act on.

#include "core/DataModule1.h"
#include "device/MeasuringLayout.h"
#include "platform/Clock.h"
#include "tests/support/AppFixture.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>

namespace {

class ClientPageEntry : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The clock is fixed, so every date the program writes is predictable.
        plat::Clock::set(QDateTime(QDate(2026, 12, 11), QTime(9, 30)));
        createForms();
        showMainWindow();
        ASSERT_TRUE(DataModule1->ClientIBTable->Active());
        // The sync hook becomes a no-op, so accepts and deletes never reach the real
        // synchronisation.
        Form1->SynchronizeClientTable = [](const QString &, const QString &, const QString &) {};
    }

    // Runs a single-value query on the shared IBSQL1 and closes it, so the next use can set new
    // SQL.
    static int count(const QString &sql)
    {
        plat::db::Query *q = DataModule1->IBSQL1;
        q->setSql(sql);
        q->ExecQuery();
        const int n = q->Fields(0).asInteger();
        q->Close();
        return n;
    }
    // Inserts a complete client (FOTO '0'), refreshes the list and makes that client current; a
    // failed Locate aborts the test.
    static void addClient(const QString &code, const QString &name)
    {
        sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, FOTO, DATECREATE) "
             "VALUES (?, ?, 'Berger', DATE '1971-03-14', '2', '0', DATE '2020-01-01')",
             {code, name});
        DataModule1->ClientIBTable->Refresh();
        ASSERT_TRUE(DataModule1->ClientIBTable->Locate("CODE_CLIENT", {code}));
    }
    // A complete 24-point test in the measuring grid, then the finishing step of a page switch.
    static void finishFullTest()
    {
        // Writes "100" into the cell that Cell24OfPosition gives for each of the 24 positions.
        for (int p = 1; p <= 24; ++p) {
            const GridCell c = Cell24OfPosition(p);
            Form1->Measuring.LStringGridCells[size_t(c.col)][size_t(c.row)] = "100";
        }
        Form1->Measuring.ShowAllCells();
        // FinishDiagnostics stores the test, as the TESTS counts in the tests check.
        Form1->FinishDiagnostics();
    }
    bool editorOpen() const { return ctl<QFrame>("CreatePanel")->isVisibleTo(Form1); }

    struct Entry {
        const char *name;
        std::function<void()> press;
        int page;
    };
    // Each entry pairs a button handler with the page it should reach when a client is current.
    const QList<Entry> entries{
        {"measuring", [] { Form1->spSkinSpeedButton9Click(); }, pcMeasuring},
        {"interview", [] { Form1->spSkinSpeedButton5Click(); }, pcInterview},
        {"zone testing (toolbar)", [] { Form1->spSkinSpeedButton2Click(); }, pcZoneTesting},
        {"zone testing (measuring page)", [] { Form1->GoToNewDiagClick(); }, pcZoneTesting},
    };
};

} // namespace

TEST_F(ClientPageEntry, ACardBeingAddedIsEndedBeforeThePageReadsItsClient)
{
    addClient("Q71", "Anna");
    // Each round opens a new card in insert state and then presses the entry; the page must close
    // the editor, end the insert back in browse state, and keep Q71 current.
    for (const Entry &e : entries) {
        Form1->spSkinSpeedButton1Click();
        Form1->AddClientCard();
        ASSERT_EQ(DataModule1->ClientIBTable->state(), plat::db::DataSet::dsInsert);
        e.press();
        EXPECT_EQ(Form1->PageCode, e.page) << e.name;
        EXPECT_FALSE(editorOpen()) << e.name;
        EXPECT_EQ(DataModule1->ClientIBTable->state(), plat::db::DataSet::dsBrowse) << e.name;
        EXPECT_EQ(Form1->CurrentClientCode(), "Q71") << e.name << ": the client current before the card was added";
    }

    // The test measured after pressing Measuring with a new card open is Anna's.
    Form1->spSkinSpeedButton1Click();
    // The card is opened again; its insert must end before Measuring takes its client.
    Form1->AddClientCard();
    Form1->spSkinSpeedButton9Click();
    ASSERT_EQ(Form1->PageCode, pcMeasuring);
    EXPECT_EQ(Form1->Measuring.TestClient, "Q71");
    // One test is stored for Q71, and the abandoned card added no client.
    finishFullTest();
    EXPECT_EQ(count("SELECT COUNT(*) FROM TESTS WHERE CODE_CLIENT = 'Q71'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TESTS"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTS"), 1);
}

TEST_F(ClientPageEntry, WithoutClientsACardBeingAddedOpensNoPage)
{
    // Without clients the insert is still ended, but the page stays on the client list with
    // spSkinPanel1 shown and no current client.
    for (const Entry &e : entries) {
        Form1->spSkinSpeedButton1Click();
        Form1->AddClientCard();
        e.press();
        EXPECT_EQ(Form1->PageCode, pcClients) << e.name;
        EXPECT_TRUE(ctl<QWidget>("spSkinPanel1")->isVisibleTo(Form1)) << e.name;
        EXPECT_FALSE(editorOpen()) << e.name;
        EXPECT_TRUE(Form1->CurrentClientCode().isEmpty()) << e.name;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TESTS"), 0);
}

TEST_F(ClientPageEntry, ASearchThatFindsNobodyEmptiesTheCardAndNoPageActsOnTheClientBefore)
{
    addClient("Q71", "Anna");
    sql("UPDATE CLIENTS SET CITY = 'Graz' WHERE CODE_CLIENT = 'Q71'");
    DataModule1->ClientIBTable->Refresh();
    Form1->ShowClientCard();
    ASSERT_EQ(ctl<QLabel>("id")->text(), "Q71");

    // Searching by name for "nobody" empties the list; every card label and photo2 must then be
    // cleared instead of keeping Anna.
    ctl<QLineEdit>("spSkinEdit1")->setText("nobody");
    ctl<QRadioButton>("findName")->click();
    ASSERT_TRUE(DataModule1->ClientIBTable->IsEmpty());
    for (const char *label : {"name", "surname", "birthday2", "id", "city2", "birthday", "sex", "city",
                              "spSkinStatusPanel1"})
        EXPECT_EQ(ctl<QLabel>(label)->text(), "") << label;
    EXPECT_TRUE(ctl<QLabel>("photo2")->pixmap().isNull());

    // The results page also needs a current client, so it joins the list of refused entries here.
    QList<Entry> all = entries;
    all.append({"results", [] { Form1->spSkinSpeedButton3Click(); }, pcResults});
    for (const Entry &e : all) {
        e.press();
        EXPECT_EQ(Form1->PageCode, pcClients) << e.name;
        EXPECT_TRUE(ctl<QWidget>("spSkinPanel1")->isVisibleTo(Form1)) << e.name;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM TESTS"), 0);

    // The search found her again: her card is back.
    ctl<QLineEdit>("spSkinEdit1")->setText("an");
    // Setting the text alone ran the search again in name mode, without another click.
    EXPECT_EQ(ctl<QLabel>("id")->text(), "Q71");
    EXPECT_EQ(ctl<QLabel>("spSkinStatusPanel1")->text().left(3), "Q71");

    // Deleting the only client empties the card too.
    dialogs.setResult(plat::MsgResult::Yes);
    // Dialogs answer Yes to the delete's question.
    Form1->DeleteClientCard();
    EXPECT_EQ(ctl<QLabel>("id")->text(), "");
    EXPECT_EQ(ctl<QLabel>("spSkinStatusPanel1")->text(), "");
}

TEST_F(ClientPageEntry, ATestIsNeverStoredForACodeNoClientHas)
{
    addClient("Q71", "Anna");
    Form1->spSkinSpeedButton9Click();
    ASSERT_EQ(Form1->PageCode, pcMeasuring);
    // Her test is stored (the check of the client runs for every save, prepared once).
    finishFullTest();
    // The first save with an existing client gives one test and no message.
    ASSERT_EQ(count("SELECT COUNT(*) FROM TESTS"), 1);
    ASSERT_TRUE(dialogs.messages().isEmpty());
    Form1->spSkinSpeedButton9Click();
    ASSERT_EQ(Form1->PageCode, pcMeasuring);
    // The code changes after the page opened, so only the check made at saving can catch it.
    Form1->Measuring.TestClient = "Q799"; // a client that went away meanwhile
    finishFullTest();
    // The save is refused: no second test, one message naming the code, and the measured values
    // kept for another try.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TESTS"), 1);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains("Q799 is not in the client list")) << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(Form1->Measuring.HasUnsavedTest()) << "the measured values stay";
}
