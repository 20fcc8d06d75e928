// The main window through the accessibility interface, as screen readers and GUI test tools
// reach it: every interactive control is named, and buttons, radio and check boxes do
// through their accessible actions what a click does.

#include "core/DataModule1.h"
#include "core/FormOnFirstUse.h"
#include "core/Form2.h"
#include "core/Form7.h"
#include "core/WaitForm.h"
#include "device/ColorSettingsForm.h"
#include "device/CorrectForm.h"
#include "device/Form3.h"
#include "device/Form5.h"
#include "evaluation/Form6.h"
#include "online/Form9.h"
#include "online/ForumDialogs.h"
#include "online/UpdateForm.h"
#include "online/WebPageForms.h"
#include "zones/ZoneForms.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/AppFixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <functional>
#include <iterator>

namespace {

using q7test::AcceptModalDialogs;

class Accessibility : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        createForms();
        showMainWindow();
        addClientWithTest();
    }
    static void expectEveryControlNamed(const QList<QWidget *> &windows)
    {
        for (QWidget *w : windows) {
            ASSERT_NE(w, nullptr);
            const QStringList unnamed = q7test::UnnamedInteractiveControls(w);
            EXPECT_TRUE(unnamed.isEmpty()) << w->objectName().toStdString()
                                           << ": controls without an accessible name (see docs/developing.md):\n"
                                           << unnamed.join(u'\n').toStdString();
        }
    }
    static QAccessibleInterface *of(QObject *o) { return QAccessible::queryAccessibleInterface(o); }
    static void act(QObject *o, const QString &action) { of(o)->actionInterface()->doAction(action); }
};

// A node of an accessibility tree as a screen reader meets it: where it is, the name it says
// and whether it is said to be showing.
struct Spoken {
    QString where, name;
    bool showing;
};

// Every node under iface that says something, inside grids and lists too (a screen reader
// walks into them): each under the nearest named object and the child numbers below it.
void collectSpoken(QAccessibleInterface *iface, const QString &where, QList<Spoken> &out, int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 64)
        return;
    const QString name = iface->text(QAccessible::Name).simplified();
    if (!name.isEmpty())
        out.append({where, name, !iface->state().invisible});
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child)
            continue;
        QObject *o = child->object();
        const QString named = o && !o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_"))
                                  ? o->objectName()
                                  : where + u'.' + QString::number(i);
        collectSpoken(child, named, out, depth + 1);
    }
}

QList<Spoken> spokenUnder(QObject *o)
{
    QList<Spoken> out;
    collectSpoken(QAccessible::queryAccessibleInterface(o), o->objectName(), out);
    return out;
}

QString lines(const QList<Spoken> &nodes)
{
    QStringList out;
    for (const Spoken &n : nodes)
        out << QStringLiteral("%1 \"%2\"%3").arg(n.where, n.name, n.showing ? QStringLiteral(" (showing)") : QString());
    return out.join(u'\n');
}

// The cells under the interface of a grid, a list or a combo box's list (header cells too; not
// the nameless corner of a grid's headers), and those of them a screen reader is told are
// showing, each as its number and name.
struct Cells {
    int all = 0;
    QStringList showing;
};

bool isCell(QAccessibleInterface *iface)
{
    static const QList<QAccessible::Role> cellRoles{QAccessible::Cell, QAccessible::ListItem,
                                                    QAccessible::ColumnHeader, QAccessible::RowHeader};
    return iface && !iface->object() && cellRoles.contains(iface->role());
}

Cells cellsOf(QObject *view)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    if (!iface)
        return {};
    // The first few hundred are enough to judge (a grid is never said to show a part of itself).
    int count = std::min(iface->childCount(), 400);
    // Qt's interface of a grid or list hears of rows that come and go only while a screen
    // reader listens, and none does here: cells kept from an earlier reading may be gone (Qt
    // says nothing of such a cell, not even that it is hidden). A listening screen reader's
    // interface is kept in step: this one is made anew.
    for (int i = 0; i < count; ++i) {
        if (QAccessibleInterface *cell = iface->child(i); isCell(cell) && !cell->isValid()) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
            iface = QAccessible::queryAccessibleInterface(view);
            count = std::min(iface->childCount(), 400);
            break;
        }
    }
    Cells out;
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface *cell = iface->child(i);
        if (!isCell(cell))
            continue;
        ++out.all;
        if (!cell->state().invisible)
            out.showing << QStringLiteral("%1 \"%2\"").arg(i).arg(cell->text(QAccessible::Name));
    }
    return out;
}

