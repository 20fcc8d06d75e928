#include "platform/VisibleCells.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QStyleOptionComboBox>
#include <QStyleOptionMenuItem>

#include <optional>

namespace {

// The list of a combo box, drawn as Qt draws a combo box's own list: in the box's font, the
// whole row marked when chosen, as wide as the list, on the menu's ground where the box's
// style shows its list as a menu.
class ComboList : public TVisibleCells<QListView> {
public:
    explicit ComboList(QComboBox *combo) : TVisibleCells<QListView>(combo), combo_(combo) {}

protected:
    void initViewItemOption(QStyleOptionViewItem *option) const override
    {
        TVisibleCells<QListView>::initViewItemOption(option);
        option->showDecorationSelected = true;
        if (combo_)
            option->font = combo_->font();
    }

    void resizeEvent(QResizeEvent *event) override
    {
        resizeContents(viewport()->width(), contentsSize().height());
        TVisibleCells<QListView>::resizeEvent(event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        if (combo_ && listIsAMenu()) {
            QStyleOptionMenuItem ground;
            ground.initFrom(this);
            ground.palette = palette();
            ground.state = QStyle::State_None;
            ground.checkType = QStyleOptionMenuItem::NotCheckable;
            ground.menuItemType = QStyleOptionMenuItem::EmptyArea;
            ground.menuRect = event->rect();
            ground.maxIconWidth = 0;
            ground.reservedShortcutWidth = 0;
            QPainter painter(viewport());
            combo_->style()->drawControl(QStyle::CE_MenuEmptyArea, &ground, &painter, this);
        }
        TVisibleCells<QListView>::paintEvent(event);
    }

private:
    bool listIsAMenu() const
    {
        QStyleOptionComboBox box;
        box.initFrom(combo_);
        box.editable = combo_->isEditable();
        return combo_->style()->styleHint(QStyle::SH_ComboBox_Popup, &box, combo_);
    }

    QPointer<QComboBox> combo_;
};

} // namespace

TVisibleCellsComboBox::TVisibleCellsComboBox(QWidget *parent) : QComboBox(parent)
{
    // The box's own list goes; the way its style draws the items stays.
    QAbstractItemView *own = view();
    QAbstractItemDelegate *drawer = own->itemDelegate();
    drawer->setParent(this);
    auto *list = new ComboList(this);
    list->setTextElideMode(own->textElideMode());
    setView(list);
    setItemDelegate(drawer);
}

void TVisibleCellsComboBox::showPopup()
{
    // The list is measured and placed before it shows.
    std::optional<TVisibleCells<QListView>::Placing> placing;
    if (const auto *list = dynamic_cast<const TVisibleCells<QListView> *>(view()))
        placing.emplace(list);
    QComboBox::showPopup();
}
