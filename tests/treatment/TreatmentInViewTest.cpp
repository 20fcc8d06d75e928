// The treatment page at the main window's default size, in English and in Russian: every
// control of the three marking tabs (in the test view and in the inquiry view) and of the
// colour planner's two tabs lies inside its window, inside every box it stands in, covered by
// no other control, and shows its caption whole; the value tables under the charts and the
// meridian letters under the fingers of the point tabs show whole.

#include "core/DataModule1.h"
#include "evaluation/ResultTable.h"
#include "localisation/CaptionFit.h"
#include "localisation/LanguageLoader.h"
#include "platform/IniFile.h"
#include "tests/support/AppFixture.h"
#include "treatment/Shape.h"
#include "treatment/TreatmentPictures.h"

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

// What the window shows of a part (in the picture's coordinates) of a picture: nothing when
// the part lies in the picture's drawing and in the part of the picture its window shows, and
// the window's pixels there are the drawing's own (nothing cuts or covers it); else the fault.
QString partShown(const QLabel *picture, const QRect &part, const QImage &window)
{
    const QImage drawing = picture->pixmap().toImage();
    if (!picture->contentsRect().contains(part))
        return QStringLiteral("outside its holder (%1x%2)").arg(picture->width()).arg(picture->height());
    if (!drawing.rect().contains(part))
        return QStringLiteral("outside its drawing (%1x%2)").arg(drawing.width()).arg(drawing.height());
    const QRect inWindow(picture->mapTo(picture->window(), part.topLeft()), part.size());
    if (!shownPart(picture).contains(inWindow))
        return QStringLiteral("cut: %1 of its %2 px rows shown").arg((shownPart(picture) & inWindow).height()).arg(part.height());
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
            const QPoint at = inWindow.topLeft() + QPoint(x - part.left(), y - part.top());
            if (window.pixel(at) != drawing.pixel(x, y))
                return QStringLiteral("covered at (%1, %2)").arg(x).arg(y);
        }
    }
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

TEST_F(TreatmentInView, ValueTablesAndMeridianLettersShowWholeInEnglishAndRussian)
{
    const QSize size = Form1->size();
    struct Hand {
        const char *colour, *needle;
        bool yin, left;
    };
    const Hand hands[] = {{"h2l", "Image26_L", true, true},
                          {"hl", "Image27_L", false, true},
                          {"hr", "Image28_L", false, false},
                          {"h2r", "Image29_L", true, false}};
    for (const char *language : {"default", "Russian"}) {
        useLanguage(language);
        openTreatmentOf("Q71");
        ASSERT_EQ(Form1->size(), size) << language << ": the page keeps the window's default size";
        auto *tabs = ctl<QTabWidget>("spSkinPageControl1_L");
        for (int tab = 0; tab < 3; ++tab) {
            tabs->setCurrentIndex(tab);
            settle();
            const QImage window = Form1->grab().toImage();
            // The value table: each of its three rows, with the grid lines above and below it.
            auto *table = ctl<QLabel>(tab == 0 ? "ImageData" : tab == 1 ? "Image30_L" : "Image25_L");
            for (int row = 0; row < eval::kResultTableRows; ++row) {
                const QRect rect = eval::ResultTableRowRect(row);
                EXPECT_EQ(partShown(table, rect, window), QString())
                    << language << ": " << table->objectName().toStdString() << " row " << row;
                const QImage drawing = table->pixmap().toImage();
                if (drawing.rect().contains(rect)) {
                    EXPECT_EQ(QColor(drawing.pixel(60, rect.bottom())), QColor(Qt::black))
                        << table->objectName().toStdString() << " row " << row << ": its lower grid line";
                }
            }
            if (tab == 0)
                continue;
            // The meridian letters under the fingers: each letter's ink lies in its room, and
            // the window shows the room whole.
            for (const Hand &h : hands) {
                auto *picture = ctl<QLabel>(tab == 1 ? h.colour : h.needle);
                const QImage drawing = picture->pixmap().toImage();
                const std::vector<treat::MeridianLetter> letters = treat::MeridianLetters(h.yin, h.left);
                ASSERT_EQ(letters.size(), 6u) << picture->objectName().toStdString();
                for (const treat::MeridianLetter &m : letters) {
                    const QRect room(picture->mapFrom(picture->parentWidget(), m.rect.topLeft()), m.rect.size());
                    const std::string what = QStringLiteral("%1: %2, letter %3").arg(QLatin1String(language), picture->objectName(), m.letter).toStdString();
                    EXPECT_EQ(partShown(picture, room, window), QString()) << what;
                    QRect ink;
                    const QRect around = room.adjusted(-4, -4, 4, 4) & drawing.rect();
                    for (int y = around.top(); y <= around.bottom(); ++y)
                        for (int x = around.left(); x <= around.right(); ++x)
                            if (qGray(drawing.pixel(x, y)) < 0x50)
                                ink |= QRect(x, y, 1, 1);
                    EXPECT_FALSE(ink.isEmpty()) << what << ": drawn";
                    EXPECT_TRUE(room.contains(ink)) << what << ": ink at " << ink.y() << ".." << ink.bottom();
                }
            }
        }
    }
}
