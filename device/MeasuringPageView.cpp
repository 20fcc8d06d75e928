/*
 * Drives the measuring page's widgets through plain calls. Setup creates an item for every grid
 * cell, marks the letter and header cells as fixed, loads the hand pictures and attaches the live
 * chart. Cell writes and selection all pass a column and row bounds check, so any cell outside a
 * grid is ignored. ShowMeasuringPoint stores the picture and point position of the marker
 * SelectPoint as dynamic properties. LayoutHandPictures runs again on every resize of Shape1
 * through an event filter, rescales the pictures and moves the marker from those properties.
 */
#include "device/MeasuringPageView.h"

#include "core/SharedTypes.h"
#include "device/HandPictures.h"
#include "platform/Folders.h"
#include "platform/WinColor.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QSignalBlocker>
#include <QVariant>
#include <algorithm>

namespace {

// The grids are read-only and follow only the mouse and the program: arrow keys are eaten.
class ArrowKeyFilter : public QObject {
public:
    using QObject::QObject;
    // Returning true consumes the key press before the grid sees it, so these keys never move the
    // current cell. Every other event, key or not, passes on to the base filter.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Tab:
                return true;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Shape1 scales its pictures, and the marker with them, whenever it changes size.
class HandAreaResizer : public QObject {
public:
    // Keeps a reference to the page's Ui, which must outlive this filter; setup parents the filter
    // to Shape1, so it is deleted with Shape1.
    HandAreaResizer(Ui::MeasuringPage &ui, QObject *parent) : QObject(parent), ui_(ui) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt has already set the new size when the resize event is sent, so the layout reads the
        // new width and height. The event is not consumed, so Shape1 still handles it.
        if (event->type() == QEvent::Resize)
            LayoutHandPictures(ui_);
        return QObject::eventFilter(watched, event);
    }

private:
    Ui::MeasuringPage &ui_;
};

// Shading of the fixed cells (letters and headers); those cells also lose the selectable flag in
// setFixed.
const QColor kFixedColor(0xE4, 0xE4, 0xE4);
// Dynamic property names on SelectPoint: the picture and the x and y of the point shown last,
// which LayoutHandPictures reads back.
const char *const kMarkerPicture = "q7MarkerPicture";
const char *const kMarkerX = "q7MarkerX";
const char *const kMarkerY = "q7MarkerY";

// Takes the column before the row, the reverse of QTableWidget. On first use it creates a centred
// item that is enabled and selectable but not editable. Out of range answers null, e.g. col 6 on a
// six-column grid, and every caller then skips the cell.
QTableWidgetItem *cellItem(QTableWidget *grid, int col, int row)
{
    if (row < 0 || row >= grid->rowCount() || col < 0 || col >= grid->columnCount())
        return nullptr;
    QTableWidgetItem *item = grid->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row, col, item);
    }
    return item;
}

// A fixed cell stays enabled but can no longer be selected, and it is shaded and bold; an
// out-of-range cell is skipped.
void setFixed(QTableWidget *grid, int col, int row, const QString &text)
{
    if (QTableWidgetItem *item = cellItem(grid, col, row)) {
        item->setText(text);
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(kFixedColor);
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
    }
}

QTableWidget *gridOf(Ui::MeasuringPage &ui, MeasuringGrid grid)
{
    // Any value other than LStringGrid maps to StringGrid120; RStringGrid is reached only from
    // setup.
    return grid == MeasuringGrid::LStringGrid ? ui.LStringGrid : ui.StringGrid120;
}

QLabel *pictureLabel(Ui::MeasuringPage &ui, HandPicture picture)
{
    switch (picture) {
    case HandPicture::InL: return ui.InL;
    case HandPicture::InR: return ui.InR;
    case HandPicture::YanL: return ui.YanL;
    case HandPicture::YanR: return ui.YanR;
    }
    // Reached only for a value outside the four enumerators, such as an out-of-range int cast to
    // HandPicture; it falls back to InL.
    return ui.InL;
}

} // namespace

