/*
 * Keeps the correction dialog's controls and CurrentCorrection() in step. The constructor shows
 * the settings in force, showing the dialog reloads Options.ini, every edit copies the controls
 * back into CurrentCorrection(), and closing writes them to the file. The calibration switch is
 * not a control of its own: it is the enabled state of RadioButCal1, which ControlSettings reads
 * as calibrationOn.
 */
#include "device/CorrectForm.h"

#include "core/FileWrites.h"

FormOnFirstUse<TCorrectForm> CorrectForm("CorrectForm");

TCorrectForm::TCorrectForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setupUi(this);
    // The controls start from the settings in force (the design values until the start-up
    // has loaded Options.ini) without changing them.
    ShowSettings(CurrentCorrection());
    // Connected only after ShowSettings, so filling the controls here never runs controlsChanged.
    connect(CalBut, &QPushButton::clicked, this, [this] { CalButClick(); });
    for (QSpinBox *edit : {EditValue, EditCal1, EditCal2})
        connect(edit, &QSpinBox::valueChanged, this, [this] { controlsChanged(); });
    for (QRadioButton *radio : {RadioButCal1, RadioButCal2})
        connect(radio, &QRadioButton::toggled, this, [this] { controlsChanged(); });
}

void TCorrectForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TCorrectForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TCorrectForm::FormShow()
{
    LoadCorrectSettings();
}

void TCorrectForm::FormClose()
{
    SaveCorrectSettings();
}

void TCorrectForm::CalButClick()
{
    // Flips on the state ControlSettings reads as calibrationOn.
    setCalibrationEnabled(!RadioButCal1->isEnabled());
    // Enabling or disabling widgets emits no valueChanged or toggled, so the change has to be
    // pushed into CurrentCorrection() here.
    controlsChanged();
}

void TCorrectForm::setCalibrationEnabled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{RadioButCal1, RadioButCal2, EditCal1, EditCal2, Label1, Label2, Label3})
        w->setEnabled(on);
}

CorrectionSettings TCorrectForm::ControlSettings() const
{
    CorrectionSettings s;
    s.threshold = EditValue->value();
    s.calibrationOn = RadioButCal1->isEnabled();
    s.percentMode = RadioButCal1->isChecked();
    s.percent = EditCal1->value();
    s.addend = EditCal2->value();
    return s;
}

void TCorrectForm::ShowSettings(const CorrectionSettings &s)
{
    // Each setValue and setChecked emits a signal; without the flag controlsChanged would copy
    // half-filled controls into CurrentCorrection(), for example a new threshold with the old
    // percentage.
    loading_ = true;
    EditValue->setValue(s.threshold);
    EditCal1->setValue(s.percent);
    EditCal2->setValue(s.addend);
    if (s.percentMode)
        RadioButCal1->setChecked(true);
    else
        RadioButCal2->setChecked(true);
    setCalibrationEnabled(s.calibrationOn);
    loading_ = false;
}

void TCorrectForm::controlsChanged()
{
    if (!loading_)
        CurrentCorrection() = ControlSettings();
}

void TCorrectForm::LoadCorrectSettings()
{
    CorrectionSettings base;
    // The base keeps the mode now shown, so a file whose cal is neither "1" nor "2" switches the
    // calibration off without changing the checked radio button.
    base.percentMode = RadioButCal1->isChecked();
    ShowSettings(ReadCorrectSettings(OptionsIniPath(), base));
    // Taken from the controls rather than the file, so a value a spin box limited on setValue is
    // the one in force.
    CurrentCorrection() = ControlSettings();
}

void TCorrectForm::SaveCorrectSettings()
{
    QString why;
    // Reports the path and the reason, with the dialog as the message's parent.
    if (!WriteCorrectSettings(OptionsIniPath(), ControlSettings(), &why))
        SayFileNotWritten(OptionsIniPath(), why, this);
}
