// The internet panel through its handlers: the agreement, the message dialog and its
// remembered doctor, the page switch that finishes the page left, the forum list from
// graphs.txt, the forum's test login, and Ctrl+Alt+F.

#include "online/ForumPage.h"
#include "online/OnlineForms.h"
#include "online/WebRequests.h"
#include "platform/IniFile.h"
#include "tests/online/RecordingPage.h"
#include "tests/support/AppFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTextEdit>

using q7test::readFile;
using q7test::writeFile;

namespace {

// Answers the agreement with `agreement` and closes the message dialog; records the modal
// windows in the order they ran.
class AnswerForumDialogs {
public:
    // Answers every modal dialog that becomes active while this object lives. The agreement gets
    // the given code and any other dialog gets 1. So AnswerForumDialogs(2) refuses the agreement,
    // and AnswerForumDialogs(1) accepts it and sends the message dialog away with 1.
    explicit AnswerForumDialogs(int agreement)
    {
        // With interval 0 the timer fires on every pass of the event loop, including the loop a
        // modal exec runs. A dialog opened by the code under test is therefore answered without
        // any input.
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, agreement] {
            // Between dialogs there is no active modal widget and the tick does nothing. The timer
            // stops only when this object is destroyed, which is why several tests put it in its
            // own block.
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            shown.append(d->objectName());
            d->done(d == fmAgreement ? agreement : 1);
        });
        timer_.start();
    }
    QStringList shown;

private:
    QTimer timer_;
};

class InternetPanelTest : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The German default locale is set before the forms are made and reset in TearDown, so it
        // does not reach later tests.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Work in a temporary folder. graphs() writes graphs.txt there, and the cases below remove
        // it by a relative path, which only works while this is the current directory.
        oldDir_ = QDir::currentPath();
        QDir::setCurrent(startDir_.path());
        createForms();
        showMainWindow();
        // rec returns a maker: each call gives a closure that appends its name to calls. The
        // finishing steps of the page left are thus recorded instead of run.
        auto rec = [this](const char *name) { return [this, name] { calls.append(QLatin1String(name)); }; };
        Form1->Finishers.SaveRemind = rec("SaveRemind");
        Form1->Finishers.FinishDiagnostics = rec("FinishDiagnostics");
        Form1->Finishers.DeleteBufer = rec("DeleteBufer");
    }
    void TearDown() override
    {
        // The old directory is restored before the fixture's members are destroyed, so the
        // temporary folder is not the current directory when it is removed.
        QDir::setCurrent(oldDir_);
        QLocale::setDefault(QLocale::system());
        AppFixture::TearDown();
    }
    // A failed ASSERT_TRUE here returns from this helper only; the test goes on.
    void graphs(const QByteArray &content) { ASSERT_TRUE(writeFile(startDir_.path() + "/graphs.txt", content)); }
    // Each frame as name, label text and position, so one comparison checks which frames exist,
    // what they show and where they sit.
    QStringList frameNames() const
    {
        QStringList out;
        for (TForumClientFrame *f : Form1->Forum->Frames())
            out.append(f->objectName() + " " + f->lbClient->text() + QStringLiteral(" %1,%2").arg(f->x()).arg(f->y()));
        return out;
    }
    QWidget *forumPanel() const { return ctl<QWidget>("ForumPanel"); }

    QStringList calls;

private:
    QTemporaryDir startDir_;
    QString oldDir_;
};

} // namespace

// An answer of 2 to the agreement stops the opening before the message dialog is shown. The page
// code, the forum panel and the skin panel all stay as they were.
TEST_F(InternetPanelTest, ARefusedAgreementLeavesThePageInUse)
{
    graphs("Anna 21.04.2010 5 hello\n");
    AnswerForumDialogs answers(2);
    Form1->Internetpanel1Click();
    EXPECT_EQ(answers.shown, QStringList{"fmAgreement"});
    EXPECT_EQ(Form1->PageCode, pcClients);
    EXPECT_FALSE(forumPanel()->isVisibleTo(Form1));
    EXPECT_TRUE(ctl<QWidget>("spSkinPanel1")->isVisibleTo(Form1));
}

