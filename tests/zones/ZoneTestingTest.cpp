// The zone testing page in the main window with the simulated probe: a template of two
// pages (three points and two), the choice, the moves and clicks, the values, and the
// measuring tick with its beeps, values and moves on both roads.

#include "tests/zones/ZoneFixture.h"

#include "core/DataModule1.h"
#include "device/DeviceLibrary.h"
#include "localisation/LanguageLoader.h"
#include "platform/IniFile.h"
#include "zones/TemplateEditor.h"
#include "zones/ZoneTesting.h"
#include "zones/ZoneWidgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>

using namespace q7test;
using zones::ListCompL;

namespace {

// Steps text shared by points 1 and 3 of "T"; either point, when current, yields two prescription
// rows.
const QString kSteps = QStringLiteral("!255!-1!1!60!1!0!0!-1?16777215!0!2.5!120!5!-1!-1!0?%");

class ZoneTesting : public ZoneFixture {
protected:
    // Template "T": page 101 (1000 x 800) with three points, page 102 with two; point 4
    // stands where point 1 does.
    void storeT()
    {
        // Page 101 holds points 1 to 3, and page 102 holds points 4 and 5 in the list order; point
        // 1's numbers 400 and 500 give the marker at 279, 223 once scaled by 0.5575.
        storeTemplate("T", {{101,
                             "#1#400#500#255#first#" + kSteps + "#One&2#100#100#16777215#second#%#Two&3#200#300#65280#"
                             "third#" + kSteps + "#Three&$",
                             jpeg({1000, 800})},
                            {102, "#1#400#500#16777215#fourth#%#Four&2#50#60#16777215#fifth#%#Five&$",
                             jpeg({800, 600}, QColor(0x80, 0x90, 0xa0))}});
    }
    void enter()
    {
        Form1->GoToNewDiagClick();
        ASSERT_EQ(Form1->PageCode, pcZoneTesting);
    }
    // The windows with template "T" stored and the page entered.
    void enterOnT()
    {
        start();
        storeT();
        enter();
    }
    zones::ZoneTestingPage &z() { return zonePage(); }
    // Points are counted from 1, as on screen, so number must lie between 1 and the list size.
    ListCompL *point(int number) { return z().ZonePointList().at(size_t(number - 1)).get(); }
    // isVisibleTo judges visibility relative to the main window, so it works even when the window
    // itself is never shown.
    bool markerShown(int number) { return point(number)->Marker->isVisibleTo(Form1); }
    // Calls the timer slot directly, so each call consumes at most one queued probe reading and no
    // event loop is needed.
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            z().TestTimer2Timer();
    }
    // Raw readings of the probe on the default road (device1.so).
    void touch(unsigned raw, int samples) { probe().push(1, 6, raw, samples); }
    void lift(int samples = 1) { probe().push(1, 6, 0, samples); }
    // Keeps only the beep commands from the probe's call log, in the order they were sent.
    QStringList beeps(SimProbe &pr)
    {
        QStringList out;
        for (const QString &c : pr.calls()) {
            if (c.startsWith("SETBEEP"))
                out << c;
        }
        return out;
    }
};

} // namespace

TEST(ZoneCalibration, TheZoneCurveWithItsCapAndItsPole)
{
    // Pairs of a raw reading and the zone value the curve must give for it.
    const struct {
        unsigned raw;
        int value;
    } table[] = {{0, 0}, {1, 1}, {10, 10}, {100, 55}, {1022, 99}, {1023, 100}, {1384, 3}, {2625, 99}, {2626, 100}};
    for (const auto &row : table)
        EXPECT_EQ(zones::ZoneCalibrationCurve(row.raw), row.value) << row.raw;
    // The bounds for 1024 up to 65535 only check which side of 0 or 100 the curve falls, not an
    // exact value.
    EXPECT_GE(zones::ZoneCalibrationCurve(1024), 100);
    EXPECT_GT(zones::ZoneCalibrationCurve(1369), 100);
    EXPECT_LT(zones::ZoneCalibrationCurve(1370), 0);
    EXPECT_LT(zones::ZoneCalibrationCurve(1383), 0);
    EXPECT_GE(zones::ZoneCalibrationCurve(65535), 100);
    // The fit factor is the smaller ratio: 611/1000 = 0.611 and 446/800 = 0.5575, so 0.5575; with
    // width 500, 500/1000 = 0.5 wins.
    EXPECT_FLOAT_EQ(zones::ScaledPicture::FitFactor({1000, 800}, {611, 446}), 0.5575f);
    EXPECT_FLOAT_EQ(zones::ScaledPicture::FitFactor({1000, 800}, {500, 446}), 0.5f);
    // A zero-height area gives a factor of 0.
    EXPECT_EQ(zones::ScaledPicture::FitFactor({1000, 800}, {611, 0}), 0.0f);
}

