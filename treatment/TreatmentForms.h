#pragma once
// Windows of treatment planning.

#include "core/FormOnFirstUse.h"

#include <QDialog>
#include <cstdint>

class QScrollArea;
class TCanvasImage;

// The colour table: a small borderless window showing the palette as 16 rows of 14 cells.
// The planner's swatch opens it below itself; hovering frames a cell, a click gives that
// cell's colour to the swatch and closes the window, and so does any click elsewhere.
class TFormCTab : public QDialog {
    Q_OBJECT
public:
    explicit TFormCTab(QWidget *parent = nullptr);

    QScrollArea *ScrollBox1;
    TCanvasImage *Image1;
    // The colour of the cell hovered last (clBtnFace for an empty entry).
    uint32_t TableHoverColor;

    void FormCreate();
    void FormDeactivate();
    // Draws the palette into Image1.
    void DrawColorTable();
    void Image1MouseMove(QPoint pos);
    void Image1Click();

protected:
    void changeEvent(QEvent *e) override;
};

extern FormOnFirstUse<TFormCTab> FormCTab;

// Draws the cells of the palette MAINCOLOR into a picture control, on a fresh canvas of the
// given background (the colour table and the planner's palette image).
void DrawPaletteImage(TCanvasImage *image, const QColor &background);
