#include "reports/ReportComposer.h"

#include "evaluation/CircleDiagram.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace reports {

QString PadCaption(const QString &caption)
{
    return caption.size() >= 30 ? caption : caption + QString(30 - caption.size(), u' ');
}

QFont ReportFont(int pointSize)
{
    QFont f(QStringLiteral("Courier New"), pointSize);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    return f;
}

namespace {

QString shortDate(const QDate &d)
{
    return d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : QString();
}

} // namespace

ReportComposer::ReportComposer(QTextDocument *doc, const ReportData &data, const ReportTexts &texts,
                               const QString &programDir)
    : doc_(doc), cursor_(doc), data_(data), texts_(texts), blocks_(BlocksOf(texts.captions)),
      iconsDir_(programDir + QStringLiteral("/icons"))
{
    doc_->setDefaultFont(ReportFont(8));
}

// ---- primitives ----------------------------------------------------------------------------

void ReportComposer::addLine(const QString &text, bool bold)
{
    cursor_.movePosition(QTextCursor::End);
    QTextBlockFormat bf;
    bf.setAlignment(alignment_);
    QTextCharFormat cf;
    cf.setFont(ReportFont(bold ? 10 : 8));
    cf.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    cf.setForeground(Qt::black);
    if (doc_->isEmpty()) {
        cursor_.setBlockFormat(bf);
        cursor_.setBlockCharFormat(cf);
    } else {
        cursor_.insertBlock(bf, cf);
    }
    cursor_.insertText(text, cf);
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
    const Qt::Alignment keep = alignment_;
    alignment_ = Qt::AlignHCenter;
    addLine(QString());
    alignment_ = keep;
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
    if (image.isNull())
        throw ReportError(section.toStdString() + ": the picture could not be drawn");
    addLine(QString());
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
    const eval::TestStats stats = eval::ComputeTestStats(data_.test->values);
    lineFeed();
    align(Qt::AlignHCenter);
    insertPicture(RenderBarsBySide(stats, scale), kChartPictureSize, section_);
    lineFeed();
    lineFeed();
    insertPicture(RenderBarsByMeridian(stats, scale), kChartPictureSize, section_);
}

void ReportComposer::sectionCircle()
{
    beginSection(texts_.captions.circleHist);
    align(Qt::AlignLeft);
    addLine(kReportIndent + texts_.captions.circleHist);
    lineFeed();
    align(Qt::AlignHCenter);
    eval::CircleDiagramData d{eval::ComputeTestStats(data_.test->values), eval::DefaultCircleLabels(),
                              eval::DefaultCircleLabels()};
    insertPicture(RenderCircle(d, kCirclePictureSize, scale), kCirclePictureSize, section_);
}

void ReportComposer::sectionHistogram()
{
    beginSection(texts_.captions.hist);
    align(Qt::AlignLeft);
    addLine(kReportIndent + texts_.captions.hist);
    lineFeed();
    align(Qt::AlignHCenter);
    insertPicture(RenderPairs3D(data_.test->values, scale), kChartPictureSize, section_);
}

void ReportComposer::sectionPointDiagram()
{
    beginSection(texts_.captions.pointHist);
    align(Qt::AlignLeft);
    addLine(kReportIndent + texts_.captions.pointHist);
    lineFeed();
    align(Qt::AlignHCenter);
    if (data_.test) {
        eval::CircleDiagramData d{eval::ComputeTestStats(data_.test->values), eval::DefaultCircleLabels(),
                                  eval::DefaultCircleLabels()};
        insertPicture(RenderCircle(d, kChartPictureSize, scale), kChartPictureSize, section_);
    }
    const auto &dots = *data_.dots;
    const eval::DotsRowReader row = eval::DotsRowFromTexts([&dots](const QString &column) {
        bool ok = false;
        const int n = column.mid(3).toInt(&ok);
        return ok && n >= 1 && n <= 120 ? dots[size_t(n - 1)] : QString();
    });
    QStringList names = data_.dotNames;
    while (names.size() < 120)
        names.append(QStringLiteral("%1").arg(names.size() + 1));
    for (int k = 0; k < 6; ++k) {
        QString failed;
        const std::optional<eval::Pair120Data> pair = eval::Build120Pair(k, row, names, texts_.left, texts_.right, &failed);
        if (!pair)
            throw ReportError(section_.toStdString() + ": the point measurement has no value in " + failed.toStdString());
        if (k > 0)
            lineFeed();
        insertPicture(RenderPair120(*pair, scale), kChartPictureSize, section_);
    }
}

