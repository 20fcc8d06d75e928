// The colour planner panel of the main window driven through its handlers: editing the task
// list, its file, playing with a fake light and stepped ticks, the swatch and the colour
// table, the palette, the mixer and its preview.

#include "core/SmallFiles.h"
#include "tests/support/AppFixture.h"
#include "tests/treatment/PlannerTestSupport.h"
#include "treatment/CanvasImage.h"
#include "treatment/Palette.h"
#include "treatment/TreatmentForms.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTimeEdit>

using namespace treat;

namespace {

// Fixture that opens the main window on its treatment page and stops the planner's three timers,
// so each test drives every tick itself by calling TASKTTimer, Timer2Timer or Timer3Timer. Light
// commands go to a FakeLight that records each one.
class ColorPlannerPage : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        createForms();
        showMainWindow();
        // The treatment page is made current before any of its handlers are driven.
        Form1->EnsurePage(TForm1::Page::Treatment);
        // Without these stops, a real tick could fire during processEvents or a grab and move the
        // player or the preview between two checks.
        Form1->TASKT->stop();
        Form1->Timer2->stop();
        Form1->Timer3->stop();
        // The form sends its light commands through this pointer, so it must point at the
        // fixture's member, which lives for the whole test.
        Form1->PlannerLight = &light;
        // Dialogs asked while the forms were made are dropped, so messages() in every test starts
        // empty.
        plat::clearAskedDialogs();
    }

    template <class T> T *c(const char *name) const { return ctl<T>(name); }
    QString text(const char *label) const { return c<QLabel>(label)->text(); }
    // Only minutes and seconds are set and the hour stays zero, so a task entered here lasts at
    // most 59:59.
    void setTime(int minutes, int seconds) { c<QTimeEdit>("DateTimePicker1")->setTime(QTime(0, minutes, seconds)); }
    // The steps a user takes to add one task: the swatch colour, then the time, then Add task. A
    // row is added only when both the colour and the time are accepted.
    void add(uint32_t color, int minutes, int seconds)
    {
        Form1->PaintSwatch(color);
        setTime(minutes, seconds);
        Form1->BitBtn1Click();
    }
    QTableWidget *grid() const { return c<QTableWidget>("spStringGrid1"); }
    // A picture control as the screen shows it.
    QImage shown(const char *image) const
    {
        // grab() gives an image at the device pixel ratio. Scaling by that ratio gives one pixel
        // per logical pixel, so the tests' coordinates are layout coordinates.
        const QImage shot = c<QWidget>(image)->grab().toImage();
        return shot.scaled(shot.size() / shot.devicePixelRatio());
    }
    // The messages shown, in order, since the last clearAskedDialogs.
    QStringList messages() const { return answers.messages(); }

    // Holds the responder a test may set to answer dialogs. messages() reads what it recorded.
    q7test::DialogAnswers answers;
    FakeLight light;
};

