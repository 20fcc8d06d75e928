// The connection prefix "localhost:" through a real Firebird server: the working database,
// a 24-point test stored and read back on the results page, and a client card reaching the
// shared client database on the same server. Skipped, saying why, only where the server
// cannot start; with Q7_REQUIRE_DB_SERVER set (CI) that is a failure.

#include "tests/device/WindowFixture.h"
#include "tests/server/FirebirdServer.h"
#include "tests/support/DbSupport.h"

#include "core/Data.h"
#include "core/DataModule1.h"
#include "core/Synchronization.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/db/Db.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <memory>

using namespace q7test;

namespace {


// The rows of a select on a database file, asked of the server through its own attachment.
QList<QVariantList> serverRows(const QString &path, const QString &sql, const QVariantList &params = {})
{
    return attachedRows(QStringLiteral("localhost:") + path, sql, params, QLatin1String(kDefaultDatabasePassword));
}

// Attachments the server holds to a file through the network layer (the asking one left out).
int remoteAttachments(const QString &path)
{
    return serverRows(path, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PROTOCOL IS NOT NULL "
                                           "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"))
        .value(0)
        .value(0)
        .toInt();
}

class DatabaseServer : public WindowFixture {
protected:
    static void SetUpTestSuite() { SuiteServer::start(); }
    static void TearDownTestSuite() { SuiteServer::stop(); }

    void SetUp() override
    {
        Q7_NEEDS_SUITE_SERVER();
        WindowFixture::SetUp();
        SetSystemSharedBaseSource(QString());
        withSharedDatabase();
        // The shipped options take the embedded engine: this desk's options name the server.
        const QString options = profile.dataDir() + QStringLiteral("/Options.ini");
        QDir().mkpath(profile.dataDir());
        ASSERT_TRUE(QFile::copy(plat::programDir() + QStringLiteral("/Q7/Options.ini"), options));
        ASSERT_TRUE(plat::IniFile(options).writeString(QStringLiteral("settings"), QStringLiteral("ConnectionPrefix"),
                                                       QStringLiteral("localhost:")));
    }

    QString basePath() const { return profile.dataDir() + QStringLiteral("/BASE.fdb"); }
    QString sharedPath() const { return profile.makerDir() + QStringLiteral("/Commora Base/Commora.fdb"); }
};

} // namespace

TEST_F(DatabaseServer, AMeasuredTestIsStoredAndReadBackThroughTheServer)
{
    start({QStringLiteral("Q71")});
    ASSERT_EQ(DataModule1->IBDatabase1->databaseName(), QStringLiteral("localhost:") + basePath())
        << "the working database was opened directly, not through the server";
    EXPECT_GE(remoteAttachments(basePath()), 1);

    Form1->USB_FINDTimer();
    ASSERT_TRUE(DeviceLink().DllDeviceConnected);
    Form1->spSkinSpeedButton9Click();
    ASSERT_EQ(Form1->PageCode, pcMeasuring);
    for (int p = 1; p <= 24; ++p)
        measurePoint(p == 20 ? 150 : 100);

    // Stored on the server: one test of the client.
    const QList<QVariantList> stored = serverRows(
        basePath(), QStringLiteral("SELECT CODE_TEST, LLU, RTH FROM TESTS WHERE CODE_CLIENT = ?"), {QStringLiteral("Q71")});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][1].toInt(), 86);
    EXPECT_EQ(stored[0][2].toInt(), 191);

    // The results page shows it, right after measuring and again from the toolbar.
    ASSERT_EQ(Form1->PageCode, pcResults);
    EXPECT_EQ(DataModule1->TestsTable->FieldByName("CODE_TEST").asInteger(), stored[0][0].toInt());
    EXPECT_EQ(Form1->TestValues[0], 86);
    Form1->spSkinSpeedButton1Click();
    Form1->spSkinSpeedButton3Click();
    ASSERT_EQ(Form1->PageCode, pcResults);
    EXPECT_EQ(DataModule1->TestsTable->RecordCount(), 1);
    EXPECT_EQ(DataModule1->TestsTable->FieldByName("RTH").asInteger(), 191);
}

TEST_F(DatabaseServer, AClientCardReachesTheSharedDatabaseOnTheSameServer)
{
    createForms();
    showMainWindow();
    ASSERT_EQ(DataModule1->IBDatabase1->databaseName(), QStringLiteral("localhost:") + basePath());
    EXPECT_TRUE(logLines().contains(QStringLiteral("Connected to localhost:") + sharedPath()))
        << logLines().join(u'\n').toStdString();

    enterNewCard();
    Form1->AcceptClientCard();
    ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'\n').toStdString();
    const QString code = Form1->CurrentClientCode();
    ASSERT_FALSE(code.isEmpty());
    const auto sharedName = [&] {
        return serverRows(sharedPath(), QStringLiteral("SELECT NAME FROM TABLE1 WHERE TRIM(CODE_CLIENT) = ?"), {code});
    };
    ASSERT_EQ(sharedName().size(), 1);
    EXPECT_EQ(sharedName()[0][0].toString().trimmed(), QStringLiteral("Berta"));
    EXPECT_TRUE(logLines().contains(QStringLiteral("Connected to localhost:") + sharedPath()));

    dialogs.setResult(plat::MsgResult::Yes);
    Form1->DeleteClientCard();
    EXPECT_TRUE(sharedName().isEmpty());
    EXPECT_TRUE(serverRows(basePath(), QStringLiteral("SELECT 1 FROM CLIENTS")).isEmpty());
    EXPECT_FALSE(logLines().join(u'\n').contains(QStringLiteral("ERROR DURING SYNCHR.")));
}
