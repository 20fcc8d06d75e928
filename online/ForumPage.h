#pragma once
// The internet panel (work page 8, ForumPanel): the forum clients of graphs.txt, one frame
// each, and the forum's test login in a small web page. Its controls are made when the
// panel is first opened.

#include "online/ForumGraphs.h"
#include "online/WebPage.h"
#include "ui_ForumPage.h"

#include <QFrame>
#include <QObject>

class QChartView;
class QLabel;

// One forum client in the list: a panel with the labels lbClient, lbAge and lbSex; a click
// on any of them shows the client's name.
class TForumClientFrame : public QFrame {
    Q_OBJECT
public:
    explicit TForumClientFrame(QWidget *parent);
    void lbClientClick();
    QFrame *spSkinPanel1;
    QLabel *lbClient, *lbAge, *lbSex;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class ForumPage : public QObject, public Ui::ForumPage {
    Q_OBJECT
public:
    // Builds the controls on the main window's ForumPanel.
    explicit ForumPage(QWidget *panel);

    // Replaces the frames of the list with one per entry: tops -1, 31, 63, ..., left -2.
    void ShowForumClients(const QList<TForumGraph> &list);
    QList<TForumClientFrame *> Frames() const;
    // The small page of the test login (made on first use).
    WebPage *Browser();

    QChartView *DBChart2 = nullptr;

private:
    WebPage *browser_ = nullptr;
};

// Frames made so far in this run (their names count on over every opening).
extern int ForumClientFrameCount;
