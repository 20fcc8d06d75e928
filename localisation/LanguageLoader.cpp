#include "localisation/LanguageLoader.h"

#include "core/Form1.h"
#include "platform/IniFile.h"

#include <QAbstractButton>

void ApplyLanguage(TForm1 *form)
{
    form->ShowClientPage();
    form->SetPageButtonDown(form->findChild<QAbstractButton *>(QStringLiteral("spSkinSpeedButton1")));
    plat::IniFile ini(form->DataDir + QStringLiteral("/Options.ini"));
    form->EditFont = QFont(ini.readString(QStringLiteral("Font"), QStringLiteral("name"), QStringLiteral("Arial")),
                           ini.readInteger(QStringLiteral("Font"), QStringLiteral("size"), 8));
    const QString value = ini.readString(QStringLiteral("language"), QStringLiteral("value"), QStringLiteral("default"));
    form->CurrentLanguage = value == QLatin1String("default") ? QStringLiteral("English") : value;
    form->RefreshClientGridTitles();
    form->FillMeridianPairs();
    form->RefreshCaptionPanel();
    form->EnsureQuestions(form->CurrentLanguage);
}

void PrepareLanguageEditor(TForm1 *form)
{
    (void)form;
}
