// The report composed from plain values: the default report and the stencil report, the
// pictures drawn at print resolution, the stored header and footer, printing to PDF.

#include "reports/ReportComposer.h"

#include "evaluation/ResultsView.h"
#include "tests/reports/Ticks.h"
#include "tests/support/TestSupport.h"
#include "ui_ResultsPage.h"

#include <QChart>
#include <QChartView>
#include <QDir>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// Sets every print option, so a composer asked with these ticks draws every section it has data
// for.
PrintTicks everything()
{
    PrintTicks t;
    t.fill(true);
    return t;
}

// Collects the text of each block in document order, so a test can look for a whole line or for
// the line that follows another.
QStringList paragraphs(const QTextDocument &doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        out.append(b.text());
    return out;
}

// The pictures in the document whose resource name starts with prefix.
int imagesNamed(const QTextDocument &doc, const QString &prefix)
{
    // Counts image fragments by the start of their resource name, which tells the composer's
    // bitmaps ("report-bitmap:") apart from the drawn pictures ("report-picture:").
    int n = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat() &&
                it.fragment().charFormat().toImageFormat().name().startsWith(prefix))
                ++n;
    return n;
}

// Marks: entry 3 (A9) red and entry 63 green; needles of kind 1 and 3.
QString colourMarks()
{
    // Every entry starts as black and the same black is passed to WritePointMarkList, so only the
    // two changed entries differ from it.
    treat::PointDigits d;
    d.fill(treat::pcBlack);
    d[3] = treat::pcRed;
    d[63] = treat::pcGreen;
    return treat::WritePointMarkList(d, treat::pcBlack);
}

QString needleMarks()
{
    // All entries are zero except 3 and 70, and zero is the value passed alongside the digits.
    treat::PointDigits d;
    d.fill(0);
    d[3] = 1;
    d[70] = 3;
    return treat::WritePointMarkList(d, 0);
}

// A client with every part present: personal data, one test, 120 point values and an inquiry. The
// test values run from 40 to 89 (i = 8 gives 40 + 56 % 50 = 46), the point values from 30 to 89,
// and the type zone is 52 zeros with a '2' at index 3.
ReportData fullClient()
{
    ReportData d;
    d.name = "John";
    d.surname = "Smith";
    d.birthday = QDate(1970, 1, 2);
    d.registered = QDate(2020, 5, 6);
    ReportTest t;
    t.date = QDateTime(QDate(2026, 3, 4), QTime(10, 15));
    for (int i = 0; i < 24; ++i)
        t.values[size_t(i)] = 40 + (i * 7) % 50;
    t.typeZone = QString(52, u'0').replace(3, 1, u'2');
    t.colorMarks = colourMarks();
    t.needleMarks = needleMarks();
    d.test = t;
    std::array<QString, 120> dots;
    for (int i = 0; i < 120; ++i)
        dots[size_t(i)] = QString::number(30 + i % 60);
    d.dots = dots;
    d.inquiry = ReportInquiry{colourMarks(), needleMarks()};
    return d;
}

// Each test gets a fresh document, the default report texts and the program folder, where the
// separator and line bitmaps are found.
class Composer : public ::testing::Test {
protected:
    QTextDocument doc;
    ReportTexts texts;
    QString program = q7test::programDir();
};

} // namespace

TEST(ReportPrimitives, PadCaption)
{
    // Captions are padded with spaces to 30 columns, so "Name" gains 26 spaces; a caption of
    // exactly 30 or more characters comes back unchanged, and an empty one becomes 30 spaces.
    EXPECT_EQ(PadCaption("Name"), "Name" + QString(26, u' '));
    EXPECT_EQ(PadCaption(QString(30, u'x')), QString(30, u'x'));
    EXPECT_EQ(PadCaption(QString(35, u'x')), QString(35, u'x'));
    EXPECT_EQ(PadCaption(""), QString(30, u' '));
}

