// The treatment page at the main window's default size, in English and in Russian: every
// control of the three marking tabs (in the test view and in the inquiry view) and of the
// colour planner's two tabs lies inside its window, inside every box it stands in, covered by
// no other control, and shows its caption whole.

#include "core/DataModule1.h"
#include "localisation/CaptionFit.h"
#include "localisation/LanguageLoader.h"
#include "platform/IniFile.h"
#include "tests/support/AppFixture.h"
#include "treatment/Shape.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>

#include <set>

namespace {

// What a practitioner reads or works: buttons, texts, boxes, sliders, lists and tables.
bool isControl(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w))
        return !l->text().isEmpty();
    if (qobject_cast<const QScrollBar *>(w))
        return false; // a scroll bar shows where a box stands, it covers nothing of it
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QAbstractItemView *>(w) ||
           qobject_cast<const QTextEdit *>(w);
}

// Whether a widget belongs to a control (the inside of a box, a list's viewport).
bool insideControl(const QWidget *w, const QWidget *root)
{
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
        if (isControl(p) && !qobject_cast<const QLabel *>(p))
            return true;
    }
    return false;
}

// The part of w that its window shows: its rectangle cut by each box it stands in, in the
// window's coordinates.
QRect shownPart(const QWidget *w)
{
    QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        r &= QRect(p->mapTo(p->window(), QPoint(0, 0)), p->size());
    return r;
}

QString nameOf(const QWidget *w)
{
    QString name = w->objectName();
    for (const QWidget *p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget()) {
        if (!p->objectName().isEmpty())
            name = QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" in ") + p->objectName();
    }
    return name;
}

QString captionOf(const QWidget *w)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    return {};
}

// Every fault of the controls shown under root, one line each, under a heading.
void judge(QWidget *root, const QString &where, std::set<std::string> &faults)
{
    auto fault = [&](const QWidget *w, const QString &what) {
        faults.insert(QStringLiteral("%1: %2 \"%3\" %4").arg(where, nameOf(w), captionOf(w), what).toStdString());
    };
    QList<QWidget *> controls;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (w->isVisible() && isControl(w) && !insideControl(w, root) && !w->objectName().startsWith(QLatin1String("qt_")))
            controls << w;
        // The marks a practitioner clicks lie over their pictures: each in view.
        if (auto *mark = qobject_cast<TShape *>(w); mark && mark->isVisible() && shownPart(mark).size() != mark->size())
            fault(mark, QStringLiteral("out of view"));
    }
    for (QWidget *w : std::as_const(controls)) {
        const QRect shown = shownPart(w);
        if (shown.size() != w->size())
            fault(w, QStringLiteral("out of view: %1x%2 of %3x%4 shown")
                         .arg(shown.width())
                         .arg(shown.height())
                         .arg(w->width())
                         .arg(w->height()));
        if (const int lack = lang::CaptionLack(w); lack > 0)
            fault(w, QStringLiteral("cut: %1 px too narrow").arg(lack));
        if (auto *l = qobject_cast<QLabel *>(w); l && l->pixmap().isNull()) {
            const QRect room = l->contentsRect();
            const QRect used = l->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                             l->wordWrap() ? int(Qt::TextWordWrap) : 0, l->text());
            if (used.height() > room.height())
                fault(w, QStringLiteral("cut: %1 px high in %2").arg(used.height()).arg(room.height()));
        }
        // Covered by a control shown above it (a later sibling of it or of a box it stands in).
        for (QWidget *other : std::as_const(controls)) {
            if (other == w || other->isAncestorOf(w) || w->isAncestorOf(other))
                continue;
            const QRect overlap = shownPart(w) & shownPart(other);
            if (overlap.isEmpty())
                continue;
            // The one above is the later child of the first parent they share.
            const QWidget *a = w, *b = other;
            while (a->parentWidget() && !a->parentWidget()->isAncestorOf(other))
                a = a->parentWidget();
            while (b->parentWidget() != a->parentWidget())
                b = b->parentWidget();
            const QObjectList &siblings = a->parentWidget()->children();
            if (siblings.indexOf(b) > siblings.indexOf(a))
                fault(w, QStringLiteral("covered by %1").arg(nameOf(other)));
        }
    }
}

class TreatmentInView : public q7test::AppFixture {
protected:
    q7test::HoldTimers holdTimers;
    void SetUp() override
    {
        AppFixture::SetUp();
        createForms();
        showMainWindow();
        addClientWithTest();
        // A second client with a questionnaire treatment and no test: the inquiry view.
        sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, DATECREATE) "
            "VALUES ('Q72', 'Jonas', 'Keller', '1971-03-14', '1', '2024-01-01')");
        for (const char *language : {"ENGLISH", "RUSSIAN"})
            sql("INSERT INTO INQUIRER_TREATMENT (ID_CLIENT, DATE_INQUIRER, LANGUAGE, ZONE, POINT, NEED) "
                "VALUES ('Q72', '2026-12-10 17:30:00', ?, '', '', '')",
                {QLatin1String(language)});
        DataModule1->ClientIBTable->Refresh();
    }
    static void openTreatmentOf(const char *client)
    {
        Form1->spSkinSpeedButton1Click();
        ASSERT_TRUE(DataModule1->ClientIBTable->Locate(QStringLiteral("CODE_CLIENT"), {QLatin1String(client)}));
        Form1->spSkinSpeedButton4Click();
        ASSERT_EQ(Form1->PageCode, pcTreatment);
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
    }
    // The faults of the three marking tabs and of the planner's two tabs as the page shows them.
    std::set<std::string> faultsShown(const QString &view)
    {
        std::set<std::string> faults;
        auto *tabs = ctl<QTabWidget>("spSkinPageControl1_L");
        auto *planner = ctl<QTabWidget>("PageControl1");
        for (int tab = 0; tab < 3; ++tab) {
            if (!tabs->isTabEnabled(tab))
                continue;
            tabs->setCurrentIndex(tab);
            for (int plannerTab : {0, 1}) {
                planner->setCurrentIndex(plannerTab);
                settle();
                const QString where = QStringLiteral("%1, tab %2, planner tab %3").arg(view).arg(tab).arg(plannerTab);
                judge(ctl<QWidget>("TreatmentPanel"), where, faults);
            }
        }
        return faults;
    }
};

} // namespace

TEST_F(TreatmentInView, EveryControlOfTheTabsAndThePlannerIsInViewAndWholeInEnglishAndRussian)
{
    const QSize size = Form1->size();
    for (const char *language : {"default", "Russian"}) {
        useLanguage(language);
        ASSERT_EQ(Form1->size(), size);
        openTreatmentOf("Q71");
        const std::set<std::string> test = faultsShown(QStringLiteral("test view"));
        EXPECT_TRUE(test.empty()) << language << ":\n" << q7test::joinLines(test);
        openTreatmentOf("Q72");
        ASSERT_EQ(DataModule1->InquiryViewActive, 1);
        const std::set<std::string> inquiry = faultsShown(QStringLiteral("inquiry view"));
        EXPECT_TRUE(inquiry.empty()) << language << ":\n" << q7test::joinLines(inquiry);
    }
}
