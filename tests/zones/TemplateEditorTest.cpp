// The template editor on the questionnaire administration, driven through its handlers:
// templates of pages and points saved into DIAGNOSTICS, opened into BUFER1, changed,
// renamed and deleted, and the work that must not be lost.

#include "tests/zones/ZoneFixture.h"

#include "core/DataModule1.h"
#include "zones/TemplateEditor.h"
#include "zones/ZoneForms.h"
#include "zones/ZoneTesting.h"
#include "zones/ZoneWidgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QImage>

using namespace q7test;
using zones::ListComp;

namespace {

class TemplateEditorTest : public ZoneFixture {
protected:
    void SetUp() override
    {
        ZoneFixture::SetUp();
        start();
        dialogs.setResult(plat::MsgResult::Yes);
        Form1->Inquireradministration1Click();
        page1 = pictureFile("page1.jpg", {640, 420});
        page2 = pictureFile("page2.jpg", {500, 400}, QColor(0x90, 0xa0, 0xb0));
        page3 = pictureFile("page3.jpg", {300, 200});
    }
    zones::TemplateEditor &e() { return editor(); }
    template <class T> T *ed(const char *name) { return e().tab()->findChild<T *>(QLatin1String(name)); }
    QLineEdit *pointName() { return ed<QLineEdit>("spSkinEditDiag_D1"); }
    QLineEdit *projectName() { return ed<QLineEdit>("spSkinEditDiag_D2"); }
    QComboBox *box() { return e().templateBox(); }
    // The colour the practitioner sees: the middle pixel of the point's grabbed marker.
    static QColor markerColour(const ListComp *p)
    {
        const QImage image = p->Marker->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

    void addPage(const QString &file)
    {
        dialogs.setPath(file);
        e().spSkinButtonDiag_D12Click();
        dialogs.setPath(QString());
    }
    ListComp *place(const QString &name, int x, int y)
    {
        pointName()->setText(name);
        e().ImageDiag_D2MouseDown(x, y);
        return e().EditorPointList().back().get();
    }
    void choose(const QString &name)
    {
        box()->setCurrentIndex(box()->findText(name));
        e().spSkinComboBoxDiag_D1Change();
    }
    QStringList boxItems()
    {
        QStringList out;
        for (int i = 0; i < box()->count(); ++i)
            out << box()->itemText(i);
        return out;
    }
    QList<QVariantMap> buffer() { return namedRows("SELECT ID, PICTURE, POINTS FROM BUFER1 ORDER BY ID"); }
    QList<QVariantMap> saved(const QString &name)
    {
        return namedRows("SELECT ID, NAME, DOWN, UP, PICTURE, POINTS FROM DIAGNOSTICS WHERE NAME = ? ORDER BY ID", {name});
    }
    QStringList boxTops()
    {
        QStringList out;
        for (const auto &p : e().EditorPointList()) {
            if (!p->Deleted)
                out << QString::number(p->Box->y());
        }
        return out;
    }

    QString page1, page2, page3;
};

const QString kP1 = QStringLiteral("1#97#97#16777215#point description#%#P1&");

} // namespace

TEST_F(TemplateEditorTest, ASessionMakesSavesReopensEditsRenamesAndDeletesATemplate)
{
    auto *tabs = ctl<QTabWidget>("spSkinPageControl1");
    ASSERT_GE(tabs->indexOf(e().tab()), 0);
    EXPECT_EQ(tabs->tabText(tabs->indexOf(e().tab())), "Diagnostics");

    // A new template: the first page, a point placed with a click at (100, 100).
    addPage(page1);
    ASSERT_EQ(buffer().size(), 1);
    EXPECT_EQ(buffer()[0]["ID"].toInt(), 1);
    EXPECT_EQ(buffer()[0]["POINTS"].toString(), "$");
    EXPECT_EQ(buffer()[0]["PICTURE"].toByteArray(), readFile(page1));
    ListComp *p1 = place("P1", 100, 100);
    EXPECT_EQ(p1->Marker->geometry(), QRect(97, 97, 8, 8));
    EXPECT_EQ(p1->Color, 16777215);
    EXPECT_EQ(p1->NumberLabel->pos(), QPoint(90, 84));
    EXPECT_EQ(p1->Box->y(), 0);
    EXPECT_EQ(p1->Box->caption(), "P1");
    EXPECT_EQ(p1->Box->memo()->toPlainText(), "point description");
    EXPECT_EQ(p1->Prescription, "%");
    EXPECT_EQ(pointName()->text(), "");
    EXPECT_TRUE(e().BlinkTimer->isActive());
    EXPECT_EQ(e().BlinkingMarker(), p1->Marker);

    // A second point with a prescription made in the prescription form.
    ListComp *p2 = place("P2", 200, 150);
    p2->Box->memo()->setPlainText("two\nlines");
    QTimer::singleShot(0, FormDiag_D1.get(), [] {
        FormDiag_D1->spSkinButtonDiag_DD1Click();
        FormDiag_D1->spSkinButtonDiag_DD5Click();
    });
    e().Image19DMouseDown(p2);
    EXPECT_EQ(p2->Prescription, "!16777215!-1!1!10!1!0!0!-1?%");
    EXPECT_FALSE(e().PointSelected);

    // The second page: the first page's points go into its row.
    addPage(page2);
    const QString page1Points = "#" + kP1 + "2#147#197#16777215#two\r\nlines#!16777215!-1!1!10!1!0!0!-1?%#P2&$";
    ASSERT_EQ(buffer().size(), 2);
    EXPECT_EQ(buffer()[0]["POINTS"].toString(), page1Points);
    EXPECT_EQ(buffer()[1]["ID"].toInt(), 2);
    place("Q1", 50, 60);
    projectName()->setText("Hand");
    ed<QSpinBox>("spSkinSpinEditDiag_D1")->setValue(40);

    dialogs.setResponder({});
    plat::clearAskedDialogs();
    e().spSkinButtonDiag_D3Click();
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"Do you wish to save your project Hand ?", "Your project will be succesfully accepted!"}));
    QList<QVariantMap> hand = saved("Hand");
    ASSERT_EQ(hand.size(), 2);
    EXPECT_LT(hand[0]["ID"].toInt(), hand[1]["ID"].toInt());
    EXPECT_EQ(hand[0]["DOWN"].toInt(), 40);
    EXPECT_EQ(hand[0]["UP"].toInt(), 65);
    EXPECT_EQ(hand[0]["PICTURE"].toByteArray(), readFile(page1));
    EXPECT_EQ(hand[1]["PICTURE"].toByteArray(), readFile(page2));
    EXPECT_EQ(hand[0]["POINTS"].toString(), page1Points);
    EXPECT_EQ(hand[1]["POINTS"].toString(), "#1#57#47#16777215#point description#%#Q1&$");
    // The editor starts over.
    EXPECT_TRUE(buffer().isEmpty());
    EXPECT_FALSE(e().PageShown());
    EXPECT_EQ(projectName()->text(), "project name");
    EXPECT_EQ(pointName()->text(), "point name");
    EXPECT_EQ(ed<QSpinBox>("spSkinSpinEditDiag_D1")->value(), 50);
    EXPECT_EQ(boxItems(), (QStringList{"saved projects", "Hand"}));

    // Zone testing on the template just saved: its three points, the first measured with
    // the simulated probe (raw 100: value 55), a beep at the first touch and at the move.
    Form1->GoToNewDiagClick();
    zones::ZoneTestingPage &z = zonePage();
    ASSERT_EQ(z.ZonePointCount, 3);
    EXPECT_EQ(z.ZonePointList()[2]->Name, "Q1");
    EXPECT_EQ(z.PrescriptionRows().size(), 0u);
    probe().clearCalls();
    probe().push(1, 6, 100, 12);
    probe().push(1, 6, 0, 1);
    for (int i = 0; i < 13; ++i)
        z.TestTimer2Timer();
    z.TimerAutoNext2Timer();
    EXPECT_EQ(probe().callsBut(), (QStringList{"SETBEEP 10 10 1", "SETBEEP 10 10 2"}));
    EXPECT_EQ(z.ZonePointList()[0]->ValueLabel->text(), "55");
    EXPECT_EQ(z.Current(), z.ZonePointList()[1].get());
    EXPECT_EQ(z.PrescriptionRows().size(), 1u) << "P2's colour step";
    Form1->Inquireradministration1Click();

    // Opened again: the pages are copied into BUFER1 as 1, 2, page 1 is shown with its points.
    choose("Hand");
    EXPECT_TRUE(e().TemplateOpened);
    EXPECT_EQ(projectName()->text(), "Hand");
    EXPECT_EQ(ed<QSpinBox>("spSkinSpinEditDiag_D1")->value(), 40);
    ASSERT_EQ(buffer().size(), 2);
    EXPECT_EQ(buffer()[0]["ID"].toInt(), 1);
    EXPECT_EQ(buffer()[1]["ID"].toInt(), 2);
    EXPECT_EQ(buffer()[1]["PICTURE"].toByteArray(), readFile(page2));
    ASSERT_EQ(e().EditorPointList().size(), 2u);
    EXPECT_EQ(e().EditorPointList()[1]->Box->memo()->toPlainText(), "two\nlines");
    EXPECT_FALSE(e().Modified());

    // Changed: P1 moved; renamed and saved: a template of the new name, the old one kept.
    e().ShapeCol_D5MouseDown(e().EditorPointList()[0].get());
    EXPECT_EQ(e().EditorPointList()[0]->Marker->geometry(), QRect(94, 94, 14, 14)) << "selected: drawn 14 x 14";
    e().ImageDiag_D2MouseDown(300, 200);
    e().spSkinButtonDiag_D2Click();
    EXPECT_EQ(e().EditorPointList().size(), 1u) << "page 2 shown";
    projectName()->setText("Hand 2");
    e().spSkinButtonDiag_D3Click();
    const QList<QVariantMap> renamed = saved("Hand 2");
    ASSERT_EQ(renamed.size(), 2);
    EXPECT_TRUE(renamed[0]["POINTS"].toString().startsWith("#1#197#297#16777215#point description#%#P1&"));
    EXPECT_EQ(saved("Hand").size(), 2);
    EXPECT_EQ(boxItems(), (QStringList{"saved projects", "Hand", "Hand 2"}));

    // Deleted.
    choose("Hand");
    e().spSkinButtonDiag_D10Click();
    EXPECT_TRUE(saved("Hand").isEmpty());
    EXPECT_EQ(saved("Hand 2").size(), 2);
    EXPECT_EQ(boxItems(), (QStringList{"saved projects", "Hand 2"}));
    EXPECT_TRUE(buffer().isEmpty());
}