void SetupMeasuringPage(Ui::MeasuringPage &ui, LiveChart &chart)
{
    for (QTableWidget *grid : {ui.LStringGrid, ui.RStringGrid, ui.StringGrid120}) {
        // The filter is parented to its grid, so each grid owns and deletes its own filter.
        grid->installEventFilter(new ArrowKeyFilter(grid));
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int col = 0; col < grid->columnCount(); ++col)
                cellItem(grid, col, row);
    }
    // Row 0 is the header row: its letter cells are fixed and empty, and ShowMeasuringHeaders
    // fills columns 1, 2, 4 and 5. Rows 1..6 get the letter GridMeridianOrder gives, with true for
    // LStringGrid's column 0 and false for its column 3 and RStringGrid's column 0. RStringGrid's
    // column 1 is fixed and blank on every row.
    for (int row = 0; row <= 6; ++row) {
        setFixed(ui.LStringGrid, 0, row, row == 0 ? QString() : QString(QLatin1Char(GridMeridianOrder(row, true))));
        setFixed(ui.LStringGrid, 3, row, row == 0 ? QString() : QString(QLatin1Char(GridMeridianOrder(row, false))));
        setFixed(ui.RStringGrid, 0, row, row == 0 ? QString() : QString(QLatin1Char(GridMeridianOrder(row, false))));
        setFixed(ui.RStringGrid, 1, row, QString());
    }
    ShowMeasuringHeaders(ui, QStringLiteral("L"), QStringLiteral("R"));
    // Starts on the yin left quadrant, which also writes the letters of StringGrid120's column 0.
    ShowMeasuringQuadrant(ui, true, true);

    for (HandPicture h : {HandPicture::InL, HandPicture::InR, HandPicture::YanL, HandPicture::YanR}) {
        QLabel *label = pictureLabel(ui, h);
        // A missing file gives a null pixmap and an empty label, without any error.
        label->setPixmap(QPixmap(plat::programDir() + u'/' + HandPictureFile(h)));
    }
    ui.SelectPoint->raise();
    chart.attach(ui.Chart1);
    ShowSecondsLabels(ui, chart);
    // The method and quadrant buttons down show plainly which test and quadrant are current.
    for (QPushButton *b : {ui.spSkinSpeedButton14, ui.spSkinSpeedButton20, ui.InDiagButton1, ui.YangDiagButton1,
                           ui.InDiagButton2, ui.YangDiagButton2})
        b->setStyleSheet(QStringLiteral("QPushButton:checked { background-color: #cddcf0; border: 1px solid #4a78b5;"
                                        " border-radius: 4px; padding: 3px 10px; }"));
    // The pictures are laid out once here, because the filter installed next reacts only to later
    // resizes.
    ShowMeasuringMode(ui, 1);
    LayoutHandPictures(ui);
    ui.Shape1->installEventFilter(new HandAreaResizer(ui, ui.Shape1));
}

void ShowMeasuringHeaders(Ui::MeasuringPage &ui, const QString &shortLeft, const QString &shortRight)
{
    setFixed(ui.LStringGrid, 1, 0, shortLeft);
    setFixed(ui.LStringGrid, 4, 0, shortLeft);
    setFixed(ui.LStringGrid, 2, 0, shortRight);
    setFixed(ui.LStringGrid, 5, 0, shortRight);
}

void ShowSecondsLabels(Ui::MeasuringPage &ui, LiveChart &chart)
{
    // Reads the captions from the labels at call time, so the labels' texts must already be set.
    chart.setSecondsLabels(ui.Label11->text(), ui.Label10->text(), ui.Label8->text());
}

void ShowMeasuringCell(Ui::MeasuringPage &ui, MeasuringGrid grid, int col, int row, const QString &text)
{
    // Only the text changes; the flags and shading stay, so a fixed cell stays fixed.
    if (QTableWidgetItem *item = cellItem(gridOf(ui, grid), col, row))
        item->setText(text);
}

void SelectMeasuringCell(Ui::MeasuringPage &ui, MeasuringGrid grid, int col, int row)
{
    QTableWidget *g = gridOf(ui, grid);
    // An out-of-range cell leaves the current cell unchanged.
    if (row >= 0 && row < g->rowCount() && col >= 0 && col < g->columnCount())
        g->setCurrentCell(row, col);
}

void ShowMeasuringMode(Ui::MeasuringPage &ui, int diagMode)
{
    // Every mode other than 2 shows the 24-point box, e.g. 0 or 3.
    const bool many = diagMode == 2;
    ui.measuringGrid24Box->setVisible(!many);
    ui.measuringGrid120Box->setVisible(many);
    ui.spSkinSpeedButton14->setChecked(!many);
    ui.spSkinSpeedButton20->setChecked(many);
}

