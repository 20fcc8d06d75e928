// The language loader: texts and fonts on every window by control name, windows and pages made
// later, a change of language finishing the page left, the edit font, and failures that must
// not cut the start-up short.

#include "core/DataModule1.h"
#include "core/LanguageTexts.h"
#include "core/ShellForm.h"
#include "device/ColorSettingsForm.h"
#include "evaluation/Form6.h"
#include "evaluation/ResultCharts.h"
#include "evaluation/ResultsView.h"
#include "localisation/LanguageKeyTable.h"
#include "platform/Dialogs.h"
#include "tests/localisation/LanguageFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace q7test;

namespace {

class LanguageLoader : public LanguageFixture {
protected:
    // Returns the shown text of the control with this name by trying each kind in turn: action
    // text, menu title, label text, button text, then group box title. The first kind found wins.
    // When no control matches, it returns a marker naming the control, so a failed expectation
    // shows which name was missing instead of comparing against empty text.
    QString caption(const char *name) const
    {
        if (auto *a = ctl<QAction>(name))
            return a->text();
        if (auto *m = ctl<QMenu>(name))
            return m->title();
        if (auto *l = ctl<QLabel>(name))
            return l->text();
        if (auto *b = ctl<QAbstractButton>(name))
            return b->text();
        if (auto *g = ctl<QGroupBox>(name))
            return g->title();
        return QStringLiteral("<no control %1>").arg(QLatin1String(name));
    }
    // Looks only inside the given holder window and tries a plain text edit first, then a rich
    // text edit (read as plain text), then a label. The marker returned when none matches is never
    // a text a test expects.
    QString memo(const char *holder, const char *name) const
    {
        if (auto *p = in<QPlainTextEdit>(holder, name))
            return p->toPlainText();
        if (auto *t = in<QTextEdit>(holder, name))
            return t->toPlainText();
        if (auto *l = in<QLabel>(holder, name))
            return l->text();
        return QStringLiteral("<no memo>");
    }
    // Collects the item texts in index order, so a comparison with a list checks the order of the
    // items as well as their texts.
    QStringList comboItems(QComboBox *c) const
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    // Creates the application's forms and then shows the main window. Each test calls it after
    // writing its language files and choosing a language, so the start-up reads them.
    void start()
    {
        createForms();
        showMainWindow();
    }
    // Lines for the [language] section, separated by CRLF like the lines writeLanguage builds.
    // Some keys used by the tests, such as Label13 and spSkinStdLabel28_L, are left out on purpose
    // so their built-in English text must show.
    const QString russian = QStringLiteral(
        "Manual1=О программе\r\n"
        "spSkinLabel8=Дата рождения\r\n"
        "shortsecond=с\r\n"
        "Cut1=Вырезать\r\n"
        "Red=Красный\r\nGreen=Зелёный\r\nBlue=Синий\r\n"
        "BlueTest=Тест\r\n"
        "FootStr1=Нижняя строка 1\r\nFootStr2=Нижняя строка 2\r\n"
        "HeighConduction=Высокая проводимость\r\n"
        "AMeridian=Лёгкие\r\n"
        "left=Лево\r\nright=Право\r\n"
        "ColorCount=Число цветов\r\n"
        "meridian=Меридиан\r\n"
        "DBGrid=Дата теста\r\n"
        "msgnotname=Вы не ввели имя\r\n"
        "spSkinStdLabel13_L=язык\r\n"
        "lbImportingData=Перенос данных\r\n"
        "Label47=имя\r\n");
};

// Controls the key table names that the main window does not have: three captions of the
// client page that its design does not show.
const QStringList &absentFromTheMainWindow()
{
    // Split at single blanks into three names. It is built once, on the first call, and shared by
    // every later call.
    static const QStringList names = QStringLiteral("spSkinLabel1 spSkinLabel2 spSkinStdLabel10").split(u' ');
    return names;
}

} // namespace