// The items of a combo box's list, as a screen reader reaches them: the list is the box's first
// child.
Cells itemsOf(QComboBox *box)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
    QAccessibleInterface *list = iface && iface->childCount() > 0 ? iface->child(0) : nullptr;
    return list ? cellsOf(list->object()) : Cells{};
}

// A control by the name of its own or of its nearest named parent.
QString nameOf(const QWidget *w)
{
    for (const QObject *o = w; o; o = o->parent()) {
        if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_")))
            return o == w ? o->objectName()
                          : QStringLiteral("%1 (%2)").arg(o->objectName(), QLatin1String(w->metaObject()->className()));
    }
    return QLatin1String(w->metaObject()->className());
}

} // namespace

TEST_F(Accessibility, EveryInteractiveControlOfTheMainWindowHasAName)
{
    visitEveryPage();
    const QStringList unnamed = q7test::UnnamedInteractiveControls(Form1);
    EXPECT_TRUE(unnamed.isEmpty()) << "Controls without an accessible name (see docs/developing.md):\n"
                                   << unnamed.join(u'\n').toStdString();
}

// The windows of the application core, the device link and the test evaluation (the other
// subsystems add theirs here as they build them).
TEST_F(Accessibility, EveryInteractiveControlOfTheSmallWindowsHasAName)
{
    expectEveryControlNamed({Form2.get(), Form3.get(), Form5.get(), Form6.get(), Form7.get(), CorrectForm.get(),
                             ColorSettingsForm.get(), WaitForm.get()});
}

// The windows of the zone diagnostics and the online services.
TEST_F(Accessibility, EveryInteractiveControlOfTheZoneAndOnlineWindowsHasAName)
{
    expectEveryControlNamed({FormDiag_D1.get(), FormDiag_D2.get(), UpdateForm.get(), HelpForm.get(), Manual.get(),
                             UpdateUn.get(), MyPage.get(), Form9.get(), fmAgreement.get(), fmSendMessage.get()});
}

