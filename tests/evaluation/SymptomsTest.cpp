/*
 * Checks the symptoms table form: the grid of memo cells it builds, how it colours each row's high
 * and low symptom pairs against a test's mean and corridor, how row heights follow wrapped text,
 * where its texts come from in language files, and that the colours still show under every shipped
 * style sheet. A small Window harness hands the form its statistics through a callback that reads
 * a mutable optional, so a test sets current and calls FormShow to recolour. The language tests
 * work in a temporary profile's data directory, copying files in from the program directory.
 */
#include "evaluation/Form6.h"
#include "evaluation/LanguageTexts.h"
#include "tests/evaluation/EvalFixtures.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace eval;
using evaltest::allValues;

namespace {

// All 100 with left A 120 and right I 80: mean 100, corridor 11.
TestStats fixtureStats()
{
    // The two changes cancel in the sum, so the mean stays at the baseline of 100; index 0 is row
    // A's left reading and index 13 is row I's right one.
    TestValueArray v = allValues(100);
    v[0] = 120;
    v[13] = 80;
    return ComputeTestStats(v);
}

// Harness owning a form whose statistics come from current; the lambda captures this, so the form
// reads whatever current holds when it asks, and the Window must outlive those calls.
struct Window {
    TForm6 form;
    std::optional<TestStats> current;
    Window()
    {
        form.setTestValuesSource([this] { return current; });
    }
    uint32_t color(int row, int column) const { return form.cell(row, column)->color(); }
};

// With the value indices used in these tests, a row's left reading sits at index row and its right
// reading at index 12 + row.
constexpr int kRowA = 0, kRowI = 1, kRowE = 2, kRowF = 3;

} // namespace

TEST(SymptomsTable, MemosBuiltFromTheTable)
{
    TForm6 form;
    EXPECT_EQ(form.findChildren<SymptomMemo *>().size(), 84);
    // Row I: letter Memo80, meridian Memo14 ... low secondary Memo13; row G runs backwards.
    EXPECT_EQ(form.cell(kRowI, scLetter)->objectName(), QStringLiteral("Memo80"));
    EXPECT_EQ(form.cell(kRowI, scLowSecond)->objectName(), QStringLiteral("Memo13"));
    EXPECT_EQ(form.cell(9, scMeridian)->objectName(), QStringLiteral("Memo66"));
    EXPECT_EQ(form.cell(9, scLowSecond)->objectName(), QStringLiteral("Memo61"));
    EXPECT_EQ(form.cell(11, scLetter)->toPlainText(), QStringLiteral("C"));
    EXPECT_EQ(form.cell(kRowA, scHighFirst)->geometry().x(), 316);
    EXPECT_EQ(form.cell(kRowA, scHighFirst)->width(), 127);
    // Row E's first low cell; the same key pattern, such as ALSecond and KOrgan, names the entries
    // in the language files below.
    EXPECT_EQ(SymptomKey(kRowE, scLowFirst), QStringLiteral("ELFirst"));
    EXPECT_NE(form.findChild<QObject *>(QStringLiteral("spSkinScrollBar2")), nullptr);
}

