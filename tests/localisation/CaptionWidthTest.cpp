// Captions fit their controls: in each shipped language, on every page of the main window at
// its default size and on every other window, no visible text of a button, label, tab or box
// is wider than the room its control gives it (font metrics against the control's contents
// rectangle as the style lays it out).

#include "core/DataModule1.h"
#include "core/FormOnFirstUse.h"
#include "localisation/CaptionFit.h"
#include "localisation/LanguageLoader.h"
#include "platform/IniFile.h"
#include "tests/online/RecordingPage.h"
#include "tests/support/AppFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <cmath>
#include <set>

namespace {

using q7test::AcceptModalDialogs;

// The text as drawn: mnemonic marks gone, rich text as its plain text.
QString shown(QString text, bool mnemonics)
{
    if (mnemonics) {
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(u'&');
        text.replace(u'\x01', u'&');
    }
    return text;
}

int widestLine(const QFontMetrics &fm, const QString &text)
{
    int w = 0;
    for (const QString &line : text.split(u'\n'))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

class Judge {
public:
    std::set<std::string> clipped;

    // Judges every control of root shown in it, each tab of its tab widgets in turn.
    void walk(QWidget *root, QWidget *w)
    {
        if ((w != root && w->isWindow()) || w->isHidden())
            return;
        judge(root, w);
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                settle();
                walk(root, tabs->widget(i));
            }
            tabs->setCurrentIndex(was);
            settle();
            walk(root, tabs->tabBar());
            return;
        }
        // Showing a tab may make or remove controls: walk the children there were, while
        // they last.
        QList<QPointer<QWidget>> children;
        for (QObject *c : w->children()) {
            if (auto *child = qobject_cast<QWidget *>(c))
                children << child;
        }
        for (const QPointer<QWidget> &child : children) {
            if (child)
                walk(root, child);
        }
    }

    // Lays out what was shown (posted events only: no timer runs, so a modal window shown
    // stays open while it is judged).
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
    }

private:
    void report(QWidget *root, QWidget *w, const QString &text, int needs, int has, const char *what = "wide")
    {
        if (needs <= has)
            return;
        QString name = w->objectName();
        for (QWidget *p = w->parentWidget(); name.isEmpty() && p && p != root; p = p->parentWidget())
            name = QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" in ") + p->objectName();
        clipped.insert(QStringLiteral("%1/%2 \"%3\": %4 %5, room %6")
                           .arg(root->objectName(), name, text, QLatin1String(what))
                           .arg(needs)
                           .arg(has)
                           .toStdString());
    }

    void judge(QWidget *root, QWidget *w)
    {
        const QFontMetrics fm = w->fontMetrics();
        QStyle *style = w->style();
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->text().isEmpty() || !l->pixmap().isNull())
                return;
            const bool rich = l->textFormat() == Qt::RichText ||
                              (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
            const QString text = rich ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
            QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            if (l->indent() > 0)
                room.setWidth(room.width() - l->indent());
            if (l->wordWrap()) {
                const QRect used = fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text);
                report(root, w, text, used.width(), room.width());
                report(root, w, text, used.height(), room.height(), "high");
            } else {
                report(root, w, text, widestLine(fm, text), room.width());
            }
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            const QString text = shown(b->text(), true);
            if (text.isEmpty())
                return;
            const lang::CaptionSpace space = lang::ButtonCaptionSpace(b);
            report(root, w, text, space.needs, space.room);
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            if (g->title().isEmpty())
                return;
            QStyleOptionGroupBox opt;
            opt.initFrom(g);
            opt.text = g->title();
            opt.textAlignment = g->alignment();
            opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            if (g->isCheckable())
                opt.subControls |= QStyle::SC_GroupBoxCheckBox;
            const QRect label = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
            const QString text = shown(g->title(), true);
            report(root, w, text, label.x() + fm.horizontalAdvance(text), g->width());
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // A box draws its item in its edit field, less a pixel each side; under a skin
            // that gives boxes no padding the field is the one of the style beneath.
            if (c->isEditable())
                return;
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.editable = false;
            opt.frame = c->hasFrame();
            static QStyle *const fusion = QStyleFactory::create(QStringLiteral("Fusion"));
            const int room = std::min(style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width(),
                                      fusion->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width()) - 2;
            for (int i = 0; i < c->count(); ++i) {
                const int icon = c->itemIcon(i).isNull() ? 0 : c->iconSize().width() + 4;
                report(root, w, c->itemText(i), fm.horizontalAdvance(c->itemText(i)) + icon, room);
            }
        } else if (auto *h = qobject_cast<QHeaderView *>(w); h && h->orientation() == Qt::Horizontal && h->model()) {
            // A grid's column titles, each in its column as the header lays it out; the first
            // column's title, centred in its column, within the grid's width too.
            for (int i = 0; i < h->count(); ++i) {
                if (h->isSectionHidden(i) || h->sectionSize(i) == 0)
                    continue;
                const QString text = h->model()->headerData(i, Qt::Horizontal).toString();
                if (text.isEmpty())
                    continue;
                const int size = h->sectionSize(i), needs = h->sectionSizeHint(i);
                const int visible = h->width() - h->sectionViewportPosition(i);
                if (h->visualIndex(i) == 0 && size > visible)
                    report(root, w, text, (size + needs) / 2, visible);
                else
                    report(root, w, text, needs, size);
            }
        } else if (auto *view = qobject_cast<QChartView *>(w); view && view->chart()) {
            // The lines a chart writes beneath its plot, within the chart.
            for (QGraphicsItem *item : view->chart()->childItems()) {
                auto *line = dynamic_cast<QGraphicsSimpleTextItem *>(item);
                if (line && line->isVisible() && !line->text().isEmpty())
                    report(root, w, line->text(), int(std::ceil(line->boundingRect().width())),
                           int(view->chart()->size().width()));
            }
            // Its title and the labels of its axes, which the chart shortens to "..." where
            // they find no room.
            if (view->scene()) {
                for (QGraphicsItem *item : view->scene()->items()) {
                    auto *text = dynamic_cast<QGraphicsTextItem *>(item);
                    const QString plain = text ? text->toPlainText() : QString();
                    if (text && text->isVisible() && (plain.endsWith(QStringLiteral("...")) || plain.endsWith(QChar(0x2026))))
                        report(root, w, plain, 1, 0, "shortened");
                }
            }
        } else if (auto *t = qobject_cast<QTabBar *>(w)) {
            const int frame = style->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, t);
            for (int i = 0; i < t->count(); ++i) {
                if (!t->isTabVisible(i))
                    continue;
                const QString text = shown(t->tabText(i), true);
                report(root, w, text, fm.horizontalAdvance(text), t->tabRect(i).width() - frame);
            }
        }
    }
};