TEST_F(TemplateEditorTest, RowsAreReadInKeyOrderWhateverOrderTheDatabaseReturnsThem)
{
    // Rows stored out of the order of their keys (3 B, 2 A, 4 C, 1 A), as a database returns
    // them after deletions: names are listed and pages read in key order all the same.
    const QByteArray pic = jpeg({64, 48});
    storeTemplate("B", {{3, "$", pic}});
    storeTemplate("A", {{2, "#1#5#5#0#d#%#Second&$", pic}});
    storeTemplate("C", {{4, "$", pic}});
    storeTemplate("A", {{1, "#1#5#5#0#d#%#First&$", pic}});
    sql("SET GENERATOR GEN_CLIENTS_ID TO 10");
    e().FillTemplateBox();
    EXPECT_EQ(boxItems(), (QStringList{"saved projects", "A", "B", "C"}));
    Form1->GoToNewDiagClick();
    ASSERT_EQ(zonePage().ZonePointCount, 2);
    EXPECT_EQ(zonePage().ZonePointList()[0]->Name, "First");
    EXPECT_EQ(zonePage().ShownPageId(), 1);
    Form1->Inquireradministration1Click();

    // A deleted and stored again: the new rows may take the freed places in the table, the
    // order of the keys is kept.
    choose("A");
    EXPECT_EQ(e().EditorPointList().front()->Name, "First");
    place("X", 10, 10);
    e().spSkinButtonDiag_D2Click();
    EXPECT_EQ(e().EditorPointList().front()->Name, "Second");
    place("Y", 20, 20);
    e().spSkinButtonDiag_D3Click();
    const QList<QVariantMap> a = saved("A");
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[0]["ID"].toInt(), 11);
    EXPECT_EQ(a[1]["ID"].toInt(), 12);
    EXPECT_EQ(boxItems(), (QStringList{"saved projects", "B", "C", "A"}));

    plat::db::Table *diagnostics = DataModule1->DiagnosticsTable;
    diagnostics->Refresh();
    QList<int> ids;
    for (diagnostics->First(); !diagnostics->Eof(); diagnostics->Next())
        ids << diagnostics->FieldByName("ID").asInteger();
    EXPECT_EQ(ids, (QList<int>{3, 4, 11, 12}));

    choose("A");
    EXPECT_EQ(e().EditorPointList().back()->Name, "X");
    e().spSkinButtonDiag_D2Click();
    EXPECT_EQ(e().EditorPointList().back()->Name, "Y");

    // BUFER1 has no key of its own: its pages come in the order of their IDs.
    sql("DELETE FROM BUFER1");
    for (int id : {3, 1, 2})
        sql("INSERT INTO BUFER1 (ID, POINTS) VALUES (?, '$')", {id});
    plat::db::Table *b = DataModule1->Bufer1Table;
    b->Refresh();
    ids.clear();
    for (b->First(); !b->Eof(); b->Next())
        ids << b->FieldByName("ID").asInteger();
    EXPECT_EQ(ids, (QList<int>{1, 2, 3}));

    // The questions, in the order of their keys.
    sql("DELETE FROM INQUIRER1");
    sql("INSERT INTO INQUIRER1 (ID, LANGUAGE, TEXT) VALUES (20, 'ENGLISH', 'b')");
    sql("INSERT INTO INQUIRER1 (ID, LANGUAGE, TEXT) VALUES (10, 'ENGLISH', 'a')");
    DataModule1->Inquirer1Table->Refresh();
    DataModule1->Inquirer1Table->First();
    EXPECT_EQ(DataModule1->Inquirer1Table->FieldByName("TEXT").asString(), "a");
}

