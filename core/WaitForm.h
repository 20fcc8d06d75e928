#pragma once
// The "Please wait..." box shown during long work.

#include "core/FormOnFirstUse.h"
#include <QDialog>

class QFrame;
class QLabel;

class TWaitForm : public QDialog {
    Q_OBJECT
public:
    explicit TWaitForm(QWidget *parent = nullptr);
    // Shows the box modeless, on top, centred on the main window, and paints it at once.
    void ShowWaiting(QWidget *over);

    QFrame *WaitPanel = nullptr;
    QLabel *LabelWait = nullptr;
};

extern FormOnFirstUse<TWaitForm> WaitForm;
