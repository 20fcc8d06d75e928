// The open-point tab of the main window, driven through its handlers: the modes and their
// menu, View with the result labels, the marks blinking on the hand picture (as grabbed on
// the screen), the magnet, the film stand-in.

#include "core/DataModule1.h"
#include "core/SharedTypes.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "tests/support/AppFixture.h"
#include "tests/treatment/TreatmentTestData.h"
#include "treatment/CanvasImage.h"
#include "treatment/FilmWidget.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimeEdit>

namespace {

// Fixture with a fixed clock and a client that has a test. It opens that client's treatment page
// and selects the open-point tab sheet.
class OpenPointTab : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The clock is set before the forms are made, so the date and time pickers start at this
        // moment.
        plat::Clock::set(QDateTime(QDate(2026, 7, 8), QTime(14, 25, 36)));
        createForms();
        showMainWindow();
        addClientWithATest();
        // The client must exist before this button opens the treatment page for the table's
        // current record.
        Form1->spSkinSpeedButton4Click();
        ctl<QTabWidget>("spSkinPageControl1_L")->setCurrentWidget(ctl<QWidget>("spSkinTabSheet4"));
        QApplication::processEvents();
    }

    // The treatment page opens for a client with a test.
    static void addClientWithATest()
    {
        treattest::addClient("Q71");
        treattest::addTest(1, "Q71", QDateTime(QDate(2026, 7, 1), QTime(10, 0)));
        // Refresh and First make the new client the current record.
        DataModule1->ClientIBTable->Refresh();
        DataModule1->ClientIBTable->First();
    }
    void setMoment(QDate d, QTime t)
    {
        // View reads its moment from these two pickers.
        ctl<QDateEdit>("DateTimePicker2")->setDate(d);
        ctl<QTimeEdit>("spSkinTimeEdit1")->setTime(t);
    }
    QString text(const char *label) const { return ctl<QLabel>(label)->text(); }
    // Visibility relative to the form, so the check does not depend on parent widgets being on
    // screen.
    bool shown(const char *name) const { return ctl<QWidget>(name)->isVisibleTo(Form1); }
    // The hand picture as the screen shows it.
    QColor screenPixel(int x, int y) const
    {
        auto *img = ctl<TCanvasImage>("in_yan");
        // Flushes pending repaints, so the grab shows the marks as last drawn.
        QApplication::processEvents();
        const QImage shot = img->grab().toImage();
        return shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio());
    }
    TFilmWidget *film() const { return ctl<TFilmWidget>("ShockwaveFlash1"); }
};

TEST_F(OpenPointTab, StartsInModeOpenPointWithTheClockAndTheFilm)
{
    EXPECT_EQ(Form1->OpenPointMode, 0);
    EXPECT_EQ(ctl<QDateEdit>("DateTimePicker2")->date(), QDate(2026, 7, 8));
    EXPECT_EQ(ctl<QTimeEdit>("spSkinTimeEdit1")->time(), QTime(14, 25, 36));
    EXPECT_EQ(film()->Movie(), plat::programDir() + "/point1.swf");
    EXPECT_EQ(film()->pictureFile(), plat::programDir() + "/point1.png");
    // Only the RGB bits are compared, so alpha is left out.
    EXPECT_EQ(QColor::fromRgb(QRgb(film()->BackgroundColor())).rgb() & 0xFFFFFF,
              ctl<QWidget>("spSkinTabSheet4")->palette().color(QPalette::Button).rgb() & 0xFFFFFF);
    EXPECT_TRUE(shown("ShockwaveFlash1"));
    EXPECT_TRUE(shown("Panel1"));
    EXPECT_FALSE(shown("GroupBox6"));
    EXPECT_EQ(text("Label77"), "Year");
    EXPECT_EQ(text("Label83"), "Meridian");
    EXPECT_EQ(ctl<QSlider>("spSkinTrackBar1")->value(), 1);
}

