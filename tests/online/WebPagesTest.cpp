// The web pages in the program's windows: the requests they build (addresses, form posts,
// headers), which window sends what and when, and the online graph's 24 values.

#include "core/DataModule1.h"
#include "device/DeviceSearch.h"
#include "online/OnlineForms.h"
#include "online/PageHost.h"
#include "online/WebAccess.h"
#include "online/WebRequests.h"
#include "tests/online/RecordingPage.h"
#include "tests/support/AppFixture.h"

#include <QComboBox>
#include <QLineEdit>

using q7test::writeFile;

namespace {

// The Content-Type carried as the one header of each form post built by ManualRequest,
// UpdatePageRequest and UserPageRequest.
const QByteArray kFormHeader = "application/x-www-form-urlencoded";

} // namespace

// Each device code goes through all three form builders, and the body must be DEVICECODE= followed
// by the code percent-encoded: "a&b=c d+%" becomes %26, %3D, %20, %2B and %25, so none of these
// characters can start a field, and Ü is sent as its two UTF-8 bytes %C3%9C. An empty code still
// sends the field.
TEST(WebRequests, FormPostsCarryTheirFieldsEncodedWithTheFormHeader)
{
    struct Case {
        QString code;
        QByteArray body;
    } cases[] = {
        {"", "DEVICECODE="},
        {"Q7-12345", "DEVICECODE=Q7-12345"},
        {"a&b=c d+%", "DEVICECODE=a%26b%3Dc%20d%2B%25"},
        {QStringLiteral("Ü1"), "DEVICECODE=%C3%9C1"},
    };
    for (const Case &c : cases) {
        for (const WebRequest &r : {ManualRequest(c.code), UpdatePageRequest(c.code), UserPageRequest(c.code)}) {
            EXPECT_TRUE(r.post);
            EXPECT_EQ(r.body, c.body);
            EXPECT_EQ(r.body.size(), qstrlen(c.body.constData())); // no terminating zero
            ASSERT_EQ(r.headers.size(), 1);
            EXPECT_EQ(r.headers[0].first, "Content-Type");
            EXPECT_EQ(r.headers[0].second, kFormHeader);
        }
    }
    // The code goes only into the body, so an empty one is enough to check each address against
    // the configured webServer.
    const QString base = Online().webServer;
    EXPECT_EQ(ManualRequest({}).url.toString(), base + "manual/Q7");
    EXPECT_EQ(UpdatePageRequest({}).url.toString(), base + "update/Q7");
    EXPECT_EQ(UserPageRequest({}).url.toString(), base + "partner/client_autorization.html");

    // The help page is a plain GET: the same request PlainRequest gives for its address, with no
    // body and no headers.
    const WebRequest help = HelpPageRequest();
    EXPECT_EQ(help, PlainRequest(QUrl(base + "help/help.php")));
    EXPECT_FALSE(help.post);
    EXPECT_TRUE(help.body.isEmpty());
    EXPECT_TRUE(help.headers.isEmpty());

    // The login posts its fields in a fixed order, and the name and password are percent-encoded
    // as the device code is: "a b" becomes a%20b and "p&w" becomes p%26w.
    const WebRequest login = ForumLoginRequest(QStringLiteral("test"), QStringLiteral("bramvile"));
    EXPECT_EQ(login.body, "form_sent=1&req_username=test&req_password=bramvile&save_pass=0&login=Login");
    EXPECT_EQ(login.url.path(), "/forum/login.php");
    EXPECT_EQ(ForumLoginRequest(QStringLiteral("a b"), QStringLiteral("p&w")).body,
              "form_sent=1&req_username=a%20b&req_password=p%26w&save_pass=0&login=Login");
}

