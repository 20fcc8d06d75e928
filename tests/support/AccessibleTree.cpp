#include "tests/support/AccessibleTree.h"

#include <QAccessible>
#include <QScrollBar>
#include <QSet>
#include <QWidget>

namespace q7test {

namespace {

const QSet<QAccessible::Role> kInteractive{
    QAccessible::PushButton,   QAccessible::CheckBox,   QAccessible::RadioButton,    QAccessible::ComboBox,
    QAccessible::EditableText, QAccessible::SpinBox,    QAccessible::Slider,         QAccessible::Dial,
    QAccessible::ScrollBar,    QAccessible::ButtonMenu, QAccessible::ButtonDropDown, QAccessible::ButtonDropGrid,
    QAccessible::List,         QAccessible::Table,      QAccessible::Tree,           QAccessible::PageTab,
    QAccessible::MenuItem,     QAccessible::HotkeyField};
// Controls whose inside (items, cells, the edit of a spin box) belongs to them.
const QSet<QAccessible::Role> kClosed{QAccessible::ComboBox, QAccessible::List,    QAccessible::Table,
                                      QAccessible::Tree,     QAccessible::SpinBox, QAccessible::EditableText};

QString describe(QObject *object, QAccessible::Role role)
{
    QString where;
    if (object && !object->objectName().isEmpty()) {
        where = object->objectName();
    } else {
        where = object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("(item)");
        for (QObject *p = object ? object->parent() : nullptr; p; p = p->parent()) {
            if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) {
                where += QStringLiteral(" in ") + p->objectName();
                break;
            }
        }
    }
    return QStringLiteral("%1 (role 0x%2)").arg(where).arg(int(role), 0, 16);
}

bool isInternal(const QWidget *w)
{
    if (!w)
        return false;
    if (w->objectName().startsWith(QLatin1String("qt_")))
        return true;
    // The scroll bars of a scroll area belong to the area.
    const QWidget *parent = w->parentWidget();
    return qobject_cast<const QScrollBar *>(w) && parent && parent->objectName().startsWith(QLatin1String("qt_scrollarea_"));
}

// Named: by its name, or by a label (a label whose buddy it is): screen readers on Linux
// read a combo box's current item as its name and its label through this relation.
bool named(QAccessibleInterface *iface)
{
    if (!iface->text(QAccessible::Name).trimmed().isEmpty())
        return true;
    for (const auto &relation : iface->relations(QAccessible::Label)) {
        if (relation.first && !relation.first->text(QAccessible::Name).trimmed().isEmpty())
            return true;
    }
    return false;
}

void walk(QAccessibleInterface *iface, QStringList &out, int depth)
{
    if (!iface || !iface->isValid() || depth > 64)
        return;
    const QAccessible::Role role = iface->role();
    auto *widget = qobject_cast<QWidget *>(iface->object());
    const bool internal = isInternal(widget);
    // Hidden and disabled at once: out of everyone's reach (a toolbar button kept for later).
    const bool unreachable = widget && widget->isHidden() && !widget->isEnabled();
    const bool clickablePicture = widget && (role == QAccessible::Graphic || role == QAccessible::StaticText) &&
                                  widget->cursor().shape() == Qt::PointingHandCursor;
    if (!internal && !unreachable && (kInteractive.contains(role) || clickablePicture) && !named(iface))
        out << describe(iface->object(), role);
    if (internal && qobject_cast<QScrollBar *>(widget))
        return;
    if (kClosed.contains(role))
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), out, depth + 1);
}

} // namespace

QStringList UnnamedInteractiveControls(QWidget *root)
{
    QStringList out;
    walk(QAccessible::queryAccessibleInterface(root), out, 0);
    return out;
}

} // namespace q7test
