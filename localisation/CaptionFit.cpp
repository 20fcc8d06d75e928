/*
 * Measures how many pixels the caption of a button or label lacks in its control, as the current
 * style lays it out, and widens a control that no layout places by that amount. FitCaption asks
 * CaptionLack, which polishes the control and hands buttons to buttonLack and labels to labelLack.
 * buttonLack compares the width ButtonCaptionSpace says the caption needs with the room the style
 * gives it. Widths are those of the caption's widest line once its mnemonic ampersands are
 * removed.
 */
#include "localisation/CaptionFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

namespace lang {
namespace {

// A caption of several lines needs only the width of its longest line: for "Ok\nCancel" it is the
// larger of the two advances.
int widestLine(const QFontMetrics &fm, const QString &text)
{
    int w = 0;
    for (const QString &line : text.split(u'\n'))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// The text as drawn: without its mnemonic marks.
QString withoutMnemonics(QString text)
{
    // A doubled ampersand is a literal one. Parking it as \x01 lets the remove drop only mnemonic
    // marks: "Save && &Quit" becomes "Save \x01 &Quit", then "Save \x01 Quit", then "Save & Quit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

int buttonLack(QAbstractButton *b)
{
    const CaptionSpace space = ButtonCaptionSpace(b);
    return std::max(0, space.needs - space.room);
}

int labelLack(QLabel *l)
{
    // Empty, picture, wrapping and rich-text labels have no single text line to measure, so they
    // report no lack.
    if (l->text().isEmpty() || !l->pixmap().isNull() || l->wordWrap() || l->textFormat() == Qt::RichText ||
        (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
        return 0;
    // Room is the contents width less the margin on both sides, and less the indent only when the
    // indent is positive.
    int room = l->contentsRect().width() - 2 * l->margin();
    if (l->indent() > 0)
        room -= l->indent();
    return std::max(0, widestLine(l->fontMetrics(), l->text()) - room);
}

} // namespace

CaptionSpace ButtonCaptionSpace(QAbstractButton *b)
{
    const QString text = withoutMnemonics(b->text());
    if (text.isEmpty())
        return {};
    QStyle *style = b->style();
    QStyleOptionButton opt;
    opt.initFrom(b);
    // The style gets the text with its mnemonics, as the button draws it, while needs below is
    // measured on the stripped text.
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    int needs = widestLine(b->fontMetrics(), text);
    int room = 0;
    if (qobject_cast<QCheckBox *>(b)) {
        room = style->subElementRect(QStyle::SE_CheckBoxContents, &opt, b).width();
    } else if (qobject_cast<QRadioButton *>(b)) {
        room = style->subElementRect(QStyle::SE_RadioButtonContents, &opt, b).width();
    } else if (auto *tool = qobject_cast<QToolButton *>(b)) {
        // An icon-only tool button shows no caption, so it reports 0 for both needs and room.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        // A tool button's room is its whole width less one default frame width on each side.
        room = b->width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !b->icon().isNull())
            needs += b->iconSize().width() + 4;
    } else {
        // The flat feature makes the style compute the contents rectangle of a flat push button.
        if (auto *p = qobject_cast<QPushButton *>(b); p && p->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        room = style->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width();
        // An icon drawn beside the caption adds its width plus a 4-pixel gap: a 16-pixel icon adds
        // 20.
        if (!b->icon().isNull())
            needs += b->iconSize().width() + 4;
    }
    return {needs, room};
}

int CaptionLack(QWidget *control)
{
    if (control)
        control->ensurePolished(); // the skin's padding and borders count
    if (auto *b = qobject_cast<QAbstractButton *>(control))
        return buttonLack(b);
    if (auto *l = qobject_cast<QLabel *>(control))
        return labelLack(l);
    return 0;
}

void FitCaption(QWidget *control)
{
    QWidget *parent = control ? control->parentWidget() : nullptr;
    // Only a child control whose parent has no layout is moved, since a layout would override the
    // new geometry.
    if (!parent || control->isWindow() || parent->layout())
        return;
    const int lack = CaptionLack(control);
    if (lack <= 0)
        return;
    const QRect was = control->geometry();
    // The control grows by its lack, capped at the parent's width unless it is already wider. For
    // example, width 80, lack 30 and parent 100 gives min(110, max(100, 80)) = 100.
    const int width = std::min(was.width() + lack, std::max(parent->width(), was.width()));
    int x = was.x();
    if (auto *l = qobject_cast<QLabel *>(control)) {
        // The visual alignment turns leading and trailing into left and right for the label's
        // direction. A right-aligned label keeps its right edge: x 20 and width 80 give a right
        // edge of 99, so a new width of 100 puts x at 0.
        const Qt::Alignment a = QStyle::visualAlignment(l->layoutDirection(), l->alignment());
        if (a & Qt::AlignRight)
            x = was.right() + 1 - width;
        else if (a & Qt::AlignHCenter)
            x = was.center().x() - width / 2;
    }
    // The right edge is pulled back inside the parent; a parent of width 0 skips this, and x is
    // then clamped to 0.
    if (parent->width() > 0)
        x = std::min(x, parent->width() - width);
    control->setGeometry(std::max(0, x), was.y(), width, was.height());
}

} // namespace lang
