// Questions of a language imported from Inquirer.ini, and the questionnaire
// administration behind its password: first setting, entry, change, the question editor
// and its language box.

#include "tests/questionnaire/QuestionnaireFixture.h"

#include "core/DataModule1.h"
#include "core/SessionLog.h"
#include "localisation/LocalisationForms.h"
#include "platform/IniFile.h"
#include "platform/db/DataSource.h"
#include "questionnaire/AdminPassword.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTabWidget>

using namespace q7test;

namespace {

// Reads the questions stored for a language. Names are stored in upper case, as the tests look
// them up.
class Questions : public QuestionnaireFixture {
protected:
    static QList<QVariantList> questionRows(const QString &language)
    {
        // Rows in ID order, that is, in import order. The language is bound as a parameter, so
        // quotes and wildcards in it compare as plain text.
        return rows(QStringLiteral("SELECT TEXT, SIDE, POWER, COMMENTS, COLOR, NEEDLE, MERIDIAN_A, MERIDIAN_B, "
                                   "MERIDIAN_C, MERIDIAN_L, ENERGY1, ENERGY2, ENERGY4, ENERGY5 FROM INQUIRER1 "
                                   "WHERE LANGUAGE = ? ORDER BY ID"),
                    {language});
    }
    static int questionCount(const QString &language)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRER1 WHERE LANGUAGE = ?"), {language}).toInt();
    }
};

class Administration : public QuestionnaireFixture {
protected:
    // Read through committed(), as the other checks on committed data in this file are.
    QString storedPassword() const { return committed(QStringLiteral("SELECT TEXT FROM PASSWORD")).toString(); }
    // Compares against Form1 rather than the screen, so the check holds whether or not the form
    // itself is shown.
    bool open() const { return ctl<QWidget>("spSkinPanel2")->isVisibleTo(Form1); }
    // The editor's boxes are named spSkinCheckRadioBox1_L to spSkinCheckRadioBox22_L.
    QCheckBox *box(int n) const { return ctl<QCheckBox>(QStringLiteral("spSkinCheckRadioBox%1_L").arg(n).toLatin1()); }
    // The editor's ticked boxes by number.
    QList<int> ticked() const
    {
        QList<int> out;
        // Box 2 is left out whatever its state, so the ticked lists never contain it.
        for (int n = 1; n <= 22; ++n) {
            if (n != 2 && box(n)->isChecked())
                out << n;
        }
        return out;
    }
    QString editorText() const { return ctl<QLineEdit>("spSkinEdit2_L")->text(); }
    void chooseLanguage(const QString &name)
    {
        auto *languages = ctl<QComboBox>("spSkinComboBox4_L");
        // If the name is not listed, findText gives -1 and the box is left with no selection. The
        // close-up handler is then called directly, as a choice made from the open list would call
        // it.
        languages->setCurrentIndex(languages->findText(name));
        Form1->spSkinComboBox4_LCloseUp();
    }
    // Texts of the questions the grid lists.
    QStringList gridTexts() const
    {
        QAbstractItemModel *m = ctl<QTableView>("DBGrid5_L")->model();
        // Looks the column up by its TEXT header, so the order of the grid's columns does not
        // matter. With no such column, the indexes are invalid and each text reads empty.
        int textColumn = -1;
        for (int c = 0; c < m->columnCount(); ++c) {
            if (m->headerData(c, Qt::Horizontal).toString() == QLatin1String("TEXT"))
                textColumn = c;
        }
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, textColumn).data().toString();
        return out;
    }
};

} // namespace

