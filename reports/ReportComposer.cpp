/*
 * Builds a report in a QTextDocument by appending to its end through one cursor. Primitives add
 * lines, bitmaps and pictures using the current alignment and character format; section methods
 * each draw one print option; composeDefault and composeStencil call them in their own orders.
 * canDraw checks the optional parts of ReportData before drawSection dispatches by option.
 * Alignment and text format are shared state read at each addLine, so the order of align,
 * applyReportFont and addLine calls decides how each line looks. Free functions convert stored
 * rich text and turn a document's picture resources into self-contained HTML.
 */
#include "reports/ReportComposer.h"

#include "evaluation/CircleDiagram.h"
#include "treatment/RichText.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace reports {

QString PadCaption(const QString &caption)
{
    // Padding to 30 characters makes values after captions start in one column in the fixed-pitch
    // face: "Name" (4 characters) gets 26 blanks.
    return caption.size() >= 30 ? caption : caption + QString(30 - caption.size(), u' ');
}

QFont ReportFont(int pointSize)
{
    QFont f(QStringLiteral("Courier New"), pointSize);
    // The style hint and fixed pitch ask font matching for a monospace face when that family is
    // not installed.
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    return f;
}

namespace {

QString shortDate(const QDate &d)
{
    // An invalid date yields an empty value, so its caption line still prints with nothing after
    // it.
    return d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : QString();
}

} // namespace

ReportComposer::ReportComposer(QTextDocument *doc, const ReportData &data, const ReportTexts &texts,
                               const QString &programDir)
    : doc_(doc), cursor_(doc), data_(data), texts_(texts), blocks_(BlocksOf(texts.captions)),
      iconsDir_(programDir + QStringLiteral("/icons"))
{
    // The document default and the line format both start at 8 points; bold headings from addLine
    // switch to 10.
    doc_->setDefaultFont(ReportFont(8));
    text_.setFont(ReportFont(8));
    text_.setForeground(Qt::black);
}

// ---- primitives ----------------------------------------------------------------------------

void ReportComposer::addLine(const QString &text, bool bold)
{
    cursor_.movePosition(QTextCursor::End);
    QTextBlockFormat bf;
    bf.setAlignment(alignment_);
    // cf is a copy, so bold affects only this line and text_ stays unchanged.
    QTextCharFormat cf = text_;
    if (bold) {
        cf.setFont(ReportFont(10));
        cf.setFontWeight(QFont::Bold);
    }
    // The first line reuses the empty document's only block, so the report does not start with a
    // blank paragraph. Every later line opens a new block with the current alignment.
    if (doc_->isEmpty()) {
        cursor_.setBlockFormat(bf);
        cursor_.setBlockCharFormat(cf);
    } else {
        cursor_.insertBlock(bf, cf);
    }
    cursor_.insertText(text, cf);
}

void ReportComposer::applyReportFont()
{
    // Keeps the size, weight and other settings of reportFont but forces the report's family and
    // fixed pitch, so padded captions stay aligned.
    QFont f = reportFont;
    const QFont face = ReportFont();
    f.setFamily(face.family());
    f.setStyleHint(face.styleHint());
    f.setFixedPitch(true);
    text_.setFont(f);
}

void ReportComposer::lineFeed()
{
    addLine(QString());
}

void ReportComposer::insertBitmap(const QString &file)
{
    const QImage img(file);
    if (img.isNull())
        return; // a missing picture inserts nothing
    // The bitmap's own block is created centred. The alignment is restored right after, because
    // the block already carries its format.
    const Qt::Alignment keep = alignment_;
    alignment_ = Qt::AlignHCenter;
    addLine(QString());
    alignment_ = keep;
    // The resource name comes from the file path, so inserting the same file again reuses the same
    // name.
    const QString name = QStringLiteral("report-bitmap:%1").arg(file);
    doc_->addResource(QTextDocument::ImageResource, QUrl(name), img);
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(img.width());
    f.setHeight(img.height());
    cursor_.insertImage(f);
}