// Chooses a language that has no file in the languages folder.
TEST_F(LanguageLoader, WithoutAFileTheBuiltInEnglishTextsShow)
{
    // With no matching file, the built-in English texts stay, but CurrentLanguage still records
    // the name that was chosen.
    chooseLanguage("Nowhere");
    start();
    EXPECT_EQ(Form1->CurrentLanguage, "Nowhere");
    EXPECT_EQ(caption("Manual1"), "About");
    EXPECT_EQ(caption("Update1"), "Update");
    EXPECT_EQ(caption("Loadlanguages1"), "language redactor");
    EXPECT_EQ(caption("spSkinGroupBox1"), "Fast search");
    EXPECT_EQ(caption("Label95"), "Zip Code");
    // The measuring page is made only here, so its labels exist only after this call. The three
    // labels together read "1S" + "2S" + "3S".
    Form1->EnsurePage(TForm1::Page::Measuring);
    EXPECT_EQ(caption("Label11") + caption("Label10") + caption("Label8"), "1S2S3S");
    Form1->EnsurePage(TForm1::Page::Reminders);
    EXPECT_EQ(caption("Label47"), "name");
    Form1->EnsurePage(TForm1::Page::Treatment);
    EXPECT_EQ(caption("Label26"), "Color count ");
    // The chart title pads with non-breaking spaces. Replacing them with plain blanks lets the
    // expectation spell out the 37 blanks between the two words.
    EXPECT_EQ(Form1->findChild<QChartView *>("ChartTreatment")->chart()->title().replace(QChar(0xA0), u' '), "Left" + QString(37, u' ') + "Right");
    // An empty default comes back as the empty string: this key has no built-in text in English.
    EXPECT_EQ(Lang().value("ColorPointInfo", ""), "");
    EXPECT_EQ(DataModule1->Power_L, "power: ");
    // These three labels of Form2 are expected to be empty in English.
    for (const char *line : {"spSkinStdLabel3", "spSkinStdLabel7", "spSkinStdLabel12"})
        EXPECT_EQ(in<QLabel>("Form2", line)->text(), "") << line;
    EXPECT_EQ(memo("Form6", "Memo7"), "");
}

