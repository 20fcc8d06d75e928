// The language editor, the value editor and the language download: files written in their
// own code page, Accept making the edited file current, names that could leave the languages
// folder refused, the list read again when it opens, texts nobody edited kept as they read,
// a reference file that cannot be written said, a value edited by a real double-click kept
// whole, the "please wait" box gone before Accept says why it stopped.

// Mouse events reach the windows as the window system gives them: a double-click is a press,
// a release and a second press, which the view sees as a press and a double-click.
#define QTEST_QPA_MOUSE_HANDLING

#include "core/WaitForm.h"
#include "localisation/LanguageFile.h"
#include "localisation/LocalisationForms.h"
#include "tests/localisation/LanguageFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace q7test;

namespace {

class LanguageEditor : public LanguageFixture {
protected:
    void start()
    {
        writeFile(languagesDir() + "default.lang",
                  "[settings]\r\nname=English\r\n[Font]\r\ncharset=0\r\n[language]\r\nA=Alpha\r\nB=Beta\r\nC=Gamma\r\n");
        writeLanguage("Russian", "name=Arial\r\ncharset=204\r\nsize=8",
                      QStringLiteral("A=Альфа\r\nB=Бета\r\nC=Гамма\r\n"));
        createForms();
        showMainWindow();
        editor = FormMain.get();
        ASSERT_TRUE(editor);
    }
    void select(const QString &display)
    {
        editor->Languages->setCurrentIndex(editor->Languages->findText(display));
    }
    QStringList column(int col) const
    {
        QStringList out;
        for (int r = 1; r <= editor->RowCount(); ++r)
            out << editor->Cell(col, r);
        return out;
    }
    TFormMain *editor = nullptr;
};

} // namespace

TEST_F(LanguageEditor, GridShowsEveryReferenceKeyWithBothTexts)
{
    start();
    select("Russian");
    EXPECT_EQ(column(0), (QStringList{"B", "C", "A"})) << "the first key of the reference file comes last";
    EXPECT_EQ(column(1), (QStringList{"Beta", "Gamma", "Alpha"}));
    EXPECT_EQ(column(2), (QStringList{"Бета", "Гамма", "Альфа"}));
    EXPECT_EQ(editor->FileCharset, 204);
    EXPECT_EQ(editor->BoxCharset->currentText(), "204");
}

TEST_F(LanguageEditor, SaveKeepsTheCodePageAndAChangedCharsetRewritesTheFile)
{
    start();
    select("Russian");
    editor->SetCell(2, 1, QStringLiteral("Вторая"));
    DialogAnswers answers(plat::MsgResult::Ok, languagesDir() + "Russian.lang");
    editor->SpeedButton3Click();
    QByteArray bytes = readFile(languagesDir() + "Russian.lang");
    EXPECT_TRUE(bytes.contains(plat::encode(QStringLiteral("B=Вторая"), "CP1251"))) << bytes.constData();
    EXPECT_TRUE(bytes.contains("Charset=204") || bytes.contains("charset=204"));
    editor->SpeedButton4Click(); // reload from the file
    EXPECT_EQ(editor->Cell(2, 1), QStringLiteral("Вторая"));

    // East European: the file is rewritten in its new code page, every text kept; while a
    // text has letters the new code page lacks, the file stays as it was.
    editor->BoxCharset->setCurrentIndex(5);
    EXPECT_EQ(editor->FileCharset, 238);
    editor->SetCell(2, 2, QStringLiteral("Łódź"));
    const QByteArray cyrillic = readFile(languagesDir() + "Russian.lang");
    editor->SpeedButton3Click();
    ASSERT_EQ(answers.messages().size(), 1);
    EXPECT_TRUE(answers.messages()[0].contains(QStringLiteral("the file's code page CP1250 has no letter for АльфаВторя")))
        << answers.messages()[0].toStdString();
    EXPECT_EQ(readFile(languagesDir() + "Russian.lang"), cyrillic);
    editor->SetCell(2, 1, QStringLiteral("Druga"));
    editor->SetCell(2, 3, QStringLiteral("Alfa"));
    editor->SpeedButton3Click();
    EXPECT_EQ(answers.messages().size(), 1);
    const lang::LanguageFile saved(languagesDir() + "Russian.lang");
    EXPECT_EQ(saved.fontCharset(), 238);
    EXPECT_EQ(saved.text("C", {}), QStringLiteral("Łódź"));
    bytes = readFile(languagesDir() + "Russian.lang");
    EXPECT_TRUE(bytes.contains(plat::encode(QStringLiteral("C=Łódź"), "CP1250")));
}

