/*
 * Drives the results page. ResultsView owns a ResultsChart over DBChart1 and four Chart120 over
 * Chart2 to Chart5, switches the page between the six chart kinds, and keeps CheckListBox1's test
 * entries, their ticks and the twenty legend marks beside them in step. Each draw method first
 * hides the overlays and marks of the other kinds, then draws and sets which legend shapes and
 * labels show. entryLine_ records the comparison line each list entry got; the marks read it and
 * are placed again whenever the list moves, resizes, scrolls or loses entries. filling_ is set
 * while code changes the list, so only the practitioner's ticks emit CheckListBox1ClickCheck.
 */
#include "evaluation/ResultsView.h"

#include "platform/Accessibility.h"
#include "platform/WinColor.h"
#include "ui_ResultsPage.h"

#include <QChart>
#include <QEvent>
#include <QHash>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSignalBlocker>

namespace eval {

// --- LegendMark ----------------------------------------------------------------------------

LegendMark::LegendMark(QWidget *parent) : QWidget(parent)
{
    // The dot is 10 px square and lets mouse events through to whatever lies under it.
    setFixedSize(10, 10);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LegendMark::setColor(uint32_t colorRef)
{
    // The colour is kept as a colour reference (0x00BBGGRR) and converted only when painted.
    color_ = colorRef;
    update();
}

void LegendMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(plat::fromColorRef(color_));
    // Inset by half a pixel, the 1 px antialiased outline of the 9 px circle stays inside the 10 ×
    // 10 widget.
    p.drawEllipse(QRectF(0.5, 0.5, 9, 9));
}

// --- thumbnails ----------------------------------------------------------------------------

QPixmap ChartThumbnail(int kind, const QSize &size)
{
    // Draws a sample picture of chart kind 1..6 on a white pixmap inside a grey frame; any other
    // kind gives the frame alone.
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    const QColor green(0, 128, 0), red(255, 0, 0), blue(0, 0, 255), lime(0, 255, 0);
    p.setPen(QPen(QColor(160, 160, 160), 1));
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));

    // The bar fills between y1 and y2 whichever is higher, so one call draws a bar rising above or
    // hanging below a line.
    auto bar = [&](double x, double y1, double y2, double bw, const QColor &c) {
        p.fillRect(QRectF(x, std::min(y1, y2), bw, std::abs(y2 - y1)), c);
    };
    static const int sample[12] = {70, 40, 55, 62, 35, 58, 50, 44, 68, 52, 30, 60};

    switch (kind) {
    case 1:
    case 2: {
        const double mean = h * 0.52;
        const double bw = (w - 12) / 24.0;
        for (int i = 0; i < 24; ++i) {
            // Kind 1 runs by side, so i % 12 repeats the twelve samples; kind 2 runs by meridian,
            // so i / 2 gives each sample twice.
            const int m = kind == 1 ? i % 12 : i / 2;
            // 80 sample units fill the height less 12 px of margin; odd bars are 4 units higher,
            // and in kind 1 the second twelve are 6 lower. For h = 40 and sample 70, bar 0 ends at
            // y = 34 − 70·28/80 = 9.5.
            const double v = h - 6 - (sample[m] + (i % 2) * 4 - (kind == 1 ? (i / 12) * 6 : 0)) * (h - 12) / 80.0;
            // Within 5 px of the mean a bar is green, above it (smaller y) red, below it blue: the
            // same band the red and blue lines at mean ± 5 mark.
            const QColor c = std::abs(v - mean) < 5 ? green : (v < mean ? red : blue);
            bar(6 + i * bw, mean, v, bw * 0.8, c);
        }
        p.setPen(QPen(lime, 1.5));
        p.drawLine(QPointF(6, mean), QPointF(w - 6, mean));
        p.setPen(QPen(red, 1));
        p.drawLine(QPointF(6, mean - 5), QPointF(w - 6, mean - 5));
        p.setPen(QPen(blue, 1));
        p.drawLine(QPointF(6, mean + 5), QPointF(w - 6, mean + 5));
        break;
    }
    case 3: {
        // Comparison colours 1, 5 and 10.
        const QColor colors[3] = {plat::fromColorRef(kComparisonColors[0]), plat::fromColorRef(kComparisonColors[4]),
                                  plat::fromColorRef(kComparisonColors[9])};
        for (int line = 0; line < 3; ++line) {
            QPainterPath path;
            for (int i = 0; i < 12; ++i) {
                const double x = 6 + i * (w - 12) / 11.0;
                // Each line starts three samples further on and lies 6 units lower; 75 units fill
                // the height less 16 px.
                const double y = h - 8 - (sample[(i + line * 3) % 12] - line * 6) * (h - 16) / 75.0;
                if (i == 0)
                    path.moveTo(x, y);
                else
                    path.lineTo(x, y);
            }
            p.setPen(QPen(colors[line], 2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        }
        break;
    }
    case 4: {
        const double bw = (w - 12) / 24.0;
        for (int i = 0; i < 24; ++i) {
            const double v = h - 6 - (sample[i / 2] + (i % 2) * 6) * (h - 12) / 80.0;
            const QColor c = i % 2 ? red : blue;
            // A horizontal gradient across each bar, dark, light, dark, gives the shaded look of
            // the 3D view.
            QLinearGradient g(6 + i * bw, 0, 6 + (i + 0.9) * bw, 0);
            g.setColorAt(0, c.darker(140));
            g.setColorAt(0.4, c.lighter(150));
            g.setColorAt(1, c.darker(160));
            p.fillRect(QRectF(6 + i * bw, v, bw * 0.9, h - 6 - v), QBrush(g));
        }
        break;
    }
    case 5: {
        // Two circle diagrams, left and right, each with four filled rings (red outermost, blue
        // innermost) and a twelve-corner outline of sample values.
        const double r = h * 0.42;
        for (int side = 0; side < 2; ++side) {
            const QPointF c(w * (side ? 0.73 : 0.27), h / 2);
            const QColor rings[4] = {red, QColor(255, 255, 0), green, blue};
            const double radii[4] = {r, r * 0.8, r * 0.68, r * 0.56};
            p.setPen(QPen(Qt::black, 0.6));
            for (int k = 0; k < 4; ++k) {
                p.setBrush(rings[k]);
                p.drawEllipse(c, radii[k], radii[k]);
            }
            QPolygonF poly;
            for (int i = 0; i < 12; ++i) {
                const double d = r * (0.45 + sample[(i + side * 5) % 12] / 140.0);
                // y is subtracted because screen y grows downward; each corner lies 0.45 r plus
                // sample/140 of r from the centre.
                poly << QPointF(c.x() + CircleCos(i) * d, c.y() - CircleSin(i) * d);
            }
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black, 1.2));
            p.drawPolygon(poly);
        }
        break;
    }
    case 6: {
        const uint32_t colors[5] = {kColorGreen, kColorRed, kColorYellow, kColorWhite, kColorBlue};
        for (int q = 0; q < 4; ++q) {
            // A 2 × 2 grid of cells, each with five bars, standing for the four 120-point charts.
            const QRectF cell(3 + (q % 2) * (w - 6) / 2, 3 + (q / 2) * (h - 6) / 2, (w - 6) / 2 - 2, (h - 6) / 2 - 2);
            QLinearGradient bg(cell.topLeft(), cell.bottomLeft());
            bg.setColorAt(0, Qt::white);
            // q % 3 is non-zero for cells 1 and 2, so those two fade to pink and cells 0 and 3 to
            // pale blue.
            bg.setColorAt(1, q % 3 ? QColor(253, 130, 160) : QColor(220, 230, 240));
            p.fillRect(cell, QBrush(bg));
            const double bw = cell.width() / 6.0;
            for (int i = 0; i < 5; ++i) {
                const double top = cell.bottom() - (sample[(i + q * 2) % 12] / 80.0) * (cell.height() - 3);
                bar(cell.left() + bw * (i + 0.5), cell.bottom(), top, bw * 0.8, plat::fromColorRef(colors[i]));
            }
            p.setPen(QPen(QColor(120, 120, 120), 0.6));
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell);
        }
        break;
    }
    default:
        break;
    }
    return pm;
}