TEST_F(Questions, TheStartImportsTheCurrentLanguageOnceWithItsListsAndPaddedCodes)
{
    // English became current at the start: its twelve questions, in the file's order.
    const QList<QVariantList> english = questionRows("ENGLISH");
    ASSERT_EQ(english.size(), 12);
    // Empty SIDE and POWER are null, and one-letter codes are padded to two characters ("L ", "X
    // ").
    EXPECT_EQ(english[0], (QVariantList{"Question 1", {}, {}, "", "A9#Red#E11#Green&", "A9#1#E11#2&", "1", "0", "1",
                                        "0", "1", "0", "1", "0"}));
    EXPECT_EQ(english[1], (QVariantList{"Question 2", "L ", "X ", "", "A9#Brown&", "A9#3#E11#3#H10#1&", "0", "1", "0",
                                        "0", "0", "1", "0", "0"}));
    EXPECT_EQ(english[2][1], "LP");
    EXPECT_EQ(english[2][2], "O ");
    EXPECT_EQ(english[11], (QVariantList{"Question 12", {}, {}, "", "", "", "0", "0", "0", "1", "0", "0", "0", "1"}));
    // The keys come from the generator.
    EXPECT_EQ(scalar("SELECT MIN(ID) FROM INQUIRER1").toInt(), 1);
    // The generator stands at 12 after twelve inserts from 1, so the keys were drawn from it.
    EXPECT_EQ(scalar("SELECT GEN_ID(GEN_INQUIRER1_ID, 0) FROM RDB$DATABASE").toInt(), 12);
    // Counted as committed, so the import did not stay inside an open transaction.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM INQUIRER1").toInt(), 12);

    // A second import of the same language adds nothing.
    Form1->EnsureQuestions("English");
    EXPECT_EQ(questionCount("ENGLISH"), 12);
    // The open table holds no duplicates either.
    EXPECT_EQ(DataModule1->Inquirer1Table->RecordCount(), 12);
}

TEST_F(Questions, EachLanguageIsImportedOnceByItsExactName)
{
    // German lacks the text of question 2: eleven rows, the second with question 3's lists.
    Form1->EnsureQuestions("Deutsch");
    const QList<QVariantList> german = questionRows("DEUTSCH");
    ASSERT_EQ(german.size(), 11);
    // The row after question 1 is question 3, and it carries question 3's lists, so the lists
    // follow the question number, not the row position.
    EXPECT_EQ(german[1][0], "Frage 3");
    EXPECT_EQ(german[1][1], "LP");
    // An import switches the table to that language: 11 rows.
    EXPECT_EQ(DataModule1->Inquirer1Table->RecordCount(), 11); // the table shows that language
    Form1->EnsureQuestions("Deutsch");
    EXPECT_EQ(questionCount("DEUTSCH"), 11);

    // "Engl" is a language of its own, not a prefix of ENGLISH.
    writeFile(languagesDir + "/Engl.lang", "[language]\nQuestion1=Short one\n");
    Form1->EnsureQuestions("Engl");
    // Stored as ENGL and counted apart from ENGLISH's 12.
    EXPECT_EQ(questionCount("ENGL"), 1);
    EXPECT_EQ(questionCount("ENGLISH"), 12);
    EXPECT_EQ(DataModule1->Inquirer1Table->RecordCount(), 1);

    // A name with a dot is the whole name: "pt.BR" reads pt.BR.lang, never pt.lang.
    writeFile(languagesDir + "/pt.lang", "[language]\nQuestion1=Portuguese\n");
    writeFile(languagesDir + "/pt.BR.lang", "[language]\nQuestion1=Brazilian\nQuestion2=Brazilian 2\n");
    Form1->EnsureQuestions("pt.BR");
    // The second row comes from pt.BR.lang's Question2, and pt.lang's text appears nowhere.
    // value() gives an empty result instead of failing if rows are missing.
    EXPECT_EQ(questionRows("PT.BR").value(1).value(0), "Brazilian 2");
    EXPECT_EQ(questionCount("PT.BR"), 2);

    // Names with quotes or wildcards are values, never SQL.
    writeFile(languagesDir + "/O'Hara%_.lang", "[language]\nQuestion4=Quoted\n");
    Form1->EnsureQuestions("O'Hara%_");
    // The file holds only Question4, so one row is stored, under the upper-cased name.
    EXPECT_EQ(questionCount("O'HARA%_"), 1);

    // A language without texts stays without questions; the next call tries again.
    Form1->EnsureQuestions("Klingon");
    // A missing file records no import, so the later call, once the file exists, imports one
    // question.
    EXPECT_EQ(questionCount("KLINGON"), 0);
    writeFile(languagesDir + "/Klingon.lang", "[language]\nQuestion5=Qapla?\n");
    Form1->EnsureQuestions("Klingon");
    EXPECT_EQ(questionCount("KLINGON"), 1);
}