void ReportComposer::sectionZones()
{
    beginSection(texts_.colorZoneTab);
    lineFeed();
    align(Qt::AlignLeft);
    addLine(kReportIndent + texts_.colorZoneTab);
    lineFeed();
    align(Qt::AlignHCenter);
    insertPicture(RenderZoneHands(treat::ReadTypeZone(data_.test->typeZone), kZonePictureSize, scale),
                  kZonePictureSize, section_);
}

void ReportComposer::sectionTestColors()
{
    beginSection(texts_.colorPointTab);
    lineFeed();
    const treat::PointDigits codes = treat::ReadPointMarkList(data_.test->colorMarks);
    if (!HasColorMarks(codes))
        return;
    align(Qt::AlignLeft);
    addLine(kReportIndent + texts_.colorPointTab);
    lineFeed();
    align(Qt::AlignHCenter);
    insertPicture(RenderColorPoints(codes, kTestPointPictureSize, scale), kTestPointPictureSize, section_);
}

void ReportComposer::sectionTestNeedles()
{
    beginSection(texts_.needlePointTab);
    lineFeed();
    const treat::PointDigits kinds = treat::ReadPointMarkList(data_.test->needleMarks);
    if (!HasNeedles(kinds))
        return;
    align(Qt::AlignLeft);
    addLine(kReportIndent + texts_.needlePointTab);
    lineFeed();
    align(Qt::AlignHCenter);
    insertPicture(RenderNeedles(kinds, kTestPointPictureSize, scale), kTestPointPictureSize, section_);
}

void ReportComposer::sectionInquiryColors()
{
    beginSection(texts_.colorPointTab);
    lineFeed();
    const treat::PointDigits codes = treat::ReadPointMarkList(data_.inquiry->point);
    if (!HasColorMarks(codes))
        return;
    align(Qt::AlignLeft);
    addLine(kReportIndent + texts_.colorPointTab);
    lineFeed();
    align(Qt::AlignHCenter);
    insertPicture(RenderColorPoints(codes, kInquiryPointPictureSize, scale), kInquiryPointPictureSize, section_);
}

void ReportComposer::sectionInquiryNeedles()
{
    beginSection(texts_.needlePointTab);
    lineFeed();
    const treat::PointDigits kinds = treat::ReadPointMarkList(data_.inquiry->need);
    if (!HasNeedles(kinds))
        return;
    align(Qt::AlignLeft);
    addLine(kReportIndent + texts_.needlePointTab);
    lineFeed();
    align(Qt::AlignHCenter);
    insertPicture(RenderNeedles(kinds, kInquiryPointPictureSize, scale), kInquiryPointPictureSize, section_);
}

// ---- the default report ------------------------------------------------------------------------

int ReportComposer::sectionCount(const PrintTicks &t) const
{
    int n = 0;
    const bool test = data_.test.has_value();
    for (int o : {poGeneralGraphics, poCircleDiagram, poHistogram, poZoneTreatment, poColorTreatment, poNeedlesByTest})
        n += t[size_t(o)] && test;
    n += t[poPointDiagram] && data_.dots;
    n += t[poColorByInquiry] && data_.inquiry;
    n += t[poNeedlesByInquiry] && data_.inquiry;
    return n;
}