// --- ResultsView ---------------------------------------------------------------------------

ResultsView::ResultsView(Ui::ResultsPage &ui, QObject *parent) : QObject(parent), ui_(ui)
{
    ui_.DBChart1->setRenderHint(QPainter::Antialiasing);
    chart_ = std::make_unique<ResultsChart>(ui_.DBChart1->chart());

    QChartView *views[4] = {ui_.Chart2, ui_.Chart3, ui_.Chart4, ui_.Chart5};
    // Paired by index with views: Chart2 gets BarSeries4, Chart3 BarSeries1, Chart4 BarSeries2,
    // Chart5 BarSeries3.
    const char *series[4] = {"BarSeries4", "BarSeries1", "BarSeries2", "BarSeries3"};
    for (int i = 0; i < 4; ++i) {
        views[i]->setRenderHint(QPainter::Antialiasing);
        charts120_[size_t(i)] = std::make_unique<Chart120>(views[i]->chart(), QString::fromLatin1(series[i]));
        // The 120-point charts stay hidden until draw120Charts shows them.
        views[i]->hide();
    }
    ui_.resultsCharts120->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The four charts stand edge to edge: their frames part them, and no sliver of the
    // chart below shows between them.
    ui_.resultsCharts120Layout->setSpacing(0);
    ui_.resultsLegendRow->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_.PaintBox1->hide();
    ui_.CheckListBox1->hide();

    // The marks are children of the list's parent, so they can stand outside the list's right
    // edge.
    QWidget *column = ui_.CheckListBox1->parentWidget();
    // Twenty marks, one for each of the first twenty entry positions; entries beyond them never
    // get a mark.
    for (int j = 0; j < 20; ++j) {
        auto *mark = new LegendMark(column);
        mark->setObjectName(QStringLiteral("LegendMarks%1").arg(j));
        mark->hide();
        marks_[size_t(j)] = mark;
    }
    // Entries 13 px high, as the marks beside them: a font that fits a date and a time
    // beside the tick box.
    QFont listFont = ui_.CheckListBox1->font();
    listFont.setPixelSize(11);
    ui_.CheckListBox1->setFont(listFont);
    // The filter lets the marks follow the list's moves, resizes, showing and hiding.
    ui_.CheckListBox1->installEventFilter(this);
    // Its entries are check boxes to screen readers too: ticked by their toggle action.
    plat::setCheckList(ui_.CheckListBox1);
    // Entries change only by their ticks once the list is filled.
    connect(ui_.CheckListBox1, &QListWidget::itemChanged, this, [this] {
        if (!filling_)
            emit CheckListBox1ClickCheck();
    });
    // Scrolling moves the entries, so the marks are placed again.
    connect(ui_.CheckListBox1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeLegendMarks(); });

    QToolButton *buttons[6] = {ui_.Graphic1, ui_.Graphic2, ui_.Graphic3, ui_.Graphic4, ui_.Graphic5, ui_.Graphic6};
    QFrame *frames[6] = {ui_.GraphicBG1, ui_.GraphicBG2, ui_.GraphicBG3, ui_.GraphicBG4, ui_.GraphicBG5, ui_.GraphicBG6};
    for (int n = 0; n < 6; ++n) {
        buttons[n]->setIcon(QIcon(ChartThumbnail(n + 1, buttons[n]->iconSize())));
        // At the start only kind 1's frame shows.
        frames[n]->setVisible(n == 0);
    }
    // English text until a language text replaces it.
    setMeridianPairs(QStringLiteral("Meridian"));
}