TEST_F(ColorPlannerPage, AddingAndEditingShowTheTasksAndTotals)
{
    // clBtnFace counts as no colour, and so does black below. Each refused add shows exactly one
    // message and adds no row.
    Form1->PaintSwatch(clBtnFace);
    setTime(1, 30);
    Form1->BitBtn1Click();
    // A zero time is refused even with a real colour.
    setTime(0, 0);
    Form1->PaintSwatch(kRed);
    Form1->BitBtn1Click();
    Form1->PaintSwatch(0x000000);
    setTime(0, 5);
    Form1->BitBtn1Click();
    EXPECT_EQ(messages(), (QStringList{"Select color.", "Please enter time.", "Select color."}));
    EXPECT_EQ(grid()->rowCount(), 0);

    plat::clearAskedDialogs();
    // 1:30 plus 59:59 is 90 + 3599 = 3689 seconds, shown as 01:01:29.
    add(kRed, 1, 30);
    add(kBlue, 59, 59);
    ASSERT_EQ(grid()->rowCount(), 2); // no row without a task behind it
    // The first column numbers tasks from zero. The third column shows the time as mm:ss.
    EXPECT_EQ(grid()->item(0, 0)->text(), "0");
    EXPECT_EQ(grid()->item(1, 2)->text(), "59:59");
    // The newest row becomes the current one.
    EXPECT_EQ(grid()->currentRow(), 1);
    EXPECT_EQ(text("Label26"), "Color count 2");
    EXPECT_EQ(text("Label27"), "Total time 01:01:29");

    grid()->setCurrentCell(0, 0);
    // Add ignores the current row and always appends. The list now holds 90 + 3599 + 10 = 3699
    // seconds.
    add(kGreen, 0, 10); // adds a third task
    grid()->setCurrentCell(0, 0);
    Form1->PaintSwatch(kGreen);
    setTime(0, 20);
    // Edit replaces the current row's task: 3699 − 90 + 20 = 3629 seconds, shown as 01:00:29.
    Form1->BitBtn2Click();
    EXPECT_EQ(ReadTask(Form1->Tasks.TaskList, 0).colorRef(), kGreen);
    EXPECT_EQ(text("Label27"), "Total time 01:00:29");
    // The tasks below move up and are renumbered, so blue becomes task 0 and row 1's number column
    // reads "1".
    Form1->BitBtn3Click(); // deletes row 0
    EXPECT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(ReadTask(Form1->Tasks.TaskList, 0).colorRef(), kBlue);
    EXPECT_EQ(grid()->item(1, 0)->text(), "1");
    EXPECT_TRUE(messages().isEmpty());

    // Without a task row: nothing is edited or deleted.
    grid()->setCurrentCell(-1, -1);
    // With no current row, Edit and Delete each refuse with a message of their own.
    Form1->BitBtn2Click();
    Form1->BitBtn3Click();
    EXPECT_EQ(messages(), (QStringList{"Select task.", "Select task."}));
    // Delete all needs no current row, and the count label follows it.
    Form1->BitBtn4Click();
    EXPECT_EQ(grid()->rowCount(), 0);
    EXPECT_EQ(text("Label26"), "Color count 0");
}

TEST_F(ColorPlannerPage, TaskListFilesAreSavedAndOpenedThroughTheDialogs)
{
    // The planner's folder already exists after setup, and both file dialogs start in it.
    add(plat::colorRef(255, 128, 0), 1, 30);
    add(kBlue, 59, 59);
    const QString folder = profile.dataDir() + "/Color";
    EXPECT_TRUE(QFileInfo(folder).isDir());
    QList<plat::DialogRequest> asked;
    // Save is answered with a bare name and Open with the full name the save will have written.
    answers.setResponder([&](const plat::DialogRequest &r) {
        asked.append(r);
        plat::DialogAnswer a;
        a.path = r.kind == plat::DialogRequest::SaveFile ? folder + "/prog" : folder + "/prog.tlf";
        return a;
    });
    // The form appends ".tlf" to the name typed in the save dialog.
    Form1->BitBtn6Click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].dir, folder);
    const QByteArray bytes = q7test::readFile(folder + "/prog.tlf");
    // The list file has a fixed size. Two tasks give 1280 bytes here, and one task gives the same
    // in the next test.
    ASSERT_EQ(bytes.size(), 1280);
    EXPECT_EQ(bytes.left(10), QByteArray::fromHex("FF8000005A0000FF0E0F"));

    // The list is emptied first, so the rows and totals seen after Open come only from the file.
    Form1->BitBtn4Click();
    Form1->BitBtn5Click();
    EXPECT_EQ(asked[1].kind, plat::DialogRequest::OpenFile);
    EXPECT_EQ(asked[1].dir, folder);
    EXPECT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(text("Label27"), "Total time 01:01:29");
    EXPECT_EQ(grid()->item(1, 2)->text(), "59:59");
}