// A screen reader says the caption a practitioner sees, and the hint after it: on every page
// (the treatment tabs' inquiry view too) and in every window.
TEST_F(Accessibility, EveryControlIsNamedByItsCaptionAndDescribedByItsHint)
{
    visitEveryPage();
    QStringList wrong = q7test::CaptionsMissingFromNames(Form1);
    Form1->EnsurePage(TForm1::Page::Treatment);
    Form1->ShowInquiryTreatmentView();
    wrong += q7test::CaptionsMissingFromNames(Form1);
    for (FormOnFirstUseBase *accessor : FormOnFirstUseBase::all()) {
        if (QWidget *window = accessor->window(); window && window != Form1)
            wrong += q7test::CaptionsMissingFromNames(window);
    }
    wrong.removeDuplicates();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

TEST_F(Accessibility, ButtonsRadiosAndCheckBoxesDoWhatAClickDoes)
{
    // The toolbar's page buttons: pressed or toggled, each shows its page.
    struct Step {
        const char *button;
        QString action;
        int page;
    };
    const QString press = QAccessibleActionInterface::pressAction();
    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QList<Step> steps{
        {"spSkinSpeedButton9", toggle, pcMeasuring}, {"spSkinSpeedButton3", press, pcResults},
        {"spSkinSpeedButton4", toggle, pcTreatment}, {"spSkinSpeedButton5", press, pcInterview},
        {"spSkinSpeedButton7", toggle, pcPrint},     {"spSkinSpeedButton8", press, pcReminders},
        {"spSkinSpeedButton1", toggle, pcClients},
    };
    for (const Step &s : steps) {
        auto *button = ctl<QAbstractButton>(s.button);
        QAccessibleInterface *iface = of(button);
        ASSERT_NE(iface->actionInterface(), nullptr) << s.button;
        EXPECT_TRUE(iface->actionInterface()->actionNames().contains(s.action)) << s.button;
        EXPECT_EQ(iface->text(QAccessible::Name), button->text()) << s.button;
        act(button, s.action);
        EXPECT_EQ(Form1->PageCode, s.page) << s.button << " " << s.action.toStdString();
        EXPECT_TRUE(button->isChecked()) << s.button;
        EXPECT_TRUE(of(button)->state().checked) << s.button;
    }

    // The birth-date radio box shows the date box, as its click does; another mode the text box.
    act(ctl<QAbstractButton>("findBirthday"), toggle);
    EXPECT_TRUE(ctl<QWidget>("spSkinDateEdit2")->isVisibleTo(Form1));
    EXPECT_FALSE(ctl<QWidget>("spSkinEdit1")->isVisibleTo(Form1));
    act(ctl<QAbstractButton>("findName"), toggle);
    EXPECT_TRUE(ctl<QAbstractButton>("findName")->isChecked());
    EXPECT_TRUE(ctl<QWidget>("spSkinEdit1")->isVisibleTo(Form1));

    // The date box's calendar button opens the calendar.
    Form1->AddClientCard();
    auto *date = ctl<QWidget>("spSkinDateEdit1");
    QAbstractButton *calendarButton = date->findChild<QAbstractButton *>();
    ASSERT_NE(calendarButton, nullptr);
    EXPECT_EQ(of(calendarButton)->text(QAccessible::Name), "Calendar");
    act(calendarButton, press);
    auto *calendar = date->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    bool shown = false;
    for (QWidget *w : date->findChildren<QWidget *>())
        shown = shown || (w->inherits("QCalendarWidget") && w->isVisible());
    EXPECT_TRUE(shown) << (calendar ? calendar->metaObject()->className() : "");
    Form1->CancelClientEdit();

    // The comparison list's entries are check boxes that the toggle action ticks.
    Form1->spSkinSpeedButton3Click();
    Form1->Graphic3Click();
    QAccessibleInterface *list = of(ctl<QWidget>("CheckListBox1"));
    EXPECT_EQ(list->text(QAccessible::Name), "Tests to compare");
    ASSERT_EQ(list->childCount(), 1);
    QAccessibleInterface *entry = list->child(0);
    EXPECT_EQ(entry->role(), QAccessible::CheckBox);
    EXPECT_FALSE(entry->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(entry->state().checkable);
    EXPECT_FALSE(entry->state().checked);
    EXPECT_EQ(list->indexOfChild(entry), 0);
    entry->actionInterface()->doAction(toggle);
    EXPECT_TRUE(entry->state().checked);
    EXPECT_TRUE(Form1->Results->chart().testLine(1)->isVisible()) << "ticked: the test is drawn";
    entry->actionInterface()->doAction(toggle);
    EXPECT_FALSE(Form1->Results->chart().testLine(1)->isVisible());
}

TEST_F(Accessibility, FieldsAreNamedByTheirLabelsAndValuesByTheirCaptions)
{
    Form1->EditClientCard();
    const std::pair<const char *, const char *> fields[] = {
        {"crName", "Name"},         {"crSurname", "Surname"},     {"spSkinDateEdit1", "Birth date"},
        {"crWork", "Work phone"},   {"crComments", "Comments"},   {"crSkype", "Skype"},
        {"DBGrid1", "Clients"},
    };
    for (const auto &[field, name] : fields)
        EXPECT_EQ(of(ctl<QWidget>(field))->text(QAccessible::Name), name) << field;
    // A combo box's name is its current item (on Linux); its label comes as its label relation.
    const auto labels = of(ctl<QWidget>("spSkinComboBox1"))->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].first->text(QAccessible::Name), "Sex");
    Form1->CancelClientEdit();
    EXPECT_EQ(of(ctl<QWidget>("name"))->text(QAccessible::Name), "Name: Anna");
    EXPECT_EQ(of(ctl<QWidget>("id"))->text(QAccessible::Name), "ID: Q71");
    EXPECT_EQ(of(CorrectForm->findChild<QWidget *>("EditCal1"))->text(QAccessible::Name), "Percent added to the reading");
    EXPECT_EQ(of(Form6->cell(0, eval::scLowFirst))->text(QAccessible::Name), "A, Low conduction, Primary symptoms");
}