TEST_F(InternetPanelTest, ShowsOneFrameAForumClientAndReplacesThemAtEveryOpening)
{
    // The third line ends after its number, and its frame's label comes out empty.
    graphs("Anna 21.04.2010 5 hello\r\nBoris 22.04.2010 7 hi\r\nthree 21.04.2010 5\r\n");
    // Frame names carry a running counter that no opening resets, so expected names are taken
    // relative to its value now. The three frames are first+0 to first+2, and the next opening's
    // single frame is first+3.
    const int first = ForumClientFrameCount;
    {
        AnswerForumDialogs answers(1);
        Form1->Internetpanel1Click();
        EXPECT_EQ(answers.shown, QStringList({"fmAgreement", "fmSendMessage"}));
    }
    EXPECT_EQ(Form1->PageCode, pcInternetPanel);
    // Among all work panels only the forum panel is left visible.
    for (QWidget *w : Form1->WorkPanels())
        EXPECT_EQ(w->isVisibleTo(Form1), w == forumPanel()) << w->objectName().toStdString();
    const auto name = [first](int i) { return QStringLiteral("ForumClientFrame%1").arg(first + i); };
    // Frames stack from x=-2, y=-1 with 32 pixels between tops: -1, 31, 63.
    EXPECT_EQ(frameNames(), QStringList({name(0) + " Anna -2,-1", name(1) + " Boris -2,31", name(2) + "  -2,63"}));
    EXPECT_TRUE(Form1->Forum->reMessage->toPlainText().isEmpty());

    // A click on a frame's label shows the name.
    Form1->Forum->Frames().first()->lbClientClick();
    EXPECT_EQ(dialogs.messages().last(), "Debug: Anna");

    // Reopening after rewriting the list leaves only the new frame, at the top position. The
    // earlier frames are replaced, not added to.
    graphs("Clara 01.05.2010 1 x\n");
    {
        AnswerForumDialogs answers(1);
        Form1->Internetpanel1Click();
    }
    EXPECT_EQ(frameNames(), QStringList{name(3) + " Clara -2,-1"});
}

TEST_F(InternetPanelTest, AListThatDoesNotConvertIsShownAsAnErrorOnTheOpenedPage)
{
    // The doubled blank in the second line leaves an empty field where the date stands, giving the
    // '' in the expected message. Empty content means the list file is removed instead.
    struct Case {
        QByteArray content; // empty: no graphs.txt
        const char *message;
    } cases[] = {
        {"Anna 21.04.2010 5 hello\nn  01.02.2010 5\n", "'' is not a valid date"},
        {"", "Cannot open file"},
    };
    for (const Case &c : cases) {
        // Relative to the temporary current folder, so every case starts without a list.
        QFile::remove("graphs.txt");
        if (!c.content.isEmpty())
            graphs(c.content);
        // Cleared per case so exactly one message, this case's, is counted.
        plat::clearAskedDialogs();
        AnswerForumDialogs answers(1);
        Form1->Internetpanel1Click();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].startsWith(QLatin1String(c.message))) << dialogs.messages()[0].toStdString();
        // The error leaves no frames, yet the page switch still completes.
        EXPECT_TRUE(Form1->Forum->Frames().isEmpty());
        EXPECT_EQ(Form1->PageCode, pcInternetPanel);
        EXPECT_TRUE(forumPanel()->isVisibleTo(Form1));
    }
}

TEST_F(InternetPanelTest, OpeningThePanelFinishesThePageLeft)
{
    // An empty list, so only the finishing steps differ between cases.
    graphs("");
    struct Case {
        int page;
        QStringList steps;
    } cases[] = {
        {pcReminders, {"SaveRemind"}},
        {pcInterview, {"DeleteBufer"}},
        {pcClients, {}},
    };
    for (const Case &c : cases) {
        calls.clear();
        // Marks the page being left. FinishDiagnostics is installed too, but no case here leads to
        // it.
        Form1->PageCode = c.page;
        AnswerForumDialogs answers(1);
        Form1->Internetpanel1Click();
        EXPECT_EQ(calls, c.steps) << c.page;
        EXPECT_EQ(Form1->PageCode, pcInternetPanel);
    }
}

