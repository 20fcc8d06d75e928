/*
 * Defines the Form7 accessor and builds its dialog in code: a 457 by 202 window holding one
 * word-wrapped label.
 */
#include "core/Form7.h"

#include <QLabel>

FormOnFirstUse<TForm7> Form7("Form7");

TForm7::TForm7(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form7"));
    resize(457, 202);
    spSkinStdLabel1 = new QLabel(this);
    spSkinStdLabel1->setObjectName(QStringLiteral("spSkinStdLabel1"));
    spSkinStdLabel1->setWordWrap(true);
    spSkinStdLabel1->setGeometry(56, 48, 344, 73);
}
