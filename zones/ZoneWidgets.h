#pragma once
// Small controls of the zone-diagnostics pages, made at run time: clickable labels and
// pictures, the point boxes, the scaled page picture of zone testing, the reading trace and
// the bar chart of all points; and the pictures they show. Point markers are shapes
// (treatment/Shape.h).

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <cstdint>

class QAbstractScrollArea;
class QPlainTextEdit;

namespace zones {

// A label (text or picture) that reports a mouse press.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *e) override;
};

// A point's box: a caption row (number, name, prescription icon) over the description
// memo, which fills the rest of the box. In the editor's list a press on the caption row
// rolls the box up (caption row only, kRolledHeight) or down (kExpandedHeight).
class PointBox : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 369;
    static constexpr int kExpandedHeight = 90;
    static constexpr int kRolledHeight = 21;

    explicit PointBox(QWidget *parent = nullptr);
    void setNumber(int number);
    void setCaption(const QString &name);
    QString caption() const;
    // The description as stored (CR LF line breaks) in and out of the memo (LF).
    void setDescription(const QString &stored);
    QString description() const;
    void setRolled(bool rolled);
    bool isRolled() const { return rolled_; }
    QPlainTextEdit *memo() const { return memo_; }
    ClickLabel *icon() const { return icon_; }
    QLabel *numberLabel() const { return number_; }

signals:
    void pressed();       // the box was pressed (outside its memo and icon)
    void rollRequested(); // the caption row was pressed

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QLabel *number_;
    QLabel *caption_;
    ClickLabel *icon_;
    QPlainTextEdit *memo_;
    bool rolled_ = false;
};

// Zone testing's page picture: drawn at the top left, scaled by one factor that keeps its
// proportions and fits it into the widget.
class ScaledPicture : public QWidget {
    Q_OBJECT
public:
    explicit ScaledPicture(QWidget *parent = nullptr);
    void setPicture(const QImage &image);
    const QImage &picture() const { return image_; }
    // The factor of a picture of size picture shown in an area of size area (zones::FitFactor).
    static float FitFactor(QSize picture, QSize area);
    float fitFactor() const { return FitFactor(image_.size(), size()); }

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QImage image_;
};

// The reading trace of zone testing: a 200 x 105 picture over a background, drawn line by
// line as samples come.
class TraceBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 105;
    explicit TraceBox(QWidget *parent = nullptr);
    // The background drawn over the trace (erasing it); the pen moves to (0, 105).
    void clear();
    void lineTo(int x, int y);
    QPoint penPosition() const { return pen_; }
    const QImage &image() const { return image_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage background_;
    QImage image_;
    QPoint pen_{0, kHeight};
};

// The bar chart of all points: one bar per x from 0, x axis 0 to at least 100 (25 px per
// unit), values 0 to 100 (taller bars are cut at the top), each bar with its label.
class ZoneBarChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kUnit = 25;
    explicit ZoneBarChart(QWidget *parent = nullptr);
    void clear();
    void setBar(int x, int value, const QString &label);
    void removeBar(int x);
    int barCount() const { return int(bars_.size()); }
    bool hasBar(int x) const { return bars_.contains(x); }
    int value(int x) const { return bars_.value(x).value; }
    QString label(int x) const { return bars_.value(x).label; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    struct Bar {
        int value = 0;
        QString label;
    };
    void updateWidth();
    QMap<int, Bar> bars_;
};

// Gives a scroll area and its two scroll bars names that assistive technology reads.
void NameScrollArea(QAbstractScrollArea *area, std::function<QString()> name);
// Names a point's marker after the point (for assistive technology and as its tip).
void NamePointMarker(QWidget *marker, const QString &name);
// Hides the controls at once and deletes them later (they may be in a handler of theirs);
// null ones are skipped.
void DiscardWidgets(const QList<QWidget *> &widgets);

// A list of points (owning pointers) whose boxes stand one under another. Points without a
// box are skipped.
// Moves the boxes of the points after `after` in the list by dy.
template <class Points> void MoveBoxesAfter(const Points &points, const void *after, int dy)
{
    bool later = false;
    for (const auto &q : points) {
        if (q.get() == after)
            later = true;
        else if (later && q->Box)
            q->Box->move(0, q->Box->y() + dy);
    }
}
// The height the boxes take: the lowest box's bottom + 1 (0 without boxes).
template <class Points> int BoxesBottom(const Points &points)
{
    int bottom = 0;
    for (const auto &p : points) {
        if (p->Box)
            bottom = std::max(bottom, p->Box->geometry().bottom() + 1);
    }
    return bottom;
}

// The pictures: the five signals of the signal choice (kind 1 to 5; a null pixmap for any
// other kind), the gear with a check mark of a prescription icon, the editor's picture
// background and the background of the reading trace.
QPixmap SignalPicture(int kind);
QPixmap PrescriptionIcon();
QPixmap EditorBackground(QSize size);
QImage TraceBackground();

} // namespace zones