TEST_F(LanguageLoader, ACp1251FileReachesEveryWindowAndEnglishComesBack)
{
    // The font section holds only a charset, and the file is stored in the default CP1251.
    writeLanguage("Russian", "charset=204", russian);
    chooseLanguage("Russian");
    start();
    EXPECT_EQ(Form1->CurrentLanguage, "Russian");
    // Captions, a copy, a composition, a hint, a language text.
    EXPECT_EQ(caption("Manual1"), "О программе");
    EXPECT_EQ(caption("spSkinLabel8"), "Дата рождения");
    // The file has no Label88 key, yet the label shows the text of spSkinLabel8: it is a copy of
    // that key's text.
    EXPECT_EQ(caption("Label88"), "Дата рождения");
    Form1->EnsurePage(TForm1::Page::Measuring); // a page made after the language was applied
    // A composition: "1" followed by the shortsecond text, which gives "1с".
    EXPECT_EQ(caption("Label11"), "1с");
    EXPECT_EQ(caption("Label13"), "Point") << "no text in the file: the built-in one";
    Form1->EnsurePage(TForm1::Page::Treatment); // the treatment page too
    EXPECT_EQ(caption("Label26"), "Число цветов ");
    // The Cut1 text arrives as a tooltip (a hint), not as a caption.
    EXPECT_EQ(ctl<QWidget>("spSkinSpeedButton4_L")->toolTip(), "Вырезать");
    // The English default passed in is ignored because the file has the key.
    EXPECT_EQ(Lang().value("msgnotname", "You have not entered a name"), "Вы не ввели имя");
    // Built like the English title, with the left and right texts in place of the English words.
    EXPECT_EQ(Form1->findChild<QChartView *>("ChartTreatment")->chart()->title().replace(QChar(0xA0), u' '), "Лево" + QString(37, u' ') + "Право");
    // List items of a window made on first use.
    for (const char *box : {"RedBox", "GreenBox", "BlueBox"}) {
        // The holder window is made on this first use and must already carry the file's list
        // items.
        auto *c = in<QComboBox>("ColorSettingsForm", box);
        ASSERT_TRUE(c) << box;
        EXPECT_EQ(comboItems(c), (QStringList{"Красный", "Зелёный", "Синий"})) << box;
    }
    // A field of the colour window also holds the BlueTest text.
    EXPECT_EQ(ColorSettingsForm->LangBlueTest, "Тест");
    // A window and a page made after the language was applied get it when they are made.
    EXPECT_FALSE(Form6.existing());
    EXPECT_EQ(in<QLabel>("Form6", "Label17")->text(), "Высокая проводимость");
    EXPECT_EQ(memo("Form6", "Memo7"), "Лёгкие");
    Form1->EnsurePage(TForm1::Page::Results);
    // The two footer keys are joined with a newline.
    EXPECT_EQ(Form1->Results->chart().footerText(), "Нижняя строка 1\nНижняя строка 2");
    // These controls belong to pages not made yet, so the lookups must find nothing.
    EXPECT_FALSE(ctl<QLabel>("spSkinStdLabel13_L"));
    EXPECT_FALSE(ctl<QLabel>("Label47"));
    Form1->EnsurePage(TForm1::Page::Questionnaire);
    Form1->EnsurePage(TForm1::Page::Reminders);
    // Once their pages are made, the controls take the Russian text.
    EXPECT_EQ(caption("spSkinStdLabel13_L"), "язык");
    EXPECT_EQ(caption("lbImportingData"), "Перенос данных");
    EXPECT_EQ(caption("spSkinStdLabel28_L"), "enter password") << "no text in the file: the built-in one";
    EXPECT_EQ(caption("Label47"), "имя");
    // The first list item joins the meridian text with two blanks and "A-I". The pointer is kept
    // so the English check later reads the same box.
    auto *pairs = ctl<QComboBox>("spSkinComboBox3");
    ASSERT_GT(pairs->count(), 0);
    EXPECT_EQ(pairs->itemText(0), "Меридиан  A-I");

    // Back to English: every target gets its English text again.
    chooseLanguage("default");
    // Choosing "default" and applying again returns every target to English, and CurrentLanguage
    // then reads "English", not "default".
    ApplyLanguage(Form1);
    EXPECT_EQ(Form1->CurrentLanguage, "English");
    EXPECT_EQ(caption("Manual1"), "About");
    EXPECT_EQ(caption("Label88"), "Birth date");
    EXPECT_EQ(caption("Label11"), "1S");
    EXPECT_EQ(caption("Label26"), "Color count ");
    EXPECT_EQ(ctl<QWidget>("spSkinSpeedButton4_L")->toolTip(), "Cut");
    EXPECT_EQ(comboItems(in<QComboBox>("ColorSettingsForm", "RedBox")), (QStringList{"Red", "Green", "Blue"}));
    EXPECT_EQ(in<QLabel>("Form6", "Label17")->text(), "Heigh conduction");
    EXPECT_EQ(pairs->itemText(0), "Meridian  A-I");
    EXPECT_EQ(caption("spSkinStdLabel13_L"), "language");
    EXPECT_EQ(caption("Label47"), "name");
    // The footer returns to its built-in English lines, checked here by their start.
    EXPECT_TRUE(Form1->Results->chart().footerText().startsWith("B-L.intestine   J-Triple heater"));
}

TEST_F(LanguageLoader, TheOpenPointModeDescriptionsKeepTheirLanguageThroughModeChanges)
{
    // Adds the texts of the open point and magnet modes and the two menu captions to the shared
    // Russian lines.
    writeLanguage("Russian", "charset=204",
                  russian + "AboutTreatment=Открытая точка\r\nMagnetMethod=Магнит\r\nFile1=Файл\r\nMode1=Режим\r\n");
    chooseLanguage("Russian");
    start();
    Form1->EnsurePage(TForm1::Page::Treatment);
    auto *description = ctl<QTextEdit>("spSkinMemo21");
    ASSERT_TRUE(description);
    EXPECT_EQ(description->toPlainText(), "Открытая точка");
    EXPECT_EQ(caption("File1") + "|" + caption("Mode1"), "Файл|Режим");
    // A mode whose text the file leaves out shows the built-in English description.
    struct Case {
        const char *menuItem, *startOfText;
    };
    // Metal1 and Colour1 have no key in the file, so their descriptions start in English.
    // Triggering OpenPoint1 last checks that the Russian text comes back after those modes.
    for (const Case &c : {Case{"Magnet1", "Магнит"}, Case{"Metal1", "Two needles"}, Case{"Colour1", "Colour:"},
                          Case{"OpenPoint1", "Открытая точка"}}) {
        ctl<QAction>(c.menuItem)->trigger();
        EXPECT_TRUE(description->toPlainText().startsWith(QString::fromUtf8(c.startOfText)))
            << c.menuItem << ": " << description->toPlainText().toStdString();
    }
    // Back to English while the magnet mode is shown: its English description.
    ctl<QAction>("Magnet1")->trigger();
    // The language changes while the magnet mode is shown, so the description already on screen
    // must be rewritten in English.
    chooseLanguage("default");
    ApplyLanguage(Form1);
    EXPECT_TRUE(description->toPlainText().startsWith("Magnet:")) << description->toPlainText().toStdString();
    EXPECT_EQ(caption("Mode1"), "Mode");
}

