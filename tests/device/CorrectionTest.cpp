// Measurement correction: the formulas, Options.ini [correct], the start-up load and the
// dialog.

#include "device/CorrectForm.h"
#include "device/Correction.h"
#include "tests/device/DeviceTestSupport.h"

#include "platform/IniFile.h"

using namespace q7test;

// Each case turns one mode letter into settings. The threshold is subtracted first and the mode
// applies after it: with threshold 10, an addend of 7 gives 60 − 10 + 7 = 57, 20% gives (60 − 10)
// × 1.2 = 60, and off gives 60 − 10 = 50.
TEST(MeasurementCorrection, CorrectReadingTable)
{
    struct Case {
        int threshold;
        char mode; // '-' off, '%' percent, '+' addend
        int parameter;
        double input;
        double output;
    };
    // The -50% case expects 26 where 51 × 0.5 gives 25.5. The last case shows that CorrectReading
    // itself leaves a negative result (50 − 70 = −20) unclamped.
    const Case cases[] = {
        {0, '-', 0, 37, 37},   {10, '%', 20, 60, 60},   {10, '+', 7, 60, 57}, {10, '-', 99, 60, 50},
        {0, '%', -50, 51, 26}, {0, '%', 33, 100, 133}, {10, '+', -70, 60, -20},
    };
    for (const Case &c : cases) {
        CorrectionSettings s;
        s.threshold = c.threshold;
        // Only the field of the chosen mode receives the parameter, so the off case with 99 sets
        // neither percent nor addend.
        s.calibrationOn = c.mode != '-';
        s.percentMode = c.mode == '%';
        s.percent = c.mode == '%' ? c.parameter : 0;
        s.addend = c.mode == '+' ? c.parameter : 0;
        EXPECT_DOUBLE_EQ(CorrectReading(s, c.input), c.output) << c.threshold << c.mode << c.parameter << " " << c.input;
        // GetCorrectValue answers the threshold whatever the mode.
        EXPECT_EQ(GetCorrectValue(s), c.threshold);
    }
    // ClampReading drops the fraction and holds the result within 0..200, so 200.9 and 1e300 both
    // give 200, 57.9 gives 57 and any negative value gives 0.
    const std::pair<double, int> clamps[] = {{133, 133}, {200.9, 200}, {1e300, 200}, {-5, 0}, {-1e300, 0}, {57.9, 57}};
    for (auto [x, v] : clamps)
        EXPECT_EQ(ClampReading(x), v) << x;
}

TEST(MeasurementCorrection, SettingsFileRoundTrip)
{
    TempProfile profile;
    const QString ini = profile.path() + QStringLiteral("/Options.ini");

    // Missing or garbled keys: the design values; the mode survives "off".
    writeFile(ini, "[correct]\nvalue=abc\ncal1=x\ncal=7\n");
    CorrectionSettings base;
    base.percentMode = true;
    // value and cal1 are unreadable and cal=7 is not an accepted mode, so threshold, percent and
    // calibrationOn fall back to their design values while percentMode is kept from base.
    CorrectionSettings s = ReadCorrectSettings(ini, base);
    EXPECT_EQ(s.threshold, 0);
    EXPECT_EQ(s.percent, 0);
    EXPECT_FALSE(s.calibrationOn);
    EXPECT_TRUE(s.percentMode);

    // Section and key names match whatever their letter case, 12.8 is cut to 12, and cal=2 means
    // calibration on in addend mode.
    writeFile(ini, "[Correct]\nVALUE=12.8\ncal1=20\ncal2=-3\ncal=2\n");
    s = ReadCorrectSettings(ini);
    EXPECT_EQ(s.threshold, 12);
    EXPECT_EQ(s.percent, 20);
    EXPECT_EQ(s.addend, -3);
    EXPECT_TRUE(s.calibrationOn);
    EXPECT_FALSE(s.percentMode);
    writeFile(ini, "[correct]\nvalue=999\n");
    // A threshold above the range is held at 200.
    EXPECT_EQ(ReadCorrectSettings(ini).threshold, 200);

    s.threshold = 15;
    s.calibrationOn = true;
    s.percentMode = true;
    // Calibration on in percent mode is written as cal=1.
    ASSERT_TRUE(WriteCorrectSettings(ini, s));
    const plat::IniFile f(ini);
    EXPECT_EQ(f.readString(QStringLiteral("correct"), QStringLiteral("value")), QStringLiteral("15"));
    EXPECT_EQ(f.readString(QStringLiteral("correct"), QStringLiteral("cal")), QStringLiteral("1"));
    EXPECT_EQ(ReadCorrectSettings(ini), s);
    s.calibrationOn = false;
    WriteCorrectSettings(ini, s);
    EXPECT_EQ(plat::IniFile(ini).readString(QStringLiteral("correct"), QStringLiteral("cal")), QStringLiteral("0"));
}