TEST_F(LanguageEditor, AcceptMakesTheEditedFileCurrentAlsoAfterSavingUnderANewName)
{
    start();
    select("Russian");
    DialogAnswers answers(plat::MsgResult::Ok, languagesDir() + "pt.BR.lang");
    editor->SpeedButton3Click(); // Save as pt.BR
    ASSERT_TRUE(QFile::exists(languagesDir() + "pt.BR.lang"));
    editor->SpeedButton2Click(); // Accept
    EXPECT_EQ(plat::IniFile(optionsPath()).readString("language", "value"), "pt.BR");
    EXPECT_EQ(Form1->CurrentLanguage, "pt.BR");
    EXPECT_EQ(lang::AppliedLanguageFile(), languagesDir() + "pt.BR.lang");
    EXPECT_EQ(Form1->PageCode, pcClients);

    // A typed new name: Accept creates its file and makes it current.
    editor->Languages->setEditText("Polish");
    EXPECT_TRUE(editor->IsNewLanguageName());
    EXPECT_TRUE(editor->CurrentLanguageFile.isEmpty());
    editor->SpeedButton2Click();
    const lang::LanguageFile polish(languagesDir() + "Polish.lang");
    EXPECT_TRUE(polish.exists());
    EXPECT_EQ(polish.displayName(), "Polish");
    EXPECT_EQ(polish.text("B", {}), QStringLiteral("Бета")) << "polish.codePage " << polish.codePage().constData();
    EXPECT_EQ(Form1->CurrentLanguage, "Polish");
}

TEST_F(LanguageEditor, NamesThatCouldLeaveTheFolderAreRefused)
{
    start();
    editor->Languages->setEditText("../../evil");
    DialogAnswers answers;
    editor->SpeedButton2Click();
    EXPECT_FALSE(QFile::exists(profile.dataDir() + "/evil.lang"));
    EXPECT_FALSE(QFile::exists(languagesDir() + "../../evil.lang"));
    EXPECT_EQ(answers.messages().size(), 1);
    EXPECT_NE(plat::IniFile(optionsPath()).readString("language", "value"), "../../evil");
}

TEST_F(LanguageEditor, ValueEditorKeepsTheFileOneLinePerText)
{
    start();
    select("Russian");
    editor->SelectedRow = 2;
    RedactorForm->FormShow();
    EXPECT_EQ(RedactorForm->ValueMemo->toPlainText(), QStringLiteral("Гамма"));
    RedactorForm->ValueMemo->setPlainText(QStringLiteral("first\nsecond"));
    RedactorForm->ExitButtonClick();
    EXPECT_EQ(editor->Cell(2, 2), QStringLiteral("Гамма")) << "Exit changes nothing";
    RedactorForm->ValueMemo->setPlainText(QStringLiteral("first\nsecond"));
    RedactorForm->EnterButtonClick();
    EXPECT_EQ(editor->Cell(2, 2), "first second");
    DialogAnswers answers(plat::MsgResult::Ok, languagesDir() + "Russian.lang");
    editor->SpeedButton3Click();
    EXPECT_EQ(lang::LanguageFile(languagesDir() + "Russian.lang").text("C", {}), "first second");
    EXPECT_EQ(lang::LanguageFile(languagesDir() + "Russian.lang").text("A", {}), QStringLiteral("Альфа"));
}

