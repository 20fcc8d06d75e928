#pragma once
// The "Please wait..." box shown during long work, with a second line that says how far the
// work is when the work tells it (ShowSynchronisationProgress), or what it waits for
// (ShowSharedBaseInUse).

#include "core/FormOnFirstUse.h"
#include <QDialog>
#include <QPointer>

class QFrame;
class QLabel;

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
    // waited for, in the language shown; the box is shown centred on over when it is hidden,
    // and painted at once (the program's timers do not fire meanwhile). ClearLine takes the
    // line away (the box keeps its size while shown).
    void ShowSharedBaseInUse(QWidget *over);
    void ClearLine();

    static constexpr int kProgressPaintMs = 100;
    // The box's size without a second line.
    static constexpr QSize kBaseSize{191, 77};

    QFrame *WaitPanel = nullptr;
    QLabel *LabelWait = nullptr;
    QLabel *LabelProgress = nullptr;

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
    qint64 lastPaintMs_ = 0;
    bool painted_ = false; // a progress line has been painted since the box was shown
};

extern FormOnFirstUse<TWaitForm> WaitForm;

// Tells the wait box how far the synchronisation with the shared client database is (done of
// total clients). Only while the box exists and is shown (the start-up); otherwise, and from
// a thread other than the windows', it does nothing and makes nothing.
void ShowSynchronisationProgress(qint64 done, qint64 total);

// Says in the wait box that the synchronisation waits for the shared client database, in use
// by another desk (true), and that the wait is over (false). The box is shown over the main
// window for the wait when it is not shown (a push after the card editor saved), and closed
// again at its end. Only on the windows' thread, while the box may exist.
void ShowSharedBaseInUse(bool waiting);