void ShowMeasuringQuadrant(Ui::MeasuringPage &ui, bool yin, bool left)
{
    QPushButton *buttons[4] = {ui.InDiagButton1, ui.YangDiagButton1, ui.InDiagButton2, ui.YangDiagButton2};
    // QuadrantNumber must answer 0..3 in the order of this array. Only the matching button is
    // checked here; the others are not unchecked.
    buttons[QuadrantNumber(yin, left)]->setChecked(true);
    // Rows 0..5 take the letters of rows 1..6 of the order, because StringGrid120 has no header
    // row.
    for (int row = 0; row <= 5; ++row)
        setFixed(ui.StringGrid120, 0, row, QString(QLatin1Char(GridMeridianOrder(row + 1, yin))));
}

double MeasuringHandScale(const Ui::MeasuringPage &ui)
{
    return HandScale(ui.Shape1->width(), ui.Shape1->height());
}

void LayoutHandPictures(Ui::MeasuringPage &ui)
{
    const double s = MeasuringHandScale(ui);
    const int w = RoundToInt(s * kHandPictureWidth);
    const int h = RoundToInt(s * kHandPictureHeight);
    // Centres the pair across Shape1. When Shape1 is narrower than 2*w, the left edge stays at 0
    // and the second picture reaches past Shape1's right edge.
    const int left = std::max(0, (ui.Shape1->width() - 2 * w) / 2);
    // The yin and yang pictures of one hand share a rectangle; ShowMeasuringPoint shows only one
    // pair at a time.
    ui.InR->setGeometry(left, 0, w, h);
    ui.YanR->setGeometry(left, 0, w, h);
    ui.InL->setGeometry(left + w, 0, w, h);
    ui.YanL->setGeometry(left + w, 0, w, h);
    // The marker of the point shown last follows the pictures.
    const QVariant picture = ui.SelectPoint->property(kMarkerPicture);
    // The property stays invalid until ShowMeasuringPoint has run, so layouts before that leave
    // the marker where it is.
    if (picture.isValid()) {
        const QLabel *on = pictureLabel(ui, HandPicture(picture.toInt()));
        // The marker's place comes from the picture's current origin, the scale and the stored
        // point coordinates.
        const MarkerPlace m = PlaceMarker(HandPicture(picture.toInt()), on->x(), on->y(), s,
                                          ui.SelectPoint->property(kMarkerX).toInt(), ui.SelectPoint->property(kMarkerY).toInt());
        ui.SelectPoint->move(m.left, m.top);
    }
}

void ShowMeasuringPoint(Ui::MeasuringPage &ui, const TDotPoint &dot, HandPicture picture, const QString &pointText,
                        const QString &meridianText, const QString &energyText)
{
    const bool yin = PictureIsYin(picture);
    ui.InL->setVisible(yin);
    ui.InR->setVisible(yin);
    ui.YanL->setVisible(!yin);
    ui.YanR->setVisible(!yin);
    // The properties are set before the layout, so the same call already places the marker for the
    // new point; it is then raised above the pictures.
    ui.SelectPoint->setProperty(kMarkerPicture, int(picture));
    ui.SelectPoint->setProperty(kMarkerX, dot.x);
    ui.SelectPoint->setProperty(kMarkerY, dot.y);
    LayoutHandPictures(ui);
    ui.SelectPoint->raise();
    const QString gap = QStringLiteral("   ");
    ui.Label13->setText(pointText + gap + dot.name);
    ui.Label14->setText(meridianText + gap + dot.meridian);
    ui.Label15->setText(energyText + gap + dot.energy);
}

void ShowMarkerColor(Ui::MeasuringPage &ui, uint32_t colorRef)
{
    // name() gives the #rrggbb form that the style sheet takes.
    ui.SelectPoint->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #000000; border-radius: 5px;")
                                      .arg(plat::fromColorRef(colorRef).name()));
}

void FillDeviceCombo(Ui::MeasuringPage &ui, const DeviceList &list)
{
    // Blocks the combo's signals until the function returns, so clearing, refilling and choosing
    // the item never call the change handler.
    const QSignalBlocker block(ui.spSkinComboBox5);
    ui.spSkinComboBox5->clear();
    ui.spSkinComboBox5->addItems(list.items);
    ui.spSkinComboBox5->setCurrentIndex(list.selected);
}