TEST(SymptomsTable, ColoursByTheCorridor)
{
    Window w;
    // Row A's left 120 lies above and row I's right 80 below the corridor around 100, so only
    // those two rows get coloured.
    w.current = fixtureStats();
    w.form.FormShow();
    for (int r = 0; r < kSymptomRows; ++r) {
        const bool high = r == kRowA, low = r == kRowI;
        EXPECT_EQ(w.color(r, scHighFirst), high ? kSymptomHigh : kSymptomNeutral) << r;
        EXPECT_EQ(w.color(r, scHighSecond), high ? kSymptomHigh : kSymptomNeutral) << r;
        EXPECT_EQ(w.color(r, scLowFirst), low ? kSymptomLow : kSymptomNeutral) << r;
        EXPECT_EQ(w.color(r, scLowSecond), low ? kSymptomLow : kSymptomNeutral) << r;
        EXPECT_EQ(w.color(r, scMeridian), kSymptomNeutral) << r; // never coloured
        EXPECT_EQ(w.color(r, scOrgan), kSymptomNeutral) << r;
    }
    // kSymptomLow's bytes run in the reverse order of the sky blue pixel read back from the screen
    // in the skin test.
    EXPECT_EQ(kSymptomHigh, 0xFF00FFu);
    EXPECT_EQ(kSymptomLow, 0xF0CAA6u);

    // Bounds: 111 (mean + corridor) leaves the row white, 112 turns it magenta.
    TestValueArray v = allValues(100);
    // 111 is exactly mean plus corridor, so the bound counts as inside; 89 lowers the right side
    // by the same amount so the mean stays 100.
    v[2] = 111; // left E
    v[14] = 89; // right E, keeps the mean at 100
    w.current = ComputeTestStats(v);
    w.form.FormShow();
    EXPECT_EQ(w.color(kRowE, scHighFirst), kSymptomNeutral);
    EXPECT_EQ(w.color(kRowE, scLowFirst), kSymptomNeutral);
    v[2] = 112;
    v[14] = 88;
    w.current = ComputeTestStats(v);
    w.form.FormShow();
    EXPECT_EQ(w.color(kRowE, scHighFirst), kSymptomHigh);
    // The side does not pick the pair: a value above the corridor lights the high columns and one
    // below lights the low columns, so left 112 and right 88 colour both pairs of row E.
    EXPECT_EQ(w.color(kRowE, scLowSecond), kSymptomLow); // left high, right low: both pairs
    // Showing it again for a test inside the corridor whitens everything.
    w.current = ComputeTestStats(allValues(90));
    // Equal values of 90 leave nothing outside the corridor, so this show must clear every cell
    // coloured by the previous one.
    w.form.FormShow();
    for (int r = 0; r < kSymptomRows; ++r)
        for (int c = scHighFirst; c <= scLowSecond; ++c)
            EXPECT_EQ(w.color(r, c), kSymptomNeutral) << r << " " << c;

    // No readable test: the cells are reset and nothing is coloured.
    w.current = fixtureStats();
    w.form.FormShow();
    w.current.reset();
    // Without statistics the form still resets the colours left by the coloured show just before,
    // rather than keeping them.
    w.form.FormShow();
    EXPECT_EQ(w.color(kRowA, scHighFirst), kSymptomNeutral);
}

TEST(SymptomsTable, RowHeightsFollowTheWrappedLines)
{
    Window w;
    // Empty texts leave only the letter column with text, so every row gets its minimum height.
    w.form.applyTexts(SymptomTexts{});
    w.form.FormShow();
    for (int r = 0; r < kSymptomRows; ++r) {
        for (int c = 0; c < kSymptomColumns; ++c) {
            // Each row is one 15 pixel line high, and rows are stacked from a top margin of 3 with
            // no gap.
            EXPECT_EQ(w.form.cell(r, c)->height(), 15) << r; // only the letter has a line
            EXPECT_EQ(w.form.cell(r, c)->y(), 3 + 15 * r) << r;
        }
    }

    SymptomTexts texts;
    // Texts are indexed from the meridian column, as the letter column is not part of
    // SymptomTexts; three explicit lines make row E 45 pixels high.
    texts.cells[kRowE][scOrgan - scMeridian] = QStringLiteral("Tongue\nArmpit\nHeart");
    texts.cells[kRowA][scHighFirst - scMeridian] =
        QStringLiteral("Stiff shoulders, back pain, rush of blood to the head, diseases of the anus, asthma");
    w.form.applyTexts(texts);
    w.form.FormShow();
    SymptomMemo *longText = w.form.cell(kRowA, scHighFirst);
    const int lines = CountDisplayLines(longText->toPlainText(), longText->font(), longText->textWidth());
    ASSERT_GT(lines, 1);
    // A row's height is the largest line count among its cells times 15, and it is applied to
    // every cell of the row, the letter included.
    EXPECT_EQ(longText->height(), 15 * lines);
    EXPECT_EQ(w.form.cell(kRowA, scLetter)->height(), 15 * lines); // the whole row
    // Rows below shift down by row A's extra height.
    EXPECT_EQ(w.form.cell(kRowI, scMeridian)->y(), 3 + 15 * lines);
    EXPECT_EQ(w.form.cell(kRowE, scHighSecond)->height(), 45);
    EXPECT_EQ(w.form.cell(kRowF, scLetter)->y(), w.form.cell(kRowE, scLetter)->y() + 45);

    // The wrapping itself: every line fits the width.
    EXPECT_EQ(CountDisplayLines(QString(), longText->font(), 100), 0);
    EXPECT_EQ(CountDisplayLines(QStringLiteral("a\n"), longText->font(), 100), 1);
    EXPECT_EQ(CountDisplayLines(QStringLiteral("a\n\nb"), longText->font(), 100), 3);
    EXPECT_GE(CountDisplayLines(QString(40, QLatin1Char('w')), longText->font(), 30), 4);
}