// The colour planner's client base sheet is hidden: a screen reader is offered neither its tab
// nor, as showing, anything on its page, though the page's grid is prepared.
TEST_F(Accessibility, TheHiddenSheetOfThePlannerAndItsGridReadAsHidden)
{
    Form1->spSkinSpeedButton4Click();
    ASSERT_EQ(Form1->PageCode, pcTreatment);
    auto *planner = ctl<QTabWidget>("PageControl1");
    QStringList tabsShown, tabsSaidShowing;
    for (int i = 0; i < planner->count(); ++i) {
        if (planner->isTabVisible(i))
            tabsShown << planner->tabText(i);
    }
    QAccessibleInterface *bar = of(planner->tabBar());
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface *tab = bar->child(i);
        if (tab->role() == QAccessible::PageTab && !tab->state().invisible)
            tabsSaidShowing << tab->text(QAccessible::Name);
    }
    EXPECT_EQ(tabsSaidShowing, tabsShown);
    EXPECT_EQ(tabsShown, (QStringList{"Planner task", "Main Palette"}));

    auto *sheet = ctl<QWidget>("TabSheet2");
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(of(sheet)->state().invisible);
    const QList<Spoken> onSheet = spokenUnder(sheet);
    QList<Spoken> showing;
    std::copy_if(onSheet.begin(), onSheet.end(), std::back_inserter(showing), [](const Spoken &n) { return n.showing; });
    EXPECT_TRUE(showing.isEmpty()) << "said to be showing on the hidden sheet:\n" << lines(showing).toStdString();
    // The grid's fixed cells: the two sides and the twelve meridians.
    EXPECT_GE(onSheet.size(), 14) << lines(onSheet).toStdString();
}

// In Russian a screen reader meets no English on the colour planner: not among its tabs and
// what they show, and not on the hidden sheet either, whose grid it can still reach.
TEST_F(Accessibility, ThePlannerSaysNothingInEnglishInRussianItsHiddenSheetIncluded)
{
    useLanguage("Russian");
    Form1->spSkinSpeedButton4Click();
    ASSERT_EQ(Form1->PageCode, pcTreatment);
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    const QList<Spoken> planner = spokenUnder(ctl<QWidget>("PageControl1"));
    QList<Spoken> english;
    std::copy_if(planner.begin(), planner.end(), std::back_inserter(english),
                 [](const Spoken &n) { return n.name.contains(latin); });
    EXPECT_TRUE(english.isEmpty()) << "English in Russian:\n" << lines(english).toStdString();
    // The grid of the hidden sheet is among what was heard: its sides, and its first and last
    // meridians by their whole names.
    QStringList names;
    for (const Spoken &n : spokenUnder(ctl<QWidget>("spSkinStringGrid2")))
        names << n.name;
    for (const char *said : {"Слева", "Справа", "Лёгкие", "Желудок"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(said))) << said << " in: " << names.join(", ").toStdString();
}