TEST_F(ZoneTesting, TheEntryLoadsTheFirstTemplateWithItsFirstPageAndABarPerPoint)
{
    enterOnT();
    // Entering the page runs the zone tick timer and stops the other test timer.
    EXPECT_TRUE(Form1->TestTimer2->isActive());
    EXPECT_FALSE(Form1->TestTimer->isActive());
    EXPECT_TRUE(ctl<QAbstractButton>("spSkinSpeedButton2")->isChecked());
    auto *box = ctl<QComboBox>("spSkinComboBoxL_D1");
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "saved projects");
    EXPECT_EQ(box->currentText(), "T");

    // Five points come from both pages together, even though only page 101 is shown.
    ASSERT_EQ(z().ZonePointCount, 5);
    QList<int> tops;
    for (const auto &p : z().ZonePointList())
        tops << p->Box->y();
    // The current box is expanded to 177 pixels and the others are 59 high, so the tops run 0,
    // 177, 236, 295 and 354.
    EXPECT_EQ(tops, (QList<int>{0, 177, 236, 295, 354})) << "box 1 expanded";
    EXPECT_EQ(point(5)->Box->numberLabel()->text(), "5");
    EXPECT_EQ(point(5)->Box->caption(), "Five");
    EXPECT_EQ(z().Current(), point(1));
    EXPECT_EQ(z().ShownPageId(), 101);
    EXPECT_TRUE(markerShown(1) && markerShown(2) && markerShown(3));
    EXPECT_FALSE(markerShown(4) || markerShown(5));
    // The current point's marker is 25 by 25, while the other markers are 8 by 8.
    EXPECT_EQ(point(1)->Marker->size(), QSize(25, 25));
    EXPECT_EQ(point(2)->Marker->size(), QSize(8, 8));
    // The label reads the shown page's id over the last page's id.
    EXPECT_EQ(ctl<QLabel>("spSkinLabelL_D1")->text(), "101 / 102");

    auto *chart = ctl<zones::ZoneBarChart>("ChartL_D1");
    // Bars are indexed by point number, so five points need six bars, with bar 0 left unused by
    // points.
    EXPECT_EQ(chart->barCount(), 6);
    for (int x = 0; x <= 5; ++x)
        EXPECT_EQ(chart->value(x), 0);

    const QStringList log = logLines();
    // lastIndexOf picks the latest load, so the five expected lines are checked in order from
    // there.
    const qsizetype from = log.lastIndexOf("Begin searching T in DiagnosticsTable");
    ASSERT_GE(from, 0);
    EXPECT_EQ(log.mid(from, 5), (QStringList{"Begin searching T in DiagnosticsTable", "Filtering DiagnosticsTable",
                                             "DataModule1->Bufer1Table->First();", "Loading picture from database",
                                             "Done loading picture from databse"}));
    EXPECT_TRUE(log.contains("переход на диагностику ПО ЗОНАМ"));

    // The current point's description is highlighted on the screen, under the skin.
    QApplication::processEvents();
    // processEvents lets layout and styling settle before the viewport is grabbed, and a pixel
    // near the corner is sampled to avoid text.
    const QImage memo = point(1)->Box->memo()->viewport()->grab().toImage();
    EXPECT_EQ(memo.pixelColor(memo.width() - 4, memo.height() - 4), QColor(0x8b, 0xf5, 0x4b));
    const QImage other = point(2)->Box->memo()->viewport()->grab().toImage();
    EXPECT_NE(other.pixelColor(other.width() - 4, other.height() - 4), QColor(0x8b, 0xf5, 0x4b));
}