void ReportComposer::insertSeparator()
{
    // The count goes up per call, even when the bitmap file cannot be read and nothing is
    // inserted.
    ++separators_;
    insertBitmap(iconsDir_ + QStringLiteral("/razdelitel.bmp"));
}

void ReportComposer::insertLine()
{
    ++lines_;
    insertBitmap(iconsDir_ + QStringLiteral("/Line.bmp"));
}

void ReportComposer::insertPicture(const QImage &image, QSize logical, const QString &section)
{
    // A null image fails the whole section, thrown with the section's name so the caller can say
    // which one broke.
    if (image.isNull())
        throw ReportError(section.toStdString() + ": the picture could not be drawn");
    addLine(QString());
    // Pre-increment numbers resources from 1, so each picture gets its own name. The format takes
    // the logical size, so the image's pixel size does not set how large it appears.
    const QString name = QStringLiteral("report-picture:%1").arg(++nextResource_);
    doc_->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(logical.width());
    f.setHeight(logical.height());
    cursor_.insertImage(f);
    pictures_.append({section, logical});
}

void ReportComposer::beginSection(const QString &name)
{
    section_ = name;
    // onSection is optional; an empty function is skipped.
    if (onSection)
        onSection(name);
}

void ReportComposer::dateLine(const QString &caption, const QString &value)
{
    addLine(kReportIndent + PadCaption(caption) + value);
}

void ReportComposer::nameLine()
{
    align(Qt::AlignLeft);
    addLine(kReportIndent + PadCaption(texts_.captions.name) + data_.name + QStringLiteral("   ") + data_.surname);
}

// ---- sections --------------------------------------------------------------------------------

void ReportComposer::sectionGraphs()
{
    beginSection(texts_.captions.generalGraphics);
    // Needs data_.test; drawSection reaches this only after canDraw has checked it.
    const eval::TestStats stats = eval::ComputeTestStats(data_.test->values);
    lineFeed();
    align(Qt::AlignHCenter);
    insertPicture(RenderBarsBySide(stats, scale), kChartPictureSize, section_);
    lineFeed();
    lineFeed();
    insertPicture(RenderBarsByMeridian(stats, scale), kChartPictureSize, section_);
}

void ReportComposer::captionLine(const QString &caption)
{
    align(Qt::AlignLeft);
    addLine(kReportIndent + caption);
    lineFeed();
    align(Qt::AlignHCenter);
}

eval::CircleDiagramData ReportComposer::circleData() const
{
    return {eval::ComputeTestStats(data_.test->values), eval::DefaultCircleLabels(), eval::DefaultCircleLabels()};
}

void ReportComposer::sectionCircle()
{
    beginSection(texts_.captions.circleHist);
    captionLine(texts_.captions.circleHist);
    insertPicture(RenderCircle(circleData(), kCirclePictureSize, scale), kCirclePictureSize, section_);
}

void ReportComposer::sectionHistogram()
{
    beginSection(texts_.captions.hist);
    captionLine(texts_.captions.hist);
    insertPicture(RenderPairs3D(data_.test->values, scale), kChartPictureSize, section_);
}

