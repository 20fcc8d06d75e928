// The client page on the real main window with a fresh working database: search, card,
// editor (add, edit, accept, cancel), photo and delete.

#include "core/DataModule1.h"
#include "core/DatabaseMaintenance.h"
#include "core/DateMaskEdit.h"
#include "platform/Clock.h"
#include "tests/support/AppFixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>

using q7test::writeFile;

namespace {

const QString S16(16, u' ');

// A 40×50 one-colour image encoded as JPEG in memory; different colours give different bytes, so a
// test can tell which photo was stored.
QByteArray jpegBytes(QColor colour)
{
    QImage image(40, 50, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// One recorded call of Form1->SynchronizeClientTable: database path, table name and client code.
struct SyncCall {
    QString path, table, code;
};

class ClientPage : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        plat::Clock::set(QDateTime(QDate(2026, 12, 11), QTime(9, 30)));
        createForms();
        showMainWindow();
        ASSERT_TRUE(DataModule1->ClientIBTable->Active());
        // Records every push, so tests can check how many there were and for which code.
        Form1->SynchronizeClientTable = [this](const QString &path, const QString &table, const QString &code) {
            syncCalls.append({path, table, code});
        };
    }

    // Counts rows in the database directly, whatever filter the client list has.
    static int clientCount() { return scalar("SELECT COUNT(*) FROM CLIENTS").toInt(); }

    // A client with the given columns (the others NULL); the list is re-read.
    static void addClient(const QString &code, const QString &name, const QString &surname, const QDate &born,
                          const QVariantMap &more = {})
    {
        // Columns and placeholders grow in the same pass over the map, so each extra value is
        // bound at its column's position and no value is spliced into the SQL.
        QString cols = "CODE_CLIENT, NAME, SURNAME, BIRTHDAY, DATECREATE";
        QString marks = "?, ?, ?, ?, ?";
        QVariantList params{code, name, surname, born, QDate(2020, 1, 1)};
        for (auto it = more.begin(); it != more.end(); ++it) {
            cols += ", " + it.key();
            marks += ", ?";
            params << it.value();
        }
        sql("INSERT INTO CLIENTS (" + cols + ") VALUES (" + marks + ")", params);
        // Refresh re-reads the list but does not locate the new client; gotoClient does that.
        DataModule1->ClientIBTable->Refresh();
    }

    static bool gotoClient(const QString &code)
    {
        return DataModule1->ClientIBTable->Locate("CODE_CLIENT", {code});
    }

    // The codes the client list shows, in its order.
    QStringList listedCodes() const
    {
        // The model may load rows lazily; fetching until canFetchMore is false makes rowCount
        // cover every row.
        QAbstractItemModel *m = ctl<QTableView>("DBGrid1")->model();
        while (m->canFetchMore({}))
            m->fetchMore({});
        QStringList out;
        // Column 2 of the grid holds the client code.
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 2).data().toString();
        return out;
    }

    void fillValidCard()
    {
        ctl<QLineEdit>("crName")->setText("Anna");
        ctl<QLineEdit>("crSurname")->setText("Berger");
        ctl<DateMaskEdit>("spSkinDateEdit1")->setText("14.03.1971");
        // Index 2 is stored as SEX "2", as the next test shows; index 0 counts as no sex chosen.
        ctl<QComboBox>("spSkinComboBox1")->setCurrentIndex(2);
    }

    bool editorOpen() const { return ctl<QFrame>("CreatePanel")->isVisibleTo(Form1); }
    plat::db::DataSet::State clientState() const { return DataModule1->ClientIBTable->state(); }

    QList<SyncCall> syncCalls;
};

} // namespace