TEST_F(LanguageLoader, AChangeOfLanguageFinishesThePageLeft)
{
    start();
    QStringList calls;
    // For a name, rec makes a closure that appends that name to calls. The closures capture calls
    // by reference, so all of them write to the one list.
    auto rec = [&calls](const char *name) { return [&calls, name] { calls << QLatin1String(name); }; };
    q7test::RecordFinishers(Form1->Finishers, rec);
    // Both flags are set so that leaving the treatment page is expected to call both of its
    // savers.
    Form1->ZoneByTest = Form1->ColorPointsByTest = true;
    struct Case {
        int page;
        QStringList expected;
    };
    // Each case gives the page that is left and the finisher names expected first, in order.
    // Leaving the reminders page is expected to call SaveRemind twice.
    for (const Case &c : {Case{pcTreatment, {"SaveZoneCodes", "SaveColorResults"}}, Case{pcInterview, {"DeleteBufer"}},
                          Case{pcReminders, {"SaveRemind", "SaveRemind"}}}) {
        calls.clear();
        Form1->PageCode = c.page;
        ApplyLanguage(Form1);
        // Only the first expected.size() calls are compared, so further calls after them do not
        // fail the case.
        EXPECT_EQ(calls.mid(0, c.expected.size()), c.expected) << "leaving page " << c.page;
        // After the change of language the page code reads pcClients.
        EXPECT_EQ(Form1->PageCode, pcClients);
    }
    // The same through a new edit font.
    calls.clear();
    Form1->PageCode = pcInterview;
    DialogAnswers answers;
    // The responder accepts the dialog and returns the requested font unchanged, so
    // Editlanguage1Click takes the path of a new edit font without altering it.
    answers.setResponder([](const plat::DialogRequest &r) {
        plat::DialogAnswer a;
        a.accepted = true;
        a.font = r.font;
        return a;
    });
    Form1->Editlanguage1Click();
    EXPECT_EQ(calls.value(0), "DeleteBufer");
    EXPECT_EQ(Form1->PageCode, pcClients);
}

TEST_F(LanguageLoader, LanguageFontAndEditFontWithTheirCharsets)
{
    // This language sets a family, a charset and a size of 12 in its font section.
    writeLanguage("Big", "name=DejaVu Serif\r\ncharset=204\r\nsize=12", "x=y\r\n");
    // This language sets a charset but no size, and its file is stored in CP1252.
    writeLanguage("NoSize", "charset=0", "x=y\r\n", "CP1252");
    // The edit font comes from the Font section of Options.ini, not from the language file.
    plat::IniFile(optionsPath()).writeStrings("Font", {{"name", "DejaVu Sans"}, {"charset", "238"}, {"size", "10"}});
    chooseLanguage("Big");
    start();
    EXPECT_EQ(Form1->LanguageFont.family(), "DejaVu Serif");
    EXPECT_EQ(Form1->LanguageFont.pointSize(), 12);
    EXPECT_EQ(Form1->LanguageFontCharset, 204);
    EXPECT_EQ(Form1->EditFontCharset, 238);
    EXPECT_EQ(ctl<QLabel>("spSkinLabel8")->font().pointSize(), 12);
    // Edit boxes keep the edit font's size of 10 and its family, while labels take the language
    // font's size of 12.
    EXPECT_EQ(ctl<QWidget>("spSkinEdit1")->font().pointSize(), 10) << "user data keeps the edit font";
    EXPECT_EQ(ctl<QWidget>("spSkinEdit1")->font().family(), "DejaVu Sans");
    EXPECT_EQ(in<QLabel>("Form6", "Label17")->font().pointSize(), 12) << "a window made later";

    // A language without a size, and an edit font of size 0: the program's default size.
    chooseLanguage("NoSize");
    // An edit font size of 0 is written.
    plat::IniFile(optionsPath()).writeString("Font", "size", "0");
    ApplyLanguage(Form1);
    // The size used when none is given. The test only requires it to be positive and then expects
    // both fonts and the labels to use it.
    const int normal = lang::EffectivePointSize(0);
    EXPECT_GT(normal, 0);
    EXPECT_EQ(Form1->LanguageFont.pointSize(), normal);
    EXPECT_EQ(Form1->EditFont.pointSize(), normal);
    EXPECT_EQ(ctl<QLabel>("spSkinLabel8")->font().pointSize(), normal);
    // With no name in its font section, the language font falls back to Arial.
    EXPECT_EQ(Form1->LanguageFont.family(), "Arial");
}

