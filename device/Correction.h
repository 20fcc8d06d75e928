#pragma once
// Measurement correction: a zero threshold subtracted from every calibrated reading
// (readings below it count as no contact) and an optional calibration that adds a
// percentage of the reading or a fixed amount. Kept in Options.ini [correct].

#include <QString>

struct CorrectionSettings {
    int threshold = 0;          // EditValue, 0..200 ([correct] value)
    bool calibrationOn = false; // RadioButCal1 enabled
    bool percentMode = false;   // RadioButCal1 checked (else RadioButCal2: addend mode)
    int percent = 0;            // EditCal1 ([correct] cal1)
    int addend = 0;             // EditCal2 ([correct] cal2)
    bool operator==(const CorrectionSettings &) const = default;
};

// trunc(threshold).
int GetCorrectValue(const CorrectionSettings &s);
// 0 with the calibration off; percent mode: trunc(d x percent x 0.01); addend mode: addend.
int CalibrationAddend(const CorrectionSettings &s, double d);
// d + CalibrationAddend(d) with d = x - threshold. The caller limits it (ClampReading).
double CorrectReading(const CorrectionSettings &s, double x);
// trunc(x) limited to 0..200, safe for any double.
int ClampReading(double x);

// The settings in force for this run: loaded at start-up, edited live by the correction
// dialog. The no-argument forms read them.
CorrectionSettings &CurrentCorrection();
int GetCorrectValue();
int CalibrationAddend(double d);
double CorrectReading(double x);

// [correct] of an options file. Missing or garbled keys keep the values of `base` (the
// design values: threshold 0, percentage 0, addend 0, calibration off); the threshold is
// read as a number and limited to 0..200; cal "1" is percent mode, "2" addend mode, anything
// else switches the calibration off and keeps the mode.
CorrectionSettings ReadCorrectSettings(const QString &optionsIni, const CorrectionSettings &base = {});
// Writes all four keys: value, cal1, cal2 as decimal text, cal "0", "1" or "2". False when
// the file could not be written (*why says why).
bool WriteCorrectSettings(const QString &optionsIni, const CorrectionSettings &s, QString *why = nullptr);

// AppFolders().dataDir + "/Options.ini".
QString OptionsIniPath();

// The start-up step: CurrentCorrection() := the saved settings, so that a saved correction
// holds from the first reading of a run.
void LoadCorrectionAtStartup();