TEST_F(Questions, DefinitionsTooLargeToBeReadAreLoggedWithTheirSize)
{
    // A long line made Inquirer.ini larger than any file of ours: nothing is imported, and
    // the log says why instead of staying silent.
    const QString definitions = programFolder.path() + "/Inquirer.ini";
    // Appends a comment line of kMaxFileBytes characters plus CRLF, so the file now exceeds the
    // limit by its former size plus three bytes.
    QByteArray bytes = readFile(definitions) + ';' + QByteArray(plat::IniFile::kMaxFileBytes, 'x') + "\r\n";
    ASSERT_TRUE(writeFile(definitions, bytes));
    Form1->EnsureQuestions("Deutsch");
    EXPECT_EQ(questionCount("DEUTSCH"), 0);
    // Exactly one log line names the file.
    const QStringList said = logLines().filter(definitions);
    ASSERT_EQ(said.size(), 1) << logLines().join(u'\n').toStdString();
    // The size is rounded up to whole KB: for example, 1025 bytes give (1025 + 1023) / 1024 = 2
    // KB.
    EXPECT_TRUE(said[0].contains(QStringLiteral("%1 KB").arg((bytes.size() + 1023) / 1024))) << said[0].toStdString();
}

TEST_F(Questions, AnImportThatFailsHalfWayLeavesNothingAndIsRetried)
{
    exec("CREATE EXCEPTION Q7_TEST_REFUSED 'refused'");
    // The trigger rejects one German row partway through the import.
    exec("CREATE TRIGGER Q7_TEST_REFUSE FOR INQUIRER1 BEFORE INSERT AS BEGIN "
         "IF (NEW.TEXT = 'Frage 7') THEN EXCEPTION Q7_TEST_REFUSED; END");
    // The database error reaches the caller as plat::db::Error.
    EXPECT_THROW(Form1->EnsureQuestions("Deutsch"), plat::db::Error);
    EXPECT_EQ(questionCount("DEUTSCH"), 0);
    // Neither the open transaction nor the committed data keeps the rows inserted before the
    // refused one.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM INQUIRER1 WHERE LANGUAGE = 'DEUTSCH'").toInt(), 0);

    exec("DROP TRIGGER Q7_TEST_REFUSE");
    // The failure recorded no import, so the retry stores all 11 questions.
    Form1->EnsureQuestions("Deutsch");
    EXPECT_EQ(questionCount("DEUTSCH"), 11);
}