TEST_F(OpenPointTab, ViewShowsThePillarsAndBlinksThePoint)
{
    setMoment({2000, 1, 1}, {12, 0});
    // View hides the film, fills the result labels and starts Timer5 for blinking.
    Form1->ShowOpenPoint();
    EXPECT_FALSE(shown("ShockwaveFlash1"));
    EXPECT_TRUE(shown("Label84"));
    EXPECT_EQ(text("Label77"), "Year Bc - Large intestine, Stomach");
    EXPECT_EQ(text("Label78"), "Month El - Heart, Liver");
    EXPECT_EQ(text("Label79"), "Day Ce - Stomach, Heart");
    EXPECT_EQ(text("Label80"), "Time Ce - Stomach, Heart");
    EXPECT_EQ(text("Label81"), "Point E9");
    EXPECT_EQ(text("Label82"), "Hand right");
    EXPECT_EQ(text("Label83"), "Meridian - Heart");
    EXPECT_TRUE(Form1->Timer5->isActive());
    EXPECT_FALSE(Form1->YangSideFlag); // heart: the palm

    // Each BlinkOpenPoint call flips the marks, so the first call shows them and the second hides
    // them.
    Form1->BlinkOpenPoint(); // marks shown
    EXPECT_EQ(screenPixel(114, 419), QColor(Qt::red));
    Form1->BlinkOpenPoint(); // marks hidden
    EXPECT_NE(screenPixel(114, 419), QColor(Qt::red));

    // The left hand mirrors the mark.
    ctl<QRadioButton>("RadioButton2")->setChecked(true);
    Form1->ShowOpenPoint();
    EXPECT_EQ(text("Label82"), "Hand left");
    Form1->BlinkOpenPoint();
    EXPECT_EQ(screenPixel(256 - 110 + 4, 419), QColor(Qt::red));
    EXPECT_NE(screenPixel(114, 419), QColor(Qt::red));

    // Button2 stops the blinking, shows the film again, chooses the right hand and clears the
    // point label.
    ctl<QAbstractButton>("Button2")->click();
    EXPECT_FALSE(Form1->Timer5->isActive());
    EXPECT_TRUE(shown("ShockwaveFlash1"));
    EXPECT_TRUE(ctl<QRadioButton>("RadioButton1")->isChecked());
    EXPECT_EQ(text("Label81"), "Point");
}

TEST_F(OpenPointTab, ElementModesGiveTwoPoints)
{
    Form1->SetOpenPointMode(1); // Metal
    setMoment({2000, 1, 1}, {12, 0});
    Form1->ShowOpenPoint();
    EXPECT_EQ(text("Label81"), "Point C44, J1");
    // In this mode the first point is drawn yellow and the second orange.
    EXPECT_TRUE(Form1->YangSideFlag); // stomach: the back of the hand
    Form1->BlinkOpenPoint();
    EXPECT_EQ(screenPixel(138 + 4, 455 + 4), QColor(Qt::yellow));
    EXPECT_EQ(screenPixel(170 + 4, 426 + 4), QColor(0xFA, 0x87, 0x1C)); // the second point in orange
}

TEST_F(OpenPointTab, ModesSwitchTheMenuTheFilmAndThePanels)
{
    // Choosing a mode also sets the menu's default submenu, checks its action, loads its film and
    // renames the two radio buttons.
    Form1->SetOpenPointMode(3); // Wood
    auto *modeMenu = ctl<QMenu>("Mode1");
    EXPECT_EQ(modeMenu->defaultAction(), ctl<QMenu>("Mjeng1")->menuAction());
    EXPECT_TRUE(ctl<QAction>("Wood1")->isChecked());
    EXPECT_FALSE(ctl<QAction>("Metal1")->isChecked());
    EXPECT_EQ(film()->Movie(), plat::programDir() + "/point2.swf");
    EXPECT_EQ(ctl<QRadioButton>("RadioButton1")->text(), "Man");
    EXPECT_EQ(ctl<QRadioButton>("RadioButton2")->text(), "Woman");
    EXPECT_FALSE(Form1->Timer5->isActive());
    EXPECT_TRUE(shown("Panel1"));
    EXPECT_TRUE(shown("GroupBox3"));
    EXPECT_FALSE(shown("Panel2"));

    // Triggering the menu action sets the mode just as SetOpenPointMode does, and unchecks the
    // mode checked before.
    ctl<QAction>("Magnet1")->trigger();
    EXPECT_EQ(Form1->OpenPointMode, 6);
    EXPECT_EQ(modeMenu->defaultAction(), ctl<QMenu>("Meridian1")->menuAction());
    EXPECT_TRUE(ctl<QAction>("Magnet1")->isChecked());
    EXPECT_FALSE(ctl<QAction>("Wood1")->isChecked());
    EXPECT_EQ(film()->Movie(), plat::programDir() + "/point3.swf");
    EXPECT_EQ(ctl<QRadioButton>("RadioButton1")->text(), "Right side");
    EXPECT_EQ(ctl<QRadioButton>("RadioButton2")->text(), "Left side");
    EXPECT_TRUE(shown("GroupBox6"));
    EXPECT_TRUE(shown("Panel2"));
    EXPECT_FALSE(shown("Panel1"));
    EXPECT_TRUE(ctl<QRadioButton>("RadioButton5")->isChecked());

    ctl<QAction>("OpenPoint1")->trigger();
    EXPECT_EQ(modeMenu->defaultAction(), ctl<QAction>("OpenPoint1"));
    EXPECT_FALSE(ctl<QAction>("Magnet1")->isChecked());

    // A one-letter code gives the whole meridian name. An empty or unknown code gives an empty
    // string.
    EXPECT_EQ(Form1->MeridianName("a"), "Lung");
    EXPECT_EQ(Form1->MeridianName("G"), "Urinary bladder");
    EXPECT_EQ(Form1->MeridianName(""), "");
    EXPECT_EQ(Form1->MeridianName("x"), "");
}