void ReportComposer::composeDefault(const PrintTicks &t)
{
    const PrintCaptions &c = texts_.captions;
    const bool test = data_.test.has_value();

    insertSeparator();
    align(Qt::AlignHCenter);
    addLine(texts_.clientsData.toUpper(), true);
    lineFeed();
    lineFeed();
    if (t[poName])
        nameLine();
    align(Qt::AlignLeft);
    if (t[poBirthday])
        dateLine(c.birthday, shortDate(data_.birthday));
    if (t[poRegistrationDate])
        dateLine(c.registrationDate, shortDate(data_.registered));
    if (t[poTestDate] && test)
        dateLine(c.testDate, eval::TestDateText(data_.test->date));

    lineFeed();
    insertLine();
    lineFeed();
    insertSeparator();
    align(Qt::AlignHCenter);
    addLine(texts_.examinationGraphics.toUpper(), true);
    lineFeed();
    if (t[poGeneralGraphics] && test) {
        sectionGraphs();
        insertLine();
        lineFeed();
        lineFeed();
    }
    align(Qt::AlignLeft);
    if (t[poCircleDiagram] && test) {
        sectionCircle();
        insertLine();
        lineFeed();
        lineFeed();
    }
    align(Qt::AlignLeft);
    if (t[poHistogram] && test) {
        sectionHistogram();
        insertLine();
        lineFeed();
        lineFeed();
    }
    align(Qt::AlignLeft);
    if (t[poPointDiagram] && data_.dots) {
        sectionPointDiagram();
        insertLine();
        lineFeed();
        lineFeed();
    }

    insertSeparator();
    align(Qt::AlignHCenter);
    addLine(texts_.recommendations.toUpper(), true);
    lineFeed();
    align(Qt::AlignLeft);
    if (t[poZoneTreatment] || t[poColorTreatment] || t[poNeedlesByTest]) {
        addLine(kReportIndent + texts_.testTreatment.toUpper(), true);
        lineFeed();
    }
    if (t[poZoneTreatment] && test) {
        sectionZones();
        insertLine();
    }
    if (t[poColorTreatment] && test) {
        sectionTestColors();
        insertLine();
    }
    if (t[poNeedlesByTest] && test) {
        sectionTestNeedles();
        insertLine();
    }
    if (t[poColorByInquiry] || t[poNeedlesByInquiry]) {
        lineFeed();
        align(Qt::AlignLeft);
        addLine(kReportIndent + texts_.inquirerTreatment.toUpper(), true);
        lineFeed();
    }
    if (t[poColorByInquiry] && data_.inquiry) {
        sectionInquiryColors();
        insertLine();
    }
    if (t[poNeedlesByInquiry] && data_.inquiry) {
        sectionInquiryNeedles();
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
        doc_->setHtml(header);
        doc_->setDefaultFont(ReportFont(8));
        cursor_ = QTextCursor(doc_);
    }
    lineFeed();
    insertSeparator();
    for (const QString &entry : queue) {
        if (!IsClientDataOption(OptionOfEntry(entry, blocks_))) {
            insertLine();
            lineFeed();
        }
        renderQueueItem(entry);
    }
    lineFeed();
    insertSeparator();
    lineFeed();
    if (!footer.isEmpty()) {
        cursor_.movePosition(QTextCursor::End);
        cursor_.insertBlock();
        cursor_.insertFragment(QTextDocumentFragment::fromHtml(footer, doc_));
    }
}

