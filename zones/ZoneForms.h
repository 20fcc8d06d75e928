#pragma once
// Windows of zone diagnostics: the prescription of a point (TFormDiag_D1) and the choice of
// a signal picture (TFormDiag_D2).
//
// The prescription form edits the prescription of the point selected in the template
// editor. It is shown modally (Execute); its showing builds one row per step from the
// point's PointPrescription, "save" writes the shown rows back, and closing it in any way
// frees the rows and ends the point's selection in the editor.

#include "core/FormOnFirstUse.h"
#include "ui_FormDiag_D1.h"
#include "zones/PhotoPoints.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <memory>
#include <vector>

class QButtonGroup;
class QFrame;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace zones {
class ClickLabel;

// What the prescription form reads and writes in the template editor.
class PrescriptionHost {
public:
    virtual ~PrescriptionHost() = default;
    virtual QString SelectedPrescription() const = 0;
    virtual void SetSelectedPrescription(const QString &text) = 0;
    // The form closed: the editor ends the point's selection.
    virtual void PrescriptionFormClosed() = 0;
    // The captions of a row's radio boxes: "from 65" (above UP) and "to 50" (below DOWN),
    // with the editor's current words and thresholds.
    virtual QString UpCaption() const = 0;
    virtual QString DownCaption() const = 0;
};

// The frequency of a step: 0 to 1e9 Hz, shown as the prescription writes it ("1", "2.5",
// "0.0004"), with every digit the value has: nothing typed or read is rounded.
class FrequencySpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit FrequencySpinBox(QWidget *parent = nullptr);
    QString textFromValue(double value) const override;
    double valueFromText(const QString &text) const override;
    QValidator::State validate(QString &text, int &pos) const override;
};

// One step of the prescription.
struct StepRow {
    ClickLabel *Swatch = nullptr;
    ClickLabel *SignalPicture = nullptr;
    int SignalKind = 1;
    FrequencySpinBox *FrequencyEdit = nullptr;
    QSpinBox *DurationEdit = nullptr;
    ClickLabel *NumberLabel = nullptr;
    QRadioButton *UpRadio = nullptr;
    QRadioButton *DownRadio = nullptr;
    QButtonGroup *Radios = nullptr;
    QFrame *Frame = nullptr;
    QFrame *Separator = nullptr;
    QLabel *HzLabel = nullptr;
    QLabel *SecLabel = nullptr;
    int32_t Color = int32_t(kWhite);
    QString FrequencyText; // the frequency as the stored prescription spelled it
    int Top = 5;
    bool Shown = true;
    int Number = 1;
    QList<QWidget *> controls() const;
};

} // namespace zones

class TFormDiag_D1 : public QDialog, private Ui::FormDiag_D1 {
    Q_OBJECT
public:
    explicit TFormDiag_D1(QWidget *parent = nullptr);
    ~TFormDiag_D1() override;

    // Shows the form modally for the point selected in host.
    void Execute(zones::PrescriptionHost *host);
    void setHost(zones::PrescriptionHost *host) { host_ = host; }

    // Handlers.
    void FormShow();
    void spSkinButtonDiag_DD1Click(); // "color": a colour step
    void spSkinButtonDiag_DD2Click(); // "frequency": a signal step
    void spSkinButtonDiag_DD3Click(); // "delete" the selected step
    void spSkinButtonDiag_DD4Click(); // "delete all"
    void spSkinButtonDiag_DD5Click(); // "save" and close
    void spSkinStdLabel1Click(zones::StepRow *row); // a number label: select the row
    void LabelDiag_DD1Click(zones::StepRow *row);   // a swatch: its colour
    void Image1Click(zones::StepRow *row);          // a signal picture: its signal
    void spSkinSpinEdit1Change(zones::StepRow *row); // frequency left
    void spSkinTimeEdit1Change(zones::StepRow *row); // duration left
    void FormClose();

    // State, as the form holds it.
    const std::vector<std::unique_ptr<zones::StepRow>> &StepList() const { return steps_; }
    zones::StepRow *Current() const { return current_; }
    int StepCount = 1;
    int StepNumber = 1;
    int NextStepTop = 5;
    bool StepSelected = false;
    // The shown rows as the save writes them.
    QList<zones::PrescriptionStep> ShownSteps() const;

protected:
    void done(int r) override;

private:
    zones::StepRow *addRow(bool colourStep);
    void endSelection();
    void dropList();
    void showSelected(zones::StepRow *row, bool selected);
    zones::PrescriptionHost *host_ = nullptr;
    std::vector<std::unique_ptr<zones::StepRow>> steps_;
    zones::StepRow *current_ = nullptr;
    bool closed_ = true;
};

class TFormDiag_D2 : public QDialog {
    Q_OBJECT
public:
    explicit TFormDiag_D2(QWidget *parent = nullptr);
    // Shows the choice modally; the kind 1 to 5 of the picture clicked, 0 when closed otherwise.
    int Execute();
    void ImageClick(int kind); // ImageD1Click to ImageD5Click
    int Chosen() const { return chosen_; }

private:
    int chosen_ = 0;
};

extern FormOnFirstUse<TFormDiag_D1> FormDiag_D1;
extern FormOnFirstUse<TFormDiag_D2> FormDiag_D2;
