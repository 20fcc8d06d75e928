/*
 * Supplies replacement accessibility interfaces through a Qt factory. installAccessibleActions
 * registers accessibleFactory once, after which Qt asks it for each object's interface; a null
 * return leaves Qt's own interface. Buttons get an interface whose actions click them. Lists
 * marked by setCheckList get one whose children are per-item check boxes, made on demand by
 * child(), registered with QAccessible for an id, and keyed by a persistent model index. That
 * index lets a child follow its item when rows move and lets its interface be deleted once the
 * item is gone.
 */
#include "platform/Accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QPersistentModelIndex>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace plat {

namespace {

// setCheckList sets this dynamic property and accessibleFactory reads it.
const char *const kCheckListProperty = "q7CheckList";

QString withoutMnemonic(QString text)
{
    // "&&" stands for one ampersand; a single one marks the mnemonic.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            // For example, "Save && &Quit" becomes "Save & Quit": the pair gives one ampersand,
            // and the single one before Q is dropped. A trailing lone ampersand is dropped as
            // well.
            if (i + 1 < text.size() && text[i + 1] == u'&')
                out += u'&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// A button, radio box or check box whose actions click it.
class AccessibleButton : public QAccessibleWidget {
public:
    // The role is fixed at construction from the widget's type.
    explicit AccessibleButton(QAbstractButton *button) : QAccessibleWidget(button, roleOf(button)) {}

    static QAccessible::Role roleOf(const QAbstractButton *b)
    {
        if (qobject_cast<const QCheckBox *>(b))
            return QAccessible::CheckBox;
        if (qobject_cast<const QRadioButton *>(b))
            return QAccessible::RadioButton;
        return QAccessible::PushButton;
    }

    QAbstractButton *button() const { return static_cast<QAbstractButton *>(object()); }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const QAbstractButton *b = button();
        QString name = b->accessibleName();
        // The name falls back in order from the accessible name, to the text without its mnemonic,
        // to a tool button's default action text, to the tool tip. It can still be empty if all of
        // these are empty.
        if (name.isEmpty())
            name = withoutMnemonic(b->text()).trimmed();
        if (name.isEmpty()) {
            if (const auto *tool = qobject_cast<const QToolButton *>(b); tool && tool->defaultAction())
                name = withoutMnemonic(tool->defaultAction()->text()).trimmed();
        }
        if (name.isEmpty())
            name = b->toolTip(); // a picture-only button: its hint
        return name;
    }

    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        const QAbstractButton *b = button();
        // The pressed state reflects the down state at the moment of the query.
        if (b->isDown())
            st.pressed = true;
        if (b->isCheckable()) {
            st.checkable = true;
            st.checked = b->isChecked();
            // A tristate box that is partly checked reports mixed as well as its checked flag.
            if (const auto *box = qobject_cast<const QCheckBox *>(b); box && box->checkState() == Qt::PartiallyChecked)
                st.checkStateMixed = true;
        }
        if (const auto *push = qobject_cast<const QPushButton *>(b); push && push->isDefault())
            st.defaultButton = true;
        return st;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // A disabled button offers none of its own actions, only the base class's.
        if (widget()->isEnabled()) {
            if (button()->isCheckable())
                names << toggleAction();
            // A checkable push button offers both toggle and press, while a radio box offers only
            // toggle.
            if (role() != QAccessible::RadioButton)
                names << pressAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // Both action names do the same click. A disabled button ignores them and does not pass
        // them to the base class.
        if (action == pressAction() || action == toggleAction()) {
            if (widget()->isEnabled())
                button()->click(); // what a click does: the check mark and the handler
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// One item of a check list.
class AccessibleCheckItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The item is held by the list pointer and a persistent index rather than by its pointer, so
    // item() resolves it again on each call and returns null once the item is removed or the list
    // is destroyed.
    AccessibleCheckItem(QListWidget *list, QListWidgetItem *item) : list_(list), index_(list->indexFromItem(item)) {}

    // The item, while it is in the list.
    QListWidgetItem *item() const { return list_ && index_.isValid() ? list_->itemFromIndex(index_) : nullptr; }

    bool isValid() const override { return item() != nullptr; }
    // A list item is not a QObject, so its identity rests on the id it is registered under.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(list_); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    // Text cannot be set through this interface, so the call is ignored.
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text t) const override
    {
        const QListWidgetItem *it = item();
        if (!it)
            return {};
        switch (t) {
        case QAccessible::Name:
            return it->text();
        case QAccessible::Description:
            return it->toolTip();
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        QListWidgetItem *it = item();
        if (!it)
            return {};
        const QRect r = list_->visualItemRect(it);
        // visualItemRect is in viewport coordinates, so the rectangle is mapped to screen
        // coordinates.
        return QRect(list_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        const QListWidgetItem *it = item();
        // An item that is gone reports only the invalid state.
        if (!it) {
            st.invalid = true;
            return st;
        }
        st.checkable = true;
        st.checked = it->checkState() == Qt::Checked;
        // The item counts as disabled when either the item itself or the whole list is disabled.
        st.disabled = !(it->flags() & Qt::ItemIsEnabled) || !list_->isEnabled();
        st.invisible = !list_->isVisible() || it->isHidden();
        st.focusable = true;
        st.focused = list_->hasFocus() && list_->currentItem() == it;
        return st;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        const QListWidgetItem *it = item();
        // Toggle is offered only for an item that is enabled and that the user can check.
        if (!it || !(it->flags() & Qt::ItemIsEnabled) || !(it->flags() & Qt::ItemIsUserCheckable))
            return {};
        return {toggleAction()};
    }
    void doAction(const QString &action) override
    {
        QListWidgetItem *it = item();
        // Any other action name, a removed item, or an item the user cannot check leaves the item
        // unchanged.
        if (action != toggleAction() || !it || !(it->flags() & Qt::ItemIsUserCheckable))
            return;
        // As a click on the item's box: the list reports the change (itemChanged).
        it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QListWidget> list_;
    QPersistentModelIndex index_;
};

// A list of check boxes: its items are its children.
class AccessibleCheckList : public QAccessibleWidget {
public:
    explicit AccessibleCheckList(QListWidget *list) : QAccessibleWidget(list, QAccessible::List) {}
    ~AccessibleCheckList() override
    {
        // Each cached item interface was registered in child(), so it is deleted by its id here.
        for (const auto &entry : std::as_const(ids_))
            QAccessible::deleteAccessibleInterface(entry.second);
    }

    QListWidget *list() const { return static_cast<QListWidget *>(object()); }

    // There is one child for each row of the list.
    int childCount() const override { return list()->count(); }

    QAccessibleInterface *child(int index) const override
    {
        QListWidgetItem *it = list()->item(index);
        if (!it)
            return nullptr;
        // Stale entries are pruned before the lookup so that the cache holds only items still in
        // the list.
        forgetRemoved();
        const QPersistentModelIndex key(list()->indexFromItem(it));
        for (const auto &[k, id] : ids_) {
            if (k == key)
                return QAccessible::accessibleInterface(id);
        }
        auto *iface = new AccessibleCheckItem(list(), it);
        // Registering the interface gives it the id by which later lookups find it and by which
        // forgetRemoved and the destructor delete it.
        ids_.append({key, QAccessible::registerAccessibleInterface(iface)});
        return iface;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (const auto &[k, id] : ids_) {
            if (QAccessible::accessibleInterface(id) == child)
                return k.isValid() ? k.row() : -1;
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint p = list()->viewport()->mapFromGlobal(QPoint(x, y));
        QListWidgetItem *it = list()->itemAt(p);
        // The lookup goes through child() so that the same cached interface is returned for an
        // item.
        return it ? child(list()->row(it)) : nullptr;
    }

private:
    // Items taken out of the list: their interfaces go.
    void forgetRemoved() const
    {
        for (auto i = ids_.begin(); i != ids_.end();) {
            if (!i->first.isValid()) {
                QAccessible::deleteAccessibleInterface(i->second);
                i = ids_.erase(i);
            } else {
                ++i;
            }
        }
    }

    // The cache is mutable because child(), which fills it, is a const override.
    mutable QList<std::pair<QPersistentModelIndex, QAccessible::Id>> ids_;
};

QAccessibleInterface *accessibleFactory(const QString &, QObject *object)
{
    // A list without the property is not a button either, so it falls through to a null return and
    // keeps Qt's interface.
    if (auto *list = qobject_cast<QListWidget *>(object); list && list->property(kCheckListProperty).toBool())
        return new AccessibleCheckList(list);
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (!button)
        return nullptr;
    // Buttons that open a menu keep Qt's own interface (their action shows the menu).
    if (const auto *tool = qobject_cast<const QToolButton *>(button); tool && tool->menu())
        return nullptr;
    if (const auto *push = qobject_cast<const QPushButton *>(button); push && push->menu())
        return nullptr;
    return new AccessibleButton(button);
}

} // namespace

void installAccessibleActions()
{
    // The flag keeps the factory from being installed twice when the function is called more than
    // once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(accessibleFactory);
}

void setCheckList(QListWidget *list)
{
    list->setProperty(kCheckListProperty, true);
    // Qt may have made (and kept) the list's interface already, while the list was being
    // built or hidden: that one goes, the next query makes the check list's.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(list);
    // An interface that is already a check list's is kept. Any other is deleted by its id so that
    // the next query goes through the factory.
    if (made && !dynamic_cast<AccessibleCheckList *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace plat