TEST_F(TemplateEditorTest, UnsavedWorkIsAskedAboutBeforeItIsLetGo)
{
    storeTemplate("Other", {{1, "$", jpeg({64, 48})}});
    e().FillTemplateBox();
    addPage(page1);
    place("P", 30, 30);
    ASSERT_TRUE(e().Modified());

    // "new project" with no name: the save stops and keeps everything.
    projectName()->clear();
    plat::clearAskedDialogs();
    e().spSkinButtonDiag_D9Click();
    EXPECT_EQ(dialogs.messages(), QStringList{"Fill the name of project"});
    EXPECT_TRUE(e().PageShown());
    EXPECT_EQ(e().EditorPointList().size(), 1u);
    EXPECT_EQ(buffer().size(), 1);

    // Choosing another template then: the same, and the box stays where it was.
    plat::clearAskedDialogs();
    choose("Other");
    EXPECT_EQ(dialogs.messages(), QStringList{"Fill the name of project"});
    EXPECT_EQ(box()->currentIndex(), 0);
    EXPECT_EQ(e().EditorPointList().size(), 1u);

    // Closing the program: Cancel keeps it open, the work too.
    projectName()->setText("Mine");
    dialogs.setResult(plat::MsgResult::Cancel);
    EXPECT_FALSE(Form1->close());
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(buffer().size(), 1);
    EXPECT_TRUE(saved("Mine").isEmpty());

    // "new project" answered No: the work is let go on purpose.
    dialogs.setResult(plat::MsgResult::No);
    plat::clearAskedDialogs();
    e().spSkinButtonDiag_D9Click();
    EXPECT_EQ(dialogs.messages(), QStringList{"Do you wish to save your project Mine ?"});
    EXPECT_FALSE(e().PageShown());
    EXPECT_TRUE(buffer().isEmpty());
    EXPECT_TRUE(saved("Mine").isEmpty());

    // An opened template left as it was is closed without a question.
    dialogs.setResult(plat::MsgResult::Yes);
    choose("Other");
    plat::clearAskedDialogs();
    e().spSkinButtonDiag_D9Click();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(e().QueryClose());

    // Closing with work: Yes saves it before the program ends.
    addPage(page1);
    projectName()->setText("Last");
    EXPECT_TRUE(e().QueryClose());
    EXPECT_EQ(saved("Last").size(), 1);
}

