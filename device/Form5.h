#pragma once
// The device notice: a small borderless window that shows the identifier of the device
// just found and closes itself about one second after it is shown. The device search
// sets Label1 and shows it modally.

#include "core/FormOnFirstUse.h"
#include "ui_Form5.h"

#include <QDialog>
#include <QTimer>

class TForm5 : public QDialog, public Ui::TForm5 {
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);

    QTimer *Timer1; // 1000 ms, off until shown

    // Handlers.
    void FormShow();
    void Timer1Timer();
    void FormClose();

    int Countdown() const { return countdown_; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    int countdown_ = 0;
};

extern FormOnFirstUse<TForm5> Form5;