// Keys count from one, so vN carries values[N-1]: v1=100, v4=97, and v24=77 after the overwrite.
// The cleared value still sends its key as v5=, which keeps all 24 pairs and the 23 ampersands
// between them.
TEST(WebRequests, TheOnlineGraphAddressHoldsTheTwentyFourValues)
{
    std::array<QString, 24> values;
    for (int i = 0; i < 24; ++i)
        values[size_t(i)] = QString::number(100 - i);
    values[4].clear(); // a column without a value
    values[23] = QStringLiteral("77");
    const WebRequest r = OnlineGraphRequest(values);
    EXPECT_FALSE(r.post);
    const QString address = r.url.toString();
    EXPECT_TRUE(address.startsWith(Online().webServer + "online/test.php?v1=100&v2=99")) << address.toStdString();
    EXPECT_TRUE(address.contains("&v4=97&v5=&v6=95&"));
    EXPECT_TRUE(address.endsWith("&v24=77"));
    EXPECT_EQ(address.count(u'&'), 23);
}

namespace {

// The tests read from pages.loads, in order, the window and the request of each page load.
class WebPagesTest : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        createForms();
    }
    RecordingPages pages;
};

} // namespace

// The device code holds a space and an ampersand, so the stored requests show it is encoded. Two
// clicks on the manual give two loads, so a window asks again at every showing. MyPage takes its
// code from StrDeviceID at the moment of the click (ABC123, then XYZ789); the manual and update
// windows take Form1->DeviceCode.
TEST_F(WebPagesTest, EachWindowSendsItsRequestAtEveryShowing)
{
    CloseModalDialogs close;
    Form1->DeviceCode = QStringLiteral("DC 1&2");
    Form1->Manual1Click();
    Form1->Manual1Click();
    Form1->U1Click();
    StrDeviceID = QStringLiteral("ABC123");
    Form1->MyPage2Click();
    StrDeviceID = QStringLiteral("XYZ789");
    Form1->MyPage2Click();
    Form1->N7Click();

    ASSERT_EQ(pages.loads.size(), 6);
    const QStringList windows{"Manual", "Manual", "UpdateUn", "MyPage", "MyPage", "HelpForm"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pages.loads[i].page, windows[i]) << i;
    EXPECT_EQ(pages.loads[0].request, ManualRequest("DC 1&2"));
    EXPECT_EQ(pages.loads[1].request, ManualRequest("DC 1&2"));
    EXPECT_EQ(pages.loads[2].request, UpdatePageRequest("DC 1&2"));
    EXPECT_EQ(pages.loads[3].request.body, "DEVICECODE=ABC123");
    EXPECT_EQ(pages.loads[4].request.body, "DEVICECODE=XYZ789");
    EXPECT_EQ(pages.loads[5].request, HelpPageRequest());
    EXPECT_EQ(MyPage->windowTitle(), "My Page");
}

// At 410 by 335, the page named WebBrowser1 is 400 by 300: ten pixels narrower and 35 lower than
// its window.
TEST_F(WebPagesTest, TheUserPageFollowsItsWindowsSize)
{
    MyPage->show();
    MyPage->resize(410, 335);
    QWidget *page = MyPage->findChild<QWidget *>("WebBrowser1");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->size(), QSize(400, 300));
    MyPage->hide();
}

// Showing the main window may not load the web page plugin, make any online window or map the Qt
// WebEngine library. On Linux, /proc/self/maps lists every file mapped into this process, so a
// library absent from it was not loaded.
TEST_F(WebPagesTest, NoPageIsMadeBeforeOneIsShown)
{
    SetWebPageFactory({}); // the real host: the plugin loads with the first page only
    showMainWindow();
    EXPECT_FALSE(WebPagePluginLoaded());
    // Start-up makes none of the online windows, and the web engine is not in the process.
    EXPECT_FALSE(UpdateForm.created() || HelpForm.created() || Manual.created() || UpdateUn.created() ||
                 MyPage.created() || Form9.created() || fmAgreement.created() || fmSendMessage.created());
    EXPECT_FALSE(q7test::readFile("/proc/self/maps").contains("libQt6WebEngine"));
    for (QWidget *w : std::initializer_list<QWidget *>{HelpForm, Manual, UpdateUn, MyPage, Form9})
        EXPECT_FALSE(w->findChild<QWidget *>("WebBrowser1")) << w->objectName().toStdString();
}

