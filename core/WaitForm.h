#pragma once
// The "Please wait..." box shown during long work, with a second line that says how far the
// work is when the work tells it (ShowSynchronisationProgress).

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

    static constexpr int kProgressPaintMs = 100;
    // The box's size without a second line.
    static constexpr QSize kBaseSize{191, 77};

    QFrame *WaitPanel = nullptr;
    QLabel *LabelWait = nullptr;
    QLabel *LabelProgress = nullptr;

protected:
    void hideEvent(QHideEvent *e) override;

private:
    void setProgressText();
    void fitToText();

    QPointer<QWidget> over_; // the window the box is centred on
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