TEST_F(ZoneTesting, NextAndBackCrossPagesAndShowThePrescription)
{
    enterOnT();
    // Point 1 carries kSteps, which yields two rows.
    EXPECT_EQ(z().PrescriptionRows().size(), 2u) << "point 1's two steps";
    z().NextZonePoint();
    EXPECT_TRUE(z().PrescriptionRows().empty());
    // A point whose steps text is "%" shows no rows, only the label.
    EXPECT_TRUE(ctl<QLabel>("spSkinStdLabelL_D2")->isVisibleTo(Form1)) << "treatment is not required";
    z().NextZonePoint();
    z().NextZonePoint();
    EXPECT_EQ(z().Current(), point(4));
    // ZonePointIndex is 1-based, matching point numbers.
    EXPECT_EQ(z().ZonePointIndex, 4);
    EXPECT_EQ(z().ShownPageId(), 102);
    EXPECT_TRUE(markerShown(4) && markerShown(5));
    EXPECT_FALSE(markerShown(1) || markerShown(2) || markerShown(3));
    EXPECT_EQ(ctl<QLabel>("spSkinLabelL_D1")->text(), "102 / 102");

    // Back from point 4 crosses to page 101, and the new current box takes the expanded height.
    z().spSkinButtonL_D6Click();
    EXPECT_EQ(z().Current(), point(3));
    EXPECT_EQ(z().ShownPageId(), 101);
    EXPECT_TRUE(markerShown(3));
    EXPECT_FALSE(markerShown(4));
    EXPECT_EQ(z().PrescriptionRows().size(), 2u) << "point 3's prescription";
    EXPECT_EQ(point(3)->Box->height(), 177);
    EXPECT_EQ(point(4)->Box->height(), 59);

    // The rows stand in the visible window.
    auto *rows = ctl<QScrollArea>("ScrollBoxL_D6");
    EXPECT_TRUE(rows->isVisibleTo(Form1));
    // The scroll area's rectangle is mapped into window coordinates so it can be compared with
    // Form1->rect().
    const QRect onWindow(rows->mapTo(Form1, QPoint(0, 0)), rows->size());
    EXPECT_TRUE(Form1->rect().contains(onWindow)) << "the treatment section lies inside the window";

    // Three backs from point 3 reach point 1, which shows that back stops at the first point.
    for (int i = 0; i < 3; ++i)
        z().spSkinButtonL_D6Click();
    EXPECT_EQ(z().Current(), point(1));
    // Six nexts from point 1 stop at point 5 rather than wrapping around.
    for (int i = 0; i < 6; ++i)
        z().NextZonePoint();
    EXPECT_EQ(z().Current(), point(5));
}

TEST_F(ZoneTesting, AValueStaysOnItsMarkerAndItsBar)
{
    enterOnT();
    // A marker press makes that marker's point current.
    z().Shape75MouseDown(point(2));
    EXPECT_EQ(z().Current(), point(2));
    EXPECT_EQ(z().ZonePointIndex, 2);
    // The value lands on the current point's label and on the bar with the same number.
    z().ShowPointValue(37);
    EXPECT_EQ(point(2)->ValueLabel->text(), "37");
    auto *chart = ctl<zones::ZoneBarChart>("ChartL_D1");
    EXPECT_EQ(chart->value(2), 37);
    EXPECT_EQ(chart->label(2), "37");
    z().NextZonePoint();
    z().NextZonePoint();
    // Point 2 now holds a value, so its marker keeps the 25 by 25 size after the test leaves it.
    EXPECT_EQ(point(2)->Marker->size(), QSize(25, 25));
    EXPECT_EQ(point(2)->ValueLabel->size(), QSize(25, 25));
    EXPECT_EQ(point(3)->Marker->size(), QSize(8, 8)) << "an unmeasured point goes back to 8 x 8";
    EXPECT_EQ(point(3)->ValueLabel->size(), QSize(0, 0));
}

