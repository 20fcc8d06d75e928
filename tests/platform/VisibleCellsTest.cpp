// The grids, lists and combo boxes whose cells are visible to assistive technology only while
// they are on the screen (platform/VisibleCells.h): what a screen reader is told as they are
// shown and hidden, and that on the screen they work as Qt's own.

#include "platform/VisibleCells.h"

#include <QAccessible>
#include <QStandardItemModel>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Whether a screen reader is told that the first cell (under iface) shows.
bool firstCellShowing(QAccessibleInterface *iface)
{
    for (int i = 0; iface && i < iface->childCount(); ++i) {
        QAccessibleInterface *cell = iface->child(i);
        if (cell && !cell->object() && cell->text(QAccessible::Name) == QLatin1String("Lu"))
            return !cell->state().invisible;
    }
    ADD_FAILURE() << "no cell Lu";
    return false;
}

// A window with a page holding one view of each kind.
struct Window {
    QWidget window;
    QWidget *page = new QWidget(&window);

    Window()
    {
        window.resize(300, 200);
        page->setGeometry(0, 0, 300, 200);
    }
};

} // namespace

// Each kind of view says its cells show while it shows, and hidden with it: never shown, its
// page hidden, itself hidden, its window closed.
TEST(VisibleCells, CellsReadHiddenWhileTheirViewIsNotShown)
{
    struct Kind {
        const char *what;
        std::function<QAbstractItemView *(QWidget *)> make;
    };
    const Kind kinds[] = {
        {"string grid",
         [](QWidget *page) {
             auto *grid = new TVisibleCellsGrid(2, 2, page);
             grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Lu")));
             return grid;
         }},
        {"data-aware grid",
         [](QWidget *page) {
             auto *grid = new TVisibleCellsTable(page);
             auto *model = new QStandardItemModel(2, 2, grid);
             model->setItem(0, 0, new QStandardItem(QStringLiteral("Lu")));
             grid->setModel(model);
             return grid;
         }},
        {"list box",
         [](QWidget *page) {
             auto *list = new TVisibleCellsListBox(page);
             list->addItems({QStringLiteral("Lu"), QStringLiteral("Pc")});
             return list;
         }},
    };
    for (const Kind &kind : kinds) {
        Window w;
        QAbstractItemView *view = kind.make(w.page);
        view->setGeometry(0, 0, 300, 200);
        struct Step {
            const char *what;
            std::function<void()> make;
            bool showing;
        };
        const Step steps[] = {
            {"never shown", [] {}, false},
            {"shown", [&] { w.window.show(); }, true},
            {"its page hidden", [&] { w.page->hide(); }, false},
            {"its page shown again", [&] { w.page->show(); }, true},
            {"itself hidden", [&] { view->hide(); }, false},
            {"itself shown again", [&] { view->show(); }, true},
            {"its window hidden", [&] { w.window.hide(); }, false},
        };
        for (const Step &s : steps) {
            s.make();
            EXPECT_EQ(firstCellShowing(QAccessible::queryAccessibleInterface(view)), s.showing)
                << kind.what << ", " << s.what;
        }
    }
}

// A combo box's items are said to show while its list is open; the list opens as Qt's own
// does: at the same place beside its box, as large, with the current item in it, drawn alike.
TEST(VisibleCells, AComboBoxsItemsReadShowingWhileItsListIsOpen)
{
    Window w;
    auto *ours = new TVisibleCellsComboBox(w.page);
    auto *qts = new QComboBox(w.page);
    for (QComboBox *box : {static_cast<QComboBox *>(ours), qts}) {
        box->addItems({QStringLiteral("Lu"), QStringLiteral("Pc"), QStringLiteral("Ht"), QStringLiteral("Si")});
        box->setCurrentIndex(2);
    }
    ours->setGeometry(10, 10, 120, 24);
    qts->setGeometry(150, 10, 120, 24);
    w.window.show();
    auto list = [ours] { return QAccessible::queryAccessibleInterface(ours)->child(0); };
    EXPECT_FALSE(firstCellShowing(list())) << "closed";
    ours->showPopup();
    qts->showPopup();
    EXPECT_TRUE(ours->view()->isVisible());
    EXPECT_TRUE(firstCellShowing(list())) << "open";
    // Laid out as Qt's own list: in the same place beside its box, as large, its items as large.
    const QWidget *ourPopup = ours->view()->window(), *qtPopup = qts->view()->window();
    const QModelIndex ourCurrent = ours->view()->currentIndex(), qtCurrent = qts->view()->currentIndex();
    EXPECT_EQ(ourCurrent.row(), 2);
    EXPECT_EQ(ours->view()->visualRect(ourCurrent).size(), qts->view()->visualRect(qtCurrent).size());
    EXPECT_EQ(ourPopup->geometry(), qtPopup->geometry().translated(-140, 0));
    EXPECT_EQ(ours->view()->itemDelegate()->metaObject()->className(),
              qts->view()->itemDelegate()->metaObject()->className());
    ours->hidePopup();
    qts->hidePopup();
    EXPECT_FALSE(ours->view()->isVisible());
    EXPECT_FALSE(firstCellShowing(list())) << "closed again";
}