void ReportComposer::sectionPointDiagram()
{
    beginSection(texts_.captions.pointHist);
    captionLine(texts_.captions.pointHist);
    const auto &dots = *data_.dots;
    // Maps a column name to its value: "DOT7" gives mid(3) = "7" and so dots[6]. A name that does
    // not parse to 1..120 reads as an empty text.
    const eval::DotsRowReader row = eval::DotsRowFromTexts([&dots](const QString &column) {
        bool ok = false;
        const int n = column.mid(3).toInt(&ok);
        return ok && n >= 1 && n <= 120 ? dots[size_t(n - 1)] : QString();
    });
    QStringList names = data_.dotNames;
    // Missing names are filled with their 1-based numbers, so Build120Pair always gets 120. With
    // 118 names, the last two become "119" and "120".
    while (names.size() < 120)
        names.append(QStringLiteral("%1").arg(names.size() + 1));
    for (int k = 0; k < 6; ++k) {
        const std::optional<eval::Pair120Data> pair = eval::Build120Pair(k, row, names, texts_.left, texts_.right);
        // The six pairs are separated by line feeds, with none before the first.
        if (k > 0)
            lineFeed();
        if (pair) {
            insertPicture(RenderPair120(*pair, scale), kChartPictureSize, section_);
        } else {
            // A damaged value leaves out its pair alone, and says which value it is.
            const QStringList damaged = eval::DamagedPairValues(k, row, names, texts_.left, texts_.right);
            addLine(texts_.damagedPointValues.arg(eval::PairName(k), damaged.join(QStringLiteral(", "))));
        }
    }
}

void ReportComposer::sectionZones()
{
    beginSection(texts_.colorZoneTab);
    lineFeed();
    applyReportFont();
    captionLine(texts_.colorZoneTab);
    insertPicture(RenderZoneHands(treat::ReadTypeZone(data_.test->typeZone), kZonePictureSize, scale),
                  kZonePictureSize, section_);
}

void ReportComposer::sectionMarks(Marks kind, const QString &stored, QSize size)
{
    const QString &tab = kind == Marks::Colours ? texts_.colorPointTab : texts_.needlePointTab;
    beginSection(tab);
    lineFeed();
    applyReportFont();
    const treat::PointDigits marks = treat::ReadPointMarkList(stored);
    // Returning here keeps the section's line feed and font change but adds no caption or picture.
    if (kind == Marks::Colours ? !HasColorMarks(marks) : !HasNeedles(marks))
        return; // a list without a mark shows no hands
    captionLine(tab);
    insertPicture(kind == Marks::Colours ? RenderColorPoints(marks, size, scale) : RenderNeedles(marks, size, scale),
                  size, section_);
}

// ---- the sections by option ---------------------------------------------------------------------

bool ReportComposer::canDraw(int option) const
{
    // Name, birthday and registration date need nothing optional. poTestDate and the other test
    // sections fall to default, which needs the selected test and also rejects out-of-range values
    // such as the -1 of an unknown entry.
    switch (option) {
    case poName:
    case poBirthday:
    case poRegistrationDate:
        return true;
    case poPointDiagram:
        return data_.dots.has_value();
    case poColorByInquiry:
    case poNeedlesByInquiry:
        return data_.inquiry.has_value();
    default:
        return option >= 0 && option < kPrintOptionCount && data_.test.has_value();
    }
}

void ReportComposer::drawSection(int option)
{
    const PrintCaptions &c = texts_.captions;
    switch (option) {
    case poName:
        nameLine();
        break;
    case poBirthday:
        dateLine(c.birthday, shortDate(data_.birthday));
        break;
    case poRegistrationDate:
        dateLine(c.registrationDate, shortDate(data_.registered));
        break;
    case poTestDate:
        dateLine(c.testDate, eval::TestDateText(data_.test->date));
        break;
    case poCircleDiagram:
        sectionCircle();
        break;
    case poHistogram:
        sectionHistogram();
        break;
    case poPointDiagram:
        sectionPointDiagram();
        break;
    case poGeneralGraphics:
        sectionGraphs();
        break;
    case poZoneTreatment:
        sectionZones();
        break;
    case poColorTreatment:
        sectionMarks(Marks::Colours, data_.test->colorMarks, kTestPointPictureSize);
        break;
    case poNeedlesByTest:
        sectionMarks(Marks::Needles, data_.test->needleMarks, kTestPointPictureSize);
        break;
    case poColorByInquiry:
        sectionMarks(Marks::Colours, data_.inquiry->point, kInquiryPointPictureSize);
        break;
    case poNeedlesByInquiry:
        sectionMarks(Marks::Needles, data_.inquiry->need, kInquiryPointPictureSize);
        break;
    default:
        break;
    }
}

