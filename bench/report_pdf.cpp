// A full report of a client: every section of the default report (the charts, the circle
// diagram, the point diagram's seven pictures and the treatment pictures, all drawn at print
// resolution), composed into a document and written as PDF. The selected test is one of the
// client's 100 tests. Next to it, in the same run, the floor: a document of the same text
// lines with one picture of chart size, written as PDF.
// Target: under 1 s for the full report.
//
// With Q7_REPORT_SAMPLE set to a file name, the program also writes the full report there
// before measuring.

#include "BenchSupport.h"
#include "reports/ReportComposer.h"

#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <benchmark/benchmark.h>

using namespace reports;

namespace {

std::array<ReportTest, 100> clientTests()
{
    std::array<ReportTest, 100> tests;
    for (int k = 0; k < 100; ++k) {
        ReportTest &t = tests[size_t(k)];
        t.date = QDateTime(QDate(2025, 1, 1).addDays(k * 3), QTime(9, 30));
        for (int i = 0; i < 24; ++i)
            t.values[size_t(i)] = 30 + (i * 11 + k * 7) % 70;
        t.typeZone = QString(52, u'0');
        t.typeZone[3] = u'2';
        t.typeZone[30] = u'3';
        treat::PointDigits colours, needles;
        colours.fill(treat::pcBlack);
        needles.fill(0);
        for (int i = 0; i < 120; i += 9) {
            colours[size_t(i)] = 3 + i % 4;
            needles[size_t(i)] = 1 + i % 3;
        }
        t.colorMarks = treat::WritePointMarkList(colours, treat::pcBlack);
        t.needleMarks = treat::WritePointMarkList(needles, 0);
    }
    return tests;
}

ReportData client()
{
    static const std::array<ReportTest, 100> tests = clientTests();
    ReportData d;
    d.name = QStringLiteral("John");
    d.surname = QStringLiteral("Smith");
    d.birthday = QDate(1970, 1, 2);
    d.registered = QDate(2020, 5, 6);
    d.test = tests[57]; // the test the practitioner selected
    std::array<QString, 120> dots;
    for (int i = 0; i < 120; ++i)
        dots[size_t(i)] = QString::number(40 + (i * 13) % 60);
    d.dots = dots;
    d.inquiry = ReportInquiry{tests[3].colorMarks, tests[3].needleMarks};
    return d;
}

QString programDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
}

void writePdf(QTextDocument &doc, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(QStringLiteral("print"));
    doc.print(&printer);
}

PrintTicks everything()
{
    PrintTicks t;
    t.fill(true);
    return t;
}

void fullReport(const QString &pdf)
{
    const ReportData data = client();
    const ReportTexts texts;
    QTextDocument doc;
    ReportComposer c(&doc, data, texts, programDir());
    c.composeDefault(everything());
    writePdf(doc, pdf);
}

void BM_FullReportAsPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    double floorSeconds = 0;
    {
        // The floor: the same lines of text and one picture of chart size.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 3; ++i) {
            QTextDocument doc;
            doc.setDefaultFont(ReportFont(8));
            QTextCursor cur(&doc);
            for (int l = 0; l < 60; ++l)
                cur.insertText(QStringLiteral("     Name                          John   Smith\n"));
            QImage img(640, 450, QImage::Format_RGB32);
            img.fill(Qt::white);
            doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("floor")), img);
            QTextImageFormat f;
            f.setName(QStringLiteral("floor"));
            cur.insertImage(f);
            writePdf(doc, pdf);
        }
        floorSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 3;
    }
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        fullReport(pdf);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++n;
    }
    q7bench::reportRatio(state, total / std::max(n, 1), std::max(floorSeconds, 1e-9));
}
BENCHMARK(BM_FullReportAsPdf)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const QByteArray sample = qgetenv("Q7_REPORT_SAMPLE"); !sample.isEmpty())
        fullReport(QString::fromLocal8Bit(sample));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