TEST_F(ZoneTesting, MarkersAreScaledWithTheirPageAndFollowTheArea)
{
    enterOnT();
    auto *panel = ctl<QFrame>("spSkinPanelL_D1");
    auto *picture = ctl<zones::ScaledPicture>("ImageL_D2");
    const int frame = panel->frameWidth();
    // Adding the frame on both sides leaves the picture an inner area of exactly 611 by 446.
    panel->setFixedSize(611 + 2 * frame, 446 + 2 * frame);
    QApplication::processEvents();
    ASSERT_EQ(picture->size(), QSize(611, 446));
    // 1000 by 800 in 611 by 446 gives 0.5575, so 500 × 0.5575 = 278.75 rounds to 279 and 400 ×
    // 0.5575 = 223.
    EXPECT_EQ(z().MarkerPosition(point(1)) - picture->pos(), QPoint(279, 223));
    // The marker's rectangle starts 8 pixels up and left of the scaled position.
    EXPECT_EQ(point(1)->Marker->geometry(), QRect(picture->pos() + QPoint(279 - 8, 223 - 8), QSize(25, 25)));
    EXPECT_EQ(z().Current(), point(1)) << "a new size keeps the test where it is";

    // Page 2 (800 x 600) is scaled by its own picture.
    z().spSkinGroupBoxL_3Resize(point(4));
    EXPECT_EQ(z().ShownPageId(), 102);
    const float f = zones::ScaledPicture::FitFactor({800, 600}, {611, 446});
    // For 800 by 600, 611/800 = 0.76375 and 446/600 ≈ 0.743, so the smaller factor scales 500 and
    // 400.
    EXPECT_EQ(z().MarkerPosition(point(4)) - picture->pos(), QPoint(RoundToInt(500 * double(f)), RoundToInt(400 * double(f))));

    // Degenerate sizes, including a zero factor, must not move the test away from point 4.
    panel->setFixedSize(300, 0);
    QApplication::processEvents();
    panel->setFixedSize(0, 0);
    QApplication::processEvents();
    EXPECT_EQ(z().Current(), point(4));
}

TEST_F(ZoneTesting, AClickFindsThePointOfTheControlClicked)
{
    enterOnT();
    // Point 4 lies on page 2 where point 1 lies on page 1.
    z().spSkinGroupBoxL_3Resize(point(5));
    EXPECT_EQ(z().ShownPageId(), 102);
    EXPECT_EQ(z().Current(), point(5));
    // The press is resolved from the control itself, so it reaches point 4 and not point 1.
    z().Shape75MouseDown(point(4));
    EXPECT_EQ(z().Current(), point(4));
    EXPECT_EQ(z().ZonePointIndex, 4);
    z().spSkinStdLabel19Click(point(5));
    EXPECT_EQ(z().Current(), point(5));

    // Next from point 2, with an empty page between: the page of the next point is shown.
    storeTemplate("Gaps", {{201, "#1#5#5#0#a#%#A&$", jpeg({64, 48})}, {202, "$", jpeg({64, 48})},
                           {203, "#1#6#6#0#b#%#B&$", jpeg({64, 48})}});
    auto *box = ctl<QComboBox>("spSkinComboBoxL_D1");
    // The box is refilled so that the template stored after entry appears in it.
    z().FillTemplateBox();
    box->setCurrentIndex(box->findText("Gaps"));
    // The change handler is called by hand because setCurrentIndex alone does not load the
    // template in this test.
    z().spSkinComboBoxL_D1Change();
    // Next from point 1 goes to point 2 on page 203, skipping the empty page.
    z().NextZonePoint();
    EXPECT_EQ(z().ShownPageId(), 203);
    EXPECT_TRUE(markerShown(2));
    z().spSkinButtonL_D6Click();
    EXPECT_EQ(z().ShownPageId(), 201);
}

