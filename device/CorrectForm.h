#pragma once
// The measurement correction dialog (menu "Correct"): the zero threshold and the optional
// calibration. Showing it loads Options.ini [correct] into its controls, every change takes
// effect on the next reading (CurrentCorrection), closing it saves all four keys.

#include "core/FormOnFirstUse.h"
#include "device/Correction.h"
#include "ui_CorrectForm.h"

#include <QDialog>

class TCorrectForm : public QDialog, private Ui::TCorrectForm {
    Q_OBJECT
public:
    explicit TCorrectForm(QWidget *parent = nullptr);

    // Handlers.
    void FormShow();
    void FormClose();
    void CalButClick();

    void LoadCorrectSettings();
    void SaveCorrectSettings();

    // The settings as the controls hold them.
    CorrectionSettings ControlSettings() const;
    void ShowSettings(const CorrectionSettings &s);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void setCalibrationEnabled(bool on);
    void controlsChanged();
    bool loading_ = false;
};

extern FormOnFirstUse<TCorrectForm> CorrectForm;