TEST_F(InternetPanelTest, CtrlAltFRunsTheOnlineGraphThenTheInternetPanel)
{
    // Page loads are recorded in pages.loads while this object lives.
    RecordingPages pages;
    graphs("");
    QShortcut *shortcut = nullptr;
    // The shortcut is looked up by its key among Form1's children; if several match, the last one
    // is taken.
    for (QShortcut *s : Form1->findChildren<QShortcut *>())
        if (s->key() == QKeySequence(QStringLiteral("Ctrl+Alt+F")))
            shortcut = s;
    ASSERT_TRUE(shortcut);
    AnswerForumDialogs answers(1);
    // Emitting activated runs the shortcut's connected code without a key event.
    emit shortcut->activated();
    // Form9 comes first, then the panel's two dialogs, all closed by the same answerer with 1.
    EXPECT_EQ(answers.shown, QStringList({"Form9", "fmAgreement", "fmSendMessage"}));
    EXPECT_EQ(Form1->PageCode, pcInternetPanel);
}

TEST_F(InternetPanelTest, TestLoginPostsTheForumLoginOfTheSettings)
{
    RecordingPages pages;
    graphs("");
    {
        AnswerForumDialogs answers(1);
        Form1->Internetpanel1Click();
    }
    // The forum's test-login button sends exactly one page load, whose request is compared whole.
    Form1->Forum->Button1->click();
    ASSERT_EQ(pages.loads.size(), 1);
    EXPECT_EQ(pages.loads[0].request, ForumLoginRequest("test", "bramvile"));
    QWidget *browser = ctl<QWidget>("browser");
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->parentWidget()->objectName(), "browserFrame");

    // Changing Options.ini alone is not enough: LoadOnlineConfig rereads it, and the next login
    // then takes the new password.
    ASSERT_TRUE(plat::IniFile(profile.dataDir() + "/Options.ini").writeString("Forum", "Password", "0ther&pw"));
    LoadOnlineConfig(profile.dataDir() + "/Options.ini");
    Form1->Button1Click();
    // The body is form-encoded, so the '&' in 0ther&pw becomes %26 and does not start a new field.
    EXPECT_EQ(pages.loads[1].request.body, "form_sent=1&req_username=test&req_password=0ther%26pw&save_pass=0&login=Login");
    // Neither the old nor the new password may appear in the session log.
    EXPECT_FALSE(logLines().join(u'\n').contains("bramvile"));
    EXPECT_FALSE(logLines().join(u'\n').contains("0ther"));
}

TEST_F(InternetPanelTest, TheMessageDialogRemembersTheDoctorOnlyWhenAsked)
{
    const QString options = profile.dataDir() + "/Options.ini";
    plat::IniFile ini(options);
    ASSERT_TRUE(ini.writeString("SendMessage", "RemDr", "1"));
    ASSERT_TRUE(ini.writeString("SendMessage", "Doctor", "X"));
    ASSERT_TRUE(ini.writeString("SendMessage", "Email", "Y"));
    auto *doctor = fmSendMessage->findChild<QLineEdit *>("edDoctor");
    auto *email = fmSendMessage->findChild<QLineEdit *>("edEmail");
    auto *remember = fmSendMessage->findChild<QCheckBox *>("cbRemDr");
    // Shown twice to check that every showing reloads Doctor and Email from Options.ini while
    // RemDr is 1, overwriting what was typed.
    for (int showing = 0; showing < 2; ++showing) {
        doctor->setText("typed, not saved");
        fmSendMessage->show();
        EXPECT_EQ(doctor->text(), "X");
        EXPECT_EQ(email->text(), "Y");
        fmSendMessage->hide();
    }

    // Unticking writes nothing; "send to e-mail" does nothing.
    const QByteArray before = readFile(options);
    // Ticked first so the click below unticks it, and its handler runs with the box off.
    remember->setChecked(true);
    remember->click(); // now unticked
    fmSendMessage->findChild<QPushButton *>("lbDisagree")->click();
    // Options.ini is byte for byte unchanged.
    EXPECT_EQ(readFile(options), before);

    // "Send to the forum" with the tick saves both and closes with 1.
    fmSendMessage->show();
    doctor->setText("Dr. Lind");
    email->setText("lind@example.org");
    remember->setChecked(true);
    fmSendMessage->findChild<QPushButton *>("lbAgree")->click();
    EXPECT_EQ(fmSendMessage->result(), 1);
    EXPECT_FALSE(fmSendMessage->isVisible());
    EXPECT_EQ(ini.readString("SendMessage", "Doctor"), "Dr. Lind");
    EXPECT_EQ(ini.readString("SendMessage", "Email"), "lind@example.org");
    EXPECT_EQ(ini.readString("SendMessage", "RemDr"), "1");
    // After saving, neither the group nor others may read Options.ini.
    EXPECT_EQ(QFile::permissions(options) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}