TEST_F(TemplateEditorTest, NamesAreTrimmedAndBound)
{
    addPage(page1);
    projectName()->setText("  O'Brien's hand  ");
    e().spSkinButtonDiag_D3Click();
    ASSERT_EQ(saved("O'Brien's hand").size(), 1);
    EXPECT_EQ(namedRows("SELECT NAME FROM DIAGNOSTICS")[0]["NAME"].toString(), "O'Brien's hand");
    EXPECT_EQ(boxItems(), (QStringList{"saved projects", "O'Brien's hand"}));
    choose("O'Brien's hand");
    EXPECT_EQ(buffer().size(), 1);
    e().spSkinButtonDiag_D10Click();
    EXPECT_TRUE(namedRows("SELECT ID FROM DIAGNOSTICS").isEmpty());

    // Zone testing finds an old row stored with blanks around its name.
    storeTemplate(" Old ", {{40, "#1#5#5#0#d#%#N&$", jpeg({64, 48})}});
    Form1->GoToNewDiagClick();
    EXPECT_EQ(zonePage().ZonePointCount, 1);
}

TEST_F(TemplateEditorTest, PointsArePlacedDeletedRolledAndSavedByNumber)
{
    addPage(page1);
    pointName()->clear();
    plat::clearAskedDialogs();
    e().ImageDiag_D2MouseDown(50, 50);
    EXPECT_EQ(dialogs.messages(), QStringList{"Fill the name of point"});
    EXPECT_FALSE(e().HasPointList());

    ListComp *a = place("A", 20, 20);
    place("B", 40, 40);
    place("C", 60, 60);
    EXPECT_EQ(boxTops(), (QStringList{"0", "90", "180"}));
    e().ShapeCol_D5MouseDown(a);
    e().spSkinButtonDiag_D4Click();
    EXPECT_EQ(boxTops(), (QStringList{"0", "90"}));
    EXPECT_EQ(e().NextPointBoxTop, 90);
    ListComp *d = place("D", 80, 80);
    EXPECT_EQ(d->Box->y(), 180);
    EXPECT_EQ(d->Number, 4);

    // A box rolled up lifts the later ones by 69; deleted rolled up, by 21.
    ListComp *b = e().EditorPointList()[1].get();
    e().spSkinGroupBoxDiag6Resize(b);
    EXPECT_EQ(b->Expanded, 0);
    EXPECT_EQ(b->Box->height(), 21);
    EXPECT_EQ(boxTops(), (QStringList{"0", "21", "111"}));
    EXPECT_TRUE(e().PointSelected) << "rolling selects the point";
    e().spSkinButtonDiag_D4Click();
    EXPECT_EQ(boxTops(), (QStringList{"0", "90"}));

    e().SavePagePoints();
    EXPECT_EQ(buffer()[0]["POINTS"].toString(),
              "#3#57#57#16777215#point description#%#C&4#77#77#16777215#point description#%#D&$");
    EXPECT_EQ(pointName()->text(), "point name");
    // The name field's text names the next point.
    e().ImageDiag_D2MouseDown(5, 5);
    EXPECT_EQ(e().EditorPointList().back()->Name, "point name");
}