TEST_F(LanguageEditor, FindSearchesBothTextColumnsAndStartsOverAtTheTop)
{
    start();
    select("Russian");
    editor->SetCurrentCell(2, 1);
    editor->ToFind->setText("GAMMA");
    editor->SpeedButton6Click();
    EXPECT_EQ(editor->CurrentRow(), 2);
    EXPECT_EQ(editor->CurrentCol(), 1);
    editor->ToFind->setText("nowhere");
    editor->SpeedButton6Click();
    EXPECT_EQ(editor->CurrentRow(), 1);
    EXPECT_EQ(editor->CurrentCol(), 1);
}

TEST_F(LanguageEditor, MadeOnFirstUseItShowsTheCurrentLanguage)
{
    // "Afrikaans" is listed first, so only a real choice selects either language.
    const struct {
        const char *optionsValue, *shown, *firstText;
    } cases[] = {{"default", "English", "Beta"}, {"Russian", "Russian", "Бета"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.optionsValue);
        writeLanguage("Afrikaans", "charset=0", "B=Beta-af\r\n", "CP1252");
        chooseLanguage(QString::fromUtf8(c.optionsValue));
        start();
        EXPECT_EQ(editor->Languages->itemText(0), "Afrikaans");
        EXPECT_EQ(editor->Languages->currentText(), c.shown);
        EXPECT_EQ(editor->CurrentLanguageFile, languagesDir() + c.optionsValue + ".lang");
        EXPECT_EQ(editor->Cell(2, 1), QString::fromUtf8(c.firstText));
        DestroyApplicationForms();
    }
}

TEST_F(LanguageEditor, OpeningTheListShowsFilesMadeSinceAndDropsUnsavedTexts)
{
    start();
    const struct {
        const char *name;
        std::function<void()> make;
    } cases[] = {{"Polish",
                  [this] {
                      editor->Languages->setEditText("Polish");
                      editor->SpeedButton2Click(); // Accept creates the file
                  }},
                 {"pt.BR", [this] {
                      select("Russian");
                      DialogAnswers answers(plat::MsgResult::Ok, languagesDir() + "pt.BR.lang");
                      editor->SpeedButton3Click(); // Save under a new name
                  }}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        ASSERT_TRUE(QFile::exists(languagesDir() + c.name + ".lang"));
        editor->Languages->showPopup();
        editor->Languages->hidePopup();
        EXPECT_NE(editor->Languages->findText(c.name), -1);
    }
    select("Russian");
    editor->SetCell(2, 1, "unsaved");
    editor->Languages->showPopup();
    editor->Languages->hidePopup();
    EXPECT_EQ(editor->Languages->currentText(), "Russian");
    EXPECT_EQ(editor->Cell(2, 1), QStringLiteral("Бета")) << "the grid is read again from the file";
}