TEST_F(ZoneTesting, EntryWithoutTemplateOrClientAndNamesWithQuotes)
{
    start();
    enter();
    auto *box = ctl<QComboBox>("spSkinComboBoxL_D1");
    // With no templates stored, the box holds only the "no template" item.
    EXPECT_EQ(box->count(), 1);
    EXPECT_FALSE(z().HasPointList());
    EXPECT_FALSE(ctl<QWidget>("ImageL_D2")->isVisibleTo(Form1));

    // The quote in the name checks that the name reaches the query intact, and true stores a NULL
    // picture.
    storeTemplate("O'Brien", {{301, "#1#5#5#0#a#%#A&$", jpeg({64, 48}), true}});
    enter();
    EXPECT_EQ(box->currentText(), "O'Brien");
    EXPECT_EQ(z().ZonePointCount, 1);
    // A NULL picture still shows a substitute picture, unlike the empty picture checked in a later
    // test.
    EXPECT_FALSE(ctl<zones::ScaledPicture>("ImageL_D2")->picture().isNull()) << "a NULL picture shows hands.jpg";

    // Without a client only the log line is written.
    Form1->spSkinSpeedButton1Click();
    // Deleting all clients and refreshing the table makes the next entry find no client.
    sql("DELETE FROM CLIENTS");
    DataModule1->ClientIBTable->Refresh();
    Form1->GoToNewDiagClick();
    // Without a client, the entry stays on the clients page.
    EXPECT_EQ(Form1->PageCode, pcClients);
}

TEST_F(ZoneTesting, TheDefaultRoadBeepsWritesTheValueAndMovesOnAfterTheWait)
{
    enterOnT();
    probe().clearCalls();
    // 15 samples of raw 100 (zone value 55), then lifted.
    touch(100, 15);
    // The first touching sample triggers one beep for point 1.
    tick();
    EXPECT_EQ(beeps(probe()), QStringList{"SETBEEP 10 10 1"});
    tick(7);
    EXPECT_EQ(point(1)->ValueLabel->text(), "");
    tick();
    // Seven ticks leave the label empty and the ninth writes 55, so the value shows only after
    // nine samples.
    EXPECT_EQ(point(1)->ValueLabel->text(), "55") << "the 9th sample";
    tick(6);
    EXPECT_FALSE(z().TimerAutoNext2->isActive());
    // The spin value sets the wait to 3 periods of 1000 ms before the move.
    ctl<QSpinBox>("spSkinSpinEditL_D1")->setValue(3);
    lift();
    tick();
    EXPECT_TRUE(z().TimerAutoNext2->isActive());
    EXPECT_EQ(z().TimerAutoNext2->interval(), 1000);
    // Lifting the probe resets the sample count, while Chart7 keeps all 15 samples read.
    EXPECT_EQ(z().ZoneSampleCount, 0);
    EXPECT_EQ(z().Chart7.size(), 15);

    z().TimerAutoNext2Timer();
    z().TimerAutoNext2Timer();
    EXPECT_EQ(z().Current(), point(1));
    z().TimerAutoNext2Timer();
    // The move to point 2 sends a beep with a different last argument.
    EXPECT_EQ(beeps(probe()), (QStringList{"SETBEEP 10 10 1", "SETBEEP 10 10 2"}));
    EXPECT_EQ(z().Current(), point(2));
    EXPECT_FALSE(z().TimerAutoNext2->isActive());
    EXPECT_EQ(ctl<zones::ZoneBarChart>("ChartL_D1")->value(1), 55);

    // Lifted after five samples: no move; the next touch goes on without a new beep.
    ctl<QSpinBox>("spSkinSpinEditL_D1")->setValue(0);
    probe().clearCalls();
    touch(100, 5);
    lift(3);
    touch(100, 5);
    // The three lifted samples between the touches neither end the touch nor beep again, so 11
    // samples count.
    tick(13);
    EXPECT_FALSE(z().TimerAutoNext2->isActive());
    EXPECT_EQ(beeps(probe()), QStringList{"SETBEEP 10 10 1"});
    EXPECT_EQ(z().ZoneSampleCount, 11);
    lift();
    tick();
    // With a wait of 0, the move timer runs at 10 ms.
    EXPECT_EQ(z().TimerAutoNext2->interval(), 10);

    // A touch during the wait cancels the move and measures the same point anew.
    probe().clearCalls();
    // A touch while the move is pending stops the move timer and beeps again for point 2.
    touch(100, 1);
    tick();
    EXPECT_FALSE(z().TimerAutoNext2->isActive());
    EXPECT_EQ(beeps(probe()), QStringList{"SETBEEP 10 10 1"});
    EXPECT_EQ(z().Current(), point(2));
}

