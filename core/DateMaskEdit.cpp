/*
 * Implements the masked date box: the input mask fixes a layout of eight digits with dots, date()
 * parses the text shown, and setDate writes a date in the short form or blanks the box. A trailing
 * action opens a calendar popup, made on first use, whose clicks write back through setDate. Every
 * text change goes through onTextChanged, which emits dateChanged only for a complete valid date
 * other than reported_. Clicks and focus on a blank box put the cursor at the start.
 */
#include "core/DateMaskEdit.h"

#include "core/ClientCard.h"
#include "core/LanguageTexts.h"
#include "localisation/QtTranslations.h"
#include "platform/Clock.h"

#include <QAction>
#include <QCalendarWidget>
#include <QPainter>
#include <QPixmap>

namespace {

// A small calendar sheet for the drop-down button.
QIcon calendarIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x50, 0x5a, 0x6e), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 12), 1.5, 1.5);
    p.fillRect(QRectF(2, 3, 12, 3), QColor(0x3c, 0x78, 0xc8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x50, 0x5a, 0x6e));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawRect(QRectF(4 + c * 3.2, 8 + r * 3, 2, 2));
    return QIcon(pm);
}

} // namespace

DateMaskEdit::DateMaskEdit(QWidget *parent) : QLineEdit(parent)
{
    // The part after ";" makes a space the blank character, so an empty box shows spaces between
    // the fixed dots, which is what isBlank compares against.
    setInputMask(QStringLiteral("00.00.0000; "));
    QAction *drop = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("dateCalendarButton"));
    FollowLanguage(drop, [drop] { drop->setToolTip(LangText("Calendar", "Calendar")); });
    connect(drop, &QAction::triggered, this, &DateMaskEdit::showCalendar);
    connect(this, &QLineEdit::textChanged, this, &DateMaskEdit::onTextChanged);
}

QDate DateMaskEdit::date() const
{
    return ParseShortDate(displayText());
}

void DateMaskEdit::setDate(const QDate &date)
{
    if (date.isValid())
        setText(ShortDateText(date));
    else
        clear();
}

bool DateMaskEdit::isBlank() const
{
    return displayText() == QLatin1String(kBlankDateText);
}

void DateMaskEdit::showCalendar()
{
    if (!calendar_) {
        // Made once as a child of the box; Qt::Popup makes it a top-level popup that closes when
        // the user clicks outside it.
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setGridVisible(true);
        connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate &d) {
            calendar_->hide();
            setDate(d);
            setFocus();
        });
    }
    // Its names of months and days in the language in force (the system's without one).
    const QLocale language = lang::QtTranslationsLocale();
    // QLocale::c() stands for no language in force, so the default QLocale is used instead.
    calendar_->setLocale(language == QLocale::c() ? QLocale() : language);
    const QDate current = date();
    calendar_->setSelectedDate(current.isValid() ? current : plat::Clock::now().date());
    calendar_->adjustSize();
    // Placed just below the box's lower-left corner, in screen coordinates.
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
}

void DateMaskEdit::mousePressEvent(QMouseEvent *e)
{
    QLineEdit::mousePressEvent(e);
    if (isBlank())
        setCursorPosition(0); // typing starts with the day
}

void DateMaskEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    if (isBlank())
        setCursorPosition(0);
}

void DateMaskEdit::onTextChanged()
{
    const QDate d = date();
    if (!d.isValid())
        reported_ = QDate(); // the next complete date is reported, even the same one again
    // Partial dates and a repeat of the date last reported emit nothing, so typing each digit of a
    // date emits once, when the last digit completes it.
    if (!d.isValid() || d == reported_)
        return;
    reported_ = d;
    emit dateChanged(d);
}
