// The "Please wait..." box's second line: how far the comparison with the shared client
// database is, in the language shown, in a box that grows to show it, painted at most about
// ten times a second, and only while the box is shown. The box speaks the chosen language
// from the start-up's first showing on.

#include "core/WaitForm.h"
#include "platform/Checkpoint.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "tests/support/AppFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>

#include <cstring>

namespace {

using q7test::PaintCounter;

class WaitBox : public q7test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        withSharedDatabase(); // the start-up compares the client lists
    }
    // The program started (the box shown and closed again by the first showing), then the box
    // shown over the main window as the start-up shows it.
    TWaitForm *startAndShowBox()
    {
        createForms();
        showMainWindow();
        WaitForm->ShowWaiting(Form1);
        return WaitForm.existing();
    }
    static QLabel *line() { return WaitForm.existing()->LabelProgress; }
};

} // namespace

// The line in English and in Russian (numbers grouped as each language groups them), in a box
// that grew so that the whole line shows, still centred on the main window; said again in the
// new language when the language changes while it shows; gone when the box closes.
TEST_F(WaitBox, SaysHowFarTheComparisonIsInTheLanguageShownInABoxThatFitsIt)
{
    const QString ruGroup = QLocale(QLocale::Russian).groupSeparator();
    ASSERT_FALSE(ruGroup.isEmpty());
    ASSERT_NE(ruGroup, QStringLiteral(","));
    const struct {
        const char *language;
        QString expected;
    } cases[] = {
        {"default", QStringLiteral("Comparing the client lists: 40,000 of 100,000")},
        {"Russian", "Сравнение списков клиентов: 40" + ruGroup + "000 из 100" + ruGroup + "000"},
    };
    plat::Clock::set(QDateTime(QDate(2026, 12, 11), QTime(6, 12, 41)));
    TWaitForm *box = startAndShowBox();
    ASSERT_TRUE(box && box->isVisible());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        useLanguage(c.language);
        WaitForm->ShowWaiting(Form1);
        ShowSynchronisationProgress(5, 100000); // a shorter line first: the box grows as the numbers do
        plat::Clock::advance(TWaitForm::kProgressPaintMs);
        ShowSynchronisationProgress(40000, 100000);
        EXPECT_EQ(line()->text(), c.expected);
        EXPECT_TRUE(line()->isVisible());
        // The whole line shows: its label is as wide as its text asks and lies inside the box.
        EXPECT_GE(line()->width(), line()->sizeHint().width());
        const QRect inBox(line()->mapTo(box, QPoint(0, 0)), line()->size());
        EXPECT_TRUE(box->rect().contains(inBox)) << inBox.x() << ',' << inBox.y() << ' ' << inBox.width() << 'x'
                                                 << inBox.height() << " in " << box->width() << 'x' << box->height();
        EXPECT_GT(box->width(), TWaitForm::kBaseSize.width()); // the line is wider than the bare box
        EXPECT_GE(box->height(), TWaitForm::kBaseSize.height());
        const QPoint offCentre = box->geometry().center() - Form1->geometry().center();
        EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << ',' << offCentre.y();
        EXPECT_TRUE(box->LabelWait->isVisible());

        box->close();
        EXPECT_TRUE(line()->text().isEmpty());
        EXPECT_FALSE(line()->isVisibleTo(box));
        EXPECT_EQ(box->size(), TWaitForm::kBaseSize);
    }

    // Shown in English, said again in Russian when the language changes under it.
    useLanguage("default");
    WaitForm->ShowWaiting(Form1);
    ShowSynchronisationProgress(40000, 100000);
    useLanguage("Russian");
    EXPECT_EQ(line()->text(), cases[1].expected);
    EXPECT_GE(line()->width(), line()->sizeHint().width());
}

// Before the box is made, and once it is closed, a call makes nothing and shows nothing.
TEST_F(WaitBox, CallsWhileTheBoxIsNotShownMakeAndShowNothing)
{
    createForms();
    ASSERT_FALSE(WaitForm.created());
    ShowSynchronisationProgress(40000, 100000);
    EXPECT_FALSE(WaitForm.created());

    showMainWindow(); // the start-up shows the box and closes it
    ASSERT_TRUE(WaitForm.created());
    TWaitForm *box = WaitForm.existing();
    ASSERT_FALSE(box->isVisible());
    ShowSynchronisationProgress(40000, 100000);
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(line()->text().isEmpty());
    EXPECT_EQ(box->size(), TWaitForm::kBaseSize);
}