TEST_F(ClientPage, AcceptChecksInOrderAndWritesNothingUntilTheyPass)
{
    // AddClientCard opens the editor in insert state with the birth date set to the fixed clock's
    // today; clearing it gives the date check something to refuse.
    Form1->AddClientCard();
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(ctl<DateMaskEdit>("spSkinDateEdit1")->date(), QDate(2026, 12, 11)); // today
    auto *date = ctl<DateMaskEdit>("spSkinDateEdit1");
    date->clear();
    struct Step {
        std::function<void()> change;
        QString message;
    };
    const QList<Step> steps{
        {[] {}, "You have not entered a name"},
        {[this] { ctl<QLineEdit>("crName")->setText("Anna"); }, "You have not entered a surname"},
        {[this] { ctl<QLineEdit>("crSurname")->setText("Berger"); }, "You have not named date of the birth"},
        {[date] { date->setText("14.0"); }, "You have not named date of the birth"}, // partly typed
        {[date] { date->setText("14.03.1971"); }, "You have not specified the sex"},
    };
    // Each step completes one more field. Dialogs are cleared first, so the only message seen is
    // the next check's; the editor stays open, the insert stays pending and no row is written.
    for (const Step &s : steps) {
        plat::clearAskedDialogs();
        s.change();
        Form1->AcceptClientCard();
        EXPECT_EQ(dialogs.messages(), QStringList{s.message});
        EXPECT_TRUE(editorOpen());
        EXPECT_EQ(clientState(), plat::db::DataSet::dsInsert);
        EXPECT_EQ(clientCount(), 0);
    }
    EXPECT_TRUE(syncCalls.isEmpty());
    // The last step still had no sex chosen; index 1 completes the card.
    ctl<QComboBox>("spSkinComboBox1")->setCurrentIndex(1);
    plat::clearAskedDialogs();
    Form1->AcceptClientCard();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(clientCount(), 1);
}

TEST_F(ClientPage, AddThenAcceptWritesTheNewClientAndPushesIt)
{
    // With the generator at 41 the next value is 42, so the editor's label shows Q742 before
    // anything is saved.
    sql("SET GENERATOR GEN_CLIENTS_ID TO 41");
    Form1->AddClientCard();
    EXPECT_EQ(ctl<QLabel>("spSkinLabel4")->text(), "ID   Q742");
    fillValidCard();
    // Each edit holds no more than its column.
    EXPECT_EQ(ctl<QLineEdit>("crName")->maxLength(), 30);
    EXPECT_EQ(ctl<QLineEdit>("crWork")->maxLength(), 15);
    ctl<QLineEdit>("crHeight")->setText("180.5");
    EXPECT_EQ(ctl<QLineEdit>("crHeight")->text(), "180.");
    ctl<QLineEdit>("crWork")->setText("0316 111");
    ctl<QLineEdit>("crHome")->setText("0316 222");
    ctl<QComboBox>("crSkypeType")->setCurrentIndex(2);
    ctl<QLineEdit>("crSkype")->setText("anna.b");
    // Apostrophes and semicolons in the memo are stored as typed.
    ctl<QPlainTextEdit>("crComments")->setPlainText("Prefers mornings; O'Neil's sister");
    Form1->AcceptClientCard();
    ASSERT_TRUE(dialogs.messages().isEmpty());
    EXPECT_FALSE(editorOpen());
    EXPECT_TRUE(ctl<QScrollArea>("spSkinScrollBox2")->isVisibleTo(Form1));

    // After the accept the new row is current; DATECREATE is the fixed date, FOTO is "0" without a
    // picture, crWork goes to TEL1 and crHome to TEL2.
    plat::db::Table *t = DataModule1->ClientIBTable;
    ASSERT_EQ(t->FieldByName("CODE_CLIENT").asString(), "Q742"); // the new client is current
    EXPECT_EQ(t->FieldByName("DATECREATE").asDate(), QDate(2026, 12, 11));
    EXPECT_EQ(t->FieldByName("BIRTHDAY").asDate(), QDate(1971, 3, 14));
    EXPECT_EQ(t->FieldByName("FOTO").asBytes(), QByteArray("0"));
    EXPECT_EQ(t->FieldByName("SEX").asString(), "2");
    EXPECT_EQ(t->FieldByName("HEIGHT").asString(), "180.");
    EXPECT_EQ(t->FieldByName("TEL1").asString(), "0316 111");
    EXPECT_EQ(t->FieldByName("TEL2").asString(), "0316 222");
    EXPECT_EQ(t->FieldByName("SKYPETYPE").asInteger(), 2);
    EXPECT_EQ(t->FieldByName("COMMENT").asString(), "Prefers mornings; O'Neil's sister");
    // A separate query sees the row, so it was committed and not only posted.
    EXPECT_EQ(scalar("SELECT NAME FROM CLIENTS WHERE CODE_CLIENT = 'Q742'").toString(), "Anna"); // committed

    // Exactly one push, naming the database file under DataDir, the table and the new code.
    ASSERT_EQ(syncCalls.size(), 1);
    EXPECT_EQ(syncCalls[0].path, Form1->DataDir + "/BASE.fdb");
    EXPECT_EQ(syncCalls[0].table, "CLIENTS");
    EXPECT_EQ(syncCalls[0].code, "Q742");

    // The card shows the accepted client.
    EXPECT_EQ(ctl<QLabel>("spSkinStatusPanel1")->text(), "Q742" + S16 + "Anna" + S16 + "Berger");
    // The card labels follow the accepted values.
    EXPECT_EQ(ctl<QLabel>("work")->text(), "Work phone" + S16 + "0316 111");
    EXPECT_EQ(ctl<QLabel>("home")->text(), "Home phone" + S16 + "0316 222");
    EXPECT_EQ(ctl<QLabel>("skype")->text(), "ICQ" + S16 + "anna.b");
    // FOTO "0" shows no picture.
    EXPECT_TRUE(ctl<QLabel>("photo")->pixmap().isNull());
}

