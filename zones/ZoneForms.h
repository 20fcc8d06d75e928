#pragma once
// Windows of zone diagnostics: point prescription and signal choice.

#include "core/FormOnFirstUse.h"
#include "core/ShellForm.h"

class TFormDiag_D1 : public ShellForm {
    Q_OBJECT
public:
    explicit TFormDiag_D1(QWidget *parent = nullptr) : ShellForm(QStringLiteral("FormDiag_D1"), QStringLiteral("Compounding of a point"), parent) {}
};

class TFormDiag_D2 : public ShellForm {
    Q_OBJECT
public:
    explicit TFormDiag_D2(QWidget *parent = nullptr) : ShellForm(QStringLiteral("FormDiag_D2"), QStringLiteral("Signal choice"), parent) {}
};

extern FormOnFirstUse<TFormDiag_D1> FormDiag_D1;
extern FormOnFirstUse<TFormDiag_D2> FormDiag_D2;
