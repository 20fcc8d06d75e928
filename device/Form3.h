#pragma once
// The save confirmation of a measured test: counts five seconds down and then answers
// "save" by itself; "Return" answers no, "Save" yes. While it is shown the measuring tick
// and the auto-next wait stand still; closing it starts the tick again. Nothing in the
// program shows it yet, and nothing reads its answer (TForm1::SaveAnswer). Named in its
// place of the creation order, it is made on first use.

#include "core/FormOnFirstUse.h"
#include "ui_Form3.h"

#include <QDialog>
#include <QTimer>

class TForm3 : public QDialog, public Ui::TForm3 {
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);

    QTimer *Timer1; // 1000 ms, off until shown

    // Handlers.
    void FormShow();
    void Timer1Timer();
    void ReturnButtonClick();
    void SaveButtonClick();
    void FormClose();

    int SecondsLeft() const { return seconds_; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void showSecondsLeft();
    int seconds_ = 0;
};

extern FormOnFirstUse<TForm3> Form3;