TEST_F(TemplateEditorTest, ThePointClickedIsTheOneItsMarkerBelongsTo)
{
    addPage(page1);
    ListComp *gone = place("Gone", 100, 100);
    e().ShapeCol_D5MouseDown(gone);
    e().spSkinButtonDiag_D4Click();
    ListComp *live = place("Live", 100, 100);
    ListComp *twin = place("Twin", 100, 100);
    e().ShapeCol_D5MouseDown(twin);
    EXPECT_EQ(e().Current(), twin);
    e().ShapeCol_D5MouseDown(live);
    EXPECT_EQ(e().Current(), live);
    EXPECT_EQ(pointName()->text(), "Live");

    // A rename is asked for when another point is chosen.
    pointName()->setText("Renamed");
    e().ShapeCol_D5MouseDown(twin);
    EXPECT_EQ(live->Name, "Renamed");
    EXPECT_EQ(live->Box->caption(), "Renamed");
}

TEST_F(TemplateEditorTest, DeleteModeBlinkAndColourActOnlyOnThisPagesPoints)
{
    addPage(page1);
    ListComp *a = place("A", 30, 30);

    // A point deleted while it still blinks does not come back.
    e().ShapeCol_D5MouseDown(a);
    e().spSkinButtonDiag_D4Click();
    EXPECT_FALSE(e().BlinkTimer->isActive());
    for (int i = 0; i < 10; ++i)
        e().BlinkTimerTick();
    EXPECT_EQ(e().BlinkingMarker(), nullptr);

    // The blink of a new point: nine toggles, then shown and off.
    ListComp *b = place("B", 60, 60);
    for (int i = 0; i < 9; ++i)
        e().BlinkTimerTick();
    EXPECT_TRUE(b->Marker->isHidden());
    e().BlinkTimerTick();
    EXPECT_FALSE(b->Marker->isHidden());
    EXPECT_FALSE(e().BlinkTimer->isActive());

    // "set color" right after a point is placed colours that point, the newest one.
    place("Z", 70, 70);
    ListComp *z = e().EditorPointList().back().get();
    e().ShapeCol_D5MouseDown(b);
    e().ImageDiag_D2MouseDown(65, 65); // b moved, not placed: z stays the newest
    dialogs.setColor(QColor(0, 0, 255));
    e().spSkinButtonDiag_D5Click();
    EXPECT_EQ(z->Color, 0xFF0000);
    EXPECT_EQ(markerColour(z), QColor(0, 0, 255));
    EXPECT_EQ(markerColour(b), QColor(Qt::white));
    e().ShapeCol_D5MouseDown(z);
    e().spSkinButtonDiag_D4Click();
    // Deleted, it takes no colour and nothing is asked: no marker is coloured that the
    // practitioner does not see on this page.
    plat::clearAskedDialogs();
    e().spSkinButtonDiag_D5Click();
    EXPECT_TRUE(plat::askedDialogs().isEmpty());
    dialogs.setColor(QColor());

    // The armed delete mode survives placing a point; the next marker click deletes it
    // without a question.
    e().spSkinButtonDiag_D4Click();
    EXPECT_TRUE(e().DeleteOnNextClick);
    ListComp *c = place("C", 90, 90);
    EXPECT_TRUE(e().DeleteOnNextClick);
    plat::clearAskedDialogs();
    e().ShapeCol_D5MouseDown(c);
    EXPECT_TRUE(c->Deleted);
    EXPECT_TRUE(plat::askedDialogs().isEmpty());
    EXPECT_FALSE(e().DeleteOnNextClick);

    // It ends with the template.
    e().spSkinButtonDiag_D4Click();
    projectName()->setText("T");
    dialogs.setResult(plat::MsgResult::No);
    e().spSkinButtonDiag_D9Click();
    EXPECT_FALSE(e().DeleteOnNextClick);
    dialogs.setResult(plat::MsgResult::Yes);

    // With a point selected, its marker takes the colour chosen.
    addPage(page1);
    ListComp *d = place("D", 30, 30);
    place("E", 60, 60);
    e().ShapeCol_D5MouseDown(d);
    dialogs.setColor(QColor(255, 0, 0));
    e().spSkinButtonDiag_D5Click();
    EXPECT_EQ(d->Color, 0x0000FF);
    EXPECT_EQ(markerColour(d), QColor(255, 0, 0));
    EXPECT_FALSE(e().PointSelected);

    // A new page has no point of its own yet: the last page's markers are out of reach.
    addPage(page2);
    plat::clearAskedDialogs();
    e().spSkinButtonDiag_D5Click();
    EXPECT_TRUE(plat::askedDialogs().isEmpty());
    // Back on the first page, the point loaded last is the newest.
    e().spSkinButtonDiag_D6Click();
    dialogs.setColor(QColor(0, 255, 0));
    e().spSkinButtonDiag_D5Click();
    ASSERT_EQ(e().EditorPointList().size(), 2u);
    EXPECT_EQ(e().EditorPointList()[1]->Name, "E");
    EXPECT_EQ(markerColour(e().EditorPointList()[1].get()), QColor(0, 255, 0));
    EXPECT_EQ(markerColour(e().EditorPointList()[0].get()), QColor(255, 0, 0));
}