// Replacing a task-list file takes one question, whether the name was typed with ".tlf" or
// got it appended; the dialog itself asks nothing, so the question is never asked twice.
TEST_F(ColorPlannerPage, AnExistingTaskListFileIsReplacedAfterOneQuestion)
{
    add(kRed, 0, 5);
    const QString folder = profile.dataDir() + "/Color";
    const QByteArray old("old list");
    struct Case {
        const char *typed, *file;
    };
    // The names are typed bare, with a lower-case ".tlf" and with an upper-case ".TLF". The third
    // case shows that only a lower-case ".tlf" is taken as present, so "x.TLF" is written as
    // "x.TLF.tlf".
    for (const Case &c : {Case{"prog", "prog.tlf"}, Case{"prog.tlf", "prog.tlf"}, Case{"x.TLF", "x.TLF.tlf"}}) {
        // No comes first, then Yes. The old bytes are written anew before each pass, so each reply
        // meets an existing file.
        for (plat::MsgResult reply : {plat::MsgResult::No, plat::MsgResult::Yes}) {
            const QString path = folder + '/' + c.file;
            q7test::writeFile(path, old);
            QList<plat::DialogRequest> asked;
            answers.setResponder([&](const plat::DialogRequest &r) {
                asked.append(r);
                plat::DialogAnswer a;
                a.path = folder + '/' + c.typed;
                // The same responder also answers the replace question, with the reply of this
                // pass.
                a.result = reply;
                return a;
            });
            Form1->BitBtn6Click();
            ASSERT_EQ(asked.size(), 2) << c.typed;
            EXPECT_EQ(asked[0].kind, plat::DialogRequest::SaveFile);
            // The save dialog's own overwrite check is turned off, so the form's question is the
            // only one.
            EXPECT_FALSE(asked[0].confirmOverwrite) << c.typed;
            EXPECT_EQ(asked[1].kind, plat::DialogRequest::Message);
            EXPECT_EQ(asked[1].buttons, plat::MsgButtons::YesNo);
            // The question names the file as it will be written, with its extension.
            EXPECT_TRUE(asked[1].text.contains(QLatin1String(c.file))) << asked[1].text.toStdString();
            // No leaves the eight old bytes in place. Yes writes the 1280-byte list.
            EXPECT_EQ(q7test::readFile(path).size(), reply == plat::MsgResult::Yes ? 1280 : old.size()) << c.typed;
            QFile::remove(path);
        }
    }
    // A new file is written without a question.
    QList<plat::DialogRequest> asked;
    answers.setResponder([&](const plat::DialogRequest &r) {
        asked.append(r);
        plat::DialogAnswer a;
        a.path = folder + "/new";
        return a;
    });
    Form1->BitBtn6Click();
    // With no file of that name, only the save dialog is asked.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(q7test::readFile(folder + "/new.tlf").size(), 1280);
}

TEST_F(ColorPlannerPage, FailedOpenAndSaveSaySo)
{
    add(kRed, 0, 5);
    answers.setResponder([&](const plat::DialogRequest &r) {
        plat::DialogAnswer a;
        // Open is pointed at a file that does not exist, and Save at a folder that does not exist.
        if (r.kind == plat::DialogRequest::OpenFile)
            a.path = profile.path() + "/missing.tlf";
        else if (r.kind == plat::DialogRequest::SaveFile)
            a.path = profile.path() + "/no such folder/prog";
        return a;
    });
    Form1->BitBtn5Click();
    Form1->BitBtn6Click();
    const QStringList m = messages();
    // Each failure shows exactly one message, and the failed open's message comes first.
    ASSERT_EQ(m.size(), 2);
    EXPECT_TRUE(m[0].contains("cannot be opened")) << m[0].toStdString();
    EXPECT_TRUE(m[1].contains("cannot be saved")) << m[1].toStdString();
    EXPECT_EQ(grid()->rowCount(), 1); // the list stays
}

TEST_F(ColorPlannerPage, PlayStepsThroughTheListAndStopsBeforeItSpeaks)
{
    add(kRed, 0, 2);
    add(kGreen, 0, 1);
    // The slider value is shown in Hz and sent as the last number of every colour command.
    c<QSlider>("trkColorFreq")->setValue(12);
    EXPECT_EQ(text("lblColorFreq"), "12 Hz");
    // The responder captures the timer and light state at the moment the message is shown, not
    // after the handler returns.
    bool timerAtMessage = true;
    QStringList lightAtMessage;
    answers.setResponder([&](const plat::DialogRequest &) {
        timerAtMessage = Form1->TASKT->isActive();
        lightAtMessage = light.calls;
        return plat::DialogAnswer{};
    });

    // Play starts TASKT, sends the first task's colour at once, selects row 0 and turns the button
    // into a pause button.
    Form1->BitBtn7Click();
    EXPECT_TRUE(Form1->TASKT->isActive());
    EXPECT_EQ(c<QPushButton>("BitBtn7")->text(), "Pause task list");
    EXPECT_EQ(light.take(), QStringList{"color 255 0 0 12"});
    EXPECT_EQ(grid()->currentRow(), 0);
    // One tick counts one second of the current task and sends nothing while the task still runs.
    // While playing, the total label shows the time left in the list: 3 − 1 = 2 seconds.
    Form1->TASKTTimer();
    EXPECT_TRUE(light.take().isEmpty());
    EXPECT_EQ(text("Label87"), "Time 00:00:01");
    EXPECT_EQ(text("Label27"), "Total time 00:00:02");
    // The second tick ends the two-second red task, so green is sent and row 1 becomes current.
    Form1->TASKTTimer();
    EXPECT_EQ(light.take(), QStringList{"color 0 255 0 12"});
    EXPECT_EQ(grid()->currentRow(), 1);
    // The third tick ends the last task. The timer is stopped and the light switched off before
    // the end message is shown.
    Form1->TASKTTimer();
    EXPECT_EQ(messages(), QStringList{"Play task list compile."});
    EXPECT_FALSE(timerAtMessage);
    EXPECT_EQ(lightAtMessage, QStringList{"off"});
    EXPECT_FALSE(Form1->TASKT->isActive());
    EXPECT_EQ(c<QPushButton>("BitBtn7")->text(), "Play task list");
    // After the end, both labels read zero.
    EXPECT_EQ(text("Label27"), "Total time 00:00:00");
    EXPECT_EQ(text("Label87"), "Time 00:00:00");
}