TEST_F(ClientPage, ANewCardNeverTakesACodeInUse)
{
    // Codes that came in from elsewhere lie ahead of the key generator.
    addClient("Q75", "Jonas", "Keller", QDate(1980, 5, 1));
    // "Q76 " with a trailing blank still counts as number 6.
    addClient("Q76 ", "Lena", "Keller", QDate(1982, 5, 1));
    // With the generator at 4, 5 is taken by Q75 and 6 by "Q76 ", so the card gets Q77 without any
    // message.
    sql("SET GENERATOR GEN_CLIENTS_ID TO 4"); // the next code, Q75, is taken already
    Form1->AddClientCard();
    fillValidCard();
    Form1->AcceptClientCard();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'\n').toStdString();
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(scalar("SELECT NAME FROM CLIENTS WHERE CODE_CLIENT = 'Q77'").toString(), "Anna");
    ASSERT_EQ(syncCalls.size(), 1);
    EXPECT_EQ(syncCalls[0].code, "Q77");
    EXPECT_EQ(ctl<QLabel>("spSkinStatusPanel1")->text(), "Q77" + S16 + "Anna" + S16 + "Berger");
}

TEST_F(ClientPage, NewCodesCountUpwardAndStopAtTheTopOfTheRange)
{
    // "Q7" and eight digits fill the ten characters of a code. A code at the top of the
    // range that came in from elsewhere never draws the key generator up to it (after a pull,
    // or with the generators refined on the maintenance tab): new cards go on above the codes
    // below it, skipping codes in use upward. Once the generator has reached the top (or the
    // zone templates, which draw their keys from it too, drew it past), the card is refused:
    // codes never count down, where every desk would meet every other desk's new cards.
    enum class Step { None, Pull, Refine };
    struct Case {
        const char *what;
        QStringList taken;
        qint64 generator;
        Step before;
        QString code; // empty: the card is refused
    };
    // Traced: generator 4 with Q75 in use gives Q76, and with Q75 and "Q76 " gives Q77. After the
    // pull the generator is 3, so Q73 is passed and the card gets Q74. At 99999998 the next number
    // is the top code, already in use; at 99999999 or beyond no code is left, so those cards are
    // refused.
    const Case cases[] = {
        {"a top code came in with a pull", {"Q73", "Q799999999"}, 0, Step::Pull, "Q74"},
        {"a top code, the generators refined", {"Q75", "Q799999999"}, 0, Step::Refine, "Q77"},
        {"a top code, a code in use at the generator", {"Q75", "Q799999999"}, 4, Step::None, "Q76"},
        {"codes in use above the generator", {"Q75", "Q76 ", "Q799999999"}, 4, Step::None, "Q77"},
        {"the generator near the top, the top code in use", {"Q799999999"}, 99999998, Step::None, ""},
        {"the generator at the top", {"Q75"}, 99999999, Step::None, ""},
        {"the generator past the range", {"Q75"}, 100000004, Step::None, ""},
    };
    // The exact refusal text expected in every refused case.
    const QString refusal = "No new client code is left: new cards are numbered upward, and the numbers have reached "
                            "Q799999999, the last code that fits.";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sql("DELETE FROM CLIENTS");
        for (const QString &code : c.taken)
            addClient(code, "Jonas", "Keller", QDate(1980, 5, 1));
        sql(QStringLiteral("SET GENERATOR GEN_CLIENTS_ID TO %1").arg(c.generator));
        // The log size before this case, so mid(logged) sees only this case's lines.
        const int logged = logLines().size();
        if (c.before == Step::Pull) {
            MoveClientKeyPastCodes(DataModule1->IBDatabase1, DataModule1->IBTransaction1);
            // The pull moves the generator to 3, past Q73 but not up to the top code, and logs the
            // top code once.
            EXPECT_EQ(scalar("SELECT GEN_ID(GEN_CLIENTS_ID, 0) FROM RDB$DATABASE").toLongLong(), 3);
            EXPECT_EQ(logLines().mid(logged).filter("Q799999999 is at the top of the codes' range").size(), 1)
                << logLines().mid(logged).join(u'\n').toStdString();
        } else if (c.before == Step::Refine) {
            RefineGenerators();
        }
        plat::clearAskedDialogs();
        syncCalls.clear();
        Form1->AddClientCard();
        // The card is filled and accepted only if AddClientCard opened the editor; the checks
        // below hold whether the refusal came on opening or on accept.
        if (editorOpen()) {
            fillValidCard();
            Form1->AcceptClientCard();
        }
        if (c.code.isEmpty()) {
            // A refusal gives the exact message and one log line, and writes and pushes nothing;
            // CancelClientEdit closes any editor left open.
            EXPECT_EQ(dialogs.messages(), QStringList{refusal});
            EXPECT_EQ(logLines().mid(logged).filter("is past the codes' range").size(), 1)
                << logLines().mid(logged).join(u'\n').toStdString();
            Form1->CancelClientEdit();
            EXPECT_EQ(clientCount(), c.taken.size());
            EXPECT_TRUE(syncCalls.isEmpty());
        } else {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'\n').toStdString();
            EXPECT_EQ(scalar("SELECT NAME FROM CLIENTS WHERE CODE_CLIENT = ?", {c.code}).toString(), "Anna");
            ASSERT_EQ(syncCalls.size(), 1);
            EXPECT_EQ(syncCalls[0].code, c.code);
        }
        // In every case the editor ends up closed, so the next case starts from the list.
        EXPECT_FALSE(editorOpen());
    }
}