// ---- the default report ------------------------------------------------------------------------

int ReportComposer::sectionCount(const PrintTicks &t) const
{
    int n = 0;
    for (int o = 0; o < kPrintOptionCount; ++o)
        n += !IsClientDataOption(o) && t[size_t(o)] && canDraw(o);
    return n;
}

int ReportComposer::sectionCount(const QStringList &queue) const
{
    int n = 0;
    for (const QString &entry : queue) {
        // An unknown entry gives -1, which is not client data but fails canDraw, so it adds
        // nothing. A duplicate entry counts once for each copy.
        const int o = OptionOfEntry(entry, blocks_);
        n += !IsClientDataOption(o) && canDraw(o);
    }
    return n;
}

void ReportComposer::composeDefault(const PrintTicks &t)
{
    const auto drawn = [&](int option) { return t[size_t(option)] && canDraw(option); };

    insertSeparator();
    align(Qt::AlignHCenter);
    addLine(texts_.clientsData.toUpper(), true);
    lineFeed();
    lineFeed();
    align(Qt::AlignLeft);
    // The client-data lines follow each other in page order, with no line picture between them.
    for (int o : {poName, poBirthday, poRegistrationDate, poTestDate})
        if (drawn(o))
            drawSection(o);

    lineFeed();
    insertLine();
    lineFeed();
    insertSeparator();
    align(Qt::AlignHCenter);
    addLine(texts_.examinationGraphics.toUpper(), true);
    lineFeed();
    // This order differs from enum order: general graphics comes before the circle diagram.
    for (int o : {poGeneralGraphics, poCircleDiagram, poHistogram, poPointDiagram}) {
        if (drawn(o)) {
            drawSection(o);
            insertLine();
            lineFeed();
            lineFeed();
        }
        // Resets the centred alignment that picture sections leave behind, even for options that
        // were not drawn.
        align(Qt::AlignLeft);
    }

    insertSeparator();
    align(Qt::AlignHCenter);
    addLine(texts_.recommendations.toUpper(), true);
    lineFeed();
    align(Qt::AlignLeft);
    // The sub-heading depends only on the ticks, so it appears whenever one of these options is
    // ticked, whether or not canDraw allows any of them.
    if (t[poZoneTreatment] || t[poColorTreatment] || t[poNeedlesByTest]) {
        addLine(kReportIndent + texts_.testTreatment.toUpper(), true);
        lineFeed();
    }
    for (int o : {poZoneTreatment, poColorTreatment, poNeedlesByTest})
        if (drawn(o)) {
            drawSection(o);
            insertLine();
        }
    if (t[poColorByInquiry] || t[poNeedlesByInquiry]) {
        lineFeed();
        align(Qt::AlignLeft);
        addLine(kReportIndent + texts_.inquirerTreatment.toUpper(), true);
        lineFeed();
    }
    for (int o : {poColorByInquiry, poNeedlesByInquiry})
        if (drawn(o)) {
            drawSection(o);
            insertLine();
        }
    lineFeed();
    insertSeparator();
    lineFeed();
}

// ---- the stencil report ----------------------------------------------------------------------------

