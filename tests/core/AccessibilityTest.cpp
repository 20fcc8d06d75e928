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
#include <QAccessible>
#include <QLineSeries>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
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