void ReportComposer::renderQueueItem(const QString &entry)
{
    const PrintCaptions &c = texts_.captions;
    const bool test = data_.test.has_value();
    switch (OptionOfEntry(entry, blocks_)) {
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
        if (test)
            dateLine(c.testDate, eval::TestDateText(data_.test->date));
        break;
    case poCircleDiagram:
        if (test) {
            lineFeed();
            sectionCircle();
        }
        break;
    case poHistogram:
        if (test) {
            lineFeed();
            sectionHistogram();
        }
        break;
    case poPointDiagram:
        if (data_.dots) {
            lineFeed();
            sectionPointDiagram();
        }
        break;
    case poGeneralGraphics:
        if (test)
            sectionGraphs();
        break;
    case poZoneTreatment:
    case poColorTreatment:
    case poNeedlesByTest:
        if (test) {
            align(Qt::AlignLeft);
            addLine(kReportIndent + texts_.testTreatment);
            const int o = OptionOfEntry(entry, blocks_);
            if (o == poZoneTreatment)
                sectionZones();
            else if (o == poColorTreatment)
                sectionTestColors();
            else
                sectionTestNeedles();
        }
        break;
    case poColorByInquiry:
    case poNeedlesByInquiry:
        if (data_.inquiry) {
            align(Qt::AlignLeft);
            addLine(kReportIndent + texts_.inquirerTreatment);
            if (OptionOfEntry(entry, blocks_) == poColorByInquiry)
                sectionInquiryColors();
            else
                sectionInquiryNeedles();
        }
        break;
    default:
        break; // an entry of no block renders nothing
    }
}

// ---- stored rich text -------------------------------------------------------------------------------

QString ReadStoredRichText(const QByteArray &stored)
{
    if (!stored.startsWith("{\\rtf"))
        return QString::fromUtf8(stored);
    // The older form: keep the text, drop groups of destinations, control words and braces.
    QString text;
    int depth = 0, skipDepth = -1;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const char ch = stored[i];
        if (ch == '{') {
            ++depth;
            if (i + 2 < stored.size() && stored[i + 1] == '\\' && stored[i + 2] == '*' && skipDepth < 0)
                skipDepth = depth;
            continue;
        }
        if (ch == '}') {
            if (depth == skipDepth)
                skipDepth = -1;
            --depth;
            continue;
        }
        if (ch == '\\') {
            qsizetype j = i + 1;
            if (j < stored.size() && stored[j] == '\'' && j + 2 < stored.size()) {
                if (skipDepth < 0)
                    text += QChar(QByteArray(stored.constData() + j + 1, 2).toInt(nullptr, 16));
                i = j + 2;
                continue;
            }
            if (j < stored.size() && !std::isalpha(static_cast<unsigned char>(stored[j]))) {
                if (skipDepth < 0 && (stored[j] == '\\' || stored[j] == '{' || stored[j] == '}'))
                    text += QChar(stored[j]);
                i = j;
                continue;
            }
            qsizetype k = j;
            while (k < stored.size() && std::isalpha(static_cast<unsigned char>(stored[k])))
                ++k;
            const QByteArray word = stored.mid(j, k - j);
            while (k < stored.size() && (std::isdigit(static_cast<unsigned char>(stored[k])) || stored[k] == '-'))
                ++k;
            if (k < stored.size() && stored[k] == ' ')
                ++k;
            if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" || word == "pict")
                skipDepth = skipDepth < 0 ? depth : skipDepth;
            if (skipDepth < 0 && (word == "par" || word == "line"))
                text += u'\n';
            if (skipDepth < 0 && word == "tab")
                text += u'\t';
            i = k - 1;
            continue;
        }
        if (skipDepth < 0 && ch != '\r' && ch != '\n')
            text += QChar::fromLatin1(ch);
    }
    return QStringLiteral("<p>") + text.trimmed().toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

bool HoldsContent(const QTextDocument &doc)
{
    return !doc.isEmpty() && !doc.toPlainText().trimmed().isEmpty();
}

QString HtmlWithPictures(const QTextDocument &source)
{
    std::unique_ptr<QTextDocument> doc(source.clone());
    struct Change {
        int from, to;
        QTextImageFormat format;
    };
    QList<Change> changes;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid() || !frag.charFormat().isImageFormat())
                continue;
            QTextImageFormat f = frag.charFormat().toImageFormat();
            if (f.name().startsWith(QLatin1String("data:")))
                continue;
            const QImage img = source.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
            if (img.isNull())
                continue;
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "PNG");
            f.setName(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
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
