/*
 * Implements the zone pages' run-time controls and draws their pictures in code. PointBox places
 * its number, caption, icon and memo in resizeEvent, so every resize, including the one in
 * setRolled, lays them out again. ScaledPicture paints its image at the factor from
 * zones::FitFactor and emits resized on each resize. TraceBox draws segments into its own copy of
 * the background and keeps the pen between calls. ZoneBarChart keeps its bars in a map keyed by x
 * and widens itself to the highest key; the free helpers name controls for assistive technology or
 * discard them deferred.
 */
#include "zones/ZoneWidgets.h"

#include "core/LanguageTexts.h"
#include "platform/WinColor.h"
#include "zones/MarkerPlaces.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <cmath>

namespace zones {

// ---- ClickLabel ---------------------------------------------------------------------------

ClickLabel::ClickLabel(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mousePressEvent(QMouseEvent *e)
{
    // Accepting the press stops it from propagating to the parent, so a click on a PointBox's icon
    // does not also make the box emit pressed.
    e->accept();
    emit clicked();
}

// ---- PointBox -----------------------------------------------------------------------------

PointBox::PointBox(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    number_ = new QLabel(this);
    number_->setAlignment(Qt::AlignCenter);
    caption_ = new QLabel(this);
    caption_->setAlignment(Qt::AlignCenter);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    icon_ = new ClickLabel(this);
    icon_->setScaledContents(true);
    icon_->setPixmap(PrescriptionIcon());
    memo_ = new QPlainTextEdit(this);
    memo_->setCursor(Qt::IBeamCursor);
    // The resize runs resizeEvent, which lays out the children; the box starts expanded, so the
    // memo is visible.
    resize(kWidth, kExpandedHeight);
}

void PointBox::resizeEvent(QResizeEvent *)
{
    const int w = width();
    number_->setGeometry(1, 2, 25, 17);
    // The caption gets the width between the 28 px number column and the 26 px icon column, e.g.
    // 369 - 28 - 26 = 315 at the default width; std::max keeps it from going negative when the box
    // is narrower.
    caption_->setGeometry(28, 2, std::max(0, w - 28 - 26), 17);
    icon_->setGeometry(w - 24, 1, 20, 20);
    // The memo fills everything below the caption row; at the rolled height this is 0 px.
    memo_->setGeometry(0, kRolledHeight, w, std::max(0, height() - kRolledHeight));
}

void PointBox::setNumber(int number)
{
    number_->setText(QString::number(number));
}

void PointBox::setCaption(const QString &name)
{
    caption_->setText(name);
    memo_->setAccessibleName(LangText("DescriptionOfPoint", "Description of %1").arg(name));
}

QString PointBox::caption() const
{
    return caption_->text();
}

void PointBox::setDescription(const QString &stored)
{
    QString s = stored;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    memo_->setPlainText(s);
}

QString PointBox::description() const
{
    // Bringing every break to LF first keeps breaks that are already CR LF from ending up as CR CR
    // LF in the next step, e.g. "a\r\nb\nc" becomes "a\r\nb\r\nc".
    QString s = memo_->toPlainText();
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(u'\n', QLatin1String("\r\n"));
    return s;
}

void PointBox::setRolled(bool rolled)
{
    rolled_ = rolled;
    memo_->setVisible(!rolled);
    // The resize calls resizeEvent, so the memo's geometry follows the new height.
    resize(width(), rolled ? kRolledHeight : kExpandedHeight);
}

void PointBox::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    emit pressed();
    // Only presses within the top 21 px ask to roll; lower presses on the frame emit pressed only.
    if (e->position().y() < kRolledHeight)
        emit rollRequested();
}

// ---- ScaledPicture ------------------------------------------------------------------------

ScaledPicture::ScaledPicture(QWidget *parent) : QWidget(parent) {}

void ScaledPicture::setPicture(const QImage &image)
{
    image_ = image;
    update();
}

float ScaledPicture::FitFactor(QSize picture, QSize area)
{
    return zones::FitFactor(picture, area);
}

void ScaledPicture::paintEvent(QPaintEvent *)
{
    // A factor of zero or below paints nothing.
    const float f = fitFactor();
    if (f <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is drawn from the top left at the scaled size, e.g. 400 x 300 at 0.5 fills 200 x
    // 150.
    p.drawImage(QRectF(0, 0, image_.width() * double(f), image_.height() * double(f)), image_);
}

void ScaledPicture::resizeEvent(QResizeEvent *)
{
    emit resized();
}

// ---- TraceBox -----------------------------------------------------------------------------

TraceBox::TraceBox(QWidget *parent) : QWidget(parent), background_(TraceBackground())
{
    setFixedSize(kWidth, kHeight);
    clear();
}

void TraceBox::clear()
{
    // The trace is drawn on a premultiplied copy of the background, so antialiased lines blend;
    // copying the background again erases the whole trace.
    image_ = background_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    pen_ = QPoint(0, kHeight);
    update();
}

void TraceBox::lineTo(int x, int y)
{
    QPainter p(&image_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(plat::fromColorRef(0x0000FF), 2));
    // Each segment starts where the last one ended, in image pixels with y growing downward; after
    // clear the first starts at the bottom left.
    p.drawLine(pen_, QPoint(x, y));
    pen_ = QPoint(x, y);
    update();
}

void TraceBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

// ---- ZoneBarChart -------------------------------------------------------------------------

ZoneBarChart::ZoneBarChart(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(75);
    updateWidth();
}

void ZoneBarChart::clear()
{
    bars_.clear();
    updateWidth();
    update();
}

void ZoneBarChart::setBar(int x, int value, const QString &label)
{
    // QMap::insert replaces an existing bar at the same x.
    bars_.insert(x, Bar{value, label});
    updateWidth();
    update();
}

void ZoneBarChart::removeBar(int x)
{
    bars_.remove(x);
    update();
}

void ZoneBarChart::updateWidth()
{
    // The chart is at least 100 units wide; with a highest key of 120 it becomes 121 x 25 = 3025
    // px, otherwise 2500 px.
    const int units = std::max(100, bars_.isEmpty() ? 0 : bars_.lastKey() + 1);
    setFixedWidth(units * kUnit);
}

void ZoneBarChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QFont small = font();
    small.setPointSizeF(7);
    p.setFont(small);
    const int axisY = height() - 12;  // the x axis, its numbers below it
    const int top = 11;               // value 100; the labels stand above the bars
    p.setPen(QColor(0xb8, 0xbe, 0xc7));
    p.drawLine(0, axisY, width(), axisY);
    for (auto it = bars_.cbegin(); it != bars_.cend(); ++it) {
        const int x = it.key() * kUnit;
        const int v = std::clamp(it->value, 0, 100);
        // At the fixed height 75 the axis is at y 63, so 52 px span value 0 to 100; a value of 50
        // gives a 26 px bar, and out-of-range values are clamped first.
        const int h = (axisY - top) * v / 100;
        // The bar is inset 4 px on each side of its 25 px slot, 17 px wide.
        p.fillRect(QRect(x + 4, axisY - h, kUnit - 8, h), QColor(0x4a, 0x78, 0xb5));
        p.setPen(Qt::black);
        if (!it->label.isEmpty())
            p.drawText(QRect(x, axisY - h - 11, kUnit, 11), Qt::AlignCenter, it->label);
        p.setPen(QColor(0x55, 0x5d, 0x68));
        p.drawText(QRect(x, axisY + 1, kUnit, 11), Qt::AlignCenter, QString::number(it.key()));
    }
}

void NameScrollArea(QAbstractScrollArea *area, std::function<QString()> name)
{
    // name() is called inside the handler passed to FollowLanguage, so the texts come from the
    // callback whenever that handler runs, not from this call.
    FollowLanguage(area, [area, name = std::move(name)] {
        const QString n = name();
        area->setAccessibleName(n);
        area->verticalScrollBar()->setAccessibleName(LangText("VerticalScrollBarName", "%1, vertical").arg(n));
        area->horizontalScrollBar()->setAccessibleName(LangText("HorizontalScrollBarName", "%1, horizontal").arg(n));
    });
}

void NamePointMarker(QWidget *marker, const QString &name)
{
    marker->setAccessibleName(LangText("PointMarker", "point %1").arg(name));
    marker->setToolTip(name);
}

void DiscardWidgets(const QList<QWidget *> &widgets)
{
    for (QWidget *w : widgets) {
        if (w) {
            // Hiding at once removes the control from view now, while deleteLater frees it only
            // after control returns to the event loop.
            w->hide();
            w->deleteLater();
        }
    }
}

// ---- Pictures -----------------------------------------------------------------------------

QPixmap SignalPicture(int kind)
{
    // Kinds outside 1 to 5 give a null pixmap.
    if (kind < 1 || kind > 5)
        return QPixmap();
    QPixmap pm(49, 29);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x30, 0x50), 2));
    switch (kind) {
    case 1: { // triangle
        const QPointF pts[] = {{24.5, 4}, {41, 25}, {8, 25}};
        p.drawPolygon(pts, 3);
        break;
    }
    case 2: // square
        p.drawRect(QRectF(14.5, 4.5, 20, 20));
        break;
    case 3: { // "user"
        p.drawRect(QRectF(4.5, 4.5, 40, 20));
        QFont f = p.font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(4.5, 4.5, 40, 20), Qt::AlignCenter, QStringLiteral("user"));
        break;
    }
    case 4: { // zigzag
        QPainterPath path(QPointF(3, 22));
        for (int i = 0; i < 6; ++i)
            path.lineTo(QPointF(3 + 7.2 * (i + 1), i % 2 == 0 ? 6 : 22));
        p.drawPath(path);
        break;
    }
    case 5: { // one arch of a sine curve
        QPainterPath path(QPointF(4, 24));
        for (int i = 1; i <= 40; ++i)
            path.lineTo(QPointF(4 + i, 24 - 19 * std::sin(M_PI * i / 40.0)));
        p.drawPath(path);
        break;
    }
    }
    return pm;
}

