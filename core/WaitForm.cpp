#include "core/WaitForm.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

FormOnFirstUse<TWaitForm> WaitForm("WaitForm");

TWaitForm::TWaitForm(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("WaitForm"));
    setModal(false);
    setFixedSize(191, 77);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    WaitPanel = new QFrame(this);
    WaitPanel->setObjectName(QStringLiteral("WaitPanel"));
    WaitPanel->setFrameShape(QFrame::Panel);
    WaitPanel->setFrameShadow(QFrame::Raised);
    outer->addWidget(WaitPanel);
    auto *inner = new QVBoxLayout(WaitPanel);
    LabelWait = new QLabel(QStringLiteral("Please wait..."), WaitPanel);
    LabelWait->setObjectName(QStringLiteral("LabelWait"));
    LabelWait->setAlignment(Qt::AlignCenter);
    QFont f = LabelWait->font();
    f.setBold(true);
    LabelWait->setFont(f);
    inner->addWidget(LabelWait);
}

void TWaitForm::ShowWaiting(QWidget *over)
{
    if (over) {
        const QPoint c = over->geometry().center();
        move(c.x() - width() / 2, c.y() - height() / 2);
    }
    show();
    raise();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
