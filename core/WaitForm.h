#pragma once
// The "Please wait..." box shown during long work, with a second line that says how far the
// work is when the work tells it (ShowSynchronisationProgress), or what it waits for
// (ShowSharedBaseInUse): then the box also offers to go on without the shared client database,
// and the synchronisation waits in the event loop (WaitInEventLoop), the windows drawn.

#include "core/FormOnFirstUse.h"
#include <QDialog>
#include <QPointer>

class QFrame;
class QLabel;
class QPushButton;

class TWaitForm : public QDialog {
    Q_OBJECT
public:
    explicit TWaitForm(QWidget *parent = nullptr);
    // Shows the box modeless, on top, centred on the main window, and paints it at once.
    void ShowWaiting(QWidget *over);
    // The second line says "Comparing the client lists: done of total" in the language shown,
    // the numbers grouped as that language groups them; the box grows to fit it (never below
    // its own size, centred where ShowWaiting put it) and is painted at once, at most once in
    // kProgressPaintMs (monotonic clock, plat::Clock): a call in between changes nothing,
    // except the one with done == total, which is always shown. The program's timers do not
    // fire during the paint (they fire after the work). Closing the box clears the line.
    void ShowProgress(qint64 done, qint64 total);
    // The second line says that the shared client database is in use by another desk and
    // waited for, and for how long (waitedMs, in minutes and seconds); a third, that the
    // practitioner can go on without it and what this desk owes it is given at the next start,
    // above the button that goes on (GoOnButton: EndSharedBaseWait). All in the language shown;
    // the box is shown centred on over when it is hidden, grows to fit the lines and takes the
    // keyboard; the wait's event loop paints it (WaitInEventLoop). ClearLine takes the lines and
    // the button away (the box keeps its size while shown).
    void ShowSharedBaseInUse(QWidget *over, qint64 waitedMs = 0);
    void ClearLine();

    static constexpr int kProgressPaintMs = 100;
    // The box's size without a second line.
    static constexpr QSize kBaseSize{191, 77};

    QFrame *WaitPanel = nullptr;
    QLabel *LabelWait = nullptr;
    QLabel *LabelProgress = nullptr;
    QLabel *LabelGoOn = nullptr;
    QPushButton *GoOnButton = nullptr;

    // Escape while the box offers to go on without the shared client database goes on, as the
    // button does; otherwise the box closes as a dialog does.
    void reject() override;

protected:
    void hideEvent(QHideEvent *e) override;

private:
    enum class Line { None, Progress, SharedBaseInUse };
    void setLineText();
    void fitToText();
    void paintNow();
    void placeOver(QWidget *over);

    QPointer<QWidget> over_; // the window the box is centred on
    Line line_ = Line::None;  // what the second line says
    qint64 done_ = 0;
    qint64 total_ = 0;
    qint64 waitedMs_ = 0;
    qint64 lastPaintMs_ = 0;
    bool painted_ = false; // a progress line has been painted since the box was shown
};

extern FormOnFirstUse<TWaitForm> WaitForm;

// Tells the wait box how far the synchronisation with the shared client database is (done of
// total clients). Only while the box exists and is shown (the start-up); otherwise, and from
// a thread other than the windows', it does nothing and makes nothing.
void ShowSynchronisationProgress(qint64 done, qint64 total);

// Says in the wait box that the synchronisation waits for the shared client database, in use
// by another desk, and has waited waitedMs (true), and that the wait is over (false). The box
// is shown over the main window for the wait when it is not shown (a push after the card
// editor saved), and closed again at its end. Only on the windows' thread, while the box may
// exist.
void ShowSharedBaseInUse(bool waiting, qint64 waitedMs = 0);

// Runs the event loop for ms milliseconds, or until EndEventLoopWait: the windows are drawn,
// moved and closed, the wait box takes the practitioner's clicks and keys, and no other window
// takes any (they are dropped, not kept for later), so that nothing a practitioner starts runs
// inside the work that waits; the program's timers wait as while the box is painted. Without
// an application object it sleeps.
void WaitInEventLoop(int ms);
// Ends the WaitInEventLoop that runs, if any.
void EndEventLoopWait();