// Calls closer together than the paint interval (on the program's clock, set by the test)
// leave the box as it was painted last; the next one after the interval, and the last one
// (done == total) at any time, are painted.
TEST_F(WaitBox, PaintsAtMostOncePerIntervalButAlwaysTheEnd)
{
    plat::Clock::set(QDateTime(QDate(2026, 12, 11), QTime(6, 12, 41)));
    TWaitForm *box = startAndShowBox();
    PaintCounter painted(line());
    auto said = [](qint64 done) { return QStringLiteral("Comparing the client lists: %1 of 100,000").arg(QLocale(QLocale::English).toString(done)); };

    ShowSynchronisationProgress(1000, 100000); // the first call of a showing is painted
    EXPECT_EQ(line()->text(), said(1000));
    QApplication::processEvents(); // anything still owed is painted before the count
    const int first = painted.paints;
    EXPECT_GE(first, 1);

    for (qint64 done = 1001; done < 2000; ++done) // a thousand calls at one moment
        ShowSynchronisationProgress(done, 100000);
    plat::Clock::advance(TWaitForm::kProgressPaintMs - 1);
    ShowSynchronisationProgress(2000, 100000);
    QApplication::processEvents();
    EXPECT_EQ(line()->text(), said(1000));
    EXPECT_EQ(painted.paints, first);

    plat::Clock::advance(1);
    ShowSynchronisationProgress(3000, 100000);
    EXPECT_EQ(line()->text(), said(3000));
    QApplication::processEvents();
    const int second = painted.paints;
    EXPECT_GT(second, first);

    ShowSynchronisationProgress(3001, 100000);
    ShowSynchronisationProgress(100000, 100000); // the end, at the same moment
    EXPECT_EQ(line()->text(), said(100000));
    EXPECT_GT(painted.paints, second);

    // A new showing paints its first call again.
    box->close();
    WaitForm->ShowWaiting(Form1);
    ShowSynchronisationProgress(500, 100000);
    EXPECT_EQ(line()->text(), said(500));
}

// The paint runs in the middle of the synchronisation: no timer of the program fires in it (a
// device search would open its notice there); a held timer fires afterwards.
TEST_F(WaitBox, NoTimerFiresInsideThePaint)
{
    TWaitForm *box = startAndShowBox();
    ASSERT_TRUE(box->isVisible());
    int fired = 0;
    QTimer due;
    due.setSingleShot(true);
    QObject::connect(&due, &QTimer::timeout, [&fired] { ++fired; });
    due.start(0);
    ShowSynchronisationProgress(100000, 100000);
    EXPECT_EQ(line()->text(), "Comparing the client lists: 100,000 of 100,000");
    EXPECT_EQ(fired, 0);
    for (int i = 0; i < 100 && fired == 0; ++i)
        QApplication::processEvents();
    EXPECT_EQ(fired, 1);
}

// The start-up shows the box before it compares the client lists with the shared client
// database, and applies the language only after that comparison: the box, its progress line
// (numbers grouped as the language groups them) and Qt's own texts are in the language chosen
// in the options file all the same, seen from inside the comparison. English, a language
// without a file, and English after Russian stay English.
TEST_F(WaitBox, SpeaksTheChosenLanguageWhileTheStartUpComparesTheClientLists)
{
    const QString ruGroup = QLocale(QLocale::Russian).groupSeparator();
    const QString english = QStringLiteral("Comparing the client lists: 40,000 of 100,000");
    const struct {
        const char *language;
        QString wait, progress, yes;
    } cases[] = {
        {"default", "Please wait...", english, "&Yes"},
        {"Russian", "Подождите...", "Сравнение списков клиентов: 40" + ruGroup + "000 из 100" + ruGroup + "000", "&Да"},
        {"default", "Please wait...", english, "&Yes"},
        {"Nowhere", "Please wait...", english, "&Yes"},
    };
    struct Seen {
        bool reached = false, shown = false, languageApplied = true;
        QString wait, progress, yes;
    };
    const auto unhook = qScopeGuard([] { plat::setCheckpointHook({}); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        createForms();
        plat::IniFile(Form1->DataDir + QStringLiteral("/Options.ini"))
            .writeString(QStringLiteral("language"), QStringLiteral("value"), QLatin1String(c.language));
        Seen seen;
        plat::setCheckpointHook([&seen](const char *name) {
            TWaitForm *box = WaitForm.existing();
            if (std::strcmp(name, "shared merge written") != 0 || seen.reached || !box)
                return;
            seen.reached = true;
            seen.languageApplied = !Form1->CurrentLanguage.isEmpty();
            seen.shown = box->isVisible();
            seen.wait = box->LabelWait->text();
            ShowSynchronisationProgress(40000, 100000);
            seen.progress = box->LabelProgress->text();
            plat::DialogRequest question;
            question.buttons = plat::MsgButtons::YesNo;
            seen.yes = plat::makeMessageBox(question)->button(QMessageBox::Yes)->text();
        });
        showMainWindow();
        plat::setCheckpointHook({});
        ASSERT_TRUE(seen.reached);
        EXPECT_FALSE(seen.languageApplied);
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(seen.wait, c.wait);
        EXPECT_EQ(seen.progress, c.progress);
        EXPECT_EQ(seen.yes, c.yes);
        // The start-up's language run leaves the box as it was.
        EXPECT_EQ(WaitForm.existing()->LabelWait->text(), c.wait);
        DestroyApplicationForms();
    }
}