TEST_F(ColorPlannerPage, AFailedSendStopsThePlayerFirst)
{
    // An empty list is refused with a message.
    Form1->BitBtn7Click();
    EXPECT_EQ(messages(), QStringList{"Task is empy."});
    plat::clearAskedDialogs();

    add(kRed, 0, 1);
    add(kGreen, 0, 1);
    // With accept false, the light refuses commands, so Play shows the device message and the
    // timer stays stopped.
    light.accept = false;
    Form1->BitBtn7Click();
    EXPECT_EQ(messages(), QStringList{"Device is not connected. Check a connection to USB."});
    EXPECT_FALSE(Form1->TASKT->isActive());

    plat::clearAskedDialogs();
    light.accept = true;
    // The light accepts again, so Play starts. take() clears the recorded start command.
    Form1->BitBtn7Click();
    light.take();
    light.accept = false;
    bool timerAtMessage = true;
    answers.setResponder([&](const plat::DialogRequest &) {
        timerAtMessage = Form1->TASKT->isActive();
        return plat::DialogAnswer{};
    });
    // The tick that must send green fails. The player stops before the message, and an off command
    // follows the refused colour. The last number is 0 because the frequency slider was left as it
    // starts.
    Form1->TASKTTimer();
    EXPECT_EQ(messages(), QStringList{"Device is not connected. Check a connection to USB."});
    EXPECT_FALSE(timerAtMessage);
    EXPECT_EQ(light.take(), (QStringList{"color 0 255 0 0", "off"}));
}

TEST_F(ColorPlannerPage, ThePlayerCannotRunAwayAfterTheListChangedWhilePaused)
{
    add(kRed, 0, 1);
    add(kGreen, 0, 3);
    add(kBlue, 0, 1);
    // After two ticks, the player is one second into the three-second green task.
    Form1->BitBtn7Click();
    Form1->TASKTTimer();
    Form1->TASKTTimer();
    Form1->BitBtn7Click(); // pause in the second task
    EXPECT_FALSE(Form1->TASKT->isActive());
    EXPECT_EQ(c<QPushButton>("BitBtn7")->text(), "Play task list");
    Form1->BitBtn4Click(); // delete all
    // The new list has a single two-second task, so a kept position from before the pause would
    // point past its end.
    add(kRed, 0, 2);
    light.take();
    // Play after the list changed starts again from the first task, so red is sent.
    Form1->BitBtn7Click();
    EXPECT_EQ(light.take(), QStringList{"color 255 0 0 0"});
    // Two ticks finish the only task: the player stops, says so and switches the light off.
    Form1->TASKTTimer();
    Form1->TASKTTimer();
    EXPECT_FALSE(Form1->TASKT->isActive());
    EXPECT_EQ(messages(), QStringList{"Play task list compile."});
    EXPECT_EQ(light.take(), QStringList{"off"});
}