TEST_F(LanguageLoader, EveryWindowOfTheFontTableTakesTheLanguageFont)
{
    writeLanguage("Big", "name=DejaVu Serif\r\ncharset=204\r\nsize=12", "x=y\r\n");
    writeLanguage("Bigger", "name=DejaVu Serif\r\ncharset=204\r\nsize=14", "x=y\r\n");
    chooseLanguage("Big");
    start();
    // A control of each window: made after the first run, then there when the language changes.
    const std::pair<const char *, const char *> controls[] = {
        {"Form2", "spSkinStdLabel1"},  {"Form3", "Label1"},           {"Form3", "SaveButton"},
        {"Form6", "Label17"},          {"Form8", "spSkinSpeedButton1_L"}, {"Form10", "OkButton"},
        {"FormDiag_D1", "spSkinButtonDiag_DD1"}, {"ColorSettingsForm", "Save"}, {"UpdateForm", "ServerLabel"},
        {"FormMain", "Label3"},        {"FormSelect", "OkButton"},     {"RedactorForm", "EnterButton"}};
    // The first round, with a size of 12, makes each window. The second, with 14, checks that
    // controls that already exist take the new size when the language changes.
    for (const auto &[language, size] : {std::pair<const char *, int>{"Big", 12}, {"Bigger", 14}}) {
        SCOPED_TRACE(language);
        chooseLanguage(QLatin1String(language));
        ApplyLanguage(Form1);
        for (const auto &[holder, name] : controls) {
            QWidget *w = in<QWidget>(holder, name);
            ASSERT_TRUE(w) << holder << "." << name;
            EXPECT_EQ(w->font().pointSize(), size) << holder << "." << name;
            EXPECT_EQ(w->font().family(), "DejaVu Serif") << holder << "." << name;
        }
    }
}

TEST_F(LanguageLoader, ChoosingAnEditFontWritesItAndCancellingWritesNothing)
{
    start();
    DialogAnswers answers;
    // accept decides the dialog's answer for each call. The answer is always the requested font
    // with a point size of 14.
    bool accept = false;
    answers.setResponder([&accept](const plat::DialogRequest &r) {
        plat::DialogAnswer a;
        a.accepted = accept;
        a.font = r.font;
        a.font.setPointSize(14);
        return a;
    });
    // The whole file is compared byte for byte, so a cancelled dialog must leave Options.ini
    // exactly as it was.
    const QByteArray before = readFile(optionsPath());
    Form1->Editlanguage1Click();
    EXPECT_EQ(readFile(optionsPath()), before) << "cancelled";
    accept = true;
    Form1->Editlanguage1Click();
    const plat::IniFile options(optionsPath());
    EXPECT_EQ(options.readString("Font", "size"), "14");
    // The name and charset written are those of the font the dialog returned.
    EXPECT_EQ(options.readString("Font", "name"), "Arial");
    EXPECT_EQ(options.readString("Font", "charset"), "1");
    EXPECT_EQ(Form1->EditFont.pointSize(), 14);
    EXPECT_EQ(ctl<QWidget>("spSkinEdit1")->font().pointSize(), 14);
}

