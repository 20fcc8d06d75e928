/*
 * A placeholder dialog that carries the given object name and caption, and shows only a wrapped
 * notice with an OK button.
 */
#include "core/ShellForm.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

ShellForm::ShellForm(const QString &objectName, const QString &caption, QWidget *parent) : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("This part of the program is not available in this version."), this);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // OK accepts the dialog, which closes it with QDialog::Accepted.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(360, 120);
}
