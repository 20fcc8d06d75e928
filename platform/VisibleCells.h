#pragma once
// Grids, lists and combo boxes whose cells are visible to assistive technology only while
// they are on the screen.
//
// Qt's accessible cells judge whether they show by their place in the view alone: the cells
// of a grid on a page that is not shown, in a window that is closed, or in the list of a combo
// box that is not open would read as showing to screen readers. A cell of these views has no
// place (an empty visual rectangle) while its view is not shown; on the screen nothing
// changes. Every grid, list and combo box of the program is one of these (in the forms'
// .ui files they are custom widgets with this header); a list of check boxes has an interface
// of its own (platform/Accessibility.h).

#include <QComboBox>
#include <QListView>
#include <QListWidget>
#include <QTableView>
#include <QTableWidget>

template <class View>
class TVisibleCells : public View {
public:
    using View::View;

    QRect visualRect(const QModelIndex &index) const override
    {
        return this->isVisible() || placing_ ? View::visualRect(index) : QRect();
    }

    // While one lives, the cells keep their places though the view is not shown (a list
    // measured before it shows).
    class Placing {
    public:
        explicit Placing(const TVisibleCells *view) : view_(view), was_(view->placing_) { view_->placing_ = true; }
        ~Placing() { view_->placing_ = was_; }
        Placing(const Placing &) = delete;
        Placing &operator=(const Placing &) = delete;

    private:
        const TVisibleCells *view_;
        bool was_;
    };

private:
    mutable bool placing_ = false;
};

// A string grid (QTableWidget).
using TVisibleCellsGrid = TVisibleCells<QTableWidget>;
// A data-aware grid (a QTableView over a data set).
using TVisibleCellsTable = TVisibleCells<QTableView>;
// A list box (QListWidget).
using TVisibleCellsListBox = TVisibleCells<QListWidget>;

// A combo box whose list offers its items as showing only while the list is open. The list
// draws as the combo box's own list does.
class TVisibleCellsComboBox : public QComboBox {
public:
    explicit TVisibleCellsComboBox(QWidget *parent = nullptr);

    void showPopup() override;
};
