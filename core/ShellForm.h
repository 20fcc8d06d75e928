#pragma once
// A window of a part of the program that this version does not offer yet: it exists under its
// name (other windows refer to it) and, when shown, says so.

#include <QDialog>

class ShellForm : public QDialog {
    Q_OBJECT
public:
    ShellForm(const QString &objectName, const QString &caption, QWidget *parent = nullptr);
};