ResultsView::~ResultsView() = default;

Chart120 &ResultsView::chart120(int n)
{
    // Chart2, Chart3, Chart4, Chart5
    return *charts120_[size_t(std::clamp(n, 2, 5) - 2)];
}

void ResultsView::setLegend(bool shapes, bool labels)
{
    ui_.Shape2->setVisible(shapes);
    ui_.Shape3->setVisible(shapes);
    ui_.Label12->setVisible(labels);
    ui_.Label16->setVisible(labels);
}

void ResultsView::hide120Charts()
{
    ui_.Chart2->hide();
    ui_.Chart3->hide();
    ui_.Chart4->hide();
    ui_.Chart5->hide();
}

void ResultsView::leaveOverlays()
{
    ui_.PaintBox1->hide();
    hide120Charts();
}

void ResultsView::resetPage()
{
    // Back to kind 1: grid shown, pair box disabled (only kind 6 uses it), list and marks hidden.
    graphKind_ = 1;
    ui_.DBGrid2->show();
    ui_.spSkinComboBox3->setEnabled(false);
    ui_.CheckListBox1->hide();
    hideLegendMarks();
    QFrame *frames[6] = {ui_.GraphicBG1, ui_.GraphicBG2, ui_.GraphicBG3, ui_.GraphicBG4, ui_.GraphicBG5, ui_.GraphicBG6};
    for (int n = 0; n < 6; ++n)
        frames[n]->setVisible(n == 0);
    hide120Charts();
}

