#include "core/WaitForm.h"

#include "core/LanguageTexts.h"
#include "core/Synchronization.h"
#include "localisation/QtTranslations.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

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

// A time waited as minutes and seconds: "0:07", "4:59", "12:00".
QString minutesAndSeconds(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Whether o is the wait box or one of its controls, or the box's window.
bool ofTheWaitBox(QObject *o)
{
    TWaitForm *box = WaitForm.existing();
    if (!box)
        return false;
    if (auto *w = qobject_cast<QWidget *>(o))
        return w == box || box->isAncestorOf(w);
    if (auto *window = qobject_cast<QWindow *>(o))
        return window == box->windowHandle();
    return false;
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// While a wait runs the event loop (WaitInEventLoop): the practitioner's input reaches the
// wait box alone, and the program's timers but the wait's own are held as in a paint.
class WaitEvents : public QObject {
public:
    explicit WaitEvents(const QTimer *own) : own_(own) { qApp->installEventFilter(this); }
    ~WaitEvents() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Timer)
            return watched != own_ && qobject_cast<QTimer *>(watched);
        return isInput(e->type()) && !ofTheWaitBox(watched);
    }

private:
    const QTimer *own_;
};

// The event loop of the wait that runs.
QEventLoop *waitLoop = nullptr;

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
    LabelGoOn = new QLabel(WaitPanel);
    LabelGoOn->setObjectName(QStringLiteral("LabelGoOn"));
    LabelGoOn->setAlignment(Qt::AlignCenter);
    LabelGoOn->hide();
    inner->addWidget(LabelGoOn);
    GoOnButton = new QPushButton(WaitPanel);
    GoOnButton->setObjectName(QStringLiteral("GoOnButton"));
    GoOnButton->setAutoDefault(false);
    GoOnButton->hide();
    inner->addWidget(GoOnButton, 0, Qt::AlignHCenter);
    connect(GoOnButton, &QPushButton::clicked, this, [] { EndSharedBaseWait(SharedBaseWaitEnd::GoOnWithout); });
    // The button says what it does in the language shown, shown or not; a line shown while the
    // language changes is said again in the new one.
    FollowLanguage(this, [this] {
        GoOnButton->setText(LangText("SharedBaseGoOn", "Go on without the shared database"));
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

void TWaitForm::ShowSharedBaseInUse(QWidget *over, qint64 waitedMs)
{
    if (!isVisible())
        placeOver(over);
    const bool first = line_ != Line::SharedBaseInUse;
    line_ = Line::SharedBaseInUse;
    waitedMs_ = waitedMs;
    setLineText();
    fitToText();
    if (first) {
        // The keyboard goes to the box, whose button the practitioner may want.
        activateWindow();
        GoOnButton->setFocus();
    }
}

void TWaitForm::ClearLine()
{
    line_ = Line::None;
    LabelProgress->clear();
    LabelProgress->hide();
    LabelGoOn->clear();
    LabelGoOn->hide();
    GoOnButton->hide();
    painted_ = false;
}

void TWaitForm::reject()
{
    if (line_ == Line::SharedBaseInUse)
        EndSharedBaseWait(SharedBaseWaitEnd::GoOnWithout);
    else
        QDialog::reject();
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
            LangText("SharedBaseInUseWaiting", "The shared client database is in use by another desk: waiting for it (%1)")
                .arg(minutesAndSeconds(waitedMs_)));
        LabelGoOn->setText(LangText("SharedBaseGoOnNote",
                                    "You can go on without it: what this desk owes it is given at the next start."));
        LabelGoOn->show();
        GoOnButton->show();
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

void ShowSharedBaseInUse(bool waiting, qint64 waitedMs)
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
        box->ShowSharedBaseInUse(FormOnFirstUseBase::owner(), waitedMs);
        return;
    }
    TWaitForm *box = WaitForm.existing();
    if (box)
        box->ClearLine(); // first: a box that offers to go on takes its closing for going on
    if (box && shownForTheWait)
        box->close();
    shownForTheWait = false;
}

void WaitInEventLoop(int ms)
{
    if (!qApp) {
        QThread::msleep(ulong(std::max(ms, 0)));
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const WaitEvents held(&timer);
    QEventLoop *const outer = std::exchange(waitLoop, &loop);
    timer.start(std::max(ms, 0));
    loop.exec();
    waitLoop = outer;
}

void EndEventLoopWait()
{
    if (waitLoop)
        waitLoop->quit();
}