// With no option ticked, the section headings are still written but no client data are. The four
// separators and one line each insert a bitmap, giving five images, and no picture is drawn.
TEST_F(Composer, DefaultReportWithNothingTickedHasItsFrame)
{
    const ReportData data = fullClient();
    ReportComposer c(&doc, data, texts, program);
    c.composeDefault({});
    const QStringList p = paragraphs(doc);
    EXPECT_TRUE(p.contains("CLIENTS DATA"));
    EXPECT_TRUE(p.contains("EXAMINATION GRAPHICS"));
    EXPECT_TRUE(p.contains("RECOMENDATIONS"));
    EXPECT_FALSE(p.join('\n').contains("John"));
    EXPECT_EQ(c.separators(), 4);
    EXPECT_EQ(c.lines(), 1);
    EXPECT_EQ(imagesNamed(doc, "report-bitmap:"), 5) << "the separators and the line are pictures from the program folder";
    EXPECT_TRUE(c.pictures().isEmpty());
}

TEST_F(Composer, PicturesComeFromTheProgramFolderWhateverTheCurrentFolder)
{
    // The current folder is moved to an empty temporary one, so bitmaps can only be found through
    // the program path passed to the composer.
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    const ReportData data = fullClient();
    ReportComposer c(&doc, data, texts, program);
    c.composeDefault({});
    // Put back right after composing, so the rest of the suite runs in the folder it started in.
    QDir::setCurrent(before);
    EXPECT_EQ(imagesNamed(doc, "report-bitmap:"), 5);

    QTextDocument missing;
    // Here the empty folder is the program folder: the bitmaps are skipped without error and the
    // text is still written.
    ReportComposer without(&missing, data, texts, elsewhere.path());
    without.composeDefault({});
    EXPECT_EQ(imagesNamed(missing, "report-bitmap:"), 0) << "a missing picture inserts nothing";
    EXPECT_TRUE(paragraphs(missing).contains("RECOMENDATIONS"));
}

TEST_F(Composer, ClientDataLines)
{
    const ReportData data = fullClient();
    ReportComposer c(&doc, data, texts, program);
    // Four client fields are ticked; the lines must follow one another in this order.
    c.composeDefault(ticked({poName, poBirthday, poRegistrationDate, poTestDate}));
    const QStringList p = paragraphs(doc);
    // Client lines are indented five spaces; the name line is the padded caption followed by name
    // and surname joined by three spaces.
    const QString ind = "     ";
    const qsizetype name = p.indexOf(ind + "Name" + QString(26, u' ') + "John   Smith");
    ASSERT_GE(name, 0) << p.join('|').toStdString();
    EXPECT_EQ(p[name + 1], ind + PadCaption("Birthday") + QLocale().toString(QDate(1970, 1, 2), QLocale::ShortFormat));
    EXPECT_EQ(p[name + 2], ind + PadCaption("Registration date") + QLocale().toString(QDate(2020, 5, 6), QLocale::ShortFormat));
    EXPECT_EQ(p[name + 3], ind + PadCaption("Test date") + eval::TestDateText(data.test->date));
}

TEST_F(Composer, EverySectionDrawsItsPicturesAtTheirSizes)
{
    const ReportData data = fullClient();
    ReportComposer c(&doc, data, texts, program);
    // The recorded sizes are the base sizes; only the drawn image grows with scale.
    c.scale = 1.0; // the sizes shown do not depend on the resolution
    QStringList sections;
    // Gathers each section the composer announces; the total must equal what sectionCount reports
    // for the same ticks.
    c.onSection = [&](const QString &s) { sections << s; };
    c.composeDefault(everything());
    struct Expect {
        QString section;
        QSize size;
        int count;
    };
    // Nine groups give 15 pictures. The point diagram draws one picture for each of six pairs. The
    // second color point and needle point pair, at height 190, has the size the inquiry-only
    // client below gets.
    const Expect expected[] = {
        {"General graphics", {640, 450}, 2}, {"Circle diagram", {625, 450}, 1}, {"Histogram", {640, 450}, 1},
        {"Point diagram", {640, 450}, 6},    {"color zone", {655, 190}, 1},      {"color point", {650, 193}, 1},
        {"needle point", {650, 193}, 1},     {"color point", {650, 190}, 1},     {"needle point", {650, 190}, 1},
    };
    QList<ReportComposer::Picture> want;
    for (const Expect &e : expected)
        for (int i = 0; i < e.count; ++i)
            want.append({e.section, e.size});
    ASSERT_EQ(c.pictures().size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) {
        EXPECT_EQ(c.pictures()[i].section, want[i].section) << i;
        EXPECT_EQ(c.pictures()[i].size, want[i].size) << i;
    }
    EXPECT_EQ(sections.size(), c.sectionCount(everything()));
    const QStringList p = paragraphs(doc);
    EXPECT_TRUE(p.contains("     TEST TREATMENT"));
    EXPECT_TRUE(p.contains("     INQUIRER TREATMENT"));
}