TEST_F(ZoneTesting, TheOtherRoadMovesOnAfterOneSampleWithTheValueZero)
{
    start();
    storeT();
    // The library combo switches the probe away from the default road, and the guard checks that
    // it took effect.
    Form1->spSkinSpeedButton9Click();
    auto *combo = ctl<QComboBox>("spSkinComboBox5");
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    ASSERT_FALSE(IsDefaultLibrary());
    enter();
    // The other road reads from lite(), not probe().
    lite().push(1, 6, 100, 1);
    lite().push(1, 6, 0, 1);
    tick(2);
    EXPECT_TRUE(z().TimerAutoNext2->isActive());
    z().TimerAutoNext2Timer();
    // This road writes 0 as the value after one sample and moves on.
    EXPECT_EQ(point(1)->ValueLabel->text(), "0");
    EXPECT_EQ(z().Current(), point(2));
    EXPECT_EQ(Form1->LiveChart1.gradientEnd(), 0xFFFFFFu);
}

TEST_F(ZoneTesting, AFailedReadStopsTheTickAndStartsTheSearch)
{
    enterOnT();
    z().ShowPointValue(42);
    probe().clearCalls();
    // The failed reading is queued before five good ones, which must stay unread.
    probe().push(0, 0, 0, 1);
    probe().push(1, 6, 100, 5);
    // A tick while the message is open does nothing.
    dialogs.setResponder([this](const plat::DialogRequest &) {
        z().TestTimer2Timer();
        return plat::DialogAnswer{};
    });
    tick();
    EXPECT_FALSE(Form1->TestTimer2->isActive());
    // After the failure the only call made to the probe is CLOSE.
    EXPECT_EQ(probe().callsBut(), QStringList{"CLOSE"});
    EXPECT_EQ(probe().queued(), 5) << "no reading while the message was open";
    EXPECT_EQ(dialogs.messages(), QStringList{"Check a connection to USB."});
    // The failure starts the device search timer and resets the status text.
    EXPECT_TRUE(Form1->USB_FIND->isActive());
    EXPECT_EQ(ctl<QLabel>("spSkinStatusPanel3")->text(), "Device ID: device is not connected.");
    // The points and their values survive the failure.
    EXPECT_EQ(z().ZonePointCount, 5);
    EXPECT_EQ(point(1)->ValueLabel->text(), "42");
}

TEST_F(ZoneTesting, LeavingThePageStopsTheTickAndThePendingMove)
{
    enterOnT();
    // Twelve touching samples and one lift take thirteen ticks to consume, which leaves a move
    // pending.
    touch(100, 12);
    lift();
    tick(13);
    ASSERT_TRUE(z().TimerAutoNext2->isActive());
    Form1->spSkinSpeedButton1Click();
    EXPECT_FALSE(Form1->TestTimer2->isActive());
    EXPECT_FALSE(z().TimerAutoNext2->isActive());

    // A tick that still comes writes nothing and reads nothing.
    const int lines = int(logLines().size());
    probe().clearCalls();
    // The timer is restarted on purpose, to check that a late tick stops it again and does nothing
    // else.
    Form1->TestTimer2->start();
    Form1->TestTimer2Timer();
    z().TimerAutoNext2Timer();
    EXPECT_EQ(int(logLines().size()), lines);
    EXPECT_TRUE(probe().calls().isEmpty());
    EXPECT_FALSE(Form1->TestTimer2->isActive());
    // The pending move slot also does nothing once the page has been left.
    EXPECT_EQ(z().Current(), point(1));
}

