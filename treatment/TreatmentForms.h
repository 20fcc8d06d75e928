#pragma once
// Windows of treatment planning.

#include "core/FormOnFirstUse.h"
#include "core/ShellForm.h"

class TFormCTab : public ShellForm {
    Q_OBJECT
public:
    explicit TFormCTab(QWidget *parent = nullptr) : ShellForm(QStringLiteral("FormCTab"), QStringLiteral("Colour table"), parent) {}
};

extern FormOnFirstUse<TFormCTab> FormCTab;