// The printed point-diagram picture must place each chart in the quarter where the results page
// shows it, pixel for pixel.
TEST(ReportPictures, PointDiagramChartsStandWhereTheResultsPageShowsThem)
{
    // The results page on its own panel, laid out as it is shown.
    QWidget panel;
    Ui::ResultsPage ui;
    ui.setupUi(&panel);
    eval::ResultsView view(ui);
    // Shown at a fixed size so the page's layout places the four chart views before their
    // positions are read.
    panel.resize(935, 480);
    panel.show();
    // Every point reads as 10 + n, so no value is damaged and every pair can be built.
    const eval::DotsRowReader row = [](int n) -> std::optional<int> { return 10 + n; };
    QStringList names;
    for (int i = 0; i < 120; ++i)
        names << QStringLiteral("P%1").arg(i);
    // Each chart drawn alone takes a quarter of the chart picture size.
    const QSize cell(kChartPictureSize.width() / 2, kChartPictureSize.height() / 2);
    for (int k = 0; k < 6; ++k) {
        ASSERT_TRUE(view.draw120Charts(k, row, names, "Left", "Right"));
        const std::optional<eval::Pair120Data> pair = eval::Build120Pair(k, row, names, "Left", "Right");
        ASSERT_TRUE(pair);
        const QImage printed = RenderPair120(*pair, 1.0);
        QWidget *area = ui.resultsCharts120;
        for (QChartView *shown : {ui.Chart2, ui.Chart3, ui.Chart4, ui.Chart5}) {
            // The quarter of the page's chart, and the chart data of its title drawn alone.
            const QString title = shown->chart()->title();
            const QPoint centre = shown->mapTo(area, shown->rect().center());
            // A view whose centre lies left of the middle of the chart area is in column 0,
            // otherwise in column 1; rows are chosen the same way from the height.
            const QPoint quarter(centre.x() < area->width() / 2 ? 0 : 1, centre.y() < area->height() / 2 ? 0 : 1);
            const eval::Chart120Data *data = nullptr;
            // The page's views and the pair's data are matched by chart title, not by position.
            for (const eval::Chart120Data *d : {&pair->chart2, &pair->chart3, &pair->chart4, &pair->chart5})
                if (d->title == title)
                    data = d;
            ASSERT_TRUE(data) << title.toStdString();
            const QImage alone = RenderChart120(*data, cell, 1.0);
            // For quarter (1, 0) and a single chart w pixels wide, the compared region starts at
            // (w, 0).
            const QRect at(QPoint(quarter.x() * alone.width(), quarter.y() * alone.height()), alone.size());
            EXPECT_TRUE(printed.copy(at) == alone)
                << "pair " << k << ": \"" << title.toStdString() << "\" stands in quarter (" << quarter.x() << ", "
                << quarter.y() << ") of the results page, not of the printed picture";
        }
    }
}

TEST_F(Composer, PicturesAreKeptAtPrintResolution)
{
    const ReportData data = fullClient();
    ReportComposer c(&doc, data, texts, program);
    // Scale is left at its default, so the stored image comes out at twice the base size.
    c.composeDefault(ticked({poHistogram}));
    ASSERT_EQ(c.pictures().size(), 1);
    // The first drawn picture is stored as resource "report-picture:1".
    const QImage img = doc.resource(QTextDocument::ImageResource, QUrl("report-picture:1")).value<QImage>();
    EXPECT_EQ(img.size(), QSize(640 * 2, 450 * 2)); // 192 dots per inch on paper
    // Not a blank picture: the bars are drawn in colour.
    int coloured = 0;
    // Every seventh pixel in each direction is sampled, about 183 × 129 points; more than 100 must
    // be strongly saturated.
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7) {
            const QColor px = img.pixelColor(x, y);
            coloured += px.saturation() > 100;
        }
    EXPECT_GT(coloured, 100);
}