namespace {
void copyLanguage(const QString &name, const QString &dataDir)
{
    // Copies a shipped language file from the program directory into the profile's languages
    // folder, where loadLanguage reads it.
    QDir().mkpath(dataDir + QStringLiteral("/languages"));
    ASSERT_TRUE(QFile::copy(q7test::programDir() + QStringLiteral("/Q7/languages/") + name,
                            dataDir + QStringLiteral("/languages/") + name));
}
} // namespace

TEST(SymptomsTable, TextsComeFromTheLanguageFile)
{
    q7test::TempProfile profile;
    const QString dataDir = profile.dataDir();

    // No language file at all: empty cells, the built-in heads.
    {
        TForm6 form;
        // With no language file the cells stay empty while the headings keep their built-in texts.
        form.loadLanguage(dataDir);
        EXPECT_EQ(form.cell(kRowA, scMeridian)->toPlainText(), QString());
        EXPECT_EQ(form.findChild<QPlainTextEdit *>("Memo1")->toPlainText(), QStringLiteral("Meridian"));
        EXPECT_EQ(form.findChild<QLabel *>("Label17")->text(), QStringLiteral("Heigh conduction"));
    }

    // The English reference file, chosen by default.
    copyLanguage(QStringLiteral("default.lang"), dataDir);
    {
        TForm6 form;
        form.loadLanguage(dataDir);
        EXPECT_EQ(form.cell(kRowA, scMeridian)->toPlainText(), QStringLiteral("Lung"));
        EXPECT_EQ(form.cell(11, scOrgan)->toPlainText().left(11), QStringLiteral("Oral cavity"));
        EXPECT_EQ(form.findChild<QPlainTextEdit *>("Memo2")->toPlainText(), QStringLiteral("Specific organ"));
        EXPECT_EQ(form.findChild<QPlainTextEdit *>("Memo5")->toPlainText(), QStringLiteral("Primary symptoms"));
        EXPECT_EQ(form.findChild<QPlainTextEdit *>("Memo6")->toPlainText(), QStringLiteral("Secondary symptoms"));
        // The reference file holds a non-empty entry for every cell from the meridian to the low
        // secondary column.
        for (int r = 0; r < kSymptomRows; ++r)
            for (int c = scMeridian; c <= scLowSecond; ++c)
                EXPECT_FALSE(form.cell(r, c)->toPlainText().isEmpty()) << SymptomKey(r, c).toStdString();
    }

    // Another language in its own code page; a key it lacks reads the reference text, an
    // entry it holds empty stays empty.
    copyLanguage(QStringLiteral("Russian.lang"), dataDir);
    // The language value in Options.ini selects the file by its name.
    q7test::writeFile(dataDir + QStringLiteral("/Options.ini"), "[language]\r\nvalue=Russian\r\n");
    QFile lang(dataDir + QStringLiteral("/languages/Russian.lang"));
    ASSERT_TRUE(lang.open(QIODevice::ReadOnly));
    QByteArray bytes = lang.readAll();
    lang.close();
    // Renaming the key removes ALSecond from this file, so that cell must fall back to the English
    // reference text.
    bytes.replace("ALSecond=", "ALSecondGone=");
    // KOrgan stays present but empty, its old value now under another key, so row 10's organ cell
    // reads empty instead of falling back.
    bytes.replace("KOrgan=", "KOrgan=\r\nKOrganGone=");
    ASSERT_TRUE(q7test::writeFile(lang.fileName(), bytes));
    {
        TForm6 form;
        form.loadLanguage(dataDir);
        EXPECT_EQ(form.cell(kRowA, scMeridian)->toPlainText(), QString::fromUtf8("Легких"));
        EXPECT_EQ(form.findChild<QLabel *>("Label23")->text(), QString::fromUtf8("Низкая электропроводность"));
        EXPECT_EQ(form.cell(kRowA, scLowSecond)->toPlainText().left(12), QStringLiteral("Skin disease"));
        EXPECT_EQ(form.cell(10, scOrgan)->toPlainText(), QString());
    }

    // A name with a dot is the whole name, as for every language file: "ru.RU" reads
    // ru.RU.lang, never ru.lang.
    ASSERT_TRUE(QFile::copy(lang.fileName(), dataDir + QStringLiteral("/languages/ru.RU.lang")));
    // A decoy ru.lang with a different meridian text shows whether only the part before the dot
    // was used.
    q7test::writeFile(dataDir + QStringLiteral("/languages/ru.lang"), "[language]\r\nAMeridian=Wrong file\r\n");
    q7test::writeFile(dataDir + QStringLiteral("/Options.ini"), "[language]\r\nvalue=ru.RU\r\n");
    {
        TForm6 form;
        form.loadLanguage(dataDir);
        EXPECT_EQ(form.cell(kRowA, scMeridian)->toPlainText(), QString::fromUtf8("Легких"));
    }
}

