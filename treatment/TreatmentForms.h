#pragma once
// Windows of treatment planning.

#include "core/ShellForm.h"

class TFormCTab : public ShellForm {
    Q_OBJECT
public:
    explicit TFormCTab(QWidget *parent = nullptr) : ShellForm(QStringLiteral("FormCTab"), QStringLiteral("Colour table"), parent) {}
};

extern TFormCTab *FormCTab;