void ReportComposer::composeStencil(const QStringList &queue, const QString &header, const QString &footer)
{
    if (!header.isEmpty()) {
        // setHtml replaces the whole document, so it runs before anything else is added. The
        // default font is then set again, and a new cursor is taken on the replaced content.
        doc_->setHtml(header);
        doc_->setDefaultFont(ReportFont(8));
        cursor_ = QTextCursor(doc_);
    }
    lineFeed();
    insertSeparator();
    for (const QString &entry : queue) {
        // Every entry outside client data gets a line picture before it, including an entry that
        // renderQueueItem will skip.
        if (!IsClientDataOption(OptionOfEntry(entry, blocks_))) {
            insertLine();
            lineFeed();
            applyReportFont();
        }
        renderQueueItem(entry);
        // Resets the format after each entry, so the next entry starts from reportFont whatever
        // the section left behind.
        applyReportFont();
    }
    lineFeed();
    insertSeparator();
    lineFeed();
    if (!footer.isEmpty()) {
        // Unlike the header, the footer goes into a new block at the end as a fragment, so the
        // report stays and the footer keeps its own formatting.
        cursor_.movePosition(QTextCursor::End);
        cursor_.insertBlock();
        cursor_.insertFragment(QTextDocumentFragment::fromHtml(footer, doc_));
    }
}

void ReportComposer::renderQueueItem(const QString &entry)
{
    const int option = OptionOfEntry(entry, blocks_);
    if (!canDraw(option))
        return; // an entry of no block, or one the client has nothing for, renders nothing
    // Picture sections get a line feed first. Treatment sections get their sub-heading,
    // left-aligned, before the section itself.
    switch (option) {
    case poCircleDiagram:
    case poHistogram:
    case poPointDiagram:
        lineFeed();
        applyReportFont();
        break;
    case poZoneTreatment:
    case poColorTreatment:
    case poNeedlesByTest:
        applyReportFont();
        align(Qt::AlignLeft);
        addLine(kReportIndent + texts_.testTreatment);
        break;
    case poColorByInquiry:
    case poNeedlesByInquiry:
        applyReportFont();
        align(Qt::AlignLeft);
        addLine(kReportIndent + texts_.inquirerTreatment);
        break;
    default:
        break;
    }
    drawSection(option);
}

// ---- stored rich text -------------------------------------------------------------------------------

QString ReadStoredRichText(const QByteArray &stored)
{
    // Anything not recognised as RTF is taken as UTF-8 HTML. RTF keeps only its trimmed,
    // HTML-escaped text, with newlines turned into <br>, inside one paragraph.
    if (!treat::IsRtf(stored))
        return QString::fromUtf8(stored);
    return QStringLiteral("<p>") + treat::RtfToPlainText(stored).trimmed().toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

QString PngDataAddress(const QImage &image)
{
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    // The image is written as PNG into an in-memory buffer, then Base64-encoded into the address.
    image.save(&buf, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

bool HoldsContent(const QTextDocument &doc)
{
    // Blank-only text counts as empty. An image appears in toPlainText as U+FFFC, which trimmed
    // keeps, so a lone picture counts as content.
    return !doc.isEmpty() && !doc.toPlainText().trimmed().isEmpty();
}

QString HtmlWithPictures(const QTextDocument &source)
{
    // Works on a clone so the source document is left unchanged; images are looked up in the
    // source's resources.
    std::unique_ptr<QTextDocument> doc(source.clone());
    struct Change {
        int from, to;
        QTextImageFormat format;
    };
    // Changes are collected first and applied after the walk, so reformatting does not alter the
    // fragments still being iterated.
    QList<Change> changes;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid() || !frag.charFormat().isImageFormat())
                continue;
            QTextImageFormat f = frag.charFormat().toImageFormat();
            // Pictures already held as data addresses, and names with no image resource, are left
            // as they are.
            if (f.name().startsWith(QLatin1String("data:")))
                continue;
            const QImage img = source.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
            if (img.isNull())
                continue;
            f.setName(PngDataAddress(img));
            changes.append({frag.position(), frag.position() + frag.length(), f});
        }
    }
    for (const Change &ch : changes) {
        QTextCursor c(doc.get());
        c.setPosition(ch.from);
        c.setPosition(ch.to, QTextCursor::KeepAnchor);
        c.setCharFormat(ch.format);
    }
    return doc->toHtml();
}

} // namespace reports