namespace {

// Each test runs with the main window shown; the helpers below put clients and tests into the
// database so that the graph window has rows to send.
class OnlineGraphTest : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        createForms();
        showMainWindow();
    }
    // Binds the parameters, then commits while keeping the transaction open, so the Refresh in
    // selectClient sees the new rows.
    void sql(const QString &text, const QVariantList &params = {})
    {
        DataModule1->IBSQL1->setSql(text);
        DataModule1->IBSQL1->ExecQuery(params);
        DataModule1->IBTransaction1->CommitRetaining();
    }
    void addClient(const QString &code)
    {
        sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, FOTO, DATECREATE) "
            "VALUES (?, 'Anna', ?, '1971-03-14', '2', '0', CURRENT_DATE)",
            {code, code});
    }
    // A test whose value i is 101 - i, RST 77 (the columns hold no nulls).
    void addTest(int key, const QString &code)
    {
        // Each column of kTestLayout gets one placeholder. The parameters are the key, the client
        // code and a test time whose day of the month is the key, then 100, 99 and so on down the
        // columns, with 77 at index 23.
        QString cols, marks;
        QVariantList params{key, code, QDateTime(QDate(2026, 3, key), QTime(10, 0))};
        for (size_t i = 0; i < kTestLayout.size(); ++i) {
            cols += QStringLiteral(", ") + QLatin1String(kTestLayout[i]);
            marks += QStringLiteral(", ?");
            params.append(i == 23 ? 77 : int(100 - i));
        }
        sql("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE" + cols + ") VALUES (?, ?, ?" + marks + ")", params);
    }
    // Both tables are refreshed first so the rows just added are there; Locate then makes the
    // client with this code the current one.
    void selectClient(const QString &code)
    {
        DataModule1->ClientIBTable->Refresh();
        DataModule1->TestsTable->Refresh();
        ASSERT_TRUE(DataModule1->ClientIBTable->Locate(QStringLiteral("CODE_CLIENT"), {code}));
    }
    RecordingPages pages;
};

} // namespace

// Of two tests in the database, only the selected client's is sent: TestsTable holds one record
// and the address starts at v1=100. TestPointValue counts from one, so 1 gives 100, while 0 and 25
// lie outside the 24 values and give an empty string.
TEST_F(OnlineGraphTest, SendsTheCurrentClientsTestAndShowsTheAddress)
{
    addClient("Q7'1"); // the code is bound, never spliced
    addTest(1, "Q7'1");
    addClient("Q72");
    addTest(2, "Q72");
    addClient("Q73"); // no tests
    selectClient("Q7'1");
    {
        CloseModalDialogs close;
        Form1->Onlinegraphs1Click();
    }
    ASSERT_EQ(pages.loads.size(), 1);
    const QString address = pages.loads[0].request.url.toString();
    EXPECT_FALSE(pages.loads[0].request.post);
    EXPECT_TRUE(address.startsWith(Online().webServer + "online/test.php?v1=100&v2=99&")) << address.toStdString();
    EXPECT_TRUE(address.contains("&v5=96&v6=95&"));
    EXPECT_TRUE(address.endsWith("&v24=77"));
    EXPECT_EQ(Form9->findChild<QLineEdit *>("lbLink")->text(), address);
    EXPECT_EQ(Form9->TestPointValue(1), "100");
    EXPECT_EQ(Form9->TestPointValue(0), "");
    EXPECT_EQ(Form9->TestPointValue(25), "");
    EXPECT_EQ(DataModule1->TestsTable->RecordCount(), 1);

    auto *combo = Form9->findChild<QComboBox *>("spSkinComboBox3");
    ASSERT_EQ(combo->count(), 6);
    EXPECT_EQ(combo->itemText(0), "Meridian  A-I");
    EXPECT_EQ(combo->itemText(5), "Meridian  K-G");
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_FALSE(combo->isEnabled());

    // "120 points" does nothing; a client without tests sends nothing and the link stays.
    Form9->spSkinButton2Click();
    selectClient("Q73");
    {
        CloseModalDialogs close;
        Form1->Onlinegraphs1Click();
    }
    EXPECT_EQ(pages.loads.size(), 1);
    EXPECT_EQ(Form9->findChild<QLineEdit *>("lbLink")->text(), address);
}
