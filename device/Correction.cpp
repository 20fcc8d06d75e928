/*
 * Computes corrected readings from a CorrectionSettings and keeps the run's settings in one
 * function-local static that the no-argument forms and the dialog share. Reading and writing go
 * through Options.ini [correct], with the threshold limited to 0..200 on read.
 */
#include "device/Correction.h"

#include "core/UserFolders.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>

int GetCorrectValue(const CorrectionSettings &s)
{
    return s.threshold;
}

int CalibrationAddend(const CorrectionSettings &s, double d)
{
    if (!s.calibrationOn)
        return 0;
    if (s.percentMode)
        return static_cast<int>(std::trunc(std::clamp(d * s.percent * 0.01, -2e9, 2e9)));
    return s.addend;
}

double CorrectReading(const CorrectionSettings &s, double x)
{
    // Threshold 20, reading 70: d = 50. Percent mode at 10 % gives 55; addend mode with addend 3
    // gives 53.
    const double d = x - GetCorrectValue(s);
    return d + CalibrationAddend(s, d);
}

int ClampReading(double x)
{
    // Every comparison with NaN is false, so NaN falls into this branch as well.
    if (!(x > 0.0)) // also NaN
        return 0;
    if (x >= 200.0)
        return 200;
    // The cast truncates: 199.9 gives 199.
    return static_cast<int>(x);
}

CorrectionSettings &CurrentCorrection()
{
    // Built on first use, so this works however early the start-up calls it.
    static CorrectionSettings s;
    return s;
}

int GetCorrectValue()
{
    return GetCorrectValue(CurrentCorrection());
}

int CalibrationAddend(double d)
{
    return CalibrationAddend(CurrentCorrection(), d);
}

double CorrectReading(double x)
{
    return CorrectReading(CurrentCorrection(), x);
}

CorrectionSettings ReadCorrectSettings(const QString &optionsIni, const CorrectionSettings &base)
{
    const plat::IniFile ini(optionsIni);
    const QString section = QStringLiteral("correct");
    CorrectionSettings s = base;
    bool ok = false;
    // Parsed as a double, so "12.7" gives 12, "250" gives 200 and "-5" gives 0; text that is not a
    // finite number keeps the base threshold.
    const double value = ini.readString(section, QStringLiteral("value")).trimmed().toDouble(&ok);
    if (ok && std::isfinite(value))
        s.threshold = static_cast<int>(std::trunc(std::clamp(value, 0.0, 200.0)));
    // Missing keys fall back to the base values.
    s.percent = ini.readInteger(section, QStringLiteral("cal1"), base.percent);
    s.addend = ini.readInteger(section, QStringLiteral("cal2"), base.addend);
    const QString cal = ini.readString(section, QStringLiteral("cal"));
    if (cal == QLatin1String("1")) {
        s.calibrationOn = true;
        s.percentMode = true;
    } else if (cal == QLatin1String("2")) {
        s.calibrationOn = true;
        s.percentMode = false;
    } else {
        s.calibrationOn = false;
    }
    return s;
}

bool WriteCorrectSettings(const QString &optionsIni, const CorrectionSettings &s, QString *why)
{
    plat::IniFile ini(optionsIni);
    // The inverse of the reading: off gives "0", percent mode "1", addend mode "2".
    const QString cal = !s.calibrationOn ? QStringLiteral("0") : (s.percentMode ? QStringLiteral("1") : QStringLiteral("2"));
    // All four keys go out in one call, so either the whole section is written or the call fails.
    if (ini.writeStrings(QStringLiteral("correct"), {{QStringLiteral("value"), QString::number(s.threshold)},
                                                     {QStringLiteral("cal1"), QString::number(s.percent)},
                                                     {QStringLiteral("cal2"), QString::number(s.addend)},
                                                     {QStringLiteral("cal"), cal}}))
        return true;
    if (why)
        *why = ini.errorString();
    return false;
}

QString OptionsIniPath()
{
    return AppFolders().dataDir + QStringLiteral("/Options.ini");
}

void LoadCorrectionAtStartup()
{
    // With the default base, absent keys leave threshold 0, percentage 0, addend 0 and the
    // calibration off.
    CurrentCorrection() = ReadCorrectSettings(OptionsIniPath());
}
