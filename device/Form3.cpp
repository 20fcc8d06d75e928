/*
 * A save confirmation that counts itself down: showing it stops the main window's measuring tick
 * and auto-next wait and sets Form1->SaveAnswer to false. Timer1 then takes seconds_ down from 5
 * once a second. Save or a full countdown leaves SaveAnswer true, and Return leaves it false.
 * Every way of closing passes through done(), which stops Timer1 and starts the tick again.
 */
#include "device/Form3.h"

#include "core/Form1.h"
#include "core/LanguageTexts.h"

FormOnFirstUse<TForm3> Form3("Form3");

TForm3::TForm3(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), Timer1(new QTimer(this))
{
    setupUi(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm3::Timer1Timer);
    connect(ReturnButton, &QAbstractButton::clicked, this, &TForm3::ReturnButtonClick);
    connect(SaveButton, &QAbstractButton::clicked, this, &TForm3::SaveButtonClick);
}

void TForm3::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TForm3::done(int result)
{
    // close() on a dialog ends in reject() and so in done(), so each way out of the dialog stops
    // Timer1 and restarts TestTimer.
    FormClose();
    QDialog::done(result);
}

void TForm3::FormShow()
{
    if (Form1) {
        Form1->TestTimer->stop();
        Form1->TimerAutoNext->stop();
        Form1->SaveAnswer = false;
    }
    // Five ticks of 1000 ms: the label reads 5, then 4, 3, 2, 1 and 0, and the fifth tick saves
    // and closes.
    seconds_ = 5;
    showSecondsLeft();
    Timer1->start();
}

void TForm3::showSecondsLeft()
{
    Label1->setText(Lang().value(QStringLiteral("savemessage1"),
                                 QStringLiteral("If data not true to press the button to return. If data true data "
                                                "will be kept through")) +
                    u' ' + QString::number(seconds_) + u' ' +
                    Lang().value(QStringLiteral("savemessage2"), QStringLiteral("sec., or on pressing the button to keep")));
}

void TForm3::Timer1Timer()
{
    --seconds_;
    showSecondsLeft();
    if (seconds_ <= 0) {
        if (Form1)
            Form1->SaveAnswer = true;
        close();
    }
}

void TForm3::ReturnButtonClick()
{
    if (Form1)
        Form1->SaveAnswer = false;
    close();
}

void TForm3::SaveButtonClick()
{
    if (Form1)
        Form1->SaveAnswer = true;
    close();
}

void TForm3::FormClose()
{
    Timer1->stop();
    if (Form1)
        Form1->TestTimer->start();
}
