/*
 * A popup colour table that FormCTab creates on first use. The constructor puts a canvas image in
 * a scroll area, draws the palette, and sends the image's mouse moves and left-button releases to
 * the hover and click handlers. Hovering redraws the table, frames one cell and stores its colour.
 * A click passes that colour to Form1's swatch and hides the window, which also hides whenever it
 * loses activation.
 */
#include "treatment/TreatmentForms.h"

#include "core/Form1.h"
#include "core/SmallFiles.h"
#include "treatment/CanvasImage.h"
#include "treatment/Palette.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>

FormOnFirstUse<TFormCTab> FormCTab("FormCTab");

TFormCTab::TFormCTab(QWidget *parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint), TableHoverColor(treat::clBtnFace)
{
    setObjectName(QStringLiteral("FormCTab"));
    setWindowTitle(QStringLiteral("Colour table"));
    setFixedSize(260, 140);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, treat::ScreenColor(treat::cl3DDkShadow));
    setPalette(pal);
    setAutoFillBackground(true);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setGeometry(0, 0, 260, 141);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Image1 = new TCanvasImage;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Colour table"));
    Image1->setToolTip(QStringLiteral("Colour table: click a colour for the next task"));
    Image1->setFixedSize(treat::kPaletteShownColumns * treat::kPaletteCellPitch,
                         treat::kPaletteRows * treat::kPaletteCellPitch + 1);
    ScrollBox1->setWidget(Image1);
    connect(Image1, &TCanvasImage::mouseMoved, this, &TFormCTab::Image1MouseMove);
    connect(Image1, &TCanvasImage::mouseReleased, this, [this](Qt::MouseButton b, QPoint pos) {
        if (b != Qt::LeftButton)
            return;
        // Hovers at the release point first, so a click with no prior move still takes the cell
        // under the pointer; outside every cell the last hovered colour, or clBtnFace, is given.
        Image1MouseMove(pos);
        Image1Click();
    });
    FormCreate();
}

void TFormCTab::FormCreate()
{
    DrawColorTable();
}

void DrawPaletteImage(TCanvasImage *image, const QColor &background)
{
    image->resetCanvas(background);
    QPainter p(&image->canvas());
    treat::DrawPaletteCells(p, MAINCOLOR);
    p.end();
    image->update();
}

void TFormCTab::DrawColorTable()
{
    DrawPaletteImage(Image1, treat::ScreenColor(treat::cl3DDkShadow));
}

void TFormCTab::Image1MouseMove(QPoint pos)
{
    const int index = treat::PaletteCellAt(pos.x(), pos.y());
    if (index < 0)
        return;
    // Redraws the plain table first, erasing the frame of the cell hovered before.
    DrawColorTable();
    QPainter p(&Image1->canvas());
    treat::DrawHoverCell(p, MAINCOLOR, index);
    p.end();
    TableHoverColor = treat::PaletteEntryColor(MAINCOLOR, index);
    Image1->update();
}

void TFormCTab::Image1Click()
{
    if (Form1)
        Form1->PaintSwatch(TableHoverColor);
    hide();
}

void TFormCTab::FormDeactivate()
{
    hide();
}

void TFormCTab::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // Hides the shown dialog as soon as another window takes activation, as on a click elsewhere.
    if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        FormDeactivate();
}