TEST_F(LanguageEditor, TheGridHeaderFollowsTheLanguageAccepted)
{
    start();
    writeLanguage("Russian", "name=Arial\r\ncharset=204\r\nsize=8",
                  QStringLiteral("A=Альфа\r\nB=Бета\r\nC=Гамма\r\n"
                                 "Key=Ключ\r\nDefaultValue=Образец\r\nCurrentValue=Перевод\r\n"));
    auto header = [this] {
        QStringList out;
        for (int c = 0; c < 3; ++c)
            out << editor->Strings->horizontalHeaderItem(c)->text();
        return out;
    };
    const struct {
        const char *language;
        QStringList header;
    } cases[] = {{"Russian", {"Ключ", "Образец", "Перевод"}},
                 {"English", {"Key", "Default Value", "Current Value"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        select(c.language);
        editor->SpeedButton2Click();
        EXPECT_EQ(header(), c.header);
    }
}

TEST_F(LanguageEditor, SaveAndAcceptWithoutAnEditKeepEveryShippedText)
{
    // The shipped files, as the first run copies them.
    createForms();
    showMainWindow();
    editor = FormMain.get();
    const QString files[] = {languagesDir() + "default.lang", languagesDir() + "Russian.lang"};
    // Every entry of both files as "file: key=text", one line each.
    auto texts = [&files] {
        QStringList out;
        for (const QString &f : files) {
            for (const auto &[key, text] : lang::LanguageFile(f).ini().readSectionValues("language"))
                out << QFileInfo(f).fileName() + ": " + key + "=[" + text + "]";
        }
        return out;
    };
    // The entries lost ("-") and gained ("+") since before.
    auto changes = [&texts](const QStringList &before) {
        const QStringList after = texts();
        QStringList out;
        for (const QString &line : before) {
            if (!after.contains(line))
                out << "- " + line;
        }
        for (const QString &line : after) {
            if (!before.contains(line))
                out << "+ " + line;
        }
        return out;
    };
    const QStringList before = texts();
    ASSERT_GT(before.size(), 1200);
    ASSERT_EQ(lang::LanguageFile(files[0]).text("DeviceID", {}), "Device ID: ");
    auto *status = ctl<QLabel>("spSkinStatusPanel3");
    status->setText("Device ID: Q7SIM-0001");

    const struct {
        const char *shown, *file, *status;
    } cases[] = {{"English", "default.lang", "Device ID: Q7SIM-0001"}, {"Russian", "Russian.lang", "Прибор: Q7SIM-0001"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        select(c.shown);
        ASSERT_EQ(editor->CurrentLanguageFile, languagesDir() + c.file);
        DialogAnswers answers(plat::MsgResult::Ok, languagesDir() + c.file);
        editor->SpeedButton3Click(); // Save
        EXPECT_EQ(changes(before), QStringList());
        editor->SpeedButton2Click(); // Accept
        EXPECT_EQ(changes(before), QStringList());
        EXPECT_EQ(answers.messages(), QStringList());
        EXPECT_EQ(status->text(), QString::fromUtf8(c.status));
    }
}

TEST_F(LanguageEditor, AnEmptyRowGivesNoKeyToAFileWithoutIt)
{
    // The Russian file lacks C: the program shows its English text, which an empty entry
    // would blank.
    writeFile(languagesDir() + "default.lang", "[language]\r\nA=Alpha\r\nB=Beta\r\nC=Gamma\r\nD=Delta\r\n");
    writeLanguage("Russian", "charset=204", QStringLiteral("A=Альфа\r\nB=\r\n"));
    createForms();
    showMainWindow();
    editor = FormMain.get();
    select("Russian");
    editor->SetCell(2, 3, QStringLiteral("Дельта")); // D, edited
    editor->SpeedButton2Click();
    const lang::LanguageFile russian(languagesDir() + "Russian.lang");
    EXPECT_FALSE(russian.has("C"));
    EXPECT_TRUE(russian.has("B")) << "an empty entry the file has stays";
    EXPECT_EQ(russian.text("D", {}), QStringLiteral("Дельта"));
}

TEST_F(LanguageEditor, AReferenceFileThatCannotBeWrittenIsSaidAndNothingGoesOn)
{
    start();
    // default.lang stands for a file whose name leaves no room for the name of a new file
    // beside it: it reads, but no write of it goes through.
    const QString target = profile.path() + u'/' + QString(250, u'x');
    ASSERT_TRUE(QFile::rename(languagesDir() + "default.lang", target));
    ASSERT_TRUE(QFile::link(target, languagesDir() + "default.lang"));
    select("Russian");
    ASSERT_EQ(editor->Cell(1, 1), "Beta");
    editor->SetCell(1, 1, "Beta, edited");
    editor->SetCell(2, 1, QStringLiteral("Бета, исправлено"));
    const QByteArray russian = readFile(languagesDir() + "Russian.lang");

    const struct {
        const char *what;
        void (TFormMain::*click)();
    } cases[] = {{"Save", &TFormMain::SpeedButton3Click}, {"Accept", &TFormMain::SpeedButton2Click}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DialogAnswers answers(plat::MsgResult::Ok, languagesDir() + "Russian.lang");
        (editor->*c.click)();
        ASSERT_EQ(answers.messages().size(), 1);
        EXPECT_TRUE(answers.messages()[0].contains(languagesDir() + "default.lang")) << answers.messages()[0].toStdString();
        EXPECT_EQ(lang::LanguageFile(target).text("B", {}), "Beta");
        EXPECT_EQ(readFile(languagesDir() + "Russian.lang"), russian) << "nothing goes on as if saved";
        EXPECT_EQ(Form1->CurrentLanguage, "English");
        EXPECT_EQ(editor->Cell(1, 1), "Beta, edited") << "the edits stay in the grid";
    }
}

TEST_F(LanguageEditor, AFileTooLargeToReadIsListedByItsFileNameAsNotLoaded)
{
    QDir().mkpath(languagesDir());
    writeFile(languagesDir() + "Huge.lang", "[settings]\r\nname=Huge\r\n;" + QByteArray(plat::IniFile::kMaxFileBytes, 'x'));
    start();
    writeLanguage("Russian", "charset=204", QStringLiteral("A=Альфа\r\nLanguageNotLoaded=%1 (не загружен)\r\n"));
    const struct {
        const char *language, *entry;
    } cases[] = {{"English", "Huge.lang (not loaded)"}, {"Russian", "Huge.lang (не загружен)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        select(c.language);
        editor->SpeedButton2Click();
        EXPECT_NE(editor->Languages->findText(QString::fromUtf8(c.entry)), -1) << "the entry follows the language";
        editor->Languages->showPopup();
        editor->Languages->hidePopup();
        EXPECT_NE(editor->Languages->findText(QString::fromUtf8(c.entry)), -1) << "and is listed so when read again";
        EXPECT_EQ(editor->Languages->currentText(), c.language);
    }
}

// A text the language file cannot hold as written (one long paste that would make the file
// too large to be read, letters its code page has no byte for) is refused with its reason in
// the language shown; the file stays as it was, the language still loads, and the next Accept
// of a text that fits goes through.
TEST_F(LanguageEditor, ATextTheFileCannotHoldIsRefusedWithItsReasonAndTheFileStaysLoaded)
{
    // The shipped files, as the first run copies them: Russian.lang is in CP1251.
    createForms();
    showMainWindow();
    editor = FormMain.get();
    const QString path = languagesDir() + "Russian.lang";
    const struct {
        const char *shown, *language;
        QString text;
        QString reason;
    } cases[] = {
        {"default", "English", QString(plat::IniFile::kMaxFileBytes, u'x'), "the file would be larger than 1024 KB"},
        {"Russian", "Russian", QString(plat::IniFile::kMaxFileBytes, u'x'), QStringLiteral("файл стал бы больше 1024 КБ")},
        {"default", "English", QStringLiteral("Кафе café"), QStringLiteral("the file's code page CP1251 has no letter for é")},
        {"Russian", "Russian", QStringLiteral("Кафе café"), QStringLiteral("в кодовой странице файла CP1251 нет букв é")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.shown) + ", " + c.reason.toStdString());
        useLanguage(c.shown);
        select("Russian");
        ASSERT_EQ(editor->CurrentLanguageFile, path);
        const QByteArray before = readFile(path);
        const QString key = editor->Cell(0, 1);
        const QString old = lang::LanguageFile(path).text(key, {});
        ASSERT_FALSE(old.isEmpty());
        editor->SetCell(2, 1, c.text);
        {
            DialogAnswers answers;
            editor->SpeedButton2Click(); // Accept
            ASSERT_EQ(answers.messages().size(), 1);
            const QString said = answers.messages()[0];
            EXPECT_TRUE(said.contains(path) && said.contains(c.reason)) << said.toStdString();
        }
        EXPECT_EQ(readFile(path), before);
        const lang::LanguageFile after(path);
        EXPECT_FALSE(after.tooLarge());
        EXPECT_EQ(after.text(key, {}), old);
        EXPECT_EQ(after.text("N1", {}), QStringLiteral("Программа")) << "the other texts still read";
        EXPECT_EQ(Form1->CurrentLanguage, c.language) << "the language in force stays";

        editor->SetCell(2, 1, QStringLiteral("Ёж"));
        DialogAnswers answers;
        editor->SpeedButton2Click();
        EXPECT_EQ(answers.messages(), QStringList());
        EXPECT_EQ(lang::LanguageFile(path).text(key, {}), QStringLiteral("Ёж"));
        EXPECT_EQ(Form1->CurrentLanguage, "Russian");
        editor->SetCell(2, 1, old);
        editor->SpeedButton2Click();
    }
}

namespace {

// Runs an action in the next modal dialog once its own event loop runs, as a user acts in it.
class InNextModalDialog {
public:
    explicit InNextModalDialog(std::function<void(QDialog *)> action) : action_(std::move(action))
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                timer_.stop();
                ran_ = true;
                action_(d);
            }
        });
        timer_.start();
    }
    bool ran() const { return ran_; }

private:
    std::function<void(QDialog *)> action_;
    QTimer timer_;
    bool ran_ = false;
};

} // namespace