void ResultsView::chooseKind(int kind)
{
    // Any other kind is ignored and leaves the page as it was.
    if (kind < 1 || kind > 6)
        return;
    graphKind_ = kind;
    ui_.DBGrid2->setVisible(kind != 6);
    ui_.spSkinComboBox3->setEnabled(kind == 6);
    if (kind == 3) {
        // A new comparison starts from an empty choice: no ticks, no marks, no lines of an
        // earlier one.
        filling_ = true;
        // filling_ keeps item changes during the clearing from counting as ticks.
        ui_.CheckListBox1->clear();
        filling_ = false;
        entryLine_.clear();
        hideLegendMarks();
        ui_.CheckListBox1->show();
    } else {
        ui_.CheckListBox1->hide();
        hideLegendMarks();
    }
    QFrame *frames[6] = {ui_.GraphicBG1, ui_.GraphicBG2, ui_.GraphicBG3, ui_.GraphicBG4, ui_.GraphicBG5, ui_.GraphicBG6};
    for (int n = 0; n < 6; ++n)
        frames[n]->setVisible(n + 1 == kind);
    // Only kind 6 keeps the 120-point charts.
    if (kind != 6)
        hide120Charts();
}

void ResultsView::clearChart()
{
    // All series off with axes shown, flat bars, no circle diagram data.
    chart_->switchAllOff();
    chart_->set3D(false);
    hideLegendMarks();
    ui_.PaintBox1->setDiagram(std::nullopt);
    leaveOverlays();
    setLegend(false, false);
}

void ResultsView::drawBarsBySide(const TestStats &stats)
{
    leaveOverlays();
    hideLegendMarks();
    ui_.CheckListBox1->hide();
    chart_->drawBarsBySide(stats);
    setLegend(false, true);
}

void ResultsView::drawBarsByMeridian(const TestStats &stats)
{
    leaveOverlays();
    hideLegendMarks();
    ui_.CheckListBox1->hide();
    chart_->drawBarsByMeridian(stats);
    setLegend(false, false);
}

void ResultsView::drawPairs3D(const TestValueArray &values)
{
    leaveOverlays();
    hideLegendMarks();
    ui_.CheckListBox1->hide();
    chart_->drawPairs(values);
    setLegend(true, true);
}

void ResultsView::drawCircleDiagram(const TestStats &stats, const QStringList &labelsL, const QStringList &labelsR)
{
    setLegend(false, true);
    hide120Charts();
    chart_->switchAllOff(false); // the diagram has no axes; the chart's would frame it oddly
    chart_->set3D(false);
    hideLegendMarks();
    ui_.CheckListBox1->hide();
    ui_.PaintBox1->setDiagram(CircleDiagramData{stats, labelsL, labelsR});
    ui_.PaintBox1->show();
    // repaint draws at once, and only when the box really shows, which it does not while a parent
    // is hidden.
    if (ui_.PaintBox1->isVisible())
        ui_.PaintBox1->repaint();
}

