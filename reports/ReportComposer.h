#pragma once
// The report: composed into a QTextDocument from plain values (the client, the selected
// test, the client's point measurement and inquiry treatment) either as the default report,
// laid out from the ticks of the print options, or as a stencil report (the stencil's
// header, its queue rendered block by block, its footer). Pictures are drawn from the
// values at print resolution (ReportPictures.h) and kept inside the document as resources;
// nothing goes through the clipboard.

#include "reports/PrintOptions.h"
#include "reports/ReportPictures.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <array>
#include <functional>
#include <optional>
#include <stdexcept>

class QTextDocument;

namespace reports {

// The selected test of the client.
struct ReportTest {
    QDateTime date;
    eval::TestValueArray values{};
    QString typeZone;    // TYPEZONE: the zone codes of the test
    QString colorMarks;  // the test's colour marks (PointMarkList), "" when none
    QString needleMarks; // the test's needles (PointMarkList), "" when none
};

// The client's inquiry treatment (INQUIRER_TREATMENT: POINT and NEED).
struct ReportInquiry {
    QString point;
    QString need;
};

struct ReportData {
    QString name, surname;
    QDate birthday, registered;
    std::optional<ReportTest> test;
    std::optional<std::array<QString, 120>> dots; // DOT1 .. DOT120 of the client's point measurement
    QStringList dotNames;                         // names of the 120 points (element 0 first)
    std::optional<ReportInquiry> inquiry;
};

// The texts of the current language a report is made of.
struct ReportTexts {
    PrintCaptions captions;
    QString clientsData = QStringLiteral("Clients Data");
    QString examinationGraphics = QStringLiteral("Examination Graphics");
    QString recommendations = QStringLiteral("Recomendations");
    QString testTreatment = QStringLiteral("Test treatment");
    QString inquirerTreatment = QStringLiteral("Inquirer Treatment");
    QString colorZoneTab = QStringLiteral("color zone");
    QString colorPointTab = QStringLiteral("color point");
    QString needlePointTab = QStringLiteral("needle point");
    QString left = QStringLiteral("Left");
    QString right = QStringLiteral("Right");
    // Said in the point diagram in place of a pair whose values are not all numbers: %1 the
    // pair ("A-I"), %2 the damaged values.
    QString damagedPointValues = QStringLiteral("Meridians %1 left out, damaged values: %2");
};

// A section that could not be drawn; what() names it and says why.
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The caption followed by blanks up to 30 characters; a longer caption is returned as it is.
QString PadCaption(const QString &caption);
// The five blanks before caption lines.
inline const QString kReportIndent = QStringLiteral("     ");
// The report's font family: a fixed-pitch face, so that padded captions line up.
QFont ReportFont(int pointSize = 8);

class ReportComposer {
public:
    // Pictures of the separator and the line are read from programDir/icons.
    ReportComposer(QTextDocument *doc, const ReportData &data, const ReportTexts &texts, const QString &programDir);

    void composeDefault(const PrintTicks &ticks);
    // The header and footer are stored rich text (ReadStoredRichText), empty for none.
    void composeStencil(const QStringList &queue, const QString &header, const QString &footer);
    void renderQueueItem(const QString &entry);

    // Called before every section with its name (for a progress indication); a section's
    // failure is thrown as ReportError naming it.
    std::function<void(const QString &section)> onSection;
    double scale = kPrintScale;
    // The report font (the report window's font dialog keeps the practitioner's choice); it
    // is put at the caret before the blocks of a stencil report and the treatment sections,
    // always in the report's fixed-pitch face.
    QFont reportFont = ReportFont(8);
    // The number of sections a stencil report of this queue will draw (progress).
    int sectionCount(const QStringList &queue) const;

    // The pictures put into the report, in order: the section and the size shown.
    struct Picture {
        QString section;
        QSize size;
    };
    const QList<Picture> &pictures() const { return pictures_; }
    // How many separators and lines were put in.
    int separators() const { return separators_; }
    int lines() const { return lines_; }
    // The number of sections the default report will draw for these ticks (progress).
    int sectionCount(const PrintTicks &ticks) const;

private:
    void addLine(const QString &text, bool bold = false);
    // Text added from here on takes the report font.
    void applyReportFont();
    void lineFeed();
    void align(Qt::Alignment a) { alignment_ = a; }
    void insertSeparator();
    void insertLine();
    void insertBitmap(const QString &file);
    void insertPicture(const QImage &image, QSize logical, const QString &section);
    void beginSection(const QString &name);
    void dateLine(const QString &caption, const QString &value);
    void nameLine();

    // Whether the client's data holds what an option's section is drawn from.
    bool canDraw(int option) const;
    // The section of one option, drawn where the cursor stands (the caller checks canDraw).
    void drawSection(int option);

    void sectionGraphs();
    void sectionCircle();
    void sectionHistogram();
    void sectionPointDiagram();
    void sectionZones();
    // The colour points or the needles of a stored mark list (PointMarkList), on hands of
    // the size given; nothing but the section's line feed when the list holds no mark.
    enum class Marks { Colours, Needles };
    void sectionMarks(Marks kind, const QString &stored, QSize size);
    // A section's caption on its own line (indented), then a line feed; what follows is
    // centred.
    void captionLine(const QString &caption);
    // The circle diagram of the selected test.
    eval::CircleDiagramData circleData() const;

    QTextDocument *doc_;
    QTextCursor cursor_;
    const ReportData &data_;
    const ReportTexts &texts_;
    PrintBlocks blocks_;
    QString iconsDir_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    QTextCharFormat text_; // the format of the lines added
    QList<Picture> pictures_;
    int separators_ = 0;
    int lines_ = 0;
    int nextResource_ = 0;
    QString section_;
};

// Stored rich text (STENCIL.HEADER, FOOTER) as HTML: Qt HTML as it is; a text in the older
// RTF form ("{\rtf" ...) as its plain text.
QString ReadStoredRichText(const QByteArray &stored);
// Whether an editor's document counts as holding text: any character or picture.
bool HoldsContent(const QTextDocument &doc);
// The picture as a data address (PNG inside the address), which keeps it inside the text.
QString PngDataAddress(const QImage &image);
// The document as HTML with every picture kept inside it (data: addresses), so that a
// stored header or footer keeps its pictures.
QString HtmlWithPictures(const QTextDocument &doc);

} // namespace reports
