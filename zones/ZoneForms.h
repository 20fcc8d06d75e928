#pragma once
// Windows of zone diagnostics: point prescription and signal choice.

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

extern TFormDiag_D1 *FormDiag_D1;
extern TFormDiag_D2 *FormDiag_D2;