TEST_F(ColorPlannerPage, GridShowsTaskColoursAndTheCurrentRow)
{
    add(kRed, 0, 5);
    add(kBlue, 0, 5);
    grid()->setCurrentCell(0, 0);
    // Lets the selection change repaint before the viewport is grabbed.
    QApplication::processEvents();
    const QImage shot = grid()->viewport()->grab().toImage();
    const auto at = [&](int row, int col) {
        // Near the cell's corner: the background, clear of the text whatever font the
        // language gives the grid. (The page is not shown: the cell is found by its row and
        // column, as the grid draws it; it has no place for screen readers.)
        const QPoint corner(grid()->columnViewportPosition(col), grid()->rowViewportPosition(row));
        return shot.pixelColor((corner + QPoint(3, 3)) * shot.devicePixelRatio());
    };
    // The colour column is painted in each task's colour.
    EXPECT_EQ(at(0, 1), QColor(Qt::red));
    EXPECT_EQ(at(1, 1), QColor(Qt::blue));
    // The current row's time cell takes the clActiveCaption colour, and the other rows stay white.
    EXPECT_EQ(at(0, 2).rgb(), ScreenColor(clActiveCaption).rgb());
    EXPECT_EQ(at(1, 2), QColor(Qt::white));
}

// The hidden client base sheet's grid: its fixed row and column in the language shown, each
// meridian named by its whole name; a change of the task list makes the grid anew in the
// language in force.
TEST_F(ColorPlannerPage, TheClientBaseGridFollowsTheLanguage)
{
    auto *base = c<QTableWidget>("spSkinStringGrid2");
    struct Cell {
        int row, col;
        const char *english, *englishName, *russian, *russianName;
    };
    // Each row gives a cell's position and, in both languages, the text it shows and the name a
    // screen reader gets. Row headers show an abbreviation, while their accessible name is the
    // whole meridian name.
    const Cell cells[] = {
        {0, 1, "Left", "Left", "Слева", "Слева"},
        {0, 2, "Right", "Right", "Справа", "Справа"},
        {1, 0, "Lu", "Lung", "Лг", "Лёгкие"},
        {2, 0, "Pc", "Heart constrictor", "Пр", "Перикард"},
        {5, 0, "Th", "Triple heater", "Тр", "Тройной обогреватель"},
        {9, 0, "Ki", "Kidney", "Пк", "Почки"},
        {12, 0, "St", "Stomach", "Жл", "Желудок"},
    };
    auto expectCells = [base, &cells](bool russian, const char *when) {
        for (const Cell &c : cells) {
            QTableWidgetItem *item = base->item(c.row, c.col);
            ASSERT_NE(item, nullptr) << when;
            // The cell is reached through the table interface of the grid's accessible object,
            // which is how a screen reader finds it.
            QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(base)->tableInterface()->cellAt(c.row, c.col);
            ASSERT_NE(cell, nullptr) << when;
            EXPECT_EQ(item->text(), QString::fromUtf8(russian ? c.russian : c.english)) << when;
            EXPECT_EQ(cell->text(QAccessible::Name), QString::fromUtf8(russian ? c.russianName : c.englishName))
                << when << ": cell " << c.row << "," << c.col;
            EXPECT_FALSE(item->flags() & Qt::ItemIsEditable) << when << ": a fixed cell";
        }
    };
    expectCells(false, "English");
    useLanguage("Russian");
    expectCells(true, "Russian");
    add(kRed, 0, 5);
    Form1->BitBtn4Click(); // Delete all: the grids are made anew
    expectCells(true, "Russian, after Delete all");
    // "default" brings the English texts back.
    useLanguage("default");
    expectCells(false, "English again");
}

