#pragma once
// Windows of the language editor, the value editor and the language download.

#include "core/FormOnFirstUse.h"
#include "core/ShellForm.h"

class TFormMain : public ShellForm {
    Q_OBJECT
public:
    explicit TFormMain(QWidget *parent = nullptr) : ShellForm(QStringLiteral("FormMain"), QStringLiteral("Languages"), parent) {}
};

class TRedactorForm : public ShellForm {
    Q_OBJECT
public:
    explicit TRedactorForm(QWidget *parent = nullptr) : ShellForm(QStringLiteral("RedactorForm"), QStringLiteral("Value"), parent) {}
};

class TFormSelect : public ShellForm {
    Q_OBJECT
public:
    explicit TFormSelect(QWidget *parent = nullptr) : ShellForm(QStringLiteral("FormSelect"), QStringLiteral("Download languages"), parent) {}
};

extern FormOnFirstUse<TFormMain> FormMain;
extern FormOnFirstUse<TRedactorForm> RedactorForm;
extern FormOnFirstUse<TFormSelect> FormSelect;
