// The "color zone" tab of the treatment page: selecting and blinking a zone, the swatches
// (shared with the colour-point tab), Clear, Clear All, the zone "Zone Algorithm", and the
// zone codes of the current test in TESTS.TYPEZONE.

#include "core/Form1.h"

#include "core/DataModule1.h"
#include "treatment/HandZones.h"
#include "treatment/Shape.h"

#include <QPushButton>

TShape *TForm1::ZoneShape(int position) const
{
    // Positions outside 0..kZoneCount-1 give null. The first part of each zone stands for the
    // whole zone, so callers compare shapes against it.
    if (position < 0 || position >= treat::kZoneCount)
        return nullptr;
    return zoneParts_[size_t(position)][0];
}

void TForm1::Zone1MouseDown(TShape *Sender)
{
    TimerZone->start();
    BlinkCount = 0;
    if (SelectedShape)
        showShape(SelectedShape, true);
    const QVariant position = Sender->property("zonePosition");
    // A clicked part that carries a zonePosition is replaced by its zone's first part, so every
    // part of a zone selects the same shape. The previous selection was shown again above, in case
    // its blink had left it hidden.
    SelectedShape = position.isValid() ? ZoneShape(position.toInt()) : Sender;
    spSkinSpeedButton26->setEnabled(true);
}

void TForm1::TimerZoneTimer()
{
    if (!SelectedShape)
        return;
    // Ticks 1 to 9 each flip the visibility, which leaves the shape hidden. The tenth tick shows
    // it again and stops the timer.
    if (BlinkCount == 9) {
        BlinkCount = 0;
        showShape(SelectedShape, true);
        TimerZone->stop();
        return;
    }
    ++BlinkCount;
    showShape(SelectedShape, SelectedShape->isHidden());
}

void TForm1::Shape6MouseDown(TShape *Sender)
{
    if (!SelectedShape)
        return;
    const QColor colour = Sender->brushColor();
    paintShape(SelectedShape, colour);
    // A negative code means the colour has no zone code: the shape is repainted, but ZoneCodes
    // keeps its old value.
    const int code = treat::ZoneColorToCode(colour);
    if (code >= 0)
        SetZoneCode(SelectedShape, code);
}

void TForm1::SetZoneCode(TShape *shape, int code)
{
    if (!shape)
        return;
    const QVariant position = shape->property("zonePosition");
    // Only a zone's first part with a valid position may write, so shapes outside the zone table
    // leave ZoneCodes untouched.
    if (!position.isValid() || ZoneShape(position.toInt()) != shape)
        return;
    ZoneCodes[size_t(position.toInt())] = code;
}

void TForm1::spSkinSpeedButton26Click()
{
    if (!SelectedShape)
        return;
    paintShape(SelectedShape, Qt::white);
    SetZoneCode(SelectedShape, treat::zcWhite);
}

void TForm1::spSkinSpeedButton27Click()
{
    ZoneCodes.fill(treat::zcWhite);
    PaintZones();
}

void TForm1::spSkinSpeedButton28Click()
{
    ComputeZoneCodes();
    PaintZones();
}

void TForm1::LoadZoneCodes()
{
    spSkinSpeedButton26->setEnabled(false);
    ZoneCodes.fill(treat::zcWhite);
    // Without a treatment test the codes stay all white. Otherwise ReadTypeZone's result replaces
    // the whole array.
    if (plat::db::Table *tests = TreatmentTests())
        ZoneCodes = treat::ReadTypeZone(tests->FieldByName(QStringLiteral("TYPEZONE")).asString());
}

void TForm1::SaveZoneCodes()
{
    plat::db::Table *tests = TreatmentTests();
    if (!tests)
        return;
    const QString text = treat::WriteTypeZone(ZoneCodes);
    // Unchanged text skips the edit, the post and the commit.
    if (tests->FieldByName(QStringLiteral("TYPEZONE")).asString() == text)
        return; // stored as it stands
    tests->Edit();
    tests->FieldByName(QStringLiteral("TYPEZONE")).setAsString(text);
    tests->Post();
    // CommitRetaining commits the change and keeps the transaction context open for the tables
    // still in use.
    DataModule1->IBTransaction1->CommitRetaining();
}

void TForm1::ComputeZoneCodes()
{
    // If the test values cannot be loaded, the codes stay as they were and PaintZones repaints
    // them unchanged.
    if (!LoadTestValues())
        return;
    treat::ComputeZoneCodes(ZoneCodes, TestValues, TestMean);
}

void TForm1::PaintZones()
{
    // Every part of a zone is made visible, which undoes any blink, and painted in its code's
    // colour; null parts are skipped.
    for (int p = 0; p < treat::kZoneCount; ++p) {
        const QColor colour = treat::ZoneCodeColor(ZoneCodes[size_t(p)]);
        for (TShape *part : zoneParts_[size_t(p)]) {
            if (!part)
                continue;
            part->setVisible(true);
            part->setBrushColor(colour);
        }
    }
}