TEST_F(TemplateEditorTest, PagesThresholdsAndTypedSeparators)
{
    addPage(page1);
    addPage(page2);
    addPage(page3);
    e().spSkinButtonDiag_D1Click();
    e().spSkinButtonDiag_D15Click();
    const QList<QVariantMap> b = buffer();
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0]["ID"].toInt(), 1);
    EXPECT_EQ(b[1]["ID"].toInt(), 3);
    EXPECT_EQ(DataModule1->Bufer1Table->FieldByName("ID").asInteger(), 1) << "page 1 shown";

    // DOWN never passes UP; a template opens with its own thresholds whatever the bounds.
    auto *down = ed<QSpinBox>("spSkinSpinEditDiag_D1");
    auto *up = ed<QSpinBox>("spSkinSpinEditDiag_D2");
    up->setValue(90);
    down->setValue(80);
    down->setValue(95);
    EXPECT_EQ(down->value(), 90);
    storeTemplate("Low", {{1, "$", jpeg({64, 48})}}, 20, 30);
    e().FillTemplateBox();
    dialogs.setResult(plat::MsgResult::No);
    choose("Low");
    EXPECT_EQ(down->value(), 20);
    EXPECT_EQ(up->value(), 30);
    EXPECT_EQ(ed<QLabel>("spSkinLabelDiag_D3")->text(), "20");
    e().ResetTemplateEditor();
    EXPECT_EQ(down->value(), 50);
    EXPECT_EQ(up->value(), 65);

    // Separators that would break a record cannot be typed.
    addPage(page1);
    ListComp *p = place("N", 10, 10);
    p->Box->memo()->setPlainText("a#b");
    EXPECT_EQ(p->Box->memo()->toPlainText(), "ab");
    QString typed = "x&y";
    int pos = 0;
    EXPECT_EQ(pointName()->validator()->validate(typed, pos), QValidator::Invalid);
}

