#pragma once
// Windows of the reports: the report composer and the stencil editor.

#include "core/FormOnFirstUse.h"
#include "core/ShellForm.h"

class TForm8 : public ShellForm {
    Q_OBJECT
public:
    explicit TForm8(QWidget *parent = nullptr) : ShellForm(QStringLiteral("Form8"), QStringLiteral("Print"), parent) {}
};

class TForm10 : public ShellForm {
    Q_OBJECT
public:
    explicit TForm10(QWidget *parent = nullptr) : ShellForm(QStringLiteral("Form10"), QStringLiteral("Stencils"), parent) {}
};

extern FormOnFirstUse<TForm8> Form8;
extern FormOnFirstUse<TForm10> Form10;