// The Mode menu's entries in the language shown, as the menu and a screen reader give them.
TEST_F(OpenPointTab, TheModeMenuFollowsTheLanguage)
{
    auto *modeMenu = ctl<QMenu>("Mode1");
    // Gathers the actions' texts and the names of the menu's accessible children, so what is shown
    // and what is said can be compared.
    auto entries = [modeMenu] {
        QStringList shown, said;
        for (QAction *a : modeMenu->actions())
            shown << a->text();
        QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(modeMenu);
        for (int i = 0; i < menu->childCount(); ++i)
            said << menu->child(i)->text(QAccessible::Name);
        return std::pair{shown, said};
    };
    const QStringList english{"open point", "Mjeng", "Meridian"};
    const QStringList russian{QStringLiteral("открытая точка"), QStringLiteral("Мьенг"), QStringLiteral("Меридиан")};
    EXPECT_EQ(entries(), std::pair(english, english));
    useLanguage("Russian");
    EXPECT_EQ(entries(), std::pair(russian, russian));
    useLanguage("default");
    EXPECT_EQ(entries(), std::pair(english, english));
}

TEST_F(OpenPointTab, MagnetAndColourModesUseTheChosenMeridian)
{
    // This mode draws at once without blinking, so Timer5 stays off.
    Form1->SetOpenPointMode(6);
    ctl<QRadioButton>("RadioButton14")->setChecked(true); // urinary bladder (G), polarity 1
    // The track bar picks which of the meridian's two marks is yellow: at 0 the one at y 370, at 1
    // the one at y 400.
    ctl<QSlider>("spSkinTrackBar1")->setValue(0);
    Form1->ShowOpenPoint();
    EXPECT_FALSE(Form1->Timer5->isActive());
    EXPECT_EQ(screenPixel(117, 370), QColor(Qt::yellow));
    EXPECT_EQ(screenPixel(117, 400), QColor(Qt::white));
    ctl<QSlider>("spSkinTrackBar1")->setValue(1);
    Form1->ShowOpenPoint();
    EXPECT_EQ(screenPixel(117, 370), QColor(Qt::white));
    EXPECT_EQ(screenPixel(117, 400), QColor(Qt::yellow));
    EXPECT_EQ(text("Label81"), "Point "); // no point in this mode (the label is hidden)
    EXPECT_EQ(text("Label83"), "Meridian - ");

    Form1->SetOpenPointMode(7);
    ctl<QRadioButton>("RadioButton15")->setChecked(true); // gall bladder (K): green marks at 1
    Form1->ShowOpenPoint();
    // This mode blinks again, so its marks appear only after BlinkOpenPoint.
    EXPECT_TRUE(Form1->Timer5->isActive());
    Form1->BlinkOpenPoint();
    EXPECT_EQ(screenPixel(127 + 4, 437 + 4), QColor(Qt::green));
    EXPECT_EQ(screenPixel(186 + 4, 432 + 4), QColor(Qt::red));
    // The colour set is taken at View: moving the track bar changes the marks at the next View.
    ctl<QSlider>("spSkinTrackBar1")->setValue(0);
    // Hide, then show: the marks return in the colours taken at the last View.
    Form1->BlinkOpenPoint();
    Form1->BlinkOpenPoint();
    EXPECT_EQ(screenPixel(127 + 4, 437 + 4), QColor(Qt::green));
    // A new View reads the slider, so the mark at (131, 441) turns white and the one at (160, 368)
    // yellow.
    Form1->ShowOpenPoint();
    Form1->BlinkOpenPoint();
    EXPECT_EQ(screenPixel(127 + 4, 437 + 4), QColor(Qt::white));
    EXPECT_EQ(screenPixel(156 + 4, 364 + 4), QColor(Qt::yellow));
}

TEST_F(OpenPointTab, TheDateIsReadAsADateWhateverItsDisplay)
{
    // A month-first display changes nothing: the date value is what counts.
    ctl<QDateEdit>("DateTimePicker2")->setDisplayFormat("MM/dd/yyyy");
    // The picker's date value is set directly, so the month-first display format plays no part.
    setMoment({2024, 6, 15}, {3, 0});
    Form1->ShowOpenPoint();
    EXPECT_EQ(text("Label81"), "Point A10");
    EXPECT_EQ(text("Label80"), "Time Ca - Stomach, Lung");
    // Times are 24-hour: 12:xx is the sixth period, 0:xx the first.
    EXPECT_EQ(ctl<QTimeEdit>("spSkinTimeEdit1")->displayFormat(), "HH:mm:ss");
}

} // namespace