TEST_F(LanguageLoader, ALanguageFileLargerThanAnyLanguageIsRefusedAtStart)
{
    // The Russian texts, then comment lines past the largest file the loader reads.
    writeLanguage("Russian", "charset=204", russian);
    QByteArray bytes = readFile(languagesDir() + "Russian.lang");
    // Each comment line adds 81 bytes: ';', 78 'x' and CRLF. Lines are added until the file is
    // larger than kMaxFileBytes, so the texts stay valid and only the size is over the limit.
    while (bytes.size() <= plat::IniFile::kMaxFileBytes)
        bytes += ';' + QByteArray(78, 'x') + "\r\n";
    writeFile(languagesDir() + "Russian.lang", bytes);
    chooseLanguage("Russian");
    start();
    // The file that is refused leaves the built-in English in place.
    EXPECT_EQ(caption("Manual1"), "About");
    EXPECT_EQ(dialogs.messages(),
              QStringList{"The language file " + languagesDir() + "Russian.lang is larger than 1024 KB and was not read."});
    // The refused file stays byte for byte as written.
    EXPECT_EQ(readFile(languagesDir() + "Russian.lang"), bytes);
}

TEST_F(LanguageLoader, HostileOrOddLanguageNamesNeverCutTheStartUpShort)
{
    // One name with a parent-folder part, and one with a quote, a percent sign and an underscore.
    for (const char *value : {"../Options", "O'Brien%_"}) {
        SCOPED_TRACE(value);
        chooseLanguage(QString::fromUtf8(value));
        start();
        EXPECT_EQ(Form1->CurrentLanguage, QString::fromUtf8(value));
        // For both names, the file that was applied never contains "..".
        EXPECT_EQ(lang::AppliedLanguageFile().contains(".."), false);
        EXPECT_EQ(caption("Manual1"), "About");
        // A data module table is still filtered, which shows that the start-up ran on past the
        // language step.
        EXPECT_TRUE(DataModule1->StencilTable->Filtered());
        // No line of the log may start with ERROR.
        for (const QString &line : logLines())
            EXPECT_FALSE(line.startsWith("ERROR")) << line.toStdString();
        // The forms are destroyed so that the next name starts from a fresh start-up.
        DestroyApplicationForms();
    }
}

// The start-up reads the chosen language before its windows take it, and its language run takes
// that file as read; a file changed since, or another language chosen since, is read anew.
TEST_F(LanguageLoader, TheLanguageRunTakesTheFileReadAtTheStartUnlessItChanged)
{
    writeLanguage("Russian", "charset=204", russian);
    writeLanguage("Other", "charset=204", "Manual1=Иное\r\n");
    chooseLanguage("Russian");
    start();
    ASSERT_EQ(caption("Manual1"), "О программе");
    const QString file = languagesDir() + "Russian.lang";
    // Replaces the Manual1 text. With keepStamp set, it puts back the modification time from
    // before the write; the file must be opened for writing before its time can be set.
    auto rewrite = [&](const QString &manual1, bool keepStamp) {
        const QDateTime modified = QFileInfo(file).lastModified();
        writeLanguage("Russian", "charset=204", QString(russian).replace("Manual1=О программе", "Manual1=" + manual1));
        if (keepStamp) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
    };

    // Unchanged in size and time: taken as read, not read again.
    lang::LoadChosenLanguage(profile.dataDir());
    // The capital letters have the same length (11 letters, one byte each in CP1251), and the time
    // is kept. The file looks unchanged, so the copy read earlier is used and the lower-case
    // caption remains.
    rewrite("О ПРОГРАММЕ", true);
    ApplyLanguage(Form1);
    EXPECT_EQ(caption("Manual1"), "О программе");

    // Changed since: read again.
    lang::LoadChosenLanguage(profile.dataDir());
    // The new text is shorter and gets a new time, so the file is read again.
    rewrite("Справка", false);
    ApplyLanguage(Form1);
    EXPECT_EQ(caption("Manual1"), "Справка");

    // Another language chosen since.
    lang::LoadChosenLanguage(profile.dataDir());
    // Another language chosen after the read means the copy read earlier is not used.
    chooseLanguage("Other");
    ApplyLanguage(Form1);
    EXPECT_EQ(caption("Manual1"), "Иное");

    // What was read is taken once: a later run reads the file again.
    chooseLanguage("Russian");
    lang::LoadChosenLanguage(profile.dataDir());
    ApplyLanguage(Form1);
    ASSERT_EQ(caption("Manual1"), "Справка");
    // "Помощь!" is as long as "Справка" and the time is kept. The caption still changes because
    // the copy read earlier was already taken by the previous run, so this run reads the file.
    rewrite("Помощь!", true);
    ApplyLanguage(Form1);
    EXPECT_EQ(caption("Manual1"), "Помощь!");
}

