#pragma once
// A date box for typed dates: a line edit with the mask dd.mm.yyyy (blank "  .  .    ")
// and a calendar that drops down from the button at its right end. It can stay blank and
// holds whatever the user typed; date() is valid only for a complete, real date.

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

class DateMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateMaskEdit(QWidget *parent = nullptr);

    // The date typed or chosen; invalid while the box is blank or partly typed.
    QDate date() const;
    // Shows date; an invalid date blanks the box.
    void setDate(const QDate &date);
    // True when nothing is typed ("  .  .    ").
    bool isBlank() const;
    // Opens the drop-down calendar (on the box's date, or today), its names in the language
    // of Qt's texts.
    void showCalendar();

signals:
    // The box came to hold a complete date other than the one it last reported.
    void dateChanged(const QDate &date);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;

private:
    void onTextChanged();
    QCalendarWidget *calendar_ = nullptr;
    QDate reported_;
};