TEST_F(ColorPlannerPage, SwatchTakesAColourFromTheDialogOrTheColourTable)
{
    // Only colour dialogs are accepted, with a fixed colour. Every other kind gets a default
    // answer.
    answers.setResponder([](const plat::DialogRequest &r) {
        plat::DialogAnswer a;
        if (r.kind == plat::DialogRequest::Color) {
            a.accepted = true;
            a.color = QColor(10, 20, 30);
        }
        return a;
    });
    // The right button opens the colour dialog, and the chosen colour becomes the swatch colour
    // and is painted.
    Form1->Image6MouseUp(Qt::RightButton);
    EXPECT_EQ(Form1->SwatchColor, plat::colorRef(10, 20, 30));
    EXPECT_EQ(shown("Image6").pixelColor(30, 9), QColor(10, 20, 30));

    // Left button: the colour table below the swatch; a hovered cell's colour on a click.
    Form1->Image6MouseUp(Qt::LeftButton);
    EXPECT_TRUE(FormCTab->isVisible());
    // Table cells are 17 pixels apart, so (9, 9) falls in column 0, row 0, which is entry 0.
    FormCTab->Image1MouseMove({9, 9}); // entry 0: red by default
    EXPECT_EQ(FormCTab->TableHoverColor, kRed);
    // A click takes the hovered colour and hides the table.
    FormCTab->Image1Click();
    EXPECT_FALSE(FormCTab->isVisible());
    EXPECT_EQ(Form1->SwatchColor, kRed);

    // An empty cell gives no colour, and Add task asks for one.
    Form1->Image6MouseUp(Qt::LeftButton);
    // (56, 175) falls in column 56 / 17 = 3, row 175 / 17 = 10, an empty cell whose colour is
    // clBtnFace, that is, no colour.
    FormCTab->Image1MouseMove({17 * 3 + 5, 17 * 10 + 5});
    FormCTab->Image1Click();
    EXPECT_EQ(Form1->SwatchColor, clBtnFace);
    setTime(0, 9);
    Form1->BitBtn1Click();
    EXPECT_EQ(messages(), QStringList{"Select color."});
}

TEST_F(ColorPlannerPage, ColourTableFramesTheHoveredCellAndShowsEveryRow)
{
    // (42, 263) is column 2, row 15.
    FormCTab->Image1MouseMove({17 * 2 + 8, 17 * 15 + 8}); // row 15: only the colour table shows it
    const QImage img = FormCTab->Image1->picture();
    // 238 = 14 × 17 pixels across and 273 = 16 × 17 + 1 down.
    EXPECT_EQ(img.size(), QSize(238, 273));
    // The hovered cell's left edge is framed in clActiveCaption, while its inside keeps the empty
    // cell's fill.
    EXPECT_EQ(img.pixel(17 * 2 + 2, 17 * 15 + 8), ScreenColor(clActiveCaption).rgb());
    EXPECT_EQ(img.pixel(17 * 2 + 9, 17 * 15 + 9), ScreenColor(clBtnFace).rgb());
    // x = 238 gives column 14, past the last one, so the hover colour set before is kept.
    FormCTab->Image1MouseMove({238, 0}); // no cell: the last hover stays
    EXPECT_EQ(FormCTab->TableHoverColor, clBtnFace);
}

TEST_F(ColorPlannerPage, PaletteImageAndItsCells)
{
    const QImage img = shown("Image12");
    EXPECT_EQ(img.size(), QSize(237, 217));
    EXPECT_EQ(img.pixelColor(9, 9), QColor(Qt::red));
    // Frame lines are drawn in clBtnShadow, and x = 17 is the single line shared by cells 0 and 1.
    EXPECT_EQ(img.pixel(0, 0), ScreenColor(clBtnShadow).rgb());
    EXPECT_EQ(img.pixel(17, 9), ScreenColor(clBtnShadow).rgb()); // the shared frame line

    const struct {
        int x, y, index;
    } hits[] = {{16, 16, 0}, {17, 0, 1}, {0, 17, 16}, {236, 0, 13}, {238, 0, -1}, {0, 271, 240}, {0, 272, -1}};
    for (const auto &h : hits)
        EXPECT_EQ(PaletteCellAt(h.x, h.y), h.index) << h.x << "," << h.y;

    // A click opens the colour dialog on the cell under the mouse; black empties the entry.
    QColor offered;
    QColor answer = Qt::blue;
    answers.setResponder([&](const plat::DialogRequest &r) {
        plat::DialogAnswer a;
        offered = r.color;
        a.accepted = true;
        a.color = answer;
        return a;
    });
    // (20, 3) lies in cell 1, whose colour is offered to the dialog.
    Form1->Image12MouseMove({20, 3});
    Form1->Image12Click();
    EXPECT_EQ(offered, QColor(255, 128, 0));
    EXPECT_EQ(PaletteEntryColor(MAINCOLOR, 1), kBlue);
    EXPECT_EQ(shown("Image12").pixelColor(26, 9), QColor(Qt::blue));
    // A black answer empties the entry, which then reads clBtnFace.
    answer = Qt::black;
    Form1->Image12Click();
    EXPECT_EQ(PaletteEntryColor(MAINCOLOR, 1), clBtnFace);
}

