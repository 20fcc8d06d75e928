/*
 * Builds the template chooser. It collects the NAME values of the table, trims them and drops
 * repeats while keeping the order of first appearance, then fills a combo box whose item 0 means
 * no template. The box is filled under a signal blocker, so the caller runs any change handling
 * itself.
 */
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
    for (const QString &name : namesInTableOrder) {
        // Trimming before the duplicate check makes "A " and "A" one entry.
        const QString n = name.trimmed();
        if (!seen.contains(n)) {
            seen.insert(n);
            out.append(n);
        }
    }
    return out;
}

QString NoTemplateText()
{
    return Lang().value(QStringLiteral("SaveProjectD"), QStringLiteral("saved projects"));
}

void FillTemplateBox(QComboBox *box, const QStringList &templateNames)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(NoTemplateText());
    box->addItems(templateNames);
    box->setCurrentIndex(0);
}

void FillTemplateBox(QComboBox *box, plat::db::Table *diagnostics)
{
    QStringList names;
    // The walk leaves the table's cursor at its end.
    diagnostics->First();
    while (!diagnostics->Eof()) {
        names.append(diagnostics->FieldByName(QStringLiteral("NAME")).asString());
        diagnostics->Next();
    }
    FillTemplateBox(box, TemplateNames(names));
}