bool ResultsView::drawTestComparison(const QList<StoredTest> &clientTests, TestStats *lastLoaded,
                                     QString *failedColumn)
{
    leaveOverlays();
    // Between beginDrawing and endDrawing, endDrawing turns off every line of an earlier
    // comparison not drawn again.
    chart_->beginDrawing();
    hideLegendMarks();
    chart_->set3D(false);

    // Tests are looked up by codeTest; of tests with equal codes the last one in the list is kept.
    QHash<int, const StoredTest *> byCode;
    for (const StoredTest &t : clientTests)
        byCode.insert(t.codeTest, &t);

    QListWidget *list = ui_.CheckListBox1;
    // One slot per entry; 0 means the entry has no line.
    entryLine_ = QList<int>(list->count(), 0);
    int k = 1;
    // Lines are numbered 1..20 in list order over the ticked entries that still have a test; ticks
    // after the twentieth line get none.
    for (int j = 0; j < list->count() && k <= kMaxComparedTests; ++j) {
        const QListWidgetItem *item = list->item(j);
        if (item->checkState() != Qt::Checked)
            continue;
        const StoredTest *test = byCode.value(item->data(Qt::UserRole).toInt());
        if (!test)
            continue; // the test is gone: its entry gets no line
        TestStats stats;
        // On a failed load endDrawing still runs, so the lines drawn so far stay and the rest go
        // off; the marks stay hidden and failedColumn is as LoadTestValues left it.
        if (!LoadTestValues(RowReaderOf(*test), stats, kCorridorPercent, failedColumn)) {
            chart_->endDrawing();
            return false;
        }
        chart_->drawComparisonLine(k, stats);
        entryLine_[j] = k;
        // lastLoaded ends with the statistics of the last line drawn and is untouched when no line
        // is drawn.
        if (lastLoaded)
            *lastLoaded = stats;
        ++k;
    }
    chart_->endDrawing();
    setLegend(false, true);
    // The marks are coloured only after entryLine_ is complete.
    showLegendMarks();
    return true;
}

bool ResultsView::draw120Charts(int k, const DotsRowReader &row, const QStringList &dotNames, const QString &leftText,
                                const QString &rightText, QString *failedColumn)
{
    const std::optional<Pair120Data> pair = Build120Pair(k, row, dotNames, leftText, rightText, failedColumn);
    // When a column holds no value, nothing on the page changes.
    if (!pair)
        return false;
    ui_.Chart2->show();
    ui_.Chart3->show();
    ui_.Chart4->show();
    ui_.Chart5->show();
    // The chart below turns off its axes as well.
    chart_->switchAllOff(false); // nothing of the chart below shows between the four
    hideLegendMarks();
    ui_.PaintBox1->hide();
    setLegend(false, false);
    chart120(2).show(pair->chart2);
    chart120(3).show(pair->chart3);
    chart120(5).show(pair->chart5);
    chart120(4).show(pair->chart4);
    return true;
}

void ResultsView::fillTestDates(const QList<StoredTest> &clientTests)
{
    QListWidget *list = ui_.CheckListBox1;
    list->clear();
    entryLine_.clear();
    hideLegendMarks();
    filling_ = true;
    for (const StoredTest &t : clientTests) {
        auto *item = new QListWidgetItem(TestDateText(t.testDate));
        item->setToolTip(item->text());
        // The test's code travels in the item's UserRole; drawTestComparison, tickedTestCodes and
        // removeTestEntry read it back.
        item->setData(Qt::UserRole, t.codeTest);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(0, 13));
        list->addItem(item);
    }
    filling_ = false;
}