TEST_F(ColorPlannerPage, MixerPreviewAndAddColour)
{
    // Each label shows 255 minus its slider: 225 gives 30, 0 gives 255 and 255 gives 0.
    c<QSlider>("TrackBar1")->setValue(225);
    c<QSlider>("TrackBar2")->setValue(0);
    c<QSlider>("TrackBar3")->setValue(255);
    c<QSlider>("trkColorFreq")->setValue(7);
    // Timer2 is stopped in SetUp, so one manual tick refreshes the labels and the preview from the
    // sliders.
    Form1->Timer2Timer();
    EXPECT_EQ(text("Label35"), "30");
    EXPECT_EQ(text("Label34"), "255");
    EXPECT_EQ(text("Label31"), "0");
    EXPECT_EQ(shown("Image13").pixelColor(28, 28), QColor(70, 255, 0));

    // Preview sends the label values with the frequency, locks the sliders and starts a countdown
    // from 5 on the button.
    Form1->BitBtn9Click();
    EXPECT_EQ(light.take(), QStringList{"color 30 255 0 7"});
    EXPECT_EQ(c<QPushButton>("BitBtn9")->text(), "Preview: 5");
    EXPECT_FALSE(c<QSlider>("TrackBar1")->isEnabled());
    Form1->BitBtn9Click(); // ignored while the preview runs
    EXPECT_TRUE(light.take().isEmpty());
    // Each Timer3 tick counts down by one, and nothing is sent until the count has passed 0.
    for (int n = 4; n >= 0; --n) {
        Form1->Timer3Timer();
        EXPECT_EQ(c<QPushButton>("BitBtn9")->text(), QStringLiteral("Preview: %1").arg(n));
    }
    EXPECT_TRUE(light.take().isEmpty());
    // The tick after 0 switches the light off and restores the button and sliders.
    Form1->Timer3Timer();
    EXPECT_EQ(light.take(), QStringList{"off"});
    EXPECT_EQ(c<QPushButton>("BitBtn9")->text(), "Preview");
    EXPECT_TRUE(c<QSlider>("TrackBar1")->isEnabled());
    Form1->Timer3Timer(); // idle
    EXPECT_TRUE(light.take().isEmpty());

    // Add colour stores the mixed colour in entry 7, the first free one, drawn in column 7.
    Form1->BitBtn10Click();
    EXPECT_EQ(PaletteEntryColor(MAINCOLOR, 7), plat::colorRef(70, 255, 0));
    EXPECT_EQ(shown("Image12").pixelColor(17 * 7 + 9, 9), QColor(70, 255, 0));

    // No colour mixed: both buttons ask for one; a failed preview does not start.
    for (const char *t : {"TrackBar1", "TrackBar2", "TrackBar3"})
        c<QSlider>(t)->setValue(255);
    Form1->BitBtn9Click();
    Form1->BitBtn10Click();
    EXPECT_EQ(messages(), (QStringList{"Select color.", "Select color."}));
    plat::clearAskedDialogs();
    // A real colour again, but the light refuses: the preview never starts, so the button and
    // sliders stay as they were.
    c<QSlider>("TrackBar1")->setValue(0);
    light.accept = false;
    Form1->BitBtn9Click();
    EXPECT_EQ(messages(), QStringList{"Device is not connected. Check a connection to USB."});
    EXPECT_EQ(c<QPushButton>("BitBtn9")->text(), "Preview");
    EXPECT_TRUE(c<QSlider>("TrackBar1")->isEnabled());
}

TEST_F(ColorPlannerPage, ThePaletteFillsUpWithTheTwoHundredFortyNinthColour)
{
    // Moving one slider gives a real colour, and each click fills the next free entry.
    c<QSlider>("TrackBar1")->setValue(100);
    // Entry 7 is the first free one, as the mixer test shows, so 7 + 249 = 256 entries fill the
    // palette.
    for (int i = 0; i < 249; ++i)
        Form1->BitBtn10Click();
    EXPECT_TRUE(messages().isEmpty());
    // Entries 14 and 255 lie in columns 14 and 15, which the 14-column image leaves out, yet they
    // are filled too.
    EXPECT_NE(PaletteEntryColor(MAINCOLOR, 14), clBtnFace); // held, never shown
    EXPECT_NE(PaletteEntryColor(MAINCOLOR, 255), clBtnFace);
    Form1->BitBtn10Click();
    EXPECT_EQ(messages(), QStringList{"Palette is full."});
}

} // namespace
