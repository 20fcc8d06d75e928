#include "zones/TemplateBox.h"

#include "core/LanguageTexts.h"
#include "platform/db/Db.h"

#include <QComboBox>
#include <QSet>
#include <QSignalBlocker>
#include <QStringList>

QStringList TemplateNames(const QStringList &namesInTableOrder)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &n : namesInTableOrder) {
        if (!seen.contains(n)) {
            seen.insert(n);
            out.append(n);
        }
    }
    return out;
}

void FillTemplateBox(QComboBox *box, plat::db::Table *diagnostics)
{
    QStringList names;
    diagnostics->First();
    while (!diagnostics->Eof()) {
        names.append(diagnostics->FieldByName(QStringLiteral("NAME")).asString());
        diagnostics->Next();
    }
    box->clear();
    box->addItem(Lang().value(QStringLiteral("SaveProjectD"), QStringLiteral("saved projects")));
    box->addItems(TemplateNames(names));
    box->setCurrentIndex(0);
}
