/*
 * A notice that closes itself. Each showing centres it on the primary screen and starts Timer1.
 * The first tick, about 1000 ms later, takes countdown_ from 1 to 0 and closes the notice. done()
 * stops the timer, whatever closed it.
 */
#include "device/Form5.h"

#include <QGuiApplication>
#include <QScreen>

FormOnFirstUse<TForm5> Form5("Form5");

TForm5::TForm5(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), Timer1(new QTimer(this))
{
    setupUi(this);
    setFixedSize(301, 91);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TForm5::showEvent(QShowEvent *event)
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
    QDialog::showEvent(event);
}

void TForm5::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TForm5::FormShow()
{
    countdown_ = 1;
    Timer1->start();
}

void TForm5::Timer1Timer()
{
    --countdown_;
    if (countdown_ <= 0)
        close();
}

void TForm5::FormClose()
{
    Timer1->stop();
}
