#pragma once
// The online graph: the 24 values of the current client's chosen test sent to the maker's
// main web server, whose page draws the graph; the page and the address requested are shown.

#include "core/FormOnFirstUse.h"
#include "online/WebPage.h"
#include "ui_Form9.h"

#include <QDialog>
#include <array>

class TForm9 : public QDialog, private Ui::TForm9 {
    Q_OBJECT
public:
    explicit TForm9(QWidget *parent = nullptr);

    // Handlers.
    void FormShow();
    void spSkinButton1Click(); // "24 points"
    void spSkinButton2Click() {} // "120 points": no action

    void ShowOnlineGraph();
    // Value i (1 to 24) of the current TESTS row as decimal text; empty for a column without
    // a value and for any other i.
    QString TestPointValue(int i) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void connectData();
    WebPage *browser();
    WebPage *browser_ = nullptr;
    bool dataConnected_ = false;
};

extern FormOnFirstUse<TForm9> Form9;
