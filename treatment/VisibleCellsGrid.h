#pragma once
// A string grid whose cells are visible to assistive technology only while the grid itself is
// on the screen. Qt's accessible cells judge whether they show by their place in the grid
// alone, so the cells of a grid on a hidden page would read as showing to screen readers: a
// cell of this grid has no place (an empty visual rectangle) while the grid is not shown.

#include <QTableWidget>

class TVisibleCellsGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

    QRect visualRect(const QModelIndex &index) const override
    {
        return isVisible() ? QTableWidget::visualRect(index) : QRect();
    }
};