TEST_F(Composer, DamagedPointValuesLeaveOutTheirPairsAloneAndAreNamed)
{
    ReportData data = fullClient();
    // The composer takes the point names it reports from data.dotNames.
    for (int i = 0; i < 120; ++i)
        data.dotNames << QStringLiteral("P%1").arg(i);
    (*data.dots)[2] = "x";   // DOT3: A left
    (*data.dots)[63] = "";   // DOT64: A right
    (*data.dots)[99] = "7a"; // DOT100: J right
    ReportComposer c(&doc, data, texts, program);
    c.scale = 1.0;
    c.composeDefault(ticked({poName, poPointDiagram, poZoneTreatment}));
    QStringList sections;
    for (const ReportComposer::Picture &p : c.pictures())
        sections << p.section;
    // The damaged values knock out two of the six pairs, so four point diagram pictures remain,
    // and the color zone picture after them is still drawn.
    EXPECT_EQ(sections, (QStringList{"Point diagram", "Point diagram", "Point diagram", "Point diagram", "color zone"}))
        << "the other pairs and the sections after them are drawn";
    const QStringList p = paragraphs(doc);
    EXPECT_TRUE(p.contains("Meridians A-I left out, damaged values: A Left P32 (DOT3), A Right P33 (DOT64)"))
        << p.join('|').toStdString();
    EXPECT_TRUE(p.contains("Meridians B-J left out, damaged values: J Right P69 (DOT100)")) << p.join('|').toStdString();
    EXPECT_TRUE(p.contains("     Name" + QString(26, u' ') + "John   Smith"));

    // In another language, its own text.
    QTextDocument other;
    // Only the side words and the damaged-values pattern are given. %1 takes the meridian range
    // and %2 the list of damaged values.
    ReportTexts russian;
    russian.left = QString::fromUtf8("Левая");
    russian.right = QString::fromUtf8("Правая");
    russian.damagedPointValues = QString::fromUtf8("Меридианы %1 не показаны, повреждённые значения: %2");
    ReportComposer r(&other, data, russian, program);
    r.scale = 1.0;
    r.composeDefault(ticked({poPointDiagram}));
    EXPECT_TRUE(paragraphs(other).contains(
        QString::fromUtf8("Меридианы B-J не показаны, повреждённые значения: J Правая P69 (DOT100)")));
}

TEST_F(Composer, InquiryOnlyClient)
{
    // Without a test or point values, the date line and the test-based pictures are dropped, but
    // the inquiry still gives two pictures.
    ReportData data = fullClient();
    data.test.reset();
    data.dots.reset();
    ReportComposer c(&doc, data, texts, program);
    c.composeDefault(everything());
    const QStringList p = paragraphs(doc);
    EXPECT_FALSE(p.join('\n').contains("Test date"));
    EXPECT_TRUE(p.contains("     TEST TREATMENT")) << "the title is written before the check";
    ASSERT_EQ(c.pictures().size(), 2);
    // Recorded at the base size although the scale is left at its default.
    EXPECT_EQ(c.pictures()[0].size, QSize(650, 190));
}

TEST_F(Composer, SectionWithoutMarksAddsNoTitleNoPicture)
{
    ReportData data = fullClient();
    // An empty colour list and an all-zero needle list both count as having no marks.
    data.test->colorMarks = "";
    data.test->needleMarks = QString(treat::WritePointMarkList(treat::PointDigits{}, 0));
    ReportComposer c(&doc, data, texts, program);
    c.composeDefault(ticked({poColorTreatment, poNeedlesByTest}));
    EXPECT_TRUE(c.pictures().isEmpty());
    EXPECT_FALSE(paragraphs(doc).contains("     color point"));
}

TEST_F(Composer, StencilReport)
{
    const ReportData data = fullClient();
    ReportComposer c(&doc, data, texts, program);
    c.scale = 1.0;
    // Stencil entries are taken in order: "Foo" matches nothing, and the treatment entry is listed
    // twice.
    c.composeStencil({"Name", "Birthday", "Histogram", "Zone treatment(test)", "Zone treatment(test)", "Foo"},
                     "<p>HEADER LINE</p>", "<p>FOOTER LINE</p>");
    const QStringList p = paragraphs(doc);
    EXPECT_EQ(p.first(), "HEADER LINE");
    EXPECT_EQ(p.last(), "FOOTER LINE");
    const qsizetype name = p.indexOf(QRegularExpression("^     Name +John   Smith$"));
    ASSERT_GE(name, 0);
    EXPECT_TRUE(p[name + 1].startsWith("     Birthday")) << "client data follow each other";
    EXPECT_EQ(p.count("     Test treatment"), 2) << "each treatment entry brings its own title";
    // Histogram, both treatment entries and "Foo" each get a line; the two client entries get
    // none.
    EXPECT_EQ(c.lines(), 4) << "a line before every entry that is no client data";
    EXPECT_EQ(c.separators(), 2);
    // The histogram and the two treatment entries each draw one picture.
    ASSERT_EQ(c.pictures().size(), 3);
    EXPECT_EQ(c.pictures()[0].section, "Histogram");
}