// A screen reader is told that a grid's cells show only while its page is shown: the client
// list, the 24- and 120-point measuring grids, the grid of the yang meridians and the question
// grid, each left for another page and shown again through the program's page handlers.
TEST_F(Accessibility, AGridsCellsReadHiddenOnceItsPageIsLeftAndShowingWhenItIsBack)
{
    const auto clients = [] { Form1->spSkinSpeedButton1Click(); };
    const auto measuring = [] { Form1->spSkinSpeedButton9Click(); };
    const auto measuring120 = [this] {
        Form1->spSkinSpeedButton9Click();
        ctl<QAbstractButton>("spSkinSpeedButton20")->click();
    };
    const auto questions = [this] {
        Form1->Inquireradministration1Click();
        ctl<QLineEdit>("spSkinPasswordEdit1_L")->setText(QStringLiteral("secret"));
        ctl<QLineEdit>("RepeatPasswordEdit1")->setText(QStringLiteral("secret"));
        Form1->spSkinButton7_LClick();
        ctl<QTabWidget>("spSkinPageControl1")->setCurrentWidget(ctl<QWidget>("spSkinTabSheet6"));
    };
    struct Case {
        const char *grid;
        std::function<void()> show, leave;
    };
    const Case cases[] = {
        {"DBGrid1", clients, measuring},         {"LStringGrid", measuring, clients},
        {"RStringGrid", measuring, clients},     {"StringGrid120", measuring120, clients},
        {"DBGrid5_L", questions, clients},
    };
    for (const Case &c : cases) {
        c.show();
        auto *grid = ctl<QAbstractItemView>(c.grid);
        ASSERT_NE(grid, nullptr) << c.grid;
        ASSERT_TRUE(grid->isVisible()) << c.grid << " on its page";
        EXPECT_FALSE(cellsOf(grid).showing.isEmpty()) << c.grid << " on its page";
        c.leave();
        ASSERT_FALSE(grid->isVisible()) << c.grid << ", its page left";
        const Cells left = cellsOf(grid);
        EXPECT_GT(left.all, 0) << c.grid;
        EXPECT_TRUE(left.showing.isEmpty()) << c.grid << ", its page left, said to show:\n"
                                            << left.showing.join(u'\n').toStdString();
        c.show();
        EXPECT_FALSE(cellsOf(grid).showing.isEmpty()) << c.grid << " on its page again";
    }
}

// Every grid and list of the program, in the main window and in every other window, the lists
// of the combo boxes among them: while it is not shown (its page left, its window closed, its
// combo box closed) a screen reader is told none of its cells shows.
TEST_F(Accessibility, NoGridOrListThatIsNotShownOffersItsCellsAsShowing)
{
    visitEveryPage();
    Form1->spSkinSpeedButton9Click(); // the client list's page left too
    QList<QWidget *> windows{Form1};
    for (FormOnFirstUseBase *accessor : FormOnFirstUseBase::all()) {
        if (QWidget *window = accessor->window(); window && window != Form1)
            windows << window;
    }
    int views = 0, cells = 0;
    QStringList wrong;
    for (QWidget *window : windows) {
        for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
            if (view->isVisible())
                continue;
            const Cells hidden = cellsOf(view);
            ++views;
            cells += hidden.all;
            for (const QString &cell : hidden.showing)
                wrong << nameOf(view) + u' ' + cell;
        }
    }
    EXPECT_GT(views, 20);
    EXPECT_GT(cells, 100);
    EXPECT_TRUE(wrong.isEmpty()) << "cells said to show though their grid or list is not shown:\n"
                                 << wrong.join(u'\n').toStdString();
}

// A combo box's items are said to show while its list is open, and hidden once it is closed:
// every combo box of every page of the main window and of every other window.
TEST_F(Accessibility, AComboBoxsItemsReadShowingOnlyWhileItsListIsOpen)
{
    QStringList opened, wrong;
    const auto check = [&](QComboBox *box) {
        const QString name = nameOf(box);
        if (!box->isVisible() || box->count() == 0 || opened.contains(name))
            return;
        opened << name;
        if (const Cells closed = itemsOf(box); closed.all == 0 || !closed.showing.isEmpty())
            wrong << name + QStringLiteral(" closed: %1 of %2 items said to show")
                                .arg(closed.showing.size())
                                .arg(closed.all);
        box->showPopup();
        if (!box->view()->isVisible() || itemsOf(box).showing.isEmpty())
            wrong << name + QStringLiteral(" open: no item said to show");
        box->hidePopup();
        if (box->view()->isVisible() || !itemsOf(box).showing.isEmpty())
            wrong << name + QStringLiteral(" closed again: items said to show");
    };
    {
        AcceptModalDialogs accept;
        for (auto step : pageSteps()) {
            step();
            for (QComboBox *box : Form1->findChildren<QComboBox *>())
                check(box);
        }
    }
    for (FormOnFirstUseBase *accessor : FormOnFirstUseBase::all()) {
        QWidget *window = accessor->window();
        if (!window || window == Form1 || window->findChildren<QComboBox *>().isEmpty())
            continue;
        window->show();
        for (QComboBox *box : window->findChildren<QComboBox *>())
            check(box);
        window->hide();
    }
    EXPECT_GE(opened.size(), 10) << opened.join(u' ').toStdString();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}