TEST(SymptomsTable, TheColoursShowUnderEveryShippedSkin)
{
    // Left A 53 below, right J 120 above a corridor of 63 to 77 (mean 70, corridor 7).
    TestValueArray v = allValues(69);
    // Index 0 is row A's left reading and index 16 row J's right one.
    v[0] = 53;
    v[16] = 120;
    const TestStats stats = ComputeTestStats(v);
    ASSERT_EQ(stats.mean, 70);
    ASSERT_EQ(stats.corridor, 7);
    constexpr int kRowJ = 4;

    // Every style sheet in the skins folder is tried; an empty folder fails the test.
    const QStringList skins = QDir(q7test::programDir() + QStringLiteral("/skins")).entryList({QStringLiteral("*.qss")});
    ASSERT_FALSE(skins.isEmpty());
    for (const QString &skin : skins) {
        // The style sheet is set on the application, so it reaches the form's cells before they
        // are grabbed.
        qApp->setStyleSheet(QString::fromUtf8(q7test::readFile(q7test::programDir() + QStringLiteral("/skins/") + skin)));
        Window w;
        w.form.applyTexts(SymptomTexts{}); // empty cells: the middle of a cell is its colour
        w.current = stats;
        // No FormShow call is made here, so showing the form alone must apply the colours.
        w.form.show();
        // Processing events lets the form be laid out and styled before its cells are grabbed.
        QApplication::processEvents();
        // The colour the practitioner sees: the middle pixel of the grabbed cell.
        auto seen = [&w](int row, int column) {
            SymptomMemo *memo = w.form.cell(row, column);
            const QImage image = memo->grab().toImage();
            // The mask drops the alpha byte so the pixel compares against plain RGB values.
            return image.pixelColor(image.width() / 2, image.height() / 2).rgb() & 0xFFFFFF;
        };
        const QRgb magenta = 0xFF00FF, skyBlue = 0xA6CAF0, white = 0xFFFFFF;
        EXPECT_EQ(seen(kRowJ, scHighFirst), magenta) << skin.toStdString();
        EXPECT_EQ(seen(kRowJ, scHighSecond), magenta) << skin.toStdString();
        EXPECT_EQ(seen(kRowJ, scLowFirst), white) << skin.toStdString();
        EXPECT_EQ(seen(kRowA, scLowFirst), skyBlue) << skin.toStdString();
        EXPECT_EQ(seen(kRowA, scLowSecond), skyBlue) << skin.toStdString();
        EXPECT_EQ(seen(kRowA, scHighFirst), white) << skin.toStdString();
        // Row E holds 69 on both sides, inside the corridor, so it stays white.
        EXPECT_EQ(seen(kRowE, scHighFirst), white) << skin.toStdString();
        w.form.hide();
    }
    // Clearing the application style sheet keeps the last skin from affecting later tests.
    qApp->setStyleSheet(QString());
}