TEST_F(ClientPage, TheHighestCodeIsTheHighestNumberWhateverTheCodesLookLike)
{
    // Numbers, not text: Q79 is below Q7100000; leading zeros and blanks count as the number
    // they write; other codes do not count; the top of the range is told apart.
    struct Case {
        // HighestClientNumberBelowTop answers the largest number among codes of "Q7" plus digits,
        // leaving out the top code, or -1 when none is left. It writes the top code to top when
        // one exists, and an empty string otherwise.
        const char *what;
        QStringList codes;
        qint64 highest;
        QString top;
    };
    // "Q7100000" is 100000 and beats "Q7999"; "Q7010" is 10; " Q78" and "Q76 " count as 8 and 6. A
    // bare "Q7", letters, a minus sign, a lowercase prefix and a trailing letter do not count. The
    // top code is reported in top and not counted.
    const Case cases[] = {
        {"none", {}, -1, {}},
        {"numbers, not text", {"Q79", "Q7100000", "Q7999"}, 100000, {}},
        {"leading zeros", {"Q73", "Q7010"}, 10, {}},
        {"blanks around", {" Q78", "Q76 "}, 8, {}},
        {"other codes", {"Q7", "Q7x5", "A7123", "Q7-3", "q712", "Q75a"}, -1, {}},
        {"the top of the range", {"Q75", "Q799999999", "Q799999998"}, 99999998, "Q799999999"},
        {"only the top", {"Q799999999"}, -1, "Q799999999"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sql("DELETE FROM CLIENTS");
        for (const QString &code : c.codes)
            addClient(code, "Jonas", "Keller", QDate(1980, 5, 1));
        // "unset" shows that the function overwrites top even when there is no top code.
        QString top = QStringLiteral("unset");
        EXPECT_EQ(HighestClientNumberBelowTop(DataModule1->IBDatabase1, DataModule1->IBTransaction1, &top), c.highest);
        EXPECT_EQ(top, c.top);
    }
}

TEST_F(ClientPage, AFailedPostKeepsTheEditorOpenAndSaysWhy)
{
    addClient("Q75", "Jonas", "Keller", QDate(1980, 5, 1));
    // A check constraint makes the post fail for Anna, though every check of the editor passes.
    sql("ALTER TABLE CLIENTS ADD CONSTRAINT NO_ANNA CHECK (NAME <> 'Anna')");
    Form1->AddClientCard();
    fillValidCard();
    Form1->AcceptClientCard();
    ASSERT_EQ(dialogs.messages().size(), 1);
    // The message carries the database error, which names the constraint.
    EXPECT_TRUE(dialogs.messages()[0].contains("NO_ANNA")) << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(clientState(), plat::db::DataSet::dsInsert);
    EXPECT_TRUE(syncCalls.isEmpty());

    // Cancel drops the pending insert and returns the list to the one stored client.
    Form1->CancelClientEdit();
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(clientState(), plat::db::DataSet::dsBrowse);
    EXPECT_EQ(clientCount(), 1);
    EXPECT_EQ(DataModule1->ClientIBTable->FieldByName("CODE_CLIENT").asString(), "Q75");
}

TEST_F(ClientPage, EditKeepsReplacesOrClearsThePhotoBytes)
{
    const QByteArray stored = jpegBytes(Qt::red);
    const QByteArray chosen = jpegBytes(Qt::blue);
    // Sex "1" and SKYPETYPE 3 become the editor's combo indices below; FOTO holds the red picture.
    addClient("Q71", "Anna", "Berger", QDate(1971, 3, 14), {{"SEX", "1"}, {"FOTO", stored}, {"SKYPETYPE", 3}});
    const QString file = profile.path() + "/portrait.jpg";
    writeFile(file, chosen);
    // Reads FOTO straight from the database, so the bytes can be compared exactly.
    auto foto = [] { return scalar("SELECT FOTO FROM CLIENTS WHERE CODE_CLIENT = 'Q71'").toByteArray(); };
    ASSERT_TRUE(gotoClient("Q71"));
    EXPECT_FALSE(ctl<QLabel>("photo")->pixmap().isNull());

    // Accept without choosing a picture: the photo stays byte for byte.
    Form1->EditClientCard();
    // The editor loads the stored values, and Image3 previews the stored photo.
    EXPECT_EQ(ctl<QLineEdit>("crName")->text(), "Anna");
    EXPECT_EQ(ctl<QComboBox>("spSkinComboBox1")->currentIndex(), 1);
    EXPECT_EQ(ctl<QComboBox>("crSkypeType")->currentIndex(), 3);
    EXPECT_EQ(ctl<DateMaskEdit>("spSkinDateEdit1")->text(), "14.03.1971");
    EXPECT_FALSE(ctl<QLabel>("Image3")->pixmap().isNull());
    Form1->AcceptClientCard();
    // Without a chosen picture FOTO is not rewritten, so the bytes stay the same.
    EXPECT_EQ(foto(), stored);

    // A chosen picture replaces it with the file's bytes.
    dialogs.setPath(file);
    // The open-file dialog will answer with the file's path.
    Form1->EditClientCard();
    Form1->Image3Click();
    EXPECT_EQ(Form1->PhotoFileName, file);
    Form1->AcceptClientCard();
    // The stored bytes equal the file's bytes, so the picture is not re-encoded.
    EXPECT_EQ(foto(), chosen);

    // A file that is no picture changes nothing.
    const QString notAPicture = profile.path() + "/notes.jpg";
    writeFile(notAPicture, "plain text");
    dialogs.setPath(notAPicture);
    Form1->EditClientCard();
    plat::clearAskedDialogs();
    // A file that does not load as a picture gives one message, leaves PhotoFileName empty and
    // keeps the preview.
    Form1->Image3Click();
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(Form1->PhotoFileName.isEmpty());
    EXPECT_FALSE(ctl<QLabel>("Image3")->pixmap().isNull()); // still the stored photo

    // "Clear" removes the stored photo.
    Form1->spSkinSpeedButton18Click();
    // Clear removes the preview; the accept then stores "0" and both card pictures go blank.
    EXPECT_TRUE(ctl<QLabel>("Image3")->pixmap().isNull());
    Form1->AcceptClientCard();
    EXPECT_EQ(foto(), QByteArray("0"));
    EXPECT_TRUE(ctl<QLabel>("photo")->pixmap().isNull());
    EXPECT_TRUE(ctl<QLabel>("photo2")->pixmap().isNull());
    // Three accepts so far, each pushed once; the picture that failed to load was followed by no
    // accept of its own.
    ASSERT_EQ(syncCalls.size(), 3);
    EXPECT_EQ(syncCalls[2].code, "Q71");

    // Cancel abandons the edit.
    Form1->EditClientCard();
    // In the cancelled edit the database keeps the old name and the table returns to browse state.
    ctl<QLineEdit>("crName")->setText("Changed");
    Form1->CancelClientEdit();
    EXPECT_EQ(scalar("SELECT NAME FROM CLIENTS WHERE CODE_CLIENT = 'Q71'").toString(), "Anna");
    EXPECT_EQ(clientState(), plat::db::DataSet::dsBrowse);
}

TEST_F(ClientPage, SearchFindsByEveryModeWithBoundText)
{
    addClient("Q71", "Anna", "Berger", QDate(1971, 3, 14),
              {{"CITY", "Graz"}, {"ADRESS", "Sporgasse 12"}, {"TEL1", "0316 1234"}, {"E_MAIL", "anna@example.org"}});
    addClient("Q72", "Jonas", "Keller", QDate(1980, 5, 1)); // every searched column NULL
    addClient("Q73", "Sean", "O'Neil", QDate(1971, 3, 14),
              {{"CITY", "Linz"}, {"ADRESS2", "Hauptplatz 1"}, {"TEL3", "0732 9999"}});
    addClient("Q710", "Anneliese", "Huber", QDate(1965, 7, 2), {{"CITY", "Wels"}});
    // The list is ordered by the code as text, so Q710 comes before Q72.
    const QStringList everyone{"Q71", "Q710", "Q72", "Q73"};
    EXPECT_EQ(listedCodes(), everyone);

    struct Case {
        const char *radio;
        QString text;
        QStringList codes;
    };
    // Matches are case-insensitive prefixes: "q71" finds Q71 and Q710, and "an" finds Anna and
    // Anneliese but not Jonas. Address covers ADRESS and ADRESS2, phone covers TEL1 to TEL3, and
    // 150 x's are cut to 100 and match nobody.
    const QList<Case> cases{
        {"findId", "q71", {"Q71", "Q710"}},
        {"findName", "an", {"Q71", "Q710"}},
        {"findSurname", "o'n", {"Q73"}}, // a pasted apostrophe
        {"findSurname", "'", {}},
        {"findCity", "li", {"Q73"}},
        {"findAdress", "HAUPT", {"Q73"}},
        {"findAdress", "spor", {"Q71"}},
        {"findPhone", "0732", {"Q73"}},
        {"findPhone", "0316", {"Q71"}},
        {"findEmail", "ANNA@", {"Q71"}},
        {"findEmail", "anna%", {}}, // % and _ stand for themselves
        {"findEmail", "_nna", {}},
        {"findName", QString(150, u'x'), {}},
        {"findCity", "", everyone}, // NULL cities too
        {"findEmail", "", everyone},
        {"findId", "", everyone},
    };
    for (const Case &c : cases) {
        auto *edit = ctl<QLineEdit>("spSkinEdit1");
        // Setting the text and then clicking the mode's radio button runs the search in that mode.
        edit->setText(c.text);
        ctl<QRadioButton>(c.radio)->click();
        EXPECT_EQ(listedCodes(), c.codes) << c.radio << " " << c.text.toStdString();
        EXPECT_TRUE(edit->isVisibleTo(Form1));
        // Each keystroke is served by the index of UPPER(column), the list read in code order.
        const QString plan = DataModule1->ClientIBTable->Plan();
        // The plan is checked only for a non-empty text; an empty text has no condition to serve.
        if (!c.text.isEmpty()) {
            EXPECT_TRUE(edit->isClearButtonEnabled()); // made with the first text
            // The plan must name an index whose name contains _UPPER, and NATURAL would mean an
            // unindexed read of the table.
            EXPECT_TRUE(plan.contains("_UPPER")) << plan.toStdString();
            EXPECT_FALSE(plan.contains("NATURAL")) << plan.toStdString();
        }
    }

    // Birth date: the radio box only swaps the boxes; a complete date filters.
    ctl<QLineEdit>("spSkinEdit1")->setText("Jon");
    // After switching to the birth date, the "Jon" filter stays, listing Q72, until a complete
    // date is typed.
    ctl<QRadioButton>("findName")->click();
    ctl<QRadioButton>("findBirthday")->click();
    EXPECT_TRUE(ctl<DateMaskEdit>("spSkinDateEdit2")->isVisibleTo(Form1));
    EXPECT_FALSE(ctl<QLineEdit>("spSkinEdit1")->isVisibleTo(Form1));
    EXPECT_EQ(listedCodes(), QStringList{"Q72"});
    auto *date = ctl<DateMaskEdit>("spSkinDateEdit2");
    // A partly typed date leaves the filter unchanged.
    date->setText("14.03.19");
    EXPECT_EQ(listedCodes(), QStringList{"Q72"}); // not a date yet
    date->setText("14.03.1971");
    // Both clients were born on 14.03.1971.
    EXPECT_EQ(listedCodes(), (QStringList{"Q71", "Q73"}));
    EXPECT_EQ(ctl<QLabel>("id")->text(), "Q71"); // the card follows the list
    // On another page a date change does nothing.
    Form1->PageCode = pcReminders;
    // With the page code set directly, the date box filters only while the client page is shown.
    date->setText("01.05.1980");
    EXPECT_EQ(listedCodes(), (QStringList{"Q71", "Q73"}));
    Form1->PageCode = pcClients;
    // findName applies "Jon" again from the hidden text box.
    ctl<QRadioButton>("findName")->click();
    EXPECT_EQ(listedCodes(), QStringList{"Q72"});
}

TEST_F(ClientPage, TypedApostropheFindsTheName)
{
    auto *edit = ctl<QLineEdit>("spSkinEdit1");
    // Sends real key presses, so they pass through the edit's key filter, which setText would
    // bypass.
    auto type = [edit](Qt::Key key, const QString &text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
    };
    addClient("Q71", "Sean", "O'Neil", QDate(1971, 3, 14));
    addClient("Q72", "Jonas", "Keller", QDate(1980, 5, 1));
    ctl<QRadioButton>("findSurname")->click();
    type(Qt::Key_O, "O");
    type(Qt::Key_Apostrophe, "'");
    type(Qt::Key_N, "N");
    // The apostrophe was kept, and the prefix O'N found O'Neil.
    EXPECT_EQ(edit->text(), "O'N");
    EXPECT_EQ(listedCodes(), QStringList{"Q71"});
}

TEST_F(ClientPage, CardOfTheCurrentClient)
{
    // FOTO "0" means no photo, so the card's picture stays empty.
    addClient("Q71", "Anna", "Berger", QDate(1971, 3, 14),
              {{"SEX", "1"}, {"TEL1", "111"}, {"TEL2", "222"}, {"SKYPETYPE", 2}, {"SKYPE", "ab"}, {"FOTO", "0"}});
    addClient("Q72", "Jonas", "Keller", QDate(1980, 5, 1), {{"SEX", ""}});
    ASSERT_TRUE(gotoClient("Q71"));
    EXPECT_EQ(ctl<QLabel>("sex")->text(), "Sex" + S16 + "Male");
    EXPECT_EQ(ctl<QLabel>("work")->text(), "Work phone" + S16 + "111");
    EXPECT_EQ(ctl<QLabel>("home")->text(), "Home phone" + S16 + "222");
    EXPECT_EQ(ctl<QLabel>("skype")->text(), "ICQ" + S16 + "ab");
    EXPECT_EQ(ctl<QLabel>("birthday2")->text(), "14.03.1971");
    EXPECT_TRUE(ctl<QLabel>("photo")->pixmap().isNull());
    ASSERT_TRUE(gotoClient("Q72"));
    // Q72's empty SEX and NULL SKYPETYPE must replace Q71's texts: only the caption, and the
    // default kind Skype.
    EXPECT_EQ(ctl<QLabel>("sex")->text(), "Sex" + S16); // not the previous client's
    EXPECT_EQ(ctl<QLabel>("skype")->text(), "Skype" + S16);
    EXPECT_EQ(ctl<QLabel>("spSkinStatusPanel1")->text(), "Q72" + S16 + "Jonas" + S16 + "Keller");
    // Choosing a row in the list moves the current client.
    ctl<QTableView>("DBGrid1")->selectRow(0);
    // Row 0 is Q71 in code order.
    EXPECT_EQ(ctl<QLabel>("name")->text(), "Anna");

    // The memo's scroll bar stays as high as the memo.
    Form1->EditClientCard();
    // Resizing to the minimum and processing events lets the layout run before the heights are
    // compared.
    Form1->resize(Form1->minimumSize());
    QApplication::processEvents();
    EXPECT_EQ(ctl<QScrollBar>("crCommentsScrollBar1")->height(), ctl<QPlainTextEdit>("crComments")->height());
    // Another page abandons the editor.
    Form1->ShowClientPage();
    // Leaving through ShowClientPage cancels the edit.
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(clientState(), plat::db::DataSet::dsBrowse);
}

TEST_F(ClientPage, DeleteAsksThenRemovesTheClientButNotItsTests)
{
    addClient("Q71", "Anna", "Berger", QDate(1971, 3, 14));
    addClient("Q72", "Jonas", "Keller", QDate(1980, 5, 1));
    // A test for Q71, to show that the delete leaves it in place.
    insertTest(7, QStringLiteral("Q71"), QDateTime(QDate(2026, 9, 3), QTime(10, 0)));
    ASSERT_TRUE(gotoClient("Q71"));

    // Answering No deletes nothing and pushes nothing.
    dialogs.setResult(plat::MsgResult::No);
    Form1->DeleteClientCard();
    EXPECT_EQ(clientCount(), 2);
    EXPECT_TRUE(syncCalls.isEmpty());

    dialogs.setResult(plat::MsgResult::Yes);
    // Answering Yes removes the client but keeps the test, pushes Q71 once, and moves the list and
    // the card to Q72.
    Form1->DeleteClientCard();
    EXPECT_EQ(clientCount(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TESTS WHERE CODE_CLIENT = 'Q71'").toInt(), 1);
    ASSERT_EQ(syncCalls.size(), 1);
    EXPECT_EQ(syncCalls[0].code, "Q71");
    EXPECT_EQ(listedCodes(), QStringList{"Q72"});
    EXPECT_EQ(ctl<QLabel>("id")->text(), "Q72");
}

// The add, edit and delete buttons of the client card show three different pictures at the
// size they are drawn in.
TEST_F(ClientPage, TheCardButtonsShowThreeDifferentPictures)
{
    QList<QImage> pictures;
    // Each picture is compared with every earlier one, so all three must differ pairwise.
    for (const char *name : {"spSkinSpeedButton11", "spSkinSpeedButton13", "spSkinSpeedButton12"}) {
        SCOPED_TRACE(name);
        auto *b = Form1->findChild<QToolButton *>(QLatin1String(name));
        ASSERT_TRUE(b);
        ASSERT_FALSE(b->icon().isNull());
        // Rendered at iconSize, the size the button draws it in.
        const QImage picture = b->icon().pixmap(b->iconSize()).toImage();
        EXPECT_GT(picture.size().width(), 0);
        for (const QImage &other : std::as_const(pictures))
            EXPECT_NE(picture, other);
        pictures << picture;
    }
}
