#include "core/WaitForm.h"

#include "core/LanguageTexts.h"
#include "localisation/QtTranslations.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QFrame>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

FormOnFirstUse<TWaitForm> WaitForm("WaitForm");

namespace {

// The locale of the language shown, for its numbers: English's where the language is
// English or one Qt does not know (its own C locale would not group the digits).
QLocale numberLocale()
{
    const QLocale language = lang::QtTranslationsLocale();
    return language == QLocale::c() ? QLocale(QLocale::English, QLocale::UnitedStates) : language;
}

// Holds the program's timers back while the box is painted in the middle of long work, so that
// nothing but the paint runs inside that work (a clock tick, a device search whose notice
// would wait for the user). A held tick is not lost: a timer goes on until it has fired, so it
// fires at its next tick.
class TimersHeld : public QObject {
public:
    TimersHeld() { qApp->installEventFilter(this); }
    ~TimersHeld() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        return e->type() == QEvent::Timer && qobject_cast<QTimer *>(watched);
    }
};

} // namespace

TWaitForm::TWaitForm(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("WaitForm"));
    setModal(false);
    setFixedSize(kBaseSize);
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
    LabelProgress = new QLabel(WaitPanel);
    LabelProgress->setObjectName(QStringLiteral("LabelProgress"));
    LabelProgress->setAlignment(Qt::AlignCenter);
    LabelProgress->hide();
    inner->addWidget(LabelProgress);
    // A line shown while the language changes is said again in the new one.
    FollowLanguage(this, [this] {
        if (line_ != Line::None) {
            setLineText();
            fitToText();
        }
    });
}

void TWaitForm::placeOver(QWidget *over)
{
    over_ = over;
    if (over) {
        const QPoint c = over->geometry().center();
        move(c.x() - width() / 2, c.y() - height() / 2);
    }
    show();
    raise();
}

void TWaitForm::ShowWaiting(QWidget *over)
{
    placeOver(over);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TWaitForm::ShowProgress(qint64 done, qint64 total)
{
    const qint64 now = plat::Clock::monotonicMs();
    if (painted_ && done != total && now - lastPaintMs_ < kProgressPaintMs)
        return;
    painted_ = true;
    lastPaintMs_ = now;
    done_ = done;
    total_ = total;
    line_ = Line::Progress;
    setLineText();
    fitToText();
    paintNow();
}

void TWaitForm::ShowSharedBaseInUse(QWidget *over)
{
    if (!isVisible())
        placeOver(over);
    line_ = Line::SharedBaseInUse;
    setLineText();
    fitToText();
    paintNow();
}

void TWaitForm::ClearLine()
{
    line_ = Line::None;
    LabelProgress->clear();
    LabelProgress->hide();
    painted_ = false;
}

void TWaitForm::paintNow()
{
    const TimersHeld held;
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TWaitForm::setLineText()
{
    if (line_ == Line::Progress) {
        const QLocale locale = numberLocale();
        LabelProgress->setText(LangText("SyncProgress", "Comparing the client lists: %1 of %2")
                                   .arg(locale.toString(done_), locale.toString(total_)));
    } else {
        LabelProgress->setText(
            LangText("SharedBaseInUse", "The shared client database is in use by another desk: waiting..."));
    }
    LabelProgress->show();
}

void TWaitForm::fitToText()
{
    // The whole line shows: the box takes the size its layout asks for, never less than its
    // own, and stays centred where it stood. It does not shrink while shown, so that it keeps
    // still as the numbers change. The panel's hint is asked again at once: a changed text
    // reaches the box's own layout only through the event loop.
    WaitPanel->layout()->invalidate();
    WaitPanel->updateGeometry();
    const QSize wanted = layout()->totalSizeHint().expandedTo(size());
    if (wanted == size())
        return;
    const QPoint centre = over_ ? over_->geometry().center() : geometry().center();
    setFixedSize(wanted);
    move(centre.x() - width() / 2, centre.y() - height() / 2);
    layout()->activate();
}

void TWaitForm::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    if (e->spontaneous())
        return; // the desktop hid it for a while: it comes back as it was
    ClearLine();
    setFixedSize(kBaseSize);
}

void ShowSynchronisationProgress(qint64 done, qint64 total)
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;
    TWaitForm *box = WaitForm.existing();
    if (!box || !box->isVisible())
        return;
    box->ShowProgress(done, total);
}

void ShowSharedBaseInUse(bool waiting)
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;
    // Whether the box was shown for the wait (and goes with it).
    static bool shownForTheWait = false;
    if (waiting) {
        TWaitForm *box = WaitForm; // made when it may be
        if (!box)
            return;
        shownForTheWait = shownForTheWait || !box->isVisible();
        box->ShowSharedBaseInUse(FormOnFirstUseBase::owner());
        return;
    }
    TWaitForm *box = WaitForm.existing();
    if (box && shownForTheWait)
        box->close();
    else if (box)
        box->ClearLine();
    shownForTheWait = false;
}