QPixmap PrescriptionIcon()
{
    QPixmap pm(21, 21);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A gear: teeth around a ring.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6b, 0x73, 0x80));
    // The painter's origin moves to the gear's centre; each tooth runs from radius 4.5 to 8.5, and
    // eight 45 degree turns bring the rotation back to the start.
    p.translate(9, 9);
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-1.6, -8.5, 3.2, 4));
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 6, 6);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 2.4, 2.4);
    // The check mark is drawn in plain pixmap coordinates, free of the gear's translation and
    // rotation.
    p.resetTransform();
    // A green check mark at the lower right.
    p.setPen(QPen(QColor(0x1e, 0x9e, 0x3a), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF check[] = {{10.5, 14.5}, {13.5, 18}, {19.5, 10}};
    p.drawPolyline(check, 3);
    return pm;
}

QPixmap EditorBackground(QSize size)
{
    QPixmap pm(size);
    pm.fill(QColor(0xf4, 0xf6, 0xf8));
    QPainter p(&pm);
    p.setPen(QColor(0xe2, 0xe6, 0xeb));
    for (int x = 0; x < size.width(); x += 20)
        p.drawLine(x, 0, x, size.height());
    for (int y = 0; y < size.height(); y += 20)
        p.drawLine(0, y, size.width(), y);
    return pm;
}

QImage TraceBackground()
{
    QImage img(TraceBox::kWidth, TraceBox::kHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QColor(0xe3, 0xe7, 0xec));
    for (int v = 0; v <= 100; v += 20)
        p.drawLine(0, TraceBox::kHeight - v, TraceBox::kWidth, TraceBox::kHeight - v);
    for (int x = 0; x <= TraceBox::kWidth; x += 20)
        p.drawLine(x, 0, x, TraceBox::kHeight);
    return img;
}

} // namespace zones