TEST_F(Composer, StencilEntriesMatchExactly)
{
    struct Case {
        QString entry;
        int pictures;
        bool nameLine;
    };
    // Entries are compared exactly, so a change of case or a space before the bracket matches
    // nothing.
    const Case cases[] = {{"Name", 0, true},
                          {"name", 0, false},
                          {"Zone treatment(test)", 1, false},
                          {"Zone treatment (test)", 0, false},
                          {"needle point(test)", 1, false},
                          {"needle point(inquirer)", 1, false}};
    const ReportData data = fullClient();
    for (const Case &cs : cases) {
        QTextDocument d;
        ReportComposer c(&d, data, texts, program);
        c.scale = 1.0;
        c.composeStencil({cs.entry}, {}, {});
        EXPECT_EQ(c.pictures().size(), cs.pictures) << cs.entry.toStdString();
        EXPECT_EQ(d.toPlainText().contains("John   Smith"), cs.nameLine) << cs.entry.toStdString();
    }
}

TEST_F(Composer, PrintsToPdfWithTheClientsText)
{
    const ReportData data = fullClient();
    ReportComposer c(&doc, data, texts, program);
    c.composeDefault(ticked({poName, poBirthday, poTestDate, poCircleDiagram, poColorByInquiry}));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    // The document is printed to a PDF file. pdftotext and pdfinfo then read its text and title,
    // so both tools must be on the path.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setDocName("print");
    doc.print(&printer);
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString textOut = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(textOut.contains("John   Smith")) << textOut.toStdString();
    EXPECT_TRUE(textOut.contains("CLIENTS DATA"));
    EXPECT_TRUE(textOut.contains(QLocale().toString(QDate(1970, 1, 2), QLocale::ShortFormat)));
    EXPECT_TRUE(textOut.contains("Circle diagram"));
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    // The title pdfinfo reports is the name given with setDocName.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Title: +print")));
}

TEST(StoredRichText, PicturesStayInsideTheStoredText)
{
    QTextDocument editor;
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // The picture lives only as a document resource named "logo", and the text merely refers to
    // it.
    editor.addResource(QTextDocument::ImageResource, QUrl("logo"), logo);
    QTextCursor cur(&editor);
    cur.insertText("Practice ");
    QTextImageFormat f;
    f.setName("logo");
    cur.insertImage(f);
    EXPECT_TRUE(HoldsContent(editor));

    // Stored text carries the picture inline as a base64 PNG data URL, so reloading needs no
    // resources from the editor.
    const QString stored = HtmlWithPictures(editor);
    QTextDocument reloaded;
    reloaded.setHtml(ReadStoredRichText(stored.toUtf8()));
    EXPECT_TRUE(reloaded.toPlainText().startsWith("Practice "));
    QString name;
    // The image is looked for in the first block only, where it was inserted.
    for (auto it = reloaded.begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            name = it.fragment().charFormat().toImageFormat().name();
    ASSERT_TRUE(name.startsWith("data:image/png;base64,"));
    const QImage back = reloaded.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
    ASSERT_EQ(back.size(), QSize(20, 10));
    EXPECT_EQ(back.pixelColor(5, 5), QColor(Qt::red));
}

TEST(StoredRichText, ContentAndOlderForms)
{
    // Empty and whitespace-only documents both count as holding no content.
    QTextDocument empty;
    EXPECT_FALSE(HoldsContent(empty));
    QTextDocument blanks;
    blanks.setPlainText("   \n ");
    EXPECT_FALSE(HoldsContent(blanks));

    QTextDocument rtf;
    // Stored text in RTF is still read: \par becomes a line break and \'f6 becomes "ö".
    rtf.setHtml(ReadStoredRichText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello\\par W\\'f6rld}"));
    EXPECT_EQ(rtf.toPlainText(), QString::fromUtf8("Hello\nWörld"));
}