TEST_F(Administration, TheFirstOpeningSetsAPasswordTypedTwice)
{
    // The page is not built before the first entry, and the first entry builds it.
    EXPECT_FALSE(Form1->PageMade(TForm1::Page::Questionnaire)) << "made by its first entry";
    Form1->Inquireradministration1Click();
    EXPECT_EQ(Form1->PageCode, pcInquirerAdmin);
    // No password is stored yet, so the panel shows the repeat field and the info label.
    EXPECT_TRUE(ctl<QWidget>("PasswordPanel")->isVisibleTo(Form1));
    EXPECT_TRUE(ctl<QWidget>("PasswordInfoLabel")->isVisibleTo(Form1));
    EXPECT_TRUE(ctl<QWidget>("RepeatPasswordEdit1")->isVisibleTo(Form1));
    auto *entry = ctl<QLineEdit>("spSkinPasswordEdit1_L");
    auto *repeat = ctl<QLineEdit>("RepeatPasswordEdit1");

    struct Try {
        const char *first, *second, *message;
    };
    // Empty entries are refused before the two are compared. "abc" against an empty repeat
    // therefore reads as differing, not as empty.
    for (const Try &t : {Try{"", "", "The password must not be empty"}, Try{"abc", "abd", "The two passwords differ"},
                         Try{"abc", "", "The two passwords differ"}}) {
        // Each refusal shows a box that is answered Ok. Clearing the record before each try leaves
        // only that try's message in messages().
        dialogs.setResult(plat::MsgResult::Ok);
        plat::clearAskedDialogs();
        entry->setText(t.first);
        repeat->setText(t.second);
        Form1->spSkinButton7_LClick();
        EXPECT_EQ(messages(), QStringList{t.message}) << t.first << "/" << t.second;
        EXPECT_FALSE(open());
        EXPECT_EQ(storedPassword(), "");
        EXPECT_EQ(Form1->PageCode, pcInquirerAdmin);
    }

    plat::clearAskedDialogs();
    entry->setText(QStringLiteral("s3cret pw"));
    repeat->setText(QStringLiteral("s3cret pw"));
    // A matching pair opens the administration, shows no message and clears both fields.
    Form1->spSkinButton7_LClick();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(open());
    EXPECT_EQ(Form1->PageCode, pcInquirerAdmin);
    EXPECT_TRUE(entry->text().isEmpty());
    EXPECT_TRUE(repeat->text().isEmpty());
    // Stored and committed as a hash, never as the password itself.
    const QString stored = storedPassword();
    EXPECT_TRUE(quest::IsAdminPasswordHash(stored));
    EXPECT_TRUE(quest::CheckAdminPassword(stored, "s3cret pw"));
    EXPECT_FALSE(stored.contains("s3cret"));
    // One row, so the first setting inserts a single password.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PASSWORD").toInt(), 1);
    // The first opening shows the template editor's tab; the question tab holds the first
    // language and its questions.
    auto *tabs = ctl<QTabWidget>("spSkinPageControl1");
    // The template editor's tab is current, the second of the four.
    EXPECT_EQ(tabs->currentWidget()->objectName(), "spSkinTabSheetDiag_D1");
    QStringList order;
    for (int i = 0; i < tabs->count(); ++i)
        order << tabs->widget(i)->objectName();
    EXPECT_EQ(order, (QStringList{"spSkinTabSheet6", "spSkinTabSheetDiag_D1", "spSkinTabSheet8", "spSkinTabSheet7"}));
    // The question tab holds English, its 12 questions, and the first of them in the editor.
    EXPECT_EQ(ctl<QComboBox>("spSkinComboBox4_L")->currentText(), "English");
    EXPECT_EQ(gridTexts().size(), 12);
    EXPECT_EQ(editorText(), "Question 1");
}

TEST_F(Administration, EveryOpeningAsksForThePasswordAgain)
{
    enterAdministration("right");
    ASSERT_TRUE(open());
    // Leaving and opening again closes the panel, so each opening asks for the password.
    Form1->spSkinSpeedButton1Click();
    Form1->Inquireradministration1Click();
    EXPECT_FALSE(open());
    // Not the first time any more: one entry, no repetition.
    EXPECT_FALSE(ctl<QWidget>("RepeatPasswordEdit1")->isVisibleTo(Form1));
    EXPECT_FALSE(ctl<QWidget>("PasswordInfoLabel")->isVisibleTo(Form1));

    auto *entry = ctl<QLineEdit>("spSkinPasswordEdit1_L");
    // The comparison is exact: a different case, an empty entry and a trailing space are all
    // refused.
    for (const char *wrong : {"Right", "", "right "}) {
        plat::clearAskedDialogs();
        entry->setText(wrong);
        Form1->spSkinButton7_LClick();
        EXPECT_EQ(messages(), QStringList{"Incorrect password"}) << wrong;
        EXPECT_FALSE(open());
        EXPECT_EQ(entry->text(), QString::fromLatin1(wrong)); // the entry keeps what was typed
    }
    entry->setText("right");
    Form1->spSkinButton7_LClick();
    EXPECT_TRUE(open());
    // Success clears the entry, while a failure keeps what was typed.
    EXPECT_TRUE(entry->text().isEmpty());
}

