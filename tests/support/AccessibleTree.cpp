#include "tests/support/AccessibleTree.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGroupBox>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <QSet>
#include <QTabBar>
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

// The caption a control shows, as a screen reader would say it (no mnemonic marks).
QString shownCaption(QAccessibleInterface *iface)
{
    QString text;
    QObject *o = iface->object();
    if (auto *b = qobject_cast<QAbstractButton *>(o)) {
        auto *tool = qobject_cast<QToolButton *>(o);
        if (!tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly || b->icon().isNull())
            text = b->text();
    } else if (auto *g = qobject_cast<QGroupBox *>(o)) {
        text = g->title();
    } else if (!o && iface->role() == QAccessible::PageTab && iface->parent()) {
        // A tab of a tab bar: its text, as the bar shows it.
        if (auto *bar = qobject_cast<QTabBar *>(iface->parent()->object()))
            text = bar->tabText(iface->parent()->indexOfChild(iface));
    }
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text.simplified();
}

bool inWords(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

void walkCaptions(QAccessibleInterface *iface, QStringList &out, int depth)
{
    if (!iface || !iface->isValid() || depth > 64)
        return;
    const QAccessible::Role role = iface->role();
    auto *widget = qobject_cast<QWidget *>(iface->object());
    if (!isInternal(widget)) {
        const QString caption = shownCaption(iface);
        const QString name = iface->text(QAccessible::Name).simplified();
        // A caption that is only a sign, such as "<", stands for a picture: the hint names it.
        if (inWords(caption) && !name.contains(caption, Qt::CaseInsensitive))
            out << QStringLiteral("%1 is named \"%2\", not by its caption \"%3\"")
                       .arg(describe(iface->object(), role), name, caption);
        else if (!caption.isEmpty() && !inWords(caption) && !inWords(name))
            out << QStringLiteral("%1 is named \"%2\": by a sign, not in words")
                       .arg(describe(iface->object(), role), name);
        const QString hint = widget ? widget->toolTip().simplified() : QString();
        const QString description = iface->text(QAccessible::Description).simplified();
        if (!hint.isEmpty() && name != hint && !description.contains(hint))
            out << QStringLiteral("%1 is described \"%2\", not by its hint \"%3\"")
                       .arg(describe(iface->object(), role), description, hint);
    }
    if (isInternal(widget) && qobject_cast<QScrollBar *>(widget))
        return;
    if (kClosed.contains(role))
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        walkCaptions(iface->child(i), out, depth + 1);
}

} // namespace

QStringList CaptionsMissingFromNames(QWidget *root)
{
    QStringList out;
    walkCaptions(QAccessible::queryAccessibleInterface(root), out, 0);
    return out;
}

QStringList UnnamedInteractiveControls(QWidget *root)
{
    QStringList out;
    walk(QAccessible::queryAccessibleInterface(root), out, 0);
    return out;
}

} // namespace q7test