TEST_F(ZoneTesting, AWholeTemplateIsMeasuredWithTheSimulatedProbe)
{
    enterOnT();
    const unsigned raws[] = {100, 60, 30, 1022, 10};
    for (unsigned raw : raws) {
        // Twenty samples and a lift take 21 ticks to consume, after which the move timer must be
        // running.
        touch(raw, 20);
        lift();
        tick(21);
        ASSERT_TRUE(z().TimerAutoNext2->isActive());
        z().TimerAutoNext2Timer();
    }
    auto *chart = ctl<zones::ZoneBarChart>("ChartL_D1");
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(chart->value(n), zones::ZoneCalibrationCurve(raws[n - 1])) << n;
    EXPECT_EQ(point(4)->ValueLabel->text(), QString::number(zones::ZoneCalibrationCurve(1022)));
    EXPECT_EQ(z().Current(), point(5)) << "the test stays at the last point";
    EXPECT_EQ(z().ShownPageId(), 102);
}

TEST_F(ZoneTesting, TheTemplateBoxesFollowALanguageSwitch)
{
    enterOnT();
    zones::TemplateEditor &editor = Form1->TemplateEditor();
    // The zone page box and the template editor box are both checked after each switch.
    QComboBox *boxes[] = {ctl<QComboBox>("spSkinComboBoxL_D1"), editor.templateBox()};
    const struct {
        const char *language, *noTemplate;
    } runs[] = {{"Russian", "сохранённые проекты"}, {"default", "saved projects"}};
    for (const auto &run : runs) {
        useLanguage(run.language);
        for (QComboBox *box : boxes) {
            SCOPED_TRACE(box->objectName().toStdString() + " in " + run.language);
            // Item 0 is translated, while template names such as "T" stay as stored.
            EXPECT_EQ(box->itemText(0), QString::fromUtf8(run.noTemplate));
            EXPECT_EQ(box->itemText(1), "T");
        }
    }
    // Choosing "no template" in the new language empties the page.
    useLanguage("Russian");
    enter();
    // Choosing item 0 and calling the change handler must clear the point list.
    boxes[0]->setCurrentIndex(0);
    z().spSkinComboBoxL_D1Change();
    EXPECT_FALSE(z().HasPointList());
}

TEST_F(ZoneTesting, PrescriptionRowsShowTheirWholeTextsInEitherLanguage)
{
    start();
    // Large numbers and long decimals test that the rows' label texts fit their space.
    storeTemplate("Long", {{401, "#1#5#5#0#d#!255!-1!1000000000!900!1!0!0!-1?0!0!0.0004!120!2!-1!-1!0?"
                                 "0!0!1.23456789!5!1!-1!0!-1?#Steps&$",
                            jpeg({64, 48})}});
    const struct {
        const char *language, *seconds, *hertz;
    } runs[] = {{"default", "900 Sec", "1000000000 Hz"}, {"Russian", "900 с", "1000000000 Гц"}};
    for (const auto &run : runs) {
        SCOPED_TRACE(run.language);
        useLanguage(run.language);
        enter();
        ASSERT_EQ(z().PrescriptionRows().size(), 3u);
        QStringList texts;
        for (const zones::PrescriptionRow &row : z().PrescriptionRows()) {
            for (QWidget *w : row.controls) {
                auto *label = qobject_cast<QLabel *>(w);
                if (!label || label->text().isEmpty())
                    continue;
                texts << label->text();
                // Each non-empty label must fit its text within contentsRect, both in width and in
                // height.
                const QFontMetrics fm = label->fontMetrics();
                const QRect room = label->contentsRect();
                EXPECT_LE(fm.horizontalAdvance(label->text()), room.width()) << label->text().toStdString();
                EXPECT_LE(fm.height(), room.height()) << label->text().toStdString();
                EXPECT_GE(label->x(), 0);
            }
        }
        EXPECT_TRUE(texts.contains(QString::fromUtf8(run.seconds))) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(run.hertz)));
        // The last control of the first row uses the language's font family.
        EXPECT_EQ(Form1->LanguageFont.family(), z().PrescriptionRows()[0].controls.last()->font().family());
    }
}