TEST_F(Administration, AClearPasswordOfAnOlderDatabaseOpensOnceAndIsReplacedByItsHash)
{
    // A plain text stored by an older database.
    exec("UPDATE PASSWORD SET TEXT = 'oldpw'");
    Form1->Inquireradministration1Click();
    EXPECT_FALSE(ctl<QWidget>("RepeatPasswordEdit1")->isVisibleTo(Form1));
    ctl<QLineEdit>("spSkinPasswordEdit1_L")->setText("oldpw");
    Form1->spSkinButton7_LClick();
    // The plain text is accepted once and is rewritten as a hash on that entry.
    EXPECT_TRUE(open());
    const QString stored = storedPassword();
    EXPECT_TRUE(quest::IsAdminPasswordHash(stored));
    EXPECT_TRUE(quest::CheckAdminPassword(stored, "oldpw"));
    // A table without a row asks for a new password too.
    exec("DELETE FROM PASSWORD");
    Form1->Inquireradministration1Click();
    // An empty PASSWORD table leads to the first-setting flow with the repeat field.
    EXPECT_TRUE(ctl<QWidget>("RepeatPasswordEdit1")->isVisibleTo(Form1));
    enterAdministration("fresh");
    EXPECT_TRUE(open());
    EXPECT_TRUE(quest::CheckAdminPassword(storedPassword(), "fresh"));
    // The new password replaces the table's content as a single row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PASSWORD").toInt(), 1);
}

TEST_F(Administration, ThePasswordChangeNeedsTheCurrentOneAndTheNewOneTwice)
{
    enterAdministration("a");
    auto *current = ctl<QLineEdit>("spSkinPasswordEdit2_L");
    auto *fresh = ctl<QLineEdit>("spSkinPasswordEdit3_L");
    auto *repeat = ctl<QLineEdit>("RepeatPasswordEdit2");
    struct Try {
        const char *current, *fresh, *repeat, *message;
    };
    // The current password is checked first: "x" and "" are refused before the new entries are
    // looked at. Then comes emptiness, then the comparison.
    for (const Try &t : {Try{"x", "b", "b", "Incorrect password"}, Try{"", "b", "b", "Incorrect password"},
                         Try{"a", "", "", "The password must not be empty"},
                         Try{"a", "b", "c", "The two passwords differ"}}) {
        plat::clearAskedDialogs();
        current->setText(t.current);
        fresh->setText(t.fresh);
        repeat->setText(t.repeat);
        Form1->spSkinXFormButton1_LClick();
        EXPECT_EQ(messages(), QStringList{t.message}) << t.current << "/" << t.fresh << "/" << t.repeat;
        // Each refused try leaves the stored password opening with "a".
        EXPECT_TRUE(quest::CheckAdminPassword(storedPassword(), "a"));
    }
    plat::clearAskedDialogs();
    current->setText("a");
    fresh->setText("b");
    repeat->setText("b");
    Form1->spSkinXFormButton1_LClick();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(quest::CheckAdminPassword(storedPassword(), "b"));

    // The old password opens nothing any more, the new one does.
    Form1->Inquireradministration1Click();
    ctl<QLineEdit>("spSkinPasswordEdit1_L")->setText("a");
    Form1->spSkinButton7_LClick();
    // After the change, "a" is refused and "b" opens.
    EXPECT_FALSE(open());
    ctl<QLineEdit>("spSkinPasswordEdit1_L")->setText("b");
    Form1->spSkinButton7_LClick();
    EXPECT_TRUE(open());
}