class CaptionsFit : public q7test::AppFixture {
protected:
    // The device search's tick would change the status bar while the pages are walked.
    q7test::HoldTimers holdTimers;
    void SetUp() override
    {
        AppFixture::SetUp();
        createForms();
        showMainWindow();
        addClientWithTest(); // the pages of a client's tests show them
    }
    // Every page of the main window as a practitioner reaches it, each judged once shown;
    // then every other window.
    std::set<std::string> clippedEverywhere()
    {
        AcceptModalDialogs accept;
        Judge judge;
        const auto judgeShown = [&judge] {
            Judge::settle();
            judge.walk(Form1, Form1);
        };
        for (auto step : pageSteps()) {
            step();
            judgeShown();
        }
        // The administration behind its first password.
        Form1->Inquireradministration1Click();
        for (const char *edit : {"spSkinPasswordEdit1_L", "RepeatPasswordEdit1"})
            Form1->findChild<QLineEdit *>(QLatin1String(edit))->setText(QStringLiteral("caption-width"));
        Form1->spSkinButton7_LClick();
        judgeShown();
        Form1->spSkinSpeedButton1Click();
        for (FormOnFirstUseBase *accessor : FormOnFirstUseBase::all()) {
            QWidget *window = accessor->window();
            if (!window || window == Form1)
                continue;
            const bool wasShown = window->isVisible();
            window->show();
            Judge::settle();
            judge.walk(window, window);
            if (!wasShown)
                window->hide();
        }
        return judge.clipped;
    }

    RecordingPages pages;
};

} // namespace

TEST_F(CaptionsFit, InEnglishAndInRussianAtTheDefaultSize)
{
    const QSize size = Form1->size();
    for (const char *language : {"default", "Russian"}) {
        useLanguage(language);
        ASSERT_EQ(Form1->size(), size);
        const std::set<std::string> clipped = clippedEverywhere();
        EXPECT_TRUE(clipped.empty()) << language << ": texts wider than their controls:\n" << q7test::joinLines(clipped);
    }
}