TEST_F(ZoneTesting, APictureThatCannotBeShownIsLoggedAndTheWorkGoesOn)
{
    start();
    // Page 601 holds zero bytes, page 602 holds bytes that are not a picture, and page 603 holds a
    // valid JPEG.
    storeTemplate("Pictures", {{601, "#1#5#5#0#a#%#Empty&$", QByteArray("")},
                               {602, "#1#6#6#0#b#%#Unreadable&$", QByteArray("not a picture")},
                               {603, "#1#7#7#0#c#%#Fine&$", jpeg({64, 48})}});
    enter();
    auto *picture = ctl<zones::ScaledPicture>("ImageL_D2");
    // Collects the log lines starting with "ERROR", so each move can be compared by counts taken
    // before and after it.
    auto errors = [this] {
        QStringList out;
        for (const QString &line : logLines()) {
            if (line.startsWith("ERROR"))
                out << line;
        }
        return out;
    };
    // An empty picture shows no picture and is no error.
    EXPECT_EQ(z().ShownPageId(), 601);
    EXPECT_TRUE(picture->picture().isNull());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(" | ").toStdString();

    // Each way to the unreadable page writes its own line, shows no picture and goes on.
    const struct {
        // Each way of reaching page 602 writes its own prefix before the same JPEG message.
        const char *what;
        std::function<void()> move;
        const char *prefix;
    } moves[] = {
        {"next", [this] { z().NextZonePoint(); }, "ERROR while loading BLOB: "},
        {"back",
         [this] {
             // Moving next to page 603 and back again reaches page 602 through the back handler.
             z().NextZonePoint();
             z().spSkinButtonL_D6Click();
         },
         "ERROR while loading BLOB to ImageL_D2: "},
        {"a box clicked",
         [this] {
             // Pressing box 1 and then box 2 reaches page 602 through the box handler.
             z().spSkinGroupBoxL_3Resize(point(1));
             z().spSkinGroupBoxL_3Resize(point(2));
         },
         "ERROR "},
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(m.what);
        const qsizetype before = errors().size();
        m.move();
        const QStringList added = errors().mid(before);
        // Exactly one error line is written per move, and the page and its point 2 are still
        // shown.
        ASSERT_EQ(added.size(), 1) << added.join(" | ").toStdString();
        EXPECT_EQ(added[0], QString::fromLatin1(m.prefix) + "JPEG error: the picture cannot be read");
        EXPECT_EQ(z().ShownPageId(), 602);
        EXPECT_TRUE(picture->picture().isNull());
        EXPECT_EQ(z().Current(), point(2));
        EXPECT_TRUE(markerShown(2));
    }

    // The template editor: the same line, and the page's points are there.
    Form1->Inquireradministration1Click();
    zones::TemplateEditor &editor = Form1->TemplateEditor();
    editor.FillTemplateBox();
    // Index 1 is the only stored template, "Pictures".
    editor.templateBox()->setCurrentIndex(1);
    editor.spSkinComboBoxDiag_D1Change();
    const qsizetype before = errors().size();
    // The editor writes the same error line, yet it still loads page 602's single point and shows
    // the page.
    editor.spSkinButtonDiag_D2Click();
    EXPECT_EQ(errors().mid(before), QStringList{"ERROR while loading BLOB: JPEG error: the picture cannot be read"});
    ASSERT_EQ(editor.EditorPointList().size(), 1u);
    EXPECT_EQ(editor.EditorPointList()[0]->Name, "Unreadable");
    EXPECT_TRUE(editor.PageShown());
}