TEST_F(TemplateEditorTest, EnteringZoneTestingLeavesTheEditorsWorkAlone)
{
    storeTemplate("Saved", {{1, "#1#5#5#0#d#%#N&$", jpeg({64, 48})}});
    addPage(page1);
    place("P", 40, 40);
    addPage(page2);
    const QList<QVariantMap> before = buffer();
    const int lastPageId = e().LastPageId;

    Form1->GoToNewDiagClick();
    ASSERT_EQ(Form1->PageCode, pcZoneTesting);
    EXPECT_EQ(zonePage().ZonePointCount, 1);
    zonePage().spSkinComboBoxL_D1Change();
    EXPECT_EQ(buffer(), before);
    EXPECT_EQ(e().LastPageId, lastPageId);

    Form1->Inquireradministration1Click();
    projectName()->setText("Kept");
    e().spSkinButtonDiag_D3Click();
    const QList<QVariantMap> kept = saved("Kept");
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0]["POINTS"].toString(), "#1#37#37#16777215#point description#%#P&$");
    EXPECT_EQ(kept[1]["PICTURE"].toByteArray(), readFile(page2));
}

TEST_F(TemplateEditorTest, ASavedTemplateIsReplacedOnlyWhenThePractitionerSaysSoAndNeverMergedInto)
{
    const QString hand = "#1#5#5#0#old#%#Old&$";
    const QString foot = "#1#6#6#0#foot#%#Foot&$";
    const QString made = "#1#27#27#16777215#point description#%#New&$";          // a new template's page
    const QString footAndNew = "#1#6#6#0#foot#%#Foot&2#27#27#16777215#point description#%#New&$"; // Foot's, changed
    const struct {
        const char *what;
        const char *opened; // the template opened first ("" for a new one)
        const char *savedAs;
        bool replace;       // the answer to the replace question
        bool asked;
        QStringList handRows, footRows; // POINTS of the rows of each name afterwards
        bool workKept;
    } cases[] = {
        {"a new template under a saved name, not replaced", "", "Hand", false, true, {hand}, {foot}, true},
        {"a new template under a saved name, replaced", "", "Hand", true, true, {made}, {foot}, false},
        {"an opened template renamed to another's name, not replaced", "Foot", "Hand", false, true, {hand}, {foot}, true},
        {"an opened template renamed to another's name, replaced", "Foot", "Hand", true, true, {footAndNew}, {foot},
         false},
        {"an opened template saved under its own name", "Foot", "Foot", false, false, {hand}, {footAndNew}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        e().ResetTemplateEditor();
        sql("DELETE FROM DIAGNOSTICS");
        storeTemplate("Hand", {{1, hand, jpeg({64, 48})}});
        storeTemplate("Foot", {{2, foot, jpeg({64, 48})}});
        e().FillTemplateBox();
        dialogs.setResult(plat::MsgResult::Yes);
        if (*c.opened)
            choose(c.opened);
        else
            addPage(page1);
        place("New", 30, 30);
        projectName()->setText(c.savedAs);
        const QString question = "Do you want to replace the saved project " + QString(c.savedAs) + " ?";
        dialogs.setResponder([&](const plat::DialogRequest &r) {
            plat::DialogAnswer a;
            a.result = r.text == question && !c.replace ? plat::MsgResult::No : plat::MsgResult::Yes;
            return a;
        });
        plat::clearAskedDialogs();
        e().spSkinButtonDiag_D3Click();
        dialogs.setResponder({});
        EXPECT_EQ(dialogs.messages().contains(question), c.asked) << dialogs.messages().join(" | ").toStdString();
        auto points = [this](const QString &name) {
            QStringList out;
            for (const QVariantMap &row : saved(name))
                out << row["POINTS"].toString();
            return out;
        };
        EXPECT_EQ(points("Hand"), c.handRows);
        EXPECT_EQ(points("Foot"), c.footRows);
        EXPECT_EQ(e().PageShown(), c.workKept);
        if (c.workKept) {
            EXPECT_EQ(e().EditorPointList().back()->Name, "New");
        }
    }
}