TEST_F(Administration, TheEditorShowsTheCurrentQuestionAndValidatesBeforeWriting)
{
    enterAdministration("pw");
    // Moving through the list fills the editor: question 2 has B, energy 2, left, chronic.
    DataModule1->Inquirer1Table->setRecNo(2);
    EXPECT_EQ(editorText(), "Question 2");
    // The same numbering as the insert test: box 1 is left, box 10 is chronic, box 5 is energy 2.
    EXPECT_EQ(ticked(), (QList<int>{1, 5, 10, 12}));
    DataModule1->Inquirer1Table->setRecNo(3); // D, energy 3, both sides, acute
    // Box 14 is question 3's only meridian, box 6 its only energy, and box 9 its power. That is
    // why the spoils below untick 14 and 6 and tick 10.
    EXPECT_EQ(ticked(), (QList<int>{1, 3, 6, 9, 14}));

    // Invalid editors write nothing.
    const int before = scalar("SELECT COUNT(*) FROM INQUIRER1").toInt();
    struct Invalid {
        const char *what;
        std::function<void()> spoil;
    };
    const QList<Invalid> invalid{
        {"no text", [this] { ctl<QLineEdit>("spSkinEdit2_L")->clear(); }},
        {"no meridian", [this] { box(14)->setChecked(false); }},
        {"no energy", [this] { box(6)->setChecked(false); }},
        {"both powers", [this] { box(10)->setChecked(true); }},
    };
    for (const Invalid &i : invalid) {
        // Reloads the editor from question 3 before each case, so that each case spoils exactly
        // one thing.
        Form1->Inquirer1TableAfterScroll(); // the editor as the current question shows it
        i.spoil();
        plat::clearAskedDialogs();
        Form1->spSkinButton1_LClick();
        Form1->spSkinButton2_LClick();
        // Both insert and change refuse, each with its own box.
        EXPECT_EQ(messages(), (QStringList{"Incorrect record", "Incorrect record"})) << i.what;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INQUIRER1").toInt(), before);
    // Nothing was added, and question 3 keeps its text.
    EXPECT_EQ(scalar("SELECT TEXT FROM INQUIRER1 WHERE ID = 3").toString(), "Question 3");
}

TEST_F(Administration, InsertStoresExactlyWhatTheEditorShowed)
{
    enterAdministration("pw");
    chooseLanguage("Deutsch"); // imports German
    ASSERT_EQ(gridTexts().size(), 11);
    // Clears every box before the new question is set up.
    Form1->Inquirer1TableBeforeScroll(); // all boxes clear
    ctl<QLineEdit>("spSkinEdit2_L")->setText("Kopfweh?");
    // Left and right together give SIDE "LP", and acute gives POWER "O ".
    for (int n : {11, 13, 5, 1, 3, 9})
        box(n)->setChecked(true); // A, C; energy 2; left and right; acute
    ctl<QPlainTextEdit>("spSkinMemo1_L")->setPlainText("seit gestern");
    // The key the insert will draw from the generator.
    const qint64 next = scalar("SELECT GEN_ID(GEN_INQUIRER1_ID, 0) FROM RDB$DATABASE").toLongLong() + 1;
    Form1->spSkinButton1_LClick();
    // COLOR and NEEDLE stay null for a question made in the editor.
    EXPECT_EQ(rows("SELECT LANGUAGE, TEXT, SIDE, POWER, COMMENTS, COLOR, NEEDLE, MERIDIAN_A, MERIDIAN_B, MERIDIAN_C, "
                   "ENERGY1, ENERGY2 FROM INQUIRER1 WHERE ID = ?",
                   {next}),
              (QList<QVariantList>{{"DEUTSCH", "Kopfweh?", "LP", "O ", "seit gestern", {}, {}, "1", "0", "1", "0", "1"}}));
    EXPECT_EQ(committed("SELECT TEXT FROM INQUIRER1 WHERE ID = ?", {next}), "Kopfweh?");
    EXPECT_EQ(gridTexts().size(), 12);
    // The editor is cleared, the memo keeps its text.
    EXPECT_EQ(editorText(), "");
    EXPECT_TRUE(ticked().isEmpty());
    EXPECT_EQ(ctl<QPlainTextEdit>("spSkinMemo1_L")->toPlainText(), "seit gestern");

    // Without side and power nothing is written for them.
    ctl<QLineEdit>("spSkinEdit2_L")->setText("Schwindel?");
    box(12)->setChecked(true);
    box(8)->setChecked(true);
    Form1->spSkinButton1_LClick();
    // Neither side nor power was ticked, so both columns are null, not padded spaces.
    EXPECT_EQ(rows("SELECT SIDE, POWER FROM INQUIRER1 WHERE TEXT = 'Schwindel?'"), (QList<QVariantList>{{{}, {}}}));
}

TEST_F(Administration, ChangeAndDeleteActOnTheCurrentQuestionOfTheLanguageShown)
{
    enterAdministration("pw");
    // Question 2 (left, chronic): a change with no side or power ticked keeps them.
    DataModule1->Inquirer1Table->setRecNo(2);
    ctl<QLineEdit>("spSkinEdit2_L")->setText("Question 2, changed");
    // Boxes 1 and 10 are the left side and chronic, as read for question 2.
    for (int n : {1, 10})
        box(n)->setChecked(false);
    Form1->spSkinButton2_LClick();
    // SIDE, POWER and COLOR keep their stored values, and only the text changes.
    EXPECT_EQ(committed("SELECT TEXT || '|' || SIDE || '|' || POWER || '|' || COLOR FROM INQUIRER1 WHERE ID = 2"),
              "Question 2, changed|L |X |A9#Brown&");

    // After a switch to German and back, "change" never writes the question shown before
    // the switch over another one: the editor follows the list.
    DataModule1->Inquirer1Table->setRecNo(5);
    ASSERT_EQ(editorText(), "Question 5");
    chooseLanguage("Deutsch");
    // Switching the language moves the editor to that language's first question.
    EXPECT_EQ(editorText(), "Frage 1");
    Form1->spSkinButton2_LClick();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INQUIRER1 WHERE TEXT = 'Question 5'").toInt(), 1);
    // The change wrote Frage 1 back onto itself and left question 5 as it was.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INQUIRER1 WHERE TEXT = 'Frage 1'").toInt(), 1);
    EXPECT_EQ(gridTexts().first(), "Frage 1");
    chooseLanguage("English");
    EXPECT_EQ(editorText(), "Question 1");
    EXPECT_EQ(gridTexts().size(), 12);

    // Delete removes the current question (committed) and clears the text and boxes.
    DataModule1->Inquirer1Table->setRecNo(4);
    // Question 4 is removed, and the grid drops to 11 rows.
    Form1->spSkinButton3_LClick();
    EXPECT_EQ(committed("SELECT COUNT(*) FROM INQUIRER1 WHERE TEXT = 'Question 4'").toInt(), 0);
    EXPECT_EQ(gridTexts().size(), 11);
    EXPECT_EQ(editorText(), "");
    EXPECT_TRUE(ticked().isEmpty());

    // With no question at all, change and delete do nothing.
    exec("DELETE FROM INQUIRER1");
    // The file names a language but holds no texts, so choosing it imports nothing.
    writeFile(languagesDir + "/Empty.lang", "[settings]\nname=Empty\n");
    // Refreshes the language box, so that it lists Empty.
    Form1->FillInquirerLanguages();
    chooseLanguage("Empty");
    ctl<QLineEdit>("spSkinEdit2_L")->setText("Orphan");
    box(11)->setChecked(true);
    box(4)->setChecked(true);
    Form1->spSkinButton2_LClick();
    Form1->spSkinButton3_LClick();
    // With no current question, the filled editor writes nothing and deletes nothing.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INQUIRER1").toInt(), 0);
}

TEST_F(Administration, TheLanguageBoxListsTheLanguageEditorsLanguages)
{
    writeFile(languagesDir + "/Chinese.lang", "[settings]\nname=Chinese\n[language]\n");
    writeFile(languagesDir + "/Nameless.lang", "[language]\nQuestion1=Nameless\n");
    writeFile(languagesDir + "/pt.BR.lang", "[settings]\nname=Portugu\xc3\xaas (Brasil)\n[language]\nQuestion1=Dor?\n");
    enterAdministration("pw");
    const auto items = [](QComboBox *box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    const QStringList listed = items(ctl<QComboBox>("spSkinComboBox4_L"));
    EXPECT_EQ(listed, items(FormMain->Languages));
    // The file without a settings name is listed as an empty entry.
    EXPECT_EQ(listed, (QStringList{"Chinese", "English", "Deutsch", "", QString::fromUtf8("Portugu\xc3\xaas (Brasil)"),
                               "Russian"}));

    // An entry stands for the language of its file, as the interview names it.
    chooseLanguage(QString::fromUtf8("Portugu\xc3\xaas (Brasil)"));
    EXPECT_EQ(gridTexts(), QStringList{"Dor?"});
    // The shown name maps to the file stem pt.BR, stored upper-cased.
    EXPECT_EQ(rows("SELECT LANGUAGE FROM INQUIRER1 WHERE TEXT = 'Dor?'"), (QList<QVariantList>{{"PT.BR"}}));
}

TEST_F(Administration, TabMovesFromControlToControlOfTheQuestionEditorInTheFormsOrder)
{
    enterAdministration("pw");
    ctl<QTabWidget>("spSkinPageControl1")->setCurrentWidget(ctl<QWidget>("spSkinTabSheet6")); // the questions
    // The window active at once (a request to the window system would come back some time).
    QApplication::setActiveWindow(Form1);
    ASSERT_EQ(QApplication::activeWindow(), Form1);
    auto *grid = ctl<QTableView>("DBGrid5_L");
    auto *comments = ctl<QPlainTextEdit>("spSkinMemo1_L");
    comments->setPlainText("note");
    ctl<QComboBox>("spSkinComboBox4_L")->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), ctl<QWidget>("spSkinComboBox4_L"));
    const QModelIndex current = grid->currentIndex();

    // Grid and text, then boxes 11 to 22, then 1 and 3 to 10, then the memo and the three buttons:
    // 27 stops in all.
    QStringList expected{"DBGrid5_L", "spSkinEdit2_L"};
    for (int n = 11; n <= 22; ++n)
        expected << QStringLiteral("spSkinCheckRadioBox%1_L").arg(n);
    for (int n : {1, 3, 4, 5, 6, 7, 8, 9, 10})
        expected << QStringLiteral("spSkinCheckRadioBox%1_L").arg(n);
    expected << "spSkinMemo1_L" << "spSkinButton1_L" << "spSkinButton2_L" << "spSkinButton3_L";
    QStringList reached;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Press and release go to whichever widget has focus, one Tab for each expected stop.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, "\t");
        QApplication::sendEvent(QApplication::focusWidget(), &up);
        reached << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    EXPECT_EQ(reached, expected);
    // An unchanged current index shows that Tab left the grid instead of moving between its cells.
    EXPECT_EQ(grid->currentIndex(), current) << "Tab leaves the grid's cells alone";
    EXPECT_EQ(comments->toPlainText(), "note") << "Tab is no character of the comments";

    // Shift+Tab goes back the same way.
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    // Backtab from the first button reaches the memo, then box 10, the reverse of the forward
    // order.
    ctl<QWidget>("spSkinButton1_L")->setFocus(Qt::TabFocusReason);
    QApplication::sendEvent(QApplication::focusWidget(), &back);
    EXPECT_EQ(QApplication::focusWidget(), comments);
    QApplication::sendEvent(QApplication::focusWidget(), &back);
    EXPECT_EQ(QApplication::focusWidget(), ctl<QWidget>("spSkinCheckRadioBox10_L"));
    EXPECT_EQ(comments->toPlainText(), "note");
}