// A text longer than a line editor holds (32,767 letters), edited by the ways a user has: the
// value editor opened by a double-click on the cell, a paste into it and Enter, or the grid's
// own cell editor (F2) on a text that long. The next click (Accept) writes it whole, or, where
// the file would then be too large to be read, refuses with its reason and leaves the file as
// it was; nothing is cut on the way.
TEST_F(LanguageEditor, ALongTextEditedInTheGridIsWrittenWholeOrRefusedWithItsReason)
{
    start();
    select("Russian");
    editor->show();
    // The editor the active window, as the window manager makes it again once the value
    // editor or the "please wait" box is gone: a click elsewhere then takes the focus from
    // an open cell editor, which commits its text.
    auto activate = [this] {
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == editor; }));
    };
    const QString path = languagesDir() + "Russian.lang";
    const QString key = editor->Cell(0, 1);
    const QString longText = QString(40000, u'x') + QStringLiteral("end");
    auto cellEditorOpen = [this] {
        const QList<QLineEdit *> editors = editor->Strings->viewport()->findChildren<QLineEdit *>();
        return std::any_of(editors.begin(), editors.end(), [](QLineEdit *e) { return e->isVisible(); });
    };

    // A double-click on the cell of row 1, column 2, as the window system gives it; in the
    // value editor, a paste and Enter.
    auto viaValueEditor = [this, &cellEditorOpen, &longText] {
        InNextModalDialog inValueEditor([&longText](QDialog *d) {
            ASSERT_EQ(d, RedactorForm.existing());
            QApplication::clipboard()->setText(longText);
            RedactorForm->ValueMemo->selectAll();
            QTest::keyClick(RedactorForm->ValueMemo, Qt::Key_V, Qt::ControlModifier);
            QTest::mouseClick(RedactorForm->EnterButton, Qt::LeftButton);
        });
        const QPoint cell = editor->Strings->visualItemRect(editor->Strings->item(0, 2)).center();
        QTest::mouseDClick(editor->Strings->viewport(), Qt::LeftButton, {}, cell);
        EXPECT_TRUE(inValueEditor.ran()) << "the double-click opens the value editor";
        EXPECT_FALSE(cellEditorOpen()) << "the double-click opens no cell editor beside the value editor";
    };
    // The text in the cell, F2 opening the grid's cell editor on it.
    auto viaCellEditor = [this, &cellEditorOpen, &longText] {
        editor->SetCell(2, 1, longText);
        editor->SetCurrentCell(2, 1);
        editor->Strings->setFocus();
        QTest::keyClick(editor->Strings, Qt::Key_F2);
        ASSERT_TRUE(cellEditorOpen());
    };
    // The Russian file with room for the text, or with a comment that leaves too little.
    const QByteArray roomy = readFile(path);
    const QByteArray full = roomy + ';' + QByteArray(plat::IniFile::kMaxFileBytes - roomy.size() - 20000, 'c') + "\r\n";
    const struct {
        const char *what;
        std::function<void()> edit;
        QByteArray file;
    } cases[] = {
        {"value editor", viaValueEditor, roomy},
        {"value editor, no room in the file", viaValueEditor, full},
        {"cell editor", viaCellEditor, roomy},
        {"cell editor, no room in the file", viaCellEditor, full},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile(path, c.file));
        editor->SpeedButton4Click(); // the file's texts again
        activate();
        c.edit();
        activate();
        DialogAnswers answers;
        QTest::mouseClick(editor->spSkinButton8, Qt::LeftButton); // Accept
        EXPECT_TRUE(editor->Cell(2, 1) == longText) << "the grid keeps the text whole, not "
                                                    << editor->Cell(2, 1).size() << " letters";
        if (c.file == roomy) {
            EXPECT_EQ(answers.messages(), QStringList());
            const QString written = lang::LanguageFile(path).text(key, {});
            EXPECT_TRUE(written == longText) << "the file holds the text whole, not " << written.size() << " letters";
        } else {
            ASSERT_EQ(answers.messages().size(), 1);
            EXPECT_TRUE(answers.messages()[0].contains("the file would be larger than 1024 KB"))
                << answers.messages()[0].toStdString();
            EXPECT_EQ(readFile(path), c.file);
        }
    }
}

