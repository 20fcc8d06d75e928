/*
 * Builds the forum panel: the generated controls, an empty chart with a bar series and 45 line
 * series on a 0 to 200 by 0 to 24 grid, and a web page made only when Browser is first called.
 * ShowForumClients replaces the client list with one TForumClientFrame per entry, stacked so
 * neighbours overlap by 2 pixels. Each frame answers a left click on any of its labels by showing
 * the client's name.
 */
#include "online/ForumPage.h"

#include "core/LanguageTexts.h"
#include "online/PageHost.h"
#include "platform/Dialogs.h"

#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScrollBar>
#include <QValueAxis>
#include <QVBoxLayout>

int ForumClientFrameCount = 0;

TForumClientFrame::TForumClientFrame(QWidget *parent) : QFrame(parent)
{
    resize(208, 34);
    spSkinPanel1 = new QFrame(this);
    spSkinPanel1->setObjectName(QStringLiteral("spSkinPanel1"));
    spSkinPanel1->setFrameShape(QFrame::StyledPanel);
    spSkinPanel1->setGeometry(0, 0, 208, 34);
    lbClient = new QLabel(QStringLiteral("lbClient"), spSkinPanel1);
    lbAge = new QLabel(QStringLiteral("lbAge"), spSkinPanel1);
    lbSex = new QLabel(QStringLiteral("lbSex"), spSkinPanel1);
    lbClient->setObjectName(QStringLiteral("lbClient"));
    lbAge->setObjectName(QStringLiteral("lbAge"));
    lbSex->setObjectName(QStringLiteral("lbSex"));
    lbClient->setGeometry(6, 2, 196, 15);
    lbAge->setGeometry(6, 17, 90, 15);
    lbSex->setGeometry(100, 17, 100, 15);
    for (QLabel *l : {lbClient, lbAge, lbSex}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
}

bool TForumClientFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed on the three labels only, so a left release on any of them is
    // consumed here and never reaches the label.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lbClientClick();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void TForumClientFrame::lbClientClick()
{
    plat::messageBox(LangText("ForumClientDebug", "Debug: %1").arg(lbClient->text()), QString(), plat::MsgButtons::Ok,
                     plat::MsgIcon::Information, this);
}

ForumPage::ForumPage(QWidget *panel) : QObject(panel)
{
    setupUi(panel);
    reMessage->verticalScrollBar()->setObjectName(QStringLiteral("MessageScrollBar"));

    // The forum's chart: values up to 200 over the 24 points; nothing fills it yet.
    auto *chart = new QChart;
    chart->legend()->hide();
    auto *left = new QValueAxis;
    left->setRange(0, 200);
    auto *top = new QValueAxis;
    top->setRange(0, 24);
    chart->addAxis(left, Qt::AlignLeft);
    chart->addAxis(top, Qt::AlignTop);
    // One bar series, one line series and 44 more lines, 46 in all; each is added to the chart
    // before being attached to both axes.
    QList<QAbstractSeries *> series{new QBarSeries, new QLineSeries};
    for (int i = 0; i < 44; ++i)
        series.append(new QLineSeries);
    for (QAbstractSeries *s : series) {
        chart->addSeries(s);
        s->attachAxis(left);
        s->attachAxis(top);
    }
    DBChart2 = new QChartView(chart, DBChart2Frame);
    DBChart2->setObjectName(QStringLiteral("DBChart2"));
    FollowLanguage(DBChart2, [c = DBChart2] { c->setAccessibleName(LangText("ForumChart", "Forum chart")); });
    DBChart2Frame->layout()->addWidget(DBChart2);
}

WebPage *ForumPage::Browser()
{
    // The page is created on the first call and reused afterwards.
    if (!browser_) {
        browser_ = CreateWebPageIn(browserFrame, QStringLiteral("browser"), QString());
        FollowLanguage(browser_->widget(),
                       [w = browser_->widget()] { w->setAccessibleName(LangText("ForumLoginPage", "Forum login")); });
    }
    return browser_;
}

QList<TForumClientFrame *> ForumPage::Frames() const
{
    return ForumClientsBox->findChildren<TForumClientFrame *>(Qt::FindDirectChildrenOnly);
}

void ForumPage::ShowForumClients(const QList<TForumGraph> &list)
{
    // The frames of an earlier opening go: the list shows what graphs.txt holds now.
    qDeleteAll(Frames());
    int top = -1;
    for (const TForumGraph &g : list) {
        auto *frame = new TForumClientFrame(ForumClientsBox);
        // The counter never resets, so names stay unique across openings even though the old
        // frames were deleted.
        frame->setObjectName(QStringLiteral("ForumClientFrame%1").arg(ForumClientFrameCount++));
        frame->move(-2, top);
        frame->lbClient->setText(g.ClientName);
        frame->setAccessibleName(g.ClientName);
        frame->show();
        // Each 34-pixel frame advances 32 and overlaps the one above by 2: tops -1, 31, 63.
        top += frame->height() - 2;
    }
    // The box ends 2 below the last step: three entries give a height of 97, and an empty list
    // gives 10 rather than 1.
    ForumClientsBox->resize(206, std::max(10, top + 2));
}