TEST_F(LanguageLoader, EveryKeyOfTheTableReachesAControlOrAText)
{
    start();
    // Makes every listed page so that its controls exist before the texts are applied.
    for (TForm1::Page p : {TForm1::Page::Measuring, TForm1::Page::Results, TForm1::Page::ZoneTesting,
                           TForm1::Page::TemplateEditor, TForm1::Page::Forum, TForm1::Page::Print,
                           TForm1::Page::Treatment, TForm1::Page::Questionnaire, TForm1::Page::Reminders})
        Form1->EnsurePage(p);
    for (const char *h : lang::WindowHolders()) {
        // Makes each holder window. Placeholder shell windows are skipped because they have no
        // controls to caption.
        QWidget *w = lang::HolderWindow(QLatin1String(h), true);
        ASSERT_TRUE(w) << h;
        if (qobject_cast<ShellForm *>(w))
            continue; // a window this version does not offer yet has no controls to caption
        // Applies the texts of one holder and returns the names of the targets it could not find.
        // For Form1, the three known absentees are removed from that list.
        QStringList missing = lang::ApplyHolderTexts(QLatin1String(h));
        missing.removeIf([&](const QString &n) { return QLatin1String(h) == QLatin1String("Form1") && absentFromTheMainWindow().contains(n); });
        EXPECT_TRUE(missing.isEmpty()) << h << ": " << missing.join(", ").toStdString();
    }
    // The English text of every key (for the reference file): Q7_WRITE_KEY_TEXTS names the output.
    if (const QByteArray out = qgetenv("Q7_WRITE_KEY_TEXTS"); !out.isEmpty()) {
        // A language with no file puts the built-in English texts in place before they are read.
        chooseLanguage("Nowhere");
        ApplyLanguage(Form1);
        QStringList lines, seen;
        for (const lang::KeyEntry &e : lang::KeyTable()) {
            const QString key = QLatin1String(e.key);
            // Keys are compared without regard to case, and the first entry of a key wins.
            if (seen.contains(key, Qt::CaseInsensitive))
                continue;
            seen << key;
            QString text = e.english ? QString::fromUtf8(e.english) : QString();
            // A key with no English text takes the design-time text stored on its target in a
            // property named "q7Design", the kind, "_" and the arg. The target may be the window
            // itself.
            if (!e.english && e.target) {
                if (QWidget *w = lang::HolderWindow(QLatin1String(e.holder), false)) {
                    QObject *o = QLatin1String(e.target) == w->objectName() ? w : w->findChild<QObject *>(QLatin1String(e.target));
                    if (o)
                        text = o->property(("q7Design" + QByteArray::number(int(e.kind)) + "_" + QByteArray::number(e.arg)).constData()).toString();
                }
            }
            lines << key + "=" + text;
        }
        // Lines are joined by "\n" and stored as UTF-8. The path is decoded from the variable in
        // the local 8-bit encoding.
        writeFile(QString::fromLocal8Bit(out), (lines.join("\n") + "\n").toUtf8());
    }
    // Copies name the key of their source; every text key is in the shipped reference file
    // and in the shipped second language.
    for (const char *file : {"default", "Russian"}) {
        const plat::IniFile shipped(sourceDir() + "/data/Q7/languages/" + file + ".lang",
                                    QByteArray(file) == "Russian" ? "CP1251" : "CP1252");
        QStringList absent;
        for (const lang::KeyEntry &e : lang::KeyTable()) {
            // Each key missing from the section is listed once, even if the table names it more
            // than once.
            if (!shipped.valueExists("language", QLatin1String(e.key)) && !absent.contains(QLatin1String(e.key)))
                absent << QLatin1String(e.key);
        }
        EXPECT_TRUE(absent.isEmpty()) << file << ".lang lacks: " << absent.join(", ").toStdString();
    }
}