// Accept shows "Please wait..." on top of every window; whatever stops it is said only once
// that box is gone, so that it hides no part of the reason.
TEST_F(LanguageEditor, AcceptSaysWhyItStoppedOnlyWithThePleaseWaitBoxGone)
{
    const struct {
        const char *what, *said;
        std::function<void()> prepare;
    } cases[] = {
        {"reference file not written", "default.lang",
         [this] {
             const QString target = profile.path() + u'/' + QString(250, u'x');
             ASSERT_TRUE(QFile::rename(languagesDir() + "default.lang", target));
             ASSERT_TRUE(QFile::link(target, languagesDir() + "default.lang"));
             select("Russian");
             editor->SetCell(1, 1, "Beta, edited");
         }},
        {"language file refused", "the file would be larger than",
         [this] {
             select("Russian");
             editor->SetCell(2, 1, QString(plat::IniFile::kMaxFileBytes, u'x'));
         }},
        {"name refused", "../evil", [this] { editor->Languages->setEditText("../evil"); }},
        {"options not written", "Options.ini",
         [this] {
             select("Russian");
             writeFile(optionsPath(), "[language]\r\nvalue=default\r\n;" + QByteArray(plat::IniFile::kMaxFileBytes, 'x'));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DestroyApplicationForms();
        QFile::remove(languagesDir() + "default.lang");
        writeFile(optionsPath(), "");
        start();
        c.prepare();
        // Each message with whether the box was on screen when it was asked.
        QStringList said;
        DialogAnswers answers;
        answers.setResponder([&said](const plat::DialogRequest &r) {
            const bool waiting = WaitForm.existing() && WaitForm.existing()->isVisible();
            said << (waiting ? "under the wait box: " : "") + r.text;
            return plat::DialogAnswer{};
        });
        editor->SpeedButton2Click();
        ASSERT_EQ(said.size(), 1) << said.join('\n').left(500).toStdString();
        EXPECT_FALSE(said[0].startsWith("under the wait box")) << said[0].left(300).toStdString();
        EXPECT_TRUE(said[0].contains(QString::fromUtf8(c.said))) << said[0].left(300).toStdString();
        EXPECT_FALSE(WaitForm.existing() && WaitForm.existing()->isVisible());
    }
}