QList<int> ResultsView::tickedTestCodes() const
{
    // Codes come in list order, one per ticked entry.
    QList<int> out;
    const QListWidget *list = ui_.CheckListBox1;
    for (int j = 0; j < list->count(); ++j) {
        if (list->item(j)->checkState() == Qt::Checked)
            out.append(list->item(j)->data(Qt::UserRole).toInt());
    }
    return out;
}

void ResultsView::removeTestEntry(int codeTest)
{
    QListWidget *list = ui_.CheckListBox1;
    filling_ = true;
    // Going backwards, removing entry j shifts only entries already visited; every entry with the
    // code goes, and entryLine_ loses the same index so it stays aligned with the list.
    for (int j = list->count() - 1; j >= 0; --j) {
        if (list->item(j)->data(Qt::UserRole).toInt() != codeTest)
            continue;
        delete list->takeItem(j);
        if (j < entryLine_.size())
            entryLine_.removeAt(j);
    }
    filling_ = false;
    // Entries below the removed ones moved up, so the marks are placed again.
    placeLegendMarks();
}

int ResultsView::lineOfEntry(int j) const
{
    // Any index outside entryLine_ has no line.
    return j >= 0 && j < entryLine_.size() ? entryLine_[j] : 0;
}

void ResultsView::showLegendMarks()
{
    for (int j = 0; j < int(marks_.size()); ++j) {
        const int line = lineOfEntry(j);
        // Entries without a line keep their old colour, but placeLegendMarks hides their marks.
        if (line > 0)
            marks_[size_t(j)]->setColor(ComparisonColor(line));
    }
    marksShown_ = true;
    placeLegendMarks();
}

void ResultsView::hideLegendMarks()
{
    marksShown_ = false;
    for (LegendMark *m : marks_)
        m->hide();
}

void ResultsView::placeLegendMarks()
{
    // Mark j stands right of the list, beside entry j, and follows the list when it
    // scrolls; a mark whose entry is out of sight is hidden.
    QListWidget *list = ui_.CheckListBox1;
    QWidget *column = list->parentWidget();
    // geometry() is in the parent's coordinates, so the marks stand 3 px right of the list's right
    // edge.
    const int left = list->geometry().right() + 3;
    const QRect viewport = list->viewport()->rect();
    for (int j = 0; j < int(marks_.size()); ++j) {
        LegendMark *mark = marks_[size_t(j)];
        if (!marksShown_ || lineOfEntry(j) == 0 || j >= list->count() || list->isHidden()) {
            mark->hide();
            continue;
        }
        const QRect r = list->visualItemRect(list->item(j));
        // A mark shows only while the centre of its entry lies inside the viewport, so
        // half-scrolled entries lose it.
        if (!viewport.contains(r.center())) {
            mark->hide();
            continue;
        }
        // Centred on the entry: for a 13 px entry and a 10 px mark the mark stands 1 px below the
        // entry's top.
        const QPoint at = list->viewport()->mapTo(column, QPoint(0, r.top() + (r.height() - mark->height()) / 2));
        mark->move(left, at.y());
        mark->show();
        mark->raise();
    }
}

bool ResultsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui_.CheckListBox1) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        // LayoutRequest arrives when entries are laid out anew, which moves them.
        case QEvent::LayoutRequest:
            placeLegendMarks();
            break;
        case QEvent::Hide:
            // marksShown_ stays as it was, so the next Show places the marks again.
            for (LegendMark *m : marks_)
                m->hide();
            break;
        default:
            break;
        }
    }
    // Events pass on to the list unchanged.
    return QObject::eventFilter(watched, event);
}

void ResultsView::setMeridianPairs(const QString &meridianText)
{
    const QSignalBlocker quiet(ui_.spSkinComboBox3); // filling is no choice of the practitioner
    ui_.spSkinComboBox3->clear();
    ui_.spSkinComboBox3->addItems(MeridianPairItems(meridianText));
    // The first item, the language text itself, is chosen after each fill.
    ui_.spSkinComboBox3->setCurrentIndex(0);
}

} // namespace eval