TEST(MeasurementCorrection, SavedCorrectionHoldsFromStartUp)
{
    DeviceProfile p;
    writeFile(p.optionsIni(), "[correct]\nvalue=10\ncal1=20\ncal2=0\ncal=1\n");
    EXPECT_EQ(GetCorrectValue(), 0);
    // Until the start-up load the global correction keeps the design threshold 0. After it,
    // threshold 10 with 20% gives (60 − 10) × 1.2 = 60.
    LoadCorrectionAtStartup();
    EXPECT_EQ(GetCorrectValue(), 10);
    EXPECT_DOUBLE_EQ(CorrectReading(60), 60);

    // The dialog created afterwards shows the settings in force without changing them.
    TCorrectForm form;
    EXPECT_EQ(form.ControlSettings(), CurrentCorrection());
}

TEST(MeasurementCorrection, DialogLoadsEditsLiveAndSaves)
{
    DeviceProfile p;
    writeFile(p.optionsIni(), "[correct]\nvalue=10\ncal1=20\ncal2=7\ncal=1\n");
    TCorrectForm form;
    // FormShow reads Options.ini into the controls and puts those settings in force at once.
    form.FormShow();
    CorrectionSettings s = form.ControlSettings();
    EXPECT_TRUE(s.calibrationOn && s.percentMode);
    EXPECT_EQ(s.percent, 20);
    EXPECT_EQ(CurrentCorrection(), s);

    // CAL off and on again keeps the mode; each change is in force at once.
    form.CalButClick();
    EXPECT_FALSE(CurrentCorrection().calibrationOn);
    // With calibration off only the threshold remains: 60 − 10 = 50.
    EXPECT_DOUBLE_EQ(CorrectReading(60), 50);
    form.CalButClick();
    EXPECT_TRUE(CurrentCorrection().calibrationOn && CurrentCorrection().percentMode);
    // Editing the spin box changes the global threshold without waiting for the dialog to close.
    form.findChild<QSpinBox *>(QStringLiteral("EditValue"))->setValue(5);
    EXPECT_EQ(GetCorrectValue(), 5);

    // Closing rewrites all four keys.
    form.findChild<QRadioButton *>(QStringLiteral("RadioButCal2"))->setChecked(true);
    form.FormClose();
    const plat::IniFile f(p.optionsIni());
    EXPECT_EQ(f.readString(QStringLiteral("correct"), QStringLiteral("value")), QStringLiteral("5"));
    EXPECT_EQ(f.readString(QStringLiteral("correct"), QStringLiteral("cal")), QStringLiteral("2"));
    EXPECT_EQ(f.readString(QStringLiteral("correct"), QStringLiteral("cal2")), QStringLiteral("7"));
    // Addend mode with threshold 5 and cal2=7 gives 60 − 5 + 7 = 62.
    EXPECT_DOUBLE_EQ(CorrectReading(60), 62);

    // Without any [correct] the dialog opens with the design values and saves valid ones.
    QFile::remove(p.optionsIni());
    form.FormShow();
    EXPECT_EQ(form.ControlSettings().threshold, 0);
    EXPECT_FALSE(form.ControlSettings().calibrationOn);
    form.FormClose();
    EXPECT_EQ(plat::IniFile(p.optionsIni()).readString(QStringLiteral("correct"), QStringLiteral("cal")), QStringLiteral("0"));
}
