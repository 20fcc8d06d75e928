#pragma once
// A message window with one word-wrapped label; created with the other windows, shown by nobody.

#include "core/FormOnFirstUse.h"
#include <QDialog>

class QLabel;

class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(QWidget *parent = nullptr);
    QLabel *spSkinStdLabel1 = nullptr;
};

extern FormOnFirstUse<TForm7> Form7;