TEST_F(LanguageLoader, TheTestListsOfPagesMadeBeforeAChangeOfLanguageTakeTheNewOne)
{
    // The Russian file also gets the text for the inquirer grids' date column.
    writeLanguage("Russian", "charset=204", russian + "InquirerDate=Дата опроса\r\n");
    start();
    // One client and one test give the grids data to show.
    sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, FOTO, DATECREATE) "
        "VALUES ('Q71', 'Anna', 'Berger', DATE '1971-03-14', '2', '0', CURRENT_DATE)");
    insertTest(1, QStringLiteral("Q71"), QDateTime(QDate(2026, 3, 3), QTime(10, 15)));
    DataModule1->ClientIBTable->Refresh();
    DataModule1->ClientIBTable->First();
    // The results page and then the treatment page are made while the language is English.
    Form1->spSkinSpeedButton3Click(); // the results page, then the treatment page, in English
    Form1->spSkinSpeedButton4Click();
    auto titles = [this] {
        QStringList out;
        // The header of the first column of nine grids.
        for (const char *grid : {"DBGrid2", "DBGrid3", "DBGrid4", "DBGrid5", "DBGrid6_L", "DBGrid6", "InquirerGrid",
                                 "InquirerGrid2", "InquirerGrid3"})
            out << ctl<QTableView>(grid)->model()->headerData(0, Qt::Horizontal).toString();
        return out;
    };
    const QStringList english = titles();
    EXPECT_EQ(english.first(), "Test date time");
    EXPECT_EQ(english.last(), "Inquirer date");
    chooseLanguage("Russian");
    ApplyLanguage(Form1);
    // The six test grids take the DBGrid text and the three inquirer grids take the InquirerDate
    // text.
    EXPECT_EQ(titles(), (QStringList(6, QStringLiteral("Дата теста")) + QStringList(3, QStringLiteral("Дата опроса"))));
    chooseLanguage("default");
    ApplyLanguage(Form1);
    // Returning to the default language restores exactly the English headers read before.
    EXPECT_EQ(titles(), english);
}

TEST_F(LanguageLoader, QtsOwnTextsTakeTheLanguageOfTheFileWhereQtHasATranslation)
{
    // A file known by its locale code, its name in English or its own name; languages Qt has
    // no translation for, and files it cannot name, keep Qt's English.
    writeLanguage("Russian", "charset=204", russian);
    // One file is named by a locale code. Mine gets its language name from its settings section,
    // which the next line overwrites. Svenska and Elvish are expected to keep English.
    writeLanguage("de", "charset=0", "x=y\r\n", "CP1252");
    writeLanguage("Mine", "charset=0", "x=y\r\n", "CP1252");
    plat::IniFile(languagesDir() + "Mine.lang").writeString("settings", "name", "Portuguese (Brazil)");
    writeLanguage("Svenska", "charset=0", "x=y\r\n", "CP1252");
    writeLanguage("Elvish", "charset=0", "x=y\r\n", "CP1252");
    start();
    auto yesNo = [] {
        plat::DialogRequest question;
        question.buttons = plat::MsgButtons::YesNo;
        // Builds a Yes/No message box and joins the texts of its two buttons with '|'.
        const std::unique_ptr<QMessageBox> box = plat::makeMessageBox(question);
        return box->button(QMessageBox::Yes)->text() + u'|' + box->button(QMessageBox::No)->text();
    };
    EXPECT_EQ(yesNo(), "&Yes|&No");
    struct Case {
        const char *language, *yesNo;
    };
    // Russian comes again after the cases that keep English, to show that a later change still
    // takes effect. A missing language and the default language both return to English.
    for (const Case &c : {Case{"Russian", "&Да|&Нет"}, Case{"de", "&Ja|&Nein"}, Case{"Mine", "&Sim|&Não"},
                          Case{"Svenska", "&Yes|&No"}, Case{"Elvish", "&Yes|&No"}, Case{"Russian", "&Да|&Нет"},
                          Case{"Nowhere", "&Yes|&No"}, Case{"default", "&Yes|&No"}}) {
        chooseLanguage(QLatin1String(c.language));
        ApplyLanguage(Form1);
        EXPECT_EQ(yesNo(), QString::fromUtf8(c.yesNo)) << c.language;
    }
}
